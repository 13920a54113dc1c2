/*
 * Settles on one folder per user and checks it before handing out its name. A single internal
 * finder reads the environment, makes the folder if need be and writes the name into a caller's
 * buffer, answering with a refusal code and an errno value. The two public functions translate
 * that answer, one into a path with an error text, the other into a bool and a number. Nothing is
 * kept between calls, so each call looks at the environment and the folder again.
 */
#include "platform/TempFolder.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kestra::platform {

namespace {

// Why the folder cannot be had.
enum class Refusal {
    None,
    NoRuntimeFolder,
    RuntimeFolderNotOurs,
    CannotCreate,
    CannotRead,
    NotAFolder,
    NotOurs,
    TooLong
};

// Finds (and makes) the folder, its name into `name`; takes no memory. On a
// refusal `name` holds the folder refused, and *err the system's reason.
Refusal FindTempFolder(char* name, std::size_t size, int* err)
{
    *err = 0;
    // snprintf returns the length it wanted to write, so a result equal to size already means a
    // cut name: 8 bytes hold 7 characters and the zero.
    const auto put = [&](const char* text) {
        const int n = std::snprintf(name, size, "%s", text);
        return n >= 0 && static_cast<std::size_t>(n) < size;
    };
    // An empty variable counts as unset. Once it is set, a refusal is final: there is no falling
    // back to the folder under /tmp.
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        if (!put(xdg)) return Refusal::TooLong;
        struct stat st {};
        if (::stat(xdg, &st) != 0) {
            *err = errno;
            return Refusal::NoRuntimeFolder;
        }
        if (!S_ISDIR(st.st_mode)) return Refusal::NoRuntimeFolder;
        // Settings with a proxy password pass through this folder.
        if (st.st_uid != ::getuid()) return Refusal::RuntimeFolderNotOurs;
        return Refusal::None;
    }
    const char* tmp = std::getenv("TMPDIR");
    const char* base = tmp && *tmp ? tmp : "/tmp";
    // base has at least one character here, so the index is valid. Both "/tmp" and "/tmp/" give
    // "/tmp/kestra-1000" for user 1000.
    const char* separator = base[std::strlen(base) - 1] == '/' ? "" : "/";
    const int n = std::snprintf(name, size, "%s%skestra-%u", base, separator, ::getuid());
    if (n < 0 || static_cast<std::size_t>(n) >= size) return Refusal::TooLong;
    // EEXIST is the normal case after the first run; the checks below decide whether what exists
    // is acceptable.
    if (::mkdir(name, 0700) != 0 && errno != EEXIST) {
        *err = errno;
        return Refusal::CannotCreate;
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link under this name is refused as not being a
    // folder, wherever it points.
    if (::lstat(name, &st) != 0) {
        *err = errno;
        return Refusal::CannotRead;
    }
    if (!S_ISDIR(st.st_mode)) return Refusal::NotAFolder;
    if (st.st_uid != ::getuid()) return Refusal::NotOurs;
    if ((st.st_mode & 0777) != 0700) ::chmod(name, 0700);
    return Refusal::None;
}

}  // namespace

std::optional<std::filesystem::path> TempFolder(std::string* error, std::error_code* reason)
{
    char name[PATH_MAX];
    int err = 0;
    const Refusal refusal = FindTempFolder(name, sizeof name, &err);
    // err stays 0 when a check refused the folder rather than a system call failing, and the
    // reason is then cleared.
    if (reason) *reason = err != 0 ? std::error_code(err, std::generic_category()) : std::error_code();
    if (refusal == Refusal::None) return std::filesystem::path(name);
    if (error) {
        const std::string folder = name;
        switch (refusal) {
        case Refusal::NoRuntimeFolder: *error = "no folder " + folder; break;
        case Refusal::RuntimeFolderNotOurs:
        case Refusal::NotOurs: *error = folder + " belongs to another user"; break;
        case Refusal::CannotCreate: *error = "cannot create " + folder + ": " + std::strerror(err); break;
        case Refusal::CannotRead: *error = "cannot read " + folder + ": " + std::strerror(err); break;
        case Refusal::NotAFolder: *error = folder + " is not a folder"; break;
        // The buffer holds a cut name in this case, so the text leaves it out.
        case Refusal::TooLong: *error = "the temporary folder's name is too long"; break;
        case Refusal::None: break;
        }
    }
    return std::nullopt;
}

bool TempFolderName(char* name, std::size_t size, int* reason)
{
    int err = 0;
    const bool found = FindTempFolder(name, size, &err) == Refusal::None;
    if (reason) *reason = err;
    return found;
}

}  // namespace kestra::platform

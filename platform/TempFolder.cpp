#include "platform/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kestra::platform {

std::optional<std::filesystem::path> TempFolder(std::string* error)
{
    auto fail = [&](std::string why) -> std::optional<std::filesystem::path> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    if (const char* xdg = std::getenv("XDG_RUNTIME_DIR"); xdg && *xdg) {
        struct stat st {};
        if (::stat(xdg, &st) != 0 || !S_ISDIR(st.st_mode)) return fail(std::string("no folder ") + xdg);
        // Settings with a proxy password pass through this folder.
        if (st.st_uid != ::getuid()) return fail(std::string(xdg) + " belongs to another user");
        return std::filesystem::path(xdg);
    }
    const char* tmp = std::getenv("TMPDIR");
    std::filesystem::path dir =
        std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("kestra-" + std::to_string(::getuid()));
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create " + dir.string() + ": " + std::strerror(errno));
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0) return fail("cannot read " + dir.string() + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return fail(dir.string() + " is not a folder");
    if (st.st_uid != ::getuid()) return fail(dir.string() + " belongs to another user");
    if ((st.st_mode & 0777) != 0700) ::chmod(dir.c_str(), 0700);
    return dir;
}

}  // namespace kestra::platform

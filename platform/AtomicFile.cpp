#include "platform/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace kestra::platform {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

constexpr std::string_view kTemporaryTag = ".tmp-";

// The name of a temporary file of WriteFileAtomically, without its number.
std::string TemporaryBase(const std::filesystem::path& target)
{
    std::string base = ".";
    base.append(target.filename().string()).append(kTemporaryTag).append(std::to_string(::getpid())).append("-");
    return base;
}

// A decimal number written as std::to_string writes it: digits only, none
// left over, no leading zero, no overflow of T.
template <typename T>
std::optional<T> WholeNumber(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    if (text.size() > 1 && text.front() == '0') return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// What a temporary file's name says: its target's name and the process that
// wrote it; nullopt for any other name.
struct TemporaryName {
    std::string_view target;
    pid_t pid = 0;
};

std::optional<TemporaryName> ParseTemporaryName(std::string_view name)
{
    if (name.size() < 2 || name.front() != '.') return std::nullopt;
    const std::size_t dash = name.rfind('-');
    if (dash == std::string_view::npos || !WholeNumber<unsigned>(name.substr(dash + 1))) return std::nullopt;
    const std::string_view rest = name.substr(0, dash);
    const std::size_t tag = rest.rfind(kTemporaryTag);
    if (tag == std::string_view::npos || tag < 2) return std::nullopt;  // a target of one character at least
    const auto pid = WholeNumber<pid_t>(rest.substr(tag + kTemporaryTag.size()));
    if (!pid || *pid <= 0) return std::nullopt;
    return TemporaryName{name.substr(1, tag - 1), *pid};
}

// Whether the process has ended. One that runs under another user still counts
// as running.
bool ProcessEnded(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// Whether the file was last written more than `age` ago. A time ahead of this
// machine's clock (another machine's, on a shared folder) is not.
bool OlderThan(const std::filesystem::path& file, std::chrono::milliseconds age)
{
    std::error_code ec;
    const auto written = std::filesystem::last_write_time(file, ec);
    if (ec) return false;
    return std::filesystem::file_time_type::clock::now() - written > age;
}

}  // namespace

bool FlushFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode,
                         std::error_code* ec, Flush flush)
{
    static std::atomic<unsigned> counter{0};
    std::error_code local;
    std::error_code& err = ec ? *ec : local;
    err.clear();

    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    const std::string base = TemporaryBase(target);
    std::filesystem::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = folder / (base + std::to_string(counter.fetch_add(1)));
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd < 0 && errno != EEXIST) {
            err = LastError();
            return false;
        }
    }
    if (fd < 0) {
        err = std::make_error_code(std::errc::file_exists);
        return false;
    }

    // The bytes and the size that reads them back are enough before the
    // rename; the whole inode is flushed where the folder is flushed too.
    const auto flushed = [&] {
        switch (flush) {
        case Flush::Bytes: return ::fdatasync(fd) == 0;
        case Flush::All: return ::fsync(fd) == 0;
        }
        return false;
    };
    bool ok = WriteAll(fd, bytes) && flushed();
    if (!ok) err = LastError();
    if (::close(fd) != 0 && ok) {
        err = LastError();
        ok = false;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        err = LastError();
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (flush == Flush::All) FlushFolder(folder);  // a failure here does not undo the save
    return true;
}

std::vector<LeftoverTemporary> RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                                                         bool (*isTarget)(std::string_view name),
                                                         std::chrono::milliseconds olderThan)
{
    std::vector<LeftoverTemporary> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto parsed = ParseTemporaryName(name);
        if (!parsed || !isTarget(parsed->target)) continue;
        // Never through a link, nor a folder that happens to have such a name.
        std::error_code typeError;
        if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
        if (!ProcessEnded(parsed->pid) || !OlderThan(it->path(), olderThan)) continue;
        found.push_back({name, ::unlink(it->path().c_str()) == 0});
    }
    return found;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::error_code* ec)
{
    std::error_code local;
    std::error_code& err = ec ? *ec : local;
    err.clear();
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        err = LastError();
        return std::nullopt;
    }
    std::string out;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            err = LastError();
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

}  // namespace kestra::platform

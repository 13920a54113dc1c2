#include "platform/AtomicFile.h"

#include "platform/FolderNames.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestra::platform {
namespace {

std::error_code LastError() { return {errno, std::generic_category()}; }

// Numbers the temporary files of this process.
std::atomic<unsigned> g_counter{0};

std::filesystem::path FolderOf(const std::filesystem::path& target)
{
    return target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
}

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

// Creates a file under a free temporary name for the target; its
// descriptor, or -1 with the reason in err.
int CreateTemporary(const std::filesystem::path& folder, const std::string& base, unsigned mode,
                    std::filesystem::path& temp, std::error_code& err)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder / (base + std::to_string(g_counter.fetch_add(1)));
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd >= 0) return fd;
        if (errno != EEXIST) {
            err = LastError();
            return -1;
        }
    }
    err = std::make_error_code(std::errc::file_exists);
    return -1;
}

}  // namespace

bool FlushFolder(const std::filesystem::path& folder, std::error_code* ec)
{
    std::error_code local;
    std::error_code& err = ec ? *ec : local;
    err.clear();
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        err = LastError();
        return false;
    }
    const bool ok = ::fsync(fd) == 0;
    if (!ok) err = LastError();
    ::close(fd);
    return ok;
}

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode,
                         std::error_code* ec, Flush flush)
{
    std::error_code local;
    std::error_code& err = ec ? *ec : local;
    err.clear();

    const std::filesystem::path folder = FolderOf(target);
    std::filesystem::path temp;
    const int fd = CreateTemporary(folder, TemporaryBase(target), mode, temp, err);
    if (fd < 0) return false;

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

AtomicFileWriter::~AtomicFileWriter() { Discard(); }

AtomicFileWriter::AtomicFileWriter(AtomicFileWriter&& other) noexcept { *this = std::move(other); }

AtomicFileWriter& AtomicFileWriter::operator=(AtomicFileWriter&& other) noexcept
{
    if (this == &other) return *this;
    Discard();
    fd_ = std::exchange(other.fd_, -1);
    named_ = std::exchange(other.named_, false);
    target_ = std::move(other.target_);
    temp_ = std::move(other.temp_);
    mode_ = other.mode_;
    error_ = std::exchange(other.error_, std::error_code());
    return *this;
}

bool AtomicFileWriter::Open(const std::filesystem::path& target, unsigned mode)
{
    Discard();
    error_.clear();
    target_ = target;
    mode_ = mode;
    const std::filesystem::path folder = FolderOf(target);
    // A file without a name is named at the commit through /proc; a file
    // system that cannot make one gets the named temporary file.
    static const bool canName = ::access("/proc/self/fd", X_OK) == 0;
    if (canName) {
        fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, static_cast<mode_t>(mode));
        if (fd_ >= 0) return true;
    }
    fd_ = CreateTemporary(folder, TemporaryBase(target), mode, temp_, error_);
    named_ = fd_ >= 0;
    return fd_ >= 0;
}

bool AtomicFileWriter::Fail()
{
    if (!error_) error_ = LastError();
    if (!error_) error_ = std::make_error_code(std::errc::io_error);
    Discard();
    return false;
}

bool AtomicFileWriter::Write(std::string_view bytes)
{
    if (fd_ < 0 || error_) return false;
    return WriteAll(fd_, bytes) || Fail();
}

void AtomicFileWriter::StartWriteback()
{
    if (fd_ >= 0 && !error_) ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool AtomicFileWriter::Sync()
{
    if (fd_ < 0 || error_) return false;
    return ::fdatasync(fd_) == 0 || Fail();
}

bool AtomicFileWriter::Commit()
{
    if (fd_ < 0 || error_) return false;
    if (!named_) {
        // Named beside the target first: a file with no name cannot be
        // renamed, and a link cannot take the place of the old file.
        char self[64];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
        const std::string base = TemporaryBase(target_);
        const std::filesystem::path folder = FolderOf(target_);
        for (int attempt = 0; attempt < 100 && !named_; ++attempt) {
            temp_ = folder / (base + std::to_string(g_counter.fetch_add(1)));
            if (::linkat(AT_FDCWD, self, AT_FDCWD, temp_.c_str(), AT_SYMLINK_FOLLOW) == 0)
                named_ = true;
            else if (errno != EEXIST)
                return Fail();
        }
        if (!named_) {
            error_ = std::make_error_code(std::errc::file_exists);
            return Fail();
        }
    }
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0 || ::rename(temp_.c_str(), target_.c_str()) != 0) return Fail();
    named_ = false;
    return true;
}

bool AtomicFileWriter::CommitNew()
{
    if (fd_ < 0 || error_) return false;
    // A link takes the name only where it is free.
    if (named_) {
        const int fd = std::exchange(fd_, -1);
        if (::close(fd) != 0 || ::link(temp_.c_str(), target_.c_str()) != 0) return Fail();
        ::unlink(temp_.c_str());
        named_ = false;
        return true;
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd_);
    if (::linkat(AT_FDCWD, self, AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) != 0) return Fail();
    ::close(std::exchange(fd_, -1));
    return true;
}

void AtomicFileWriter::Discard()
{
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (named_) ::unlink(temp_.c_str());
    named_ = false;
}

std::vector<LeftoverTemporary> RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                                                         bool (*isTarget)(std::string_view name),
                                                         std::chrono::milliseconds olderThan)
{
    std::vector<LeftoverTemporary> found;
    for (const std::string& name : FolderNames(folder)) {
        const auto parsed = ParseTemporaryName(name);
        if (!parsed || !isTarget(parsed->target)) continue;
        const std::filesystem::path file = folder / name;
        // Never through a link, nor a folder that happens to have such a name.
        std::error_code typeError;
        if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, typeError))) continue;
        if (!ProcessEnded(parsed->pid) || !OlderThan(file, olderThan)) continue;
        // Named before it goes: memory that runs out leaves the file, not a removal unsaid.
        LeftoverTemporary& left = found.emplace_back();
        left.name = name;
        left.removed = ::unlink(file.c_str()) == 0;
    }
    return found;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::error_code* ec)
{
    std::error_code local;
    std::error_code& err = ec ? *ec : local;
    err.clear();
    // Not waiting for a writer, should the name be a pipe's.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        err = LastError();
        return std::nullopt;
    }
    struct stat st {};
    const bool looked = ::fstat(fd, &st) == 0;
    if (!looked || !S_ISREG(st.st_mode)) {
        err = looked ? std::make_error_code(std::errc::invalid_argument) : LastError();
        ::close(fd);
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

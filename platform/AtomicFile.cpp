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

// Makes the rename itself durable; a failure here does not undo the save.
bool SyncFolder(const std::filesystem::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

constexpr std::string_view kTemporaryTag = ".tmp-";

// The name of a temporary file of WriteFileAtomically, without its number.
std::string TemporaryBase(const std::filesystem::path& target)
{
    std::string base = ".";
    base.append(target.filename().string()).append(kTemporaryTag).append(std::to_string(::getpid())).append("-");
    return base;
}

// A decimal number written out in full: digits only, none left over, no
// overflow of T.
template <typename T>
std::optional<T> WholeNumber(std::string_view text)
{
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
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

}  // namespace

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
        case Flush::None: return true;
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
    if (flush == Flush::All) SyncFolder(folder);
    return true;
}

namespace {

// Writes the file's bytes to disk and waits for them, without a disk flush.
bool WaitForBytes(const std::filesystem::path& file)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok =
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) ==
        0;
    ::close(fd);
    return ok;
}

void NoteFolder(std::vector<std::filesystem::path>& folders, const std::filesystem::path& file)
{
    std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
}

}  // namespace

FileFlusher::FileFlusher() : worker_([this] { Run(); }) {}

FileFlusher::~FileFlusher() { Finish(); }

void FileFlusher::Add(std::filesystem::path file)
{
    std::unique_lock lock(lock_);
    if (finishing_) {
        // Finished already: this one is waited for here, and the next Finish commits its name.
        lock.unlock();
        const bool ok = WaitForBytes(file);
        lock.lock();
        ok_ = ok && ok_;
        NoteFolder(folders_, file);
        return;
    }
    queue_.push_back(std::move(file));
    lock.unlock();
    wake_.notify_one();
}

void FileFlusher::Run()
{
    // Each file's bytes are written and waited for as it comes, without a
    // disk flush each (a flush per file costs milliseconds apiece); Finish
    // then flushes each folder once, which commits the names and sizes and,
    // in the journal's order, the bytes already written. A file-system-wide
    // sync would wait for whatever else the machine has pending too.
    std::unique_lock lock(lock_);
    for (;;) {
        wake_.wait(lock, [this] { return !queue_.empty() || finishing_; });
        if (queue_.empty()) return;
        const std::filesystem::path file = std::move(queue_.front());
        queue_.pop_front();
        lock.unlock();
        const bool ok = WaitForBytes(file);
        lock.lock();
        ok_ = ok && ok_;
        NoteFolder(folders_, file);
    }
}

bool FileFlusher::Finish()
{
    {
        std::lock_guard guard(lock_);
        finishing_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
    std::lock_guard guard(lock_);
    for (const auto& folder : folders_)
        ok_ = SyncFolder(folder) && ok_;
    folders_.clear();
    return ok_;
}

std::vector<LeftoverTemporary> RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                                                         bool (*isTarget)(std::string_view name))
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
        if (!ProcessEnded(parsed->pid)) continue;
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

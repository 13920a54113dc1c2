#include "platform/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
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

}  // namespace

bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode,
                         std::error_code* ec, bool flush)
{
    static std::atomic<unsigned> counter{0};
    std::error_code local;
    std::error_code& err = ec ? *ec : local;
    err.clear();

    const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
    std::string base = ".";
    base.append(target.filename().string()).append(".tmp-").append(std::to_string(::getpid())).append("-");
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

    bool ok = WriteAll(fd, bytes) && (!flush || ::fsync(fd) == 0);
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
    if (flush) SyncFolder(folder);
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

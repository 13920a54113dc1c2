/*
 * Reads and replaces settings files under flock locks, making further attempts when one does not
 * succeed. ReadSettingsFile and WriteSettingsFile pass a single Read or Write of the given access
 * object to WithRetries, which pauses through that same object between tries. In
 * LockedSettingsFiles each attempt starts with a LockedFd, which opens the file, asks for the lock
 * without waiting and turns errno into a FileAccessResult.
 */
#include "terminal/core/ConfigFiles.h"

#include "terminal/core/AtomicFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

namespace kestra {
namespace {

// An open descriptor holding a lock, released and closed when it goes.
class LockedFd {
public:
    // Read-only opening is enough even for LOCK_EX, since flock does not depend on the open mode.
    // O_CLOEXEC keeps a started program from inheriting the descriptor and with it the lock.
    LockedFd(const std::filesystem::path& file, int lockKind) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC))
    {
        if (fd_ < 0) {
            result_ = errno == ENOENT ? FileAccessResult::Missing : FileAccessResult::Failed;
            return;
        }
        int rc;
        do {
            // LOCK_NB makes a lock held elsewhere fail at once as Busy, so the waiting is left to
            // WithRetries.
            rc = ::flock(fd_, lockKind | LOCK_NB);
        } while (rc != 0 && errno == EINTR);
        if (rc != 0) result_ = errno == EWOULDBLOCK ? FileAccessResult::Busy : FileAccessResult::Failed;
    }
    ~LockedFd()
    {
        if (fd_ >= 0) ::close(fd_);  // closing releases the lock
    }
    LockedFd(const LockedFd&) = delete;
    LockedFd& operator=(const LockedFd&) = delete;
    FileAccessResult result() const { return result_; }
    int fd() const { return fd_; }

private:
    int fd_;
    FileAccessResult result_ = FileAccessResult::Ok;
};

// Failed is tried again just like Busy. With 5 tries and 200 ms pauses the caller is held for up
// to 4 pauses, 800 ms, plus the attempts themselves; no pause follows the last one.
template <class Attempt>
FileAccessResult WithRetries(ISettingsFileAccess& access, bool missingIsFinal, Attempt attempt)
{
    FileAccessResult result = FileAccessResult::Failed;
    for (int i = 0; i < kSettingsFileTries; ++i) {
        if (i > 0) access.Sleep(kSettingsFileRetryPause);
        result = attempt();
        if (result == FileAccessResult::Ok || (missingIsFinal && result == FileAccessResult::Missing)) break;
    }
    return result;
}

}  // namespace

LockedSettingsFiles::LockedSettingsFiles(Sleeper sleeper) : sleeper_(std::move(sleeper)) {}

FileAccessResult LockedSettingsFiles::Read(const std::filesystem::path& file, std::string& bytes)
{
    LockedFd lock(file, LOCK_SH);
    if (lock.result() != FileAccessResult::Ok) return lock.result();
    // Gathered apart from `bytes`, so a read that fails halfway leaves the caller's text as it
    // was.
    std::string out;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(lock.fd(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FileAccessResult::Failed;
        }
        if (n == 0) break;
        out.append(chunk, static_cast<std::size_t>(n));
    }
    bytes = std::move(out);
    return FileAccessResult::Ok;
}

FileAccessResult LockedSettingsFiles::Write(const std::filesystem::path& file, std::string_view bytes, unsigned mode)
{
    LockedFd lock(file, LOCK_EX);
    if (lock.result() == FileAccessResult::Busy) return FileAccessResult::Busy;
    // A missing or unopenable old file holds no lock to respect; the atomic
    // replace below decides whether the save works.
    return WriteFileAtomically(file, bytes, mode) ? FileAccessResult::Ok : FileAccessResult::Failed;
}

void LockedSettingsFiles::Sleep(std::chrono::milliseconds pause)
{
    if (sleeper_)
        sleeper_(pause);
    else
        std::this_thread::sleep_for(pause);
}

FileAccessResult ReadSettingsFile(ISettingsFileAccess& access, const std::filesystem::path& file, std::string& bytes)
{
    return WithRetries(access, true, [&] { return access.Read(file, bytes); });
}

FileAccessResult WriteSettingsFile(ISettingsFileAccess& access, const std::filesystem::path& file,
                                   std::string_view bytes, unsigned mode)
{
    return WithRetries(access, false, [&] { return access.Write(file, bytes, mode); });
}

}  // namespace kestra

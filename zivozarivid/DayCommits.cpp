#include "zivozarivid/DayCommits.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace kestra::zivozarivid {

namespace {

// Flushers of each file by itself.
constexpr int kFlushers = 4;
// Files in flight when each is flushed by itself: enough to keep the
// flushers busy.
constexpr std::size_t kEachFileInFlight = 32;
// Files in flight when the file system is flushed at once: the more one
// flush covers, the fewer there are; at most a quarter of the files the
// process may open, to leave the rest to the program.
constexpr std::size_t kFileSystemInFlight = 256;
constexpr std::size_t kLeastInFlight = 32;

std::size_t InFlightFor(DayFlush way)
{
    if (way == DayFlush::EachFile) return kEachFileInFlight;
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return kFileSystemInFlight;
    return std::clamp<std::size_t>(static_cast<std::size_t>(files.rlim_cur / 4), kLeastInFlight, kFileSystemInFlight);
}

}  // namespace

DayFlush DayFlushFor(const std::filesystem::path& folder)
{
    struct statfs fs {};
    if (::statfs(folder.c_str(), &fs) != 0) return DayFlush::EachFile;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case EXT4_SUPER_MAGIC:  // ext2 and ext3 too
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case F2FS_SUPER_MAGIC:
    case TMPFS_MAGIC: return DayFlush::FileSystem;
    default: return DayFlush::EachFile;
    }
}

DayCommits::DayCommits(const std::filesystem::path& folder, DayFlush way) : inFlight_(InFlightFor(way))
{
    if (way == DayFlush::FileSystem) folderFd_ = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ >= 0) {
        threads_.emplace_back([this] { Syncer(); });
        return;
    }
    for (int i = 0; i < kFlushers; ++i)
        threads_.emplace_back([this] { Flusher(); });
}

DayCommits::~DayCommits()
{
    Finish();
    {
        std::lock_guard lock(stateLock_);
        stop_ = true;
    }
    work_.notify_all();
    for (auto& thread : threads_)
        thread.join();
    if (folderFd_ >= 0) ::close(folderFd_);
}

void DayCommits::Add(std::int32_t day, platform::AtomicFileWriter file)
{
    {
        std::unique_lock lock(stateLock_);
        done_.wait(lock, [this] { return order_.size() < inFlight_; });
        Entry& entry = order_.emplace_back();
        entry.day = day;
        entry.file = std::move(file);
    }
    work_.notify_one();
}

std::vector<DayCommits::Outcome> DayCommits::Ended()
{
    std::lock_guard lock(stateLock_);
    return std::exchange(ended_, {});
}

std::vector<DayCommits::Outcome> DayCommits::Finish()
{
    std::unique_lock lock(stateLock_);
    done_.wait(lock, [this] { return order_.empty() && !committing_; });
    return std::exchange(ended_, {});
}

void DayCommits::Flusher()
{
    std::unique_lock lock(stateLock_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || nextSync_ < order_.size(); });
        if (nextSync_ >= order_.size()) return;  // stopped, nothing left
        // A deque keeps its elements in place while others come and go at its ends.
        Entry& entry = order_[nextSync_++];
        lock.unlock();
        const bool ok = entry.file.Sync();
        lock.lock();
        entry.synced = true;
        entry.ok = ok;
        CommitReady(lock);
    }
}

void DayCommits::Syncer()
{
    std::unique_lock lock(stateLock_);
    for (;;) {
        work_.wait(lock, [this] { return stop_ || nextSync_ < order_.size(); });
        if (nextSync_ >= order_.size()) return;  // stopped, nothing left
        // Every file handed over so far, whose bytes are all written: one
        // flush of the file system puts them all on disk. Files handed
        // over meanwhile wait for the next one. A deque keeps its elements
        // in place while others come and go at its ends.
        std::vector<Entry*> batch;
        for (; nextSync_ < order_.size(); ++nextSync_)
            batch.push_back(&order_[nextSync_]);
        lock.unlock();
        const bool all = ::syncfs(folderFd_) == 0;
        std::vector<char> ok(batch.size(), all);
        // A file system flush reports a write that failed anywhere on it
        // since the folder was opened: each file's own flush tells which
        // of these, if any, is not on disk.
        if (!all)
            for (std::size_t i = 0; i < batch.size(); ++i)
                ok[i] = batch[i]->file.Sync();
        lock.lock();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            batch[i]->synced = true;
            batch[i]->ok = ok[i] != 0;
        }
        CommitReady(lock);
    }
}

void DayCommits::CommitReady(std::unique_lock<std::mutex>& lock)
{
    // One thread renames at a time, in order; one that finds another at it
    // leaves its file to that one, which looks at the head again after
    // every rename.
    if (committing_) return;
    committing_ = true;
    while (!order_.empty() && order_.front().synced) {
        Entry entry = std::move(order_.front());
        order_.pop_front();
        --nextSync_;
        lock.unlock();
        const bool committed = entry.ok && entry.file.Commit();
        entry.file.Discard();
        lock.lock();
        ended_.push_back({entry.day, committed});
        done_.notify_all();
    }
    committing_ = false;
    done_.notify_all();  // Finish waits for this too
}

}  // namespace kestra::zivozarivid

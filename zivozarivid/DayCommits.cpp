#include "zivozarivid/DayCommits.h"

#include <utility>

namespace kestra::zivozarivid {

DayCommits::DayCommits(int threads, std::size_t inFlight) : inFlight_(inFlight < 1 ? 1 : inFlight)
{
    for (int i = 0; i < threads; ++i)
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

void DayCommits::CommitReady(std::unique_lock<std::mutex>& lock)
{
    // One flusher renames at a time, in order; one that finds another at it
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

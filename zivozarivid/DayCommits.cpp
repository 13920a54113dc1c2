#include "zivozarivid/DayCommits.h"

#include "platform/Cp1251.h"
#include "zivozarivid/Failure.h"
#include "zivozarivid/Threads.h"

#include <sys/resource.h>

#include <algorithm>
#include <new>
#include <utility>

namespace kestra::zivozarivid {

namespace {

// Files in flight: enough for several batches, at most a quarter of the
// files the process may open, to leave the rest to the program.
constexpr std::size_t kMostInFlight = 256;
constexpr std::size_t kLeastInFlight = 32;
// Threads that flush a batch's files beside the one that gathers it: flushes
// running at once share the file system's commits and the disk's cache
// flushes.
constexpr int kHelpers = 7;
// A batch is flushed once it holds this many files, or once its first file
// has waited this long: every batch costs the file system a commit, which
// stalls the job's own writing while it runs.
constexpr std::size_t kBatch = 64;
constexpr DayCommits::Clock::duration kGather = std::chrono::milliseconds(50);

std::size_t FilesInFlight()
{
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) != 0 || files.rlim_cur == RLIM_INFINITY) return kMostInFlight;
    return std::clamp<std::size_t>(static_cast<std::size_t>(files.rlim_cur / 4), kLeastInFlight, kMostInFlight);
}

}  // namespace

DayCommits::DayCommits() : inFlight_(FilesInFlight())
{
    // Taken now, so that the thread needs no memory for its batches. The
    // list of days ended never holds more than the files in flight and the
    // batch being renamed.
    batch_.reserve(inFlight_);
    ended_.reserve(inFlight_ + 1);
    helpers_.reserve(kHelpers);
    try {
        thread_ = StartThread(W("поток записи дней на диск"), "zivo-flush", [this] { Run(); });
        for (int i = 0; i < kHelpers; ++i)
            helpers_.push_back(StartThread(W("поток записи дней на диск"), "zivo-flush-help", [this] { Help(); }));
    } catch (...) {
        Stop();
        throw;
    }
}

DayCommits::~DayCommits()
{
    {
        std::unique_lock lock(stateLock_);
        ++waiting_;
        work_.notify_one();
        done_.wait(lock, [this] { return order_.empty() || broken_; });
    }
    Stop();
    // What a thread that ran out of memory left is dropped: the old days stay.
}

void DayCommits::Stop()
{
    {
        std::lock_guard lock(stateLock_);
        stop_ = true;
    }
    work_.notify_all();
    syncWork_.notify_all();
    if (thread_.joinable()) thread_.join();
    for (auto& helper : helpers_)
        helper.join();
}

void DayCommits::ThrowIfBroken() const
{
    // The thread stops only for want of memory, which the job says as
    // memory refused anywhere else.
    if (broken_) throw std::bad_alloc();
}

void DayCommits::Add(std::int32_t day, platform::AtomicFileWriter file)
{
    std::unique_lock lock(stateLock_);
    ThrowIfBroken();
    if (order_.size() >= inFlight_) {
        // The job waits for the disk: the batch in hand goes at once.
        ++waiting_;
        work_.notify_one();
        done_.wait(lock, [this] { return order_.size() < inFlight_ || broken_; });
        --waiting_;
        ThrowIfBroken();
    }
    Entry& entry = order_.emplace_back();
    entry.day = day;
    entry.file = std::move(file);
    entry.added = Clock::now();
    // The first file of a batch sets its deadline; a full batch goes.
    const std::size_t pending = order_.size() - nextSync_;
    if (pending == 1 || pending == kBatch) work_.notify_one();
}

void DayCommits::TakeEnded(std::vector<Outcome>& ended)
{
    std::lock_guard lock(stateLock_);
    ThrowIfBroken();
    ended.swap(ended_);
}

void DayCommits::Finish(std::vector<Outcome>& ended)
{
    std::unique_lock lock(stateLock_);
    ++waiting_;
    work_.notify_one();
    done_.wait(lock, [this] { return order_.empty() || broken_; });
    --waiting_;
    ThrowIfBroken();
    ended.swap(ended_);
}

void DayCommits::Drain(std::vector<Outcome>& ended) noexcept
{
    std::unique_lock lock(stateLock_);
    ++waiting_;
    work_.notify_one();
    done_.wait(lock, [this] { return order_.empty() || broken_; });
    --waiting_;
    // The days put in place before the thread stopped, if it did.
    ended.swap(ended_);
}

void DayCommits::Run()
{
    try {
        std::unique_lock lock(stateLock_);
        while (NextBatch(lock)) {}
    } catch (const std::exception&) {
        // Memory ran out (the only failure these steps throw): the job
        // hears of it at its next call, and the days not yet in place keep
        // their old files.
        std::lock_guard lock(stateLock_);
        broken_ = true;
    }
    done_.notify_all();
}

bool DayCommits::BatchReady(Clock::time_point now) const
{
    const std::size_t pending = order_.size() - nextSync_;
    if (pending == 0) return false;
    return pending >= kBatch || waiting_ > 0 || stop_ || now - order_[nextSync_].added >= kGather;
}

bool DayCommits::NextBatch(std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        const auto now = Clock::now();
        if (BatchReady(now)) break;
        if (stop_) return false;
        if (nextSync_ < order_.size())
            work_.wait_until(lock, order_[nextSync_].added + kGather);
        else
            work_.wait(lock);
    }
    // Every file handed over so far, whose bytes are all written. A deque
    // keeps its elements in place while others are added at its end, and
    // only this thread takes them off.
    batch_.clear();
    for (; nextSync_ < order_.size(); ++nextSync_)
        batch_.push_back(&order_[nextSync_]);
    lock.unlock();
    for (Entry* entry : batch_)
        entry->file.StartWriteback();
    lock.lock();
    SyncBatch(lock);
    lock.unlock();
    // Renamed in their order, each once on disk; a file that is not stays
    // without the day's name.
    for (Entry* entry : batch_) {
        const bool committed = entry->synced && entry->file.Commit();
        // Memory the system refused the rename is no fault of the disk's: the
        // thread stops, and the job with it; the file keeps no name.
        if (!committed) ThrowIfMemoryRefused(entry->file.Error());
        entry->file.Discard();
        lock.lock();
        ended_.push_back({entry->day, committed});
        order_.pop_front();
        --nextSync_;
        lock.unlock();
        done_.notify_all();
    }
    lock.lock();
    return true;
}

void DayCommits::SyncBatch(std::unique_lock<std::mutex>& lock)
{
    const std::uint64_t round = ++syncRound_;
    nextInBatch_ = 0;
    roundSize_ = batch_.size();
    syncsLeft_ = roundSize_;
    syncWork_.notify_all();
    SyncSome(lock, round);
    syncDone_.wait(lock, [this] { return syncsLeft_ == 0; });
    // Closed before the next batch is gathered: a helper coming back from
    // its last file must not take a file of a batch not yet started.
    roundSize_ = 0;
}

void DayCommits::Help()
{
    std::unique_lock lock(stateLock_);
    std::uint64_t seen = 0;
    for (;;) {
        syncWork_.wait(lock, [&] { return stop_ || syncRound_ != seen; });
        if (stop_) return;
        seen = syncRound_;
        SyncSome(lock, seen);
    }
}

void DayCommits::SyncSome(std::unique_lock<std::mutex>& lock, std::uint64_t round)
{
    while (round == syncRound_ && nextInBatch_ < roundSize_) {
        Entry& entry = *batch_[nextInBatch_++];
        lock.unlock();
        const bool synced = entry.file.Sync();
        lock.lock();
        entry.synced = synced;
        if (--syncsLeft_ == 0) syncDone_.notify_one();
    }
}

}  // namespace kestra::zivozarivid

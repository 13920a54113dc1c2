// The day files of a job on their way to disk: each day's new file, written
// whole, is handed over while the job fetches the next days; a thread of its
// own puts the files on disk a batch at a time and renames them into place in
// the order they were handed over, so a run ended at any moment has replaced
// a first part of its days and no other, and no day's name is ever on a file
// whose bytes are not on disk.
//
// Only the job's own files are flushed, each by itself: a flush of the whole
// file system would make the job wait for every other program's unwritten
// data. Many small files cost little more than one flush when they are
// flushed together: the writing out of a whole batch is started first, so
// the file system takes the batch's files in one commit, and the files' own
// flushes then run side by side, each finding its bytes already on their
// way and the disk's cache flushes of those running at once merged.
#pragma once
#include "platform/AtomicFile.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace kestra::zivozarivid {

class DayCommits {
public:
    using Clock = std::chrono::steady_clock;

    // How one day's file ended.
    struct Outcome {
        std::int32_t day = 0;
        bool committed = false;  // on disk under the day's name; else the old file stays
    };

    // Starts the threads that put the files in place; throws when one
    // cannot be started. A batch is flushed once it holds a few dozen
    // files, once its first file has waited a twentieth of a second (days
    // that come slowly are not held back), or at once when the job waits
    // for it. Only so many files are handed over and not yet in place at
    // once: each holds a descriptor, and a network faster than the disk
    // would otherwise open one per day of the job.
    DayCommits();
    // Waits for every file handed over.
    ~DayCommits();
    DayCommits(const DayCommits&) = delete;
    DayCommits& operator=(const DayCommits&) = delete;

    // Hands over the day's new file, written whole and still open; waits
    // while the files in flight are at their limit.
    void Add(std::int32_t day, platform::AtomicFileWriter file);
    // The days whose files have ended since the last call, in order, into
    // `ended`, which must be empty: it takes the place of the list kept, so
    // one reserved for InFlight() days makes the call take no memory.
    void TakeEnded(std::vector<Outcome>& ended);
    // Waits until every file handed over has ended, then as TakeEnded.
    void Finish(std::vector<Outcome>& ended);
    // For a job that ends early: waits until every file handed over has
    // ended, or the thread has stopped, then as TakeEnded; never throws.
    void Drain(std::vector<Outcome>& ended) noexcept;
    // How many files may be handed over and not yet ended at once.
    std::size_t InFlight() const { return inFlight_; }

private:
    struct Entry {
        std::int32_t day = 0;
        platform::AtomicFileWriter file;
        Clock::time_point added;
        bool synced = false;  // on disk, once its batch has been flushed
    };

    void Run();
    // Waits for the next batch, puts it on disk and in place; false once
    // stopped with nothing left.
    bool NextBatch(std::unique_lock<std::mutex>& lock);
    // Flushes the batch's files, the helpers taking their share.
    void SyncBatch(std::unique_lock<std::mutex>& lock);
    // A helper: flushes files of each batch until it is stopped.
    void Help();
    // Flushes files of the batch of the round until none is left to take;
    // called and returns with the lock held.
    void SyncSome(std::unique_lock<std::mutex>& lock, std::uint64_t round);
    bool BatchReady(Clock::time_point now) const;
    // Stops the threads started and waits for them.
    void Stop();
    // Throws when the thread has stopped for want of memory: the days
    // handed over can no longer be put in place.
    void ThrowIfBroken() const;

    const std::size_t inFlight_;

    // Lock order: stateLock_ alone; no other lock is held with it, and the
    // files' own calls run without it.
    std::mutex stateLock_;  // guards everything below but the threads
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Entry> order_;   // handed over and not yet in place, in order
    std::size_t nextSync_ = 0;  // index in order_ of the first entry not yet in a batch
    int waiting_ = 0;           // callers waiting for files to end: the batch goes at once
    bool stop_ = false;
    bool broken_ = false;  // the thread ran out of memory and ended
    std::vector<Entry*> batch_;
    std::vector<Outcome> ended_;
    // The flushes of a batch: each round is one batch; the files are taken
    // one at a time by the thread and its helpers.
    std::condition_variable syncWork_;
    std::condition_variable syncDone_;
    std::uint64_t syncRound_ = 0;
    std::size_t roundSize_ = 0;    // files of the round's batch; 0 between rounds
    std::size_t nextInBatch_ = 0;  // index in batch_ of the next file to flush
    std::size_t syncsLeft_ = 0;    // files of the batch not yet flushed
    std::thread thread_;
    std::vector<std::thread> helpers_;
};

}  // namespace kestra::zivozarivid

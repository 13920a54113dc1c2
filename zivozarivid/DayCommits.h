// The day files of a job on their way to disk: each day's new file, written
// whole, is flushed by one of a few threads while the job fetches the next
// days, so the days' flushes overlap; the files are then renamed into place
// in the order they were handed over, so a run ended at any moment has
// replaced a first part of its days and no other, and no day's name is ever
// on a file whose bytes are not on disk.
#pragma once
#include "platform/AtomicFile.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestra::zivozarivid {

class DayCommits {
public:
    // How one day's file ended.
    struct Outcome {
        std::int32_t day = 0;
        bool committed = false;  // on disk under the day's name; else the old file stays
    };

    // At most `inFlight` files are handed over and not yet in place: each
    // holds a descriptor, and a network faster than the disk would
    // otherwise open one per day of the job.
    explicit DayCommits(int threads = 4, std::size_t inFlight = 32);
    // Waits for every file handed over.
    ~DayCommits();
    DayCommits(const DayCommits&) = delete;
    DayCommits& operator=(const DayCommits&) = delete;

    // Hands over the day's new file, written whole and still open; waits
    // while the files in flight are at their limit.
    void Add(std::int32_t day, platform::AtomicFileWriter file);
    // The days whose files have ended since the last call, in order.
    std::vector<Outcome> Ended();
    // Waits until every file handed over has ended; the days not yet given
    // by Ended, in order.
    std::vector<Outcome> Finish();

private:
    struct Entry {
        std::int32_t day = 0;
        platform::AtomicFileWriter file;
        bool synced = false;
        bool ok = false;
    };

    void Flusher();
    // Renames the files at the head of the order that are on disk; called
    // by each flusher after its sync, with stateLock_ held.
    void CommitReady(std::unique_lock<std::mutex>& lock);

    // Lock order: stateLock_ alone; no other lock is held with it, and the
    // files' own calls run without it.
    std::mutex stateLock_;  // guards everything below but the threads
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Entry> order_;   // handed over and not yet committed, in order
    std::size_t nextSync_ = 0;  // index in order_ of the first entry no flusher has taken
    bool committing_ = false;   // a flusher is renaming the head of the order
    bool stop_ = false;
    const std::size_t inFlight_;
    std::vector<Outcome> ended_;
    std::vector<std::thread> threads_;
};

}  // namespace kestra::zivozarivid

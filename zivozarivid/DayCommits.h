// The day files of a job on their way to disk: each day's new file, written
// whole, is put on disk by a thread of its own while the job fetches the
// next days, so the days' flushes overlap the download; the files are then
// renamed into place in the order they were handed over, so a run ended at
// any moment has replaced a first part of its days and no other, and no
// day's name is ever on a file whose bytes are not on disk.
#pragma once
#include "platform/AtomicFile.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kestra::zivozarivid {

// How the day files' bytes are put on disk before their renames.
enum class DayFlush {
    // Each file by itself, a few at a time: sound on every file system.
    EachFile,
    // One flush of the whole file system for every file handed over since
    // the last one: far cheaper for many small days, where the file
    // system's own flush puts every file's bytes and size on disk. A file
    // system flush that fails is followed by each file's own, so only a
    // file that cannot be put on disk fails.
    FileSystem,
};

// The way for the file system the folder is on: FileSystem on the local
// disk file systems whose flush commits every file's bytes, EachFile on any
// other (one in user space or over the network may flush only its cache).
DayFlush DayFlushFor(const std::filesystem::path& folder);

class DayCommits {
public:
    // How one day's file ended.
    struct Outcome {
        std::int32_t day = 0;
        bool committed = false;  // on disk under the day's name; else the old file stays
    };

    // The days go to the folder, flushed the given way. Only so many files
    // are handed over and not yet in place at once: each holds a
    // descriptor, and a network faster than the disk would otherwise open
    // one per day of the job.
    DayCommits(const std::filesystem::path& folder, DayFlush way);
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

    // Each file by itself: takes the next file not yet taken.
    void Flusher();
    // The whole file system at once: takes every file not yet taken.
    void Syncer();
    // Renames the files at the head of the order that are on disk; called
    // after a sync, with stateLock_ held.
    void CommitReady(std::unique_lock<std::mutex>& lock);

    int folderFd_ = -1;  // the folder, for a flush of its file system
    const std::size_t inFlight_;

    // Lock order: stateLock_ alone; no other lock is held with it, and the
    // files' own calls run without it.
    std::mutex stateLock_;  // guards everything below but the threads
    std::condition_variable work_;
    std::condition_variable done_;
    std::deque<Entry> order_;   // handed over and not yet committed, in order
    std::size_t nextSync_ = 0;  // index in order_ of the first entry no thread has taken
    bool committing_ = false;   // a thread is renaming the head of the order
    bool stop_ = false;
    std::vector<Outcome> ended_;
    std::vector<std::thread> threads_;
};

}  // namespace kestra::zivozarivid

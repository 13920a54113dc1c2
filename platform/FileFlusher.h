// Putting many files on disk while they are still being written: a job that
// writes one file after another hands each over once it is renamed into
// place, and waits only at its end for what the disk has not taken yet.
#pragma once
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace kestra::platform {

// Writes the files handed over out to disk on a thread of its own, so that
// the writer neither waits for the disk between files nor leaves all of the
// writing to its end. Finish waits until every file is on disk and puts their
// names in their folders on disk (as FlushFiles does).
class FileFlusher {
public:
    FileFlusher();
    // Finishes first.
    ~FileFlusher();
    FileFlusher(const FileFlusher&) = delete;
    FileFlusher& operator=(const FileFlusher&) = delete;

    void Add(const std::filesystem::path& file);
    // False when a file or a folder could not be put on disk. Files added
    // after it are not flushed.
    bool Finish();

private:
    void Run();

    // Add and Finish are called from one thread, the writer's.
    std::mutex m_lock;  // guards the three below
    std::condition_variable m_wake;
    std::deque<std::filesystem::path> m_queue;
    bool m_closing = false;
    std::vector<std::filesystem::path> m_files;  // every file added
    bool m_done = false;
    bool m_ok = true;
    std::thread m_thread;
};

}  // namespace kestra::platform

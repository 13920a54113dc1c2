// The process-wide trace logger: any thread hands it a file name and a line,
// which it stamps with the local time and a millisecond counter and queues;
// one writer thread appends the lines to their files, so callers never wait
// for the disk.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace kestra::zivozarivid {

// One pending line and the file it goes to.
struct BasicItem {
    std::string fileName;
    std::string line;
};

// One open log file. A name with a folder part gets its missing folders
// created. Throws std::runtime_error("Unable to create file " + name) when
// the file cannot be opened.
class BasicTKestraLogger {
public:
    BasicTKestraLogger(const std::string& fileName, bool append);
    const std::string& Name() const { return name_; }
    // Writes the line and a line feed, then flushes.
    void WriteLine(std::string_view line);

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::string name_;
    std::unique_ptr<std::FILE, Closer> file_;
};

class TKestraLogger {
public:
    // The process's logger, created (and its writer started) on first use; it
    // writes every line still queued when the process ends, so threads that
    // log must have ended before main returns. Throws when its writer cannot
    // be started (the next use tries again).
    static TKestraLogger& Instance();

    TKestraLogger();
    // Stops the writer after it has written every queued line.
    ~TKestraLogger();
    TKestraLogger(const TKestraLogger&) = delete;
    TKestraLogger& operator=(const TKestraLogger&) = delete;

    // Queues the line for the file and returns at once. Stamped lines read
    // "[ dd/mm/yyyy, hh:mm:ss.mmm ] (<ms since boot>) text". A file is emptied
    // when the process first writes to it; a file that cannot be created loses
    // its lines without notice. Throws std::bad_alloc when memory runs out,
    // here or, for an earlier line, on the writer's thread: the lines no
    // longer tell all that happened.
    void Log(std::string_view fileName, std::string_view text, bool stamped = true);

    // Waits until every line queued before the call has been written (or lost).
    void Flush();
    // Whether a line was lost for want of memory on the writer's thread.
    bool LostToMemory() const;

    // The stamped form of a line, from the local time parts and the counter.
    static std::string FormatLine(const std::tm& local, int millisecond, std::int64_t counterMs, std::string_view text);

private:
    void WriterLoop();
    void Write(const BasicItem& item);

    // Lock order: the queue lock is never held while the file lock is taken.
    std::mutex queueLock_;  // guards MessageQueue_, stopping_ and the counters
    std::condition_variable queueChanged_;
    std::deque<BasicItem> MessageQueue_;
    std::uint64_t queued_ = 0;
    std::uint64_t done_ = 0;
    bool stopping_ = false;
    std::atomic<bool> lostToMemory_{false};

    std::mutex fileLock_;  // guards files_ and the writing
    std::map<std::string, std::unique_ptr<BasicTKestraLogger>> files_;

    std::thread writer_;
};

// The system's text for the error number err, for a log line.
std::string SystemMessage(int err);

}  // namespace kestra::zivozarivid

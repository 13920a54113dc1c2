/*
 * Carries trace lines from the threads that log them to one writer thread. Log stamps a line and
 * queues it; WriterLoop takes lines out in order and hands them to Write, which opens a file at
 * its first line and keeps it open in a map. Two counters, lines queued and lines done, let Flush
 * wait for a given point in the queue. Memory refused on the writer's thread is kept in a flag,
 * which Log turns into std::bad_alloc.
 */
#include "zivozarivid/Logger.h"

#include "platform/Cp1251.h"
#include "platform/MakeFolders.h"
#include "zivozarivid/Failure.h"
#include "zivozarivid/Threads.h"

#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <time.h>

namespace kestra::zivozarivid {
namespace {

// Milliseconds since the system started.
std::int64_t CounterMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

}  // namespace

BasicTKestraLogger::BasicTKestraLogger(const std::string& fileName, bool append)
{
    const std::filesystem::path path(fileName);
    name_ = fileName;
    if (path.has_parent_path()) {
        // A folder the system had no memory to make is memory refused; any
        // other reason shows when the file cannot be made.
        std::error_code ec;
        platform::MakeFolders(path.parent_path(), ec);
        ThrowIfMemoryRefused(ec);
        name_ = path.filename().string();
    }
    file_.reset(std::fopen(fileName.c_str(), append ? "a" : "w"));
    // errno is read straight after the open, before another call can change it.
    if (!file_) ThrowIfNoMemory(errno);
    if (!file_) throw std::runtime_error("Unable to create file " + fileName);
}

void BasicTKestraLogger::WriteLine(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fputc('\n', file_.get());
    // Each line leaves the process's own buffer at once, so a later crash of the process does not
    // lose it.
    std::fflush(file_.get());
}

TKestraLogger& TKestraLogger::Instance()
{
    static TKestraLogger logger;
    return logger;
}

// writer_ is declared last, so the queue, locks and flags exist before the thread that uses them
// starts.
TKestraLogger::TKestraLogger() : writer_(StartThread(W("поток записи журналов"), "zivo-log", [this] { WriterLoop(); }))
{
}

TKestraLogger::~TKestraLogger()
{
    {
        std::lock_guard lock(queueLock_);
        // Set under the lock, so the writer cannot miss it between testing its condition and going
        // to sleep.
        stopping_ = true;
    }
    queueChanged_.notify_all();
    writer_.join();
}

std::string TKestraLogger::FormatLine(const std::tm& local, int millisecond, std::int64_t counterMs,
                                      std::string_view text)
{
    char stamp[96];
    // tm counts months from 0 and years from 1900: tm_mon 0 and tm_year 125 print as 01/2025.
    const int n = std::snprintf(stamp, sizeof stamp, "[ %02d/%02d/%04d, %02d:%02d:%02d.%03d ] (%" PRId64 ") ",
                                local.tm_mday, local.tm_mon + 1, local.tm_year + 1900, local.tm_hour, local.tm_min,
                                local.tm_sec, millisecond, counterMs);
    std::string line(stamp, n > 0 ? static_cast<std::size_t>(n) : 0);
    line.append(text);
    return line;
}

void TKestraLogger::Log(std::string_view fileName, std::string_view text, bool stamped)
{
    // The flag is never cleared, so after one such loss every later call throws here.
    if (lostToMemory_.load()) throw std::bad_alloc();
    BasicItem item{std::string(fileName), {}};
    if (stamped) {
        const auto now = std::chrono::system_clock::now();
        const std::time_t secs = std::chrono::system_clock::to_time_t(now);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        std::tm local{};
        localtime_r(&secs, &local);
        item.line = FormatLine(local, static_cast<int>(ms < 0 ? ms + 1000 : ms), CounterMs(), text);
    } else {
        item.line = std::string(text);
    }
    {
        std::lock_guard lock(queueLock_);
        MessageQueue_.push_back(std::move(item));
        ++queued_;
    }
    queueChanged_.notify_all();
}

void TKestraLogger::Flush()
{
    std::unique_lock lock(queueLock_);
    // Later lines do not prolong the wait: with 5 queued and 3 done, two more end it.
    const std::uint64_t target = queued_;
    queueChanged_.wait(lock, [&] { return done_ >= target; });
}

void TKestraLogger::WriterLoop()
{
    for (;;) {
        BasicItem item;
        {
            std::unique_lock lock(queueLock_);
            queueChanged_.wait(lock, [&] { return stopping_ || !MessageQueue_.empty(); });
            // Stopping ends the loop only once the queue is empty.
            if (MessageQueue_.empty()) return;
            item = std::move(MessageQueue_.front());
            MessageQueue_.pop_front();
        }
        Write(item);
        {
            std::lock_guard lock(queueLock_);
            // Counted even when Write lost the line; otherwise Flush would wait for ever.
            ++done_;
        }
        queueChanged_.notify_all();
    }
}

void TKestraLogger::Write(const BasicItem& item)
{
    try {
        std::lock_guard lock(fileLock_);
        auto it = files_.find(item.fileName);
        if (it == files_.end())
            it = files_.emplace(item.fileName, std::make_unique<BasicTKestraLogger>(item.fileName, false)).first;
        it->second->WriteLine(item.line);
    } catch (const std::bad_alloc&) {
        // The line is lost for want of memory: whoever logs next hears of it.
        lostToMemory_.store(true);
    } catch (...) {
        // The line is lost; the next line for the file tries to open it again.
    }
}

bool TKestraLogger::LostToMemory() const { return lostToMemory_.load(); }

std::string SystemMessage(int err)
{
    char buf[256];
    // The GNU form of strerror_r returns the text's address and may leave buf unused.
    return strerror_r(err, buf, sizeof buf);
}

}  // namespace kestra::zivozarivid

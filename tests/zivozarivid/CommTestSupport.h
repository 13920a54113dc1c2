// Shared pieces of the communicator and download tests: a trace collector,
// short time limits and a wait for a query.
#pragma once
#include "zivozarivid/Communicator.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace kestra::zivozarivid::test {

// Collects the communicator's trace lines, from any thread.
class TraceCollector {
public:
    CommLog Sink()
    {
        return [this](std::string_view file, std::string_view text) {
            {
                std::lock_guard guard(lock_);
                lines_.emplace_back(std::string(file) + "|" + std::string(text));
            }
            added_.notify_all();
        };
    }
    // Whether some line of the file holds the text.
    bool Has(std::string_view file, std::string_view text) const
    {
        std::lock_guard guard(lock_);
        return HasLocked(file, text);
    }
    // Waits until some line of the file holds the text (a line a thread
    // writes just after it ends a query), at most ten seconds.
    bool WaitFor(std::string_view file, std::string_view text) const
    {
        std::unique_lock guard(lock_);
        return added_.wait_for(guard, std::chrono::seconds(10), [&] { return HasLocked(file, text); });
    }
    int Count(std::string_view file, std::string_view text) const
    {
        std::lock_guard guard(lock_);
        int n = 0;
        for (const auto& line : lines_)
            if (line.starts_with(std::string(file) + "|") && line.find(text) != std::string::npos) ++n;
        return n;
    }

private:
    bool HasLocked(std::string_view file, std::string_view text) const
    {
        for (const auto& line : lines_)
            if (line.starts_with(std::string(file) + "|") && line.find(text) != std::string::npos) return true;
        return false;
    }

    mutable std::mutex lock_;
    mutable std::condition_variable added_;
    std::vector<std::string> lines_;
};

// Time limits short enough for tests, long enough for a loaded machine.
inline TConTimeouts FastTimeouts(std::chrono::milliseconds expiry = std::chrono::milliseconds(400))
{
    TConTimeouts t;
    t.Receive = std::chrono::milliseconds(3000);
    t.Expiry = expiry;
    t.SendSelect = std::chrono::milliseconds(1000);
    t.RecvSelect = std::chrono::milliseconds(20);
    t.SenderWait = std::chrono::milliseconds(50);
    return t;
}

// Waits until the query is Over (at most ten seconds).
inline bool WaitOver(const TClientQuery& query) { return query.WaitOver(std::chrono::seconds(10)); }

}  // namespace kestra::zivozarivid::test

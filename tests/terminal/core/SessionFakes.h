// Fakes of what the server session hands to the data store and the message
// lines; safe to use from the session's threads.
#pragma once
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "terminal/core/NetNova.h"

namespace kestra::test {

// Records the calls by name; runs onLogin when a login resets the counters.
class FakeSessionStore : public SessionDataStore {
public:
    void ResetRequestCounters() override
    {
        Note("counters");
        if (onLogin) onLogin();
    }
    void SetPollingActive(bool on) override { Note(on ? "polling on" : "polling off"); }
    void ConnectionLost() override { Note("connection lost"); }
    void RequestFullReset() override { Note("full reset"); }
    void SendSubscriptionList() override { Note("subscriptions"); }
    void WakeWorker() override
    {
        Note("wake");
        if (onWake) onWake();
    }
    std::optional<std::vector<std::string>> ReadColumn(std::string_view table, std::string_view column) override
    {
        std::lock_guard lock(mutex_);
        if (table != "TSSTATUS" || column != "STATUS") return std::nullopt;
        return status_;
    }
    void SetStatus(std::optional<std::vector<std::string>> values)
    {
        std::lock_guard lock(mutex_);
        status_ = std::move(values);
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Only the calls that say how a reconnect resumed.
    std::vector<std::string> ResumeCalls()
    {
        std::vector<std::string> out;
        for (const std::string& c : Calls())
            if (c == "full reset" || c == "subscriptions") out.push_back(c);
        return out;
    }
    std::function<void()> onLogin;
    // Called at each wake (the end of every reconnect that logged in).
    std::function<void()> onWake;

private:
    void Note(std::string call)
    {
        std::lock_guard lock(mutex_);
        calls_.push_back(std::move(call));
    }
    std::mutex mutex_;  // guards calls_ and status_
    std::vector<std::string> calls_;
    std::optional<std::vector<std::string>> status_;
};

class SafeMessages : public CommandMessages {
public:
    void AddMessage(const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(text);
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;  // guards lines_
    std::vector<std::string> lines_;
};

}  // namespace kestra::test

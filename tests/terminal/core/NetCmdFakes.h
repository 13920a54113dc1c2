// Fakes of what the command answers hand upwards: journal, data store,
// tables, message lines and settings. Safe to use from the notify thread.
#pragma once
#include <algorithm>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "terminal/core/NetCmd.h"

namespace kestra::test {

class FakeJournal : public JournalSink {
public:
    void AddJournalRecord(int type, const std::string& text) override
    {
        std::lock_guard lock(mutex_);
        records_.emplace_back(type, text);
    }
    // Returns a copy made under the lock, so the caller can compare it while another thread still
    // appends.
    std::vector<std::pair<int, std::string>> Records()
    {
        std::lock_guard lock(mutex_);
        return records_;
    }

private:
    std::mutex mutex_;
    std::vector<std::pair<int, std::string>> records_;
};

class FakeTable : public CommandTable {
public:
    void SetOpenOnServer(bool on) override { openOnServer = on; }
    void SetAcknowledged(bool on) override { acknowledged = on; }
    void SetResetOnNextUpdate(bool on) override { resetOnNextUpdate = on; }
    void SetParamRefreshWanted(bool on) override { paramRefreshWanted = on; }
    // -1 means the setter was not called; a call stores 0 or 1. A test can so tell "set to false"
    // from "left alone".
    int openOnServer = -1, acknowledged = -1, resetOnNextUpdate = -1, paramRefreshWanted = -1;
};

// mutex_ guards the fields inside the methods only. Code that reads a field directly while another
// thread may complete commands has to take the lock itself.
class FakeStore : public CommandDataStore {
public:
    void WakeWorker() override
    {
        std::lock_guard lock(mutex_);
        ++wakes;
    }
    void ApplyTableUpdates(const OrionReqPtr& answer) override
    {
        std::lock_guard lock(mutex_);
        updates.push_back(answer ? std::string(answer->View()) : std::string("<none>"));
    }
    void MoveSubscriptionToEnd(CommandTable& table) override
    {
        std::lock_guard lock(mutex_);
        // Erasing before appending leaves the table in the list once, whether it was listed before
        // or not: {A, T, B} becomes {A, B, T}.
        std::erase(subscriptions, &table);
        subscriptions.push_back(&table);
    }
    bool RemoveSubscription(CommandTable& table) override
    {
        std::lock_guard lock(mutex_);
        return std::erase(subscriptions, &table) > 0;
    }
    bool IsSubscribed(CommandTable& table) override
    {
        std::lock_guard lock(mutex_);
        return std::find(subscriptions.begin(), subscriptions.end(), &table) != subscriptions.end();
    }

    std::mutex mutex_;
    int wakes = 0;
    std::vector<std::string> updates;
    std::vector<CommandTable*> subscriptions;
};

class FakeMessages : public CommandMessages {
public:
    void AddMessage(const std::string& text) override { lines.push_back(text); }
    std::vector<std::string> lines;
};

class FakeSettings : public CommandSettings {
public:
    void StartBoost() override
    {
        std::lock_guard lock(mutex_);
        ++boosts;
    }
    void NoteRecipient(const std::string& name) override
    {
        std::lock_guard lock(mutex_);
        // Uses the real list function, so order and length limit are those of the program and not
        // a second version kept here.
        NoteRecentRecipient(recipients, name);
    }
    std::mutex mutex_;
    int boosts = 0;
    std::deque<std::string> recipients;
};

struct FakeServices {
    FakeJournal journal;
    FakeStore store;
    FakeMessages messages;
    FakeSettings settings;
    // The bundle points into this object, which must therefore outlive the commands completed with
    // it.
    NetCmdServices Get() { return {&journal, &store, &messages, &settings}; }
};

// Records each completion of the command.
class RecordingCmd : public CNetCmd {
public:
    using CNetCmd::CNetCmd;
    int Completions()
    {
        std::lock_guard lock(mutex_);
        return static_cast<int>(answers_.size());
    }
    std::vector<std::string> Answers()
    {
        std::lock_guard lock(mutex_);
        return answers_;
    }

protected:
    void OnAnswer(const NetCmdServices& services) override
    {
        // The text is copied before the base handler runs, because a handler may consume the
        // answer, after which GetAnswer returns null.
        const OrionReqPtr answer = GetAnswer();
        {
            // The inner scope releases the lock before the base handler calls into the services.
            std::lock_guard lock(mutex_);
            answers_.push_back(answer ? std::string(answer->View()) : std::string("<none>"));
        }
        CNetCmd::OnAnswer(services);
    }

private:
    std::mutex mutex_;
    std::vector<std::string> answers_;
};

}  // namespace kestra::test

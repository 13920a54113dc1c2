// Stand-ins for the data store's session, settings and server table class.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "terminal/core/AutoBuffer.h"
#include "terminal/core/NetCmd.h"
#include "terminal/core/OrionReq.h"
#include "terminal/tables/CDataStorage.h"

namespace kestra::tables::test {

// Polls the test until it holds or the time is up.
template <class Test>
bool WaitFor(Test test, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!test()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The display text of a column of a table's row, "<none>" without such a row.
inline std::string ShownText(CTableProcess& table, std::string_view key, std::string_view column)
{
    CTRowSet& rows = *table.GetRowSet();
    std::lock_guard lock(rows.GetRowsLock());
    const CTRow* row = rows.FindRow(key);
    const int index = rows.GetHeader().FindColumn(column);
    return row && index >= 0 ? row->GetDisplayText(index) : "<none>";
}

// A received answer frame holding the payload.
inline OrionReqPtr AnswerFrame(std::string_view payload)
{
    const std::string wire = PackOrionFrame(payload, false, false);
    COrionFrameReader reader;
    std::vector<OrionReqPtr> frames;
    reader.Feed(wire.data(), wire.size(), frames);
    frames.at(0)->Unpack();
    return frames.at(0);
}

// A session that records command texts. Sent commands stay pending until the
// test answers them; waited commands are answered by the reply rule at once,
// or held until the session is reset.
class FakeSession final : public StoreSession {
public:
    enum class Reply { Answer, None, Hold };
    struct Rule {
        Reply reply = Reply::None;
        std::string text;
    };

    explicit FakeSession(CDataStorage& store) { services_.store = &store; }

    std::function<Rule(const std::string& commandText)> waitRule = [](const std::string&) {
        return Rule{Reply::Answer, "OKK\n"};
    };

    void Send(const CommandPtr& command) override
    {
        std::lock_guard lock(mutex_);
        texts_.push_back(command->CommandText());
        pending_.push_back(command);
    }

    bool SendAndWait(const CommandPtr& command, std::chrono::milliseconds) override
    {
        const std::string text = command->CommandText();
        {
            std::lock_guard lock(mutex_);
            texts_.push_back(text);
        }
        const Rule rule = waitRule(text);
        if (rule.reply == Reply::Hold) {
            std::unique_lock lock(mutex_);
            ++held_;
            cv_.notify_all();
            cv_.wait(lock, [&] { return resets_ > 0; });
            lock.unlock();
            command->Complete(nullptr, services_);
            return true;
        }
        command->Complete(rule.reply == Reply::Answer ? AnswerFrame(rule.text) : nullptr, services_);
        return true;
    }

    // The connection commands go out on: 1 until the test makes a new one.
    std::uint64_t CurrentConnection() const override { return connection_.load(); }
    // On another connection than the current one the command never reaches
    // the server: it is completed at once, without answer.
    void SendOn(const CommandPtr& command, std::uint64_t connection) override
    {
        if (connection != 0 && connection != connection_.load()) {
            {
                std::lock_guard lock(mutex_);
                stale_.push_back(command->CommandText());
            }
            command->Complete(nullptr, services_);
            return;
        }
        Send(command);
    }
    // A reconnect: what was pending on the old connection fails, and the
    // session's commands go out on a new one from now on.
    void NewConnection()
    {
        FailAllPending();
        connection_.fetch_add(1);
    }
    // The commands completed unsent because they were meant for an earlier connection.
    std::vector<std::string> StaleTexts() const
    {
        std::lock_guard lock(mutex_);
        return stale_;
    }

    void ExtendTimeout(int seconds) override { timeoutExtension_ += seconds; }
    void DropSession(bool forced) override
    {
        std::lock_guard lock(mutex_);
        drops_.push_back(forced);
    }
    void DropChangedSession() override { DropSession(true); }
    void Reset() override
    {
        {
            std::lock_guard lock(mutex_);
            ++resets_;
        }
        cv_.notify_all();
        FailAllPending();
    }
    // The fake has one connection; its pending commands count as stale.
    void FailStalePending() override { FailAllPending(); }
    void FailAllPending()
    {
        std::deque<CommandPtr> pending;
        {
            std::lock_guard lock(mutex_);
            pending.swap(pending_);
        }
        for (const CommandPtr& command : pending)
            command->Complete(nullptr, services_);
    }
    void ConfirmSession() override { ++confirmations_; }
    void ReferencesRead() override { ++referencesRead_; }
    void TrimMessageLines() override { ++trims_; }
    std::string GetParameter(std::string_view name) const override
    {
        const auto it = parameters.find(std::string(name));
        return it == parameters.end() ? std::string() : it->second;
    }
    bool IsGrainMarket() const override { return grain; }
    bool HasHistGraphRight() const override { return false; }
    bool HasAlertsRight() const override { return alertsRight; }
    bool HasExportRight() const override { return exportRight; }
    void WithMessageLines(MessageLines list, const std::function<void(std::deque<std::string>&)>& fn) override
    {
        std::lock_guard lock(mutex_);
        fn(lines_[static_cast<int>(list)]);
    }
    bool StoreServerTime(std::string_view time) override
    {
        std::lock_guard lock(mutex_);
        if (serverTime_ == time) return false;
        serverTime_ = time;
        return true;
    }
    std::deque<std::string> Lines(MessageLines list) const
    {
        std::lock_guard lock(mutex_);
        return lines_.at(static_cast<int>(list));
    }
    std::string ServerTime() const
    {
        std::lock_guard lock(mutex_);
        return serverTime_;
    }

    // Completes the oldest pending command with the answer text.
    void AnswerOldest(std::string_view text) { CompleteOldest(AnswerFrame(text)); }
    void FailOldest() { CompleteOldest(nullptr); }
    // Answers every pending command by the rule, oldest first.
    void AnswerAll(const std::function<std::string(const std::string&)>& rule)
    {
        while (true) {
            CommandPtr command;
            {
                std::lock_guard lock(mutex_);
                if (pending_.empty()) return;
                command = pending_.front();
                pending_.pop_front();
            }
            command->Complete(AnswerFrame(rule(command->CommandText())), services_);
        }
    }

    std::vector<std::string> TakeTexts()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(texts_, {});
    }
    std::vector<std::string> Texts() const
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    size_t PendingCount() const
    {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    std::vector<bool> Drops() const
    {
        std::lock_guard lock(mutex_);
        return drops_;
    }
    // Waits until a command is held by the reply rule.
    bool WaitHeld(std::chrono::milliseconds limit)
    {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, limit, [&] { return held_ > 0; });
    }
    int TimeoutExtension() const { return timeoutExtension_; }
    int Trims() const { return trims_; }
    int Confirmations() const { return confirmations_; }
    int ReferencesReadCount() const { return referencesRead_; }

    std::map<std::string, std::string> parameters;
    bool grain = false;
    bool alertsRight = false;
    bool exportRight = false;

private:
    void CompleteOldest(OrionReqPtr frame)
    {
        CommandPtr command;
        {
            std::lock_guard lock(mutex_);
            if (pending_.empty()) return;
            command = pending_.front();
            pending_.pop_front();
        }
        command->Complete(std::move(frame), services_);
    }

    NetCmdServices services_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<std::string> texts_;
    std::vector<std::string> stale_;
    std::deque<CommandPtr> pending_;
    std::atomic<std::uint64_t> connection_{1};
    std::vector<bool> drops_;
    std::map<int, std::deque<std::string>> lines_{{0, {}}, {1, {}}, {2, {}}};
    std::string serverTime_;
    int held_ = 0;
    int resets_ = 0;
    std::atomic<int> timeoutExtension_{0};
    std::atomic<int> trims_{0};
    std::atomic<int> confirmations_{0};
    std::atomic<int> referencesRead_{0};
};

// A main window that records what is posted to it: (message, wparam), and
// each one's lparam beside.
class Recorder final : public platform::MessageTarget {
public:
    using Posted = std::vector<std::pair<unsigned, std::uintptr_t>>;
    bool Post(platform::Message message) override
    {
        std::lock_guard lock(mutex);
        posted.emplace_back(message.id, message.wparam);
        lparams.push_back(message.lparam);
        return true;
    }
    bool IsOwningThread() const override { return false; }
    Posted Take()
    {
        std::lock_guard lock(mutex);
        return std::exchange(posted, {});
    }
    std::mutex mutex;
    Posted posted;
    std::vector<std::intptr_t> lparams;
};

class FakeSettings final : public StoreSettings {
public:
    unsigned GetRefreshTime() const override { return refreshTime.load(); }
    std::string GetClientFilterMode() const override { return mode; }
    bool HasRepoAccess() const override { return repo; }
    void SetMarketsPresent(bool rts, bool forts) override
    {
        rtsPresent = rts;
        fortsPresent = forts;
    }
    std::vector<std::string> RestoreRowMarks(ISettingsRowSet& rows) override
    {
        if (whileRestoring) whileRestoring(rows.GetName());
        restored.push_back(rows.GetName());
        const auto it = marks.find(rows.GetName());
        for (int row = 0; row < rows.GetRowCount(); ++row) {
            rows.SetRowMarked(row, it == marks.end() || it->second.count(rows.GetRowKey(row)) > 0);
        }
        return {};
    }

    bool DecodeSecboard() const override { return false; }
    bool DecodeSeccode() const override { return false; }
    bool ShowAllUserMessages() const override { return userMsgShow; }
    bool ReplaceCounterpartyBuySell() const override { return replaceCp; }
    bool AutoShowJournal() const override { return autoLog; }
    SQuickFilterSettings GetQuickFilterSettings() const override { return {}; }
    bool RevertBids() const override { return false; }

    std::atomic<unsigned> refreshTime{1000};
    std::atomic<bool> userMsgShow{false};
    std::atomic<bool> replaceCp{false};
    std::atomic<bool> autoLog{true};
    std::string mode;
    bool repo = false;
    bool rtsPresent = false;
    bool fortsPresent = false;
    // Keys marked per set; a set not named here gets every row marked.
    std::map<std::string, std::set<std::string>> marks;
    std::vector<std::string> restored;
    // Runs as each reference set read has its marks restored (a test holds
    // a reload there).
    std::function<void(const std::string& set)> whileRestoring;
};

// A server table that records its updates and consumes its block.
class FakeTable final : public CTableProcess {
public:
    explicit FakeTable(std::string_view name)
    {
        SetTableName(name);
        m_rows.SetName(name);
    }
    std::string GetName() const override { return GetTableName() + "T"; }
    int GetKind() const override { return 1; }
    CTRowSet* GetRowSet() const override { return &m_rows; }
    void OnAdded() override { ++added; }
    int ApplyUpdate(CAutoBuffer* buffer) override
    {
        CTableProcess::ApplyUpdate(buffer);
        std::lock_guard lock(m_lock);
        if (!buffer) {
            ++nullUpdates;
            return 0;
        }
        std::string line;
        int lines = 0;
        std::string block;
        while (buffer->ReadLine(line)) {
            if (line == "\x01") {
                if (buffer->ReadLine(line)) SetUpdateToken(line);
                break;
            }
            if (!line.empty()) ++lines;
            block += line + "\n";
        }
        blocks.push_back(block);
        return lines >= 250 ? 1 : 0;
    }
    std::vector<std::string> Blocks() const
    {
        std::lock_guard lock(m_lock);
        return blocks;
    }
    int NullUpdates() const
    {
        std::lock_guard lock(m_lock);
        return nullUpdates;
    }

    std::atomic<int> added{0};
    std::atomic<bool> relabel{false};

private:
    mutable std::mutex m_lock;
    mutable CTRowSet m_rows;
    std::vector<std::string> blocks;
    int nullUpdates = 0;
};

class FakeFactory final : public ServerTableFactory {
public:
    std::shared_ptr<CTableProcess> CreateServerTable(std::string_view name) override
    {
        if (whileDescribing) whileDescribing(std::string(name));
        return std::make_shared<FakeTable>(name);
    }
    bool ReadHeader(CTableProcess& table, CAutoBuffer& buffer) override
    {
        std::string line;
        while (buffer.ReadLine(line)) {
            if (line == "\x01" || line == "\x02") return line == "\x02";
            const std::string name = line.substr(0, line.find('^'));
            table.GetRowSet()->GetHeader().AddColumn(name, 1, 0, -1);
        }
        return true;
    }
    void TakeDescription(CTableProcess& registered, const CTableProcess&) override
    {
        described.push_back(registered.GetTableName());
    }
    void SetBuySellRelabel(CTableProcess& table, bool on) override { static_cast<FakeTable&>(table).relabel = on; }
    void LoadEnumerations(CAutoBuffer& buffer) override
    {
        std::string line;
        std::string name;
        while (buffer.ReadLine(line)) {
            if (line == "\x02") return;
            if (line.empty()) {
                name.clear();
                continue;
            }
            if (name.empty()) {
                name = line;
                continue;
            }
            const size_t caret = line.find('^');
            dictionaries[name][line.substr(0, caret)] = caret == std::string::npos ? "" : line.substr(caret + 1);
        }
    }
    void ResetDerivatives() override {}
    CTRowSet* FindDerivativesSet(std::string_view) override { return nullptr; }
    void RebuildDerivatives() override {}

    std::map<std::string, std::map<std::string, std::string>> dictionaries;
    // The registered tables that took a later session's description, in order.
    std::vector<std::string> described;
    // Runs as the table of each description read is made (a test holds a
    // reload there, after it has read the reference sets).
    std::function<void(const std::string& table)> whileDescribing;
};

}  // namespace kestra::tables::test

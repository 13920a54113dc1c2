// Stand-ins for what a server table needs around it: windows, the alert
// engine, the data store's services and the table owner.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EnumerationStore.h"

namespace kestra::tables::test {

using kestra::platform::Message;
using kestra::platform::MessageTarget;

// Test doubles that let a CTableData run with no real windows, alert engine or data store. A test
// sets the public fields of Services to choose the answers a table gets, runs the table, then
// reads what was recorded: posted wparams, alert hand-offs, notices, message lines, lookups and
// zombie names. Table() joins the parts, building a table that holds a pointer to the test's
// Services and has its columns already read. The recorders use no lock.
class Window : public MessageTarget {
public:
    bool Post(Message message) override
    {
        wparams.push_back(message.wparam);
        return true;
    }
    bool IsOwningThread() const override { return true; }
    std::vector<std::uintptr_t> wparams;
};

class AlertEngine : public TableUpdateHook {
public:
    // Runs parallel to firstFill: entry i of both comes from the same call, so a test that clears
    // one must clear the other.
    std::vector<std::pair<std::string, ChangedRows>> updates;
    // Whether the table was in its first fill at each update, as the engine sees it.
    std::vector<bool> firstFill;
    bool watched = false;
    void OnTableUpdate(CTableProcess& table, const ChangedRows& rows) override
    {
        updates.emplace_back(table.GetTableName(), rows);
        // Read during the call, because the table may have left its first fill by the time the
        // test looks.
        firstFill.push_back(table.IsUpdated());
    }
    bool HasEnabledRules(const CTableProcess&) const override { return watched; }
};

class Services : public TableDataServices {
public:
    AlertEngine alerts;
    EnumerationStore enums;
    bool alertsRight = true;
    // Matters once alerts.watched is set: CanRelease then refuses while this is true and agrees
    // when it is false.
    bool keepWatched = true;
    std::string serverTime;
    std::vector<int> notices;
    std::map<MessageLines, std::deque<std::string>> lines;

    std::optional<InstrumentSteps> FindInstrumentSteps(std::string_view, std::string_view, bool) const override
    {
        return std::nullopt;
    }
    std::optional<InstrumentSteps> FindFortsInstrumentSteps(std::string_view) const override { return std::nullopt; }
    int GetMicexMarket() const override { return 0; }
    bool ReplaceCounterpartyBuySell() const override { return replaceCounterparty; }
    bool IsCounterpartyRepoBoard(std::string_view) const override { return false; }
    int ClassifySecurityRow(const CTRow&) const override { return 0; }
    bool StoreServerTime(std::string_view time) override
    {
        // A repeated time reports no change: "100001" gives true the first time and false when it
        // comes again.
        if (serverTime == time) return false;
        serverTime = time;
        return true;
    }
    void SetTradingDate(std::int64_t) override {}
    bool AppendMessageLine(MessageLines list, std::string line) override
    {
        lines[list].push_back(std::move(line));
        // True only for the line that starts a list: the first append leaves size 1, the second
        // leaves 2 and returns false.
        return lines[list].size() == 1;
    }
    bool ExtendLastMessageLine(MessageLines, std::string_view) override { return false; }
    // Tests for the key, not for lines. Reading lines[list] in a test creates an empty entry,
    // after which this returns true.
    bool HasMessageLines(MessageLines list) const override { return lines.contains(list); }
    void PostMessageNotice(MessageNotice notice) override { notices.push_back(notice); }
    bool ShowAllUserMessages() const override { return false; }
    void ShowNews(const std::string&, const std::string&) override {}
    const EnumerationSource* GetEnumerations() const override { return &enums; }
    // The interface asks for a mutable hook from a const method. The cast is valid as long as the
    // Services object itself is not declared const.
    TableUpdateHook* GetAlertEngine() const override { return const_cast<AlertEngine*>(&alerts); }
    bool HasAlertsRight() const override { return alertsRight; }
    bool AlertsKeepWatchedTables() const override { return keepWatched; }
    bool HasExportRight() const override { return exportRight; }
    void ReportExportStopped(const std::string& text) override { exportStopped.push_back(text); }
    bool exportRight = true;
    std::vector<std::string> exportStopped;

    // Set-up and filters.
    std::optional<SOrderBookInstrument> FindOrderBookInstrument(OrderBookKind kind, std::string_view key) const override
    {
        // Recorded before the search, so misses are logged too. The kind is only recorded; the
        // search goes by key alone.
        instrumentLookups.emplace_back(kind, std::string(key));
        const auto it = instruments.find(std::string(key));
        if (it == instruments.end()) return std::nullopt;
        return it->second;
    }
    std::optional<STableDescription> FindTableDescription(std::string_view name) const override
    {
        const auto it = descriptions.find(std::string(name));
        if (it == descriptions.end()) return std::nullopt;
        return it->second;
    }
    SQuickFilterSettings GetQuickFilterSettings() const override { return quickFilter; }
    bool RevertBids() const override { return revertBids; }
    kestra::JournalSink* GetJournal() const override { return journal; }
    std::map<std::string, SOrderBookInstrument> instruments;  // by key
    mutable std::vector<std::pair<OrderBookKind, std::string>> instrumentLookups;
    std::map<std::string, STableDescription> descriptions;
    SQuickFilterSettings quickFilter;
    bool revertBids = false;
    bool replaceCounterparty = false;
    // Not owned: the test keeps the journal alive while tables may write to it.
    kestra::JournalSink* journal = nullptr;
};

class Owner : public TableOwner {
public:
    std::vector<std::string> zombies;
    void MakeZombie(CTableProcess& table) override { zombies.push_back(table.GetTableName()); }
};

inline std::unique_ptr<CTableData> Table(const char* name, const std::string& description, Services& services)
{
    auto table = std::make_unique<CTableData>(name, &services);
    CAutoBuffer buffer;
    // Adds the end mark, so callers pass only column lines, each with its own newline:
    // "NUM^N^8^1^1^T\n" is read as that line followed by a line holding \x01.
    buffer.Append(description + "\x01\n");
    table->ReadHeader(buffer);
    return table;
}

}  // namespace kestra::tables::test

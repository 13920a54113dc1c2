// The data store's services to its server tables and its journal: reference
// lookups for the merge, the session's server time and message lines, the
// trading date, and the notices to the main window.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "terminal/tables/CTableData.h"
#include "terminal/tables/EventJournal.h"

class CDataStorage;

namespace kestra::tables {

// Called on the merging thread with the merged table's rows lock held: each
// lookup takes one reference set's rows lock at a time (those locks are
// taken after any server table's), and the session calls take the session
// lock only; no call takes another server table's rows lock.
class DataStoreTableServices final : public TableDataServices, public JournalServices {
public:
    explicit DataStoreTableServices(CDataStorage& store) : m_store(store) {}

    // ---- reference data and settings of the merge
    std::optional<InstrumentSteps> FindInstrumentSteps(std::string_view board, std::string_view code,
                                                       bool derivatives) const override;
    std::optional<InstrumentSteps> FindFortsInstrumentSteps(std::string_view isin) const override;
    int GetMicexMarket() const override;
    bool ReplaceCounterpartyBuySell() const override;
    bool IsCounterpartyRepoBoard(std::string_view board) const override;
    int ClassifySecurityRow(const CTRow& row) const override;

    // ---- hooks of particular tables
    bool StoreServerTime(std::string_view time) override;
    void SetTradingDate(std::int64_t localMidnight) override;
    bool AppendMessageLine(MessageLines list, std::string line) override;
    bool ExtendLastMessageLine(MessageLines list, std::string_view text) override;
    bool HasMessageLines(MessageLines list) const override;
    void PostMessageNotice(MessageNotice notice) override;
    bool ShowAllUserMessages() const override;
    void ShowNews(const std::string& text, const std::string& rowKey) override;

    // ---- dictionaries, alerts, exports
    const EnumerationSource* GetEnumerations() const override;
    TableUpdateHook* GetAlertEngine() const override;
    bool HasAlertsRight() const override;
    bool AlertsKeepWatchedTables() const override;
    bool HasExportRight() const override;
    // A journal record and a line of the terminal's own among the messages.
    void ReportExportStopped(const std::string& text) override;
    void ShowExportError(const std::string& text) override;

    // ---- set-up of tables as they are registered
    std::optional<SOrderBookInstrument> FindOrderBookInstrument(OrderBookKind kind,
                                                                std::string_view key) const override;
    std::optional<STableDescription> FindTableDescription(std::string_view name) const override;
    SQuickFilterSettings GetQuickFilterSettings() const override;
    bool RevertBids() const override;
    kestra::JournalSink* GetJournal() const override;

    // ---- the journal
    bool AutoShowJournal() const override;
    void ShowJournalWindow() override;

private:
    // The instrument row's decimals and step, looked up by key in the set.
    static std::optional<InstrumentSteps> StepsOf(const CTRowSet* set, const std::string& key);

    CDataStorage& m_store;
};

}  // namespace kestra::tables

// The one data store of a login: the reference row sets, the register of
// every server-fed table (zombies included) beside the list of tables the
// server has open, and the storage worker that loads the reference data,
// sends the filters, keeps each table's subscription in line with its
// windows and polls the server once per refresh period.
#pragma once
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "terminal/core/ConfigServices.h"
#include "terminal/core/Events.h"
#include "terminal/core/NetCmd.h"
#include "terminal/core/NetNova.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/tables/ArchiveQueue.h"
#include "terminal/tables/CTIndex.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/DataStoreServices.h"
#include "terminal/tables/ReferenceHold.h"

class CAutoBuffer;
class CDataBoards;
class CEnumData;
class CTRow;

namespace kestra::tables {
class DataStoreTableServices;
class DerivativesTables;
class EnumerationStore;
class EventJournal;
class RowSetSettingsView;
class StoreReferenceLookup;
class SubscriptionHandle;
class TableDataFactory;
class TableDataServices;
}  // namespace kestra::tables

// How a store is made; every service may be null (its part is skipped).
struct DataStoreSetup {
    kestra::tables::StoreSettings* settings = nullptr;
    // The server tables of the reference answer; null: CTableData tables fed
    // by the store's own services, dictionaries and derivatives tables.
    kestra::tables::ServerTableFactory* tables = nullptr;
    // The news window, export errors and the alert engine.
    kestra::tables::StoreWindows* windows = nullptr;
    kestra::ArchiveQueueSetup archive;
    // One slice of the worker's wait; the refresh period counts 100 ms per slice.
    std::chrono::milliseconds waitSlice{100};
};

class CDataStorage final : public kestra::tables::TableOwner,
                           public kestra::CommandDataStore,
                           public kestra::SessionDataStore,
                           public kestra::IJournalSink,
                           public kestra::JournalSink,
                           public kestra::IConfigDataStore {
public:
    using TablePtr = std::shared_ptr<CTableProcess>;
    using SteadyTime = std::chrono::steady_clock::time_point;

    static constexpr int kPollLimit = 2;
    // The refresh period's count per wait slice.
    static constexpr unsigned kSliceMs = 100;
    // Keep-alive extension while the reference answer is awaited.
    static constexpr int kReferenceTimeoutSeconds = 300;
    static constexpr unsigned kReadyMessage = kestra::platform::WM_USER + 13;
    static constexpr unsigned kServerMessage = kestra::platform::WM_USER + 14;
    // Posted (wparam: the login's ready generation; lparam: the load's
    // number, GetReferenceLoad) each time the reference tables were loaded
    // anew, for the windows that list their rows.
    static constexpr unsigned kReferenceMessage = kestra::platform::WM_USER + 15;
    static constexpr std::uintptr_t kPollHeaderRead = 100;
    // The journal window's menu command, posted as a command message with the
    // notification code 0xFFFE in the high word.
    static constexpr unsigned kCommandMessage = 0x0111;
    static constexpr std::uintptr_t kShowJournalCommand = 32840 | (std::uintptr_t{0xFFFE} << 16);

    // The six filters, in the order they are sent.
    enum Filter : int {
        kSecuritiesFilter,
        kRtsListingsFilter,
        kFortsSecuritiesFilter,
        kClientsFilter,
        kRtsClientsFilter,
        kFortsClientsFilter,
        kFilterCount
    };

    explicit CDataStorage(DataStoreSetup setup = {});
    // Stops the worker and releases every table.
    ~CDataStorage() override;
    CDataStorage(const CDataStorage&) = delete;
    CDataStorage& operator=(const CDataStorage&) = delete;

    // The session is made after the store (its answers call the store); set it
    // before the worker starts and clear it only while the worker is stopped.
    void SetSession(kestra::tables::StoreSession* session) { m_session.store(session); }
    // A parameter of the session's login answer ("TradeOpenTime"); empty
    // without a session or when the login gave none.
    std::string GetSessionParameter(std::string_view name) const
    {
        const auto* session = Session();
        return session ? session->GetParameter(name) : std::string();
    }
    // The main window, told when the data is ready and after each poll answer.
    void SetMainWindow(std::weak_ptr<kestra::platform::MessageTarget> window);

    // ---- worker
    // Restarts the worker afresh: the reference data, filters, refresh period
    // and update token are sent again. Returns 1.
    int StartWorker();
    // Resets the session (which fails what is pending, also a reference load
    // being waited for) and waits for the worker to end.
    void StopWorker();
    bool IsWorkerRunning() const;
    void WakeWorker() override;
    // Filters are sent again; with `wait`, returns once the worker has finished
    // the cycle it runs and come back to its wait.
    void RestartRefreshCycle(bool wait);
    // No poll outstanding, no refresh period sent.
    void ResetRequestCounters() override;
    // Cycles run only while polling is active (the session clears it while reconnecting).
    void SetPollingActive(bool on) override;
    // The session's connection is lost or about to be replaced: the
    // reference sets count for nothing (their rows stay) until a poll answer
    // names the session again or the store starts afresh.
    void ConnectionLost() override;
    // The server session is new (or the login is): the next cycle resets every
    // subscription, and the next poll answer's marker is taken as it comes.
    void RequestFullReset() override;
    // The next cycle past the filters posts the ready message to the main
    // window, its wparam naming the worker's run (the login) as every
    // message of the run does: the reference notices too, those the worker
    // posted before the login asked for this one among them.
    void SetReadyNotice();
    // Whether a ready or reference message is of the run now: one posted
    // before the worker last stopped (an earlier login) and taken late is
    // stale.
    bool IsCurrentReadyNotice(std::uint64_t notice) const { return notice == m_readyGeneration.load(); }
    // One refresh cycle (what the worker runs when its wait ends).
    void RunRefreshCycle();
    // Cycles the worker has begun (waits included).
    std::uint64_t GetCycleCount() const { return m_cycles.load(); }
    // The next `count` waits end after one slice ("Boost").
    void SetFastCycles(int count) override;

    // ---- tables
    // The first registered table of that name, compared without case.
    TablePtr FindTable(std::string_view name) const;
    // Registers the table for a window, or returns the one already registered
    // under its name (the caller then drops its own). Either way the result is
    // no zombie any more; revived tells whether it was one, and a revived
    // zombie is wanted again.
    TablePtr AddTable(TablePtr table);
    void MakeZombie(CTableProcess& table) override;
    // Log-out: every table, archive job, pocket order and subscription goes.
    void ReleaseAllTables();
    void ReapplyTableSettings();
    // Tables of those names (all when null) are asked for a parameter refresh.
    void RequestParameterRefresh(const std::vector<std::string>* names);
    void ClearServerList();
    std::vector<TablePtr> GetOpenTables() const;
    std::vector<TablePtr> GetServerList() const;
    // The stored texts of a column of a registered table, under its rows lock.
    std::optional<std::vector<std::string>> ReadColumn(std::string_view table, std::string_view column) override;
    // Runs `fn` on each registered table under the table-list lock.
    void ForEachOpenTable(const std::function<void(CTableProcess&)>& fn) const;

    // ---- subscriptions and the poll
    // Every registered table's subscription step of the cycle.
    void SyncTableSubscriptions();
    // One poll unless kPollLimit are outstanding.
    void SendPoll();
    // A poll answer (null: the poll got none).
    void ApplyTableUpdates(CAutoBuffer* answer);
    void ApplyTableUpdates(const kestra::OrionReqPtr& answer) override;
    // After a reconnect to a server that kept the session: the filters again,
    // then the update token and each subscription with its token; the
    // reference sets count for nothing until a poll answer names the
    // session. With no session learnt since the last reset, starts afresh
    // instead.
    void SendSubscriptionList() override;
    // Every table is taken as closed on the server; history tables resume.
    void ResetHistoryTables();
    void MoveSubscriptionToEnd(kestra::CommandTable& table) override;
    bool RemoveSubscription(kestra::CommandTable& table) override;
    bool IsSubscribed(kestra::CommandTable& table) override;
    std::string GetUpdateToken() const;
    std::string GetSessionMarker() const;
    // The session reconnected to a new server session.
    void ClearSessionMarker();
    int GetOutstandingPolls() const;
    // The send time of the last poll, while one is timed.
    std::optional<SteadyTime> GetLastPollTime() const;
    std::optional<SteadyTime> TakeLastPollTime();
    // Local midnight of the last date "TESYSTIME" gave; 0 before.
    void SetTradingDate(std::time_t midnight) { m_tradingDate.store(midnight); }
    std::time_t GetTradingDate() const { return m_tradingDate.load(); }

    // ---- reference data and filters
    // Sends "i", waits for it and loads the answer; true when loaded.
    bool LoadReferenceData();
    // The parser of the reference answer, asked for in the server session
    // numbered `asked` (the reference hold's numbering; 0: the current one).
    void LoadReferenceTables(CAutoBuffer& answer, std::uint64_t asked = 0);
    void SendFilters(bool force);
    void RefreshFilteredTables();
    std::string GetAccountsFilterText(const CTRowSet& accounts) const;
    bool IsReferenceLoaded() const { return m_referenceLoaded.load(); }
    // A reload clears the reference sets and then reads them block by block,
    // holding this alone; a window that reads several sets holds it shared
    // (ReferenceHold.h), before any rows lock.
    kestra::tables::ReferenceHold& GetReferenceHold() const { return m_referenceHold; }
    // The number of the reload whose rows the reference sets hold (0: none
    // read yet); a reload takes the next one as it clears the sets. Stable
    // while the hold is held shared.
    std::uint64_t GetReferenceLoad() const { return m_referenceLoad.load(); }
    bool IsFilterAccepted(Filter filter) const { return m_filters[filter].load(); }
    // The filter dialogs changed the marks: the worker's next cycle sends it.
    void ClearFilterSent(Filter filter) { m_filters[filter].store(false); }
    // A server table's row of "tables": "mtes_Description" and "mtes_TableFlags".
    struct TableDescription {
        std::string description;
        std::string flags;
    };
    std::optional<TableDescription> FindTableDescription(std::string_view name) const;
    // A reference row set by name ("securities", "accounts"...), null when none.
    CTRowSet* GetReferenceSet(std::string_view name) const;
    // The "securities" rows by security code; read under that set's rows lock.
    const CTIndex& GetSecuritiesCodeIndex() const { return m_codeIndex; }
    bool IsRtsPresent() const { return m_rtsPresent.load(); }
    bool IsFortsPresent() const { return m_fortsPresent.load(); }
    bool IsPortfolioPresent() const { return m_portfolioPresent.load(); }
    // Held while the reference answer is parsed and while the subscriptions
    // are re-announced; reference lookups take it to read several sets at once.
    std::mutex& GetResubscribeLock() const { return m_resubscribeLock; }

    // ---- journal, dictionaries, boards
    // The event journal "!LOG!"; any thread may add records.
    kestra::tables::EventJournal& GetJournal() { return *m_journal; }
    // "KestraBoards"; its predicates read rows under its rows lock.
    CDataBoards& GetBoards() const { return *m_boards; }
    // Market flags of a board (kestra::tables::BoardMarketFlag bits).
    int GetBoardMarketFlags(std::string_view board) const;
    // 0 to 4: see kestra::tables::ClassifySecurityRow. The row's own table
    // may be locked by the caller.
    int ClassifySecurityRow(const CTRow* row) const;
    // The key of the first "securities" row of the code whose board computes
    // prices and has every flag of the mask, or empty.
    std::string FindSecurityKey(std::string_view code, int mask) const;
    // The first derivatives instrument of the code, or -1.
    int FindDerivativeSecurityIndex(std::string_view code) const;
    kestra::tables::EnumerationStore& GetEnumerations() { return *m_enumerations; }
    kestra::tables::DerivativesTables& GetDerivatives() { return *m_derivatives; }
    void LoadEnumerations(CAutoBuffer& buffer);
    CEnumData* FindEnumeration(std::string_view name) const;
    // Every dictionary goes (log-in); columns pointing to them must be gone.
    void ClearEnumerations();
    // What the server tables need of the store, the session and the main
    // window; the store's own server tables are made with it.
    kestra::tables::TableDataServices& GetTableServices();
    // The server tables' class: the setup's or the store's own.
    kestra::tables::ServerTableFactory& GetTableFactory() const { return *m_factory; }

    // ---- journal, archive, pocket
    void AddJournalRecord(int type, const std::string& text) override;
    void AddJournalLine(std::string_view text) override;
    bool QueueArchiveRequest(const std::shared_ptr<kestra::IArchiveChart>& chart, bool keepFromToday, bool reload);
    kestra::ArchiveQueue& GetArchiveQueue() { return *m_archive; }
    void ClearOrderQueue();

    // ---- the settings store's side
    void Wake() override { WakeWorker(); }
    void ResendFilters() override { RestartRefreshCycle(false); }
    void ProfileChanged() override { ReapplyTableSettings(); }
    kestra::ISettingsRowSet* FindRowSet(std::string_view name) override;
    void HoldReferenceSets(const std::function<void()>& read) override;
    std::map<std::string, std::string>* IndexOrderDefaults() override { return &m_indexOrderDefaults; }
    std::vector<std::string> GetPocketTexts() const override;
    std::size_t PocketSize() const override;
    std::vector<kestra::PocketEntry> GetPocketEntriesFrom(std::size_t first) const override;
    void ChangePocketEntries(
        const std::vector<std::pair<kestra::PocketEntry, std::optional<std::string>>>& changes) override;
    void ClearPocket() override { ClearOrderQueue(); }
    bool AddPocketText(const std::string& text) override;

private:
    friend class kestra::tables::DataStoreTableServices;

    struct Registered {
        TablePtr table;
        std::shared_ptr<kestra::tables::SubscriptionHandle> handle;
    };
    struct ReferenceSet {
        std::string name;
        std::unique_ptr<CTRowSet> rows;
        std::unique_ptr<kestra::tables::RowSetSettingsView> view;
    };
    // A command decided under the table-list lock and sent after it.
    struct Outgoing {
        unsigned code;
        std::vector<std::string> args;
        std::weak_ptr<kestra::CommandTable> target;
    };

    void WorkerLoop();
    // False when the worker is to end.
    bool WaitForCycle();
    void ResetSubscriptionState();
    void SendRefreshPeriod();
    // On `connection` only when it is not 0 (see StoreSession::SendOn).
    void Send(Outgoing command, std::uint64_t connection = 0);
    // Sends one filter and waits; false when no answer came at all.
    bool SendFilter(Filter filter, std::vector<std::string> args);
    void SyncTableSubscription(const Registered& entry, std::vector<Outgoing>& out);
    // What a poll answer's header said of the server's session.
    enum class HeaderSession { Unnamed, Known, Changed };
    HeaderSession ReadUpdateHeader(CAutoBuffer* buffer);
    void PostToMainWindow(unsigned message, std::uintptr_t wparam, std::intptr_t lparam = 0);
    void BuildReferenceSets();
    // `notes`: journal lines of the settings store, added once no lock is held.
    void ReadReferenceBlock(CAutoBuffer& answer, bool& last, std::vector<std::string>& notes);
    std::string SecuritiesFilterText() const;
    std::string RtsListingsFilterText() const;
    std::string FortsSecuritiesFilterText() const;
    TablePtr TableOf(kestra::CommandTable& handle) const;
    // RequestParameterRefresh without waking the worker.
    void MarkParameterRefresh(const std::vector<std::string>* names);
    // Tables whose poll block did not come whole (all of them when the
    // bitmap did not): each is sent again in full.
    void AskForTablesAgain(const std::vector<TablePtr>& tables);
    // AddTable; a window's registration also makes a revived zombie wanted.
    TablePtr Register(TablePtr table, bool forWindow);
    kestra::tables::StoreSession* Session() const { return m_session.load(); }

    const DataStoreSetup m_setup;
    std::atomic<kestra::tables::StoreSession*> m_session{nullptr};
    // Made first and gone last: the server tables keep pointers to them.
    std::unique_ptr<kestra::tables::DataStoreTableServices> m_tableServices;
    std::unique_ptr<kestra::tables::EnumerationStore> m_enumerations;
    std::unique_ptr<kestra::tables::DerivativesTables> m_derivatives;
    std::unique_ptr<kestra::tables::TableDataFactory> m_ownFactory;
    kestra::tables::ServerTableFactory* m_factory = nullptr;
    std::unique_ptr<kestra::tables::EventJournal> m_journal;

    // Lock order (outermost first): the reference hold, resubscribe lock,
    // table-list lock, a row set's rows lock. The update lock nests in none
    // of them and none in it. None of them is held while a command is sent
    // or waited for, while the session is called, or while a table applies
    // an update; commands decided under a lock are sent after it is released.
    mutable std::mutex m_updateLock;  // guards the fields down to m_sessionMarker
    bool m_pollingActive = false;
    bool m_resetRequested = false;
    std::optional<SteadyTime> m_lastPollTime;
    int m_outstandingPolls = 0;
    unsigned m_periodSent = 0;
    std::string m_updateToken = "-1";
    std::string m_sessionMarker;

    mutable std::mutex m_tableListLock;  // guards m_openTables and m_serverList
    std::vector<Registered> m_openTables;
    std::vector<TablePtr> m_serverList;
    // The connection on which the server keeps m_serverList as its list of
    // this client's tables: the one the last reset or re-announcement was
    // made on (0: not told). A poll answer is read against m_serverList, and
    // the subscription commands move it, so these go out on that connection
    // only. A cycle begun before a reconnect would otherwise poll the new
    // connection, whose list the server starts empty, with the old list.
    std::atomic<std::uint64_t> m_listConnection{0};

    mutable std::mutex m_resubscribeLock;
    std::vector<ReferenceSet> m_referenceSets;  // made by the constructor, never resized
    CDataBoards* m_boards = nullptr;            // "KestraBoards" of m_referenceSets
    CTIndex m_codeIndex;                        // under the "securities" rows lock

    std::array<std::atomic<bool>, kFilterCount> m_filters{};
    std::atomic<bool> m_referenceLoaded{false};
    // Outermost of all: taken before the resubscribe lock and every rows lock.
    mutable kestra::tables::ReferenceHold m_referenceHold;
    std::atomic<std::uint64_t> m_referenceLoad{0};    // written under m_referenceHold alone
    std::atomic<std::uint64_t> m_readyNotice{0};      // the notice to post; 0: none
    std::atomic<std::uint64_t> m_readyGeneration{1};  // the run's; the next one's once the worker stops
    // The run's as its worker started: what the notices the worker posts
    // carry, so that one posted while a log-out waits for the worker to end
    // is of the run that ends.
    std::atomic<std::uint64_t> m_runGeneration{1};
    std::atomic<bool> m_rtsPresent{false};
    std::atomic<bool> m_fortsPresent{false};
    std::atomic<bool> m_portfolioPresent{false};
    std::atomic<std::time_t> m_tradingDate{0};
    std::atomic<int> m_boostCounter{0};
    std::atomic<std::uint64_t> m_cycles{0};

    std::mutex m_windowLock;  // guards m_mainWindow
    std::weak_ptr<kestra::platform::MessageTarget> m_mainWindow;

    mutable std::mutex m_pocketLock;  // guards m_orderQueue
    std::vector<kestra::PocketEntry> m_orderQueue;
    std::map<std::string, std::string> m_indexOrderDefaults;
    std::unique_ptr<kestra::ArchiveQueue> m_archive;
    // The value conversions' lookup, installed once reference data is loaded.
    std::unique_ptr<kestra::tables::StoreReferenceLookup> m_lookup;

    // Start and stop come from the UI thread only.
    std::thread m_worker;
    std::atomic<bool> m_running{false};
    kestra::AutoResetEvent m_cycleEvent;
    kestra::AutoResetEvent m_wakeEvent;
};

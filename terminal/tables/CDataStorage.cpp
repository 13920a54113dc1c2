// The data store's members, the table register and the storage worker.
#include "terminal/tables/CDataStorage.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>

#include "platform/Cp1251.h"
#include "terminal/tables/DataBoards.h"
#include "terminal/tables/DataStoreTableServices.h"
#include "terminal/tables/DerivativesTables.h"
#include "terminal/tables/EnumerationStore.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tables/RowSetSettingsView.h"
#include "terminal/tables/StoreReferenceLookup.h"
#include "terminal/tables/SubscriptionHandle.h"
#include "terminal/tables/TableDataFactory.h"

using kestra::tables::SubscriptionHandle;

// Members are built in order of dependence: the factory and the journal take the table services,
// and the archive queue reports through this store's AddJournalLine, which needs m_journal. A
// factory passed in the setup is only borrowed and must outlive the store; otherwise the store
// owns the one it makes.
CDataStorage::CDataStorage(DataStoreSetup setup)
    : m_setup(std::move(setup)), m_tableServices(std::make_unique<kestra::tables::DataStoreTableServices>(*this)),
      m_enumerations(std::make_unique<kestra::tables::EnumerationStore>()),
      m_derivatives(std::make_unique<kestra::tables::DerivativesTables>())
{
    if (m_setup.tables) {
        m_factory = m_setup.tables;
    } else {
        m_ownFactory =
            std::make_unique<kestra::tables::TableDataFactory>(m_tableServices.get(), *m_enumerations, *m_derivatives);
        m_factory = m_ownFactory.get();
    }
    m_journal = std::make_unique<kestra::tables::EventJournal>(m_tableServices.get());
    BuildReferenceSets();
    kestra::ArchiveQueueSetup archive = m_setup.archive;
    // The program folder is the current directory unless told otherwise.
    if (archive.programFolder.empty()) archive.programFolder = std::filesystem::current_path();
    m_archive = std::make_unique<kestra::ArchiveQueue>(std::move(archive), *this);
    m_lookup = std::make_unique<kestra::tables::StoreReferenceLookup>(*this, m_setup.settings);
}

// The worker is joined first because its cycles use the tables, the archive queue and the session.
// ReleaseAllTables still needs m_archive and m_journal, so it has to run here, before the members
// are destroyed. The global reference lookup is cleared only if it is this store's, so one set by
// another owner stays.
CDataStorage::~CDataStorage()
{
    StopWorker();
    ReleaseAllTables();
    ClearEnumerations();
    if (kestra::tables::GetReferenceLookup() == m_lookup.get()) kestra::tables::SetReferenceLookup(nullptr);
}

void CDataStorage::SetMainWindow(std::weak_ptr<kestra::platform::MessageTarget> window)
{
    std::lock_guard lock(m_windowLock);
    m_mainWindow = std::move(window);
}

void CDataStorage::PostToMainWindow(unsigned message, std::uintptr_t wparam, std::intptr_t lparam)
{
    // The lock covers only the copy of the pointer. Post runs outside it, and the local shared_ptr
    // keeps the window alive until it returns. With the window gone the message is dropped.
    std::shared_ptr<kestra::platform::MessageTarget> window;
    {
        std::lock_guard lock(m_windowLock);
        window = m_mainWindow.lock();
    }
    if (window) window->Post(kestra::platform::Message{message, wparam, lparam, nullptr});
}

// ---------------------------------------------------------------- worker

int CDataStorage::StartWorker()
{
    // A thread that has left its loop is still joinable, and assigning a new std::thread over a
    // joinable one terminates the program, so both conditions lead to StopWorker.
    if (m_running.load() || m_worker.joinable()) StopWorker();
    {
        std::lock_guard lock(m_updateLock);
        m_periodSent = 0;
        m_updateToken = "-1";
    }
    ResetRequestCounters();
    for (auto& flag : m_filters)
        flag.store(false);
    m_referenceLoaded.store(false);
    // The login's answer is still to be read.
    m_referenceHold.NewSession();
    // The run keeps the generation it began with and sends it with the reference message, so a
    // later StopWorker, which raises m_readyGeneration, makes that message recognisable as old.
    m_runGeneration.store(m_readyGeneration.load());
    // Must be set before the thread starts: WaitForCycle returns false when it sees the flag down,
    // and the worker would end at once.
    m_running.store(true);
    m_worker = std::thread([this] { WorkerLoop(); });
    return 1;
}

// Must not be called on the worker thread, which would then join itself. Without a worker it still
// resets the session and makes earlier ready notices stale.
void CDataStorage::StopWorker()
{
    // A ready message of this run still on its way finds itself stale.
    m_readyNotice.store(0);
    ++m_readyGeneration;
    if (!m_worker.joinable()) {
        if (auto* session = Session()) session->Reset();
        return;
    }
    // The flag goes down before the event is set; the other way round, the worker could wake,
    // still see it up and begin another cycle.
    m_running.store(false);
    m_wakeEvent.Set();
    // Fails whatever the worker waits for, so it leaves its wait.
    if (auto* session = Session()) session->Reset();
    m_worker.join();
}

bool CDataStorage::IsWorkerRunning() const { return m_running.load(); }

void CDataStorage::WakeWorker() { m_wakeEvent.Set(); }

// Clearing the filter flags makes the next polling cycle send the filters again. With wait set,
// the caller blocks until the worker returns to the top of its loop, so the worker itself must not
// ask for that.
void CDataStorage::RestartRefreshCycle(bool wait)
{
    for (auto& flag : m_filters)
        flag.store(false);
    // Reset comes before the wake-up; done after it, it could erase the signal of a worker that
    // had already come round, and the caller would miss it.
    if (wait) m_cycleEvent.Reset();
    m_wakeEvent.Set();
    if (wait && m_worker.joinable()) m_cycleEvent.Wait();
}

void CDataStorage::ResetRequestCounters()
{
    std::lock_guard lock(m_updateLock);
    m_outstandingPolls = 0;
    m_periodSent = 0;
}

void CDataStorage::SetPollingActive(bool on)
{
    std::lock_guard lock(m_updateLock);
    m_pollingActive = on;
}

// Only leaves a request: the next RunRefreshCycle takes the flag and does the reset on the worker,
// even when polling is off. This call does not wake the worker.
void CDataStorage::RequestFullReset()
{
    {
        std::lock_guard lock(m_updateLock);
        m_resetRequested = true;
        m_sessionMarker.clear();
    }
    // From now on, not from the worker's next cycle: the sets hold the
    // answer of the session gone, and no order is built from it.
    m_referenceHold.NewSession();
}

// Stores the current generation rather than a plain flag, so the posted message tells which run it
// belongs to. The worker takes it with an exchange, and one notice gives at most one message.
void CDataStorage::SetReadyNotice() { m_readyNotice.store(m_readyGeneration.load()); }

// Replaces any count still left, and a negative count becomes 0. WaitForCycle spends one per
// cycle.
void CDataStorage::SetFastCycles(int count) { m_boostCounter.store(std::max(count, 0)); }

void CDataStorage::WorkerLoop()
{
    while (true) {
        m_cycles.fetch_add(1);
        // Set at the top of each pass, which tells a RestartRefreshCycle caller that the worker
        // has come round.
        m_cycleEvent.Set();
        if (!WaitForCycle()) break;
        RunRefreshCycle();
    }
    // The last signal, on the way out, frees a caller that waits for a cycle that will not come.
    m_cycleEvent.Set();
}

// Waits in slices and returns true when a cycle is due: a boost count is left, the refresh period
// has passed, or the wake event was set. False means the worker is to stop. With a period of 0
// only boosts and wake-ups start cycles.
bool CDataStorage::WaitForCycle()
{
    unsigned sum = 0;
    while (true) {
        const bool woken = m_wakeEvent.Wait(m_setup.waitSlice);
        if (!m_running.load()) return false;
        // Only slices that ran out are counted, each as kSliceMs, so a period of three times
        // kSliceMs is reached at the third timeout.
        if (!woken) sum += kSliceMs;
        int boost = m_boostCounter.load();
        // Takes one boost without going below zero. A failed exchange reloads boost, so another
        // thread's SetFastCycles is respected; on success boost keeps the value before the
        // decrement, so a count of 1 still gives its cycle.
        while (boost > 0 && !m_boostCounter.compare_exchange_weak(boost, boost - 1)) {}
        if (boost > 0) return true;
        const unsigned period = m_setup.settings ? m_setup.settings->GetRefreshTime() : 0;
        if (period > 0 && sum >= period) return true;
        if (woken) return true;
    }
}

// One pass of the worker. The order matters: a reset clears the old session's state before
// anything is sent, and reference data must be in before filters, polls and subscriptions go out.
// A failed reference load ends the pass, and a later cycle starts again from the top.
void CDataStorage::RunRefreshCycle()
{
    bool reset = false;
    bool polling = false;
    {
        std::lock_guard lock(m_updateLock);
        // The request is read and cleared under one lock, so a reset asked for after this point is
        // kept for the next cycle.
        reset = m_resetRequested;
        m_resetRequested = false;
        polling = m_pollingActive;
    }
    if (reset) ResetSubscriptionState();
    if (!polling) return;
    if (!m_referenceLoaded.load()) {
        if (!LoadReferenceData()) return;
        if (auto* session = Session()) session->ReferencesRead();
        PostToMainWindow(kReferenceMessage, m_runGeneration.load(), static_cast<std::intptr_t>(m_referenceLoad.load()));
    }
    if (std::any_of(m_filters.begin(), m_filters.end(), [](const auto& f) { return !f.load(); })) SendFilters(false);
    if (const std::uint64_t notice = m_readyNotice.exchange(0)) PostToMainWindow(kReadyMessage, notice);
    SendRefreshPeriod();
    SendPoll();
    SyncTableSubscriptions();
    auto* session = Session();
    // Without the right, queued archive jobs stay where they are and none is started or polled.
    if (session && session->HasHistGraphRight()) m_archive->RunArchiveQueue();
}

// The server session is new: everything it knew of this client is gone.
void CDataStorage::ResetSubscriptionState()
{
    auto* session = Session();
    if (session) session->FailStalePending();
    // The server's list on the connection up now starts with the one cleared here.
    m_listConnection.store(session ? session->CurrentConnection() : 0);
    ClearServerList();
    m_referenceLoaded.store(false);
    for (auto& flag : m_filters)
        flag.store(false);
    // The event stays set for the next wait, so another cycle follows this one without waiting for
    // the refresh period.
    m_wakeEvent.Set();
    ResetHistoryTables();
    RequestParameterRefresh(nullptr);
    if (session) session->TrimMessageLines();
}

// Sends the period only when it differs from the last one recorded. After ResetRequestCounters the
// record is 0, so a setting of 500 goes out once and later cycles stay silent, while a setting of
// 0 sends nothing.
void CDataStorage::SendRefreshPeriod()
{
    const unsigned period = m_setup.settings ? m_setup.settings->GetRefreshTime() : 0;
    {
        std::lock_guard lock(m_updateLock);
        if (period == m_periodSent) return;
        m_periodSent = period;
    }
    Send({kestra::netcmd::kRefreshPeriod, {std::to_string(period)}, {}});
}

// Connection 0 leaves the choice of connection to the session; another value ties the command to
// that connection. Without a session the command is dropped silently.
void CDataStorage::Send(Outgoing command, std::uint64_t connection)
{
    auto* session = Session();
    if (!session) return;
    auto cmd = std::make_shared<kestra::CNetCmd>(command.code);
    for (std::string& arg : command.args)
        cmd->AddArg(std::move(arg));
    cmd->SetTable(std::move(command.target));
    if (connection != 0)
        session->SendOn(cmd, connection);
    else
        session->Send(cmd);
}

// ---------------------------------------------------------------- tables

CDataStorage::TablePtr CDataStorage::FindTable(std::string_view name) const
{
    std::lock_guard lock(m_tableListLock);
    for (const Registered& entry : m_openTables) {
        if (kestra::cp1251::CompareNoCase(entry.table->GetTableName(), name) == 0) return entry.table;
    }
    return nullptr;
}

CDataStorage::TablePtr CDataStorage::AddTable(TablePtr table) { return Register(std::move(table), true); }

// Returns the table registered under the name, which need not be the one passed: with "ORDERS"
// open, adding "Orders" returns the open table and the new one is let go. Callers must go on with
// the result.
CDataStorage::TablePtr CDataStorage::Register(TablePtr table, bool forWindow)
{
    if (!table) return nullptr;
    TablePtr result;
    bool added = false;
    {
        // One step, so two threads registering one name end with one table.
        std::lock_guard lock(m_tableListLock);
        for (const Registered& entry : m_openTables) {
            if (kestra::cp1251::CompareNoCase(entry.table->GetTableName(), table->GetTableName()) == 0) {
                result = entry.table;
                break;
            }
        }
        if (!result) {
            table->SetOwner(this);
            m_openTables.push_back({table, std::make_shared<SubscriptionHandle>(table)});
            result = table;
            added = true;
        }
    }
    // Called after the list lock is released, so the table may look up other tables from here.
    if (added) result->OnAdded();
    const bool wasZombie = result->IsZombie();
    // Written on each call, so a table that was no zombie loses a revived mark left from earlier.
    result->SetRevived(wasZombie);
    result->SetZombie(false);
    // A window reopening a zombie wants it again, so no close goes out for it.
    if (wasZombie && forWindow) result->SetRefreshFlag(1);
    return result;
}

// The table stays in the register, so Register can find it by name and bring it back.
void CDataStorage::MakeZombie(CTableProcess& table)
{
    table.SetRefreshFlag(0);
    table.SetZombie(true);
}

void CDataStorage::ReleaseAllTables()
{
    std::vector<Registered> released;
    {
        // The list is emptied by a swap under the lock and the tables are detached outside it, so
        // a destructor that runs here does not hold up other threads at the register.
        std::lock_guard lock(m_tableListLock);
        released.swap(m_openTables);
        m_serverList.clear();
    }
    for (const Registered& entry : released)
        entry.table->SetOwner(nullptr);
    // The tables themselves go with the last reference (a window may still hold one).
    released.clear();
    m_archive->ReleaseAll();
    m_journal->Clear();
    ClearOrderQueue();
}

void CDataStorage::ReapplyTableSettings()
{
    // Reapply takes each table's rows lock: called outside the table-list lock.
    for (const TablePtr& table : GetOpenTables())
        table->Reapply();
}

void CDataStorage::RequestParameterRefresh(const std::vector<std::string>* names)
{
    MarkParameterRefresh(names);
    m_wakeEvent.Set();
}

// A null list marks every open table; an empty one marks none, though the boards are reset in both
// cases. Names are compared exactly here, unlike in FindTable, so they must be spelled as the
// table spells its own.
void CDataStorage::MarkParameterRefresh(const std::vector<std::string>* names)
{
    std::lock_guard lock(m_tableListLock);
    m_boards->Reset();
    for (const Registered& entry : m_openTables) {
        if (names && std::find(names->begin(), names->end(), entry.table->GetTableName()) == names->end()) continue;
        entry.table->SetParameterRefreshWanted(true);
        entry.table->MarkForReload();
    }
}

void CDataStorage::ClearServerList()
{
    std::lock_guard lock(m_tableListLock);
    m_serverList.clear();
}

std::vector<CDataStorage::TablePtr> CDataStorage::GetOpenTables() const
{
    std::lock_guard lock(m_tableListLock);
    std::vector<TablePtr> out;
    out.reserve(m_openTables.size());
    for (const Registered& entry : m_openTables)
        out.push_back(entry.table);
    return out;
}

std::vector<CDataStorage::TablePtr> CDataStorage::GetServerList() const
{
    std::lock_guard lock(m_tableListLock);
    return m_serverList;
}

// Nothing means that the table, its row set or the column is missing; a table without rows gives
// an empty list instead.
std::optional<std::vector<std::string>> CDataStorage::ReadColumn(std::string_view name, std::string_view column)
{
    const TablePtr table = FindTable(name);
    const CTRowSet* rows = table ? table->GetRowSet() : nullptr;
    if (!rows) return std::nullopt;
    // One lock spans the header lookup and the row walk, so the index still fits the rows being
    // read. The local table pointer keeps the row set's owner alive meanwhile.
    std::lock_guard lock(rows->GetRowsLock());
    const int index = rows->GetHeader().FindColumn(column);
    if (index < 0) return std::nullopt;
    std::vector<std::string> values;
    rows->ForEachRow([&](const CTRow& row) { values.push_back(row.GetText(index)); });
    return values;
}

// The function runs with the table-list lock held, so it must not call back into methods that take
// it, such as FindTable or AddTable. GetOpenTables gives a copy for such work.
void CDataStorage::ForEachOpenTable(const std::function<void(CTableProcess&)>& fn) const
{
    std::lock_guard lock(m_tableListLock);
    for (const Registered& entry : m_openTables)
        fn(*entry.table);
}

// ---------------------------------------------------------------- journal, archive, pocket

void CDataStorage::AddJournalRecord(int type, const std::string& text) { m_journal->AddJournalRecord(type, text); }

// The archive queue's worker pass calls this while it holds the archive lock, so nothing on this
// path may call back into the queue.
void CDataStorage::AddJournalLine(std::string_view text) { AddJournalRecord(2, std::string(text)); }

bool CDataStorage::QueueArchiveRequest(const std::shared_ptr<kestra::IArchiveChart>& chart, bool keepFromToday,
                                       bool reload)
{
    return m_archive->QueueArchiveRequest(chart, keepFromToday, reload);
}

void CDataStorage::ClearOrderQueue()
{
    std::lock_guard lock(m_pocketLock);
    m_orderQueue.clear();
}

std::vector<std::string> CDataStorage::GetPocketTexts() const
{
    std::lock_guard lock(m_pocketLock);
    std::vector<std::string> texts;
    texts.reserve(m_orderQueue.size());
    for (const kestra::PocketEntry& entry : m_orderQueue)
        texts.push_back(*entry);
    return texts;
}

std::size_t CDataStorage::PocketSize() const
{
    std::lock_guard lock(m_pocketLock);
    return m_orderQueue.size();
}

// Lets a caller that has seen the first entries fetch the rest: with 5 entries, first = 3 gives
// the last two. A start at or past the end gives an empty list.
std::vector<kestra::PocketEntry> CDataStorage::GetPocketEntriesFrom(std::size_t first) const
{
    std::lock_guard lock(m_pocketLock);
    if (first >= m_orderQueue.size()) return {};
    return {m_orderQueue.begin() + static_cast<std::ptrdiff_t>(first), m_orderQueue.end()};
}

// Replaces or removes pocket entries in place and keeps the order of the others. Entries are
// matched by address, not by text, so two orders with equal texts stay distinct. An absent or
// empty text removes: in A, B, C, changing B to X and C to nothing leaves A, X. Entries no longer
// in the pocket are ignored.
void CDataStorage::ChangePocketEntries(
    const std::vector<std::pair<kestra::PocketEntry, std::optional<std::string>>>& changes)
{
    // What takes each entry's place, made before the pocket is held.
    std::unordered_map<const std::string*, kestra::PocketEntry> change;
    // emplace keeps the first change when an entry is listed twice.
    for (const auto& [entry, text] : changes)
        if (entry)
            change.emplace(entry.get(), text && !text->empty() ? std::make_shared<const std::string>(*text) : nullptr);
    std::lock_guard lock(m_pocketLock);
    std::vector<kestra::PocketEntry> kept;
    kept.reserve(m_orderQueue.size());
    for (kestra::PocketEntry& entry : m_orderQueue) {
        const auto at = change.find(entry.get());
        if (at == change.end()) {
            kept.push_back(std::move(entry));
        } else {
            if (at->second) kept.push_back(std::move(at->second));
            change.erase(at);
        }
    }
    m_orderQueue = std::move(kept);
}

bool CDataStorage::AddPocketText(const std::string& text)
{
    if (text.empty()) return false;
    // The copy is made before the lock is taken, which keeps the time the pocket is held short.
    auto entry = std::make_shared<const std::string>(text);
    std::lock_guard lock(m_pocketLock);
    m_orderQueue.push_back(std::move(entry));
    return true;
}

kestra::ISettingsRowSet* CDataStorage::FindRowSet(std::string_view name)
{
    for (const ReferenceSet& set : m_referenceSets) {
        if (set.name == name) return set.view.get();
    }
    return nullptr;
}

void CDataStorage::HoldReferenceSets(const std::function<void()>& read)
{
    // The hold lasts exactly as long as the call to read and is released by the destructor, also
    // when read throws.
    const kestra::tables::ReferenceReading reading(m_referenceHold, true);
    read();
}

// The store keeps ownership of the set returned. The name must match exactly, and an unknown one
// gives null.
CTRowSet* CDataStorage::GetReferenceSet(std::string_view name) const
{
    for (const ReferenceSet& set : m_referenceSets) {
        if (set.name == name) return set.rows.get();
    }
    return nullptr;
}

// ---------------------------------------------------------------- dictionaries, boards

kestra::tables::TableDataServices& CDataStorage::GetTableServices() { return *m_tableServices; }

void CDataStorage::LoadEnumerations(CAutoBuffer& buffer) { m_enumerations->LoadEnumerations(buffer); }

CEnumData* CDataStorage::FindEnumeration(std::string_view name) const { return m_enumerations->FindEnumeration(name); }

void CDataStorage::ClearEnumerations() { m_enumerations->ClearEnumerations(); }

int CDataStorage::GetBoardMarketFlags(std::string_view board) const
{
    return kestra::tables::GetBoardMarketFlags({GetReferenceSet("boards"), m_boards, GetReferenceSet("securities")},
                                               board);
}

int CDataStorage::ClassifySecurityRow(const CTRow* row) const
{
    return kestra::tables::ClassifySecurityRow({GetReferenceSet("boards"), m_boards, GetReferenceSet("securities")},
                                               row);
}

std::string CDataStorage::FindSecurityKey(std::string_view code, int mask) const
{
    return kestra::tables::FindSecurityKey({GetReferenceSet("boards"), m_boards, GetReferenceSet("securities")}, code,
                                           mask);
}

int CDataStorage::FindDerivativeSecurityIndex(std::string_view code) const
{
    // Another factory keeps derivatives tables of its own, not these.
    if (m_factory != m_ownFactory.get()) return -1;
    // The rows lock covers the search only; once this returns, the rows may change and the index
    // may no longer point to the same security.
    std::lock_guard lock(m_derivatives->GetSecInfo().GetRowSet()->GetRowsLock());
    return m_derivatives->FindSecurityIndex(code);
}

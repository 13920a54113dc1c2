/*
 * Presents a CDataStorage to the shell as an IDataStore. Many calls go straight through; the class
 * itself adds a guarded session pointer, row counts that survive a reload, notification times for
 * tables that keep none, and access to the open news table. StartWorker prepares the store and
 * then starts its worker, which the destructor stops before anything is freed. The session
 * pointer, the counts and the times each have a mutex of their own.
 */
#include "terminal/shell/ShellDataStore.h"

#include <set>

#include "terminal/core/StrUtils.h"
#include "terminal/shell/NewsViewer.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/DataStoreServices.h"

namespace kestra::shell {

// An adapter made on the stack for one callback of ForEachOpenTable. It holds plain references, so
// the callback must not keep it.
class ShellDataStore::QuietTable final : public IQuietTable {
public:
    QuietTable(ShellDataStore& owner, CTableProcess& table) : owner_(owner), table_(table) {}

    bool IsServerTable() const override { return table_.GetKind() == 1; }
    bool IsMarkedForRelease() const override { return table_.IsReleaseOnNextUpdate(); }
    void WithNotifyTime(const std::function<void(SteadyTime& lastNotified)>& fn) override
    {
        // A server table's merges set the time as they notify, so only quiet
        // tables are refreshed.
        if (auto* data = dynamic_cast<CTableData*>(&table_)) {
            // fn works on a copy that is written back only if changed, so a time set elsewhere
            // while fn ran is not replaced by the old one.
            SteadyTime time = data->GetLastUpdateTime();
            const SteadyTime before = time;
            fn(time);
            if (time != before) data->SetLastUpdateTime(time);
            return;
        }
        SteadyTime time;
        {
            std::lock_guard lock(owner_.timesMutex_);
            // A table met for the first time gets a default-constructed time here.
            time = owner_.notified_[&table_];
        }
        // Called with timesMutex_ released, since fn is outside code that may notify views; the
        // lock is taken again just to store the result.
        fn(time);
        std::lock_guard lock(owner_.timesMutex_);
        owner_.notified_[&table_] = time;
    }
    void NotifyViews(int wparam, long lparam) override
    {
        table_.NotifyViews(static_cast<std::uintptr_t>(wparam), static_cast<std::intptr_t>(lparam));
    }

private:
    ShellDataStore& owner_;
    CTableProcess& table_;
};

// The open "NEWS" table as the news viewer steps through it; the table is
// held while the viewer reads it, so a release meanwhile frees nothing.
class ShellDataStore::StoreNews final : public INewsSource {
public:
    explicit StoreNews(CDataStorage& store) : store_(store) {}
    CTRowSet* FindNewsTable() override
    {
        std::shared_ptr<CTableProcess> table = store_.FindTable("NEWS");
        std::lock_guard lock(mutex_);
        // Replaces the table held by the previous lookup, so a row set returned earlier is no
        // longer kept alive by this object. If the table is not open, nothing stays held.
        held_ = table;
        return table ? table->GetRowSet() : nullptr;
    }
    std::string FormatNewsText(const CTRow& row) override { return CTableData::FormatNewsText(row); }

private:
    CDataStorage& store_;
    std::mutex mutex_;  // guards held_
    std::shared_ptr<CTableProcess> held_;
};

// Members are initialised in the order they are declared, not as listed here. news_ dereferences
// store_, so it must stay declared after it.
ShellDataStore::ShellDataStore(std::unique_ptr<CDataStorage> store, ISession* session, ShellStoreParts parts)
    : services_(std::move(parts.services)), store_(std::move(store)), sessionParts_(std::move(parts.session)),
      clearEnumerations_(std::move(parts.clearEnumerations)), mainWindow_(std::move(parts.mainWindow)),
      session_(session), news_(std::make_unique<StoreNews>(*store_))
{
}

ShellDataStore::~ShellDataStore()
{
    // The session's answers call the store and the store's worker calls the
    // session: the worker ends first, then the session goes, then the store.
    store_->StopWorker();
    // Both pointers to the session, the store's and this object's, are cleared before
    // sessionParts_ lets go of what they point to.
    store_->SetSession(nullptr);
    SetSession(nullptr);
    sessionParts_.reset();
    // StoreNews refers to the store and may still hold a table, so it goes before the store.
    // services_ is released after this body, with the remaining members.
    news_.reset();
    store_.reset();
}

void ShellDataStore::SetSession(ISession* session)
{
    std::lock_guard lock(sessionMutex_);
    session_ = session;
}

ISession* ShellDataStore::Session()
{
    std::lock_guard lock(sessionMutex_);
    return session_;
}

void ShellDataStore::ClearEnumerations()
{
    if (clearEnumerations_) clearEnumerations_();
}

void ShellDataStore::StartWorker()
{
    {
        // A new login counts from its own answer.
        std::lock_guard lock(countsMutex_);
        counts_.clear();
    }
    if (mainWindow_) store_->SetMainWindow(mainWindow_());
    // Polling and the full reset are requested before the worker starts, so its first pass already
    // finds them.
    store_->SetPollingActive(true);
    store_->RequestFullReset();
    store_->StartWorker();
}

int ShellDataStore::RowCount(std::string_view table) const
{
    const CTRowSet* rows = store_->GetReferenceSet(table);
    // The derivatives market's reference tables are kept apart.
    if (!rows) rows = store_->GetTableFactory().FindDerivativesSet(table);
    if (!rows) return 0;
    // -1 means not counted, which keeps a table that is really empty (0) apart from one being
    // reloaded.
    int count = -1;
    {
        // Not waited for: a reload under way keeps the last whole count.
        const tables::ReferenceReading reading(store_->GetReferenceHold(), false);
        if (reading.Whole()) {
            std::lock_guard lock(rows->GetRowsLock());
            count = rows->GetCount();
        }
    }
    std::lock_guard lock(countsMutex_);
    // If a table was last counted at 120 rows and a reload is under way, count is still -1 and 120
    // is returned. After StartWorker has cleared the counts, the same call gives 0 until a whole
    // answer can be counted.
    if (count < 0) {
        auto it = counts_.find(table);
        return it == counts_.end() ? 0 : it->second;
    }
    counts_[std::string(table)] = count;
    return count;
}

INewsSource* ShellDataStore::NewsSource() { return news_.get(); }

bool ShellDataStore::IsHiddenCode(std::string_view code) const
{
    const CTRowSet* boards = store_->GetReferenceSet("boards");
    if (!boards) return false;
    std::lock_guard lock(boards->GetRowsLock());
    const CTRow* row = boards->FindRow(AlignLeft(code, 4, ' '));
    // A code with no board row counts as shown, as does every code while there is no boards table.
    return row && row->GetMark() == 0;
}

void ShellDataStore::WakeWorker() { store_->WakeWorker(); }

void ShellDataStore::AddJournalRecord(int type, const std::string& text) { store_->AddJournalRecord(type, text); }

std::optional<SteadyTime> ShellDataStore::PollSendTime() const { return store_->GetLastPollTime(); }

std::optional<SteadyTime> ShellDataStore::TakePollSendTime() { return store_->TakeLastPollTime(); }

void ShellDataStore::ForEachOpenTable(const std::function<void(IQuietTable&)>& fn)
{
    std::set<const CTableProcess*> seen;
    store_->ForEachOpenTable([&](CTableProcess& table) {
        seen.insert(&table);
        QuietTable quiet(*this, table);
        fn(quiet);
    });
    // Released tables leave no time behind.
    std::lock_guard lock(timesMutex_);
    // The keys are addresses, so an entry left behind could pass its time to a later table created
    // at the same address. The lock is taken only after the walk because WithNotifyTime takes it
    // during the walk.
    std::erase_if(notified_, [&](const auto& entry) { return !seen.contains(entry.first); });
}

std::optional<std::string> ShellDataStore::FirstSchemeId()
{
    const CTRowSet* schemes = store_->GetReferenceSet("schemes");
    if (!schemes) return std::nullopt;
    std::lock_guard lock(schemes->GetRowsLock());
    const int column = schemes->GetHeader().FindColumn("id");
    const CTRow* row = schemes->GetCount() > 0 ? schemes->GetRow(0) : nullptr;
    // No id is given when the table is empty or has no "id" column. Otherwise the text is copied
    // into the result while the rows are still locked.
    if (!row || column < 0) return std::nullopt;
    return row->GetText(column);
}

}  // namespace kestra::shell

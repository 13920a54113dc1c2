// CTableData around the merge: set-up when registered, filters, layout
// copies, sorting, finders and the sell-all orders.
#include <algorithm>
#include <variant>

#include "platform/Cp1251.h"
#include "terminal/core/AutoBuffer.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/HeldJournal.h"
#include "terminal/tables/OrderBookUpdate.h"
#include "terminal/tables/UpdateBlock.h"

using namespace kestra::tables;

namespace {

// The sell-all builder's calls kept in their order while the positions'
// rows lock is held; instruments are looked up at once (the data store's
// reference sets take no table's rows lock).
class HeldOrders final : public SellAllServices {
public:
    explicit HeldOrders(SellAllServices& target) : m_target(target) {}
    ReferenceReading HoldReferenceSets() override { return m_target.HoldReferenceSets(); }
    std::optional<SSellAllSecurity> FindStockSecurity(std::string_view code) override
    {
        return m_target.FindStockSecurity(code);
    }
    // The record keeps its own copy of the text, so the builder's string need not live until the
    // calls are handed on.
    void AddJournalRecord(const std::string& text, int type) override { m_calls.emplace_back(Record{text, type}); }
    void SendOrder(const SSellAllOrder& order) override { m_calls.emplace_back(order); }
    // Replays the calls from one list that holds both kinds, so a record made before an order also
    // reaches the target before it. The list is not emptied: a second call would send every order
    // again.
    void HandOn() const
    {
        for (const auto& call : m_calls) {
            if (const auto* record = std::get_if<Record>(&call)) {
                m_target.AddJournalRecord(record->text, record->type);
            } else {
                m_target.SendOrder(std::get<SSellAllOrder>(call));
            }
        }
    }

private:
    struct Record {
        std::string text;
        int type;
    };
    SellAllServices& m_target;
    std::vector<std::variant<Record, SSellAllOrder>> m_calls;
};

// Both sides are trimmed before they are compared, and case does not count, so stored padding does
// not hide a match. Two empty texts are equal.
bool SameText(std::string_view stored, std::string_view value)
{
    return kestra::cp1251::EqualNoCase(kestra::Trim(stored), kestra::Trim(value));
}

}  // namespace

// ---------------------------------------------------------------- set-up

void CTableData::OnAdded()
{
    TableDataServices* services = m_services.load();
    const std::string name = GetTableName();
    // The name decides between three ways of setting up: an order book, a temporary table, any
    // other table. The first two return early, so the table's description is looked up only for
    // the rest.
    const OrderBookKind book = OrderBookKindOf(name);

    if (book != OrderBookKind::kNone) {
        std::optional<SOrderBookInstrument> instrument;
        bool counterpartyCaptions = false;
        if (services) {
            // The instrument's code is what follows the first four characters of the table name.
            // `substr` throws on a name shorter than that, so a name recognised as a book must
            // have them.
            instrument = services->FindOrderBookInstrument(book, std::string_view(name).substr(4));
            counterpartyCaptions = instrument && instrument->counterpartyRepo && services->ReplaceCounterpartyBuySell();
        }
        // The instrument was looked up above, before either lock: the set-up services are called
        // without the rows lock. From here the merge lock is taken first and the rows lock second.
        std::lock_guard merge(m_mergeLock);
        // Every update of a book replaces the whole book.
        SetClearBeforeUpdate(true);
        std::lock_guard rows(m_rows->GetRowsLock());
        // An instrument that was not found leaves the decimals, the step and the caption as they
        // are. The columns are still defined below, with both choices false.
        if (instrument) {
            m_rows->SetDefaultDecimals(instrument->decimals);
            m_rows->SetDefaultMinStep(instrument->minStep);
            SetCaption(OrderBookCaption(book, *instrument));
        }
        CTHeader& header = m_rows->GetHeader();
        // Only an empty header is filled, so a table that already has its columns keeps them as
        // they are.
        if (header.GetColumnCount() == 0)
            DefineOrderBookColumns(header, instrument && instrument->repo, counterpartyCaptions);
        return;
    }

    if (IsTemporaryLayoutTable(name)) {
        std::lock_guard rows(m_rows->GetRowsLock());
        CTHeader& header = m_rows->GetHeader();
        if (header.GetColumnCount() == 0) DefineTemporaryTableColumns(header, name);
        return;
    }

    const std::optional<STableDescription> description = services ? services->FindTableDescription(name) : std::nullopt;
    std::lock_guard merge(m_mergeLock);
    if (description) SetCaption(description->description);
    // The flags are read as a number and compared whole: "3" turns snapshot mode on, "1" or "7"
    // does not. A table without a description has the mode turned off.
    SetClearBeforeUpdate(description && kestra::AtoI(description->flags) == 3);
}

bool CTableData::ReadOrderBookBlock(CAutoBuffer& buffer, UpdateBlock& block)
{
    // The block is read twice: first as it was received, then from a second buffer that holds the
    // converted text. The caller's block is filled only by the second reading, or by the move
    // below when there is no conversion.
    UpdateBlock received;
    if (!ReadUpdateBlock(buffer, received)) return false;
    CTColumn price;
    int decimals = 0;
    {
        std::lock_guard rows(m_rows->GetRowsLock());
        const CTHeader& header = m_rows->GetHeader();
        const int column = header.FindColumn("Price");
        // Without a "Price" column there is nothing to convert by, so the block goes to the merge
        // in the order it was received.
        if (column < 0) {
            block = std::move(received);
            return true;
        }
        // The price column and the decimals are copied out, so the conversion can run after the
        // rows lock is let go without reading the header again.
        price.CopyFrom(*header.GetColumn(column));
        decimals = m_rows->GetDefaultDecimals();
    }
    TableDataServices* services = m_services.load();
    const bool descending = services && services->RevertBids();
    // The conversion keeps the first line of its text in place; a book's block
    // has no such line, so an empty line (which the reader skips) stands in.
    CAutoBuffer converted;
    converted.Append(ConvertBidsUpdate("\n" + received.GetBytes(), price, decimals, descending));
    return ReadUpdateBlock(converted, block);
}

// ---------------------------------------------------------------- filters

SQuickFilterSettings CTableData::QuickFilterSettings() const
{
    // Callers ask for the settings before they take the rows lock themselves, so the services are
    // not called under a lock taken for the filtering. Without services the default settings
    // apply.
    TableDataServices* services = m_services.load();
    return services ? services->GetQuickFilterSettings() : SQuickFilterSettings();
}

namespace {

// The quick filter and the instrument choice together: a row passes both.
class BothFilters final : public RowFilter {
public:
    // Holds references only, so both filters must outlive this object. ApplyFilters sees to that
    // by building it on the stack for a single pass.
    BothFilters(const RowFilter& first, const RowFilter& second) : m_first(first), m_second(second) {}
    bool IsEmpty() const override { return m_first.IsEmpty() && m_second.IsEmpty(); }
    bool Match(const CTRow& row, const CTHeader& header) const override
    {
        // An empty part lets the row through and its Match is not called. The second part is asked
        // only about rows that passed the first.
        return (m_first.IsEmpty() || m_first.Match(row, header)) && (m_second.IsEmpty() || m_second.Match(row, header));
    }

private:
    const RowFilter& m_first;
    const RowFilter& m_second;
};

// The windows' view conditions: a row passes when it meets every one.
class AllConditions final : public RowFilter {
public:
    // Refers to the table's own list and copies nothing. The rows lock must be held while this
    // object is in use, so that no window adds or removes an entry meanwhile.
    explicit AllConditions(const std::vector<std::pair<int, std::unique_ptr<TableFilter>>>& conditions)
        : m_conditions(conditions)
    {
    }
    bool IsEmpty() const override
    {
        // A list without entries and a list of empty filters both count as no filter, so a window
        // that has registered a condition but set no text does not cost a walk over the rows.
        for (const auto& [entry, filter] : m_conditions)
            if (!filter->IsEmpty()) return false;
        return true;
    }
    bool Match(const CTRow& row, const CTHeader& header) const override
    {
        for (const auto& [entry, filter] : m_conditions)
            if (!filter->IsEmpty() && !filter->Match(row, header)) return false;
        return true;
    }

private:
    const std::vector<std::pair<int, std::unique_ptr<TableFilter>>>& m_conditions;
};

}  // namespace

int CTableData::AddViewCondition()
{
    // Numbers count up and are not reused: when 1 and 2 were given out and 1 is removed, the next
    // is 3. An index into the vector would not do, as it shifts when an earlier entry goes.
    m_viewConditions.emplace_back(++m_lastViewCondition, std::make_unique<TableFilter>());
    return m_lastViewCondition;
}

bool CTableData::SetViewCondition(int entry, std::string_view text)
{
    for (auto& [id, filter] : m_viewConditions)
        if (id == entry) {
            filter->SetFilter({std::string(text)});
            return true;
        }
    return false;
}

void CTableData::RemoveViewCondition(int entry)
{
    // A number that is not in the list erases nothing, so removing an entry twice does no harm.
    std::erase_if(m_viewConditions, [entry](const auto& c) { return c.first == entry; });
}

bool CTableData::ApplyFilters(const SQuickFilterSettings& settings)
{
    // Rebuilt from the settings and the present header before anything is tested, so the emptiness
    // check below speaks of the filter as it is now and not of the one from the last pass.
    m_quickFilter.Rebuild(GetTableName(), m_rows->GetHeader(), settings);
    const BothFilters chosen(m_quickSecurityFilter, m_groupFilter);
    // The pairs are nested, so a row is tested by the quick filter first, then the instrument
    // choice, the group filter and last the view conditions. The user's filter stays out of this
    // chain: it is applied in a step of its own, and that step answers whether marks changed.
    const BothFilters quick(m_quickFilter, chosen);
    const AllConditions conditions(m_viewConditions);
    const BothFilters pass(quick, conditions);
    const bool empty = pass.IsEmpty() && m_filter.IsEmpty();
    bool changed = false;
    // Rows start shown, and only the filters hide them: while there were no
    // filters and still are none, a merge need not visit every row.
    if (!(empty && m_unfiltered)) {
        m_rows->ApplyFilterPass(&pass, false);
        changed = m_rows->ApplyFilterMark(&m_filter, false);
    }
    // Remembers the outcome for the next call. When the last filter is taken away, `empty` is true
    // while this flag is still false, so the rows are walked once more and shown again; only the
    // call after that may skip them.
    m_unfiltered = empty;
    m_export->SetMarksChanged(changed);
    return changed;
}

bool CTableData::RefilterRows(bool lock)
{
    const SQuickFilterSettings settings = QuickFilterSettings();
    if (!lock) return ApplyFilters(settings);
    std::lock_guard rows(m_rows->GetRowsLock());
    return ApplyFilters(settings);
}

void CTableData::Reapply()
{
    const SQuickFilterSettings settings = QuickFilterSettings();
    {
        std::lock_guard rows(m_rows->GetRowsLock());
        m_rows->SetChangedAll(true);
        m_rows->GetHeader().SetChanged(true);
        ApplyFilters(settings);
        m_rows->SetChangedAll(true);
        m_rows->GetHeader().SetChanged(true);
    }
    // The scope above has ended the rows lock, which the export needs: RunExport must not be
    // called with that lock held.
    NotifyViews(kRowsChanged, 0);
    RunExport();
}

void CTableData::ChangeFilters(const std::function<bool(kestra::JournalSink&)>& change)
{
    const SQuickFilterSettings settings = QuickFilterSettings();
    HeldJournal journal;
    bool marksChanged = false;
    {
        std::lock_guard rows(m_rows->GetRowsLock());
        // A change that answers false ends the whole call here: no filtering, no notice, no
        // export, and whatever it wrote to the held journal is not handed on.
        if (!change(journal)) return;
        marksChanged = ApplyFilters(settings);
        m_rows->SetChangedAll(true);
        m_rows->GetHeader().SetChanged(true);
    }
    TableDataServices* services = m_services.load();
    journal.HandTo(services ? services->GetJournal() : nullptr);
    NotifyViews(marksChanged ? kFilteredViewChanged : kRowsChanged, 0);
    RunExport();
}

void CTableData::SetFilter(std::string_view text)
{
    ChangeFilters([&](kestra::JournalSink& journal) {
        const CTHeader& header = m_rows->GetHeader();
        m_filter.SetFilter({std::string(text)});
        // A table whose columns have not arrived yet keeps the filter for them.
        if (header.GetColumnCount() > 0)
            m_filter.DropIfColumnsMissing(header, &journal, FilterRole::Fields, GetCaption());
        // True also when the filter was dropped: the previous filter has been replaced by then, so
        // the rows it hid must be filtered anew.
        return true;
    });
}

std::string CTableData::GetFilterText() const
{
    std::lock_guard rows(m_rows->GetRowsLock());
    return m_filter.GetText();
}

bool CTableData::IsFilterDropped() const
{
    std::lock_guard rows(m_rows->GetRowsLock());
    return m_filter.IsDropped();
}

void CTableData::ApplyStoredColumns(StoredColumns stored)
{
    ChangeFilters([&](kestra::JournalSink& journal) {
        if (m_rows->GetHeader().GetColumnCount() == 0) {
            // A newer set replaces one that is still waiting. The set applied before is forgotten
            // as well, so TakeAppliedColumns has nothing to give until the header has come.
            m_pendingColumns = std::move(stored);
            m_appliedColumns.reset();
            // No filter was touched, so ChangeFilters stops. ReadHeader or SetLayout takes the
            // waiting set once it has put the columns in place.
            return false;
        }
        // The header is there, so a set still waiting would be older than this one and must not be
        // applied over it later.
        m_pendingColumns.reset();
        TakeStoredColumns(stored, journal, GetCaption().empty() ? GetTableName() : GetCaption());
        return true;
    });
}

void CTableData::TakeStoredColumns(const StoredColumns& stored, kestra::JournalSink& journal,
                                   const std::string& caption)
{
    CTHeader& header = m_rows->GetHeader();
    std::vector<std::string> notes;
    // `now` starts as the stored set in the header's present column numbers. The steps below
    // narrow it to what is really in force, because the window is given it afterwards to keep.
    StoredColumns now = ReadStoredColumns(stored, header, caption, notes);
    for (const std::string& note : notes)
        journal.AddJournalRecord(2, note);
    // Columns the header lacks or the server no longer sends are left out, as
    // the sort of a page is taken.
    std::vector<SSortColInfo> sort;
    // Entries for columns 0 and 7 in a header of five leave only the one for column 0, provided
    // that column has not departed. Those that stay keep their order, which is the order of
    // sorting.
    for (const SSortColInfo& entry : now.sort)
        if (entry.column >= 0 && entry.column < header.GetColumnCount() &&
            !header.GetColumn(entry.column)->IsDeparted())
            sort.push_back(entry);
    now.sort = sort;
    // An unchanged sort is left alone, which spares building the index again.
    if (sort != m_rows->GetSortColumns()) m_rows->RebuildSortIndex(sort);
    // A stored filter on a column outside the header would hide every row.
    m_filter.SetFilter({now.useFilter ? now.filter : std::string()});
    // When the filter is dropped, `now` is cleared as well, so the set the window gets back agrees
    // with what the table does.
    if (m_filter.DropIfColumnsMissing(header, &journal, FilterRole::Fields, caption)) {
        now.useFilter = false;
        now.filter.clear();
    }
    m_quickSecurityFilter.SetFilter({now.quickSecurityFilter});
    if (m_quickSecurityFilter.DropIfColumnsMissing(header, &journal, FilterRole::Instruments, caption))
        now.quickSecurityFilter.clear();
    // A group positions window keeps its group even when its filter went.
    if (!stored.groupFilter.empty()) {
        // The condition looks at `stored` and not at `now`: a filter that the reading emptied
        // still brings its group name here. An empty name does not overwrite the one in place.
        if (!now.groupName.empty()) m_groupName = now.groupName;
        m_groupFilter.SetFilter({now.groupFilter});
        if (m_groupFilter.DropIfColumnsMissing(header, &journal, FilterRole::Group, caption)) now.groupFilter.clear();
    }
    // The window gets the name in force, which is the table's earlier one when the stored set
    // brought none.
    now.groupName = m_groupName;
    m_export->ApplySettings(now.exports);
    // Kept for one handover by TakeAppliedColumns. `now` is moved from here, so whatever reads it
    // has to come before this line.
    m_appliedColumns = std::move(now);
}

void CTableData::TakePendingColumns(kestra::JournalSink& journal, const std::string& caption)
{
    // Runs whenever a header was read or a layout was taken, so it must do nothing when no set
    // waits. While there are still no columns the set goes on waiting.
    if (!m_pendingColumns || m_rows->GetHeader().GetColumnCount() == 0) return;
    const StoredColumns stored = std::move(*m_pendingColumns);
    // Emptied before the set is applied: from here on AwaitsHeader answers false, and the next
    // header read does not apply the same set again over what the user has changed since.
    m_pendingColumns.reset();
    TakeStoredColumns(stored, journal, caption.empty() ? GetTableName() : caption);
}

std::optional<StoredColumns> CTableData::TakeAppliedColumns()
{
    std::lock_guard rows(m_rows->GetRowsLock());
    std::optional<StoredColumns> applied = std::move(m_appliedColumns);
    // Moving the value out leaves the optional engaged. Without the reset a second call would
    // return a moved-from set instead of nothing.
    m_appliedColumns.reset();
    return applied;
}

bool CTableData::AwaitsHeader() const
{
    std::lock_guard rows(m_rows->GetRowsLock());
    return m_pendingColumns.has_value();
}

void CTableData::SetQuickSecurityFilter(std::string_view text)
{
    ChangeFilters([&](kestra::JournalSink& journal) {
        const CTHeader& header = m_rows->GetHeader();
        m_quickSecurityFilter.SetFilter({std::string(text)});
        // A saved choice naming a column the table no longer has would hide every row.
        if (header.GetColumnCount() > 0)
            m_quickSecurityFilter.DropIfColumnsMissing(header, &journal, FilterRole::Instruments, GetCaption());
        return true;
    });
}

std::string CTableData::GetQuickSecurityFilter() const
{
    std::lock_guard rows(m_rows->GetRowsLock());
    // A dropped filter still gives its text, so whether it was dropped is asked first.
    // GetFilterText differs here: it returns the text as it was set.
    return m_quickSecurityFilter.IsDropped() ? std::string() : m_quickSecurityFilter.GetText();
}

void CTableData::SetGroupFilter(std::string groupName, std::string_view text)
{
    ChangeFilters([&](kestra::JournalSink&) {
        m_groupName = std::move(groupName);
        m_groupFilter.SetFilter({std::string(text)});
        return true;
    });
}

std::string CTableData::GetGroupName() const
{
    std::lock_guard rows(m_rows->GetRowsLock());
    return m_groupName;
}

std::string CTableData::GetGroupFilter() const
{
    std::lock_guard rows(m_rows->GetRowsLock());
    return m_groupFilter.IsDropped() ? std::string() : m_groupFilter.GetText();
}

// ---------------------------------------------------------------- recomputation

void CTableData::RunUpdateProcessor(CTableProcess& source, const ChangedRows& changedRows)
{
    {
        // The source is locked before this table. Two threads that took the two locks in opposite
        // orders could wait for each other for good, so code already holding this table's rows
        // lock must not call this method.
        std::lock_guard sourceRows(source.GetRowsLock());
        std::lock_guard rows(m_rows->GetRowsLock());
        // Tested under the rows lock because SetUpdateProcessor swaps the processor under the same
        // lock. Without a processor the update time stays as it was and no window is told.
        if (!m_updateProcessor) return;
        m_rows->SetChangedAll(true);
        m_updateProcessor->Process(source, changedRows);
        m_rows->GetHeader().SetChanged(true);
        // Recomputed rows end the wait for data, as an answered poll does in ApplyBlock.
        SetAwaitingData(false);
    }
    m_lastUpdate.store(Clock::now());
    // The filters must run before the export and the notice, so that both meet the recomputed rows
    // with their new marks.
    RefilterRows(true);
    RunExport();
    NotifyViews(kRowsChanged, 0);
}

// ---------------------------------------------------------------- layout

void CTableData::CopyLayoutFrom(const CTableData& source)
{
    // Copying from itself would make SetLayout drop the table's own rows just to put the same
    // columns back.
    if (&source == this) return;
    // Taken from the source under its lock alone, so no two rows locks are
    // ever held together here.
    SetLayout(source.TakeLayout());
}

CTableData::Layout CTableData::TakeLayout() const
{
    Layout layout;
    std::lock_guard rows(m_rows->GetRowsLock());
    const CTHeader& header = m_rows->GetHeader();
    for (int i = 0; i < header.GetColumnCount(); ++i) {
        auto column = std::make_unique<CTColumn>();
        // The columns are copied, not pointed to, so the layout stays usable after the lock is let
        // go, whatever happens to this table's header then.
        column->CopyFrom(*header.GetColumn(i));
        layout.columns.emplace_back(header.GetColumnName(i), std::move(column));
    }
    // The columns were added above in index order, so the column numbers in these entries hold for
    // the layout too.
    layout.sortColumns = m_rows->GetSortColumns();
    return layout;
}

void CTableData::SetLayout(const Layout& layout)
{
    HeldJournal journal;
    {
        // Held until the new columns are in place, so no block is merged into a table whose rows
        // are gone and whose header is half built.
        std::lock_guard merge(m_mergeLock);
        SetClearBeforeUpdate(false);
        // The rows are dropped below, so a reset asked for earlier has nothing left to do; kept,
        // it would drop the rows that come next once more.
        SetResetOnNextUpdate(false);
        std::lock_guard rows(m_rows->GetRowsLock());
        // Cells are kept by column index: rows of another layout would not fit.
        m_rows->Clear();
        CTHeader& header = m_rows->GetHeader();
        header.Clear();
        for (const auto& [name, column] : layout.columns)
            header.AddColumn(*column, name);
        // The blocks come in the layout's own order from now on: an order a
        // description merged before read them by is of another layout.
        m_merge.SetWireColumns({}, header.GetKeyColumnCount() > 0);
        // Must follow the loop above: the sort entries name columns by number, and those numbers
        // mean something only once the header has been refilled.
        m_rows->RebuildSortIndex(layout.sortColumns);
        // A window's stored columns that waited for the columns.
        TakePendingColumns(journal, GetCaption());
    }
    TableDataServices* services = m_services.load();
    journal.HandTo(services ? services->GetJournal() : nullptr);
}

void CTableData::TakeDescription(const CTableData& described)
{
    if (&described == this) return;
    // Taken from the described table under its lock alone, as a copy takes
    // its source's layout.
    const Layout layout = described.TakeLayout();
    // This table goes first, then its copies, all from the one layout taken above, so the
    // described table is not locked again for each copy.
    MergeLayout(layout, true);
    ForEachCopy([&layout](CTableProcess& copy) {
        if (auto* data = dynamic_cast<CTableData*>(&copy)) data->MergeLayout(layout, false);
    });
}

void CTableData::MergeLayout(const Layout& described, bool nameColumns)
{
    // An order book's columns are the terminal's own, its blocks converted to them.
    if (IsBidTable() || described.columns.empty()) return;
    const SQuickFilterSettings settings = QuickFilterSettings();
    HeldJournal journal;
    bool changed = false;
    bool marksChanged = false;
    {
        // No merge runs while the server's order of columns changes.
        std::lock_guard merge(m_mergeLock);
        std::lock_guard rows(m_rows->GetRowsLock());
        CTHeader& header = m_rows->GetHeader();
        // A table without columns takes the description as it is.
        if (header.GetColumnCount() == 0) return;
        const std::string caption = GetCaption().empty() ? GetTableName() : GetCaption();
        // For each described column in turn, its index in this header. With a header of A, B, C
        // and a description of C, A, D it becomes 2, 0, 3: D is added at the end, and B, which
        // nobody named, is marked as departed further down.
        std::vector<int> wire;
        bool keyed = false;
        std::vector<bool> named(static_cast<size_t>(header.GetColumnCount()), false);
        // A description may name two columns alike: the n-th of a name is
        // the header's n-th of it, never its first again.
        std::vector<std::string> describedNames;
        for (const auto& [name, column] : described.columns)
            describedNames.push_back(name);
        const std::vector<std::string> noCaptions;
        const StoredColumnPlaces places(describedNames, noCaptions, header);
        for (std::size_t at = 0; at < described.columns.size(); ++at) {
            const auto& [name, column] = described.columns[at];
            // One described column with a key order of 0 or more is enough to make the description
            // a keyed one.
            keyed = keyed || column->GetKeyOrder() >= 0;
            int index = places.Kept(static_cast<int>(at));
            if (index < 0) {
                // A new column: shown after the shown ones, the trader's
                // order of the others kept.
                int last = -1;
                for (const auto& kept : header.GetColumns())
                    if (kept->IsVisible()) last = std::max(last, kept->GetPosition());
                index = header.AddColumn(*column, name);
                CTColumn* added = header.GetColumn(index);
                // The copied column brings the mark it had in the described table, and a column
                // just described must not start as departed.
                added->SetDeparted(false);
                // Shown columns at positions 0, 1 and 2 put the new one at 3. With none shown
                // `last` is still -1, so it gets 0. A hidden column gets -1, which stands for no
                // position.
                added->SetPosition(added->IsVisible() ? last + 1 : -1);
                // Grows along with the header, else the index just returned would lie outside
                // `named` when it is set below.
                named.push_back(false);
                changed = true;
            } else if (CTColumn* kept = header.GetColumn(index); kept->IsDeparted()) {
                // A column that left earlier and is described again returns under its old index
                // with its settings; only the mark goes.
                kept->SetDeparted(false);
                changed = true;
            }
            named[static_cast<size_t>(index)] = true;
            wire.push_back(index);
        }
        std::vector<int> departed;
        for (int i = 0; i < header.GetColumnCount(); ++i) {
            CTColumn& column = *header.GetColumn(i);
            // A column that departed before is passed over, so a repeated description neither
            // names it in the journal again nor counts as a change.
            if (named[static_cast<size_t>(i)] || column.IsDeparted()) continue;
            column.SetDeparted(true);
            departed.push_back(i);
            changed = true;
            if (nameColumns) {
                journal.AddJournalRecord(2, W("Таблица '") + caption + W("': сервер больше не передаёт столбец '") +
                                                column.GetCaption() + "' (" + header.GetColumnName(i) +
                                                W("), столбец оставлен пустым"));
            }
        }
        // Whatever the rows hold in a column that left is of the last
        // session: it is not shown as if it were current.
        if (!departed.empty()) {
            m_rows->ForEachRow([&](CTRow& row) {
                // Only cells the row really has are emptied; a row without a field in that column
                // is left as it is.
                for (int column : departed)
                    if (row.FindField(column)) row.SetText(column, {});
            });
        }
        // An empty list tells the merge that lines come in the header's own order. That holds only
        // when every column of the header is described, each at its own index, and both sides
        // agree on having a key. For three columns 0, 1, 2 gives an empty list; 0, 2, 1 is passed
        // on as it is, and so is 0, 1 when the third column has departed.
        bool same =
            static_cast<int>(wire.size()) == header.GetColumnCount() && keyed == (header.GetKeyColumnCount() > 0);
        for (size_t i = 0; same && i < wire.size(); ++i)
            same = wire[i] == static_cast<int>(i);
        m_merge.SetWireColumns(same ? std::vector<int>() : std::move(wire), keyed);
        // Whoever keeps a column number of this table places it anew before
        // the first row read by this description.
        header.NoteLayoutChanged();

        std::vector<SSortColInfo> sort;
        for (const SSortColInfo& entry : m_rows->GetSortColumns()) {
            // An entry outside the header is left out without a journal line, as there is no
            // column whose caption could be named.
            if (entry.column < 0 || entry.column >= header.GetColumnCount()) continue;
            const CTColumn& column = *header.GetColumn(entry.column);
            if (!column.IsDeparted()) {
                sort.push_back(entry);
                continue;
            }
            journal.AddJournalRecord(2, W("Сортировка таблицы '") + caption + W("' по столбцу '") +
                                            column.GetCaption() + "' (" + header.GetColumnName(entry.column) +
                                            W(") отменена: сервер больше не передаёт этот столбец"));
        }
        if (sort != m_rows->GetSortColumns()) {
            m_rows->RebuildSortIndex(sort);
            changed = true;
        }
        const std::pair<TableFilter*, FilterRole> filters[] = {{&m_filter, FilterRole::Fields},
                                                               {&m_quickSecurityFilter, FilterRole::Instruments},
                                                               {&m_groupFilter, FilterRole::Group}};
        // The call stands before `|| changed` on purpose: the other way round, the check would be
        // skipped for each filter once something had changed, and a filter on a departed column
        // would stay in force.
        for (const auto& [filter, role] : filters)
            changed = filter->DropIfColumnsMissing(header, &journal, role, caption) || changed;
        // A description that only reorders the columns changes how lines are read but nothing that
        // is shown. The new order is already with the merge then, and the rows are neither
        // filtered nor marked.
        if (changed) {
            marksChanged = ApplyFilters(settings);
            m_rows->SetChangedAll(true);
            header.SetChanged(true);
        }
    }
    TableDataServices* services = m_services.load();
    journal.HandTo(services ? services->GetJournal() : nullptr);
    if (!changed) return;
    NotifyViews(marksChanged ? kFilteredViewChanged : kRowsChanged, 0);
    RunExport();
}

bool CTableData::SetSortColumns(const std::vector<SSortColInfo>& columns)
{
    {
        std::lock_guard rows(m_rows->GetRowsLock());
        std::vector<SSortColInfo> taken;
        const CTHeader& header = m_rows->GetHeader();
        const int count = header.GetColumnCount();
        for (const SSortColInfo& column : columns) {
            if (column.column >= 0 && column.column < count && !header.GetColumn(column.column)->IsDeparted())
                taken.push_back(column);
        }
        // Compared after the unusable columns are left out: a request that differs from the
        // present sort only by a missing column counts as no change, so nothing is sorted and no
        // window is told.
        if (taken == m_rows->GetSortColumns()) return false;
        m_rows->RebuildSortIndex(taken);
    }
    NotifyViews(kRowsChanged, 0);
    return true;
}

// ---------------------------------------------------------------- finders

CTRow* CTableData::FindPositionRow(std::string_view member, std::string_view currency, std::string_view security) const
{
    // This hold ends with the call, while the pointer returned leads into the row set. Only a
    // caller that keeps the lock itself can rely on the row still being there.
    std::lock_guard rows(m_rows->GetRowsLock());
    const CTHeader& header = m_rows->GetHeader();
    const int memberColumn = header.FindColumn("MEMBERID");
    const int currencyColumn = header.FindColumn("CURRCODE");
    const int securityColumn = header.FindColumn("ETC_SECCODE");
    if (memberColumn < 0 || currencyColumn < 0 || securityColumn < 0) return nullptr;
    CTRow* found = nullptr;
    m_rows->ForEachRow([&](CTRow& row) {
        // The walk has no way to stop early, so `!found` keeps the first match and spares the
        // remaining rows the comparisons.
        if (!found && SameText(row.GetText(memberColumn), member) && SameText(row.GetText(currencyColumn), currency) &&
            SameText(row.GetText(securityColumn), security)) {
            found = &row;
        }
    });
    return found;
}

CTRow* CTableData::FindRowByMember(std::string_view member) const
{
    std::lock_guard rows(m_rows->GetRowsLock());
    const int memberColumn = m_rows->GetHeader().FindColumn("MEMBERID");
    if (memberColumn < 0) return nullptr;
    CTRow* found = nullptr;
    m_rows->ForEachRow([&](CTRow& row) {
        // The same first-match rule as in FindPositionRow, by the member alone.
        if (!found && SameText(row.GetText(memberColumn), member)) found = &row;
    });
    return found;
}

// ---------------------------------------------------------------- sell-all

int CTableData::BuildSellAllOrders(std::string_view currencyFilter, std::string_view clientFilter,
                                   SellAllServices& orders)
{
    HeldOrders held(orders);
    int sent = 0;
    {
        // The reference sets are held before the rows lock is taken, and both until the scope
        // ends. `reading` is not used by name; keeping it alive is its whole purpose.
        const ReferenceReading reading = held.HoldReferenceSets();
        std::lock_guard rows(m_rows->GetRowsLock());
        // The full name is needed: inside this method the plain one would find the method itself
        // and not the free function that does the work.
        sent = kestra::tables::BuildSellAllOrders(*m_rows, currencyFilter, clientFilter, held);
    }
    held.HandOn();
    return sent;
}

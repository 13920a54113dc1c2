// One server table, or a table the terminal fills itself: its rows, the
// merge of poll blocks by key, and what particular tables do after a merge.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTRowSetView.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/ColumnDefinitions.h"
#include "terminal/tables/MergeServices.h"
#include "terminal/tables/QuickFilter.h"
#include "terminal/tables/SellAllOrders.h"
#include "terminal/tables/ServerTableHooks.h"
#include "terminal/tables/StoredColumns.h"
#include "terminal/tables/TableExport.h"
#include "terminal/tables/TableFilter.h"
#include "terminal/tables/TableMerge.h"
#include "terminal/tables/TableSetup.h"
#include "terminal/tables/TableUpdateHook.h"
#include "terminal/tables/UpdateProcessor.h"

namespace kestra::tables {

class UpdateBlock;

// Everything a server table needs of the data store, the session and the
// main frame; the data store implements it. Called on the merging thread
// with the table's rows lock held (see the first two base interfaces); the
// set-up services without it.
class TableDataServices : public MergeReference, public TableHookServices, public TableSetupServices {
public:
    // The dictionaries enumeration columns point to.
    virtual const EnumerationSource* GetEnumerations() const = 0;
    // The alert engine; null when there is none.
    virtual TableUpdateHook* GetAlertEngine() const = 0;
    // Session right "right_alerts".
    virtual bool HasAlertsRight() const = 0;
    // The main frame's alert state keeps watched tables open.
    virtual bool AlertsKeepWatchedTables() const = 0;

    // Table exports. Session right "right_export".
    virtual bool HasExportRight() const { return false; }
    // A journal record of type 2 and a message line with the text.
    virtual void ReportExportStopped(const std::string& text) {}
    // Shown to the user.
    virtual void ShowExportError(const std::string& text) {}
};

}  // namespace kestra::tables

class CTableData : public CTableProcess {
public:
    using Clock = std::chrono::steady_clock;

    // Services may be given later (before the first merge) or never (a table
    // the terminal fills itself).
    explicit CTableData(std::string_view name, kestra::tables::TableDataServices* services = nullptr);
    // Leaves its source's copies, then detaches the table from the alert engine.
    ~CTableData() override;

    void SetServices(kestra::tables::TableDataServices* services);

    // The table name followed by "T".
    std::string GetName() const override;
    // Merges this table's block of the poll answer (null: no block this time)
    // and consumes it. 1 when the block held 250 data lines or more.
    int ApplyUpdate(CAutoBuffer* buffer) override;
    int GetKind() const override { return 1; }
    // False while the alert engine watches the table and the main frame's
    // alert state keeps such tables.
    bool CanRelease() const override;
    CTRowSet* GetRowSet() const override { return m_rows.get(); }

    // A block already split into tokens (the journal's records); also for
    // tests. The same steps as ApplyUpdate after the block was read.
    bool ApplyBlock(const kestra::tables::UpdateBlock* block);

    // Adds the columns of the table's description; true when the 0x02 line
    // (end of all descriptions) ended it. Copies that have no columns yet
    // (opened before the description came) take the layout.
    bool ReadHeader(CAutoBuffer& buffer);

    // The news window's text of a news row, and showing it.
    static std::string FormatNewsText(const CTRow& row) { return kestra::tables::FormatNewsText(row); }
    void ShowNewsText(const CTRow& row);

    // Snapshot tables: every block with data replaces all rows.
    void SetClearBeforeUpdate(bool clear) { m_merge.SetClearBeforeUpdate(clear); }
    bool GetClearBeforeUpdate() const { return m_merge.GetClearBeforeUpdate(); }
    void SetBuySellRelabel(bool relabel) { m_merge.SetBuySellRelabel(relabel); }
    // Colours set by the table's windows, under the rows lock.
    kestra::tables::TableMerge::Colours& GetColours() { return m_merge.GetColours(); }
    CTRowSetView& GetView() { return m_view; }
    // The time the windows were last told of a change: by the last merge that
    // changed something, or by the main window's periodic refresh.
    Clock::time_point GetLastUpdateTime() const { return m_lastUpdate.load(); }
    void SetLastUpdateTime(Clock::time_point time) { m_lastUpdate.store(time); }

    // The three exports of the table; the window settings and the export
    // settings page apply their settings to it.
    kestra::tables::CTableExport& GetExport() { return *m_export; }
    // Runs the exports that are on. Called after every merge that changed
    // something; never with the rows lock held.
    void RunExport() { m_export->RunExport(); }

    // The recomputation of this table from another one (owned).
    void SetUpdateProcessor(std::unique_ptr<UpdateProcessor> processor);
    UpdateProcessor* GetUpdateProcessor() const { return m_updateProcessor.get(); }
    // Lets the update processor recompute this table from the source's rows
    // (changed rows empty: all of them), then re-filters, exports and notifies
    // the windows. Nothing without a processor. Called with no rows lock held:
    // it takes the source's rows lock, then this table's.
    void RunUpdateProcessor(CTableProcess& source, const ChangedRows& changedRows);

    // Set-up when the data store registers the table: an order book gets its
    // columns, its instrument's decimals and step, its caption and snapshot
    // mode; a temporary position or limit table its columns; any other table
    // its caption and snapshot mode from its row of "tables".
    void OnAdded() override;

    // Filters. A row is shown (marked) when it passes the quick filter (the
    // settings' client terms and, for own-orders tables, the active-orders
    // term) and the user's filter.
    //
    // Rebuilds the quick filter from the settings and applies both filters.
    // With lock, takes the rows lock, else the caller holds it. Returns whether
    // any row's mark changed; the next workbook export learns it too.
    bool RefilterRows(bool lock = true);
    // After settings changed: marks everything changed, re-filters, notifies
    // the windows and exports.
    void Reapply() override;
    // The user's filter text (terms joined by '&' and '|'): re-filters and
    // marks everything changed, notifies the windows (filtered view changed
    // when a mark changed) and exports. A filter naming a column the table
    // lacks is dropped with a journal notice.
    void SetFilter(std::string_view text);
    // The text of the user's filter as it was set, also when it was dropped
    // (setting it again does not bring it back).
    std::string GetFilterText() const;
    // The user's filter was dropped because a column it names left: its
    // window no longer shows it as on.
    bool IsFilterDropped() const;
    // The window's quick instrument filter ("FilterQSec", groups of equality
    // terms joined by '|'): rows outside it are hidden like rows the quick
    // filter hides. Re-filters, notifies the windows and exports; an empty
    // text shows every row again.
    void SetQuickSecurityFilter(std::string_view text);
    // Empty once dropped because a column it names left.
    std::string GetQuickSecurityFilter() const;
    // The conditions of the windows that narrow what this table shows (the
    // grain bids window): one entry each, made empty and removed by its
    // window. A row is shown only when it meets every non-empty one; they
    // take effect at the next re-filter. The caller holds the rows lock.
    // Entries are known by the number AddViewCondition returns, which stays
    // valid while other windows remove theirs.
    int AddViewCondition();
    // False when the table has no such entry.
    bool SetViewCondition(int entry, std::string_view text);
    void RemoveViewCondition(int entry);
    // A group positions window's account group and the filter of its
    // members' rows: rows outside it are hidden like rows the quick filter
    // hides. Re-filters, notifies the windows and exports.
    void SetGroupFilter(std::string groupName, std::string_view text);
    std::string GetGroupName() const;
    // Empty once dropped because a column it names left.
    std::string GetGroupFilter() const;

    // What a window stored of this table by column number: its sort, its
    // filters, its export settings with the database columns. Each number
    // follows the name it meant to the column that has it now; what names a
    // column the server no longer sends is dropped and named in the journal
    // once (StoredColumns.h). A table whose header has not come yet takes
    // them when it comes, before any of the server's rows: until then none
    // of them is in force and nothing is exported. Re-filters, notifies the
    // windows and exports.
    void ApplyStoredColumns(kestra::tables::StoredColumns stored);
    // What the table took of them in its own numbers, once, for the window
    // to keep; empty while its header has not come or when taken already.
    std::optional<kestra::tables::StoredColumns> TakeAppliedColumns();
    // Whether stored columns wait for the header.
    bool AwaitsHeader() const;

    // A copy window's table takes the source's columns and sort columns; its
    // own rows are dropped and it is no snapshot table.
    void CopyLayoutFrom(const CTableData& source);
    // A later session's description of the table, read by another table of
    // the same name (the server may have changed it since this table took
    // its columns), matched to this table's columns by name: a column it
    // names that the table lacks is added at the end of the shown columns; a
    // column it leaves out stays, emptied, and is named in the journal once;
    // a sort or a filter on it is dropped and named; the server's lines are
    // read by the described order from then on. The table's copies take it
    // too. Nothing changes when the description is the table's own.
    void TakeDescription(const CTableData& described);
    // Takes the sort columns when they differ from the current ones (columns
    // the header lacks or the server no longer sends are left out), re-sorts
    // and notifies the windows. True when taken.
    bool SetSortColumns(const std::vector<SSortColInfo>& columns);

    // The first row, in row order, whose "MEMBERID", "CURRCODE" and
    // "ETC_SECCODE" equal the values without regard to case; null also when a
    // column is missing. The caller holds the rows lock while it uses the row.
    CTRow* FindPositionRow(std::string_view member, std::string_view currency, std::string_view security) const;
    // The first row whose "MEMBERID" equals the value without regard to case.
    CTRow* FindRowByMember(std::string_view member) const;
    // Sell-all orders of a positions table (see BuildSellAllOrders in
    // SellAllOrders.h), built under the rows lock; the journal records and the
    // orders are handed on, in their order, after the lock is released, so the
    // order layer may ask the user or take other tables' locks. Returns the
    // number of orders sent.
    int BuildSellAllOrders(std::string_view currencyFilter, std::string_view clientFilter,
                           kestra::tables::SellAllServices& orders);

private:
    // What a copy takes of its source: the columns and the sort columns.
    struct Layout {
        std::vector<std::pair<std::string, std::unique_ptr<CTColumn>>> columns;
        std::vector<SSortColInfo> sortColumns;
    };
    // Under this table's rows lock alone.
    Layout TakeLayout() const;
    void SetLayout(const Layout& layout);
    // With the rows lock held and the header in place: the stored columns
    // read against it and put in force, their journal lines held, the table
    // called by the caption.
    void TakeStoredColumns(const kestra::tables::StoredColumns& stored, kestra::JournalSink& journal,
                           const std::string& caption);
    // The same for those that waited for the header, once it has come (an
    // empty caption: the table's name).
    void TakePendingColumns(kestra::JournalSink& journal, const std::string& caption);
    // TakeDescription with the described columns; a copy names in the
    // journal only what it drops of its own (its source named the columns).
    void MergeLayout(const Layout& described, bool nameColumns);

    class Hooks : public kestra::tables::MergeHooks {
    public:
        explicit Hooks(CTableData& table) : m_table(table) {}
        void OnRowMerged(CTRow& row, bool isNew) override;
        void AfterMerge(const ChangedRows& rows) override;

    private:
        CTableData& m_table;
    };
    void AfterMerge(const ChangedRows& rows);
    bool IsOneShotTable() const;
    // An order book's block is put in price order before it is merged.
    bool ReadOrderBookBlock(CAutoBuffer& buffer, kestra::tables::UpdateBlock& block);
    // The rows lock is held.
    bool ApplyFilters(const kestra::tables::SQuickFilterSettings& settings);
    // Changes what the rows are filtered by under the rows lock, then lets
    // the views and the export see the rows filtered anew; the journal lines
    // of the change go out once the lock is let go. `change` answers false
    // when it left the filters as they were: nothing more is done.
    void ChangeFilters(const std::function<bool(kestra::JournalSink&)>& change);
    kestra::tables::SQuickFilterSettings QuickFilterSettings() const;

    class ExportHost : public kestra::tables::TableExportHost {
    public:
        explicit ExportHost(CTableData& table) : m_table(table) {}
        bool HasExportRight() const override;
        std::string GetCaption() const override { return m_table.GetCaption(); }
        void ReportExportStopped(const std::string& text) override;
        void ShowFileError(const std::string& text) override;

    private:
        CTableData& m_table;
    };

    // Held for a whole merge; taken before the rows lock.
    std::recursive_mutex m_mergeLock;
    std::unique_ptr<CTRowSet> m_rows;
    CTRowSetView m_view;
    std::unique_ptr<UpdateProcessor> m_updateProcessor;
    std::atomic<kestra::tables::TableDataServices*> m_services;
    kestra::tables::TableMerge m_merge;
    kestra::tables::ServerTableHooks m_tableHooks;
    Hooks m_hooks{*this};
    ExportHost m_exportHost{*this};
    // After the row set: it goes first.
    std::unique_ptr<kestra::tables::CTableExport> m_export;
    bool m_mergingData = false;  // the merge running has data lines (merge lock)
    // Under the rows lock.
    TableFilter m_filter;
    kestra::tables::QuickFilter m_quickFilter;
    TableFilter m_quickSecurityFilter;
    std::vector<std::pair<int, std::unique_ptr<TableFilter>>> m_viewConditions;
    int m_lastViewCondition = 0;
    TableFilter m_groupFilter;
    std::string m_groupName;
    std::optional<kestra::tables::StoredColumns> m_pendingColumns;  // waiting for the header
    std::optional<kestra::tables::StoredColumns> m_appliedColumns;  // taken, not yet handed to the window
    bool m_unfiltered = true;                                       // every row shown by the last re-filter
    std::atomic<Clock::time_point> m_lastUpdate;
};

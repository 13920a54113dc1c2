#include "terminal/tablewindows/BrokerDoc.h"

#include <map>
#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/Frames.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/RowCells.h"
#include "terminal/tablewindows/TableWindowRules.h"

namespace kestra::tablewindows {
namespace {

// The merge colours among the window's colour settings.
constexpr std::size_t kUpdated = 6, kNegativeBack = 8, kNegativeText = 9, kPriceDown = 10, kPriceUp = 11;

bool IsSecuritiesTable(std::string_view name)
{
    return cp1251::EqualNoCase(name, "SECURITIES") || name.find("~SECURITIES") != std::string_view::npos;
}

// The header's n-th column of the name (from 0), sent or not; -1 when it has fewer.
int NthColumnNamed(const CTHeader& header, std::string_view name, int n)
{
    for (int i = 0; i < header.GetColumnCount(); ++i)
        if (header.GetColumnName(i) == name && n-- == 0) return i;
    return -1;
}

}  // namespace

CBrokerDoc::CBrokerDoc() { RegisterCommands(); }

CBrokerDoc::~CBrokerDoc() = default;

void CBrokerDoc::SetTable(std::shared_ptr<CTableData> table, bool ownCopy)
{
    table_ = std::move(table);
    ownCopy_ = ownCopy;
}

CBrokerView* CBrokerDoc::GetView() const
{
    return GetViews().empty() ? nullptr : dynamic_cast<CBrokerView*>(GetViews().front());
}

std::string CBrokerDoc::TableName() const { return table_ ? table_->GetTableName() : std::string(); }

std::string CBrokerDoc::GetTitleText() const { return table_ ? table_->GetCaption() : GetTitle(); }

bool CBrokerDoc::OnNewDocument()
{
    SetDocumentKey(TableDocumentKey(TableName()));
    if (!CDocumentBase::OnNewDocument()) return false;
    // Without stored settings the defaults by table name apply.
    if (!Store()) {
        STableWindowSettings defaults;
        const TableWindowDefaults d = DefaultsFor(TableName());
        defaults.autoScroll = d.autoScroll;
        defaults.autoScrollType = d.autoScrollType;
        defaults.fixedRows = d.fixedRows;
        defaults.resizeTable = d.resizeTable;
        defaults.columns = GetColumns();
        for (SColumnLayout& c : defaults.columns)
            c.shown = c.shownByDefault;
        ApplyTableSettings(defaults);
    }
    return true;
}

void CBrokerDoc::OnCloseDocument()
{
    // The settings saved on closing are written from the table's columns;
    // they take the widths the grid shows while it still has its columns.
    StoreColumnWidths();
    if (CBrokerView* view = GetView()) view->DetachTable();
    const std::string name = TableName();
    CDocumentBase::OnCloseDocument();
    if (ownCopy_) {
        if (shell::CBrokerApp* app = shell::CBrokerApp::Get()) app->ReleaseTableCopyNumber(name);
        if (table_) table_->SetSource(nullptr, 0);
    }
}

void CBrokerDoc::SaveWindowAndSettings()
{
    SaveWindowPlacement(false, false);
    SaveSettings(false, false);
}

std::vector<SColumnLayout> CBrokerDoc::GetColumns() const
{
    std::vector<SColumnLayout> out;
    if (!table_ || !table_->GetRowSet()) return out;
    std::lock_guard lock(table_->GetRowsLock());
    const CTHeader& header = table_->GetRowSet()->GetHeader();
    for (int i = 0; i < header.GetColumnCount(); ++i) {
        const CTColumn* column = header.GetColumn(i);
        SColumnLayout layout;
        layout.name = header.GetColumnName(i);
        layout.shownByDefault = column->IsVisible();
        layout.shown = column->IsVisible();
        layout.width = column->GetPixelWidth();
        layout.position = column->GetPosition();
        out.push_back(std::move(layout));
    }
    return out;
}

std::string CBrokerDoc::GetRequestParameter() const { return table_ ? table_->GetParameterText() : std::string(); }

void CBrokerDoc::ApplyTableSettings(const STableWindowSettings& s)
{
    last_ = s;
    showRowCount = s.showLC;
    autoScroll = s.autoScroll;
    autoScrollType = s.autoScrollType;
    defaultRef = s.defaultRef;
    autoSizeMode = s.autoSizeColumns;
    fitColumns = s.resizeTable;
    font = s.font;
    columnWidthsPending = true;
    titlePending = true;
    if (!table_) return;
    if (CTRowSet* rows = table_->GetRowSet()) {
        std::lock_guard lock(table_->GetRowsLock());
        rows->SetFixedRows(s.fixedRows);
        rows->SetFixedColumns(s.fixedColumns);
        table_->GetView().SetLimit(s.recordsScope, s.recordsScopeN);
        auto& colours = table_->GetColours();
        colours.newRow = s.colors[kUpdated];
        colours.priceUp = s.colors[kPriceUp];
        colours.priceDown = s.colors[kPriceDown];
        colours.negativeText = s.colors[kNegativeText];
        colours.negativeBack = s.colors[kNegativeBack];
        CTHeader& header = rows->GetHeader();
        // The n-th entry of a name is the header's n-th column of it: a
        // server may name two columns alike, and each keeps its own place.
        std::map<std::string, int, std::less<>> seen;
        for (const SColumnLayout& layout : s.columns) {
            const int index = NthColumnNamed(header, layout.name, seen[layout.name]++);
            if (index < 0 || header.GetColumn(index)->IsDeparted()) continue;
            CTColumn* column = header.GetColumn(index);
            column->SetVisible(layout.shown);
            if (layout.position >= 0) column->SetPosition(layout.position);
            column->SetPixelWidth(layout.width);
        }
        header.SetChanged(true);
    }
    // A history table takes its stored request or gives its own to the
    // settings; either way it is loaded again whole.
    if (s.historyAction != HistoryRefAction::None) {
        if (s.historyAction == HistoryRefAction::ReopenWithDefaultRef) table_->SetParameterText(s.defaultRef);
        table_->SetParameterRefreshWanted(true);
    }
    // What the window stored by column number, read through the names the
    // numbers meant: the server may send the table's columns otherwise
    // since. A group positions window comes back with its group: the filter
    // as it was saved, and the name by which the group's changes find the
    // window.
    tables::StoredColumns stored;
    stored.names = s.columnNames;
    stored.captions = s.columnCaptions;
    for (const auto& [column, ascending] : s.sort)
        stored.sort.push_back({column, ascending ? 1 : 0});
    stored.useFilter = s.useFilter;
    stored.filter = s.filterExpr;
    stored.quickSecurityFilter = s.filterQSec;
    stored.groupName = s.orderGroup;
    stored.groupFilter = s.filterGroupOrders;
    stored.exports = s.exports;
    table_->ApplyStoredColumns(std::move(stored));
    KeepAppliedColumns();
    if (CBrokerView* view = GetView()) view->ApplyTableColors();
    table_->NotifyViews(CTableProcess::kFilteredViewChanged, 0);
}

STableWindowSettings& CBrokerDoc::KeptSettings()
{
    KeepAppliedColumns();
    return last_;
}

void CBrokerDoc::KeepAppliedColumns()
{
    if (!table_) return;
    // The stored numbers as the table read them: in its header's numbers,
    // less what names a column the server no longer sends.
    if (std::optional<tables::StoredColumns> applied = table_->TakeAppliedColumns()) {
        last_.columnNames = applied->names;
        last_.columnCaptions = applied->captions;
        last_.sort.clear();
        for (const SSortColInfo& entry : applied->sort)
            last_.sort.emplace_back(entry.column, entry.ascending != 0);
        if (applied->filter.empty() && !last_.filterExpr.empty()) last_.filterExprScr.clear();
        last_.useFilter = applied->useFilter;
        last_.filterExpr = applied->filter;
        last_.filterQSec = applied->quickSecurityFilter;
        last_.filterGroupOrders = applied->groupFilter;
        last_.exports.adoExportFields = applied->exports.adoExportFields;
    }
    // A filter the table dropped since, because a column it reads left at a
    // reconnect, is no longer the window's: it is shown off and not saved.
    if (table_->IsFilterDropped()) {
        last_.useFilter = false;
        last_.filterExpr.clear();
        last_.filterExprScr.clear();
    }
}

STableWindowSettings CBrokerDoc::CollectTableSettings()
{
    StoreColumnWidths();
    KeepAppliedColumns();
    STableWindowSettings s = last_;
    s.showLC = showRowCount;
    s.autoScroll = autoScroll;
    s.autoScrollType = autoScrollType;
    s.defaultRef = defaultRef;
    s.autoSizeColumns = autoSizeMode;
    s.resizeTable = fitColumns;
    s.font = font;
    s.columns = GetColumns();
    if (!table_ || !table_->GetRowSet()) return s;
    {
        std::lock_guard lock(table_->GetRowsLock());
        s.fixedRows = table_->GetRowSet()->GetFixedRows();
        s.fixedColumns = table_->GetRowSet()->GetFixedColumns();
    }
    // While the table waits for its header, the window's stored numbers are
    // kept as they were stored, with the names they meant.
    if (table_->AwaitsHeader()) return s;
    s.filterQSec = table_->GetQuickSecurityFilter();
    s.filterGroupOrders = table_->GetGroupFilter();
    s.orderGroup = table_->GetGroupName();
    {
        std::lock_guard lock(table_->GetRowsLock());
        s.sort.clear();
        for (const SSortColInfo& c : table_->GetRowSet()->GetSortColumns())
            s.sort.emplace_back(c.column, c.ascending != 0);
        // The numbers are the header's: saved with the names they mean now,
        // and the captions the journal names them by should they leave.
        const CTHeader& header = table_->GetRowSet()->GetHeader();
        s.columnNames.clear();
        s.columnCaptions.clear();
        for (int i = 0; i < header.GetColumnCount(); ++i) {
            s.columnNames.push_back(header.GetColumnName(i));
            s.columnCaptions.push_back(header.GetColumn(i)->GetCaption());
        }
    }
    return s;
}

void CBrokerDoc::StoreColumnWidths()
{
    CBrokerView* view = GetView();
    if (!view || !table_ || !table_->GetRowSet()) return;
    const std::vector<int> widths = view->ColumnWidths();
    if (widths.empty()) return;
    std::lock_guard lock(table_->GetRowsLock());
    CTHeader& header = table_->GetRowSet()->GetHeader();
    for (int i = 0; i < header.GetColumnCount(); ++i) {
        CTColumn* column = header.GetColumn(i);
        if (!column->IsVisible()) continue;
        const int position = column->GetPosition();
        column->SetPixelWidth(position >= 0 && position < static_cast<int>(widths.size())
                                  ? widths[static_cast<std::size_t>(position)]
                                  : 10);
    }
}

void CBrokerDoc::OnGridClick(int gridRow, int gridColumn)
{
    if (gridRow == 0)
        SortByHeader(gridColumn);
    else if (gridRow > 0 && IsSecuritiesTable(TableName()))
        OpenOrderBookOfRow(PickOfGridRow(gridRow));
    else if (gridRow > 0)
        RunDefaultCommand(PickOfGridRow(gridRow));
}

RowPick CBrokerDoc::PickOfGridRow(int gridRow) const
{
    CBrokerView* view = GetView();
    return view ? view->PickOfGridRow(gridRow) : RowPick{};
}

void CBrokerDoc::SortByHeader(int gridColumn)
{
    if (!IsSettingsLoaded() || !table_ || !table_->GetRowSet() || CTableProcess::IsBidTable(TableName())) return;
    std::vector<SSortColInfo> next;
    {
        std::lock_guard lock(table_->GetRowsLock());
        const CTRowSet& rows = *table_->GetRowSet();
        const int column = rows.GetHeader().FindColumnAtPosition(gridColumn);
        if (column < 0) return;
        next = NextHeaderSort(rows.GetSortColumns(), column);
    }
    table_->SetSortColumns(next);
}

void CBrokerDoc::OpenOrderBookOfRow(const RowPick& pick)
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!app || !table_ || !table_->GetRowSet() || app->GetCommandContext().grainMode) return;
    std::string book;
    {
        std::lock_guard lock(table_->GetRowsLock());
        const CTRow* row = FindPicked(*table_, pick).row;
        if (!row) return;
        book = BookOfInstrumentRow(*row);
    }
    if (!book.empty()) app->ShowTableWindow(book);
}

std::string CBrokerDoc::BookOfInstrumentRow(const CTRow& row) const
{
    const CTHeader& header = table_->GetRowSet()->GetHeader();
    const int board = header.FindColumn("ETC_SECBOARD");
    const int code = header.FindColumn("ETC_SECCODE");
    if (board < 0 || code < 0) return {};
    const bool forts = cp1251::EqualNoCase(TableName(), "FO_SECURITIES");
    // The book's name carries the instrument key: board in 4 characters, code in 12.
    return (forts ? "BIDD" : "BIDS") + PadRight(Trim(row.GetText(board)), 4) + PadRight(Trim(row.GetText(code)), 12);
}

void CBrokerDoc::RegisterCommands()
{
    // The pages of the settings window that edit this table.
    const std::pair<unsigned, shell::SettingsPage> pages[] = {{ID_TABLE_FORMAT, shell::SettingsPage::TableFormat},
                                                              {ID_TABLE_COLORS, shell::SettingsPage::TableColors},
                                                              {ID_TABLE_FILTER, shell::SettingsPage::TableFilter},
                                                              {ID_TABLE_SORT, shell::SettingsPage::TableSort},
                                                              {ID_TABLE_EXPORT, shell::SettingsPage::TableExport}};
    for (const auto& [id, page] : pages) {
        OnCommand(id, [this, page] {
            shell::CBrokerApp* app = shell::CBrokerApp::Get();
            if (app && app->Openers().settings) app->Openers().settings->ShowDocumentSettings(*this, page);
        });
        OnUpdate(id, [](ui::CmdUI& ui) {
            shell::CBrokerApp* app = shell::CBrokerApp::Get();
            ui.enabled = app && app->Openers().settings;
        });
    }
    RegisterInstrumentChoice();
}

}  // namespace kestra::tablewindows

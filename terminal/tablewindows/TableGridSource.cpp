/*
 * Translates between the grid's coordinates (line, display position) and the table's (row, header
 * index). ReadColumns takes a snapshot of the visible columns, and each later cell request checks
 * its column against the live header and finds its row through the view. The snapshot outlives a
 * hold of the rows lock, while the remembered row is dropped at each lock and unlock. Requests for
 * cells and keys therefore belong between LockRows and UnlockRows, after a ColumnCount call has
 * filled the snapshot. MoveColumn goes the other way, writing the new order and widths into the
 * header.
 */
#include "terminal/tablewindows/TableGridSource.h"

#include <algorithm>
#include <mutex>

#include "platform/ui/GridRules.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTRowSetView.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tablewindows/RowCells.h"

namespace kestra::tablewindows {
namespace {

// A negative number and a null pointer both mean that no colour is set, and either becomes
// CLR_NONE.
ui::ColorRef ToColor(int colour) { return colour < 0 ? ui::CLR_NONE : static_cast<ui::ColorRef>(colour); }

ui::ColorRef ToColor(const int* colour) { return colour ? ToColor(*colour) : ui::CLR_NONE; }

}  // namespace

TableGridSource::TableGridSource(CTableProcess& table, CTRowSetView& view) : table_(table), view_(view) {}

// Forgets the remembered line, since rows may have been replaced while the lock was free.
void TableGridSource::LockRows()
{
    table_.GetRowsLock().lock();
    lastLine_ = -1;
}

// The row pointer is cleared before the mutex is released. It must be null and not merely stale: a
// request for line -1 equals the reset mark in lastLine_ and is answered with lastRow_ directly.
void TableGridSource::UnlockRows()
{
    lastLine_ = -1;
    lastRow_ = nullptr;
    table_.GetRowsLock().unlock();
}

int TableGridSource::RowCount() const { return view_.GetCount(); }

int TableGridSource::ColumnCount() const
{
    ReadColumns();
    return static_cast<int>(columns_.size());
}

// Entry p describes the column at display position p. A position without a column still gets an
// entry, with index -1, so that later entries do not slide to the left; HeaderIndex turns such an
// entry away.
void TableGridSource::ReadColumns() const
{
    const CTRowSet& rows = *view_.GetRowSet();
    const CTHeader& header = rows.GetHeader();
    const auto& sort = rows.GetSortColumns();
    const int visible = header.GetVisibleCount();
    columns_.clear();
    columns_.reserve(static_cast<std::size_t>(visible));
    for (int position = 0; position < visible; ++position) {
        ShownColumn shown;
        shown.index = header.FindColumnAtPosition(position);
        if (shown.index >= 0) {
            shown.column = header.GetColumn(shown.index);
            shown.info.name = header.GetColumnName(shown.index);
            shown.info.caption = shown.column->GetCaption();
            shown.info.kind = shown.column->GetKind();
            shown.info.flagged = shown.column->GetFlags() != 0;
            // Only the leading sort column carries a marker: 1 for ascending, -1 for descending.
            if (!sort.empty() && sort.front().column == shown.index)
                shown.info.sortMarker = sort.front().ascending ? 1 : -1;
        }
        columns_.push_back(std::move(shown));
    }
    // An index in the header, not a display position, because IsSellQuote reads the row's cells
    // directly.
    offerColumn_ = header.FindColumn("Offer");
}

int TableGridSource::HeaderIndex(int column) const
{
    if (column < 0 || column >= static_cast<int>(columns_.size())) return -1;
    const ShownColumn& shown = columns_[static_cast<std::size_t>(column)];
    // The header may have been rebuilt by a merge since the columns were read:
    // a column no longer there shows nothing until the table's notice
    // refreshes the grid.
    const CTHeader& header = view_.GetRowSet()->GetHeader();
    // The range is tested before the header is indexed. The remembered column pointer is only
    // compared, not followed, since the column it pointed to may no longer exist.
    if (shown.index < 0 || shown.index >= header.GetColumnCount() ||
        header.GetColumns()[static_cast<std::size_t>(shown.index)].get() != shown.column)
        return -1;
    return shown.index;
}

const ui::GridColumnInfo* TableGridSource::Column(int column) const
{
    return HeaderIndex(column) < 0 ? nullptr : &columns_[static_cast<std::size_t>(column)].info;
}

int TableGridSource::FixedColumnCount() const { return view_.GetRowSet()->GetFixedColumns(); }

// At least 1, because the grid's own header line counts as a fixed row.
int TableGridSource::FixedRowCount() const { return std::max(1, view_.GetRowSet()->GetFixedRows()); }

CTRow* TableGridSource::RowOnLine(int line) const
{
    // The model asks for the text, then the style of the same cell under one
    // hold of the lock: find the row once.
    if (line == lastLine_) return lastRow_;
    // The view gives a row index, which is checked against the row set before use. A line without
    // a row is remembered as null too, so asking again costs no second lookup.
    const CTRowSet& rows = *view_.GetRowSet();
    const int index = view_.GetRowIndex(line);
    lastRow_ = index >= 0 && index < rows.GetCount() ? rows.GetRow(index) : nullptr;
    lastLine_ = line;
    return lastRow_;
}

bool TableGridSource::CellText(int row, int column, std::string& text) const
{
    const int index = HeaderIndex(column);
    const CTRow* r = index < 0 ? nullptr : RowOnLine(row);
    if (!r) return false;
    r->GetDisplayText(text, index);
    return true;
}

bool TableGridSource::CellStyle(int row, int column, ui::GridCellStyle& style) const
{
    const CTRow* r = HeaderIndex(column) < 0 ? nullptr : RowOnLine(row);
    if (!r) return false;
    // Highlights and lasting colours belong to the whole row.
    style.foreHighlight = ToColor(r->GetForeHighlight());
    style.foreSince = r->GetForeHighlightTime();
    style.backHighlight = ToColor(r->GetBackHighlight());
    style.backSince = r->GetBackHighlightTime();
    style.foreColor = ToColor(r->GetForeColorRef());
    style.backColor = ToColor(r->GetBackColorRef());
    return true;
}

// The column is ignored because a highlight covers the whole row. The old time is handed back
// unchanged, so only the colour goes.
void TableGridSource::ClearHighlight(int row, int, ui::Highlight which)
{
    CTRow* r = RowOnLine(row);
    if (!r) return;
    if (which == ui::Highlight::Fore)
        r->SetForeHighlight(CTRow::kNoColour, r->GetForeHighlightTime());
    else
        r->SetBackHighlight(CTRow::kNoColour, r->GetBackHighlightTime());
}

// Key columns settle it at once. Otherwise only a CTableData that is cleared before each update
// has rows without usable keys; a table of another type counts as keyed.
bool TableGridSource::RowsHaveKeys() const
{
    if (view_.GetRowSet()->GetHeader().GetKeyColumnCount() > 0) return true;
    // Rows appended one update after another keep the numbers they came with.
    const auto* data = dynamic_cast<const CTableData*>(&table_);
    return !data || !data->GetClearBeforeUpdate();
}

// The order book is tested first, so its levels are named by price and side even if its header has
// key columns. An empty result means the row has no name, and RowOfKey finds nothing for it.
std::string TableGridSource::RowKey(int row) const
{
    const CTRow* r = RowOnLine(row);
    if (!r) return {};
    if (IsBidTable()) return BookLevelKeyOf(*r);
    return RowsHaveKeys() ? r->GetKey() : std::string();
}

int TableGridSource::LineOf(const CTRow* row) const
{
    const CTRowSet& rows = *view_.GetRowSet();
    int line = row ? rows.GetRowPosition(row) : -1;
    if (line < 0) return -1;
    if (view_.GetMode() == CTRowSetView::kLastN) line -= std::max(0, rows.GetCount() - view_.GetLimit());
    if (view_.GetMode() == CTRowSetView::kFirstN && line >= view_.GetLimit()) return -1;
    return line;
}

int TableGridSource::RowOfKey(const std::string& key) const
{
    if (key.empty()) return -1;
    const CTRowSet& rows = *view_.GetRowSet();
    if (!IsBidTable()) return RowsHaveKeys() ? LineOf(rows.FindRow(key)) : -1;
    // A book level is not looked up through FindRow, so the shown lines are compared one by one
    // and the first match wins.
    for (int line = 0; line < view_.GetCount(); ++line)
        if (const CTRow* r = RowOnLine(line); r && IsBookLevel(*r, key)) return line;
    return -1;
}

// Both tests are made once, before the walk, to keep the cost of a line constant. Rows without a
// key are still visited, with an empty string.
void TableGridSource::ForEachRowKey(int first, const std::function<bool(int row, const std::string& key)>& f) const
{
    const bool book = IsBidTable();
    const bool keyed = RowsHaveKeys();
    static const std::string kNoKey;
    view_.ForEachLineFrom(first, [&](int line, const CTRow& row) {
        if (book) return f(line, BookLevelKeyOf(row));
        return f(line, keyed ? row.GetKey() : kNoKey);
    });
}

bool TableGridSource::IsBidTable() const { return ::IsBidTable(table_.GetTableName()); }

// No value when the table has no Offer column or the line no row. Otherwise a lone dash in that
// column means the quote is not a sell.
std::optional<bool> TableGridSource::IsSellQuote(int row) const
{
    const CTRow* r = RowOnLine(row);
    if (offerColumn_ < 0 || !r || offerColumn_ >= r->GetColumnCount()) return std::nullopt;
    return r->GetDisplayText(offerColumn_) != "-";
}

bool TableGridSource::MoveColumn(int from, int to)
{
    // Read from the widgets before the lock is taken.
    const std::vector<int> widths = widths_ ? widths_() : std::vector<int>();
    {
        ui::RowsLock lock(*this);
        CTHeader& header = view_.GetRowSet()->GetHeader();
        std::vector<CTColumn*> shown;
        // Gathered in header order and then sorted stably, so columns sharing a position keep
        // their header order.
        for (const auto& column : header.GetColumns())
            if (column->IsVisible()) shown.push_back(column.get());
        // Entry p holds the column shown at position p.
        std::stable_sort(shown.begin(), shown.end(),
                         [](const CTColumn* a, const CTColumn* b) { return a->GetPosition() < b->GetPosition(); });
        const int count = static_cast<int>(shown.size());
        if (from < 0 || to < 0 || from >= count || to >= count || from == to) return false;
        // Widths are listed by the old display positions, so they must be stored before the
        // entries move; afterwards each width would land on the wrong column.
        for (int p = 0; p < count && p < static_cast<int>(widths.size()); ++p)
            shown[static_cast<std::size_t>(p)]->SetPixelWidth(widths[static_cast<std::size_t>(p)]);
        ui::MoveEntry(shown, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
        // Positions are renumbered from 0 without gaps, and the snapshot is read again under the
        // same hold so that it matches the new order.
        for (int p = 0; p < count; ++p)
            shown[static_cast<std::size_t>(p)]->SetPosition(p);
        ReadColumns();
    }
    // Both calls come after the lock's scope has ended, so the handlers they reach do not run
    // under this hold.
    if (layoutChanged_) layoutChanged_();
    table_.NotifyViews(CTableProcess::kRowsChanged, 0);
    return true;
}

}  // namespace kestra::tablewindows

// Reading a table row's cells as the table windows show them.
#pragma once
#include <string>
#include <string_view>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTField.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/RowPick.h"

namespace kestra::tablewindows {

// The column whose name matches, ignoring case; -1 when there is none, or
// when the server no longer sends it (as the header's own look-up by name).
inline int FindNoCase(const CTHeader& header, std::string_view name)
{
    for (int i = 0; i < header.GetColumnCount(); ++i)
        if (cp1251::EqualNoCase(header.GetColumnName(i), name) && !header.GetColumn(i)->IsDeparted()) return i;
    return -1;
}

// The row on a grid row (row 0 is the title); null when there is none.
inline const CTRow* RowAt(CTableData& table, int gridRow)
{
    if (gridRow <= 0 || !table.GetRowSet()) return nullptr;
    const CTRowSet& rows = *table.GetRowSet();
    const int index = table.GetView().GetRowIndex(gridRow - 1);
    return index >= 0 && index < rows.GetCount() ? rows.GetRow(index) : nullptr;
}

// The grid row a table row is shown on; 0 when the window's row view leaves it out.
inline int GridRowOf(CTableData& table, const CTRow* row)
{
    if (!row || !table.GetRowSet()) return 0;
    const CTRowSetView& view = table.GetView();
    int line = table.GetRowSet()->GetRowPosition(row);
    if (line < 0) return 0;
    if (view.GetMode() == CTRowSetView::kLastN) {
        const int shift = table.GetRowSet()->GetCount() - view.GetLimit();
        if (shift > 0) line -= shift;
    } else if (view.GetMode() == CTRowSetView::kFirstN && line >= view.GetLimit()) {
        return 0;
    }
    return line >= 0 ? line + 1 : 0;
}

// Whether an order book's row stands on the buy side: its "Bid" is not "-".
inline bool IsBookBuyRow(const CTRow& row)
{
    const std::string* bid = row.GetTextByName("Bid");
    return !bid || *bid != "-";
}

// The key of an order book's row: its price and side (BookLevelKey).
inline std::string BookLevelKeyOf(const CTRow& row)
{
    return BookLevelKey(row.GetDisplayTextByName("Price"), IsBookBuyRow(row));
}

// Whether an order book's row has that level key (BookLevelKeyOf(row) ==
// levelKey). A search through a book asks it of every row on every merge:
// the side is compared first, and the price is formatted only for rows on
// the key's side, with no key built.
inline bool IsBookLevel(const CTRow& row, std::string_view levelKey)
{
    const std::string_view side = IsBookBuyRow(row) ? "B " : "S ";
    if (!levelKey.starts_with(side)) return false;
    std::string price;
    row.GetDisplayTextByName(price, "Price");
    return levelKey.substr(side.size()) == price;
}

// The row of an order book with that level key; null when none has it.
inline const CTRow* BookLevel(const CTRowSet& book, std::string_view levelKey)
{
    for (int line = 0; line < book.GetCount(); ++line) {
        const CTRow* row = book.GetSortedRowPtr(line);
        if (row && IsBookLevel(*row, levelKey)) return row;
    }
    return nullptr;
}

// Finds the picked row; the caller holds the table's rows lock, and acts on
// the row under the same hold. A row counts only while the window shows it
// (inside its row view, its mark not cleared by a filter), as the table
// stands now, whatever the grid showed at its last refresh.
inline PickedRow FindPicked(CTableData& table, const RowPick& pick)
{
    const CTRowSet* rows = table.GetRowSet();
    if (!rows || pick.Empty()) return {};
    const CTRow* row = pick.by == RowPick::By::Key ? rows->FindRow(pick.text) : BookLevel(*rows, pick.text);
    const int gridRow = GridRowOf(table, row);
    if (gridRow <= 0 || row->GetMark() == 0) return {};
    return {row, gridRow};
}

// The row of a key while the window shows it, as FindPicked finds it,
// without the grid row it is on: a view of every row shows each row whose
// mark a filter did not clear, at no cost for its line.
inline const CTRow* ShownRowOfKey(CTableData& table, const std::string& key)
{
    const CTRowSet* rows = table.GetRowSet();
    const CTRow* row = rows && !key.empty() ? rows->FindRow(key) : nullptr;
    if (!row || row->GetMark() == 0) return nullptr;
    return table.GetView().GetMode() == CTRowSetView::kAll || GridRowOf(table, row) > 0 ? row : nullptr;
}

// The column of the order's number in an orders table ("ETC_ORDERNO", else
// "ORDERNO", else the derivatives tables' "ID_ORD"); -1 for a table without one.
inline int OrderNumberColumn(const CTHeader& header)
{
    for (const char* name : {"ETC_ORDERNO", "ORDERNO", "ID_ORD"})
        if (const int column = header.FindColumn(name); column >= 0) return column;
    return -1;
}

// The number of the order in a row of an orders table, trimmed; empty for a
// table without one. `column`: OrderNumberColumn of its header, for many rows.
inline std::string OrderNumberOf(const CTRow& row, int column)
{
    return column >= 0 && column < row.GetColumnCount() ? Trim(row.GetText(column)) : std::string();
}
inline std::string OrderNumberOf(const CTRow& row) { return OrderNumberOf(row, OrderNumberColumn(row.GetHeader())); }

// A cell formatted as its column says; normalized: the form filters compare
// (the shown name of a decoded board or code). Empty for a missing column or cell.
inline std::string FormattedCell(const CTRow& row, int column, bool normalized)
{
    std::string out;
    if (const CTField* f = column >= 0 ? row.FindField(column) : nullptr) f->Format(out, normalized);
    return out;
}

// A board or code cell as the instrument reference keys it: the stored code
// padded to `width`, whatever name the window shows for it. Empty for a
// missing column.
inline std::string CodeCell(const CTRow& row, int column, int width)
{
    if (column < 0 || column >= row.GetHeader().GetColumnCount()) return {};
    return PadRight(Trim(row.GetText(column)), width);
}

}  // namespace kestra::tablewindows

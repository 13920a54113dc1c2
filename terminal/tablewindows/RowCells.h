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

namespace kestra::tablewindows {

// The column whose name matches, ignoring case; -1 when there is none.
inline int FindNoCase(const CTHeader& header, std::string_view name)
{
    for (int i = 0; i < header.GetColumnCount(); ++i)
        if (cp1251::EqualNoCase(header.GetColumnName(i), name)) return i;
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

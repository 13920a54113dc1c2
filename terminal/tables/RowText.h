// A cell's stored text looked up by column name, for code that treats a
// missing column as an empty cell.
#pragma once
#include <string>
#include <string_view>

#include "terminal/tables/CTRow.h"

namespace kestra::tables {

// The stored text of the row's cell in `column`; empty when the table has
// no such column.
inline std::string CellText(const CTRow& row, std::string_view column)
{
    const std::string* text = row.GetTextByName(column);
    return text ? *text : std::string();
}

}  // namespace kestra::tables

// Which row of a table window a command acts on.
#pragma once
#include <string>
#include <utility>

class CTRow;

namespace kestra::tablewindows {

// The row a command acts on: the row shown on a grid row (the grid's focus or
// selection), or, for a command chosen from a pop-up menu, the row the right
// click took, named by its key (an order book's level by its price). A row
// named so is found again in the table as it is when the command runs, never
// by the number of the line it stood on: updates merged meanwhile move rows.
struct RowPick {
    enum class By { GridRow, Key, BookPrice };
    By by = By::GridRow;
    int gridRow = 0;   // By::GridRow; 0: no row
    std::string text;  // the key, or the price's display text

    static RowPick OnGridRow(int gridRow) { return {By::GridRow, gridRow, {}}; }
    static RowPick OfKey(std::string key) { return {By::Key, 0, std::move(key)}; }
    static RowPick AtPrice(std::string price) { return {By::BookPrice, 0, std::move(price)}; }
};

// A picked row as the table holds it now, with the grid row it is shown on.
struct PickedRow {
    const CTRow* row = nullptr;
    int gridRow = 0;
};

}  // namespace kestra::tablewindows

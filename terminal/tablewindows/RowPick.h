// Which row of a table window a command acts on.
#pragma once
#include <string>
#include <utility>

class CTRow;

namespace kestra::tablewindows {

// The row a command acts on, named by its key (an order book's level by its
// price and side): the row the trader put the focus or the selection on, which the
// grid holds by key, or the row a pop-up menu was opened on. A row named so
// is found again in the table as it is when the command runs, never by the
// number of the line it stood on: updates merged meanwhile move rows. A pick
// of no row (a grid without a focus row, a row whose table names its rows by
// no key) finds nothing.
struct RowPick {
    enum class By { None, Key, BookLevel };
    By by = By::None;
    std::string text;  // the key, or the level's key (BookLevelKey)

    static RowPick OfKey(std::string key) { return key.empty() ? RowPick{} : RowPick{By::Key, std::move(key)}; }
    static RowPick AtLevel(std::string levelKey)
    {
        return levelKey.empty() ? RowPick{} : RowPick{By::BookLevel, std::move(levelKey)};
    }
    bool Empty() const { return by == By::None; }
};

// An order book's level named by its price (display text) and its side: a
// crossed book, an auction's, has a bid and an offer at one price, and the
// two are two rows. The side is the buy side when the row's "Bid" is not
// "-".
inline std::string BookLevelKey(const std::string& price, bool buy) { return (buy ? "B " : "S ") + price; }

// A picked row as the table holds it now, with the grid row it is shown on.
struct PickedRow {
    const CTRow* row = nullptr;
    int gridRow = 0;
};

}  // namespace kestra::tablewindows

// The decisions of a table window that need no window: the header sort cycle,
// the title with its row counts, the steps that centre an order book, the
// size of a new order book's frame, the next match of a grid search and the
// day count of the history-interval dialog. The windows apply them.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/CTRowSet.h"

namespace kestra::tablewindows {

// What a table window starts with when its settings hold nothing for it.
struct TableWindowDefaults {
    std::string templateName;  // "BID" for order books, else "TBL"
    bool autoScroll = false;
    int autoScrollType = 1;
    int fixedRows = 1;
    bool resizeTable = false;
    bool operator==(const TableWindowDefaults&) const = default;
};
TableWindowDefaults DefaultsFor(std::string_view tableName);

// A double click on the header of `clicked` (a header column index): with
// the table sorted by that column alone, ascending turns descending and
// descending turns unsorted; any other click sorts by the column ascending.
std::vector<SSortColInfo> NextHeaderSort(const std::vector<SSortColInfo>& current, int clicked);

// What the title is built from; `shown` is the number of data rows the grid
// shows (hidden rows left out), absent before the grid exists.
struct TitleCounts {
    int total = 0;      // rows of the row set
    int fixedRows = 1;  // the grid's fixed rows, the header row included
    std::optional<int> shown;
};
// "%s [%d]" or "%s [%d из %d]" (shown, total), the name alone without the
// row count; the history tables get " за %s дней" with their day count.
std::string TableTitle(std::string_view displayName, bool showRowCount, const TitleCounts& counts,
                       std::string_view tableName = {}, std::string_view historyDays = {});

// One-line scroll steps that bring the order book's boundary row `target`
// (a grid row, the header being row 0) to the middle of the visible rows
// first..last: positive down, negative up, 0 when it is there already or
// when the target is not below the first data row.
int OrderBookScrollSteps(int target, int firstVisible, int lastVisible);

// A new order book's frame of exactly 300 x 200 grows to 395 high and 390
// wide with five visible columns, else 148 wide; other sizes stay.
struct FrameSize {
    int width = 0;
    int height = 0;
    bool operator==(const FrameSize&) const = default;
};
std::optional<FrameSize> OrderBookFrameSize(FrameSize now, int visibleColumns);

// Columns fitted to `available` pixels: each gets available x base / (sum of
// the bases), at least 15. None is made narrower than its `need` (its widest
// value): such a column gets its need and the others share what is left in
// the same proportion; when even the needs do not fit, every column gets its
// need and the grid scrolls.
std::vector<int> FitColumnWidths(const std::vector<int>& base, const std::vector<int>& need, int available);

// "Упорядочить окна вертикально": `count` windows in a client area of that
// size, as the MDI frame tiles them vertically: floor(sqrt(count)) rows in
// count / rows columns, left to right, each column filled top down, the
// last column taking the windows that remain; equal widths and, within a
// column, equal heights. Rectangles as x, y, width, height.
struct TileRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const TileRect&) const = default;
};
std::vector<TileRect> VerticalTileLayout(int clientWidth, int clientHeight, int count);

// Grid search: a cell of the grid (rows include the header row 0).
struct GridCell {
    int row = -1;
    int column = -1;
    bool operator==(const GridCell&) const = default;
};
// The next cell after `focus` whose text, upper-cased, holds the upper-cased
// `text`: on the focus row from the next column, then the following rows;
// when nothing matched and the search started below row 1, once more from
// row 1. Without a focus cell the search starts at the first data row (1, 0).
std::optional<GridCell> FindNextCell(int rows, int columns, GridCell focus, std::string_view text,
                                     const std::function<std::string(int row, int column)>& cellText);

// The history dialog's start value: 5 for a count of 0 or less.
int InitialHistoryDays(int days);
// Whole days between the picked time and now (seconds / 3600 / 24,
// truncated towards zero).
int HistoryDaysSince(std::int64_t nowSeconds, std::int64_t pickedSeconds);
// What the caller sends: the days the dialog gave, a text that is no number
// and 0 giving 0; a date ahead of now gives no days back either, 0.
int HistoryDaysToSend(int days);

}  // namespace kestra::tablewindows

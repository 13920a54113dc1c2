/*
 * Calculates what table windows need to decide: defaults, sort order, titles, sizes, tiling, the
 * next search match and history days. Each function works from its arguments alone and keeps
 * nothing between calls, so they can be called in any order. FindNextCell reaches the cells only
 * through its callback, which leaves locking to the caller; the grid search dialog wraps the whole
 * call in one look at the model.
 */
#include "terminal/tablewindows/TableWindowRules.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"

namespace kestra::tablewindows {

TableWindowDefaults DefaultsFor(std::string_view name)
{
    // The bare name "BID" is not a book; at least one more character must follow it.
    const bool book = name.size() >= 4 && name.starts_with("BID");
    TableWindowDefaults d;
    d.templateName = book ? "BID" : "TBL";
    d.autoScroll = name.size() > 3 && (book || name == "!LOG!" || name.find("DEALS") != std::string_view::npos ||
                                       name.find("TRADES") != std::string_view::npos || name == "MESSAGES");
    d.autoScrollType = book ? 0 : 1;
    d.fixedRows = book ? 2 : 1;
    d.resizeTable = book;
    return d;
}

// Clicks on one column go from ascending to descending to unsorted. Another column, or a sort over
// several columns, starts again at ascending on the clicked one.
std::vector<SSortColInfo> NextHeaderSort(const std::vector<SSortColInfo>& current, int clicked)
{
    if (current.size() == 1 && current.front().column == clicked) {
        if (current.front().ascending) return {{clicked, 0}};
        return {};
    }
    return {{clicked, 1}};
}

std::string TableTitle(std::string_view displayName, bool showRowCount, const TitleCounts& counts,
                       std::string_view tableName, std::string_view historyDays)
{
    std::string title(displayName);
    if (showRowCount) {
        if (!counts.shown) {
            title += FormatStr(" [%d]", counts.total);
        } else {
            // fixedRows counts the header line, so 2 means one fixed data row, which is left out
            // of both numbers: 11 shown of 51 reads as 10 of 50. Equal numbers are printed once.
            const int fixedData = counts.fixedRows > 0 ? counts.fixedRows - 1 : 0;
            const int shown = std::max(0, *counts.shown - fixedData);
            const int total = std::max(0, counts.total - fixedData);
            title += shown == total ? FormatStr(" [%d]", total)
                                    : FormatStr(" [%d ", shown) + W("из") + FormatStr(" %d]", total);
        }
    }
    if (tableName == "HISTORDERS" || tableName == "HISTDEALS") {
        title += W(" за ");
        title += historyDays;
        title += W(" дней");
    }
    return title;
}

int OrderBookScrollSteps(int target, int firstVisible, int lastVisible)
{
    if (target <= 1) return 0;
    // Counts from the middle of the visible range: with rows 10 to 20 the centre is 16, so target
    // 30 gives 14 steps and target 12 gives -4.
    const int centre = firstVisible + 1 + (lastVisible - firstVisible) / 2;
    return target - centre;
}

std::optional<FrameSize> OrderBookFrameSize(FrameSize now, int visibleColumns)
{
    // Only a frame of exactly 300 by 200 gets a new size; any other is left as it is.
    if (now.width != 300 || now.height != 200) return std::nullopt;
    return FrameSize{visibleColumns == 5 ? 390 : 148, 395};
}

// Shares the width in proportion to base, pins each column that falls short of its need, and
// shares the rest again. Base 100, 100, 100 with needs 20, 150, 20 in 300 first gives 100 each;
// the middle is pinned at 150 and the others get 75. Every further round pins at least one more
// column, so the loop ends.
std::vector<int> FitColumnWidths(const std::vector<int>& base, const std::vector<int>& need, int available)
{
    constexpr int kNarrowest = 15;
    const std::size_t n = base.size();
    std::vector<char> pinned(n, 0);
    std::vector<int> out(n, kNarrowest);
    for (;;) {
        long long left = available;
        double shared = 0;
        for (std::size_t c = 0; c < n; ++c) {
            if (pinned[c])
                left -= need[c];
            else
                shared += base[c];
        }
        bool pinnedMore = false;
        for (std::size_t c = 0; c < n; ++c) {
            if (pinned[c]) {
                out[c] = need[c];
                continue;
            }
            // Once pinned columns use up the space the share is 0 and the minimum applies, so the
            // total can exceed what is available.
            const double share = shared > 0 && left > 0 ? static_cast<double>(left) * base[c] / shared : 0;
            out[c] = std::max(kNarrowest, static_cast<int>(share));
            if (c < need.size() && out[c] < need[c]) pinned[c] = pinnedMore = true;
        }
        if (!pinnedMore) return out;
    }
}

std::vector<TileRect> VerticalTileLayout(int clientWidth, int clientHeight, int count)
{
    std::vector<TileRect> out;
    if (count <= 0) return out;
    int rows = 1;
    // Takes the largest row count whose square fits, so there are at least as many columns as rows
    // and the divisor below is not 0. Seven windows give 2 rows and 3 columns.
    while ((rows + 1) * (rows + 1) <= count)
        ++rows;
    const int columns = count / rows;
    const int width = clientWidth / columns;
    int placed = 0;
    for (int c = 0; c < columns; ++c) {
        // The last column takes the remainder: seven windows stand as 2, 2 and 3, the last three
        // being less tall.
        const int inColumn = c == columns - 1 ? count - placed : rows;
        const int height = clientHeight / inColumn;
        for (int r = 0; r < inColumn; ++r, ++placed)
            out.push_back({c * width, r * height, width, height});
    }
    return out;
}

std::optional<GridCell> FindNextCell(int rows, int columns, GridCell focus, std::string_view text,
                                     const std::function<std::string(int row, int column)>& cellText)
{
    const std::string wanted = cp1251::Upper(text);
    const auto scan = [&](int startRow, int startColumn) -> std::optional<GridCell> {
        for (int r = startRow; r < rows; ++r)
            for (int c = r == startRow ? startColumn : 0; c < columns; ++c)
                if (cp1251::Upper(cellText(r, c)).find(wanted) != std::string::npos) return GridCell{r, c};
        return std::nullopt;
    };
    // No focus cell: from the first data row; the header is not searched.
    const int startRow = focus.row < 0 ? 1 : focus.row;
    const int startColumn = focus.row < 0 ? 0 : focus.column + 1;
    if (auto found = scan(startRow, startColumn)) return found;
    // The second pass starts at the first data row and runs to the end, so it also covers the
    // focus cell: a sole match there is found again.
    if (startRow > 1) return scan(1, 0);
    return std::nullopt;
}

int InitialHistoryDays(int days) { return days <= 0 ? 5 : days; }

int HistoryDaysSince(std::int64_t nowSeconds, std::int64_t pickedSeconds)
{
    // Whole days, cut towards zero: 36 hours ago gives 1, and a moment 36 hours ahead gives -1,
    // which HistoryDaysToSend raises to 0.
    return static_cast<int>((nowSeconds - pickedSeconds) / 3600 / 24);
}

int HistoryDaysToSend(int days) { return std::max(0, days); }

}  // namespace kestra::tablewindows

// What a grid shows, as the grid asks for it: the visible columns in display
// order, the text and colours of one cell at a time, and the rows lock under
// which it reads. A table adapts its rows to this; the grid's Qt model
// (GridModel.h) adds the display rules.
#pragma once
#include "platform/ui/WinIds.h"
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace kestra::ui {

struct GridColumnInfo {
    std::string name;      // as the table names it
    std::string caption;   // Windows-1251
    int kind = 0;          // value kind: 1 to 5 are numbers, shown right-aligned
    bool flagged = false;  // shows an up or down arrow by the sign of its value
    int sortMarker = 0;    // first sort column: 1 ascending, -1 descending; else 0
};

enum class Highlight { Fore, Back };

// Colours of a cell: short-lived highlights with the time they were set, and
// lasting colours. CLR_NONE where there is none.
struct GridCellStyle {
    using TimePoint = std::chrono::steady_clock::time_point;
    ColorRef foreHighlight = CLR_NONE;
    TimePoint foreSince{};
    ColorRef backHighlight = CLR_NONE;
    TimePoint backSince{};
    ColorRef foreColor = CLR_NONE;
    ColorRef backColor = CLR_NONE;
};

class GridSource {
public:
    virtual ~GridSource() = default;

    // The rows lock. The grid holds it while it reads one cell; every call
    // below except MoveColumn is made with it held.
    virtual void LockRows() = 0;
    virtual void UnlockRows() = 0;

    virtual int RowCount() const = 0;
    // Visible columns; grid column c is the column at display position c.
    virtual int ColumnCount() const = 0;
    // Leading columns that stay fixed (not banded, not draggable).
    virtual int FixedColumnCount() const { return 0; }
    // Rows at the top that stay fixed, the header row counted: with 2 the
    // first row below the header is fixed too (not banded).
    virtual int FixedRowCount() const { return 1; }
    // Null when there is no column at that position. Valid while locked.
    virtual const GridColumnInfo* Column(int column) const = 0;
    // The display text; false when there is no row there.
    virtual bool CellText(int row, int column, std::string& text) const = 0;
    virtual bool CellStyle(int row, int column, GridCellStyle& style) const = 0;
    // Drops an expired highlight.
    virtual void ClearHighlight(int row, int column, Highlight which) = 0;

    // Quote colouring of bids tables: whether this is one, and whether a row
    // is a sell quote (nullopt when the table has no "Offer" column).
    virtual bool IsBidTable() const { return false; }
    virtual std::optional<bool> IsSellQuote(int row) const { return std::nullopt; }

    // Rows named by key: the grid holds its focus and selection by the keys
    // of their rows, so that a row keeps them wherever an update, a sort or
    // a reload moves it, and takes them with it when it leaves. The key of
    // the row on a line (below the header), empty when the source names that
    // row by no key (the grid then keeps it by its line); and the line
    // showing the row of a key now, -1 when none does.
    // Whether the source names rows by key at all; asked without the lock.
    virtual bool NamesRowsByKey() const { return false; }
    virtual std::string RowKey(int row) const { return {}; }
    virtual int RowOfKey(const std::string& key) const { return -1; }
    // The keys of the rows on the lines from `first` on, in line order,
    // until `f` returns false; a source that walks its lines at a constant
    // cost a line does so here (this one looks each line up).
    virtual void ForEachRowKey(int first, const std::function<bool(int row, const std::string& key)>& f) const
    {
        for (int row = std::max(first, 0); row < RowCount(); ++row)
            if (!f(row, RowKey(row))) return;
    }

    // Moves the visible column at display position `from` to `to`, the
    // others keeping their order; takes the rows lock itself and tells the
    // table's windows. False when nothing moved.
    virtual bool MoveColumn(int from, int to) = 0;
};

// Holds a source's rows lock for a scope.
class RowsLock {
public:
    explicit RowsLock(GridSource& s) : source_(s) { source_.LockRows(); }
    ~RowsLock() { source_.UnlockRows(); }
    RowsLock(const RowsLock&) = delete;
    RowsLock& operator=(const RowsLock&) = delete;

private:
    GridSource& source_;
};

}  // namespace kestra::ui

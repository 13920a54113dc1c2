// A server table as its grid sees it: the lines of a CTRowSetView, the
// visible columns of its header in display order, row highlights and lasting
// colours, read under the table's rows lock; column moves go back into the
// header. Texts stay Windows-1251 here (the grid model converts them).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/GridSource.h"

class CTableProcess;
class CTRowSetView;
class CTRow;
class CTColumn;

namespace kestra::tablewindows {

class TableGridSource : public ui::GridSource {
public:
    // Neither is owned; both outlive the source. The view's rows are the
    // table's, guarded by its rows lock.
    TableGridSource(CTableProcess& table, CTRowSetView& view);

    // The grid's current column widths by display position, read before a
    // dropped column is moved so that the table keeps them with its columns.
    void SetColumnWidths(std::function<std::vector<int>()> widths) { widths_ = std::move(widths); }
    // Called after a column moved (outside the rows lock), so the window can
    // save its column layout.
    void SetLayoutChanged(std::function<void()> changed) { layoutChanged_ = std::move(changed); }

    void LockRows() override;
    void UnlockRows() override;
    int RowCount() const override;
    // Reads the visible columns of the header again: the model calls this when
    // it refreshes, after the table told its windows that it changed.
    int ColumnCount() const override;
    int FixedColumnCount() const override;
    int FixedRowCount() const override;
    const ui::GridColumnInfo* Column(int column) const override;
    bool CellText(int row, int column, std::string& text) const override;
    bool CellStyle(int row, int column, ui::GridCellStyle& style) const override;
    void ClearHighlight(int row, int column, ui::Highlight which) override;
    bool IsBidTable() const override;
    std::optional<bool> IsSellQuote(int row) const override;
    bool MoveColumn(int from, int to) override;
    // A row is named by its key; an order book's level by its price and
    // side (the book is rebuilt at each update, its levels move as prices
    // do, and a crossed book has a bid and an offer at one price). A
    // table cleared before each update whose rows have no key columns names
    // its rows by no key: nothing tells one update's row from the next.
    bool NamesRowsByKey() const override { return true; }
    std::string RowKey(int row) const override;
    int RowOfKey(const std::string& key) const override;
    // The lines in the table's order, at a constant cost a line.
    void ForEachRowKey(int first, const std::function<bool(int row, const std::string& key)>& f) const override;

private:
    struct ShownColumn {
        ui::GridColumnInfo info;
        int index = -1;                    // in the header
        const CTColumn* column = nullptr;  // to notice a header rebuilt since
    };

    // Under the rows lock.
    void ReadColumns() const;
    int HeaderIndex(int column) const;
    CTRow* RowOnLine(int line) const;
    // The line a row of the table is on; -1 when the row view leaves it out.
    int LineOf(const CTRow* row) const;

public:
    // Whether the table's rows are named by their keys (else by their lines).
    bool RowsHaveKeys() const;

private:
    CTableProcess& table_;
    CTRowSetView& view_;
    std::function<std::vector<int>()> widths_;
    std::function<void()> layoutChanged_;
    // Read on the grid's thread only, rebuilt under the rows lock.
    mutable std::vector<ShownColumn> columns_;
    mutable int offerColumn_ = -1;
    // The row of the last line asked for; valid only while the lock is held.
    mutable int lastLine_ = -1;
    mutable CTRow* lastRow_ = nullptr;
};

}  // namespace kestra::tablewindows

// An in-memory GridSource for tests and benchmarks: columns, rows of texts,
// per-cell styles, a rows lock that records how long it was held, and column
// moves recorded in a display order.
#pragma once
#include "platform/ui/GridSource.h"
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <vector>

namespace kestra::ui::testing {

class FakeGridSource : public GridSource {
public:
    FakeGridSource(std::vector<GridColumnInfo> columns, std::vector<std::vector<std::string>> rows);

    void LockRows() override;
    void UnlockRows() override;
    int RowCount() const override { return static_cast<int>(rows_.size()); }
    int ColumnCount() const override { return static_cast<int>(order_.size()); }
    int FixedColumnCount() const override { return fixedColumns; }
    int FixedRowCount() const override { return fixedRows; }
    const GridColumnInfo* Column(int column) const override;
    bool CellText(int row, int column, std::string& text) const override;
    bool CellStyle(int row, int column, GridCellStyle& style) const override;
    void ClearHighlight(int row, int column, Highlight which) override;
    bool IsBidTable() const override { return bidTable; }
    std::optional<bool> IsSellQuote(int row) const override;
    bool MoveColumn(int from, int to) override;
    // Rows are named by the text of their cell in `keyColumn` (-1: no keys).
    bool NamesRowsByKey() const override { return keyColumn >= 0; }
    std::string RowKey(int row) const override;
    int RowOfKey(const std::string& key) const override;

    // Set-up (call without the lock held, before the grid reads).
    int fixedColumns = 0;
    int fixedRows = 1;
    bool bidTable = false;
    int keyColumn = -1;  // physical
    void SetStyle(int row, int physicalColumn, GridCellStyle style);
    GridCellStyle Style(int row, int physicalColumn) const;

    // Other columns, as a table whose header was read again.
    void SetColumns(std::vector<GridColumnInfo> columns);
    // Changes rows under the rows lock, as a merging thread does.
    template <class F>
    void Mutate(F f)
    {
        std::lock_guard lock(mutex_);
        f(rows_);
    }

    // Physical column index at each display position.
    std::vector<int> Order() const;
    int Moves() const { return moves_; }
    // Total time the lock was held, and how often it was taken.
    std::chrono::nanoseconds HeldFor() const { return std::chrono::nanoseconds(heldNs_.load()); }
    long Locks() const { return locks_.load(); }
    void ResetLockStats();

private:
    int Physical(int column) const;

    std::mutex mutex_;  // the rows lock: guards rows_, order_ and styles_
    std::vector<GridColumnInfo> columns_;
    std::vector<std::vector<std::string>> rows_;
    std::vector<int> order_;
    std::map<std::pair<int, int>, GridCellStyle> styles_;
    int moves_ = 0;
    std::chrono::steady_clock::time_point lockedAt_;
    std::atomic<long long> heldNs_{0};
    std::atomic<long> locks_{0};
};

}  // namespace kestra::ui::testing

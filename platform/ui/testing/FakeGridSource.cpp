/*
 * Keeps a grid's columns, rows and cell styles in memory, with the displayed order of the columns
 * in a list of its own. order_ holds, for each displayed position, the index into columns_ and
 * into a row's cells, so a move changes that list and leaves the data alone. Styles are keyed by
 * row and physical index and so follow their column. MoveColumn, SetStyle and SetColumns take the
 * same mutex that LockRows() holds until UnlockRows(), which also adds up how long it was held.
 */
#include "platform/ui/testing/FakeGridSource.h"

#include "platform/ui/GridRules.h"

namespace kestra::ui::testing {

FakeGridSource::FakeGridSource(std::vector<GridColumnInfo> columns, std::vector<std::vector<std::string>> rows)
    : columns_(std::move(columns)), rows_(std::move(rows))
{
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i)
        order_.push_back(i);
}

void FakeGridSource::LockRows()
{
    mutex_.lock();
    // Taken once the mutex is held, so time spent waiting for it does not count.
    lockedAt_ = std::chrono::steady_clock::now();
}

void FakeGridSource::UnlockRows()
{
    auto held = std::chrono::steady_clock::now() - lockedAt_;
    heldNs_ += std::chrono::duration_cast<std::chrono::nanoseconds>(held).count();
    ++locks_;
    mutex_.unlock();
}

// With order_ {2, 0, 1}, displayed column 0 is physical column 2; a position outside the order
// gives -1.
int FakeGridSource::Physical(int column) const
{
    if (column < 0 || column >= static_cast<int>(order_.size())) return -1;
    return order_[static_cast<std::size_t>(column)];
}

const GridColumnInfo* FakeGridSource::Column(int column) const
{
    int p = Physical(column);
    return p < 0 ? nullptr : &columns_[static_cast<std::size_t>(p)];
}

bool FakeGridSource::CellText(int row, int column, std::string& text) const
{
    int p = Physical(column);
    if (p < 0 || row < 0 || row >= static_cast<int>(rows_.size())) return false;
    const auto& cells = rows_[static_cast<std::size_t>(row)];
    // A row may be shorter than the columns: a missing cell reads as empty text and still counts
    // as found.
    text = p < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(p)] : std::string();
    return true;
}

bool FakeGridSource::CellStyle(int row, int column, GridCellStyle& style) const
{
    auto it = styles_.find({row, Physical(column)});
    if (it == styles_.end()) return false;
    style = it->second;
    return true;
}

void FakeGridSource::ClearHighlight(int row, int column, Highlight which)
{
    auto it = styles_.find({row, Physical(column)});
    if (it == styles_.end()) return;
    (which == Highlight::Fore ? it->second.foreHighlight : it->second.backHighlight) = CLR_NONE;
}

std::optional<bool> FakeGridSource::IsSellQuote(int row) const
{
    // Looked up among the physical columns, so moving columns does not change the answer: "-"
    // gives false, other text true.
    for (std::size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].name == "Offer") return rows_[static_cast<std::size_t>(row)][c] != "-";
    return std::nullopt;
}

bool FakeGridSource::MoveColumn(int from, int to)
{
    std::lock_guard lock(mutex_);
    int n = static_cast<int>(order_.size());
    if (from < 0 || to < 0 || from >= n || to >= n || from == to) return false;
    MoveEntry(order_, static_cast<std::size_t>(from), static_cast<std::size_t>(to));
    ++moves_;
    return true;
}

void FakeGridSource::SetStyle(int row, int physicalColumn, GridCellStyle style)
{
    std::lock_guard lock(mutex_);
    styles_[{row, physicalColumn}] = style;
}

GridCellStyle FakeGridSource::Style(int row, int physicalColumn) const
{
    auto it = styles_.find({row, physicalColumn});
    return it == styles_.end() ? GridCellStyle{} : it->second;
}

std::vector<int> FakeGridSource::Order() const { return order_; }

void FakeGridSource::ResetLockStats()
{
    heldNs_ = 0;
    locks_ = 0;
}

void FakeGridSource::SetColumns(std::vector<GridColumnInfo> columns)
{
    std::lock_guard lock(mutex_);
    columns_ = std::move(columns);
    // Earlier moves are dropped, since the old order may point past the new columns; rows and
    // styles stay.
    order_.clear();
    for (int i = 0; i < static_cast<int>(columns_.size()); ++i)
        order_.push_back(i);
}

std::string FakeGridSource::RowKey(int row) const
{
    if (keyColumn < 0 || row < 0 || row >= static_cast<int>(rows_.size())) return {};
    const auto& cells = rows_[static_cast<std::size_t>(row)];
    return keyColumn < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(keyColumn)] : std::string();
}

int FakeGridSource::RowOfKey(const std::string& key) const
{
    // The first of several equal keys wins; a negative keyColumn ends the loop at once and gives
    // -1.
    for (int row = 0; keyColumn >= 0 && row < static_cast<int>(rows_.size()); ++row)
        if (RowKey(row) == key) return row;
    return -1;
}

}  // namespace kestra::ui::testing

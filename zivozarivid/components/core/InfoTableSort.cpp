// Sorting of the table: full sorts by up to five columns, the placement of
// appended rows, the sort list while columns move, and the specialised filling
// in which only some columns keep their texts in the cells.
#include <algorithm>
#include <cstdio>

#include "platform/AtomicFile.h"
#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "zivozarivid/components/core/InfoTableModel.h"
#include "zivozarivid/components/core/MoneyType.h"
#include "zivozarivid/components/core/Quicksorts.h"

namespace kestra::components {

namespace {

// SORT drops the columns beyond this number, and the shortened list is also what sortList_ keeps.
constexpr std::size_t kMaxSortColumns = 5;

template <class K>
K Parsed(const std::string& text)
{
    K k;
    k.SetStr(text.c_str());
    return k;
}

// The one order of two cell texts of a column: the full sort, the runs of
// equal keys and the placement of appended rows all use it.
int CompareSortValues(TColStyle style, const std::string& a, const std::string& b)
{
    // Needs only operator< of the type: two values are equal when neither is less.
    const auto order = [](const auto& x, const auto& y) { return x < y ? -1 : y < x ? 1 : 0; };
    switch (style) {
    case csFixed: return order(Parsed<TKestraFixed>(a).ToFloat(), Parsed<TKestraFixed>(b).ToFloat());
    case csDate: return order(Parsed<TKestraDate>(a), Parsed<TKestraDate>(b));
    case csTime: return order(Parsed<TKestraTime>(a), Parsed<TKestraTime>(b));
    case csDateTime: return order(Parsed<TKestraDateTime>(a), Parsed<TKestraDateTime>(b));
    case csInteger: return order(Parsed<TKestraInt>(a), Parsed<TKestraInt>(b));
    case csBOOL: return order(Parsed<TKestraBool>(a), Parsed<TKestraBool>(b));
    default: {
        // Letter case makes no difference, so texts differing only in case form one run of equal
        // keys and the next sort column decides their order.
        const int c = CompareTextNoCase(a.c_str(), b.c_str());
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    }
}

// The overloads give the differently named routines one name, so that the template SortSlice finds
// the right one by the key type.
void QuickSort(TSortItem<char>* items, int n, bool asc) { QuickSortStrings(items, n, asc); }
void QuickSort(TSortItem<TKestraFixed>* items, int n, bool asc) { QuickSortFixed(items, n, asc); }
void QuickSort(TSortItem<TKestraDate>* items, int n, bool asc) { QuickSortDate(items, n, asc); }
void QuickSort(TSortItem<TKestraTime>* items, int n, bool asc) { QuickSortTime(items, n, asc); }
void QuickSort(TSortItem<TKestraDateTime>* items, int n, bool asc) { QuickSortDateTime(items, n, asc); }
void QuickSort(TSortItem<TKestraInt>* items, int n, bool asc) { QuickSortInteger(items, n, asc); }
void QuickSort(TSortItem<TKestraBool>* items, int n, bool asc) { QuickSortBool(items, n, asc); }

// The reference is to the first character of a whole text, so taking its address gives the string
// back. Passing the char by value would break this.
bool SameKey(const char& a, const char& b) { return CompareTextNoCase(&a, &b) == 0; }
bool SameKey(const TKestraFixed& a, const TKestraFixed& b) { return a.ToFloat() == b.ToFloat(); }
template <class K>
bool SameKey(const K& a, const K& b)
{
    return a == b;
}

bool Contains(const TSortedIntVector& set, int v)
{
    // The place given by Find can be past the end or belong to another value, so both are checked
    // before it is used.
    const int at = set.Find(v);
    return at < set.Count() && set[at] == v;
}

void Remove(TSortedIntVector& set, int v)
{
    const int at = set.Find(v);
    if (at < set.Count() && set[at] == v) set.Delete(at);
}

}  // namespace

// ---- full sorts ----------------------------------------------------------------------

void TInfoTableModel::SORT(const std::vector<int>& columns)
{
    if (columns.empty()) return;
    std::vector<int> list(columns.begin(), columns.begin() + std::min(columns.size(), kMaxSortColumns));
    sortList_ = list;
    for (int c : list)
        if (c < 0 || c >= GetColsCount())
            throw EInfoTableExcept(W("Таблица не может быть отсортирована,\n т.к. столбца №%d не существует!").c_str(),
                                   c);
    // Has to come before sorting: with specialised filling it puts the texts of the new sort
    // columns into the cells, and SortColumn takes its keys from those texts.
    SortedColumnsArrayChanged();
    running_ = list;
    levels_ = static_cast<int>(list.size()) - 1;
    level_ = 0;
    directionOverride_ = 0;
    if (rows_.empty()) return;
    // Only inside this pair does SortColumn go on to the next columns of running_; a call from
    // elsewhere sorts by its one column.
    multiLevel_ = true;
    SortColumn(list[0], 0, NoValue, NoValue);
    multiLevel_ = false;
    if (tableIndexes_) {
        std::vector<const void*> objects;
        // The indexes are filled from the rows in their new order, so this cannot move above the
        // sort.
        for (const auto& r : rows_)
            objects.push_back(r->Object);
        tableIndexes_->Fill(objects, Name);
    }
    for (auto& c : cols_)
        c->TitleCell.Bitmap = nullptr;
    // Only the first sort column carries the direction mark. ColumnDoubleClick compares with this
    // number to decide whether to turn the direction round.
    lastSortedCol_ = list[0];
    TCol& sorted = *cols_[static_cast<std::size_t>(lastSortedCol_)];
    sorted.TitleCell.Bitmap = TBitmapLoader::Instance().CellBitmap(sorted.StdOrder ? "ST_1" : "ST_2");
    RePaint();
}

namespace {

// Sorts rows[start .. start + count) by keys made once per row.
template <class K, class MakeKey>
std::vector<std::pair<int, int>> SortSlice(std::vector<std::unique_ptr<TRow>>& rows, int start, int count,
                                           bool ascending, const MakeKey& makeKey, std::vector<TSortItem<K>>& items)
{
    items = AllocSortItems<K>(count);
    for (int k = 0; k < count; ++k) {
        // Ownership passes to the items while sorting: the slots of the slice are empty until the
        // second loop puts the rows back, so makeKey must use the row it is given and not look it
        // up in rows. The keys are pointers and have to stay valid until the runs are found.
        TRow* row = rows[static_cast<std::size_t>(start + k)].release();
        items[static_cast<std::size_t>(k)].Row = row;
        items[static_cast<std::size_t>(k)].Key = makeKey(*row, k);
    }
    QuickSort(items.data(), count, ascending);
    for (int k = 0; k < count; ++k)
        rows[static_cast<std::size_t>(start + k)].reset(static_cast<TRow*>(items[static_cast<std::size_t>(k)].Row));
    // Runs of equal keys: (offset, length) of every run of two or more.
    std::vector<std::pair<int, int>> runs;
    // Sorted keys A A B C C C give the runs (0, 2) and (3, 3). Single rows are left out, as there
    // is nothing more to order in them.
    for (int k = 0; k < count;) {
        int e = k + 1;
        while (e < count && SameKey(*items[static_cast<std::size_t>(k)].Key, *items[static_cast<std::size_t>(e)].Key))
            ++e;
        if (e - k > 1) runs.emplace_back(k, e - k);
        k = e;
    }
    return runs;
}

}  // namespace

void TInfoTableModel::SortColumn(int position, int direction, int start, int count)
{
    if (position < 0 || position >= GetColsCount()) return;
    const TCol& col = *cols_[static_cast<std::size_t>(position)];
    // A direction above 0 means ascending, below 0 descending, and 0 takes the column's own
    // StdOrder.
    const bool ascending = direction > 0 || (direction == 0 && col.StdOrder);
    if (start == NoValue) start = 0;
    if (count == NoValue) count = GetRowsCount() - start;
    if (start < 0 || count <= 0 || start + count > GetRowsCount()) return;

    std::vector<std::pair<int, int>> runs;
    const auto typed = [&](auto tag) {
        using K = decltype(tag);
        // The keys are made at full size at once because the items keep pointers to them; a vector
        // that grew would leave those pointers hanging. The tag serves only to pass the type.
        std::vector<K> keys(static_cast<std::size_t>(count));
        std::vector<TSortItem<K>> items;
        runs = SortSlice<K>(
            rows_, start, count, ascending,
            [&](TRow& row, int k) {
                keys[static_cast<std::size_t>(k)].SetStr(row.Cell(position).Text.c_str());
                return &keys[static_cast<std::size_t>(k)];
            },
            items);
    };
    switch (col.Style) {
    case csFixed: typed(TKestraFixed{}); break;
    case csDate: typed(TKestraDate{}); break;
    case csTime: typed(TKestraTime{}); break;
    case csDateTime: typed(TKestraDateTime{}); break;
    case csInteger: typed(TKestraInt{}); break;
    case csBOOL: typed(TKestraBool{}); break;
    default: {
        std::vector<TSortItem<char>> items;
        runs = SortSlice<char>(
            rows_, start, count, ascending, [&](TRow& row, int) { return row.Cell(position).Text.c_str(); }, items);
        break;
    }
    }
    if (!multiLevel_ || level_ >= levels_) return;
    // Only rows equal in this column are sorted by the next one, so the order already reached is
    // not disturbed and the sort need not be stable. Offsets count from start: a run (1, 3) in a
    // slice starting at 4 becomes rows 5 to 7. level_ is put back so that the next run uses the
    // same column.
    for (const auto& [offset, length] : runs) {
        ++level_;
        SortColumn(running_[static_cast<std::size_t>(level_)], directionOverride_, start + offset, length);
        --level_;
    }
}

void TInfoTableModel::AddColElement(int position)
{
    // Removing first keeps a column in the list only once: adding 1 to {3, 1} gives {1, 3}, with
    // the newest column as the main one.
    DelColElement(position);
    sortList_.insert(sortList_.begin(), position);
}

void TInfoTableModel::DelColElement(int position)
{
    const auto it = std::find(sortList_.begin(), sortList_.end(), position);
    if (it != sortList_.end()) sortList_.erase(it);
}

void TInfoTableModel::DisableSort()
{
    for (auto& c : cols_)
        c->TitleCell.Bitmap = nullptr;
    sortList_.clear();
    // With the list now empty, this drops the texts that were kept only for sorting. The rows
    // themselves stay in their present order.
    SortedColumnsArrayChanged();
    RePaint();
}

void TInfoTableModel::ColumnDoubleClick(int position)
{
    if (position < 0 || position >= GetColsCount())
        throw EInfoTableExcept(W("НЕДОПУСТИМЫЙ ИНДЕКС!!!\nN = ") + std::to_string(position));
    TCol& col = *cols_[static_cast<std::size_t>(position)];
    if (!col.Sortable) return;
    // The first double click on another column uses the direction it already has; only a repeated
    // one reverses it.
    if (position == lastSortedCol_) col.StdOrder = !col.StdOrder;
    // Reversing the direction leaves the set of sort columns the same, so this flag is what makes
    // SortedColumnsArrayChanged raise the event anyway.
    sortRequested_ = true;
    AddColElement(position);
    if (static_cast<int>(sortList_.size()) > GetColsCount()) sortList_.resize(static_cast<std::size_t>(GetColsCount()));
    while (!sortList_.empty() && (sortList_.back() < 0 || sortList_.back() >= GetColsCount()))
        sortList_.pop_back();
    SORT(std::vector<int>(sortList_));
}

void TInfoTableModel::ReSortWithCursoredRow()
{
    if (sortList_.empty()) {
        if (tableIndexes_) {
            std::vector<const void*> objects;
            for (const auto& r : rows_)
                objects.push_back(r->Object);
            tableIndexes_->Fill(objects, Name);
        }
        return;
    }
    const int c = cursor_;
    const bool visible = RowVisible(c);
    // The row is remembered by its address, since sorting changes its number but not the object.
    // Visibility is also taken before the sort, while the old row range still applies.
    const TRow* row = c >= 0 && c < GetRowsCount() ? rows_[static_cast<std::size_t>(c)].get() : nullptr;
    ReSort();
    if (!row) return;
    if (c < GetRowsCount() && rows_[static_cast<std::size_t>(c)].get() == row) {
        SetItemIndex(c);
        return;
    }
    const int n = RowNumber(row);
    if (n < 0) return;
    SetItemIndex(n);
    // The view follows the row only if it was in view before; otherwise the user's scroll position
    // is kept.
    if (visible) SetVisibleRow(n);
}

// ---- placement of appended rows -------------------------------------------------------

int TInfoTableModel::TestPos(const TRow& row, int low, int high, int column, int* equal)
{
    const TCol& col = *cols_[static_cast<std::size_t>(column)];
    const std::string& v = row.Cell(column).Text;
    const auto value = [&](int k) -> const std::string& {
        return rows_[static_cast<std::size_t>(k)]->Cell(column).Text;
    };
    const auto cmp = [&](const std::string& a, const std::string& b) { return CompareSortValues(col.Style, a, b); };
    const int high0 = high;
    // The range must already be sorted by this column. Equal values move high down, so the search
    // ends at the first of them: for 20 in 10, 20, 20, 30 the result is 1 with equal 2. For 40 it
    // is 3 and not 4, because one step at most is added after the loop; TestRowPosition makes the
    // last step itself.
    int m = (low + high) / 2;
    while (low != m) {
        const int c = cmp(v, value(m));
        if (col.StdOrder ? c <= 0 : c >= 0)
            high = m;
        else
            low = m;
        m = (low + high) / 2;
    }
    if (m <= high0 && (col.StdOrder ? cmp(value(m), v) < 0 : cmp(value(m), v) > 0)) ++m;
    int e = 0;
    for (int k = m; k <= high0 && cmp(value(k), v) == 0; ++k)
        ++e;
    if (equal) *equal = e;
    return m;
}

bool TInfoTableModel::CompareRowsBySortedArray(const TRow& a, const TRow& b)
{
    for (int c : sortList_) {
        if (c < 0 || c >= GetColsCount()) continue;
        const int r = CompareSortValues(cols_[static_cast<std::size_t>(c)]->Style, a.Cell(c).Text, b.Cell(c).Text);
        // Tells whether a stands before b in ascending order; StdOrder plays no part. Rows equal
        // in all columns give false both ways.
        if (r != 0) return r < 0;
    }
    return false;
}

int TInfoTableModel::TestRowPosition(int i)
{
    if (i < 0 || i >= GetRowsCount())
        throw EInfoTableExcept(W("TestRowPosition(%d): Не существует такой строки!").c_str(), i);
    // Row 0 has nothing before it to be compared with. For the others, rows 0 to i - 1 must
    // already be in sort order.
    if (sortList_.empty() || i == 0) return i;
    for (std::size_t k = 0; k < sortList_.size(); ++k)
        if (sortList_[k] < 0 || sortList_[k] >= GetColsCount()) {
            char text[200];
            std::snprintf(text, sizeof text,
                          W("TestRowPosition(%d), ARRAY[%d](столбец №%d)): Не существует такого столбца!").c_str(), i,
                          static_cast<int>(k), sortList_[k]);
            ShowError(text);
            return -1;
        }
    const TRow& row = *rows_[static_cast<std::size_t>(i)];
    // Whether the row goes after the one row left of its run: decided by the
    // first sort column in which the two differ, in that column's own
    // direction (the columns may be sorted in different directions).
    const auto goesAfter = [&](const TRow& placed, const TCol& level) {
        for (int c : sortList_) {
            const TCol& col = *cols_[static_cast<std::size_t>(c)];
            const int r = CompareSortValues(col.Style, placed.Cell(c).Text, row.Cell(c).Text);
            if (r != 0) return col.StdOrder ? r < 0 : r > 0;
        }
        // With no difference in any column the direction decides: the row goes before its equal
        // when ascending and after it when descending.
        return !level.StdOrder;
    };
    int low = 0, count = i, level = 0;
    const int levels = static_cast<int>(sortList_.size()) - 1;
    do {
        const int c = sortList_[static_cast<std::size_t>(level)];
        // Each level searches only the run of equals left by the one before. Placing (A, 5) among
        // (A, 1), (A, 2), (A, 3), (B, 1): the first column leaves rows 0 to 2, the second returns
        // 2 with no equals, and goesAfter steps past (A, 3) to 3. If several rows are equal on
        // every level, the new one goes before them.
        low = TestPos(row, low, low + count - 1, c, &count);
        if (count <= 1) {
            if (low < i && goesAfter(*rows_[static_cast<std::size_t>(low)], *cols_[static_cast<std::size_t>(c)])) ++low;
            count = 0;
        }
        ++level;
    } while (count > 1 && level <= levels);
    return std::min(low, i);
}

bool TInfoTableModel::ReSortWithAddedRows(int n)
{
    if (n < 0) throw EInfoTableExcept(W("ReSortWithAddedRows(%d): Количество не может быть отрицательным!").c_str(), n);
    if (n > GetRowsCount())
        throw EInfoTableExcept(
            W("ReSortWithAddedRows(%d): Количество не может быть больше количества имеющихся строк (%d) !").c_str(), n,
            GetRowsCount());
    if (n == 0) return false;
    if (n == GetRowsCount()) {
        ReSort();
        return true;
    }
    if (sortList_.empty()) return false;
    int shift = 0;
    bool changed = false;
    const int oldPos = vPos_;
    // The appended rows are placed one by one from the front, so the rows before i are in order
    // each time, as TestRowPosition requires.
    for (int i = GetRowsCount() - n; i < GetRowsCount(); ++i) {
        const bool w = RowVisible(i);
        const int p = TestRowPosition(i);
        if (p < 0) continue;
        if (p != i) {
            if (p < topRow_) {
                if (w) {
                    changed = true;
                } else {
                    // A row that lands above the view unseen pushes the visible rows down, so its
                    // height is collected and the row numbers move on. Two such rows of 20 at
                    // position 300 lead to 340, and the same rows stay on screen.
                    shift += rows_[static_cast<std::size_t>(i)]->GetHeight();
                    ++topRow_;
                    ++lastVisibleRow_;
                }
            } else if (!changed) {
                changed = w || p <= lastVisibleRow_;
            }
            // Takes row i to place p and moves rows p to i - 1 down by one, keeping their order.
            std::rotate(rows_.begin() + p, rows_.begin() + i, rows_.begin() + i + 1);
        } else if (!changed) {
            changed = w;
        }
    }
    if (shift != 0 && vBar_ > 0)
        SetVerticalPos(80, oldPos + shift);
    else if (changed)
        RePaint();
    return changed;
}

bool TInfoTableModel::SetVisibleRow(int i)
{
    if (i < 0 || i >= GetRowsCount()) return false;
    if (i >= topRow_ && i <= lastFullRow_) return false;
    int pos = vPos_;
    if (i < topRow_) {
        for (int k = i; k < topRow_; ++k)
            pos -= rows_[static_cast<std::size_t>(k)]->GetHeight();
    } else {
        // Scrolls just far enough for the row to become the last full one. With rows of 20,
        // lastFullRow_ 14 and i = 17, rows 14 to 16 add 60, which is three rows.
        for (int k = std::max(lastFullRow_, 0); k < i; ++k)
            pos += rows_[static_cast<std::size_t>(k)]->GetHeight();
    }
    SetVerticalPos(80, pos);
    return true;
}

// ---- columns that move ----------------------------------------------------------------------

void TInfoTableModel::BeginMoveColumns()
{
    if (cntMoveColumns_ == 0) {
        movedCopy_.clear();
        // sortList_ holds positions, which change when columns move, so the ColIndex of each is
        // kept instead. Only the outermost call does this; nested ones just count.
        for (int c : sortList_)
            movedCopy_.push_back(c >= 0 && c < GetColsCount() ? cols_[static_cast<std::size_t>(c)]->ColIndex : -1);
    }
    ++cntMoveColumns_;
}

void TInfoTableModel::EndMoveColumns()
{
    --cntMoveColumns_;
    if (cntMoveColumns_ < 0)
        throw std::runtime_error("EndMoveColumns(): cntMoveColumns = " + std::to_string(cntMoveColumns_));
    if (cntMoveColumns_ > 0) return;
    // Once the last of the nested calls has ended, each remembered ColIndex is turned into its new
    // position, with the order of the sort columns unchanged.
    for (std::size_t k = 0; k < sortList_.size() && k < movedCopy_.size(); ++k)
        sortList_[k] = GetColNumber(movedCopy_[k]);
}

// ---- specialised filling ----------------------------------------------------------------------

void TInfoTableModel::InitAsSpecializeFiled(const std::vector<int>& colIndexes)
{
    // The first call fixes the columns that keep their texts permanently; later calls change
    // nothing. Negative indexes are left out.
    if (partialFilling_) return;
    partialFilling_ = true;
    for (int ci : colIndexes)
        if (ci >= 0) {
            alwaysFilled_.Insert(ci);
            filled_.Insert(ci);
        }
}

void TInfoTableModel::SortedColumnAdded(int position)
{
    if (position < 0 || position >= GetColsCount()) return;
    const int ci = cols_[static_cast<std::size_t>(position)]->ColIndex;
    // Insert answers false for a column already in the set, so its texts are not filled twice.
    // Columns that are always filled have theirs already.
    if (ci < 0 || !sortedSet_.Insert(ci) || Contains(alwaysFilled_, ci)) return;
    filled_.Insert(ci);
    if (partialFilling_) FillColumnStrings(position);
}

void TInfoTableModel::SortedColumnDeleted(int position)
{
    if (position < 0 || position >= GetColsCount()) return;
    const int ci = cols_[static_cast<std::size_t>(position)]->ColIndex;
    if (ci < 0 || !Contains(sortedSet_, ci)) return;
    Remove(sortedSet_, ci);
    // A column that is always filled leaves only the sort set; its texts stay. For the others the
    // texts go as well, undoing SortedColumnAdded.
    if (Contains(alwaysFilled_, ci)) return;
    Remove(filled_, ci);
    if (partialFilling_) ClearColumnStrings(position);
}

void TInfoTableModel::SortedColumnsCleared()
{
    // Runs backwards because SortedColumnDeleted takes the entry out of the set being walked.
    for (int k = sortedSet_.Count() - 1; k >= 0; --k) {
        const int position = GetColNumber(sortedSet_[k]);
        if (position >= 0) SortedColumnDeleted(position);
    }
}

void TInfoTableModel::SortedColumnsArrayChanged()
{
    // Compares the columns of sortList_, by ColIndex, with those known so far, and treats only the
    // differences. Being sets, they ignore order: going from {1, 3} to {3, 1} is no change and
    // raises the event only through sortRequested_.
    TSortedIntVector now;
    for (int c : sortList_)
        if (c >= 0 && c < GetColsCount() && cols_[static_cast<std::size_t>(c)]->ColIndex >= 0)
            now.Insert(cols_[static_cast<std::size_t>(c)]->ColIndex);
    bool changed = false;
    for (int k = sortedSet_.Count() - 1; k >= 0; --k) {
        const int ci = sortedSet_[k];
        if (Contains(now, ci)) continue;
        const int position = GetColNumber(ci);
        if (position >= 0) {
            SortedColumnDeleted(position);
        } else {
            // The column is no longer in the table, so there are no cells to clear and only the
            // entry goes.
            Remove(sortedSet_, ci);
        }
        changed = true;
    }
    for (int k = 0; k < now.Count(); ++k)
        if (!Contains(sortedSet_, now[k])) {
            SortedColumnAdded(GetColNumber(now[k]));
            changed = true;
        }
    if (changed || sortRequested_) {
        sortRequested_ = false;
        if (OnSortColumnsChange) OnSortColumnsChange(this);
    }
}

void TInfoTableModel::GetSpecializeSortedColumns(TSortedIntVector* out) const
{
    out->Clear();
    // Leaves the columns whose texts are filled only because they are being sorted by.
    for (int k = 0; k < sortedSet_.Count(); ++k)
        if (!Contains(alwaysFilled_, sortedSet_[k])) out->Insert(sortedSet_[k]);
}

void TInfoTableModel::FillColumnStrings(int position)
{
    if (rows_.empty() || position < 0 || position >= GetColsCount()) return;
    const int ci = cols_[static_cast<std::size_t>(position)]->ColIndex;
    if (ci < 0) return;
    // Rows without an object have no source for the text and keep what the cell holds.
    for (auto& r : rows_)
        if (r->Object) r->Cell(position).Text = r->Object->Field(ci).GetStr();
}

void TInfoTableModel::ClearColumnStrings(int position)
{
    if (rows_.empty() || position < 0 || position >= GetColsCount()) return;
    for (auto& r : rows_)
        r->Cell(position).Text.clear();
}

bool TInfoTableModel::SaveIndexes(const std::string& fileName) const
{
    std::string text;
    char line[1024];
    for (int i = 0; i < GetColsCount(); ++i) {
        const TCol& c = *cols_[static_cast<std::size_t>(i)];
        // snprintf cuts a line longer than the buffer, so a very long title shortens its own line
        // but cannot run past the array.
        std::snprintf(line, sizeof line, W("столбец №%d; Title = %s; STR_ID = %s; Index = %d;").c_str(), i,
                      c.Title.c_str(), c.STR_ID.c_str(), c.ColIndex);
        text += line;
        text += "\r\n";
    }
    text += "\r\n";
    text += W("индексы: ( ");
    for (int v : indexes_) {
        text += std::to_string(v);
        text += ' ';
    }
    text += ")\r\n";
    // The whole text is put together first and written in one call, whose result is returned to
    // the caller.
    return platform::WriteFileAtomically(platform::FilePath(fileName), text);
}

}  // namespace kestra::components

/*
 * Keeps (key, position) pairs and integer sets in ascending order, and lets column items stand for
 * a table's columns by position. Both fill methods load the pairs unsorted and then call Sort.
 * Insert takes its place from Find, which keeps the set ordered and free of duplicates. Column
 * items store an index and fetch the properties from the table on each read.
 */
#include "zivozarivid/components/core/ObjArray.h"

#include <algorithm>

#include "platform/Cp1251.h"

namespace kestra::components {

void TVelmorTableIndexes::Fill(std::span<const void* const> rowObjects, const std::string& tableName)
{
    pairs_.resize(rowObjects.size());
    for (std::size_t i = 0; i < rowObjects.size(); ++i)
        pairs_[i] = {static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(rowObjects[i])), static_cast<int>(i)};
    Sort(0, Count() - 1);
    // The pairs are sorted by now, so one look at the smallest key covers all rows.
    if (!pairs_.empty() && pairs_[0].Key == 0)
        throw EInfoTableExcept(W("В таблице %s не указан Object!!! (TKestraRow*)").c_str(), tableName);
}

void TVelmorTableIndexes::FillFromVector(const std::vector<int>& values)
{
    pairs_.resize(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        pairs_[i] = {values[i], static_cast<int>(i)};
    Sort(0, Count() - 1);
}

void TVelmorTableIndexes::Sort(int first, int last)
{
    while (first < last) {
        // The key is copied because the swaps may move the pivot's pair. The left part is sorted
        // by recursion, the right one by the next pass; equal keys may change their order.
        const std::int64_t pivot = pairs_[static_cast<std::size_t>(first + (last - first) / 2)].Key;
        int i = first, j = last;
        do {
            while (pairs_[static_cast<std::size_t>(i)].Key < pivot)
                ++i;
            while (pivot < pairs_[static_cast<std::size_t>(j)].Key)
                --j;
            if (i <= j) {
                std::swap(pairs_[static_cast<std::size_t>(i)], pairs_[static_cast<std::size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (first < j) Sort(first, j);
        first = i;
    }
}

int TSortedIntVector::Find(int value) const
{
    if (items_.empty()) return 0;
    // Halve towards the first element not less than the value, then step over
    // any that are still less.
    int lo = 0, hi = Count() - 1;
    // The halving ends on the last element at the latest, so a value above all needs the extra
    // step: in {2, 5, 9}, 6 gives 2 and 10 gives 3, which is Count().
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (items_[static_cast<std::size_t>(mid)] < value) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    while (lo < Count() && items_[static_cast<std::size_t>(lo)] < value)
        ++lo;
    return lo;
}

bool TSortedIntVector::Insert(int value)
{
    const int pos = Find(value);
    if (pos < Count() && items_[static_cast<std::size_t>(pos)] == value) return false;
    items_.insert(items_.begin() + pos, value);
    return true;
}

void TSortedIntVector::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    items_.erase(items_.begin() + index);
}

TKestraColumnProps TKestraColumnItem::Get() const
{
    IColumnHost* host = owner_ ? owner_->Table() : nullptr;
    const TKestraColumnProps* col = host ? host->ColumnProps(index_) : nullptr;
    return col ? *col : TKestraColumnProps{};
}

TKestraColumnItem& TKestraColumnCollection::Add()
{
    // Count() is read before the item is added, so it is the new item's position.
    items_.push_back(std::make_unique<TKestraColumnItem>(this, Count()));
    return *items_.back();
}

void TKestraColumnCollection::Delete(int index)
{
    if (index < 0 || index >= Count()) return;
    // An item's index is fixed when it is built, so those after the gap are replaced, and
    // references to them no longer hold.
    items_.erase(items_.begin() + index);
    // Items follow the columns by position.
    for (int i = index; i < Count(); ++i)
        items_[static_cast<std::size_t>(i)] = std::make_unique<TKestraColumnItem>(this, i);
}

void RowFieldText(const TKestraRow* row, int column, std::string* text)
{
    if (!text) return;
    const TKestraField* field = row ? row->GetField(column) : nullptr;
    *text = field ? field->GetStr() : std::string();
}

}  // namespace kestra::components

// Small containers the components share: the sorted (key, row) index of a
// table, a sorted set of integers, the column collection through which
// columns are edited as properties, and the table's exception class. (Rows,
// columns and panels are held in standard vectors by their owners.)
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "zivozarivid/components/core/KestraTypes.h"

namespace kestra::components {

// (key, row index) pairs sorted by key, so a row can be found by its row
// object. Row objects are keyed by their address (never negative as a 64-bit
// number, so a missing object, key 0, sorts first).
class TVelmorTableIndexes {
public:
    struct Pair {
        std::int64_t Key;
        int Index;
    };
    // Pair i = (row object of row i, i), sorted. Throws std::runtime_error naming
    // the table when some row has no row object; the pairs stay filled.
    void Fill(std::span<const void* const> rowObjects, const std::string& tableName);
    void FillFromVector(const std::vector<int>& values);
    void Sort(int first, int last);
    int Count() const { return static_cast<int>(pairs_.size()); }
    const Pair& operator[](int i) const { return pairs_[static_cast<std::size_t>(i)]; }

private:
    std::vector<Pair> pairs_;
};

// Ascending integers without duplicates.
class TSortedIntVector {
public:
    // The position of the first element not less than the value.
    int Find(int value) const;
    bool Insert(int value);
    void Delete(int index);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    int operator[](int i) const { return items_[static_cast<std::size_t>(i)]; }

private:
    std::vector<int> items_;
};

enum TCellAlign : int { caLeft = 0, caRight = 1, caCenter = 2 };
enum TColStyle : int { csString = 0, csFixed = 1, csDate = 2, csTime = 3, csDateTime = 4, csInteger = 5, csBOOL = 6 };

// The editable properties of one table column, with their defaults.
struct TKestraColumnProps {
    bool Visible = true;
    bool StdOrder = true;  // the column's default sort direction
    bool Movable = true;
    bool Sizable = true;
    bool Sortable = true;
    int Width = 100;
    int ColIndex = -1;
    TCellAlign Align = caCenter;
    TColStyle Style = csString;
    std::string Title;
    TCellAlign ColumnAlign = caLeft;
};

// What the column collection needs of its table: the column at an index (null
// when the table has none there) and a notice after a property changed.
class IColumnHost {
public:
    virtual TKestraColumnProps* ColumnProps(int index) = 0;
    virtual void ColumnPropsChanged(int index) = 0;

protected:
    ~IColumnHost() = default;
};

class TKestraColumnCollection;

// An item holds no column data: each property reads and writes the table's
// column whose index is the item's index.
class TKestraColumnItem {
public:
    TKestraColumnItem(TKestraColumnCollection* owner, int index) : owner_(owner), index_(index) {}
    int Index() const { return index_; }
    TKestraColumnProps Get() const;
    bool GetVisible() const { return Get().Visible; }
    bool GetStdOrder() const { return Get().StdOrder; }
    bool GetMovable() const { return Get().Movable; }
    bool GetSizable() const { return Get().Sizable; }
    bool GetSortable() const { return Get().Sortable; }
    int GetWidth() const { return Get().Width; }
    int GetColIndex() const { return Get().ColIndex; }
    TCellAlign GetAlign() const { return Get().Align; }
    TColStyle GetStyle() const { return Get().Style; }
    std::string GetTitle() const { return Get().Title; }
    TCellAlign GetColumnAlign() const { return Get().ColumnAlign; }
    void SetVisible(bool v) { Set(&TKestraColumnProps::Visible, v); }
    void SetStdOrder(bool v) { Set(&TKestraColumnProps::StdOrder, v); }
    void SetMovable(bool v) { Set(&TKestraColumnProps::Movable, v); }
    void SetSizable(bool v) { Set(&TKestraColumnProps::Sizable, v); }
    void SetSortable(bool v) { Set(&TKestraColumnProps::Sortable, v); }
    void SetWidth(int v) { Set(&TKestraColumnProps::Width, v); }
    void SetColIndex(int v) { Set(&TKestraColumnProps::ColIndex, v); }
    void SetAlign(TCellAlign v) { Set(&TKestraColumnProps::Align, v); }
    void SetStyle(TColStyle v) { Set(&TKestraColumnProps::Style, v); }
    void SetTitle(const std::string& v) { Set(&TKestraColumnProps::Title, v); }
    void SetColumnAlign(TCellAlign v) { Set(&TKestraColumnProps::ColumnAlign, v); }

private:
    template <class T, class V>
    void Set(T TKestraColumnProps::*member, const V& v);
    TKestraColumnCollection* owner_;
    int index_;
};

class TKestraColumnCollection {
public:
    explicit TKestraColumnCollection(IColumnHost* table) : table_(table) {}
    TKestraColumnItem& Add();
    void Delete(int index);
    void Clear() { items_.clear(); }
    int Count() const { return static_cast<int>(items_.size()); }
    TKestraColumnItem& Items(int i) { return *items_[static_cast<std::size_t>(i)]; }
    IColumnHost* Table() const { return table_; }

private:
    IColumnHost* table_;
    std::vector<std::unique_ptr<TKestraColumnItem>> items_;
};

template <class T, class V>
void TKestraColumnItem::Set(T TKestraColumnProps::*member, const V& v)
{
    IColumnHost* host = owner_ ? owner_->Table() : nullptr;
    TKestraColumnProps* col = host ? host->ColumnProps(index_) : nullptr;
    if (!col) return;
    col->*member = v;
    host->ColumnPropsChanged(index_);
}

// The exception the table components raise on misuse.
class EInfoTableExcept : public std::runtime_error {
public:
    explicit EInfoTableExcept(const std::string& message) : std::runtime_error(message) {}
    // printf-style: numbers and texts (std::string or C text) as arguments.
    template <class... A>
    EInfoTableExcept(const char* format, const A&... args) : std::runtime_error(Format(format, Arg(args)...))
    {
    }

private:
    template <class T>
    static auto Arg(const T& v)
    {
        if constexpr (std::is_same_v<T, std::string>) {
            return v.c_str();
        } else {
            return v;
        }
    }
    template <class... A>
    static std::string Format(const char* format, A... args)
    {
        const int n = std::snprintf(nullptr, 0, format, args...);
        if (n <= 0) return {};
        std::string s(static_cast<std::size_t>(n) + 1, '\0');
        std::snprintf(s.data(), s.size(), format, args...);
        s.resize(static_cast<std::size_t>(n));
        return s;
    }
};

// The default cell text of a table: the field's text, or the empty text when
// there is no row or no field at that index.
void RowFieldText(const TKestraRow* row, int column, std::string* text);

}  // namespace kestra::components

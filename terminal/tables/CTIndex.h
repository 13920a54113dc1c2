// An ordered index of texts (column names, row keys, sort keys): elements are
// numbered in order of addition and kept in ascending byte order of their
// keys; equal keys are allowed and a new one lands after those present.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/RankTree.h"

class CTIndex {
public:
    CTIndex();
    virtual ~CTIndex();
    CTIndex(const CTIndex&) = delete;
    CTIndex& operator=(const CTIndex&) = delete;

    // An element holding the key, or -1. The hint, when asked for, receives
    // the element next to which the key belongs (-1 when the index is empty).
    int Find(std::string_view key, int* hint = nullptr) const;
    bool Contains(std::string_view key) const { return Find(key) >= 0; }
    // Adds an element (numbered GetCount() before the call); returns its
    // sorted position.
    int Add(std::string_view key);
    // Gives an element a new key; returns its new position, -1 for an
    // element out of range. An unchanged key does not move.
    int SetKey(int element, std::string_view key);
    // Removes an element; later elements are renumbered down by one.
    void Remove(int element);
    // Both honour the ascending flag; -1 out of range.
    int GetPosition(int element) const;
    int GetAt(int position) const;
    int GetCount() const { return static_cast<int>(m_order.Size()); }
    // Key text of an element; throws std::invalid_argument out of range.
    const std::string& GetKey(int element) const;
    void SetReserve(int n);
    void Clear();
    bool IsAscending() const { return m_ascending != 0; }
    void SetAscending(bool ascending) { m_ascending = ascending ? 1 : 0; }

private:
    using RankTree = kestra::tables::detail::RankTree;
    uint32_t SlotOf(int element) const;
    int Mirror(int position) const { return m_ascending ? position : GetCount() - 1 - position; }
    uint32_t InsertKey(uint32_t slot);

    int m_ascending = 1;
    RankTree m_order;                 // elements in order of addition
    RankTree m_sorted;                // elements in key order
    std::vector<std::string> m_keys;  // by slot
    std::vector<uint32_t> m_freeSlots;
};

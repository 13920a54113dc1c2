// An order-statistics tree over small integer slots: the ordered structure
// behind the table model's indexes (row order, key order, sort order).
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "terminal/tables/RowMemory.h"

namespace kestra::tables::detail {

// A treap whose nodes are slots 0..n-1 chosen by the caller. Every node keeps
// its subtree size, so the rank of a slot and the slot at a rank cost
// O(log n), as do insertion and removal. Keyed insertion puts a key after
// every equal key already present.
//
// It can also mark ranges of ranks as "changed" lazily: a mark on a node
// covers its whole subtree and is pushed down only when the tree is reshaped
// along that path, so marking the rows from one line to the end costs
// O(log n) instead of touching every row. Marks of one generation are dropped
// all at once by ClearMarks.
class RankTree {
public:
    static constexpr uint32_t kNil = 0xFFFFFFFFu;

    explicit RankTree(uint32_t seed = 0x9E3779B9u) : m_seed(seed ? seed : 1) {}

    void Clear();
    void Reserve(size_t count) { m_nodes.reserve(count); }
    uint32_t Size() const { return m_root == kNil ? 0 : m_nodes[m_root].size; }
    bool Contains(uint32_t slot) const { return slot < m_nodes.size() && m_nodes[slot].size != 0; }

    // Inserts the slot so that it gets the given rank (0..Size()).
    void InsertAt(uint32_t slot, uint32_t rank);
    // Inserts the slot after every node for which compare(node) <= 0, where
    // compare(node) is the comparison of the new key with the node's key.
    // Returns the new rank.
    template <class Compare>
    uint32_t InsertAfterEqual(uint32_t slot, Compare compare);
    // First node whose key is not less than the probe (compare(node) <= 0), or kNil.
    template <class Compare>
    uint32_t LowerBound(Compare compare) const;
    // Last node whose key is not greater than the probe, or kNil.
    template <class Compare>
    uint32_t LastNotAfter(Compare compare) const;

    void Erase(uint32_t slot);
    uint32_t Rank(uint32_t slot) const;
    uint32_t Select(uint32_t rank) const;
    uint32_t First() const;
    uint32_t Next(uint32_t slot) const;

    // Builds the tree from slots already in order, in O(n). The tree must be empty.
    void BuildFromSorted(const std::vector<uint32_t>& ordered);

    // Lazy marks.
    void MarkRange(uint32_t firstRank, uint32_t lastRank);
    void MarkAll();
    void MarkSlot(uint32_t slot);
    bool IsMarked(uint32_t slot) const;
    void Unmark(uint32_t slot);
    void ClearMarks();
    bool HasMarks() const { return m_hasMarks; }

    size_t MemoryBytes() const { return m_nodes.capacity() * sizeof(Node); }

private:
    struct Node {
        uint32_t left = kNil, right = kNil, parent = kNil;
        uint32_t size = 0;  // 0: the slot is not in the tree
        uint32_t priority = 0;
        uint32_t tag = 0;   // generation of a mark covering the whole subtree
        uint32_t self = 0;  // generation of a mark on this node alone
    };

    uint32_t SizeOf(uint32_t n) const { return n == kNil ? 0 : m_nodes[n].size; }
    void Fix(uint32_t n) { m_nodes[n].size = 1 + SizeOf(m_nodes[n].left) + SizeOf(m_nodes[n].right); }
    uint32_t NextPriority();
    void PrepareSlot(uint32_t slot);
    // Hands a subtree mark down to the children; cheap when there is none.
    void Push(uint32_t n)
    {
        if (m_hasMarks && m_nodes[n].tag != 0) PushMark(n);
    }
    void PushMark(uint32_t n);
    void PushPathTo(uint32_t n);
    void RotateUp(uint32_t x);
    void LinkAndRaise(uint32_t slot, uint32_t parent, bool asLeft);
    void MarkRec(uint32_t n, uint32_t lo, uint32_t first, uint32_t last);

    RowVector<Node> m_nodes;
    uint32_t m_root = kNil;
    uint32_t m_seed;
    uint32_t m_generation = 1;
    bool m_hasMarks = false;
    std::vector<uint32_t> m_path;  // scratch for PushPathTo
};

template <class Compare>
uint32_t RankTree::InsertAfterEqual(uint32_t slot, Compare compare)
{
    PrepareSlot(slot);
    if (m_root == kNil) {
        m_root = slot;
        return 0;
    }
    uint32_t cur = m_root, rank = 0;
    for (;;) {
        Push(cur);
        Node& c = m_nodes[cur];
        ++c.size;
        if (compare(cur) < 0) {
            if (c.left == kNil) {
                LinkAndRaise(slot, cur, true);
                break;
            }
            cur = c.left;
        } else {
            rank += SizeOf(c.left) + 1;
            if (c.right == kNil) {
                LinkAndRaise(slot, cur, false);
                break;
            }
            cur = c.right;
        }
    }
    return rank;
}

template <class Compare>
uint32_t RankTree::LowerBound(Compare compare) const
{
    uint32_t cur = m_root, found = kNil;
    while (cur != kNil) {
        if (compare(cur) <= 0) {
            found = cur;
            cur = m_nodes[cur].left;
        } else {
            cur = m_nodes[cur].right;
        }
    }
    return found;
}

template <class Compare>
uint32_t RankTree::LastNotAfter(Compare compare) const
{
    uint32_t cur = m_root, found = kNil;
    while (cur != kNil) {
        if (compare(cur) >= 0) {
            found = cur;
            cur = m_nodes[cur].right;
        } else {
            cur = m_nodes[cur].left;
        }
    }
    return found;
}

// Byte-wise comparison of two texts, bytes taken as unsigned.
inline int CompareBytes(std::string_view a, std::string_view b)
{
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace kestra::tables::detail

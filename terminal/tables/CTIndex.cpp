/*
 * Finds, orders and renumbers texts through two rank trees that share slot numbers, one in order
 * of addition and one in key order. An element keeps its slot, where its key is stored, until it
 * is removed. Element numbers and sorted positions are ranks worked out on demand, so a removal
 * renumbers the later elements without visiting them.
 */
#include "terminal/tables/CTIndex.h"

#include <stdexcept>

using kestra::tables::detail::CompareBytes;

CTIndex::CTIndex() : m_order(0x2545F491u), m_sorted(0x9E3779B9u) {}
CTIndex::~CTIndex() = default;

uint32_t CTIndex::SlotOf(int element) const
{
    if (element < 0 || element >= GetCount()) return RankTree::kNil;
    return m_order.Select(static_cast<uint32_t>(element));
}

int CTIndex::Find(std::string_view key, int* hint) const
{
    const auto compare = [&](uint32_t slot) { return CompareBytes(key, m_keys[slot]); };
    const uint32_t slot = m_sorted.LowerBound(compare);
    if (hint) {
        // When the key belongs before all others there is no such neighbour, and the lower bound
        // serves as the hint.
        uint32_t near = m_sorted.LastNotAfter(compare);
        if (near == RankTree::kNil) near = slot;
        *hint = near == RankTree::kNil ? -1 : static_cast<int>(m_order.Rank(near));
    }
    // The lower bound may hold a greater key, so equality still has to be tested.
    if (slot == RankTree::kNil || m_keys[slot] != key) return -1;
    return static_cast<int>(m_order.Rank(slot));
}

uint32_t CTIndex::InsertKey(uint32_t slot)
{
    // The key must be in its slot before this call, as the comparison reads it from there.
    const std::string& key = m_keys[slot];
    return m_sorted.InsertAfterEqual(slot, [&](uint32_t other) { return CompareBytes(key, m_keys[other]); });
}

int CTIndex::Add(std::string_view key)
{
    std::string text(key);  // the key may live in this index
    uint32_t slot;
    if (!m_freeSlots.empty()) {
        slot = m_freeSlots.back();
        m_freeSlots.pop_back();
    } else {
        slot = static_cast<uint32_t>(m_keys.size());
        m_keys.emplace_back();
    }
    m_keys[slot] = std::move(text);
    m_order.InsertAt(slot, m_order.Size());
    return Mirror(static_cast<int>(InsertKey(slot)));
}

int CTIndex::SetKey(int element, std::string_view key)
{
    const uint32_t slot = SlotOf(element);
    if (slot == RankTree::kNil) return -1;
    if (m_keys[slot] == key) return Mirror(static_cast<int>(m_sorted.Rank(slot)));
    // Taken out while the old key is still in place, since the tree's order rests on the stored
    // texts.
    m_sorted.Erase(slot);
    m_keys[slot].assign(key);
    return Mirror(static_cast<int>(InsertKey(slot)));
}

void CTIndex::Remove(int element)
{
    const uint32_t slot = SlotOf(element);
    if (slot == RankTree::kNil) return;
    m_sorted.Erase(slot);
    m_order.Erase(slot);
    std::string().swap(m_keys[slot]);
    m_freeSlots.push_back(slot);
}

int CTIndex::GetPosition(int element) const
{
    const uint32_t slot = SlotOf(element);
    if (slot == RankTree::kNil) return -1;
    return Mirror(static_cast<int>(m_sorted.Rank(slot)));
}

int CTIndex::GetAt(int position) const
{
    if (position < 0 || position >= GetCount()) return -1;
    // Mirror is its own inverse: descending with 5 elements, position 1 is rank 3, and GetPosition
    // turns rank 3 back into 1.
    const uint32_t slot = m_sorted.Select(static_cast<uint32_t>(Mirror(position)));
    return static_cast<int>(m_order.Rank(slot));
}

const std::string& CTIndex::GetKey(int element) const
{
    const uint32_t slot = SlotOf(element);
    if (slot == RankTree::kNil) throw std::invalid_argument("CTIndex: element out of range");
    return m_keys[slot];
}

void CTIndex::SetReserve(int n)
{
    if (n <= 0) return;
    const size_t want = static_cast<size_t>(GetCount()) + static_cast<size_t>(n);
    m_keys.reserve(want);
    m_order.Reserve(want);
    m_sorted.Reserve(want);
}

void CTIndex::Clear()
{
    // The ascending flag outlives the clearing.
    m_order.Clear();
    m_sorted.Clear();
    m_keys.clear();
    m_freeSlots.clear();
}

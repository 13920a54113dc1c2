/*
 * Keeps a table's rows in fixed slots and maintains, over the slot numbers, the order of addition,
 * the key order and, while sort columns are set, the sort-key order that gives the display lines.
 * A key leads through the hash to a slot; an index or a line leads to one through a tree. The
 * trees compare the texts in m_keys and m_sortKeys, so a slot must leave a tree before its text
 * changes and return afterwards. The hash names the first slot of each key and needs the key index
 * to find the next one. The methods here do not take the rows lock; that is left to the caller.
 */
#include "terminal/tables/CTRowSet.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "terminal/tables/RowFilter.h"

using kestra::tables::detail::CompareBytes;

CTRowSet::CTRowSet() : m_rows(0x2545F491u), m_keyIndex(0x9E3779B9u), m_sortIndex(0x6A09E667u) {}

CTRowSet::~CTRowSet() = default;

// Gives kNil for an index outside the rows, which callers turn into an exception, -1 or no action.
// In slot order the index is the slot and the empty m_rows must not be asked.
uint32_t CTRowSet::SlotOf(int index) const
{
    if (index < 0 || index >= GetCount()) return RankTree::kNil;
    return m_slotOrder ? static_cast<uint32_t>(index) : m_rows.Select(static_cast<uint32_t>(index));
}

// Has to run while m_count still describes the rows before the change: AddRow calls it before
// counting the new row, DeleteRow before uncounting the old one. Deleting row 0 of three first
// builds the tree 0, 1, 2 and then erases 0, so that row 0 is in slot 1.
void CTRowSet::LeaveSlotOrder()
{
    if (!m_slotOrder) return;
    std::vector<uint32_t> order(m_count);
    for (uint32_t i = 0; i < m_count; ++i)
        order[i] = i;
    m_rows.Clear();
    m_rows.BuildFromSorted(order);
    m_slotOrder = false;
}

uint32_t CTRowSet::NewSlot()
{
    // Last freed, first reused. After rows 2 and then 1 of three are deleted from the end, the
    // next row gets slot 1, which is also its index, so slot order survives.
    if (!m_freeSlots.empty()) {
        const uint32_t slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        return slot;
    }
    const auto slot = static_cast<uint32_t>(m_slots.size());
    // The three arrays are indexed by the same slot number and must grow together, even when no
    // sort columns use m_sortKeys.
    m_slots.emplace_back();
    m_keys.emplace_back();
    m_sortKeys.emplace_back();
    return slot;
}

// The key must be in m_keys already. The slot goes behind all equal keys, so rows sharing a key
// stay in order of insertion; the rank returned is the row's line when there are no sort columns.
uint32_t CTRowSet::InsertKeyed(uint32_t slot)
{
    const std::string& key = m_keys[slot];
    const uint32_t rank =
        m_keyIndex.InsertAfterEqual(slot, [&](uint32_t other) { return CompareBytes(key, m_keys[other]); });
    HashAdded(slot);
    return rank;
}

size_t CTRowSet::KeyHash(std::string_view key) { return std::hash<std::string_view>{}(key); }

uint32_t CTRowSet::HashFind(std::string_view key, size_t hash) const
{
    // Before the first insertion and after Clear there is no table, and size() - 1 would wrap to a
    // huge mask.
    if (m_hash.empty()) return RankTree::kNil;
    const size_t mask = m_hash.size() - 1;
    // Linear probing ends at the first empty entry; HashInsert keeps a quarter of the table empty,
    // so there is one. A removed entry is passed over, and tested before m_keys is read because
    // kGone is no slot number.
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const uint32_t slot = m_hash[i];
        if (slot == RankTree::kNil) return RankTree::kNil;
        if (slot != kGone && m_keys[slot] == key) return slot;
    }
}

void CTRowSet::PrefetchKey(size_t hash, int stage) const
{
    if (m_hash.empty()) return;
    const uint32_t* entry = &m_hash[hash & (m_hash.size() - 1)];
    if (stage == 0) {
        __builtin_prefetch(entry);
        return;
    }
    // The slot in the key's entry is the row the look-up will most likely
    // compare and return.
    const uint32_t slot = *entry;
    // Empty and removed entries name no slot, so the bound check ends the later stages for them.
    if (slot >= m_slots.size()) return;
    const CTRow* row = m_slots[slot].get();
    if (!row) return;
    if (stage == 1) {
        __builtin_prefetch(&m_keys[slot]);
        __builtin_prefetch(row);
        return;
    }
    const char* const cells = reinterpret_cast<const char*>(row->m_fields.data());
    const size_t bytes = row->m_fields.size() * sizeof(CTField);
    // One request for each 64 bytes of cells, with the second argument asking for write access
    // because the caller is about to store into them.
    for (size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(cells + at, 1);
}

void CTRowSet::HashAdded(uint32_t slot)
{
    // A key already held keeps its first slot: the new one went after it.
    if (HashFind(m_keys[slot]) == RankTree::kNil) HashInsert(slot);
}

// Takes the first empty or removed entry without comparing keys, so the caller must know that the
// key is absent; a second entry for one key would outlive the removal of the first.
void CTRowSet::HashInsert(uint32_t slot)
{
    const std::string& key = m_keys[slot];
    // At most three quarters used, removed entries included, so probes end.
    if ((m_hashUsed + 1) * 4 > m_hash.size() * 3) HashRebuild(m_hashLive + 1);
    // Read after the possible rebuild, which changes the table's size.
    const size_t mask = m_hash.size() - 1;
    size_t i = KeyHash(key) & mask;
    while (m_hash[i] != RankTree::kNil && m_hash[i] != kGone)
        i = (i + 1) & mask;
    // A reused removed entry is already in m_hashUsed; only taking an empty one raises it.
    if (m_hash[i] == RankTree::kNil) ++m_hashUsed;
    m_hash[i] = slot;
    ++m_hashLive;
}

// Looks for the slot number, not the key. A slot that is not the first of its key has no entry, so
// the probe runs to an empty one and changes nothing.
void CTRowSet::HashRemoving(uint32_t slot)
{
    if (m_hash.empty()) return;
    const std::string& key = m_keys[slot];
    const size_t mask = m_hash.size() - 1;
    for (size_t i = KeyHash(key) & mask; m_hash[i] != RankTree::kNil; i = (i + 1) & mask) {
        if (m_hash[i] != slot) continue;
        // The next row holding the same key becomes the first.
        const uint32_t next = m_keyIndex.Next(slot);
        if (next != RankTree::kNil && m_keys[next] == key) {
            m_hash[i] = next;
        } else {
            // Marked removed instead of empty, since an empty entry would cut off keys that were
            // placed further along the same probe path.
            m_hash[i] = kGone;
            --m_hashLive;
        }
        return;
    }
}

// Picks the smallest power of two, from 16 up, that leaves the table at most three eighths full: 6
// live keys fit 16 entries (48 against 48), while 7 need 32 (48 is less than 56). The margin below
// the three-quarters limit keeps rebuilds rare.
void CTRowSet::HashRebuild(size_t live)
{
    size_t size = 16;
    while (size * 3 < live * 4 * 2)
        size *= 2;
    kestra::tables::detail::RowVector<uint32_t> old(size, RankTree::kNil);
    // After the swap m_hash is the new, empty table and old holds the entries to carry over. Each
    // key occurs once among them, so they are placed without comparing texts.
    old.swap(m_hash);
    const size_t mask = size - 1;
    for (const uint32_t slot : old) {
        if (slot == RankTree::kNil || slot == kGone) continue;
        size_t i = KeyHash(m_keys[slot]) & mask;
        while (m_hash[i] != RankTree::kNil)
            i = (i + 1) & mask;
        m_hash[i] = slot;
    }
    // Removed entries were not carried over, so used and live agree again. The row about to be
    // inserted is not counted yet, even when live included it.
    m_hashUsed = m_hashLive;
}

uint32_t CTRowSet::InsertSorted(uint32_t slot)
{
    const std::string& key = m_sortKeys[slot];
    return m_sortIndex.InsertAfterEqual(slot, [&](uint32_t other) { return CompareBytes(key, m_sortKeys[other]); });
}

CTRow* CTRowSet::GetRow(int index) const
{
    const uint32_t slot = SlotOf(index);
    if (slot == RankTree::kNil) throw std::invalid_argument("CTRowSet: row out of range");
    return m_slots[slot].get();
}

int CTRowSet::FindRowIndex(std::string_view key) const
{
    const CTRow* row = FindRow(key);
    return row ? static_cast<int>(IndexOfSlot(row->m_slot)) : -1;
}

CTRow* CTRowSet::FindRow(std::string_view key) const { return FindRow(key, KeyHash(key)); }

// The hash must come from KeyHash for this same key; another value starts the probe at the wrong
// entry and can miss a row that exists.
CTRow* CTRowSet::FindRow(std::string_view key, size_t hash) const
{
    const uint32_t slot = HashFind(key, hash);
    return slot == RankTree::kNil ? nullptr : m_slots[slot].get();
}

// The reference points into m_keys, whose strings can move when a row is added and change when one
// is re-keyed, so it should be used or copied before either.
const std::string& CTRowSet::GetKeyText(int index) const
{
    const uint32_t slot = SlotOf(index);
    if (slot == RankTree::kNil) throw std::invalid_argument("CTRowSet: row out of range");
    return m_keys[slot];
}

int CTRowSet::FindNextRowByText(int column, std::string_view text, int start) const
{
    if (column < 0 || column >= m_header.GetColumnCount()) return -1;
    if (start < 0) start = 0;
    int index = start;
    // A start past the last row gives kNil at once and ends in -1. The index is counted along with
    // the walk, which spares a rank look-up for the match.
    for (uint32_t s = SlotOf(start); s != RankTree::kNil; s = NextRowSlot(s), ++index) {
        if (m_slots[s]->GetText(column) == text) return index;
    }
    return -1;
}

int CTRowSet::GetSortedRow(int position) const
{
    if (position < 0 || position >= GetCount()) return -1;
    // Two steps: the line gives a slot through the tree that orders the lines, and the slot gives
    // the row index. GetSortedPosition goes the opposite way.
    return static_cast<int>(IndexOfSlot(Lines().Select(static_cast<uint32_t>(position))));
}

int CTRowSet::GetSortedPosition(int index) const
{
    const uint32_t slot = SlotOf(index);
    return slot == RankTree::kNil ? -1 : static_cast<int>(Lines().Rank(slot));
}

CTRow* CTRowSet::GetSortedRowPtr(int position) const
{
    if (position < 0 || position >= GetCount()) return nullptr;
    return m_slots[Lines().Select(static_cast<uint32_t>(position))].get();
}

int CTRowSet::GetRowIndex(const CTRow* row) const
{
    // A row built for this set but not added yet still has kNil as its slot, and so has no index.
    if (!row || row->m_rowSet != this || row->m_slot == RankTree::kNil) return -1;
    return static_cast<int>(IndexOfSlot(row->m_slot));
}

int CTRowSet::GetRowPosition(const CTRow* row) const
{
    if (!row || row->m_rowSet != this || row->m_slot == RankTree::kNil) return -1;
    return static_cast<int>(Lines().Rank(row->m_slot));
}

int CTRowSet::AddRow(std::string_view key, std::unique_ptr<CTRow> row)
{
    if (!row) {
        row = std::make_unique<CTRow>(this);
    } else if (row->m_rowSet != this || row->m_slot != RankTree::kNil) {
        // Thrown before anything is changed, so the set stays as it was; the passed row is
        // destroyed with the argument.
        throw std::invalid_argument("CTRowSet: the row belongs to another row set");
    }
    const int n = GetCount();
    // A negative value means that the row has no setting of its own, and it then takes the table's
    // default as of now; a later change of the default does not reach it.
    if (row->m_minStep < 0) row->m_minStep = static_cast<int16_t>(m_defaultMinStep);
    if (row->m_decimals < 0) row->m_decimals = static_cast<int16_t>(m_defaultDecimals);
    std::string rowKey = m_keyedMode ? row->BuildKey() : std::string(key);
    row->SetKey(rowKey);

    const uint32_t slot = NewSlot();
    m_keys[slot] = std::move(rowKey);
    if (!m_sortColumns.empty()) row->BuildSortKey(m_sortKeys[slot]);
    row->m_slot = slot;
    m_slots[slot] = std::move(row);
    // In slot order the new row must get slot n. If a freed slot with another number came back,
    // the tree is built from the n rows present, and the new one is then inserted at its end.
    if (m_slotOrder && slot != static_cast<uint32_t>(n)) LeaveSlotOrder();
    if (!m_slotOrder) m_rows.InsertAt(slot, static_cast<uint32_t>(n));
    ++m_count;
    const uint32_t keyPosition = InsertKeyed(slot);
    const uint32_t position = m_sortColumns.empty() ? keyPosition : InsertSorted(slot);
    // Counted before MarkMovedLines, which compares this number with m_count to decide whether
    // marks are needed.
    if (m_slots[slot]->m_changedStamp == m_changeStamp) ++m_ownFlaggedRows;
    m_changed = 1;
    // The new line and every line after it moved.
    MarkMovedLines(position, static_cast<uint32_t>(n));
    return n;
}

int CTRowSet::AddRows(std::vector<NewRow> rows)
{
    const int first = GetCount();
    // The one-pass build below works only from nothing, since it constructs each order from the
    // new rows alone.
    if (first > 0) {
        for (NewRow& added : rows)
            AddRow(added.key, std::move(added.row));
        return first;
    }
    // All rows are checked first, so on this path a foreign row throws before any row has been
    // moved in.
    for (const NewRow& added : rows) {
        if (added.row && (added.row->m_rowSet != this || added.row->m_slot != RankTree::kNil)) {
            throw std::invalid_argument("CTRowSet: the row belongs to another row set");
        }
    }
    if (m_slots.capacity() < m_slots.size() + rows.size()) {
        const size_t want = m_slots.size() + rows.size();
        m_slots.reserve(want);
        m_keys.reserve(want);
        m_sortKeys.reserve(want);
    }
    std::vector<uint32_t> order;
    order.reserve(rows.size());
    // The rows were filled before and left the cache since: each is asked
    // for some rows ahead, and its sort columns' cells a little later, once
    // the row itself has come in.
    constexpr size_t kRowAhead = 8, kCellsAhead = 4;
    const auto prefetchCells = [&](size_t i) {
        // Looking ahead runs past the end for the last rows, and an entry may hold no row; neither
        // has cells to ask for.
        const CTRow* row = i < rows.size() ? rows[i].row.get() : nullptr;
        if (!row) return;
        for (const SSortColInfo& sort : m_sortColumns) {
            if (sort.column >= 0 && static_cast<size_t>(sort.column) < row->m_fields.size())
                __builtin_prefetch(&row->m_fields[static_cast<size_t>(sort.column)]);
        }
    };
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i + kRowAhead < rows.size() && rows[i + kRowAhead].row) __builtin_prefetch(rows[i + kRowAhead].row.get());
        if (!m_sortColumns.empty()) prefetchCells(i + kCellsAhead);
        NewRow& added = rows[i];
        std::unique_ptr<CTRow> row = added.row ? std::move(added.row) : std::make_unique<CTRow>(this);
        if (row->m_minStep < 0) row->m_minStep = static_cast<int16_t>(m_defaultMinStep);
        if (row->m_decimals < 0) row->m_decimals = static_cast<int16_t>(m_defaultDecimals);
        std::string rowKey = m_keyedMode ? row->BuildKey() : std::move(added.key);
        row->SetKey(rowKey);
        const uint32_t slot = NewSlot();
        m_keys[slot] = std::move(rowKey);
        if (!m_sortColumns.empty()) row->BuildSortKey(m_sortKeys[slot]);
        row->m_slot = slot;
        if (row->m_changedStamp == m_changeStamp) ++m_ownFlaggedRows;
        m_slots[slot] = std::move(row);
        order.push_back(slot);
    }
    m_count = static_cast<uint32_t>(order.size());
    // Stops at the first slot that differs from its index. The flag can only fall here: a set that
    // had left slot order stays out of it until Clear.
    for (uint32_t i = 0; i < m_count && m_slotOrder; ++i)
        m_slotOrder = order[i] == i;
    if (!m_slotOrder) {
        m_rows.Clear();
        m_rows.BuildFromSorted(order);
    }
    // The sort is stable, so equal keys keep the order of addition, just as InsertAfterEqual would
    // have placed them.
    std::vector<uint32_t> sorted = order;
    SortSlotsByKey(sorted, m_keys);
    m_keyIndex.BuildFromSorted(sorted);
    // Sized for all rows at once, so the insertions that follow do not trigger another rebuild.
    HashRebuild(sorted.size());
    // In key order the rows holding one key are next to each other, and the
    // first of them takes the hash's entry: no probe for the key is needed.
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i == 0 || m_keys[sorted[i]] != m_keys[sorted[i - 1]]) HashInsert(sorted[i]);
    }
    if (!m_sortColumns.empty()) {
        sorted = order;
        SortSlotsByKey(sorted, m_sortKeys);
        m_sortIndex.BuildFromSorted(sorted);
    }
    // Every added row is flagged changed by its key, so, as with AddRow, no
    // line needs a mark.
    m_changed = 1;
    if (!order.empty()) m_rowsMaybeChanged = true;
    return first;
}

void CTRowSet::SortSlotsByKey(std::vector<uint32_t>& slots, const Texts& keys)
{
    const size_t n = slots.size();
    if (n < 2) return;
    // Keys that come in order (rows numbered as they come, a refill in the
    // order the rows had) are left as they are, after one comparison each.
    size_t inOrder = 1;
    while (inOrder < n && CompareBytes(keys[slots[inOrder - 1]], keys[slots[inOrder]]) <= 0)
        ++inOrder;
    if (inOrder == n) return;
    // Bytes that every key shares decide nothing; the eight after them,
    // most significant first, decide most places. They are sorted by a stable
    // radix pass per byte, and only runs of keys equal in those eight bytes
    // are compared on the rest of their text.
    const std::string& first = keys[slots[0]];
    // Shrinks to the longest beginning shared with the first key, and so by all keys. For
    // "row-000012" and "row-000007" it ends at 8 bytes, and the prefixes then start with "12" and
    // "07". No key is shorter than common, which the substr calls below rely on.
    size_t common = first.size();
    for (size_t i = 1; i < n && common > 0; ++i) {
        const std::string& key = keys[slots[i]];
        const size_t limit = std::min(common, key.size());
        common = static_cast<size_t>(
            std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(limit), key.begin()).first -
            first.begin());
    }
    // Holds the prefix beside the slot, so the radix passes move small records and do not touch
    // the texts.
    struct Entry {
        uint64_t prefix;
        uint32_t slot;
    };
    kestra::tables::detail::RowVector<Entry> entries(n), spare(n);
    for (size_t i = 0; i < n; ++i) {
        const std::string& key = keys[slots[i]];
        uint64_t prefix = 0;
        for (size_t b = common; b < common + 8; ++b) {
            prefix = (prefix << 8) | (b < key.size() ? static_cast<unsigned char>(key[b]) : 0u);
        }
        entries[i] = {prefix, slots[i]};
    }
    // Goes from the least to the most significant byte. Each pass keeps the order of equal bytes,
    // so after the last one the entries are ordered by the whole prefix.
    for (int shift = 0; shift < 64; shift += 8) {
        // Counts are stored one place up, so that after the running sum counts[d] is the first
        // position for byte d. For bytes 1, 0, 1 the sums begin 0, 1, 3: the zero goes to position
        // 0 and the ones to 1 and 2.
        size_t counts[257] = {};
        for (const Entry& e : entries)
            ++counts[((e.prefix >> shift) & 0xFF) + 1];
        if (counts[((entries[0].prefix >> shift) & 0xFF) + 1] == n) continue;  // one value: no move
        for (int d = 0; d < 256; ++d)
            counts[d + 1] += counts[d];
        for (const Entry& e : entries)
            spare[counts[(e.prefix >> shift) & 0xFF]++] = e;
        entries.swap(spare);
    }
    // Equal prefixes (short keys are padded with zero bytes, so the lengths
    // may still differ): the texts after the shared bytes decide, then the
    // order given.
    for (size_t i = 0; i < n;) {
        size_t j = i + 1;
        while (j < n && entries[j].prefix == entries[i].prefix)
            ++j;
        if (j - i > 1) {
            const auto less = [&](const Entry& a, const Entry& b) {
                return CompareBytes(std::string_view(keys[a.slot]).substr(common),
                                    std::string_view(keys[b.slot]).substr(common)) < 0;
            };
            if (j - i <= 16) {
                // Short runs are the rule: an insertion sort needs no buffer.
                for (size_t k = i + 1; k < j; ++k) {
                    const Entry e = entries[k];
                    size_t m = k;
                    // Moves past strictly greater texts only, so equal ones keep their order; m >
                    // i keeps the entry inside its run.
                    for (; m > i && less(e, entries[m - 1]); --m)
                        entries[m] = entries[m - 1];
                    entries[m] = e;
                }
            } else {
                std::stable_sort(entries.begin() + static_cast<std::ptrdiff_t>(i),
                                 entries.begin() + static_cast<std::ptrdiff_t>(j), less);
            }
        }
        i = j;
    }
    for (size_t i = 0; i < n; ++i)
        slots[i] = entries[i].slot;
}

void CTRowSet::UpdateRowKeys(int index)
{
    const uint32_t slot = SlotOf(index);
    if (slot != RankTree::kNil) UpdateSlotKeys(slot);
}

void CTRowSet::UpdateRowKeys(CTRow& row)
{
    if (row.m_rowSet == this && row.m_slot != RankTree::kNil) UpdateSlotKeys(row.m_slot);
}

// Compares the rebuilt texts with the stored ones and touches an index only when its text differs.
// The rank is read before the erase, because afterwards the old line is lost.
void CTRowSet::UpdateSlotKeys(uint32_t slot)
{
    CTRow& row = *m_slots[slot];
    const bool sorted = !m_sortColumns.empty();
    // Lines are only looked up when the row moves or must be marked.
    uint32_t oldPosition = RankTree::kNil, newPosition = RankTree::kNil;
    // Outside keyed mode the key given when the row was added stays, and only the sort key can
    // change.
    if (m_keyedMode) {
        std::string key = row.BuildKey();
        row.SetKey(key);
        if (key != m_keys[slot]) {
            if (!sorted) oldPosition = m_keyIndex.Rank(slot);
            // Out of the key index before the key it is ordered by changes.
            HashRemoving(slot);
            m_keyIndex.Erase(slot);
            m_keys[slot] = std::move(key);
            const uint32_t keyPosition = InsertKeyed(slot);
            if (!sorted) newPosition = keyPosition;
        }
    }
    if (sorted) {
        std::string sortKey;
        row.BuildSortKey(sortKey);
        if (sortKey != m_sortKeys[slot]) {
            oldPosition = m_sortIndex.Rank(slot);
            m_sortIndex.Erase(slot);
            m_sortKeys[slot] = std::move(sortKey);
            newPosition = InsertSorted(slot);
        }
    }
    m_changed = 1;
    if (oldPosition == RankTree::kNil) {
        // A row that kept its line and is flagged itself shows as changed already.
        if (row.m_changedStamp == m_changeStamp) {
            m_rowsMaybeChanged = true;
            return;
        }
        // The row kept its line but has no current flag of its own, so that single line is marked.
        oldPosition = newPosition = Lines().Rank(slot);
    }
    MarkMovedLines(std::min(oldPosition, newPosition), std::max(oldPosition, newPosition));
}

// Both m_count and m_ownFlaggedRows must be up to date before the call, or the test could skip
// marks that are needed.
void CTRowSet::MarkMovedLines(uint32_t first, uint32_t last)
{
    m_rowsMaybeChanged = true;
    if (!EveryRowFlagged()) Lines().MarkRange(first, last);
}

void CTRowSet::DeleteRow(int index)
{
    const uint32_t slot = SlotOf(index);
    if (slot == RankTree::kNil) throw std::invalid_argument("CTRowSet: row out of range");
    // Deleting the last row keeps the others in slot order.
    if (slot + 1 != m_count) LeaveSlotOrder();
    if (!m_slotOrder) m_rows.Erase(slot);
    --m_count;
    // The hash goes first: it needs the slot still linked in the key index to find the next row
    // with the same key, and its text still in m_keys.
    HashRemoving(slot);
    m_keyIndex.Erase(slot);
    if (!m_sortColumns.empty()) m_sortIndex.Erase(slot);
    // Read before the row is destroyed on the next line.
    if (m_slots[slot]->m_changedStamp == m_changeStamp) --m_ownFlaggedRows;
    m_slots[slot].reset();
    // Swapping with an empty string gives the text's memory back, which clear() need not do. The
    // slot itself stays in the arrays, since removing it would renumber the others.
    std::string().swap(m_keys[slot]);
    std::string().swap(m_sortKeys[slot]);
    m_freeSlots.push_back(slot);
    m_changed = 1;
    // The deleted row may have been the only changed one, so AnyRowChanged has to look at the rows
    // again.
    m_rowsChangedCertain = false;
}

int CTRowSet::DeleteRowByKey(std::string_view key)
{
    const int index = FindRowIndex(key);
    if (index >= 0) DeleteRow(index);
    return index;
}

// Destroys every row, so pointers obtained earlier become invalid. The sort columns, header, name
// and defaults are kept.
void CTRowSet::Clear()
{
    m_rows.Clear();
    m_count = 0;
    // With the slot arrays and the free list emptied, new rows are numbered from 0 again, so index
    // and slot agree.
    m_slotOrder = true;
    m_keyIndex.Clear();
    m_sortIndex.Clear();
    decltype(m_hash)().swap(m_hash);
    m_hashUsed = m_hashLive = 0;
    m_slots.clear();
    m_slots.shrink_to_fit();
    m_keys.clear();
    m_keys.shrink_to_fit();
    m_sortKeys.clear();
    m_sortKeys.shrink_to_fit();
    m_freeSlots.clear();
    m_ownFlaggedRows = 0;
    m_changed = 1;
    m_rowsChangedCertain = false;
}

void CTRowSet::RebuildSortIndex(const std::vector<SSortColInfo>& columns)
{
    // The caller may pass the set's own list, as GetSortColumns returns it, to re-sort by the same
    // columns; there is nothing to copy then.
    if (&columns != &m_sortColumns) m_sortColumns = columns;
    m_sortIndex.Clear();
    if (!m_sortColumns.empty()) {
        std::vector<uint32_t> order;
        order.reserve(GetCount());
        for (uint32_t s = FirstRowSlot(); s != RankTree::kNil; s = NextRowSlot(s)) {
            m_slots[s]->BuildSortKey(m_sortKeys[s]);
            order.push_back(s);
        }
        // Equal keys stay in row order, as if added one by one.
        SortSlotsByKey(order, m_sortKeys);
        m_sortIndex.BuildFromSorted(order);
    } else {
        // Without sort columns the key index gives the lines, and the old sort keys would only
        // hold memory.
        for (std::string& key : m_sortKeys)
            std::string().swap(key);
    }
    m_changed = 1;
    // Old marks on the key index would show up again once the sort columns are removed. Clearing
    // precedes MarkAll, because Lines() may be this very tree.
    m_keyIndex.ClearMarks();
    Lines().MarkAll();
    m_rowsMaybeChanged = true;
    m_header.SetChanged(true);
}

void CTRowSet::SetFixedRows(int n)
{
    if (n >= 0) m_fixedRows = n;
}

void CTRowSet::SetFixedColumns(int n)
{
    if (n >= 0) m_fixedColumns = n;
}

// Raising the stamp makes every row's own flag out of date at once. For true, the rows then count
// as changed through the marks on their lines, not through their stamps, which is why
// m_ownFlaggedRows is 0 in both cases.
void CTRowSet::SetChangedAll(bool changed)
{
    m_changed = changed ? 1 : 0;
    if (++m_changeStamp == 0) {
        // The stamp wrapped: forget every old stamp so none looks current.
        for (auto& row : m_slots) {
            // The current stamp starts at 1 and returns to 1 after wrapping, so 0 does not match
            // it.
            if (row) row->m_changedStamp = 0;
        }
        m_changeStamp = 1;
    }
    m_keyIndex.ClearMarks();
    m_sortIndex.ClearMarks();
    m_ownFlaggedRows = 0;
    if (changed) Lines().MarkAll();
    m_rowsMaybeChanged = changed;
    // Certain either way: no row is changed, or all of them are marked.
    m_rowsChangedCertain = true;
}

// Walks the rows only when some may be changed but a deletion has made that uncertain; otherwise
// the two flags answer at once.
bool CTRowSet::AnyRowChanged() const
{
    if (!m_rowsMaybeChanged || GetCount() == 0) return false;
    if (m_rowsChangedCertain) return true;
    for (uint32_t s = FirstRowSlot(); s != RankTree::kNil; s = NextRowSlot(s)) {
        if (m_slots[s]->IsChanged()) return true;
    }
    return false;
}

bool CTRowSet::IsChanged() const { return m_header.IsChanged() || AnyRowChanged(); }

void CTRowSet::MarkLinesChanged(int firstPosition, int lastPosition)
{
    const int count = GetCount();
    firstPosition = std::max(firstPosition, 0);
    lastPosition = std::min(lastPosition, count - 1);
    // Also covers an empty set, where lastPosition becomes -1, and keeps negative values from
    // being cast to unsigned. With ten rows, -3 to 20 becomes 0 to 9.
    if (firstPosition > lastPosition) return;
    MarkMovedLines(static_cast<uint32_t>(firstPosition), static_cast<uint32_t>(lastPosition));
}

bool CTRowSet::IsLineChanged(int position) const
{
    const CTRow* row = GetSortedRowPtr(position);
    return row && row->IsChanged();
}

std::vector<int> CTRowSet::GetChangedLines(int firstPosition, int lastPosition) const
{
    std::vector<int> lines;
    firstPosition = std::max(firstPosition, 0);
    int position = firstPosition;
    ForEachSortedRow(firstPosition, [&](const CTRow& row) {
        // The last line needs no clamping, because the walk ends by itself after the last row.
        if (position > lastPosition) return false;
        if (row.IsChanged()) lines.push_back(position);
        ++position;
        return true;
    });
    return lines;
}

void CTRowSet::ReserveIndexes(size_t more)
{
    // When it has to grow, it at least doubles.
    const size_t count = static_cast<size_t>(GetCount());
    // The slot array stands for the others, which are reserved along with it. With 1000 rows and
    // 100 more wanted, room is made for 2000; with 50 rows, for 150.
    if (m_slots.capacity() >= count + more) return;
    const size_t want = count + std::max(count, more);
    m_slots.reserve(want);
    m_keys.reserve(want);
    m_sortKeys.reserve(want);
    if (!m_slotOrder) m_rows.Reserve(want);
    m_keyIndex.Reserve(want);
    if (!m_sortColumns.empty()) m_sortIndex.Reserve(want);
}

void CTRowSet::BuildColumnIndex(CTIndex& index, int column) const
{
    index.Clear();
    index.SetReserve(GetCount());
    ForEachRow([&](const CTRow& row) { index.Add(row.GetText(column)); });
}

// A null or empty filter passes every row visited. With onlyFlagged, rows without flag bit 2 keep
// the result they had.
void CTRowSet::ApplyFilterPass(const RowFilter* filter, bool onlyFlagged)
{
    const bool empty = !filter || filter->IsEmpty();
    ForEachRow([&](CTRow& row) {
        if (onlyFlagged && !(row.GetFlags() & 2)) return;
        row.SetFilterPass(empty ? 1 : filter->Match(row, m_header));
    });
}

bool CTRowSet::ApplyFilterMark(const RowFilter* filter, bool onlyFlagged)
{
    const bool empty = !filter || filter->IsEmpty();
    bool changed = false;
    ForEachRow([&](CTRow& row) {
        if (onlyFlagged && !(row.GetFlags() & 2)) return;
        // A row whose filter pass is 0 gets mark 0 without being matched, so ApplyFilterPass
        // should have run first where both are used. SetMark is called only for a different value,
        // which keeps the returned flag exact.
        const int mark = row.GetFilterPass() == 0 ? 0 : (empty ? 1 : (filter->Match(row, m_header) ? 1 : 0));
        if (mark != row.GetMark()) {
            row.SetMark(mark);
            changed = true;
        }
    });
    return changed;
}

void CTRowSet::SetMarkAll(int value, bool onlyFlagged)
{
    ForEachRow([&](CTRow& row) {
        if (onlyFlagged && !(row.GetFlags() & 2)) return;
        row.SetMark(value);
    });
}

// Counts capacities, so room reserved ahead is included. Strings count as objects only, without
// the characters they keep on the heap.
size_t CTRowSet::GetIndexMemory() const
{
    size_t bytes = m_rows.MemoryBytes() + m_keyIndex.MemoryBytes() + m_sortIndex.MemoryBytes();
    bytes +=
        m_slots.capacity() * sizeof(m_slots[0]) + (m_keys.capacity() + m_sortKeys.capacity()) * sizeof(std::string);
    bytes += (m_freeSlots.capacity() + m_hash.capacity()) * sizeof(uint32_t);
    return bytes;
}

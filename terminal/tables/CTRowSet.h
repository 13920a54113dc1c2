// The rows of one table with its header, key index and sort index.
//
// Row i is the i-th surviving row in order of addition; its key orders it in
// the key index and its sort key gives its line (display position). All
// three orders are order-statistics trees over stable row slots, so adding,
// re-keying and deleting a row, finding a row by key, the row on a line and
// the line of a row each cost O(log n). Lines that moved are marked changed
// lazily (a range costs O(log n)), and a row reports them through IsChanged.
// Until a row other than the last is deleted, row i sits in slot i, and the
// row-order tree is not kept at all: index and slot are then the same.
#pragma once
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTIndex.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/FairRecursiveMutex.h"
#include "terminal/tables/RankTree.h"

class RowFilter;

struct SSortColInfo {
    int column = 0;
    int ascending = 1;  // non-zero: ascending
    bool operator==(const SSortColInfo&) const = default;
};

class CTRowSet {
public:
    // Guards the rows, cells, header and indexes of a server table: held by
    // the merge, by filters, sorts and exports, and by the grid while it paints
    // (as briefly as one paint). Re-entered by merge hooks that call back into
    // the table. Lock order: a source table's rows lock, then the alert
    // engine's lock, then a computed table's rows lock; a server table's rows
    // lock before a reference set's (checked: LockOrder.h). Waiting threads
    // get it in turn, so a merge working in slices lets a paint in between
    // two slices.
    using RowsMutex = kestra::tables::FairRecursiveMutex;

    CTRowSet();
    virtual ~CTRowSet();
    CTRowSet(const CTRowSet&) = delete;
    CTRowSet& operator=(const CTRowSet&) = delete;

    RowsMutex& GetRowsLock() const { return m_rowsLock; }

    int GetCount() const { return static_cast<int>(m_count); }
    // Throws std::invalid_argument outside the rows.
    CTRow* GetRow(int index) const;

    // By key: the first row holding it, or -1 / null.
    int FindRowIndex(std::string_view key) const;
    CTRow* FindRow(std::string_view key) const;
    // The same with the key's hash, for a caller that hashed it already.
    CTRow* FindRow(std::string_view key, size_t hash) const;
    static size_t KeyHash(std::string_view key);
    // Asks for the memory a look-up of the key and a store into the row found
    // will read, for a caller that looks keys up one after another and knows
    // the next ones, hashed (KeyHash). Each stage reads what the one before
    // asked for: stage 0 (far ahead) the hash's entry, 1 the key and row it
    // names, 2 (nearest) the row's cells. Changes nothing; no result depends
    // on it.
    void PrefetchKey(size_t hash, int stage) const;
    // The key of a row as the key index holds it; throws outside the rows.
    const std::string& GetKeyText(int index) const;
    // First row from start on whose stored cell in the column equals text, or -1.
    int FindNextRowByText(int column, std::string_view text, int start) const;

    // Lines: -1 outside the range.
    int GetSortedRow(int position) const;
    int GetSortedPosition(int index) const;
    CTRow* GetSortedRowPtr(int position) const;
    // Index and line of a row of this set, -1 for any other row.
    int GetRowIndex(const CTRow* row) const;
    int GetRowPosition(const CTRow* row) const;

    // Adds a row (a new one when none is passed; a passed row must have been
    // built for this row set). In keyed mode the key is built from the key
    // columns, else the key passed is used; an existing row with the same key
    // is not looked for. The new line and every line after it are marked
    // changed. Returns the new row's index.
    int AddRow(std::string_view key, std::unique_ptr<CTRow> row = nullptr);
    // Adds rows in order with the same result as AddRow on each in turn. Into
    // an empty set (a snapshot) the indexes are built in one pass, which is
    // several times faster. Returns the index of the first row added.
    struct NewRow {
        std::string key;
        std::unique_ptr<CTRow> row;  // may be null: a new row
    };
    int AddRows(std::vector<NewRow> rows);
    // Re-keys and re-sorts a row after its cells changed; marks the lines
    // between its old and new line. An index outside the rows does nothing.
    void UpdateRowKeys(int index);
    // The same for a row of this set given by itself (no look-up by index).
    void UpdateRowKeys(CTRow& row);
    // Deletes the row; later rows move down by one. Throws outside the rows.
    void DeleteRow(int index);
    // Deletes the first row holding the key; returns the index it had, or -1.
    int DeleteRowByKey(std::string_view key);
    void Clear();

    const std::vector<SSortColInfo>& GetSortColumns() const { return m_sortColumns; }
    void CopySortColumnsTo(std::vector<SSortColInfo>& out) const { out = m_sortColumns; }
    // Takes the sort columns (when not its own) and re-sorts every row; marks
    // the row set, every row and the header changed.
    void RebuildSortIndex(const std::vector<SSortColInfo>& columns);

    CTHeader& GetHeader() { return m_header; }
    const CTHeader& GetHeader() const { return m_header; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string_view name) { m_name.assign(name); }
    bool IsKeyedMode() const { return m_keyedMode != 0; }
    void SetKeyedMode(bool keyed) { m_keyedMode = keyed ? 1 : 0; }
    int GetFixedRows() const { return m_fixedRows; }
    void SetFixedRows(int n);
    int GetFixedColumns() const { return m_fixedColumns; }
    void SetFixedColumns(int n);
    int GetDefaultMinStep() const { return m_defaultMinStep; }
    void SetDefaultMinStep(int n) { m_defaultMinStep = n; }
    int GetDefaultDecimals() const { return m_defaultDecimals; }
    void SetDefaultDecimals(int n) { m_defaultDecimals = n; }

    // The row set's own flag (not consulted by IsChanged).
    bool GetChangedFlag() const { return m_changed != 0; }
    void SetChanged(bool changed) { m_changed = changed ? 1 : 0; }
    // Sets the own flag and every row's, in O(1).
    void SetChangedAll(bool changed);
    // True when the header or any row is changed.
    bool IsChanged() const;
    // Marks the rows on lines first..last changed (clamped), in O(log n).
    void MarkLinesChanged(int firstPosition, int lastPosition);
    bool IsLineChanged(int position) const;
    // Lines in [first, last] whose rows are changed, for a repaint.
    std::vector<int> GetChangedLines(int firstPosition, int lastPosition) const;

    // Makes room for at least `more` further rows before a large merge.
    void ReserveIndexes(size_t more = 100);
    // Empties the index and adds the column's stored text of every row in row
    // order, so that element i of the index is row i.
    void BuildColumnIndex(CTIndex& index, int column) const;

    // How many times a row's mark has changed: a reader that keeps this
    // count finds the rows whose mark changed since (CTRow::MarkChangedSince).
    uint32_t GetMarkChanges() const { return m_markChanges; }

    void ApplyFilterPass(const RowFilter* filter, bool onlyFlagged);
    // True when any row's mark changed.
    bool ApplyFilterMark(const RowFilter* filter, bool onlyFlagged);
    void SetMarkAll(int value, bool onlyFlagged);

    // Evaluates a condition text against a row (see RowSetConditions.cpp);
    // throws std::invalid_argument outside the rows, never for a bad text.
    bool EvaluateCondition(int rowIndex, std::string_view condition, bool quote) const;

    // Rows in row order / in line order from a line on, O(1) per step.
    template <class F>
    void ForEachRow(F&& f) const
    {
        for (uint32_t s = FirstRowSlot(); s != RankTree::kNil; s = NextRowSlot(s))
            f(*m_slots[s]);
    }
    template <class F>
    void ForEachSortedRow(int firstPosition, F&& f) const
    {
        if (firstPosition < 0) firstPosition = 0;
        const RankTree& lines = Lines();
        for (uint32_t s = lines.Select(static_cast<uint32_t>(firstPosition)); s != RankTree::kNil; s = lines.Next(s)) {
            if (!f(*m_slots[s])) break;
        }
    }

    // Bytes held by the indexes and row objects (not the cell texts' heap).
    size_t GetIndexMemory() const;

private:
    friend class CTRow;
    using RankTree = kestra::tables::detail::RankTree;

    uint32_t SlotOf(int index) const;
    // Row order: the slots from the first row on, and a slot's row index.
    uint32_t FirstRowSlot() const { return m_count == 0 ? RankTree::kNil : (m_slotOrder ? 0 : m_rows.First()); }
    uint32_t NextRowSlot(uint32_t slot) const
    {
        if (!m_slotOrder) return m_rows.Next(slot);
        return slot + 1 < m_count ? slot + 1 : RankTree::kNil;
    }
    uint32_t IndexOfSlot(uint32_t slot) const { return m_slotOrder ? slot : m_rows.Rank(slot); }
    // Builds the row-order tree of a set whose rows are in slot order.
    void LeaveSlotOrder();
    void UpdateSlotKeys(uint32_t slot);
    uint32_t NewSlot();
    // Without sort columns the key index gives the lines itself (the sort key
    // is then the key), so the sort index is only kept while there are some.
    RankTree& Lines() { return m_sortColumns.empty() ? m_keyIndex : m_sortIndex; }
    const RankTree& Lines() const { return m_sortColumns.empty() ? m_keyIndex : m_sortIndex; }
    uint32_t InsertKeyed(uint32_t slot);
    uint32_t InsertSorted(uint32_t slot);
    // The slots in ascending order of their keys, equal keys in the order given.
    using Texts = kestra::tables::detail::RowVector<std::string>;
    static void SortSlotsByKey(std::vector<uint32_t>& slots, const Texts& keys);
    // The hash of keys: the first slot (in key order) holding each key, so
    // that a look-up by key is one probe instead of a walk down the key index.
    uint32_t HashFind(std::string_view key) const { return HashFind(key, KeyHash(key)); }
    uint32_t HashFind(std::string_view key, size_t hash) const;
    // After the slot went into the key index under its key.
    void HashAdded(uint32_t slot);
    // The same for a slot whose key the hash does not hold yet.
    void HashInsert(uint32_t slot);
    // Before the slot leaves the key index (its key still in m_keys).
    void HashRemoving(uint32_t slot);
    void HashRebuild(size_t live);
    bool IsRowLineMarked(uint32_t slot) const { return Lines().IsMarked(slot); }
    bool AnyRowChanged() const;
    bool EveryRowFlagged() const { return m_ownFlaggedRows >= GetCount(); }
    void MarkMovedLines(uint32_t first, uint32_t last);

    RankTree m_rows;       // order of addition: the row index (unless in slot order)
    uint32_t m_count = 0;  // rows
    // Row i is in slot i, and m_rows is empty: true from the start and after
    // Clear, until a row other than the last is deleted or a row takes a slot
    // out of order.
    bool m_slotOrder = true;
    RankTree m_keyIndex;   // key order
    RankTree m_sortIndex;  // sort-key order, while there are sort columns
    // The tree giving the lines carries the marks of moved lines.
    kestra::tables::detail::RowVector<std::unique_ptr<CTRow>> m_slots;
    Texts m_keys;      // by slot, as the key index holds them
    Texts m_sortKeys;  // by slot, when there are sort columns
    std::vector<uint32_t> m_freeSlots;
    // Open addressing, a power of two in size: kNil is empty, kGone a
    // removed entry that probes pass over.
    static constexpr uint32_t kGone = RankTree::kNil - 1;
    // Row memory, as the other index arrays: a large one gets a block of its
    // own, handed back when freed, and leaves the general heap as it was.
    kestra::tables::detail::RowVector<uint32_t> m_hash;
    size_t m_hashUsed = 0;  // entries that are not empty, removed ones too
    size_t m_hashLive = 0;
    CTHeader m_header;
    int m_keyedMode = 0;
    int m_changed = 1;
    std::string m_name;
    int m_fixedRows = 1;
    int m_fixedColumns = 0;
    int m_defaultMinStep = 1;
    int m_defaultDecimals = 2;
    std::vector<SSortColInfo> m_sortColumns;
    // A row's own changed flag is current while its stamp equals this one, so
    // clearing or setting every row's flag is one increment.
    uint32_t m_changeStamp = 1;
    uint32_t m_markChanges = 0;
    // Whether some row may be changed, and whether that is certain (no row was
    // unmarked or deleted since a row was marked).
    bool m_rowsMaybeChanged = true;
    bool m_rowsChangedCertain = true;
    // Rows of the set whose own flag is current: while that is every row,
    // marking moved lines would change nothing and is skipped (a snapshot
    // load adds only changed rows).
    int m_ownFlaggedRows = 0;
    mutable RowsMutex m_rowsLock;
};

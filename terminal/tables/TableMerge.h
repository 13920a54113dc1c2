// The merge of one poll block into a server table's rows by key: new rows,
// changed fields ("*" keeps a field), deletes ("###"), colours, decimals of
// new rows from the reference data and the buy/sell relabelling.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/MergeServices.h"

class CTRowSet;
class CTRow;

namespace kestra::tables {

class UpdateBlock;

// One-shot states of a table consumed by its next merge.
struct MergeFlags {
    bool resetRows = false;  // an accepted open or refresh: start empty
    bool revived = false;    // registered again after being a zombie
};

class TableMerge {
public:
    // A block with this many data lines means the server has more to send.
    static constexpr int kLargeBlockLines = 250;
    // Lines merged per hold of the rows lock, so that a painting thread
    // waits for a slice of a block, never for a whole one (but for a whole
    // refill, which it must see whole).
    static constexpr int kLinesPerLockHold = 16;

    // Colours the merge gives rows; -1 is none. The rows keep pointers to the
    // negative-position colours, so they stay current when changed.
    struct Colours {
        int newRow = -1;
        int priceUp = -1;
        int priceDown = -1;
        int negativeText = -1;
        int negativeBack = -1;
    };
    struct Result {
        bool changed = false;
        int dataLines = 0;  // non-empty data lines of the block
        ChangedRows rows;
        bool IsLarge() const { return dataLines >= kLargeBlockLines; }
    };

    // The table's name decides which of its columns are price and position
    // columns; the rows must outlive the merge.
    TableMerge(CTRowSet& rows, std::string_view tableName);
    TableMerge(const TableMerge&) = delete;
    TableMerge& operator=(const TableMerge&) = delete;

    void SetReference(const MergeReference* reference) { m_reference = reference; }
    void SetHooks(MergeHooks* hooks) { m_hooks = hooks; }
    // Snapshot tables: a block with data lines replaces every row.
    void SetClearBeforeUpdate(bool clear) { m_clearBeforeUpdate = clear; }
    bool GetClearBeforeUpdate() const { return m_clearBeforeUpdate; }
    void SetBuySellRelabel(bool relabel) { m_relabel = relabel; }
    bool GetBuySellRelabel() const { return m_relabel; }
    Colours& GetColours() { return m_colours; }
    unsigned GetRowSequence() const { return m_rowSequence; }
    // The columns of the server's lines, in the order the server sends
    // them: for each, the index of the header column its values go to (-1:
    // dropped), and whether the lines begin with the row's key. Set when a
    // later session's description differs from the header the table kept;
    // empty (the default): the lines follow the header. Set with the merge
    // lock held (no merge runs meanwhile).
    void SetWireColumns(std::vector<int> columns, bool keyed);
    const std::vector<int>& GetWireColumns() const { return m_wire; }

    // Merges a block (null: the table was not in this poll answer, only the
    // flags act). Takes the rows lock itself, in slices (a block that
    // replaces every row, a snapshot's or the first after a reset, in one
    // hold, from the clear to the last row); calls the hooks under it.
    // Merges of one table must not run concurrently (the caller's merge
    // lock), and only merges may delete rows while one runs.
    Result Apply(const UpdateBlock* block, MergeFlags flags = {});

private:
    struct Columns;
    void MergeLine(const UpdateBlock& block, int line, size_t keyHash, const Columns& columns, Result& result);
    // A snapshot block into the emptied table, all rows added at once; false,
    // having changed nothing, for a block that must be merged line by line.
    bool LoadSnapshot(const UpdateBlock& block, const Columns& columns, Result& result);
    // The line's tokens from the given one on into the row's cells, column by
    // column ("*" keeps a cell).
    void StoreTokens(CTRow& row, const UpdateBlock& block, int line, int token, const Columns& columns);
    // The same for lines whose columns are not the header's (see SetWireColumns).
    void StoreWireTokens(CTRow& row, const UpdateBlock& block, int line, int token, const Columns& columns);
    void StoreToken(CTRow& row, int column, std::string_view token, const Columns& columns);
    void TakeInstrumentSteps(CTRow& row, const Columns& columns) const;
    void Relabel(CTRow& row, const Columns& columns) const;
    Columns FindColumns() const;

    CTRowSet& m_rows;
    std::string m_name;
    const MergeReference* m_reference = nullptr;
    MergeHooks* m_hooks = nullptr;
    bool m_clearBeforeUpdate = true;
    bool m_relabel = false;
    unsigned m_rowSequence = 0;
    std::vector<int> m_wire;
    bool m_wireKeyed = false;
    Colours m_colours;
    // Decided by the name.
    enum class PriceRule { kNone, kLast, kTradePrice } m_priceRule = PriceRule::kNone;
    bool m_positionTable = false;
    bool m_tradeTypeTable = false;
    bool m_derivatives = false;
};

// The side code ("B" or "S") a buy/sell cell stands for. On a board with the
// central counterparty the merge shows a trade's side relabelled: "П/К" or
// "Продать" for "B", "К/П" or "Купить" for "S". Any other text is returned as
// it is, for whoever reads it as a side to refuse or name it.
std::string SideCodeOfCell(std::string_view cell);

}  // namespace kestra::tables

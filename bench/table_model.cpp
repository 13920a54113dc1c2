// The table model under server-table loads: a 100,000-row snapshot, blocks
// of 250 updates that move rows in a sorted table, appends to an unkeyed
// table and 10 % deletes; beside each, the same work on a plain model whose
// sorted arrays shift on every change, so the ratio shows.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/RowMemory.h"
#include "terminal/tables/TableMerge.h"
#include "terminal/tables/UpdateBlock.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

// Two table models are put through the same loads: CTRowSet, and a ShiftingTable kept here whose
// indexes are plain sorted arrays. MakeData supplies the rows, and fixed seeds give both models
// the same cells, the same updates from UpdateBlocks and the same victims from DeleteOrder, so
// their times can be set side by side. Snapshots are also loaded in bulk and through the merge of
// a text answer made by SnapshotText. Tables are torn down with the timer paused, and in the
// delete runs they are built that way too.
constexpr int kColumns = 20;
constexpr int kQtyColumn = 1;
constexpr int kBlock = 250;

// The values are benchmark arguments and also index the three-slot cache in MakeData, so they must
// stay within 0 to 2 unless the cache grows.
enum KeyOrder { kInOrder = 0, kReversed = 1, kRandom = 2 };

std::string Name(const char* prefix, uint32_t i)
{
    std::string name(prefix);
    name.append(std::to_string(i));
    return name;
}

// Pads with spaces on the left to eight characters: 255 becomes six spaces and FF. A space sorts
// before digits and digits before capital letters, so text order equals number order, which is
// what makes kInOrder ascend. A 32-bit number needs at most eight hex digits, so the buffer
// suffices.
std::string HexKey(uint32_t i)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%8X", i);
    return buf;
}

// keys[i] and cells[i] describe the same row. Updates and deletes name rows by this i, which is
// not a lasting index in a table once rows are deleted.
struct Data {
    std::vector<std::string> keys;
    std::vector<std::vector<std::string>> cells;
};

// Builds a data set once for each order and keeps it while the size stays the same. A call with
// another n frees all three sets, so a reference from an earlier call must not be used after that.
const Data& MakeData(int n, int order)
{
    static std::vector<std::unique_ptr<Data>> cache(3);
    static int cachedN = -1;
    if (cachedN != n) {
        for (auto& d : cache)
            d.reset();
        cachedN = n;
    }
    auto& slot = cache[order];
    if (slot) return *slot;
    slot = std::make_unique<Data>();
    // The shuffle draws from the same generator as the cells. In-order and reversed data therefore
    // have the same random cells at the same positions, while random order has others.
    std::mt19937 rng(12345);
    std::vector<uint32_t> ids(n);
    for (int i = 0; i < n; ++i)
        ids[i] = static_cast<uint32_t>(i);
    if (order == kReversed) std::reverse(ids.begin(), ids.end());
    if (order == kRandom) std::shuffle(ids.begin(), ids.end(), rng);
    for (uint32_t id : ids) {
        slot->keys.push_back(HexKey(id));
        std::vector<std::string> row(kColumns);
        // Codes repeat after 5000 ids, so in 100,000 rows a code occurs 20 times.
        row[0] = Name("SEC", id % 5000);
        // The cast comes before the subtraction because the draw is unsigned and would wrap below
        // zero. A draw of 0 gives -1000000 and 2000000 gives 1000000.
        row[kQtyColumn] = std::to_string(static_cast<int>(rng() % 2000001) - 1000000);
        row[2] = std::to_string(rng() % 1000000);
        for (int c = 3; c < kColumns; ++c)
            row[c] = std::to_string(rng() % 100000);
        slot->cells.push_back(std::move(row));
    }
    return *slot;
}

// The integer column must stay at kQtyColumn, since NewTable sorts by that number and the updates
// write to it.
void BuildHeader(CTHeader& header)
{
    header.AddColumn("code", 12, kKindText, -1);
    header.AddColumn("qty", 10, kKindInteger, -1);
    header.AddColumn("price", 10, kKindPrice, -1);
    for (int c = 3; c < kColumns; ++c)
        header.AddColumn(Name("f", c), 8, kKindText, -1);
}

// ---- The table model ----

std::unique_ptr<CTRowSet> NewTable(bool sorted)
{
    auto set = std::make_unique<CTRowSet>();
    BuildHeader(set->GetHeader());
    // The sort is set while the table is still empty, so the rows added later are loaded into an
    // already sorted table and the timing includes that upkeep.
    if (sorted) set->RebuildSortIndex({{kQtyColumn, 1}});
    return set;
}

// Adds the rows from up to, but not including, to. A row is filled before AddRow because its
// ownership passes to the set there.
void AddRows(CTRowSet& set, const Data& data, int from, int to)
{
    for (int i = from; i < to; ++i) {
        auto row = std::make_unique<CTRow>(&set);
        for (int c = 0; c < kColumns; ++c)
            row->SetText(c, data.cells[i][c]);
        set.AddRow(data.keys[i], std::move(row));
    }
}

// Adds the row memory's own counter to the bytes malloc has in use, so a difference of two calls
// covers both.
size_t HeapInUse() { return mallinfo2().uordblks + kestra::tables::detail::RowMemoryInUse(); }

void BM_Snapshot(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Data& data = MakeData(n, static_cast<int>(state.range(1)));
    const bool sorted = state.range(2) != 0;
    double bytesPerCell = 0;
    for (auto _ : state) {
        const size_t before = HeapInUse();
        auto set = NewTable(sorted);
        set->ReserveIndexes();
        AddRows(*set, data, 0, n);
        benchmark::DoNotOptimize(set->GetCount());
        // Measuring happens with the timer stopped but before the table is destroyed, as its
        // memory must still be in use.
        state.PauseTiming();
        size_t textBytes = 0;
        for (const auto& row : data.cells) {
            for (const auto& cell : row)
                textBytes += cell.size();
        }
        // What is left after the cell texts is overhead, keys and indexes included, spread over
        // the cells. Growth of 40,000,000 bytes with 10,000,000 bytes of text in 100,000 rows of
        // 20 cells gives 15. Converting to double first lets the difference be negative without
        // wrapping.
        bytesPerCell = (static_cast<double>(HeapInUse() - before) - static_cast<double>(textBytes)) /
                       (static_cast<double>(n) * kColumns);
        set.reset();
        state.ResumeTiming();
    }
    state.counters["bytes_per_cell"] = bytesPerCell;
}

// The same snapshot as a merge loads it into an empty table: the rows are
// built, then added at once so that the indexes are built in one pass.
void BM_SnapshotBulk(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Data& data = MakeData(n, static_cast<int>(state.range(1)));
    const bool sorted = state.range(2) != 0;
    for (auto _ : state) {
        auto set = NewTable(sorted);
        std::vector<CTRowSet::NewRow> rows;
        rows.reserve(n);
        for (int i = 0; i < n; ++i) {
            // Building the rows is part of the timed work, as it is in BM_Snapshot, so the two
            // differ in how the rows enter the table.
            auto row = std::make_unique<CTRow>(set.get());
            for (int c = 0; c < kColumns; ++c)
                row->SetText(c, data.cells[i][c]);
            rows.push_back({data.keys[i], std::move(row)});
        }
        set->AddRows(std::move(rows));
        benchmark::DoNotOptimize(set->GetCount());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
}

// The snapshot as the server sends it: one block of key^cell^...^cell lines.
std::string SnapshotText(const Data& data)
{
    std::string text;
    for (size_t i = 0; i < data.keys.size(); ++i) {
        text += data.keys[i];
        // Each cell is preceded by the separator, so a key K with cells a and b becomes K^a^b.
        for (const std::string& cell : data.cells[i])
            text.append(1, '^').append(cell);
        text += '\n';
    }
    // The separator line and the number line after it close the block; ReadUpdateBlock gets the
    // whole snapshot as one block.
    text += "\x01\n1\n";
    return text;
}

// A snapshot poll answer merged into an empty snapshot table (read off the
// bytes, then merged), beside reading the same block and every field of it
// (the ceiling), the two one after the other in each iteration so that both
// meet the same machine; the load is to stay within five times the reading.
void BM_SnapshotMergeBesideReading(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    const int n = static_cast<int>(state.range(0));
    const Data& data = MakeData(n, static_cast<int>(state.range(1)));
    const bool sorted = state.range(2) != 0;
    const std::string text = SnapshotText(data);
    std::chrono::duration<double, std::milli> read{}, load{};
    UpdateBlock block;
    {
        // The block's own arrays have grown to the answer, and the process
        // has loaded one snapshot (the kernel's first zeroing of row memory),
        // before either is timed: a snapshot table is refilled at every poll.
        CAutoBuffer buffer;
        buffer.Append(text);
        ReadUpdateBlock(buffer, block);
        auto set = NewTable(sorted);
        set->GetHeader().GetColumn(0)->SetKeyOrder(0);
        TableMerge merge(*set, "SNAPSHOT");
        merge.SetClearBeforeUpdate(true);
        merge.Apply(&block);
    }
    for (auto _ : state) {
        // The answer's bytes arrive before either clock starts.
        CAutoBuffer readBuffer, loadBuffer;
        // The text is read twice in an iteration, so there are two buffers, each starting with the
        // full answer.
        readBuffer.Append(text);
        loadBuffer.Append(text);
        auto set = NewTable(sorted);
        set->GetHeader().GetColumn(0)->SetKeyOrder(0);
        TableMerge merge(*set, "SNAPSHOT");
        merge.SetClearBeforeUpdate(true);
        const auto t0 = Clock::now();
        ReadUpdateBlock(readBuffer, block);
        size_t bytes = 0;
        // Asking for the size of each token makes the reading side touch every field, not just
        // find the lines.
        for (int line = 0; line < block.GetLineCount(); ++line) {
            for (int token = 0; token < block.GetTokenCount(line); ++token)
                bytes += block.GetToken(line, token).size();
        }
        benchmark::DoNotOptimize(bytes);
        const auto t1 = Clock::now();
        // The load reads the block again before merging, so its time includes reading. With 20 ms
        // of reading and 80 ms of loading the ratio is 4, inside the limit of 5.
        ReadUpdateBlock(loadBuffer, block);
        merge.Apply(&block);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(set->GetCount());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
        read += t1 - t0;
        load += t2 - t1;
    }
    state.counters["read_ms"] = read.count() / static_cast<double>(state.iterations());
    state.counters["load_ms"] = load.count() / static_cast<double>(state.iterations());
    state.counters["ratio"] = load.count() / read.count();
    state.counters["limit"] = 5;
}

// Makes one flat list of row number and new quantity, cut into blocks by the callers: 64 blocks of
// 250 are 16,000 updates. A row may be picked more than once. The data must not be empty, as the
// row is taken modulo its size.
std::vector<std::pair<int, std::string>> UpdateBlocks(const Data& data, int blocks)
{
    std::mt19937 rng(777);
    std::vector<std::pair<int, std::string>> updates;
    for (int i = 0; i < blocks * kBlock; ++i) {
        updates.emplace_back(static_cast<int>(rng() % data.keys.size()),
                             std::to_string(static_cast<int>(rng() % 2000001) - 1000000));
    }
    return updates;
}

void BM_UpdateBlock(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Data& data = MakeData(n, kRandom);
    auto set = NewTable(true);
    AddRows(*set, data, 0, n);
    const auto updates = UpdateBlocks(data, 64);
    // Lives across iterations, so each one takes the next 250 updates; after 64 iterations the
    // modulo brings it back to the first.
    size_t next = 0;
    for (auto _ : state) {
        for (int u = 0; u < kBlock; ++u, ++next) {
            const auto& [row, value] = updates[next % updates.size()];
            // The row is found by key, its text is changed, and only then are its keys updated,
            // because the sort position has to follow the new quantity.
            const int index = set->FindRowIndex(data.keys[row]);
            set->GetRow(index)->SetText(kQtyColumn, value);
            set->UpdateRowKeys(index);
        }
        // Clears the change marks once for each block, inside the timing, as ClearChanged does for
        // the shifting model.
        set->SetChangedAll(false);
    }
}

void BM_AppendUnkeyed(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Data& data = MakeData(n, kInOrder);
    for (auto _ : state) {
        auto set = NewTable(false);
        // Appends in batches of 250, with min() cutting the last one short if n is not a multiple;
        // 100,000 rows make 400 batches.
        for (int from = 0; from < n; from += kBlock) {
            set->ReserveIndexes();
            AddRows(*set, data, from, std::min(n, from + kBlock));
            set->SetChangedAll(false);
        }
        benchmark::DoNotOptimize(set->GetCount());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    // The flag makes the library multiply n by the number of iterations and divide by the time,
    // which gives rows per second for the whole run.
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

std::vector<int> DeleteOrder(int n)
{
    std::vector<int> rows(n);
    for (int i = 0; i < n; ++i)
        rows[i] = i;
    // Shuffling all row numbers and keeping the first tenth gives distinct victims, so no row is
    // deleted twice: 100,000 rows give 10,000.
    std::shuffle(rows.begin(), rows.end(), std::mt19937(99));
    rows.resize(n / 10);
    return rows;
}

void BM_Delete10Percent(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Data& data = MakeData(n, kRandom);
    const auto victims = DeleteOrder(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto set = NewTable(true);
        AddRows(*set, data, 0, n);
        state.ResumeTiming();
        for (int v : victims) {
            // Victims are row numbers in the data, and deleting moves the indexes in the table, so
            // each index is looked up by key just before use.
            const int index = set->FindRowIndex(data.keys[v]);
            // As the merge does: the lines after the deleted one move.
            set->MarkLinesChanged(set->GetSortedPosition(index), set->GetCount() - 1);
            set->DeleteRow(index);
        }
        benchmark::DoNotOptimize(set->GetCount());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
}

// ---- The shifting model: sorted permutation arrays moved on every change ----

class ShiftingIndex {
public:
    // The new element gets the next number and is inserted after any equal keys. Everything behind
    // it moves by one, so positions are renewed to the end. Adding B and then A gives element 1
    // position 0, and the order array becomes 1, 0.
    int Add(const std::string& key)
    {
        const int e = static_cast<int>(m_keys.size());
        m_keys.push_back(key);
        m_positionOf.push_back(0);
        const int p = UpperBound(key);
        m_elementAt.insert(m_elementAt.begin() + p, e);
        Renew(p, static_cast<int>(m_elementAt.size()) - 1);
        return p;
    }
    // Moves an element to the place of its new key. It leaves the order before its key changes,
    // since the binary search needs the remaining keys sorted. Just the stretch between the two
    // places shifts: a move from position 5 to 2 renews 2 to 5. An unchanged key keeps its place
    // among equals.
    int SetKey(int e, const std::string& key)
    {
        const int old = m_positionOf[e];
        if (m_keys[e] == key) return old;
        m_elementAt.erase(m_elementAt.begin() + old);
        m_keys[e] = key;
        const int p = UpperBound(key);
        m_elementAt.insert(m_elementAt.begin() + p, e);
        Renew(std::min(old, p), std::max(old, p));
        return p;
    }
    // Erasing e from the key array lowers the number of every later element, so the order array
    // must follow. With the order 2, 0, 1, removing element 0 leaves 2, 1, which is renumbered to
    // 1, 0. Positions before the old one stay valid and are not renewed.
    void Remove(int e)
    {
        const int old = m_positionOf[e];
        m_elementAt.erase(m_elementAt.begin() + old);
        m_keys.erase(m_keys.begin() + e);
        m_positionOf.erase(m_positionOf.begin() + e);
        for (int& x : m_elementAt) {
            if (x > e) --x;
        }
        Renew(old, static_cast<int>(m_elementAt.size()) - 1);
    }
    // Returns the element number, not the position, or -1 if the key is absent. Among equal keys
    // it is the first in sort order.
    int Find(const std::string& key) const
    {
        auto it = std::lower_bound(m_elementAt.begin(), m_elementAt.end(), key,
                                   [&](int e, const std::string& k) { return m_keys[e] < k; });
        return it != m_elementAt.end() && m_keys[*it] == key ? *it : -1;
    }
    int PositionOf(int e) const { return m_positionOf[e]; }
    int ElementAt(int p) const { return m_elementAt[p]; }
    int Count() const { return static_cast<int>(m_elementAt.size()); }

private:
    int UpperBound(const std::string& key) const
    {
        // upper_bound passes the searched key first and the element second, the reverse of
        // lower_bound in Find, so the two lambdas take their arguments in different order.
        return static_cast<int>(std::upper_bound(m_elementAt.begin(), m_elementAt.end(), key,
                                                 [&](const std::string& k, int e) { return k < m_keys[e]; }) -
                                m_elementAt.begin());
    }
    void Renew(int from, int to)
    {
        for (int p = from; p <= to; ++p)
            m_positionOf[m_elementAt[p]] = p;
    }
    // The two arrays are inverses: between calls m_elementAt[m_positionOf[e]] is e. m_keys, like
    // m_positionOf, is indexed by element number.
    std::vector<int> m_positionOf, m_elementAt;
    std::vector<std::string> m_keys;
};

struct ShiftingRow {
    std::vector<std::string> cells;
    // A new row counts as changed until ClearChanged has run.
    bool changed = true;
};

// A row's index in m_rows is also its element number in both indexes, so adding and deleting must
// touch all three together; one missed step would make lookups return the wrong row.
class ShiftingTable {
public:
    explicit ShiftingTable(bool sorted) : m_sorted(sorted)
    {
        // This column holds no data; it is there to format quantities in SortKey, with the same
        // kind and width as the qty column of the other model.
        m_qty.SetKind(kKindInteger);
        m_qty.SetWidth(10);
    }

    void Add(const std::string& key, const std::vector<std::string>& texts)
    {
        auto row = std::make_unique<ShiftingRow>();
        row->cells.resize(kColumns);
        for (int c = 0; c < kColumns; ++c)
            row->cells[c] = CleanStoredText(c == kQtyColumn ? kKindInteger : kKindText, texts[c]);
        // An unsorted table uses the row's own key here, so its lines stand in key order and the
        // second index is still kept up.
        const std::string sortKey = m_sorted ? SortKey(*row) : key;
        m_rows.push_back(std::move(row));
        m_keyIndex.Add(key);
        const int p = m_sortIndex.Add(sortKey);
        // An inserted line pushes down those behind it, so all lines from its position to the end
        // are marked.
        MarkLines(p, m_sortIndex.Count() - 1);
    }
    int Find(const std::string& key) const { return m_keyIndex.Find(key); }
    void Update(int index, const std::string& qty)
    {
        ShiftingRow& row = *m_rows[index];
        row.cells[kQtyColumn] = CleanStoredText(kKindInteger, qty);
        // Set before the early return, so an update in an unsorted table is marked too.
        row.changed = true;
        if (!m_sorted) return;
        const int old = m_sortIndex.PositionOf(index);
        const int p = m_sortIndex.SetKey(index, SortKey(row));
        // The row passes over the lines between its old and new position, and these are the ones
        // whose place changed.
        MarkLines(std::min(old, p), std::max(old, p));
    }
    void Delete(int index)
    {
        // Marking comes first because it needs the row's position and the rows still in place;
        // after the erase both are renumbered.
        MarkLines(m_sortIndex.PositionOf(index), m_sortIndex.Count() - 1);
        m_rows.erase(m_rows.begin() + index);
        m_keyIndex.Remove(index);
        m_sortIndex.Remove(index);
    }
    void ClearChanged()
    {
        // Visits all rows however few changed, so a block of 250 updates in a 100,000-row table
        // costs 100,000 visits here.
        for (auto& row : m_rows)
            row->changed = false;
    }
    int Count() const { return static_cast<int>(m_rows.size()); }

private:
    std::string SortKey(const ShiftingRow& row) const
    {
        // Works on a copy because formatting rewrites the text, and the stored cell must keep its
        // own form.
        std::string normalized = row.cells[kQtyColumn];
        m_qty.FormatValue(normalized, true, 2);
        return BuildSortKeyPart(kKindInteger, 10, normalized, "", true);
    }
    void MarkLines(int from, int to)
    {
        // Both ends are included, and nothing happens if from is greater than to.
        for (int p = from; p <= to; ++p)
            m_rows[m_sortIndex.ElementAt(p)]->changed = true;
    }
    bool m_sorted;
    CTColumn m_qty;
    std::vector<std::unique_ptr<ShiftingRow>> m_rows;
    ShiftingIndex m_keyIndex, m_sortIndex;
};

void BM_ShiftingSnapshot(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Data& data = MakeData(n, static_cast<int>(state.range(1)));
    for (auto _ : state) {
        auto table = std::make_unique<ShiftingTable>(state.range(2) != 0);
        for (int i = 0; i < n; ++i)
            table->Add(data.keys[i], data.cells[i]);
        benchmark::DoNotOptimize(table->Count());
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}

void BM_ShiftingUpdateBlock(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Data& data = MakeData(n, kRandom);
    ShiftingTable table(true);
    for (int i = 0; i < n; ++i)
        table.Add(data.keys[i], data.cells[i]);
    // The same count and seed as in BM_UpdateBlock, so both models receive identical changes in
    // the same order.
    const auto updates = UpdateBlocks(data, 64);
    size_t next = 0;
    for (auto _ : state) {
        for (int u = 0; u < kBlock; ++u, ++next) {
            const auto& [row, value] = updates[next % updates.size()];
            table.Update(table.Find(data.keys[row]), value);
        }
        table.ClearChanged();
    }
}

void BM_ShiftingAppendUnkeyed(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Data& data = MakeData(n, kInOrder);
    for (auto _ : state) {
        auto table = std::make_unique<ShiftingTable>(false);
        // In-order keys ascend, so each row lands at the end and no line shifts. What grows is
        // ClearChanged, which runs after each batch over all rows so far: 250, 500 and on to
        // 100,000, or 20,050,000 visits in total.
        for (int from = 0; from < n; from += kBlock) {
            for (int i = from; i < std::min(n, from + kBlock); ++i)
                table->Add(data.keys[i], data.cells[i]);
            table->ClearChanged();
        }
        benchmark::DoNotOptimize(table->Count());
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
    state.counters["rows_per_s"] =
        benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ShiftingDelete10Percent(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Data& data = MakeData(n, kRandom);
    const auto victims = DeleteOrder(n);
    for (auto _ : state) {
        state.PauseTiming();
        auto table = std::make_unique<ShiftingTable>(true);
        for (int i = 0; i < n; ++i)
            table->Add(data.keys[i], data.cells[i]);
        state.ResumeTiming();
        // Looks each victim up by key for the same reason as the other model does: earlier deletes
        // have renumbered the rows behind them.
        for (int v : victims)
            table->Delete(table->Find(data.keys[v]));
        benchmark::DoNotOptimize(table->Count());
        state.PauseTiming();
        table.reset();
        state.ResumeTiming();
    }
}

void SnapshotArgs(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"rows", "order", "sorted"});
    // Three orders, each unsorted and sorted, make six runs. The argument order must match how the
    // benchmarks read range(0), range(1) and range(2).
    for (int order : {kInOrder, kReversed, kRandom}) {
        for (int sorted : {0, 1})
            b->Args({100000, order, sorted});
    }
}

}  // namespace

// The snapshot runs have fixed, small iteration counts, as each iteration loads a whole table.
BENCHMARK(BM_Snapshot)->Apply(SnapshotArgs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SnapshotMergeBesideReading)->Apply(SnapshotArgs)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SnapshotBulk)->Apply(SnapshotArgs)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShiftingSnapshot)->Apply(SnapshotArgs)->Unit(benchmark::kMillisecond)->Iterations(1);
// No count is fixed here, so the library chooses one, and the update list may be gone through
// several times.
BENCHMARK(BM_UpdateBlock)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ShiftingUpdateBlock)->Arg(100000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendUnkeyed)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShiftingAppendUnkeyed)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Delete10Percent)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ShiftingDelete10Percent)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

#include "terminal/tables/TableMerge.h"

#include <algorithm>
#include <bit>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/UpdateBlock.h"

namespace kestra::tables {

std::string BoardCodeKey(std::string_view board, std::string_view code)
{
    std::string key(board);
    if (key.size() < 4) key.append(4 - key.size(), ' ');
    key.append(code);
    if (code.size() < 12) key.append(12 - code.size(), ' ');
    return key;
}

std::string FormatLocalNow(const char* format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char buf[64];
    return std::string(buf, std::strftime(buf, sizeof buf, format, &local));
}

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && cp1251::EqualNoCase(text.substr(0, prefix.size()), prefix);
}

// Whether the first tokens of the block's lines are all different: lines
// by hash of their key in a table kept at most half full.
bool DistinctKeys(const UpdateBlock& block)
{
    const int lines = block.GetLineCount();
    size_t size = 16;
    while (size < 2 * static_cast<size_t>(lines))
        size *= 2;
    constexpr int kEmpty = -1;
    // In row memory: a snapshot's table is large, and the general heap is
    // left as the rows' load finds it.
    detail::RowVector<int> table(size, kEmpty);
    const size_t mask = size - 1;
    for (int line = 0; line < lines; ++line) {
        const std::string_view key = block.GetToken(line, 0);
        size_t i = std::hash<std::string_view>{}(key)&mask;
        for (; table[i] != kEmpty; i = (i + 1) & mask) {
            if (block.GetToken(table[i], 0) == key) return false;
        }
        table[i] = line;
    }
    return true;
}

// The key of a row of a table without key columns: its sequence number as
// "%8X" writes it (upper-case hex, right-aligned in eight places), without
// the formatter, which cost a snapshot more than the rest of a row's key.
void SequenceKey(unsigned n, std::string& key)
{
    char buf[16];
    char* const end = buf + sizeof buf;
    char* p = end;
    do {
        *--p = "0123456789ABCDEF"[n & 15u];
        n >>= 4;
    } while (n != 0);
    while (end - p < 8)
        *--p = ' ';
    key.assign(p, end);
}

const std::string& BuySellText(const char* which, bool counterparty)
{
    // Relabelled buy/sell texts of trades on boards with the central counterparty.
    static const std::string kSellBuy = W("П/К");
    static const std::string kBuySell = W("К/П");
    static const std::string kSell = W("Продать");
    static const std::string kBuy = W("Купить");
    if (which[0] == 'B') return counterparty ? kSellBuy : kSell;
    return counterparty ? kBuySell : kBuy;
}

}  // namespace

struct TableMerge::Columns {
    int count = 0;
    bool keyed = false;
    int isin = -1;
    int board = -1;
    int code = -1;
    int decimals = -1;
    int minStep = -1;
    int price = -1;
    int position = -1;
    int buySell = -1;
    int tradeType = -1;
    int micexMarket = -1;
    bool replaceCp = false;
    // Each column's kind, looked up once a block rather than once a token;
    // kSpecial for the columns whose tokens do more than store (price,
    // decimals, position).
    static constexpr int kSpecial = -1;
    std::vector<int> kinds;
    // The header column of each of the line's values when the server's
    // columns are not the header's; null when they are.
    const std::vector<int>* wire = nullptr;
    // When the block's highlights were set: one reading of the clock a block.
    CTRow::Clock::time_point now;
};

TableMerge::TableMerge(CTRowSet& rows, std::string_view tableName) : m_rows(rows), m_name(tableName)
{
    if (cp1251::EqualNoCase(m_name, "SECURITIES") || cp1251::EqualNoCase(m_name, "FO_SECURITIES") ||
        m_name.find("~SECURITIES") != std::string::npos) {
        m_priceRule = PriceRule::kLast;
    } else if (m_name == "ISSUE") {
        m_priceRule = PriceRule::kTradePrice;
    }
    m_positionTable =
        StartsWithNoCase(m_name, "MEMBERSPOSITIONS") || m_name == "FO_PORTFPOS" || m_name == "FO_PORTFLIMITS";
    m_tradeTypeTable = m_name == "DEALS_TIME" || m_name == "HISTDEALS";
    m_derivatives = m_name.starts_with("FO_");
}

TableMerge::Columns TableMerge::FindColumns() const
{
    const CTHeader& header = m_rows.GetHeader();
    Columns c;
    c.count = header.GetColumnCount();
    c.keyed = header.GetKeyColumnCount() > 0;
    if (!m_wire.empty()) {
        c.wire = &m_wire;
        c.keyed = m_wireKeyed;
    }
    c.isin = header.FindColumn("ISIN");
    c.board = header.GetBoardColumn();
    c.code = header.GetSecurityColumn();
    c.decimals = header.FindColumn("ETC_DECIMALS");
    c.minStep = header.FindColumn("ETC_MINSTEP");
    if (m_priceRule == PriceRule::kLast) c.price = header.FindColumn("ETC_LAST");
    if (m_priceRule == PriceRule::kTradePrice) c.price = header.FindColumn("TRADE_PRICE");
    if (m_positionTable) {
        for (const char* name : {"CURRENTPOS", "ETC_QTYNET", "ETC_CBPLUSED"}) {
            if ((c.position = header.FindColumn(name)) >= 0) break;
        }
    }
    c.buySell = header.GetBuySellColumn();
    c.kinds.resize(static_cast<size_t>(c.count));
    for (int i = 0; i < c.count; ++i) {
        const bool special = i == c.price || i == c.decimals || i == c.position;
        c.kinds[static_cast<size_t>(i)] =
            special ? Columns::kSpecial : header.GetColumns()[static_cast<size_t>(i)]->GetKind();
    }
    c.now = CTRow::Clock::now();
    if (m_tradeTypeTable) c.tradeType = header.FindColumn("ETC_TRADETYPE");
    if (m_relabel && c.buySell >= 0 && m_reference) {
        c.micexMarket = m_reference->GetMicexMarket();
        c.replaceCp = m_reference->ReplaceCounterpartyBuySell();
    }
    return c;
}

TableMerge::Result TableMerge::Apply(const UpdateBlock* block, MergeFlags flags)
{
    Result result;
    const bool hasData = block && block->HasData();
    // A block that replaces every row (a snapshot, or the first block after
    // an accepted open or a refresh in full) is cleared and refilled under
    // one hold of the rows lock, so no paint ever shows the table emptied,
    // half refilled or a line without the row the server sent for it; other
    // blocks merge in slices, so a paint waits for a slice at most.
    const bool snapshot = m_clearBeforeUpdate && hasData;
    const bool refill = hasData && (snapshot || flags.resetRows);
    std::unique_lock<CTRowSet::RowsMutex> whole(m_rows.GetRowsLock(), std::defer_lock);
    if (refill) whole.lock();
    {
        std::lock_guard lock(m_rows.GetRowsLock());
        // A table without columns takes nothing from its blocks.
        if (m_rows.GetHeader().GetColumnCount() == 0) return result;
        if (snapshot && m_rows.GetCount() > 0) {
            m_rows.Clear();
            result.changed = true;
        }
        if (flags.resetRows) {
            m_rows.Clear();
            result.changed = true;
        }
        if (flags.revived) {
            m_rows.GetHeader().SetChanged(true);
            m_rows.SetChangedAll(true);
            result.changed = true;
        }
    }
    if (!hasData && !result.changed) return result;

    const Columns columns = FindColumns();
    const int lines = hasData ? block->GetLineCount() : 0;
    result.dataLines = lines;
    if (lines > 0) result.changed = true;
    int merged = 0;
    if (refill && m_rows.GetCount() == 0 && LoadSnapshot(*block, columns, result)) merged = lines;
    if (refill && merged < lines) {
        // Every line may be a new row: the indexes grow once, not by doubling.
        m_rows.ReserveIndexes(static_cast<size_t>(lines));
    }
    // Each line's look-up by key reads memory no earlier line did: it is
    // asked for some lines ahead, so that it comes in while they merge. The
    // key is hashed once, when it is first asked for, and kept until its
    // line merges.
    constexpr int kAhead[] = {8, 4, 2};
    constexpr int kHashRing = 16;
    static_assert(kHashRing > kAhead[0]);
    size_t hashes[kHashRing] = {};
    const auto prefetch = [&](int line, int stage) {
        if (!columns.keyed || line >= lines) return;
        size_t& hash = hashes[line % kHashRing];
        if (stage == 0) hash = CTRowSet::KeyHash(block->GetToken(line, 0));
        m_rows.PrefetchKey(hash, stage);
    };
    for (int first = merged; first < lines; first += kLinesPerLockHold) {
        std::lock_guard lock(m_rows.GetRowsLock());
        if (first == merged) {
            for (int line = first; line < first + kAhead[0]; ++line)
                prefetch(line, 0);
        }
        const int last = std::min(lines, first + kLinesPerLockHold);
        for (int line = first; line < last; ++line) {
            for (int stage = 0; stage < 3; ++stage)
                prefetch(line + kAhead[stage], stage);
            MergeLine(*block, line, hashes[line % kHashRing], columns, result);
        }
    }
    std::lock_guard lock(m_rows.GetRowsLock());
    if (m_hooks) m_hooks->AfterMerge(result.rows);
    return result;
}

bool TableMerge::LoadSnapshot(const UpdateBlock& block, const Columns& columns, Result& result)
{
    const int lines = block.GetLineCount();
    if (columns.keyed) {
        // Only distinct keys and no deletes: then every line is a new row and
        // none looks at another, so the rows can go in at once. Any other
        // block is merged line by line.
        for (int line = 0; line < lines; ++line) {
            if (block.GetTokenCount(line) > 1 && block.GetToken(line, 1) == "###") return false;
        }
        if (!DistinctKeys(block)) return false;
    }
    std::vector<CTRowSet::NewRow> rows;
    std::vector<CTRow*> added;
    rows.reserve(static_cast<size_t>(lines));
    added.reserve(static_cast<size_t>(lines));
    for (int line = 0; line < lines; ++line) {
        auto row = std::make_unique<CTRow>(&m_rows);
        int token = 0;
        std::string key;
        if (columns.keyed) {
            key.assign(block.GetToken(line, 0));
            token = 1;
        } else {
            SequenceKey(m_rowSequence++, key);
        }
        StoreTokens(*row, block, line, token, columns);
        row->SetForeHighlight(m_colours.newRow, columns.now);
        TakeInstrumentSteps(*row, columns);
        added.push_back(row.get());
        rows.push_back({std::move(key), std::move(row)});
    }
    const int first = m_rows.AddRows(std::move(rows));
    result.rows.reserve(result.rows.size() + added.size());
    for (size_t i = 0; i < added.size(); ++i) {
        CTRow& row = *added[i];
        if (m_relabel && columns.buySell >= 0 && m_reference) Relabel(row, columns);
        if (m_hooks) m_hooks->OnRowMerged(row, true);
        result.rows.push_back({first + static_cast<int>(i), true});
    }
    return true;
}

void TableMerge::MergeLine(const UpdateBlock& block, int line, size_t keyHash, const Columns& columns, Result& result)
{
    const int tokens = block.GetTokenCount(line);
    std::unique_ptr<CTRow> fresh;
    CTRow* row = nullptr;
    int index = -1;
    int token = 0;
    std::string key;
    if (columns.keyed) {
        const std::string_view keyToken = block.GetToken(line, 0);
        token = 1;
        row = m_rows.FindRow(keyToken, keyHash);
        index = m_rows.GetRowIndex(row);
        if (tokens > 1 && block.GetToken(line, 1) == "###") {
            // A delete of a key the table does not hold changes nothing.
            if (index < 0) return;
            m_rows.MarkLinesChanged(m_rows.GetSortedPosition(index), m_rows.GetCount() - 1);
            m_rows.DeleteRow(index);
            // Rows remembered after the deleted one moved down by one.
            auto& rows = result.rows;
            rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const ChangedRow& r) { return r.index == index; }),
                       rows.end());
            for (ChangedRow& r : rows) {
                if (r.index > index) --r.index;
            }
            return;
        }
        if (!row) key.assign(keyToken);
    } else {
        SequenceKey(m_rowSequence++, key);
    }
    if (!row) {
        fresh = std::make_unique<CTRow>(&m_rows);
        row = fresh.get();
    }
    StoreTokens(*row, block, line, token, columns);

    const bool isNew = fresh != nullptr;
    row->SetForeHighlight(m_colours.newRow, columns.now);
    if (isNew) {
        TakeInstrumentSteps(*row, columns);
        index = m_rows.AddRow(key, std::move(fresh));
    } else {
        m_rows.UpdateRowKeys(*row);
    }
    if (m_relabel && columns.buySell >= 0 && m_reference) Relabel(*row, columns);
    if (m_hooks) m_hooks->OnRowMerged(*row, isNew);
    result.rows.push_back({index, isNew});
}

void TableMerge::SetWireColumns(std::vector<int> columns, bool keyed)
{
    m_wire = std::move(columns);
    m_wireKeyed = keyed;
}

void TableMerge::StoreWireTokens(CTRow& row, const UpdateBlock& block, int line, int token, const Columns& columns)
{
    const UpdateBlock::LineTokens tokens = block.GetLineTokens(line);
    const std::vector<int>& wire = *columns.wire;
    CTField* const fields = row.PrepareFields(columns.count);
    const int count = std::min(tokens.size() - token, static_cast<int>(wire.size()));
    bool stored = false;
    for (int i = 0; i < count; ++i) {
        const int column = wire[static_cast<size_t>(i)];
        if (column < 0 || column >= columns.count || tokens.IsStar(token + i)) continue;
        const std::string_view text = tokens[token + i];
        const int kind = columns.kinds[static_cast<size_t>(column)];
        if (kind == Columns::kSpecial) {
            StoreToken(row, column, text, columns);
        } else {
            fields[column].StoreCleaned(kind, text);
            stored = true;
        }
    }
    if (stored) row.SetChanged(true);
}

void TableMerge::StoreTokens(CTRow& row, const UpdateBlock& block, int line, int token, const Columns& columns)
{
    if (columns.wire) {
        StoreWireTokens(row, block, line, token, columns);
        return;
    }
    // The line's arrays, the kinds and the cells are held in locals: a store
    // of text may write any byte, so members would be read again after each.
    const UpdateBlock::LineTokens tokens = block.GetLineTokens(line);
    const int* const kinds = columns.kinds.data();
    CTField* const fields = row.PrepareFields(columns.count);
    const int count = std::min(tokens.size() - token, columns.count);
    // The cells are written one after another, each after a branch on its
    // token: their memory is asked for at once, so the misses overlap.
    const char* const cells = reinterpret_cast<const char*>(fields);
    for (size_t at = 0; at < static_cast<size_t>(columns.count) * sizeof(CTField); at += 64)
        __builtin_prefetch(cells + at, 1);
    bool stored = false;
    for (int first = 0; first < count; first += 64) {
        // The columns whose token is not "*", found without a branch per
        // token: which of them are is as good as random, and a mispredicted
        // branch cost more than the store of the cell.
        const int chunk = std::min(64, count - first);
        uint64_t take = 0;
        for (int i = 0; i < chunk; ++i)
            take |= static_cast<uint64_t>(!tokens.IsStar(token + first + i)) << i;
        for (; take != 0; take &= take - 1) {
            const int column = first + std::countr_zero(take);
            const std::string_view text = tokens[token + column];
            const int kind = kinds[column];
            if (kind == Columns::kSpecial) {
                StoreToken(row, column, text, columns);
            } else {
                fields[column].StoreCleaned(kind, text);
                stored = true;
            }
        }
    }
    // One mark for every cell stored: the same as marking it at each.
    if (stored) row.SetChanged(true);
}

void TableMerge::StoreToken(CTRow& row, int column, std::string_view token, const Columns& columns)
{
    if (column == columns.price) {
        const double stored = kestra::AtoF(row.GetText(column));
        const double value = kestra::AtoF(token);
        if (stored > 0 && value != stored)
            row.SetBackHighlight(value > stored ? m_colours.priceUp : m_colours.priceDown, columns.now);
    }
    if (column == columns.decimals) row.SetDecimals(kestra::AtoI(token));
    if (column == columns.position) {
        const bool negative = kestra::AtoF(token) < 0;
        row.SetForeColorRef(negative ? &m_colours.negativeText : nullptr);
        row.SetBackColorRef(negative ? &m_colours.negativeBack : nullptr);
    }
    row.SetText(column, token);
}

void TableMerge::TakeInstrumentSteps(CTRow& row, const Columns& columns) const
{
    std::optional<InstrumentSteps> steps;
    if (columns.board >= 0 && columns.code >= 0) {
        if (m_reference) {
            steps =
                m_reference->FindInstrumentSteps(row.GetText(columns.board), row.GetText(columns.code), m_derivatives);
        }
    } else if (columns.isin >= 0) {
        if (m_reference) steps = m_reference->FindFortsInstrumentSteps(row.GetText(columns.isin));
    } else {
        if (columns.decimals >= 0) row.SetDecimals(kestra::AtoI(row.GetText(columns.decimals)));
        if (columns.minStep >= 0) row.SetMinStep(kestra::AtoI(row.GetText(columns.minStep)));
        return;
    }
    if (steps) {
        row.SetDecimals(steps->decimals);
        row.SetMinStep(steps->minStep);
    }
}

void TableMerge::Relabel(CTRow& row, const Columns& columns) const
{
    const std::string& side = row.GetText(columns.buySell);
    if (side != "B" && side != "S") return;
    bool relabel = false;
    bool counterparty = columns.replaceCp;
    if (columns.micexMarket == 0) {
        const bool repoBoard = columns.board >= 0 && m_reference->IsCounterpartyRepoBoard(row.GetText(columns.board));
        const std::string* type = columns.tradeType >= 0 ? &row.GetText(columns.tradeType) : nullptr;
        relabel = repoBoard && (!type || type->empty() || *type == "G" || *type == "I");
    } else if (columns.micexMarket == 2 && columns.replaceCp) {
        const int kind = m_reference->ClassifySecurityRow(row);
        relabel = kind == 1 || kind == 4;
        counterparty = true;
    }
    if (relabel) row.SetText(columns.buySell, BuySellText(side.c_str(), counterparty));
}

std::string SideCodeOfCell(std::string_view cell)
{
    for (const char* code : {"B", "S"})
        if (cell == BuySellText(code, true) || cell == BuySellText(code, false)) return code;
    return std::string(cell);
}

}  // namespace kestra::tables

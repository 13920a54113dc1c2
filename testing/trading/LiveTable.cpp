/*
 * Holds the rows of one table and writes out what a reader has not seen yet. Changes come in as
 * named values or as a joined line, are put in column order and go through Store, which stamps
 * lastChange_. In keyed tables index_ maps owner and key to a position in rows_, so rows there are
 * overwritten or marked removed but not taken out singly. AppendChanges compares the row numbers
 * with the reader's cursor and leaves out rows the reader may not see.
 */
#include "testing/trading/LiveTable.h"

#include "terminal/core/StrUtils.h"

namespace kestra::testing {

namespace {

// A value can hold no field separator, line end or NUL on the wire.
std::string WireValue(std::string_view text)
{
    std::string v(text);
    for (char& c : v)
        if (c == '^' || c == '\n' || c == '\r' || c == '\0') c = ' ';
    return v;
}

// The separator keeps owner "ab" with key "c" apart from owner "a" with key "bc".
std::string IndexKey(std::string_view owner, std::string_view key)
{
    std::string k(owner);
    k += '\x01';
    k += key;
    return k;
}

}  // namespace

LiveTable::LiveTable(TableDef def) : def_(std::move(def)), keyed_(def_.Keyed()) {}

std::vector<std::string> LiveTable::ValuesOf(const RowValues& values) const
{
    std::vector<std::string> out;
    out.reserve(def_.columns.size());
    for (const auto& c : def_.columns) {
        const auto it = values.find(c.name);
        out.push_back(it == values.end() ? std::string() : WireValue(it->second));
    }
    return out;
}

std::string LiveTable::KeyOf(const std::vector<std::string>& values) const
{
    std::string key;
    // Padding keeps neighbouring key columns apart: with widths 4 and 3, "AB" and "C" give "AB  C
    // ".
    for (std::size_t i = 0; i < def_.columns.size() && i < values.size(); ++i)
        if (def_.columns[i].key) key += PadRight(values[i], def_.columns[i].width);
    return key;
}

void LiveTable::Store(Row row)
{
    lastChange_ = row.seq;
    if (!keyed_) {
        rows_.push_back(std::move(row));
        // Dropping the front row shifts every position, which is harmless only because unkeyed
        // tables do not use index_.
        if (rows_.size() > kMaxAppendedRows) rows_.pop_front();
        return;
    }
    row.key = KeyOf(row.values);
    const std::string at = IndexKey(row.owner, row.key);
    const auto it = index_.find(at);
    if (it != index_.end()) {
        // The new row arrives with removed unset, so putting a deleted key again brings the row
        // back at its old position.
        rows_[it->second] = std::move(row);
        return;
    }
    index_.emplace(at, rows_.size());
    rows_.push_back(std::move(row));
}

void LiveTable::Put(const RowValues& values, std::uint64_t seq, std::string_view owner, std::string_view secKey)
{
    Store({std::string(owner), {}, std::string(secKey), ValuesOf(values), seq});
}

bool LiveTable::Remove(const RowValues& keyValues, std::uint64_t seq, std::string_view owner)
{
    if (!keyed_) return false;
    const auto it = index_.find(IndexKey(owner, KeyOf(ValuesOf(keyValues))));
    // A removed row stays in index_, so a second removal has to be told apart by its flag.
    if (it == index_.end() || rows_[it->second].removed) return false;
    Row& row = rows_[it->second];
    row.removed = true;
    row.seq = seq;
    lastChange_ = seq;
    return true;
}

void LiveTable::PutLine(std::string_view line, std::uint64_t seq)
{
    Row row;
    row.seq = seq;
    for (std::string_view value : SplitAt(line, '^'))
        row.values.emplace_back(value);
    // A short line gets empty values at its end and a long one loses the surplus, so each row
    // matches the columns.
    row.values.resize(def_.columns.size());
    Store(std::move(row));
}

void LiveTable::SetColumns(std::vector<ColumnDef> columns, std::uint64_t seq)
{
    // The old columns are needed to name the stored values, while ValuesOf and KeyOf below already
    // work with the new ones.
    const std::vector<ColumnDef> old = std::move(def_.columns);
    def_.columns = std::move(columns);
    keyed_ = def_.Keyed();
    index_.clear();
    for (std::size_t r = 0; r < rows_.size(); ++r) {
        Row& row = rows_[r];
        RowValues byName;
        for (std::size_t i = 0; i < old.size() && i < row.values.size(); ++i)
            byName[old[i].name] = row.values[i];
        row.values = ValuesOf(byName);
        row.seq = seq;
        if (!keyed_) continue;
        row.key = KeyOf(row.values);
        index_[IndexKey(row.owner, row.key)] = r;
    }
    lastChange_ = seq;
}

bool LiveTable::ReplaceAll(const std::vector<RowValues>& rows, std::uint64_t seq)
{
    std::vector<std::vector<std::string>> fresh;
    for (const auto& r : rows)
        fresh.push_back(ValuesOf(r));
    // Rows are compared by position, so the same rows in another order count as a change.
    bool same = fresh.size() == rows_.size();
    for (std::size_t i = 0; same && i < fresh.size(); ++i)
        same = fresh[i] == rows_[i].values && rows_[i].owner.empty();
    if (same) return false;
    rows_.clear();
    index_.clear();
    for (auto& values : fresh)
        Store({{}, {}, {}, std::move(values), seq});
    // With an empty list Store is not called, and this line alone tells readers that the table
    // changed.
    lastChange_ = seq;
    return true;
}

bool LiveTable::Visible(const Row& row, const TableReader& reader) const
{
    if (!row.owner.empty() && row.owner != reader.user) return false;
    if (reader.accounts) {
        const int account = def_.ColumnIndex("ETC_ACCOUNT");
        // A table without this column is not narrowed by the account filter.
        if (account >= 0 && static_cast<std::size_t>(account) < row.values.size() &&
            !reader.accounts->contains(row.values[account])) {
            return false;
        }
    }
    return row.secKey.empty() || !reader.securities || reader.securities->count(row.secKey) != 0;
}

std::size_t LiveTable::AppendChanges(std::uint64_t cursor, const TableReader& reader, std::string* out) const
{
    if (lastChange_ <= cursor) return 0;
    const bool all = def_.Snapshot();
    std::size_t lines = 0;
    for (const Row& row : rows_) {
        // The early return above has already ruled out a snapshot table without changes, so here
        // it sends its old rows too.
        if ((!all && row.seq <= cursor) || !Visible(row, reader)) continue;
        if (row.removed) {
            // A reader that never had the row has nothing to delete.
            if (cursor == 0) continue;
            *out += row.key;
            *out += "^###\n";
            ++lines;
            continue;
        }
        if (keyed_) {
            *out += row.key;
            *out += '^';
        }
        for (std::size_t i = 0; i < row.values.size(); ++i) {
            if (i != 0) *out += '^';
            *out += row.values[i];
        }
        *out += '\n';
        ++lines;
    }
    return lines;
}

}  // namespace kestra::testing

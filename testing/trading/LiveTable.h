// One server table of the trading-server double as it lives: its rows, each
// with the change number that last touched it, so that every session can be
// sent what changed since its own cursor.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "testing/trading/MarketData.h"

namespace kestra::testing {

// Column name -> value; columns left out are sent empty.
using RowValues = std::map<std::string, std::string, std::less<>>;

// Who reads a table: rows of other owners stay hidden; a security filter
// (instrument keys, board padded to 4 and code to 12) hides other instruments.
struct TableReader {
    std::string_view user;
    const std::set<std::string, std::less<>>* securities = nullptr;  // null: all
    // Trading accounts of the client filter ("ETC_ACCOUNT"); null: all.
    const std::set<std::string, std::less<>>* accounts = nullptr;
};

class LiveTable {
public:
    // Unkeyed tables keep at most this many rows; older ones fall out.
    static constexpr std::size_t kMaxAppendedRows = 20000;

    explicit LiveTable(TableDef def);

    const TableDef& Def() const { return def_; }
    const std::string& Name() const { return def_.name; }
    std::uint64_t LastChange() const { return lastChange_; }
    std::size_t RowCount() const { return rows_.size(); }

    // Keyed tables replace the row with the same key (and owner); others append.
    // secKey ties the row to an instrument for the security filter.
    void Put(const RowValues& values, std::uint64_t seq, std::string_view owner = {}, std::string_view secKey = {});
    // Keyed tables: the row with those key values (and owner) goes; readers
    // that saw it get the key followed by "###". False when there is none.
    bool Remove(const RowValues& keyValues, std::uint64_t seq, std::string_view owner = {});
    // A row from its values in column order, '^'-joined.
    void PutLine(std::string_view line, std::uint64_t seq);
    // The table's columns from now on, as a server upgraded between sessions
    // describes them: each row keeps its values by column name (a new column
    // empty, one left out gone) and counts as changed at seq.
    void SetColumns(std::vector<ColumnDef> columns, std::uint64_t seq);
    // Replaces all rows when they differ from the given ones; true when it did.
    bool ReplaceAll(const std::vector<RowValues>& rows, std::uint64_t seq);

    // Appends the data lines a reader at `cursor` has not seen; a snapshot
    // table sends all its rows when any changed. Returns the number of lines.
    std::size_t AppendChanges(std::uint64_t cursor, const TableReader& reader, std::string* out) const;

    // The row key of keyed tables: each key column padded to its width.
    std::string KeyOf(const std::vector<std::string>& values) const;

private:
    struct Row {
        std::string owner;
        std::string key;
        std::string secKey;
        std::vector<std::string> values;
        std::uint64_t seq = 0;
        bool removed = false;  // kept so that readers learn of the delete
    };

    std::vector<std::string> ValuesOf(const RowValues& values) const;
    void Store(Row row);
    bool Visible(const Row& row, const TableReader& reader) const;

    TableDef def_;
    bool keyed_;
    std::deque<Row> rows_;
    std::unordered_map<std::string, std::size_t> index_;  // owner '\1' key -> row (keyed tables)
    std::uint64_t lastChange_ = 0;
};

}  // namespace kestra::testing

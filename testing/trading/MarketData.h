// The static description of a market the trading-server double serves: the
// reference blocks, dictionaries and server tables read from a market data file.
#pragma once
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::testing {

// One reference block of the reference answer: its rows as '^'-joined fields.
struct ReferenceBlock {
    std::string name;
    // Field names, for the double's own lookups; never sent.
    std::vector<std::string> columns;
    std::vector<std::string> rows;

    // Index of a field name, -1 when absent.
    int ColumnIndex(std::string_view column) const;
};

// A code-to-text dictionary: "code^text" lines.
struct Dictionary {
    std::string name;
    std::vector<std::string> lines;
};

// One column of a server table: its description line and what the double reads of it.
struct ColumnDef {
    std::string line;  // name^caption^width^type^key^visible, as sent
    std::string name;
    int width = 0;
    bool key = false;
};

// One server table: its row of "tables", its columns and the rows it starts with.
struct TableDef {
    std::string name;
    std::string description;
    std::string flags = "0";  // "3": the client clears the table before each block
    // "instruments": the simulator keeps every instrument's row here as it
    // does in SECURITIES (same column names); empty: none.
    std::string feed;
    std::vector<ColumnDef> columns;
    std::vector<std::string> rows;  // values in column order, '^'-joined, no key token

    bool Keyed() const;
    bool Snapshot() const { return flags == "3"; }
    int ColumnIndex(std::string_view column) const;
};

struct MarketData {
    std::vector<ReferenceBlock> references;
    std::vector<Dictionary> dictionaries;
    std::vector<TableDef> tables;
    // Settings texts the server keeps by name, given out by command 'g'.
    std::map<std::string, std::string> storedSettings;

    const ReferenceBlock* FindReference(std::string_view name) const;
    const TableDef* FindTable(std::string_view name) const;
};

// Reads market data text (UTF-8; every text becomes Windows-1251). False with
// a message naming the line when the text is malformed.
bool ParseMarketData(std::string_view utf8, MarketData* out, std::string* error);
bool LoadMarketData(const std::filesystem::path& file, MarketData* out, std::string* error);

// Parses one column description line.
ColumnDef ParseColumnDef(std::string_view line);

// The pieces of a text between separators (one piece when there is none).
std::vector<std::string_view> SplitAt(std::string_view text, char separator);

// Reads a file and hands its bytes to parse; a failure's message starts with
// the file's name.
bool ParseTextFile(const std::filesystem::path& file, std::string* error,
                   const std::function<bool(std::string_view bytes, std::string* error)>& parse);

}  // namespace kestra::testing

// The open-table dialog without windows: the groups of the server's
// "TablesDef" dictionary, the entries their tables give (texts made of the
// group and the description in "tables") and what each entry opens.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class CEnumData;
class CTRowSet;

namespace kestra::tablewindows {

// The kind of an entry, in the upper 16 bits of its item data.
enum OpenTableEntryKind : std::uint32_t {
    kOpenTable = 0,              // the table of a row of "tables"
    kOpenNewWindow = 1,          // a new copy window of "SECURITIES"
    kOpenGroupPositions = 0x11,  // a group's positions window
    kOpenGroupSums = 0x21,       // positions summed per account group
};

struct OpenTableEntry {
    std::string text;
    std::uint32_t data = 0;  // kind << 16 | row of "tables"
    // The name of that row's table: "tables" may be reloaded while the
    // dialog is open, and its rows are found again by their names.
    std::string table;
    OpenTableEntryKind Kind() const { return static_cast<OpenTableEntryKind>(data >> 16); }
    int Row() const { return static_cast<int>(data & 0xFFFF); }
};

// A group's text without a leading numbering: when ". " occurs at position
// 0 to 4, everything up to and including it goes.
std::string GroupPrefix(std::string_view groupText);
// "prefix - description", or the description alone when its first three
// characters are the prefix's and it holds " - " already.
std::string OpenTableEntryText(std::string_view groupText, std::string_view description);

// The dictionary's codes in the list's order (sorted).
std::vector<std::string> OpenTableGroups(const CEnumData* tablesDef);

// The entries of the selected groups (in list order), in the order of the
// rows of "tables" (the caller holds its rows lock). A table listed by
// several groups takes the later group's prefix. `groupEntries`: the
// "Прочие" entries are allowed (the positions right).
std::vector<OpenTableEntry> BuildOpenTableEntries(const CEnumData* tablesDef,
                                                  const std::vector<std::string>& selectedGroups,
                                                  const CTRowSet& tables, bool groupEntries);

}  // namespace kestra::tablewindows

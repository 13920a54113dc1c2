// What the instrument filter dialog edits: the market's boards and, within
// them, instruments, each chosen or not, and the marks that Apply writes.
// Rows are held by their keys: the tables can be reloaded from the server
// while the dialog is open.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tablewindows/AccountsFilterModel.h"

class CTRowSet;

namespace kestra::tablewindows {

struct SecuritiesFilterTables {
    std::string boards;
    std::string instruments;
    std::string instrumentBoardColumn;
};
SecuritiesFilterTables SecuritiesTablesOf(FilterMarket market);

struct FilterItem {
    std::string key;
    std::string label;
    std::string labelUpper;
    int index = -1;  // the row when the table was read
    int parentIndex = -1;
    bool selected = false;
    std::string rowKey;  // the row's key, by which Apply finds it again
};

// A board's label: its name; FORTS names lose "Фьючерсный контракт на ".
std::string BoardLabel(std::string name, FilterMarket market);

class SecuritiesFilterModel {
public:
    // Reads both tables, each under its rows lock.
    void Load(const CTRowSet& boards, const CTRowSet& instruments, FilterMarket market);

    const std::vector<FilterItem>& Boards() const { return boards_; }
    const std::vector<FilterItem>& Instruments() const { return instruments_; }
    // Items of a list: boards (owners null) or instruments of chosen boards,
    // chosen or not, whose label holds the search text (any case).
    std::vector<int> ListItems(bool instruments, bool chosen, std::string_view search) const;

    void MarkBoards(const std::vector<int>& items, bool chosen);
    void MarkInstruments(const std::vector<int>& items, bool chosen);
    // OK and Apply need at least one instrument in the chosen list.
    bool CanConfirm() const { return !ListItems(true, true, {}).empty(); }
    bool IsChanged() const { return changed_; }
    void ClearChanged() { changed_ = false; }

    // Finds the rows of the chosen boards and instruments by their keys; when
    // all are found, clears every mark of both tables, then marks each chosen
    // instrument of a chosen board and each board that got an instrument
    // marked.
    FilterMarks ApplyMarks(CTRowSet& boards, CTRowSet& instruments) const;

private:
    std::vector<FilterItem> boards_;
    std::vector<FilterItem> instruments_;
    bool changed_ = false;
};

}  // namespace kestra::tablewindows

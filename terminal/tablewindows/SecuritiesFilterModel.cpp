/*
 * Keeps a working copy of a market's boards and instruments in which the user's choice can change
 * without touching the tables. Load fills it from the rows and their current marks and ties each
 * instrument to its board by position. ListItems then gives positions in that copy, and the two
 * Mark methods take such positions back. ApplyMarks finds the rows again by key and writes the
 * choice to the tables as row marks. The table locks are held only inside Load and ApplyMarks, so
 * rows may move or vanish between the two.
 */
#include "terminal/tablewindows/SecuritiesFilterModel.h"

#include <map>
#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::tablewindows {

SecuritiesFilterTables SecuritiesTablesOf(FilterMarket market)
{
    switch (market) {
    case FilterMarket::Forts: return {"forts_boards", "forts_securities", "etc_secboard"};
    case FilterMarket::Rts: return {"rts_boards", "rts_securities", "etc_secboard"};
    case FilterMarket::Stock: break;
    }
    // Stock leaves the switch for this return, which also covers a value outside the enum.
    return {"boards", "securities", "etc_secboard"};
}

// Shortens futures board names only: "Фьючерсный контракт на нефть" loses the phrase and becomes
// "Нефть". A name that merely starts with "на " loses that too, once.
std::string BoardLabel(std::string name, FilterMarket market)
{
    if (market != FilterMarket::Forts) return name;
    const std::string contract = W("Фьючерсный контракт на ");
    for (auto at = name.find(contract); at != std::string::npos; at = name.find(contract))
        name.erase(at, contract.size());
    name = Trim(name);
    const std::string on = W("на ");
    if (name.starts_with(on)) name.erase(0, on.size());
    CapitalizeFirst(name);
    return name;
}

namespace {

FilterItem MakeItem(std::string key, std::string label, int index, int parent, bool selected, std::string rowKey)
{
    FilterItem item{std::move(key), std::move(label), {}, index, parent, selected, std::move(rowKey)};
    // Taken from item.label because the parameter has been moved from by now. Storing it spares
    // ListItems a conversion per item on every search.
    item.labelUpper = cp1251::Upper(item.label);
    return item;
}

// A null row or a missing column (-1) reads as empty text, so callers needn't test for either.
std::string Cell(const CTRow* row, int column) { return row && column >= 0 ? row->GetText(column) : std::string(); }

}  // namespace

void SecuritiesFilterModel::Load(const CTRowSet& boards, const CTRowSet& instruments, FilterMarket market)
{
    *this = SecuritiesFilterModel();
    std::map<std::string, int, std::less<>> boardPosition;
    {
        std::lock_guard lock(boards.GetRowsLock());
        const int id = boards.GetHeader().FindColumn("etc_boardid");
        const int name = boards.GetHeader().FindColumn("etc_boardname");
        for (int r = 0; id >= 0 && r < boards.GetCount(); ++r) {
            const CTRow* row = boards.GetRow(r);
            const std::string key = Cell(row, id);
            // With a repeated board id emplace keeps the first position, so instruments attach to
            // the first such board, though both are listed.
            boardPosition.emplace(key, static_cast<int>(boards_.size()));
            boards_.push_back(MakeItem(key, BoardLabel(name >= 0 ? Cell(row, name) : key, market), r, -1,
                                       row && row->GetMark() != 0, boards.GetKeyText(r)));
        }
    }
    std::lock_guard lock(instruments.GetRowsLock());
    const CTHeader& header = instruments.GetHeader();
    const int board = header.FindColumn(SecuritiesTablesOf(market).instrumentBoardColumn);
    const int code = header.FindColumn("etc_seccode");
    const int shortName = header.FindColumn("etc_shortname");
    for (int r = 0; r < instruments.GetCount(); ++r) {
        const CTRow* row = instruments.GetRow(r);
        const auto owner = boardPosition.find(Cell(row, board));
        // An instrument whose board is unknown stays in the model with parent -1, but ListItems
        // and ApplyMarks pass it over.
        const int parent = owner == boardPosition.end() ? -1 : owner->second;
        std::string key, label;
        switch (market) {
        case FilterMarket::Stock: key = label = Cell(row, shortName); break;
        case FilterMarket::Forts: key = label = Cell(row, code); break;
        case FilterMarket::Rts: {
            key = Cell(row, shortName);
            label = Cell(row, code);
            // Pads short codes so that the names line up: a code of 4 characters gets 3 spaces
            // before " - ". Longer codes are not cut.
            if (label.size() < 7) label.resize(7, ' ');
            label += " - ";
            if (shortName >= 0) label += key;
            break;
        }
        }
        instruments_.push_back(MakeItem(std::move(key), std::move(label), r, parent, row && row->GetMark() != 0,
                                        instruments.GetKeyText(r)));
    }
}

std::vector<int> SecuritiesFilterModel::ListItems(bool instruments, bool chosen, std::string_view search) const
{
    const std::string upper = cp1251::Upper(search);
    const auto& items = instruments ? instruments_ : boards_;
    std::vector<int> out;
    for (int i = 0; i < static_cast<int>(items.size()); ++i) {
        const FilterItem& item = items[i];
        // The negative test must come first, as it guards the index into boards_. Deselecting a
        // board hides its instruments here but leaves their own selected flags, so they return
        // with it.
        if (instruments && (item.parentIndex < 0 || !boards_[item.parentIndex].selected)) continue;
        if (item.selected != chosen) continue;
        if (!upper.empty() && item.labelUpper.find(upper) == std::string::npos) continue;
        out.push_back(i);
    }
    return out;
}

void SecuritiesFilterModel::MarkBoards(const std::vector<int>& items, bool chosen)
{
    if (items.empty()) return;
    for (int i : items)
        if (i >= 0 && i < static_cast<int>(boards_.size())) boards_[i].selected = chosen;
    // Set by any non-empty list, even when no flag took a new value.
    changed_ = true;
}

void SecuritiesFilterModel::MarkInstruments(const std::vector<int>& items, bool chosen)
{
    if (items.empty()) return;
    for (int i : items)
        if (i >= 0 && i < static_cast<int>(instruments_.size())) instruments_[i].selected = chosen;
    changed_ = true;
}

FilterMarks SecuritiesFilterModel::ApplyMarks(CTRowSet& boards, CTRowSet& instruments) const
{
    // Lock order of the store: the boards table before the instruments table.
    std::lock_guard boardsLock(boards.GetRowsLock());
    std::lock_guard instrumentsLock(instruments.GetRowsLock());
    FilterMarks out;
    // Rows are gathered first and marked last, so a failed lookup can still stop the work with the
    // old marks intact. The pointers are used only while both locks are held.
    std::vector<CTRow*> marked;
    for (int b = 0; b < static_cast<int>(boards_.size()); ++b) {
        if (!boards_[b].selected) continue;
        bool any = false;
        for (const FilterItem& item : instruments_) {
            if (item.parentIndex != b || !item.selected) continue;
            if (CTRow* row = instruments.FindRow(item.rowKey)) {
                marked.push_back(row);
                any = true;
            } else {
                out.gone.push_back(item.label);
            }
        }
        // A selected board with no chosen instrument found is left unmarked, and its own row is
        // not looked up.
        if (!any) continue;
        if (CTRow* row = boards.FindRow(boards_[b].rowKey))
            marked.push_back(row);
        else
            out.gone.push_back(boards_[b].label);
    }
    if (!out.Applied()) return out;
    boards.SetMarkAll(0, false);
    instruments.SetMarkAll(0, false);
    for (CTRow* row : marked)
        row->SetMark(1);
    return out;
}

}  // namespace kestra::tablewindows

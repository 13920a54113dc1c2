/*
 * Finds instruments in the reference row sets by a case-insensitive substring, and derives from
 * the result what the search box lists and which menu entries are offered. SearchInstruments walks
 * the sets and collects matches on code, name or board; ListItemsFor narrows them to name matches,
 * and EffectiveSelection compares the two counts. SearchPopupMenu and QuickActionMenu each change
 * a fresh copy of one template.
 */
#include "terminal/shell/InstrumentSearch.h"

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::shell {

const std::vector<std::string>& SearchedRowSets()
{
    static const std::vector<std::string> sets{"securities", "rts_securities", "forts_securities", "fo_secinfo"};
    return sets;
}

std::string_view NameColumnOf(std::string_view rowSet)
{
    return rowSet == "fo_secinfo" ? "etc_secname" : "etc_shortname";
}

std::string InstrumentCode(const CTRow& row)
{
    const CTHeader& header = row.GetHeader();
    // The code, not the board that leads the key of a stock instrument.
    if (header.GetSecurityColumn() >= 0) return row.GetDisplayText(header.GetSecurityColumn());
    // Picks the column with the lowest non-negative key order; on equal orders the leftmost stays.
    // With orders -1, 1, 0 column 1 is taken first, then column 2 replaces it because 0 < 1.
    int keyColumn = -1;
    int lowestOrder = 0;
    for (int i = 0; i < header.GetColumnCount(); ++i) {
        int order = header.GetColumn(i)->GetKeyOrder();
        if (order >= 0 && (keyColumn < 0 || order < lowestOrder)) {
            keyColumn = i;
            lowestOrder = order;
        }
    }
    return keyColumn < 0 ? row.GetKey() : row.GetDisplayText(keyColumn);
}

// A set the finder does not return is skipped, and a null finder gives an empty result. An empty
// text matches every row visited.
std::vector<FoundInstrument> SearchInstruments(const RowSetFinder& find, std::string_view text)
{
    std::vector<FoundInstrument> found;
    const std::string wanted = cp1251::Upper(text);
    for (const std::string& setName : SearchedRowSets()) {
        const CTRowSet* set = find ? find(setName) : nullptr;
        if (!set) continue;
        const std::string_view nameColumn = NameColumnOf(setName);
        set->ForEachSortedRow(0, [&](const CTRow& row) {
            FoundInstrument f;
            f.name = row.GetDisplayTextByName(nameColumn);
            f.board = row.GetDisplayTextByName(kBoardColumn);
            // One string lets a single find cover all three fields; the tabs keep a text without
            // tabs from matching across two of them.
            f.keyText = InstrumentCode(row) + '\t' + f.name + '\t' + f.board;
            if (cp1251::Upper(f.keyText).find(wanted) != std::string::npos) {
                f.ref = {setName, row.GetKey()};
                found.push_back(std::move(f));
            }
            return true;
        });
    }
    return found;
}

std::vector<SearchListItem> ListItemsFor(const std::vector<FoundInstrument>& found, std::string_view text)
{
    std::vector<SearchListItem> items;
    const std::string wanted = cp1251::Upper(text);
    for (const FoundInstrument& f : found)
        if (cp1251::Upper(f.name).find(wanted) != std::string::npos)
            items.push_back({f.name + " (" + f.board + ")", f.ref});
    return items;
}

int EffectiveSelection(int selected, std::size_t results, std::size_t items)
{
    // With 5 results and 2 items a selection of 1 stands; with 2 results and 2 items it becomes
    // -1, and OnFind shows the results instead.
    if ((results > 0 && items >= results) || items == 0) return -1;
    return selected;
}

ui::MenuDef SearchMenuTemplate()
{
    using ui::MenuItem;
    return {
        MenuItem::Command(ID_SEARCH_ADD_TO_FILTER, W("Добавить в фильтр")),
        MenuItem::Separator(),
        MenuItem::Command(ID_SEARCH_SHOW_QUOTES, W("Показать котировки")),
        MenuItem::Command(ID_SEARCH_BUILD_CHART, W("Построить график")),
        MenuItem::Separator(),
        MenuItem::Command(ID_SEARCH_FIND_SECURITIES, W("Найти в финансовых инструментах")),
        MenuItem::Command(ID_SEARCH_FIND_POSITIONS, W("Найти в текущих позициях")),
        MenuItem::Command(ID_SEARCH_FIND_DEALS, W("Найти в сделках")),
        MenuItem::Command(ID_SEARCH_FIND_ORDERS, W("Найти в заявках")),
        MenuItem::Separator(),
        MenuItem::Command(ID_SEARCH_OPEN_SECURITIES, W("Открыть в новом окне фин. инструментов")),
    };
}

ui::MenuDef SearchPopupMenu(bool inFilter)
{
    ui::MenuDef menu = SearchMenuTemplate();
    menu.resize(4);  // everything from the fifth entry on goes
    // Drops the add command and the separator after it. Both cuts go by position, so the
    // template's first four entries must keep their order.
    if (inFilter) menu.erase(menu.begin(), menu.begin() + 2);
    return menu;
}

ui::MenuDef QuickActionMenu(std::string_view code, bool fortsKey)
{
    ui::MenuDef menu = SearchMenuTemplate();
    const bool marked = code.starts_with('*');
    if (!marked) {
        ui::SetGrayed(menu, ID_SEARCH_ADD_TO_FILTER, true);
        if (fortsKey) ui::SetGrayed(menu, ID_SEARCH_OPEN_SECURITIES, true);
    } else {
        for (unsigned id :
             {ID_SEARCH_SHOW_QUOTES, ID_SEARCH_BUILD_CHART, ID_SEARCH_FIND_SECURITIES, ID_SEARCH_FIND_POSITIONS,
              ID_SEARCH_FIND_DEALS, ID_SEARCH_FIND_ORDERS, ID_SEARCH_OPEN_SECURITIES})
            ui::SetGrayed(menu, id, true);
    }
    return menu;
}

// Both outcomes are commands that QuickActionMenu leaves enabled for the same code; an empty code
// counts as unmarked.
unsigned QuickActionDoubleClickCommand(std::string_view code)
{
    return code.starts_with('*') ? ID_SEARCH_ADD_TO_FILTER : ID_SEARCH_SHOW_QUOTES;
}

}  // namespace kestra::shell

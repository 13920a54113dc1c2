// The rules of the instrument search panel, without windows: which reference
// row sets are searched and how, which found instruments the box lists, which
// selection the "Найти" command honours and what its pop-up menu offers.
// Found instruments are held by row set and key, never by row, so a reload of
// the reference tables while the list is open leaves nothing dangling.
#pragma once
#include "platform/ui/MenuDef.h"
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CTRow;
class CTRowSet;

namespace kestra::shell {

// Commands of the panel and of its pop-up menu.
inline constexpr unsigned ID_SEARCH_BOX_PLACE = 33090;
inline constexpr unsigned ID_SEARCH_FIND = 33091;  // "Найти", also Enter in the box
inline constexpr unsigned ID_SEARCH_ADD_TO_FILTER = 33106;
inline constexpr unsigned ID_SEARCH_SHOW_QUOTES = 33095;
inline constexpr unsigned ID_SEARCH_BUILD_CHART = 33096;
inline constexpr unsigned ID_SEARCH_FIND_SECURITIES = 33097;
inline constexpr unsigned ID_SEARCH_FIND_POSITIONS = 33101;
inline constexpr unsigned ID_SEARCH_FIND_DEALS = 33104;
inline constexpr unsigned ID_SEARCH_FIND_ORDERS = 33102;
inline constexpr unsigned ID_SEARCH_OPEN_SECURITIES = 33112;
inline constexpr unsigned kSearchBoxId = 1529;
inline constexpr unsigned kSearchEditId = 1001;
inline constexpr unsigned kSearchToolBarId = 386;
inline constexpr unsigned kSearchMenuId = 389;
inline constexpr unsigned kSearchResultsDialogId = 388;

// Texts fewer than this many characters are not searched.
inline constexpr std::size_t kMinSearchLength = 3;

// An instrument row of a reference row set, by the set's name and the row's key.
struct InstrumentRef {
    std::string rowSet;
    std::string key;
    bool operator==(const InstrumentRef&) const = default;
};

// One search result: key text (code, tab, name, tab, board) and the row.
struct FoundInstrument {
    std::string keyText;
    InstrumentRef ref;
    std::string name;
    std::string board;
};

// The searched row sets, in search order.
const std::vector<std::string>& SearchedRowSets();
// The name column of a searched row set ("etc_secname" in "fo_secinfo",
// "etc_shortname" elsewhere).
std::string_view NameColumnOf(std::string_view rowSet);
inline constexpr std::string_view kBoardColumn = "etc_boardname";

// A reference row set by name; null when the data store has none.
using RowSetFinder = std::function<const CTRowSet*(std::string_view name)>;

// The row's instrument code: the display text of its instrument-code column
// ("etc_seccode"), else of its first key column, or its key when the set has
// no key columns.
std::string InstrumentCode(const CTRow& row);

// Every row of the searched sets (each in its sort order) whose upper-cased
// key text contains the upper-cased text. Call under the data store lock.
std::vector<FoundInstrument> SearchInstruments(const RowSetFinder& find, std::string_view text);

// An item of the box: "name (board)" and its instrument.
struct SearchListItem {
    std::string text;
    InstrumentRef ref;
};
// The found instruments the box lists: those whose name contains the text
// (a match by code or board alone is not listed).
std::vector<SearchListItem> ListItemsFor(const std::vector<FoundInstrument>& found, std::string_view text);

// The selection "Найти" honours: -1 when there are results and the box holds
// at least as many items, or when the box is empty.
int EffectiveSelection(int selected, std::size_t results, std::size_t items);

// The first sub-menu of menu 389, whole.
ui::MenuDef SearchMenuTemplate();
// The pop-up of "Найти" for a chosen instrument: the first four entries, and
// only the quotes and chart entries when the instrument is already in the filter.
ui::MenuDef SearchPopupMenu(bool inFilter);

// The results list's pop-up for a row whose first column reads `code`: an
// instrument already in the filter is marked by a leading "*". `fortsKey`:
// the code is a key of "forts_securities".
ui::MenuDef QuickActionMenu(std::string_view code, bool fortsKey);
// The command a double click on such a row sends to the results dialog.
unsigned QuickActionDoubleClickCommand(std::string_view code);

}  // namespace kestra::shell

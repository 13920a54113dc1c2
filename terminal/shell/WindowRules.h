// Plain rules of the application's window services: cascade and tile
// layouts, numbered copy windows, which tables need the RTS market, the
// titles of special table windows, security keys and the items of a code
// combo box. No windows here.
#pragma once
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CEnumData;

namespace kestra::shell {

struct WinRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const WinRect&) const = default;
};

// Positions of `count` cascaded windows in a client area of that size.
std::vector<WinRect> CascadeLayout(int clientWidth, int clientHeight, int count);

// Square cells for `count` tiled windows, placed row by row.
std::vector<WinRect> TileLayout(int clientWidth, int clientHeight, int count);
// The cell size the tile search settles on (0 without windows).
int TileCellSize(int width, int height, int count);

// ---- numbered copy windows

// "~%d~%s".
std::string MakeCopyName(int number, std::string_view table);
struct CopyName {
    int number = 0;
    std::string sourceTable;
};
// "~N~T": copy N of table T; nullopt when the name is not of that form or N is not positive.
std::optional<CopyName> ParseCopyName(std::string_view name);
// The smallest positive number not in the set, which is added.
int TakeCopyNumber(std::set<int>& used);
// The title of a copy window without a given title: "%s - %d", or
// "Позиции по общему счету - %s" for a group-positions table with its account.
std::string CopyWindowTitle(std::string_view sourceTitle, int number,
                            std::optional<std::string_view> groupAccount = {});

// ---- server-table windows

// Tables that only exist with the RTS market: names beginning with "BIDR"
// (five characters or more), "ISSUE", "QUOTE", "TRADE", "ALL_TRADES", "RTSPOSITIONS".
bool IsRtsOnlyTable(std::string_view name);
// The fixed title of a special table window; empty for the others.
std::string SpecialTableTitle(std::string_view name);
// "HISTORDERS" and "HISTDEALS" ask for their interval.
bool IsHistoryTable(std::string_view name);
inline constexpr std::string_view kGroupPositionsTable = ":GROUP:MEMBERSPOSITIONS";

// Grain-market companions of table windows.
struct GrainCompanion {
    int templateIndex;  // 0 bids window, 1 purchase form
    std::string title;
};
std::optional<GrainCompanion> GrainCompanionOf(std::string_view table);

// ---- instruments

// Board and code as given, followed by "^R" for "rts_securities", "^F" for
// "forts_securities", "^I" for "indexinfo", nothing otherwise.
std::string MakeSecurityKey(std::string_view board, std::string_view code, std::string_view table);

// The items of a code combo box.
struct CodeComboItem {
    std::string text;  // Windows-1251
    int data = 0;      // "(все)": 0; others: the code's position in the caller's list
};
struct CodeComboFill {
    std::vector<CodeComboItem> items;
    int selected = -1;
};
struct CodeComboOptions {
    int style = 0;  // < 0: "code - name"; > 0: "name (code)"; 0: the name
    bool addAll = false;
    std::string select;  // the code to select
    bool selectFirst = false;
};
// Appends each shown code to `codes`. Codes for which `hidden` answers true are left out.
CodeComboFill BuildCodeCombo(const CEnumData& map, std::vector<std::string>& codes, const CodeComboOptions& options,
                             const std::function<bool(std::string_view)>& hidden);

// Where the extra-account window goes: the saved position with the size it was created with.
WinRect ExtraAccountPlacement(const WinRect& created, const WinRect& restored);

}  // namespace kestra::shell

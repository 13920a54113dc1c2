// Settings of table, chart and news windows: their text forms (fonts,
// column entries, sort lists), the values a table window keeps, and what the
// settings store asks of the documents that own those windows.
#pragma once
#include "terminal/core/StoredSettings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CConfig;

// The parts of a logical font that settings keep.
struct SLogFont {
    std::string face;
    int height = 0;
    int italic = 0;   // a byte
    int charSet = 0;  // a byte
    int weight = 400;
    friend bool operator==(const SLogFont&, const SLogFont&) = default;
};

inline constexpr std::size_t kMaxFontFace = 31;

// "%s\t%d\t%d\t%d\t%d": face, height, italic, character set, weight.
std::string FormatFontText(const SLogFont& font);
// The font a text of section `section` gives, starting from `base`: a face of
// 32 characters or more is cut to 31; each later field replaces the base only
// when present and not empty. A field that is no number or lies outside the
// limits of the font dialog (below) keeps the base's value and is named in
// `notes`. An empty text gives the base unchanged.
SLogFont ParseFontText(std::string_view text, const SLogFont& base, std::vector<std::string>* notes = nullptr,
                       std::string_view section = {});

// "%d" values joined by ",".
std::string JoinIntList(const std::vector<int>& values);
// Cut at ',', each piece trimmed; stops at the first empty piece. Each piece
// is read by `piece` (the key its words name, its limits): one that is no
// number or lies outside is left out and named in `notes`.
std::vector<int> ParseIntList(std::string_view text, const kestra::StoredSetting& piece,
                              std::vector<std::string>* notes = nullptr, std::string_view section = {});

// What the window layer supplies as system defaults.
struct SSystemLook {
    SLogFont guiFont{"Sans", -11, 0, 204, 400};
    std::int32_t windowText = 0x000000;
    std::int32_t window = 0xFFFFFF;
    std::int32_t buttonFace = 0xF0F0F0;
};

// One grid column: name, whether the table shows it by default, and its layout.
struct SColumnLayout {
    std::string name;
    bool shownByDefault = false;
    bool shown = false;
    int width = -1;
    int position = -1;
};

// Column entry "%d\t%d\t%d": shown, width, display position.
std::string FormatColumnEntry(const SColumnLayout& column);
// Applies the stored entries (null: no entry) to the columns in header order,
// then renumbers the shown positions 0, 1, 2... in position order; columns
// without an entry that show by default come after every stored one. A field
// of an entry that is no number or lies outside its limits (below) is named
// in `notes`, with the section `sections[i]` the entry came from, and the
// value a column without an entry gets is taken in its place; an empty or
// missing field is not given and takes that value silently.
void ApplyColumnEntries(std::vector<SColumnLayout>& columns, const std::vector<const std::string*>& entries,
                        std::vector<std::string>* notes = nullptr, const std::vector<std::string>& sections = {});

using SortColumns = std::vector<std::pair<int, bool>>;  // column, ascending
// "%d^%d\t" per sort column.
std::string FormatSortText(const SortColumns& sort);
// Entries naming a column outside 0..columnCount-1, or no number, are
// skipped and named in `notes`; a direction that is no flag is named and
// taken as ascending, as the sort page starts a column. A window whose table
// has no header yet (a count of 0) cannot tell, so it keeps every entry.
SortColumns ParseSortText(std::string_view text, int columnCount, std::vector<std::string>* notes = nullptr,
                          std::string_view section = {});

// "HeaderFields": the names of a table's columns in column order, each
// followed by '^' but the last. The server separates the fields of a
// column's description with '^', so no name holds one.
std::string JoinColumnNames(const std::vector<std::string>& names);
std::vector<std::string> SplitColumnNames(std::string_view text);

// A bid table: a name longer than three characters beginning with "BID".
bool IsBidTable(std::string_view tableName);

// The stored numbers of a table window, with the limits of the pages that
// edit them (the format page, the sort page, the export page, the colour
// page). A row whose default depends on the table (a bid table's) is copied
// with that default.
namespace kestra::stored {
// 2 the first row, 1 the last row, 0 where the quotes meet; 1 (0 for a bid table).
inline constexpr StoredSetting kAutoScrollType{"AutoScrollType", SettingType::Integer, 0, 2, 1};
// The format page takes any count a row set takes (never a negative one),
// more than the columns shown included.
inline constexpr StoredSetting kFixedColumns{"FixedColumns", SettingType::Integer, 0, 2147483647.0, 0};
// No page edits it: the header row, and the second of a bid table.
inline constexpr StoredSetting kFixedRows{"FixedRows", SettingType::Integer, 1, 2, 1};
// 0 none, 1 by header, 2 by data, 3 by both; 4, the default, as 0.
inline constexpr StoredSetting kAutoSizeColumns{"AutoSizeColumns", SettingType::Integer, 0, 4, 4};
// 0 all rows, 1 the first N, 2 the last N.
inline constexpr StoredSetting kRecordsScope{"RecordsScope", SettingType::Integer, 0, 2, 0};
inline constexpr StoredSetting kRecordsScopeN{"RecordsScopeN", SettingType::Integer, 0, 10000, 0};
// The export page takes any whole number as the table's place on the sheet.
inline constexpr StoredSetting kExcelX{"Excel_X", SettingType::Integer, -2147483648.0, 2147483647.0, 1};
inline constexpr StoredSetting kExcelY{"Excel_Y", SettingType::Integer, -2147483648.0, 2147483647.0, 1};
// A grid colour 0x00BBGGRR, or -1 (all bits set): not used.
inline constexpr StoredSetting kTableColor{"", SettingType::Integer, -1, 0xFFFFFF, 0};

// No window on an X screen is wider than 32767 pixels (its coordinates are
// 16 bits), so no pane or column in one is either.
inline constexpr double kMaxWindowPixels = 32767;
// The order window's form pane, in pixels; 0: the window fits it to the form.
inline constexpr StoredSetting kSplitterPos{"SplitterPos", SettingType::Integer, 0, kMaxWindowPixels, 0};

// The fields of a column entry, named "<column>/Shown" and so on; the
// defaults are those of a column without an entry (its shown-by-default
// flag, 50 pixels, after every stored column), set per column. A width of 0
// is sized to the column's heading.
inline constexpr StoredSetting kColumnShown{"/Shown", SettingType::Flag, 0, 1, 0};
inline constexpr StoredSetting kColumnWidth{"/Width", SettingType::Integer, 0, kMaxWindowPixels, 50};
inline constexpr StoredSetting kColumnPosition{"/Position", SettingType::Integer, 0, 2147483647.0, 0};

// The fields of a font text as the font dialog gives them: sizes of 1 to 512
// points, kept as pixels at 96 dots per inch (negative: the character's
// height, positive: the cell's, 0: the face's own); the italic and
// character-set bytes; a weight of 0 to 1000. The defaults are the base
// font's, set per text.
inline constexpr StoredSetting kFontHeight{"Fnt/Height", SettingType::Integer, -683, 683, 0};
inline constexpr StoredSetting kFontItalic{"Fnt/Italic", SettingType::Integer, 0, 255, 0};
inline constexpr StoredSetting kFontCharSet{"Fnt/CharSet", SettingType::Integer, 0, 255, 0};
inline constexpr StoredSetting kFontWeight{"Fnt/Weight", SettingType::Integer, 0, 1000, 400};
// An entry of "AdoExportFields": a column of the header, as the export page
// lists them; one outside is left out. A window whose table has no header
// yet cannot tell, so it keeps every column the list names.
constexpr StoredSetting ExportField(int columnCount)
{
    return {"AdoExportFields", SettingType::Integer, 0, columnCount > 0 ? columnCount - 1.0 : 2147483647.0, 0};
}
}  // namespace kestra::stored

// The grid colour keys, in the order STableWindowSettings keeps them.
inline constexpr std::array<const char*, 12> kTableColorKeys = {
    "crText", "crBkrg",    "crFixedText",  "crFixedBkgr",  "crGrid",        "crLineInt",
    "crUpd",  "crHgLight", "crBkgrNegPos", "crTextNegPos", "crBkgrPosDown", "crBkgrPosUp"};
using TableColors = std::array<std::int32_t, 12>;
TableColors DefaultTableColors(const SSystemLook& look);

// The export targets of a table.
struct STableExportSettings {
    bool excelExport = false;
    std::string excelBook;
    std::string excelDir;
    std::string excelSheet;
    int excelX = 1;
    int excelY = 1;
    bool fileExport = false;
    bool fileTruncate = true;
    std::string fileName;
    bool adoExport = false;
    std::string adoConnect;
    std::string adoUser;
    std::string adoPwd;
    std::string adoProc;
    std::vector<int> adoExportFields;
};

// What a history table ("HISTORDERS", "HISTDEALS") does with "DefaultRef".
enum class HistoryRefAction {
    None,                 // not a history table
    TakeTableParameter,   // "DefaultRef" became the table's request parameter
    ReopenWithDefaultRef  // the table is re-opened with "DefaultRef" as parameter
};

// Everything a table window keeps in its sections.
struct STableWindowSettings {
    bool showLC = true;
    bool autoScroll = false;
    int autoScrollType = 1;
    std::string defaultRef;
    HistoryRefAction historyAction = HistoryRefAction::None;
    int fixedColumns = 0;
    int fixedRows = 1;
    int autoSizeColumns = 4;
    bool resizeTable = false;
    SLogFont font;
    int recordsScope = 0;
    int recordsScopeN = 0;
    TableColors colors{};
    std::vector<SColumnLayout> columns;
    STableExportSettings exports;
    bool useFilter = false;
    std::string filterExpr;
    std::string filterExprScr;
    std::string filterQSec;
    std::string filterGroupOrders;
    std::string orderGroup;
    SortColumns sort;
    // The header's column names in column order, as the column numbers above
    // (the sort, the filters, the exported columns) mean them: the server may
    // send the table's columns otherwise at the next start, and each number
    // then follows its name. Empty for a window stored before the names were
    // kept: its numbers are read as the header's own.
    std::vector<std::string> columnNames;
    // Their captions, by which the journal names a column that the server no
    // longer sends at the next start.
    std::vector<std::string> columnCaptions;
};

// A chart window's stored values that the store reads for it.
struct SChartWindowSettings {
    bool metaStockRead = false;  // false while the chart exports: its values stay
    std::string metaStockSymbol;
    bool metaStockExport = false;
    std::optional<SLogFont> font;  // set when "Fnt" is not empty
};

// The three sections of a window's settings.
struct SWindowSections {
    std::string own;
    std::string plain;
    std::string tmpl;
};

class ITableSettingsDocument;
class IChartSettingsDocument;
class INewsSettingsDocument;
class IPanesSettingsDocument;

// A window document whose settings the store loads and saves.
class IConfigDocument {
public:
    virtual ~IConfigDocument() = default;
    virtual std::string GetSectionName() const = 0;
    virtual std::string GetTemplateSectionName() const = 0;
    // Its sections take no profile suffix.
    virtual bool HasNoProfileSuffix() const = 0;
    virtual ITableSettingsDocument* AsTable() { return nullptr; }
    virtual IChartSettingsDocument* AsChart() { return nullptr; }
    virtual INewsSettingsDocument* AsNews() { return nullptr; }
    virtual IPanesSettingsDocument* AsPanes() { return nullptr; }
};

class ITableSettingsDocument {
public:
    virtual ~ITableSettingsDocument() = default;
    virtual std::string GetTableName() const = 0;
    // The header's columns in order: names and shown-by-default flags.
    virtual std::vector<SColumnLayout> GetColumns() const = 0;
    // The table's request parameter (history tables).
    virtual std::string GetRequestParameter() const { return {}; }
    // Applies loaded settings under the table's update lock: window values,
    // row view, colours, columns, exports, filters, sort (and, for history
    // tables, the parameter exchange and full reload); then the view takes
    // the colours and font and the table notifies its windows.
    virtual void ApplyTableSettings(const STableWindowSettings& settings) = 0;
    // The current settings, column widths taken from the grid first.
    virtual STableWindowSettings CollectTableSettings() = 0;
};

class IChartSettingsDocument {
public:
    virtual ~IChartSettingsDocument() = default;
    // The chart's name: its security key (board and code, with a market
    // suffix), the default MetaStock symbol's source.
    virtual std::string GetChartName() const = 0;
    virtual bool IsMetaStockExporting() const = 0;
    // Under the chart model's lock: takes the MetaStock values when read,
    // reads its own keys through the store (own section, template section as
    // fallback), takes its title, applies the font when given and redraws.
    // Returns the words naming each stored value it did not take.
    virtual std::vector<std::string> ApplyChartSettings(const SChartWindowSettings& settings, const CConfig& store,
                                                        const std::string& own, const std::string& tmpl) = 0;
    virtual std::string GetMetaStockSymbol() const = 0;
    virtual bool GetMetaStockExport() const = 0;
    virtual int GetDelta() const = 0;
    virtual SLogFont GetFont() const = 0;
    // Writes the chart model's own keys into the section.
    virtual void SaveChartKeys(CConfig& store, const std::string& section) = 0;
};

class INewsSettingsDocument {
public:
    virtual ~INewsSettingsDocument() = default;
    virtual void ApplyNewsSettings(const SLogFont& font, bool wrap) = 0;
    virtual SLogFont GetFont() const = 0;
    virtual bool GetWrap() const = 0;
};

// A window of two panes side by side (the order window: the form, then the
// pocket) whose split the settings keep as "SplitterPos", the width of the
// left pane in pixels.
class IPanesSettingsDocument {
public:
    virtual ~IPanesSettingsDocument() = default;
    // 0: not known (the window has not been laid out).
    virtual int GetSplitterPos() const = 0;
    // 0 or less: nothing kept, the window splits as it sees fit.
    virtual void ApplySplitterPos(int pixels) = 0;
};

/*
 * Checks how CConfig reads and writes the stored settings of table, chart, news and two-pane
 * windows through LoadTableSettings and SaveTableSettings. Small fake documents stand for the
 * windows: a load hands its result to the fake, which records it, and a save asks the fake for the
 * values to store. Most tests build a fresh ConfigFixture, put raw text under section and key
 * names, load, and compare what the fake received and what the fixture's journal holds. A window's
 * section normally carries the profile id as a suffix, so T_SEC under profile 1 is T_SEC1, with a
 * template section behind it. The text parsers and formatters for sort, font, number and name
 * lists are also called directly.
 */
#include "terminal/core/WindowSettings.h"

#include "platform/Cp1251.h"
#include "terminal/core/Config.h"
#include "tests/terminal/core/ConfigFakes.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

using kestra::test::ConfigFixture;

// Builds a header as the server would give it: only the name and the default visibility are set,
// while width and position stay at their initial values. A load has to fill those two in from the
// stored entries or the defaults.
std::vector<SColumnLayout> Columns(std::initializer_list<std::pair<const char*, bool>> names)
{
    std::vector<SColumnLayout> columns;
    for (const auto& [name, shown] : names)
        columns.push_back({name, shown});
    return columns;
}

// A table window reduced to its settings interface. AsTable returns the object itself, which is
// how a plain IConfigDocument offers the table calls. The public fields are the test's controls:
// section, noSuffix and parameter steer the answers, applied holds what the last load delivered,
// and current is what the next save will collect.
class FakeTableDoc : public IConfigDocument, public ITableSettingsDocument {
public:
    FakeTableDoc(std::string table, std::vector<SColumnLayout> columns)
        : table_(std::move(table)), columns_(std::move(columns))
    {
    }
    std::string GetSectionName() const override { return section; }
    std::string GetTemplateSectionName() const override { return "TBL_TEMPLATE"; }
    bool HasNoProfileSuffix() const override { return noSuffix; }
    ITableSettingsDocument* AsTable() override { return this; }
    std::string GetTableName() const override { return table_; }
    std::vector<SColumnLayout> GetColumns() const override { return columns_; }
    std::string GetRequestParameter() const override { return parameter; }
    // Overwrites the previous result, so after two loads only the second can be examined. Tests
    // that care about the first one must check it before loading again.
    void ApplyTableSettings(const STableWindowSettings& s) override { applied = s; }
    // Returns current, not applied. A test that wants to save what it has just loaded must copy
    // applied into current first, otherwise the save writes initial values.
    STableWindowSettings CollectTableSettings() override { return current; }

    std::string section = "T_SEC";
    bool noSuffix = false;
    std::string parameter;
    STableWindowSettings applied;
    STableWindowSettings current;

private:
    std::string table_;
    std::vector<SColumnLayout> columns_;
};

// A shown column without an entry stands at the column count plus one (here
// 6): before A's stored 9, after B's stored 2; then all close up from 0.
TEST(WindowSettings, ColumnLayoutIsRenumberedInPositionOrderWithUnstoredColumnsAtCountPlusOne)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("1");
    config->SetString("T_SEC1", "A", "1\t80\t9");
    config->SetString("T_SEC1", "B", "1\t60\t2");
    // D is shown by default and has no entry in T_SEC1, so its entry is looked up in the template,
    // and that entry hides it. The template's width 80 and position 5 are then dropped.
    config->SetString("TBL_TEMPLATE", "D", "0\t80\t5");
    FakeTableDoc doc("SECURITIES", Columns({{"A", false}, {"B", false}, {"C", true}, {"D", true}, {"E", false}}));
    config->LoadTableSettings(doc, false);
    const auto& c = doc.applied.columns;
    ASSERT_EQ(c.size(), 5u);
    // C has no entry anywhere and takes the default width 50 and position 5 + 1 = 6. The shown
    // columns sorted by position are B at 2, C at 6 and A at 9, which become 0, 1 and 2. Hidden
    // columns hold -1 for both width and position.
    const std::tuple<bool, int, int> expected[] = {
        {true, 80, 2}, {true, 60, 0}, {true, 50, 1}, {false, -1, -1}, {false, -1, -1}};
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].shown, std::get<0>(expected[i])) << c[i].name;
        EXPECT_EQ(c[i].width, std::get<1>(expected[i])) << c[i].name;
        EXPECT_EQ(c[i].position, std::get<2>(expected[i])) << c[i].name;
    }
    // The entry is formatted from the renumbered layout, so a save would put 2 where the file had
    // 9, and a hidden column is written with its -1 fields.
    EXPECT_EQ(FormatColumnEntry(c[0]), "1\t80\t2");
    EXPECT_EQ(FormatColumnEntry(c[3]), "0\t-1\t-1");
}

// A server that names two columns alike: the file holds one entry per name,
// written by the first of them and read back by the first of them; the
// second keeps its own visibility and comes after the stored ones, never on
// the first one's place, and every column shown stands apart.
TEST(WindowSettings, OfTwoColumnsOfOneNameTheFirstKeepsTheEntryAndTheSecondComesAfter)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("1");
    FakeTableDoc doc("SECURITIES",
                     Columns({{"CODE", true}, {"PX", true}, {"DEC", true}, {"PX", true}, {"STATUS", true}}));
    // Nothing is stored yet. This load only serves to get five column records with their names in
    // header order, which the test then changes and saves.
    config->LoadTableSettings(doc, false);
    doc.current = doc.applied;
    // The trader's layout: the code, the first PX wide, the second PX
    // narrow, the decimals hidden, the status.
    const std::tuple<bool, int, int> layout[] = {
        {true, 40, 0}, {true, 90, 1}, {false, -1, -1}, {true, 30, 2}, {true, 60, 3}};
    for (std::size_t i = 0; i < 5; ++i)
        std::tie(doc.current.columns[i].shown, doc.current.columns[i].width, doc.current.columns[i].position) =
            layout[i];
    config->SaveTableSettings(doc, false, false);
    const IniSection* own = config->GetUserFile().FindSection("T_SEC1");
    ASSERT_TRUE(own);
    // Both PX columns are shown and would share the key PX. The value 90 at place 1 proves the
    // first one wrote it and the second, with 30 at place 2, did not overwrite it.
    EXPECT_EQ(IniSectionGet(*own, "PX"), "1\t90\t1");

    config->LoadTableSettings(doc, false);
    const auto& c = doc.applied.columns;
    ASSERT_EQ(c.size(), 5u);
    // The second PX finds no entry of its own, so it takes the default width 50 and the place 5 +
    // 1 = 6. Sorted with CODE at 0, the first PX at 1 and STATUS at 3, it comes last: STATUS
    // closes up to 2 and the second PX stands at 3. Its saved width of 30 is lost.
    const std::tuple<bool, int, int> read[] = {
        {true, 40, 0}, {true, 90, 1}, {false, -1, -1}, {true, 50, 3}, {true, 60, 2}};
    for (std::size_t i = 0; i < c.size(); ++i) {
        EXPECT_EQ(c[i].shown, std::get<0>(read[i])) << i;
        EXPECT_EQ(c[i].width, std::get<1>(read[i])) << i;
        EXPECT_EQ(c[i].position, std::get<2>(read[i])) << i;
    }
}

// A sort text is a run of column^direction entries, each closed by a tab, with 1 for ascending.
// The second argument is the number of columns, so with 10 the numbers 0 to 9 are taken: 9 stays,
// while 10 and -1 are dropped without disturbing their neighbours. The order of the entries is
// kept, as it is the order of sorting.
TEST(WindowSettings, SortTextBounds)
{
    EXPECT_EQ(ParseSortText("3^1\t0^0\t", 10), (SortColumns{{3, true}, {0, false}}));
    EXPECT_EQ(ParseSortText("99^1\t", 10), SortColumns{});
    EXPECT_EQ(ParseSortText("10^1\t9^1\t-1^0\t", 10), (SortColumns{{9, true}}));
    EXPECT_EQ(ParseSortText("", 10), SortColumns{});
    EXPECT_EQ(FormatSortText({{3, true}, {0, false}}), "3^1\t0^0\t");
}

// With nothing stored, some defaults hang on the table's name. BIDSBER gets its own set, but BID
// alone and ABIDS get the ordinary one, so neither the bare prefix nor the same letters further on
// are enough. The log, deals, trades and messages tables differ from the ordinary set only in
// scrolling by themselves.
TEST(WindowSettings, DefaultsByTableName)
{
    struct Case {
        const char* table;
        bool autoScroll;
        int autoScrollType, fixedRows;
        bool resize;
    };
    const Case cases[] = {
        {"BIDSBER", true, 0, 2, true},      {"BID", false, 1, 1, false},      {"!LOG!", true, 1, 1, false},
        {"DEALS_TIME", true, 1, 1, false},  {"ALLTRADES", true, 1, 1, false}, {"MESSAGES", true, 1, 1, false},
        {"SECURITIES", false, 1, 1, false}, {"ABIDS", false, 1, 1, false},
    };
    ConfigFixture f;
    auto config = f.Make();
    for (const auto& c : cases) {
        FakeTableDoc doc(c.table, {});
        config->LoadTableSettings(doc, false);
        const auto& s = doc.applied;
        EXPECT_EQ(s.autoScroll, c.autoScroll) << c.table;
        EXPECT_EQ(s.autoScrollType, c.autoScrollType) << c.table;
        EXPECT_EQ(s.fixedRows, c.fixedRows) << c.table;
        EXPECT_EQ(s.resizeTable, c.resize) << c.table;
        EXPECT_EQ(s.autoSizeColumns, 4);
        EXPECT_EQ(s.exports.excelBook, W("Данные VOVADE"));
        EXPECT_EQ(s.exports.excelSheet, "") << "the export takes the table's caption";
        // The export targets are derived from the table name: for BID the procedure is
        // procKestra_BID and the file is BID.txt, appended directly to saveFilePath. That path
        // must therefore end with its separator, as the Excel directory below does.
        EXPECT_EQ(s.exports.adoProc, std::string("procKestra_") + c.table);
        EXPECT_EQ(s.exports.fileName, config->Main().saveFilePath + c.table + ".txt");
        EXPECT_EQ(s.exports.excelDir, (f.dir.path() / "tmp").string() + "/");
    }
}

TEST(WindowSettings, DefaultColorsAndStoredOnes)
{
    ConfigFixture f;
    auto config = f.Make();
    // Three different small numbers are given as system colours, so the expected list shows which
    // one filled each slot: window text in 0 and 2, window in 1, button face in 3 and 4. The look
    // has to be set before the load, because the defaults are taken from it then.
    SSystemLook look;
    look.windowText = 1;
    look.window = 2;
    look.buttonFace = 3;
    config->SetSystemLook(look);
    config->SetString("TBL_TEMPLATE", "crUpd", "42");
    FakeTableDoc doc("SECURITIES", {});
    config->LoadTableSettings(doc, false);
    // Slot 6 is crUpd, and its 42 comes from the template, as the window's own section has no such
    // key. The other slots hold defaults.
    EXPECT_EQ(doc.applied.colors, (TableColors{1, 2, 1, 3, 3, 15658734, 42, 15592912, -1, 255, 255, 65280}));
}

// Fixes where each key is looked up. FixedColumns is missing in T_SEC2 and comes from the
// template, while AutoSizeColumns is in both and the own 3 beats the template's 1. Excel_Sheet and
// Sort belong to a single window, so the template's values are not inherited. ShowLC is read from
// T_SEC without the suffix, which is why the 1 in T_SEC2 has no effect.
TEST(WindowSettings, OwnSectionFirstThenTemplate)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("2");
    config->SetString("TBL_TEMPLATE", "FixedColumns", "3");
    config->SetString("TBL_TEMPLATE", "Excel_Sheet", "template sheet");
    config->SetString("TBL_TEMPLATE", "Sort", "1^1\t");
    config->SetString("T_SEC2", "AutoSizeColumns", "3");
    config->SetString("TBL_TEMPLATE", "AutoSizeColumns", "1");
    config->SetString("T_SEC", "ShowLC", "0");
    config->SetString("T_SEC2", "ShowLC", "1");
    FakeTableDoc doc("SECURITIES", Columns({{"A", true}, {"B", true}}));
    config->LoadTableSettings(doc, false);
    EXPECT_EQ(doc.applied.fixedColumns, 3);
    EXPECT_EQ(doc.applied.autoSizeColumns, 3);
    EXPECT_EQ(doc.applied.exports.excelSheet, "");  // own section only
    EXPECT_TRUE(doc.applied.sort.empty());          // own section only
    EXPECT_FALSE(doc.applied.showLC);               // the plain section

    // Loading from the template reads the template as the own section.
    config->LoadTableSettings(doc, true);
    EXPECT_EQ(doc.applied.exports.excelSheet, "template sheet");
    EXPECT_EQ(doc.applied.sort, (SortColumns{{1, true}}));
}

// A table window's stored numbers are read by the limits of the pages that
// edit them: one that is no number or lies outside is named once in the
// journal, and the table's default is taken.
TEST(WindowSettings, StoredNumbersThePagesWouldRefuseAreNamedAndDefaulted)
{
    struct Case {
        const char* key;
        const char* text;
        // Reads the one field a case is about, as an int so that numbers, colours and flags fit
        // one table. A flag is turned into 0 or 1.
        std::function<int(const STableWindowSettings&)> held;
        int def;
    };
    // The table is BIDSBER because its defaults differ from the ordinary ones: a refused FixedRows
    // must give 2 and not 1, AutoScrollType 0 and not 1, ResizeTable 1 and not 0. This shows that
    // the fallback is the default of this table and not a common one. A hexadecimal colour and a
    // number with a decimal comma count as no number, and 16777216 is one more than three bytes
    // can hold.
    const Case cases[] = {
        {"AutoSizeColumns", "7", [](const auto& s) { return s.autoSizeColumns; }, 4},
        {"AutoScrollType", "-1", [](const auto& s) { return s.autoScrollType; }, 0},
        {"FixedColumns", "-2", [](const auto& s) { return s.fixedColumns; }, 0},
        {"FixedRows", "abc", [](const auto& s) { return s.fixedRows; }, 2},
        {"RecordsScope", "3", [](const auto& s) { return s.recordsScope; }, 0},
        {"RecordsScopeN", "20000", [](const auto& s) { return s.recordsScopeN; }, 0},
        {"crGrid", "0x00ff00", [](const auto& s) { return s.colors[4]; }, 3},
        {"crUpd", "16777216", [](const auto& s) { return s.colors[6]; }, 13107200},
        {"Excel_X", "2,5", [](const auto& s) { return s.exports.excelX; }, 1},
        {"ResizeTable", "yes", [](const auto& s) { return s.resizeTable ? 1 : 0; }, 1},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        SSystemLook look;
        // The default of crGrid is the button face, so the case with a refused crGrid expects this
        // 3.
        look.buttonFace = 3;
        config->SetSystemLook(look);
        config->SetProfileId("1");
        config->SetString("T_SEC1", c.key, c.text);
        FakeTableDoc doc("BIDSBER", Columns({{"A", true}}));
        config->LoadTableSettings(doc, false);
        EXPECT_EQ(c.held(doc.applied), c.def) << c.key;
        // This must be an ASSERT, since the checks below index journal[0] and would read past the
        // end of an empty journal.
        ASSERT_EQ(f.data.journal.size(), 1u) << c.key;
        EXPECT_NE(f.data.journal[0].find(c.key), std::string::npos) << f.data.journal[0];
        EXPECT_NE(f.data.journal[0].find(std::string("\"") + c.text + "\""), std::string::npos) << f.data.journal[0];
        EXPECT_NE(f.data.journal[0].find("[T_SEC1]"), std::string::npos) << f.data.journal[0];
        // A window opened again on the same file names it no more.
        config->LoadTableSettings(doc, false);
        EXPECT_EQ(f.data.journal.size(), 1u) << c.key;
    }
    // Values within the limits are taken, and name nothing.
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("1");
    // Values at or near the edges that must pass: 0 for AutoSizeColumns, 10000 for RecordsScopeN,
    // -1 for a colour that allows it, and a negative Excel_X. One refused value would leave a line
    // in the journal, which the first check after the load would show.
    for (const auto& [key, text] : std::vector<std::pair<const char*, const char*>>{{"AutoSizeColumns", "0"},
                                                                                    {"RecordsScope", "2"},
                                                                                    {"RecordsScopeN", "10000"},
                                                                                    {"crBkgrNegPos", "-1"},
                                                                                    {"Excel_X", "-3"},
                                                                                    {"FixedColumns", "40"}})
        config->SetString("T_SEC1", key, text);
    FakeTableDoc doc("SECURITIES", Columns({{"A", true}}));
    config->LoadTableSettings(doc, false);
    // The text after << is evaluated only when the check fails, that is when the journal has at
    // least one line, so front() is not called on an empty vector.
    EXPECT_TRUE(f.data.journal.empty()) << f.data.journal.front();
    EXPECT_EQ(doc.applied.autoSizeColumns, 0);
    EXPECT_EQ(doc.applied.recordsScopeN, 10000);
    EXPECT_EQ(doc.applied.exports.excelX, -3);
    EXPECT_EQ(doc.applied.fixedColumns, 40);
}

TEST(WindowSettings, TemplateSaveLeavesOutTheWindowsOwnKeys)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("1");
    FakeTableDoc doc("SECURITIES", Columns({{"A", true}}));
    config->LoadTableSettings(doc, false);
    doc.current = doc.applied;
    doc.current.sort = {{0, true}};
    doc.current.useFilter = true;

    // The last argument chooses the target: true writes the template section, false the window's
    // own. Both saves collect the same doc.current, so a difference between the two sections comes
    // from the choice of keys and not from the data.
    config->SaveTableSettings(doc, false, true);
    config->SaveTableSettings(doc, false, false);
    const IniSection* tmpl = config->GetUserFile().FindSection("TBL_TEMPLATE");
    const IniSection* own = config->GetUserFile().FindSection("T_SEC1");
    ASSERT_TRUE(tmpl && own);
    // Keys that make sense for one window only. Each must be missing from the template, or other
    // windows would inherit a filter or a sort meant for this one. Each must be present in the own
    // section even when its value is empty, as with HeaderFields, for which no names are held
    // here.
    const char* ownOnly[] = {"Excel_Sheet",   "File_FileName",   "ADO_Proc",      "UseFilter",         "FilterExpr",
                             "FilterExprScr", "AdoExportFields", "FilterQSec",    "FilterGroupOrders", "OrderGroup",
                             "Sort",          "HeaderFields",    "HeaderCaptions"};
    for (const char* key : ownOnly) {
        EXPECT_FALSE(tmpl->values.contains(key)) << key;
        EXPECT_TRUE(own->values.contains(key)) << key;
    }
    // The shared look does go into the template, including the layout entry of each column, stored
    // under the column's own name, here A.
    for (const char* key : {"DefaultRef", "AutoScroll", "Fnt", "crGrid", "Excel_Book", "ADO_Pwd", "A"})
        EXPECT_TRUE(tmpl->values.contains(key)) << key;
    EXPECT_EQ(IniSectionGet(*own, "Sort"), "0^1\t");
    // Only a normal save writes the plain section.
    EXPECT_TRUE(config->GetUserFile().FindSection("T_SEC"));
}

// Under profile 0 a save makes no section T_SEC0, so column layouts and fonts are not kept for it,
// but ShowLC still reaches the plain section. A document that reports no suffix is not held back:
// its own section is T_SEC itself, and the font is written there under the same profile.
TEST(WindowSettings, StandardProfileKeepsOwnSectionsUnwritten)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("0");
    FakeTableDoc doc("SECURITIES", {});
    config->SaveTableSettings(doc, false, false);
    EXPECT_FALSE(config->GetUserFile().FindSection("T_SEC0"));
    EXPECT_EQ(config->GetString("T_SEC", "ShowLC"), "1");
    // A window whose sections take no suffix saves into its plain section.
    doc.noSuffix = true;
    doc.current.font = {"Mono", -13, 0, 204, 700};
    config->SaveTableSettings(doc, false, false);
    EXPECT_EQ(config->GetString("T_SEC", "Fnt"), "Mono\t-13\t0\t204\t700");
}

// Only tables of the HIST kind act on their parameter. An opening parameter wins over the stored
// DefaultRef: with 7 stored and 30 given, 30 is taken. With 7 stored and no parameter, the window
// is asked to reopen with 7. With neither, the empty parameter is taken. SHORDERS contains similar
// letters but keeps its stored 7 and ignores the 30.
TEST(WindowSettings, HistoryTablesExchangeDefaultRefWithTheirParameter)
{
    const std::tuple<const char*, const char*, const char*, HistoryRefAction, const char*> cases[] = {
        {"HISTORDERS", "", "", HistoryRefAction::TakeTableParameter, ""},
        {"HISTDEALS", "7", "", HistoryRefAction::ReopenWithDefaultRef, "7"},
        {"HISTDEALS", "7", "30", HistoryRefAction::TakeTableParameter, "30"},
        {"SHORDERS", "7", "30", HistoryRefAction::None, "7"},
    };
    for (const auto& [table, stored, parameter, action, ref] : cases) {
        ConfigFixture f;
        auto config = f.Make();
        // No profile is set here. The fixture's configuration starts under profile 1, so T_SEC1 is
        // the window's own section.
        config->SetString("T_SEC1", "DefaultRef", stored);
        FakeTableDoc doc(table, {});
        doc.parameter = parameter;
        config->LoadTableSettings(doc, false);
        EXPECT_EQ(doc.applied.historyAction, action) << table << stored << parameter;
        EXPECT_EQ(doc.applied.defaultRef, ref) << table << stored << parameter;
    }
}

// The font text is face, height, italic, charset and weight, split by tabs. Fields missing at the
// end come from the base: "Times" with only -20 keeps the base's italic 1, charset 0 and weight
// 400. An empty text gives the whole base. The base here has an italic and charset unlike those in
// the full text, so a mix-up would show.
TEST(WindowSettings, FontTextParseAndCut)
{
    const SLogFont base{"Base", -11, 1, 0, 400};
    EXPECT_EQ(ParseFontText("Arial\t-12\t0\t204\t700", base), (SLogFont{"Arial", -12, 0, 204, 700}));
    EXPECT_EQ(ParseFontText("", base), base);
    EXPECT_EQ(ParseFontText("Times\t-20", base), (SLogFont{"Times", -20, 1, 0, 400}));
    // A face of 40 characters is cut to 31, and the height after it is still parsed as a field of
    // its own. A face of exactly 31 is kept whole.
    const std::string longFace(40, 'F');
    EXPECT_EQ(ParseFontText(longFace + "\t-9", base).face, std::string(31, 'F'));
    EXPECT_EQ(ParseFontText(std::string(31, 'G'), base).face, std::string(31, 'G'));
    EXPECT_EQ(FormatFontText({"Arial", -12, 0, 204, 700}), "Arial\t-12\t0\t204\t700");
}

// Blanks around a number are ignored, and with ten fields 0 and 9 are both valid ends. In the
// first text x is skipped and reading goes on, but the empty piece ends the list, so the 3 behind
// it is not reached.
TEST(WindowSettings, IntLists)
{
    // A piece that is no number is left out; the list stops at an empty piece.
    EXPECT_EQ(ParseIntList(" 1, 2 ,x,,3", kestra::stored::ExportField(10)), (std::vector<int>{1, 2}));
    EXPECT_EQ(ParseIntList(" 0 , 9 ", kestra::stored::ExportField(10)), (std::vector<int>{0, 9}));
    EXPECT_EQ(ParseIntList("", kestra::stored::ExportField(10)), std::vector<int>{});
    EXPECT_EQ(JoinIntList({4, 0, -2}), "4,0,-2");
}

// A chart window for the tests. It returns fixed values for saving, and on a load it keeps both
// the settings and the two section names it was given, so a test can see which sections the chart
// would read its remaining keys from.
class FakeChartDoc : public IConfigDocument, public IChartSettingsDocument {
public:
    std::string GetSectionName() const override { return "CH_SBER"; }
    std::string GetTemplateSectionName() const override { return "CH_TEMPLATE"; }
    bool HasNoProfileSuffix() const override { return false; }
    IChartSettingsDocument* AsChart() override { return this; }
    std::string GetChartName() const override { return name; }
    bool IsMetaStockExporting() const override { return exporting; }
    std::vector<std::string> ApplyChartSettings(const SChartWindowSettings& s, const CConfig&, const std::string& own,
                                                const std::string& tmpl) override
    {
        applied = s;
        sections = {own, tmpl};
        return {};
    }
    std::string GetMetaStockSymbol() const override { return "SYM"; }
    bool GetMetaStockExport() const override { return true; }
    int GetDelta() const override { return 12; }
    SLogFont GetFont() const override { return {"Arial", -10, 0, 204, 400}; }
    // The chart writes its remaining keys itself into the section it is handed. PriceMin is a
    // marker: wherever it turns up after a save is the section that was passed in.
    void SaveChartKeys(CConfig& store, const std::string& section) override
    {
        store.SetString(section, "PriceMin", "1");
    }

    std::string name;
    bool exporting = false;
    SChartWindowSettings applied;
    std::pair<std::string, std::string> sections;
};

TEST(WindowSettings, ChartKeys)
{
    ConfigFixture f;
    auto config = f.Make();
    FakeChartDoc chart;
    chart.name = "  SBERBANK_TQBR_1M";
    config->LoadTableSettings(chart, false);
    EXPECT_TRUE(chart.applied.metaStockRead);
    // With no stored symbol it is made from the chart name. Trimmed, the name has 16 characters
    // and the expected symbol is its last 12, which drops "SBER". The name " SB " further down is
    // shorter, so it is only trimmed.
    EXPECT_EQ(chart.applied.metaStockSymbol, "BANK_TQBR_1M");
    // Without a stored Fnt in either section the font stays unset, so the chart can tell "nothing
    // kept" from a font. Once the template holds one, it is filled.
    EXPECT_FALSE(chart.applied.font);
    EXPECT_EQ(chart.sections, (std::pair<std::string, std::string>{"CH_SBER1", "CH_TEMPLATE"}));

    chart.name = " SB ";
    config->SetString("CH_TEMPLATE", "MSDyn", "1");
    config->SetString("CH_TEMPLATE", "Fnt", "Arial\t-12");
    config->LoadTableSettings(chart, false);
    EXPECT_EQ(chart.applied.metaStockSymbol, "SB");
    EXPECT_TRUE(chart.applied.metaStockExport);
    ASSERT_TRUE(chart.applied.font);
    EXPECT_EQ(chart.applied.font->face, "Arial");

    chart.exporting = true;
    config->LoadTableSettings(chart, false);
    // While the chart is exporting, the stored export settings are not read back, so a load cannot
    // replace the symbol and switch that are in use.
    EXPECT_FALSE(chart.applied.metaStockRead);

    config->SaveTableSettings(chart, false, false);
    // A save spreads the chart's keys over two sections: the MetaStock symbol and switch go to the
    // plain CH_SBER and are shared by the profiles, while Delta, the chart's own keys and the font
    // go to CH_SBER1.
    EXPECT_EQ(config->GetString("CH_SBER", "MSSec"), "SYM");
    EXPECT_EQ(config->GetString("CH_SBER", "MSDyn"), "1");
    EXPECT_EQ(config->GetString("CH_SBER1", "Delta"), "12");
    EXPECT_EQ(config->GetString("CH_SBER1", "PriceMin"), "1");
    EXPECT_EQ(config->GetString("CH_SBER1", "Fnt"), "Arial\t-10\t0\t204\t400");
}

// A news window whose getters return the same fields a load fills, so a load followed by a save
// writes back what was applied unless the test changes it in between. It takes no profile suffix,
// so its one section is NEWS.
class FakeNewsDoc : public IConfigDocument, public INewsSettingsDocument {
public:
    std::string GetSectionName() const override { return "NEWS"; }
    std::string GetTemplateSectionName() const override { return "NEWS_TEMPLATE"; }
    bool HasNoProfileSuffix() const override { return true; }
    INewsSettingsDocument* AsNews() override { return this; }
    void ApplyNewsSettings(const SLogFont& f, bool w) override
    {
        font = f;
        wrap = w;
    }
    SLogFont GetFont() const override { return font; }
    bool GetWrap() const override { return wrap; }
    SLogFont font;
    bool wrap = false;
};

TEST(WindowSettings, NewsDefaultsToCourierWithWrap)
{
    ConfigFixture f;
    auto config = f.Make();
    FakeNewsDoc news;
    config->LoadTableSettings(news, false);
    // The expected font is the system GUI font with only the face replaced, so height, charset and
    // weight still follow the system look. The fake starts with wrap off, so finding it on proves
    // that the load set it.
    SLogFont courier = SSystemLook{}.guiFont;
    courier.face = "Courier";
    EXPECT_EQ(news.font, courier);
    EXPECT_TRUE(news.wrap);
    news.wrap = false;
    config->SaveTableSettings(news, true, false);
    EXPECT_EQ(config->GetString("NEWS", "Wrap"), "0");
}

// The texts a table window keeps whole (a column's entry, "Sort", "Fnt",
// "AdoExportFields") are read field by field by the rules of the pages that
// edit them: a field that is no number or lies outside is named once in the
// journal with its key and section, its default is taken (an entry of a list
// is left out), and the rest of the text applies.
struct TextCase {
    const char* key;
    const char* text;
    const char* line;  // null: nothing named
};

// Loads a table of three columns (A, B hidden by default, C shown) with
// `key` = `text` in its own section T_SEC1 (a column's key in the template
// when `inTemplate`), twice; checks the line named once and returns what
// the window took.
STableWindowSettings LoadWithText(const TextCase& c, bool inTemplate = false)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("1");
    config->SetString(inTemplate ? "TBL_TEMPLATE" : "T_SEC1", c.key, c.text);
    FakeTableDoc doc("SECURITIES", Columns({{"A", false}, {"B", false}, {"C", true}}));
    config->LoadTableSettings(doc, false);
    if (!c.line) {
        EXPECT_TRUE(f.data.journal.empty()) << c.key << "=" << c.text << ": " << f.data.journal.front();
        return doc.applied;
    }
    EXPECT_EQ(f.data.journal, std::vector<std::string>{W(c.line)}) << c.key << "=" << c.text;
    config->LoadTableSettings(doc, false);
    EXPECT_EQ(f.data.journal.size(), 1u) << c.key << "=" << c.text;
    return doc.applied;
}

TEST(WindowSettings, AColumnEntryFieldOutsideItsRuleIsNamedOnceAndTakesTheUnstoredValue)
{
    struct Case {
        TextCase text;
        bool inTemplate;
        // A's shown flag, width and position; B is stored at 0 and C, shown
        // without an entry, stands at the column count plus one (4).
        std::tuple<bool, int, int> a;
    };
    // B is at 0 and C at 4, so an A with position 5 comes last and is renumbered 2. When A's
    // position is refused it becomes 4 too; the tie with C is settled by header order, and A gets
    // 1. The twenty-digit number overflows but is still a number, so it is reported as out of
    // range and not as unreadable. A refused Shown falls back to hidden, and then width and
    // position are both -1.
    const Case cases[] = {
        {{"A", "1\tabc\t5",
          "Настройки: значение \"abc\" параметра A/Width [T_SEC1] не является числом, взято значение по умолчанию 50"},
         false,
         {true, 50, 2}},
        {{"A", "1\t-1\t5",
          "Настройки: значение \"-1\" параметра A/Width [T_SEC1] вне пределов от 0 до 32767, взято значение по "
          "умолчанию 50"},
         false,
         {true, 50, 2}},
        {{"A", "1\t99999999999999999999\t5",
          "Настройки: значение \"99999999999999999999\" параметра A/Width [T_SEC1] вне пределов от 0 до 32767, взято "
          "значение по умолчанию 50"},
         false,
         {true, 50, 2}},
        {{"A", "1\t32768\t5",
          "Настройки: значение \"32768\" параметра A/Width [T_SEC1] вне пределов от 0 до 32767, взято значение по "
          "умолчанию 50"},
         false,
         {true, 50, 2}},
        // A position not taken stands where a column without an entry does:
        // the column count plus one, after B and before C, later in the header.
        {{"A", "1\t80\tabc",
          "Настройки: значение \"abc\" параметра A/Position [T_SEC1] не является числом, взято значение по "
          "умолчанию 4"},
         false,
         {true, 80, 1}},
        {{"A", "1\t80\t-1",
          "Настройки: значение \"-1\" параметра A/Position [T_SEC1] вне пределов от 0 до 2147483647, взято значение "
          "по умолчанию 4"},
         false,
         {true, 80, 1}},
        {{"A", "1\t80\t99999999999999999999",
          "Настройки: значение \"99999999999999999999\" параметра A/Position [T_SEC1] вне пределов от 0 до "
          "2147483647, взято значение по умолчанию 4"},
         false,
         {true, 80, 1}},
        // A shown flag not taken is the column's own: A is hidden by default.
        {{"A", "abc\t80\t5",
          "Настройки: значение \"abc\" параметра A/Shown [T_SEC1] не является числом, взято значение по умолчанию 0"},
         false,
         {false, -1, -1}},
        {{"A", "-1\t80\t5",
          "Настройки: значение \"-1\" параметра A/Shown [T_SEC1] вне пределов от 0 до 1, взято значение по "
          "умолчанию 0"},
         false,
         {false, -1, -1}},
        {{"A", "99999999999999999999\t80\t5",
          "Настройки: значение \"99999999999999999999\" параметра A/Shown [T_SEC1] вне пределов от 0 до 1, взято "
          "значение по умолчанию 0"},
         false,
         {false, -1, -1}},
        {{"A", "2\t80\t5",
          "Настройки: значение \"2\" параметра A/Shown [T_SEC1] вне пределов от 0 до 1, взято значение по умолчанию 0"},
         false,
         {false, -1, -1}},
        // The entry came from the template: the template is named.
        {{"A", "1\tx\t5",
          "Настройки: значение \"x\" параметра A/Width [TBL_TEMPLATE] не является числом, взято значение по "
          "умолчанию 50"},
         true,
         {true, 50, 2}},
        // Within the rules: taken. A width of 0 is sized to the heading; a
        // hidden column's -1 fields are not read.
        {{"A", "1\t0\t5", nullptr}, false, {true, 0, 2}},
        {{"A", "1\t32767\t5", nullptr}, false, {true, 32767, 2}},
        {{"A", "0\t-1\t-1", nullptr}, false, {false, -1, -1}},
        // Fields not given take the unstored values silently.
        {{"A", "1\t\t", nullptr}, false, {true, 50, 1}},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        config->SetProfileId("1");
        config->SetString(c.inTemplate ? "TBL_TEMPLATE" : "T_SEC1", c.text.key, c.text.text);
        // A stored B at 0 keeps that place free of A, so A's expected 1 or 2 depends on its order
        // against C alone.
        config->SetString("T_SEC1", "B", "1\t60\t0");
        FakeTableDoc doc("SECURITIES", Columns({{"A", false}, {"B", false}, {"C", true}}));
        config->LoadTableSettings(doc, false);
        ASSERT_EQ(doc.applied.columns.size(), 3u);
        const SColumnLayout& a = doc.applied.columns[0];
        EXPECT_EQ(std::tuple(a.shown, a.width, a.position), c.a) << c.text.text;
        if (!c.text.line) {
            EXPECT_TRUE(f.data.journal.empty()) << c.text.text << ": " << f.data.journal.front();
            continue;
        }
        EXPECT_EQ(f.data.journal, std::vector<std::string>{W(c.text.line)}) << c.text.text;
        config->LoadTableSettings(doc, false);
        EXPECT_EQ(f.data.journal.size(), 1u) << c.text.text;
        // The rest of the table's columns as ever.
        EXPECT_EQ(doc.applied.columns[1].position, 0) << c.text.text;
        EXPECT_EQ(doc.applied.columns[1].width, 60) << c.text.text;
    }
}

TEST(WindowSettings, ASortEntryOutsideItsRuleIsNamedOnceTheOthersApply)
{
    struct Case {
        TextCase text;
        SortColumns sort;
    };
    // The table has three columns, so the valid numbers are 0 to 2. A bad column number drops its
    // entry, while a bad direction keeps the entry and makes it ascending, because the column is
    // still known. An empty number is reported as no number, unlike an empty field in a column
    // entry, which passes in silence.
    const Case cases[] = {
        {{"Sort", "abc^1\t2^0\t",
          "Настройки: значение \"abc\" параметра Sort [T_SEC1] не является числом, запись пропущена"},
         {{2, false}}},
        {{"Sort", "-1^1\t2^0\t",
          "Настройки: значение \"-1\" параметра Sort [T_SEC1] вне пределов от 0 до 2, запись пропущена"},
         {{2, false}}},
        {{"Sort", "2^0\t3^1\t",
          "Настройки: значение \"3\" параметра Sort [T_SEC1] вне пределов от 0 до 2, запись пропущена"},
         {{2, false}}},
        {{"Sort", "99999999999999999999^1\t",
          "Настройки: значение \"99999999999999999999\" параметра Sort [T_SEC1] вне пределов от 0 до 2, запись "
          "пропущена"},
         {}},
        {{"Sort", "^1\t1^0\t", "Настройки: значение \"\" параметра Sort [T_SEC1] не является числом, запись пропущена"},
         {{1, false}}},
        // A direction not taken is ascending, as the sort page starts a column.
        {{"Sort", "1^abc\t",
          "Настройки: значение \"abc\" параметра Sort [T_SEC1] не является числом, взято значение по умолчанию 1"},
         {{1, true}}},
        {{"Sort", "1^-1\t0^0\t",
          "Настройки: значение \"-1\" параметра Sort [T_SEC1] вне пределов от 0 до 1, взято значение по умолчанию 1"},
         {{1, true}, {0, false}}},
        {{"Sort", "1^99999999999999999999\t",
          "Настройки: значение \"99999999999999999999\" параметра Sort [T_SEC1] вне пределов от 0 до 1, взято "
          "значение по умолчанию 1"},
         {{1, true}}},
        {{"Sort", "2^1\t0^0\t", nullptr}, {{2, true}, {0, false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadWithText(c.text).sort, c.sort) << c.text.text;
}

TEST(WindowSettings, AFontFieldOutsideTheFontDialogsRuleIsNamedOnceAndTheBasesTaken)
{
    // The base is the system GUI font: "Sans", -11, not italic, Cyrillic, normal.
    struct Case {
        TextCase text;
        SLogFont font;
    };
    // The five fields are judged one by one: in the first case only the height falls back to -11,
    // while italic 1, charset 0 and weight 700 are still taken. Fields missing at the end take the
    // base's values without a journal line. The cases at 683, -683, 255, 0 and 1000 stand on the
    // limits and must pass.
    const Case cases[] = {
        {{"Fnt", "Arial\tabc\t1\t0\t700",
          "Настройки: значение \"abc\" параметра Fnt/Height [T_SEC1] не является числом, взято значение по "
          "умолчанию -11"},
         {"Arial", -11, 1, 0, 700}},
        {{"Fnt", "Arial\t-684\t0\t204\t700",
          "Настройки: значение \"-684\" параметра Fnt/Height [T_SEC1] вне пределов от -683 до 683, взято значение по "
          "умолчанию -11"},
         {"Arial", -11, 0, 204, 700}},
        {{"Fnt", "Arial\t99999999999999999999",
          "Настройки: значение \"99999999999999999999\" параметра Fnt/Height [T_SEC1] вне пределов от -683 до 683, "
          "взято значение по умолчанию -11"},
         {"Arial", -11, 0, 204, 400}},
        {{"Fnt", "Arial\t-12\t256\t204\t700",
          "Настройки: значение \"256\" параметра Fnt/Italic [T_SEC1] вне пределов от 0 до 255, взято значение по "
          "умолчанию 0"},
         {"Arial", -12, 0, 204, 700}},
        {{"Fnt", "Arial\t-12\t-1",
          "Настройки: значение \"-1\" параметра Fnt/Italic [T_SEC1] вне пределов от 0 до 255, взято значение по "
          "умолчанию 0"},
         {"Arial", -12, 0, 204, 400}},
        {{"Fnt", "Arial\t-12\t1\tabc\t700",
          "Настройки: значение \"abc\" параметра Fnt/CharSet [T_SEC1] не является числом, взято значение по "
          "умолчанию 204"},
         {"Arial", -12, 1, 204, 700}},
        {{"Fnt", "Arial\t-12\t1\t300\t700",
          "Настройки: значение \"300\" параметра Fnt/CharSet [T_SEC1] вне пределов от 0 до 255, взято значение по "
          "умолчанию 204"},
         {"Arial", -12, 1, 204, 700}},
        {{"Fnt", "Arial\t-12\t0\t0\t-1",
          "Настройки: значение \"-1\" параметра Fnt/Weight [T_SEC1] вне пределов от 0 до 1000, взято значение по "
          "умолчанию 400"},
         {"Arial", -12, 0, 0, 400}},
        {{"Fnt", "Arial\t-12\t0\t0\t99999999999999999999",
          "Настройки: значение \"99999999999999999999\" параметра Fnt/Weight [T_SEC1] вне пределов от 0 до 1000, "
          "взято значение по умолчанию 400"},
         {"Arial", -12, 0, 0, 400}},
        {{"Fnt", "Arial\t-12\t0\t0\tbold",
          "Настройки: значение \"bold\" параметра Fnt/Weight [T_SEC1] не является числом, взято значение по "
          "умолчанию 400"},
         {"Arial", -12, 0, 0, 400}},
        // Within the dialog's rules: taken (a cell height, the byte italic a
        // file from elsewhere may hold).
        {{"Fnt", "Arial\t683\t255\t0\t1000", nullptr}, {"Arial", 683, 255, 0, 1000}},
        {{"Fnt", "Arial\t-683\t0\t255\t0", nullptr}, {"Arial", -683, 0, 255, 0}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadWithText(c.text).font, c.font) << c.text.text;

    // The news and chart windows read theirs by the same rule.
    ConfigFixture f;
    auto config = f.Make();
    // 1001 is one above the highest weight, so the base's 400 is taken. The chart below has its
    // font in the template only, and the journal must therefore name CH_TEMPLATE. Both windows
    // share one configuration, so the two lines are checked together, in the order of the loads.
    config->SetString("NEWS", "Fnt", "Courier\t-12\t0\t204\t1001");
    FakeNewsDoc news;
    config->LoadTableSettings(news, false);
    EXPECT_EQ(news.font, (SLogFont{"Courier", -12, 0, 204, 400}));
    config->SetString("CH_TEMPLATE", "Fnt", "Arial\tx");
    FakeChartDoc chart;
    chart.name = "SBER";
    config->LoadTableSettings(chart, false);
    ASSERT_TRUE(chart.applied.font);
    EXPECT_EQ(*chart.applied.font, (SLogFont{"Arial", -11, 0, 204, 400}));
    EXPECT_EQ(f.data.journal,
              (std::vector<std::string>{W("Настройки: значение \"1001\" параметра Fnt/Weight [NEWS] вне пределов от 0 "
                                          "до 1000, взято значение по умолчанию 400"),
                                        W("Настройки: значение \"x\" параметра Fnt/Height [CH_TEMPLATE] не является "
                                          "числом, взято значение по умолчанию -11")}));
}

TEST(WindowSettings, AnExportedColumnOutsideTheHeaderIsNamedOnceAndLeftOut)
{
    struct Case {
        TextCase text;
        std::vector<int> fields;
    };
    // Three columns allow the numbers 0 to 2. A refused number is left out and the rest keep their
    // order, which is the order of export: "2,0,1" comes back unsorted.
    const Case cases[] = {
        {{"AdoExportFields", "1,abc,2",
          "Настройки: значение \"abc\" параметра AdoExportFields [T_SEC1] не является числом, запись пропущена"},
         {1, 2}},
        {{"AdoExportFields", "1,-1,2",
          "Настройки: значение \"-1\" параметра AdoExportFields [T_SEC1] вне пределов от 0 до 2, запись пропущена"},
         {1, 2}},
        {{"AdoExportFields", "3,0",
          "Настройки: значение \"3\" параметра AdoExportFields [T_SEC1] вне пределов от 0 до 2, запись пропущена"},
         {0}},
        {{"AdoExportFields", "2,99999999999999999999",
          "Настройки: значение \"99999999999999999999\" параметра AdoExportFields [T_SEC1] вне пределов от 0 до 2, "
          "запись пропущена"},
         {2}},
        {{"AdoExportFields", "2,0,1", nullptr}, {2, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadWithText(c.text).exports.adoExportFields, c.fields) << c.text.text;
    // A table whose header has not come yet keeps the trader's list whole, and its sort.
    EXPECT_EQ(ParseSortText("7^1\t0^0\t", 0), (SortColumns{{7, true}, {0, false}}));
    // A column count of 0 means the header is not known, so there is no upper limit to check
    // against: 7 is kept, and the list that collects the messages stays empty. Were 0 taken as a
    // real count, every stored number would be dropped.
    std::vector<std::string> notes;
    EXPECT_EQ(ParseIntList("7,0,3", kestra::stored::ExportField(0), &notes, "T_SEC1"), (std::vector<int>{7, 0, 3}));
    EXPECT_TRUE(notes.empty());
}

// Beside the numbers of "Sort", "AdoExportFields" and the filters a window
// keeps the names its header's columns had ("HeaderFields"), so the numbers
// can follow them when the server sends the columns otherwise: the numbers
// are then read against that header, whatever the table's header is now; the
// Part's keys keep their forms.
TEST(WindowSettings, TheNamesTheStoredNumbersMeantAreKeptBesideThem)
{
    ConfigFixture f;
    auto config = f.Make();
    config->SetProfileId("1");
    FakeTableDoc doc("SECURITIES", Columns({{"A", true}, {"B", true}}));
    config->LoadTableSettings(doc, false);
    EXPECT_TRUE(doc.applied.columnNames.empty()) << "nothing stored";
    doc.current = doc.applied;
    // Four names are kept although the table now has only the columns A and B. The numbers 3 and 2
    // saved below are valid for these names but not for the present header, and the test turns on
    // that difference.
    doc.current.columnNames = {"ETC_SECBOARD", "ETC_SECCODE", "ETC_LAST", "ETC_STATUS"};
    doc.current.sort = {{3, false}, {2, true}};
    doc.current.exports.adoExportFields = {1, 3, 2};
    doc.current.useFilter = true;
    doc.current.filterExpr = "3 = \x03N\x03";
    config->SaveTableSettings(doc, false, false);
    const IniSection* own = config->GetUserFile().FindSection("T_SEC1");
    ASSERT_TRUE(own);
    EXPECT_EQ(IniSectionGet(*own, "HeaderFields"), "ETC_SECBOARD^ETC_SECCODE^ETC_LAST^ETC_STATUS");
    EXPECT_EQ(IniSectionGet(*own, "Sort"), "3^0\t2^1\t");
    EXPECT_EQ(IniSectionGet(*own, "AdoExportFields"), "1,3,2");
    EXPECT_EQ(IniSectionGet(*own, "FilterExpr"), "3 = \x03N\x03");

    // Read back against a header of two columns: the numbers count the
    // four named ones, none is refused, nothing is named.
    config->LoadTableSettings(doc, false);
    EXPECT_TRUE(f.data.journal.empty()) << f.data.journal.front();
    // The limit comes from the four stored names, so 3 and 2 pass although the header has two
    // columns. The filter text returns unchanged too, with its control characters.
    EXPECT_EQ(doc.applied.columnNames, doc.current.columnNames);
    EXPECT_EQ(doc.applied.sort, doc.current.sort);
    EXPECT_EQ(doc.applied.exports.adoExportFields, doc.current.exports.adoExportFields);
    EXPECT_EQ(doc.applied.filterExpr, doc.current.filterExpr);

    // A number beyond the names is no column of the window's: named, left out.
    config->SetString("T_SEC1", "Sort", "4^1\t0^1\t");
    config->LoadTableSettings(doc, false);
    EXPECT_EQ(doc.applied.sort, (SortColumns{{0, true}}));
    EXPECT_EQ(f.data.journal, std::vector<std::string>{
                                  W("Настройки: значение \"4\" параметра Sort [T_SEC1] вне пределов от 0 до 3, запись "
                                    "пропущена")});

    // Without names (a file of before) the numbers count the header's columns.
    config->SetString("T_SEC1", "HeaderFields", "");
    config->LoadTableSettings(doc, false);
    EXPECT_TRUE(doc.applied.columnNames.empty());
    EXPECT_EQ(doc.applied.exports.adoExportFields, (std::vector<int>{1}));
}

// Names are joined by ^, so blanks and commas inside a name survive. An empty list comes back
// empty and not as one empty name. An empty name in the middle is kept, because dropping it would
// shift the numbers of the columns after it.
TEST(WindowSettings, ColumnNamesJoinAndSplitAtTheServersOwnSeparator)
{
    const std::vector<std::vector<std::string>> lists = {{}, {"A"}, {"ETC_SECBOARD", "ETC_SECCODE"}, {"A B", "C,D"}};
    for (const auto& names : lists)
        EXPECT_EQ(SplitColumnNames(JoinColumnNames(names)), names);
    EXPECT_EQ(JoinColumnNames({"A", "B", "C"}), "A^B^C");
    EXPECT_EQ(SplitColumnNames("A^^B"), (std::vector<std::string>{"A", "", "B"}));
}

// The order window's panes: "SplitterPos" in the window's own section, the
// left pane's width; none kept, the window splits as it sees fit.
class FakePanesDoc : public IConfigDocument, public IPanesSettingsDocument {
public:
    std::string GetSectionName() const override { return "ORDERS\x01ORDERS"; }
    std::string GetTemplateSectionName() const override { return ""; }
    bool HasNoProfileSuffix() const override { return true; }
    IPanesSettingsDocument* AsPanes() override { return this; }
    int GetSplitterPos() const override { return pos; }
    // Appends instead of overwriting, so a test sees how many times a load applied a width and in
    // which order.
    void ApplySplitterPos(int pixels) override { applied.push_back(pixels); }
    int pos = 0;
    std::vector<int> applied;
};

// "SplitterPos" is the form pane's width in pixels, 0 (fit to the form) to
// the widest window an X screen holds.
TEST(WindowSettings, AStoredPaneWidthTheWindowCannotHoldIsNamedOnceAndTheFormFitted)
{
    struct Case {
        const char* text;
        int applied;
        const char* line;
    };
    // The valid range is 0 to 32767. A refused text gives 0, the same value as when nothing is
    // stored, so the window fits the pane to its form. Both 32767 and 32768 are tried to fix the
    // upper edge.
    const Case cases[] = {
        {"abc", 0,
         "Настройки: значение \"abc\" параметра SplitterPos [ORDERSORDERS] не является числом, взято значение по "
         "умолчанию 0"},
        {"-1", 0,
         "Настройки: значение \"-1\" параметра SplitterPos [ORDERSORDERS] вне пределов от 0 до 32767, взято "
         "значение по умолчанию 0"},
        {"32768", 0,
         "Настройки: значение \"32768\" параметра SplitterPos [ORDERSORDERS] вне пределов от 0 до 32767, взято "
         "значение по умолчанию 0"},
        {"99999999999999999999", 0,
         "Настройки: значение \"99999999999999999999\" параметра SplitterPos [ORDERSORDERS] вне пределов от 0 до "
         "32767, взято значение по умолчанию 0"},
        {"412", 412, nullptr},
        {"32767", 32767, nullptr},
    };
    for (const auto& c : cases) {
        ConfigFixture f;
        auto config = f.Make();
        config->SetString("ORDERS\x01ORDERS", "SplitterPos", c.text);
        FakePanesDoc panes;
        config->LoadTableSettings(panes, false);
        // Checked before the second load, which would append another value to the list.
        EXPECT_EQ(panes.applied, std::vector<int>{c.applied}) << c.text;
        if (!c.line) {
            EXPECT_TRUE(f.data.journal.empty()) << c.text;
            continue;
        }
        EXPECT_EQ(f.data.journal, std::vector<std::string>{W(c.line)}) << c.text;
        config->LoadTableSettings(panes, false);
        EXPECT_EQ(f.data.journal.size(), 1u) << c.text;
    }
}

// A position of 0 is not stored, so saving a window before it is laid out leaves the key unset.
// With 412 the key is written and read back. The applied list shows both loads: 0 from the first,
// with nothing stored, then 412.
TEST(WindowSettings, SplitterPositionOfTwoPanes)
{
    ConfigFixture f;
    auto config = f.Make();
    FakePanesDoc panes;
    config->LoadTableSettings(panes, false);
    panes.pos = 0;  // not laid out: nothing written
    config->SaveTableSettings(panes, false, false);
    EXPECT_EQ(config->GetString("ORDERS\x01ORDERS", "SplitterPos"), "");
    panes.pos = 412;
    config->SaveTableSettings(panes, false, false);
    EXPECT_EQ(config->GetString("ORDERS\x01ORDERS", "SplitterPos"), "412");
    config->LoadTableSettings(panes, false);
    EXPECT_EQ(panes.applied, (std::vector<int>{0, 412}));
}

}  // namespace

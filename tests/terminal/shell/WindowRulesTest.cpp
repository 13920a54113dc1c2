/*
 * Checks the shell's window rules as plain functions, without opening a window: rectangles for
 * cascading and tiling, numbers and names of table copies, titles, security keys and the filling
 * of a code list. Literal inputs are compared with exact results, so a changed rule shows up as a
 * changed number or string here. Two functions carry state from call to call through an argument:
 * TakeCopyNumber adds the number it returns to the set, and BuildCodeCombo appends codes to the
 * caller's vector. The order of those calls therefore matters.
 */
#include "terminal/shell/WindowRules.h"

#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/tables/EnumData.h"

namespace {

using namespace kestra::shell;

TEST(Cascade, PositionsWrapToTheNextColumnAndToTheLeftEdge)
{
    // Client 1010 x 710: W = 1000, H = 700.
    auto r = CascadeLayout(1010, 710, 14);
    ASSERT_EQ(r.size(), 14u);
    // A WinRect is x, y, width, height. Until a limit is reached, window i stands at x = 30(i +
    // 1), y = 50 + 30i; r[11] still fits, as 380 + 300 = 680 is below 700.
    EXPECT_EQ(r[0], (WinRect{30, 50, 300, 300}));
    EXPECT_EQ(r[1], (WinRect{60, 80, 300, 300}));
    // y + 300 reaches H = 700 at y = 410: the next column, 300 further right.
    EXPECT_EQ(r[11], (WinRect{360, 380, 300, 300}));
    // The jump is added to the already advanced x: 360 + 30 + 300 = 690. One more step gives x =
    // 720, and 720 + 300 = 1020 passes W, which sends r[13] to the left edge.
    EXPECT_EQ(r[12], (WinRect{690, 30, 300, 300})) << "y 410 wraps: x += 300, y = 30";
    // x + 300 reaches W: back to the left edge, y = 60.
    EXPECT_EQ(r[13], (WinRect{0, 60, 300, 300}));
    EXPECT_TRUE(CascadeLayout(1010, 710, 0).empty());
}

TEST(Tile, CellSizesAndNoDivisionByZero)
{
    // w and h are the area after the margin of 10 is taken off, s the expected side. Four windows
    // in 1000 x 700: two columns of 500 would need 1000 of height, while three of 333 need two
    // rows, 666. In the last case -5 / 2 truncates to -2.
    struct C {
        int w, h, n, s;
    } cases[] = {
        {1000, 700, 1, 700},                   // one window: the square of the shorter side
        {1000, 700, 2, 500},                   // two columns of 500
        {1000, 700, 4, 333},                   // three columns
        {1000, 700, 6, 333},                   // three columns, two rows
        {300, 1000, 3, 300},                   // narrow: one column of three, search reaches c = 0
        {100, 5000, 2, 100},                   // one column still shorter than the area
        {0, 0, 3, 0},        {-5, -5, 2, -2},  // a client area smaller than the margin: no fault
    };
    for (const C& c : cases)
        EXPECT_EQ(TileCellSize(c.w, c.h, c.n), c.s) << c.w << "x" << c.h << " n=" << c.n;
    EXPECT_EQ(TileCellSize(1000, 700, 0), 0);

    auto r = TileLayout(1010, 710, 4);  // W = 1000, H = 700, s = 333
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0], (WinRect{0, 0, 333, 333}));
    EXPECT_EQ(r[1], (WinRect{333, 0, 333, 333}));
    EXPECT_EQ(r[2], (WinRect{666, 0, 333, 333}));
    EXPECT_EQ(r[3], (WinRect{0, 333, 333, 333}));
    // The margin turns 5 x 5 into -5 x -5, yet each window still gets a rectangle.
    EXPECT_EQ(TileLayout(5, 5, 3).size(), 3u);
}

TEST(CopyNumbers, SmallestFreeNumberIsReused)
{
    std::set<int> used;
    EXPECT_EQ(TakeCopyNumber(used), 1);
    EXPECT_EQ(TakeCopyNumber(used), 2);
    used.erase(1);
    EXPECT_EQ(TakeCopyNumber(used), 1);
    EXPECT_EQ(TakeCopyNumber(used), 3);
    // With a gap on both sides of 2, the first call fills 1 and the second must skip the taken 2.
    used = {2, 5};
    EXPECT_EQ(TakeCopyNumber(used), 1);
    EXPECT_EQ(TakeCopyNumber(used), 3);
}

TEST(CopyNumbers, TildeNames)
{
    EXPECT_EQ(MakeCopyName(5, "SECURITIES"), "~5~SECURITIES");
    auto c = ParseCopyName("~5~SECURITIES");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->number, 5);
    EXPECT_EQ(c->sourceTable, "SECURITIES");
    // Only the first number is split off, so a copy of a copy keeps the inner copy's full name as
    // its source.
    c = ParseCopyName("~12~~3~X");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->sourceTable, "~3~X");
    EXPECT_FALSE(ParseCopyName("SECURITIES"));
    EXPECT_FALSE(ParseCopyName("~5"));
    // Numbering starts at 1, so 0 marks no copy.
    EXPECT_FALSE(ParseCopyName("~0~SECURITIES"));
    EXPECT_FALSE(ParseCopyName("~x~SECURITIES"));
    EXPECT_FALSE(ParseCopyName("~5~"));
    EXPECT_EQ(CopyWindowTitle(W("Сделки"), 2), W("Сделки - 2"));
    // A given account replaces both the table's title and the copy number.
    EXPECT_EQ(CopyWindowTitle("T", 2, std::string_view("ACC1")), W("Позиции по общему счету - ACC1"));
}

TEST(TableWindows, RtsOnlyNamesAndTitles)
{
    for (const char* name : {"BIDRX", "BIDRSBER", "ISSUE", "QUOTE", "TRADE", "ALL_TRADES", "RTSPOSITIONS"})
        EXPECT_TRUE(IsRtsOnlyTable(name)) << name;
    // BIDR needs at least one more character to count, the other names must match whole, and case
    // matters.
    for (const char* name : {"BIDR", "BIDS", "QUOTES", "trade", "SECURITIES"})
        EXPECT_FALSE(IsRtsOnlyTable(name)) << name;
    EXPECT_EQ(SpecialTableTitle("tmpMembersPositions_7"), W("Предпросмотр позиций пользователей"));
    EXPECT_EQ(SpecialTableTitle("FO_tmp_limits_1"), W("Срочный рынок - Предпросмотр ограничений"));
    EXPECT_EQ(SpecialTableTitle(":GROUP:MEMBERSPOSITIONS"), W("Суммарные позиции по общим счетам"));
    EXPECT_EQ(SpecialTableTitle("ORDERS"), "");
    EXPECT_TRUE(IsHistoryTable("HISTDEALS"));
    EXPECT_FALSE(IsHistoryTable("DEALS"));
}

TEST(MakeSecurityKey, SuffixBySourceTable)
{
    EXPECT_EQ(MakeSecurityKey("TQBR", "SBER", "securities"), "TQBRSBER");
    EXPECT_EQ(MakeSecurityKey("RTSB", "GAZP", "rts_securities"), "RTSBGAZP^R");
    EXPECT_EQ(MakeSecurityKey("FUT", "RIZ5", "forts_securities"), "FUTRIZ5^F");
    EXPECT_EQ(MakeSecurityKey("", "MICEX", "indexinfo"), "MICEX^I");
    EXPECT_EQ(MakeSecurityKey("A", "B", "fo_secinfo"), "AB");
}

TEST(FillCodeCombo, DisplayModesHiddenCodesAndSelection)
{
    CEnumData map;
    map.SetEntry("EQBR", W("Акции"));
    map.SetEntry("HIDE", "Hidden");
    map.SetEntry("TQOB", "");
    auto hidden = [](std::string_view code) { return code == "HIDE"; };

    // The entry already present takes place 0, so the first code added gets data 1.
    std::vector<std::string> codes{"OLD"};
    CodeComboFill f = BuildCodeCombo(map, codes, {0, true, "TQOB", false}, hidden);
    ASSERT_EQ(f.items.size(), 3u);
    EXPECT_EQ(f.items[0].text, W("(все)"));
    EXPECT_EQ(f.items[0].data, 0);
    EXPECT_EQ(f.items[1].text, W("Акции"));
    EXPECT_EQ(f.items[1].data, 1) << "the code's place in the caller's list";
    EXPECT_EQ(f.items[2].text, "TQOB") << "an empty name shows the code";
    EXPECT_EQ(f.selected, 2);
    EXPECT_EQ(codes, (std::vector<std::string>{"OLD", "EQBR", "TQOB"}));

    // The list is emptied once here and then shared by the remaining calls, which check only
    // texts, counts and the selection.
    codes.clear();
    f = BuildCodeCombo(map, codes, {-1, false, "", false}, hidden);
    EXPECT_EQ(f.items[0].text, "EQBR - " + W("Акции"));
    EXPECT_EQ(f.selected, -1);
    f = BuildCodeCombo(map, codes, {1, false, "", true}, hidden);
    EXPECT_EQ(f.items[0].text, W("Акции") + " (EQBR)");
    EXPECT_EQ(f.selected, 0) << "select-first";
    // Three codes and the leading entry make four items. NONE matches no code, so the selection
    // falls to the first item.
    f = BuildCodeCombo(map, codes, {0, true, "NONE", true}, nullptr);
    EXPECT_EQ(f.items.size(), 4u) << "nothing hidden without a rule";
    EXPECT_EQ(f.selected, 0) << "\"(все)\" stays selected";
}

TEST(ExtraAccount, SavedPositionWithTheCreatedSize)
{
    EXPECT_EQ(ExtraAccountPlacement({0, 0, 200, 100}, {50, 60, 400, 300}), (WinRect{50, 60, 200, 100}));
}

}  // namespace

#include <gtest/gtest.h>

#include <vector>

#include "platform/Cp1251.h"
#include "terminal/tablewindows/TableWindowRules.h"

namespace kestra::tablewindows {
namespace {

TEST(TableWindowRules, DefaultsByTableName)
{
    struct Case {
        const char* name;
        TableWindowDefaults want;
    };
    const Case cases[] = {
        {"SECURITIES", {"TBL", false, 1, 1, false}}, {"BIDSTQBRKDRE        ", {"BID", true, 0, 2, true}},
        {"BID", {"TBL", false, 1, 1, false}},        {"DEALS_TIME", {"TBL", true, 1, 1, false}},
        {"ALL_TRADES", {"TBL", true, 1, 1, false}},  {"MESSAGES", {"TBL", true, 1, 1, false}},
        {"!LOG!", {"TBL", true, 1, 1, false}},       {"SHORDERS", {"TBL", false, 1, 1, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DefaultsFor(c.name), c.want);
    }
}

TEST(TableWindowRules, HeaderDoubleClicksCycleAscendingDescendingUnsorted)
{
    std::vector<SSortColInfo> sort;
    sort = NextHeaderSort(sort, 3);
    EXPECT_EQ(sort, (std::vector<SSortColInfo>{{3, 1}}));
    sort = NextHeaderSort(sort, 3);
    EXPECT_EQ(sort, (std::vector<SSortColInfo>{{3, 0}}));
    sort = NextHeaderSort(sort, 3);
    EXPECT_TRUE(sort.empty());
    // Another column, or a table sorted by two columns, starts ascending.
    EXPECT_EQ(NextHeaderSort({{3, 0}}, 1), (std::vector<SSortColInfo>{{1, 1}}));
    EXPECT_EQ(NextHeaderSort({{3, 1}, {1, 1}}, 3), (std::vector<SSortColInfo>{{3, 1}}));
}

TEST(TableWindowRules, TitleCarriesTheRowCounts)
{
    const std::string name = W("Финансовые инструменты");
    struct Case {
        bool showCount;
        TitleCounts counts;
        std::string want;
    };
    const Case cases[] = {
        {true, {29, 1, 29}, name + " [29]"},
        {true, {29, 1, 12}, name + W(" [12 из 29]")},
        {true, {29, 1, std::nullopt}, name + " [29]"},
        {false, {29, 1, 12}, name},
        // An order book's second fixed row is not counted.
        {true, {11, 2, 11}, name + " [10]"},
        {true, {11, 2, 5}, name + W(" [4 из 10]")},
        {true, {0, 2, 0}, name + " [0]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableTitle(name, c.showCount, c.counts), c.want);
    EXPECT_EQ(TableTitle(W("История заявок"), true, {7, 1, 7}, "HISTORDERS", "5"), W("История заявок [7] за 5 дней"));
}

TEST(TableWindowRules, OrderBookCentresOnTheBoundaryInLineSteps)
{
    struct Case {
        int target, first, last, steps;
    };
    const Case cases[] = {
        {11, 1, 10, 5},  // centre row 6, boundary 11: five lines down
        {6, 1, 10, 0},   // there already
        {3, 5, 15, -8},  // centre 11: eight lines up
        {1, 5, 15, 0},   // no bids: nothing moves
        {12, 1, 11, 5},  // centre 7
    };
    for (const Case& c : cases)
        EXPECT_EQ(OrderBookScrollSteps(c.target, c.first, c.last), c.steps) << c.target << " " << c.first;
}

TEST(TableWindowRules, NewOrderBookFrameOf300By200Grows)
{
    EXPECT_EQ(OrderBookFrameSize({300, 200}, 5), (FrameSize{390, 395}));
    EXPECT_EQ(OrderBookFrameSize({300, 200}, 4), (FrameSize{148, 395}));
    EXPECT_EQ(OrderBookFrameSize({301, 200}, 5), std::nullopt);
    EXPECT_EQ(OrderBookFrameSize({300, 250}, 5), std::nullopt);
}

TEST(TableWindowRules, FittedColumnsShareTheWidthButKeepTheirValuesWhole)
{
    struct Case {
        const char* what;
        std::vector<int> base, need;
        int available;
        std::vector<int> widths;
    } cases[] = {
        {"in proportion", {50, 100, 50}, {15, 15, 15}, 400, {100, 200, 100}},
        {"at least 15", {10, 190}, {15, 15}, 100, {15, 95}},
        // An order book: two empty columns wide for their captions, prices
        // needing 60 pixels; the empty ones give up their room.
        {"a value keeps its width", {82, 40, 82}, {15, 60, 15}, 150, {45, 60, 45}},
        {"no room even for the values", {50, 50}, {80, 90}, 100, {80, 90}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FitColumnWidths(c.base, c.need, c.available), c.widths) << c.what;
}

// Row 0 is the header.
const std::vector<std::vector<std::string>> kGrid = {
    {"CODE", "NAME", "PRICE"},
    {"KDRE", "Kedr", "145"},
    {"ALMZ", "Almaz", "78"},
    {"GRAN", "Granit kedr", "233"},
};

std::optional<GridCell> Find(GridCell focus, std::string_view text)
{
    return FindNextCell(4, 3, focus, text, [](int r, int c) { return kGrid[r][c]; });
}

TEST(TableWindowRules, SearchWalksTheMatchesInRowOrderAndWrapsOnce)
{
    GridCell focus;
    std::vector<GridCell> visited;
    for (int i = 0; i < 4; ++i) {
        auto found = Find(focus, "kedr");
        ASSERT_TRUE(found);
        visited.push_back(*found);
        focus = *found;
    }
    EXPECT_EQ(visited, (std::vector<GridCell>{{1, 1}, {3, 1}, {1, 1}, {3, 1}}));
    // Cells of the focus row left of the focus are not searched again; from
    // row 1 there is no wrap.
    EXPECT_EQ(Find({1, 1}, "kdre"), std::nullopt);
    // Without a focus cell the search starts at the first data row: the
    // header's "NAME" is passed over for the first data cell holding it.
    EXPECT_EQ(Find({}, "name"), std::nullopt);
    EXPECT_EQ(Find({}, "a"), (GridCell{2, 0}));
    EXPECT_EQ(Find({}, "kedr"), (GridCell{1, 1}));
    // An empty text moves the focus by one cell.
    EXPECT_EQ(Find({2, 2}, ""), (GridCell{3, 0}));
    EXPECT_EQ(Find({1, 0}, "nothing"), std::nullopt);
}

TEST(TableWindowRules, VerticalTilingPutsWindowsSideBySide)
{
    struct Case {
        int count;
        std::vector<TileRect> rects;
    };
    const std::vector<Case> cases = {
        {0, {}},
        {1, {{0, 0, 900, 600}}},
        // Fewer than four windows stand side by side, each the full height.
        {2, {{0, 0, 450, 600}, {450, 0, 450, 600}}},
        {3, {{0, 0, 300, 600}, {300, 0, 300, 600}, {600, 0, 300, 600}}},
        // Four: two rows in two columns, each column filled top down.
        {4, {{0, 0, 450, 300}, {0, 300, 450, 300}, {450, 0, 450, 300}, {450, 300, 450, 300}}},
        // Five: the last column takes the three that remain.
        {5, {{0, 0, 450, 300}, {0, 300, 450, 300}, {450, 0, 450, 200}, {450, 200, 450, 200}, {450, 400, 450, 200}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerticalTileLayout(900, 600, c.count), c.rects) << c.count;
}

TEST(TableWindowRules, HistoryIntervalDays)
{
    EXPECT_EQ(InitialHistoryDays(-1), 5);
    EXPECT_EQ(InitialHistoryDays(0), 5);
    EXPECT_EQ(InitialHistoryDays(12), 12);
    const std::int64_t now = 1'700'000'000;
    EXPECT_EQ(HistoryDaysSince(now, now - (3 * 86400 + 23 * 3600)), 3);
    EXPECT_EQ(HistoryDaysSince(now, now - 23 * 3600), 0);
    EXPECT_EQ(HistoryDaysSince(now, now + 2 * 86400), -2);
    // What is sent is what the dialog gave: a text that is no number, and 0,
    // give 0; a date ahead of now gives no days back, 0 too.
    EXPECT_EQ(HistoryDaysToSend(0), 0);
    EXPECT_EQ(HistoryDaysToSend(-2), 0);
    EXPECT_EQ(HistoryDaysToSend(7), 7);
}

}  // namespace
}  // namespace kestra::tablewindows

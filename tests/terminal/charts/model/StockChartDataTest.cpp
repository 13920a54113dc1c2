// Bars of one series: merging by trade number, archive bars, the
// trading-open filter and the placeholder bars to 20:00.
#include "terminal/charts/model/ChartDays.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "tests/terminal/charts/model/ChartTestSupport.h"

namespace kestra::charts::test {
namespace {

CStockChartData Series(int period, bool dropBeforeOpen = false)
{
    UseFixedZone();
    CStockChartData s;
    s.SetPeriod(period);
    // The open time is in seconds from midnight: 37800 = 10 * 3600 + 30 * 60, that is 10:30. It is
    // passed even when the filter is off, so the tests can show that the flag decides.
    s.SetDropBeforeOpen(dropBeforeOpen, 37800);
    return s;
}

TEST(StockChartData, OpenAndCloseFollowTradeNumbersNotArrival)
{
    CStockChartData s = Series(1);
    // The arguments are time, price, volume and trade number. Trade 5 comes first at 10 and trade
    // 4 second at 9, yet the bar opens at 9 and closes at 10, because the lower number opens and
    // the higher one closes. The volume is 3 + 4 = 7.
    s.AddTick(At(10, 31, 5), 10, 3, 5);
    s.AddTick(At(10, 31, 40), 9, 4, 4);
    ASSERT_EQ(s.Points().size(), 1u);
    const SStockChartPoint& bar = s.Points()[0];
    EXPECT_EQ(bar.time, At(10, 31, 0));
    EXPECT_EQ(bar.open, 9);
    EXPECT_EQ(bar.close, 10);
    EXPECT_EQ(bar.low, 9);
    EXPECT_EQ(bar.high, 10);
    EXPECT_EQ(bar.volume, 7);
    EXPECT_EQ(bar.firstTrade, 4);
    EXPECT_EQ(bar.lastTrade, 5);
}

// AddBar appends a finished bar even when its minute is already there, while AddTick folds a tick
// into the bar of its slot.
TEST(StockChartData, ArchiveBarsNeverMergeTicksOfOneTimeDo)
{
    CStockChartData s = Series(1);
    s.AddBar(At(10, 31, 0), 1, 2, 1, 2, 10, 1, 1);
    s.AddBar(At(10, 31, 0), 1, 3, 2, 3, 20, 2, 2);
    EXPECT_EQ(s.Points().size(), 2u);

    CStockChartData t = Series(1);
    t.AddTick(At(10, 31, 7), 5, 1, 1);
    t.AddTick(At(10, 31, 7), 6, 1, 2);
    ASSERT_EQ(t.Points().size(), 1u);
    EXPECT_EQ(t.Points()[0].close, 6);
}

TEST(StockChartData, MinuteBarsMergeIntoFiveMinuteBarsWithTheirExtremes)
{
    CStockChartData source = Series(1);
    // The arguments after the time are low, high, open, close, volume, first and last trade. Both
    // minutes fall into the 10:30 slot: low min(9, 8) = 8, high max(11, 12) = 12, open from the
    // first bar, close from the second, volume 100 + 50.
    source.AddBar(At(10, 30, 0), 9, 11, 10, 10.5, 100, 1, 1);
    source.AddBar(At(10, 31, 0), 8, 12, 10.5, 9.5, 50, 2, 2);
    CStockChartData five = Series(2);
    five.BuildFrom(source);
    ASSERT_EQ(five.Points().size(), 1u);
    const SStockChartPoint& bar = five.Points()[0];
    EXPECT_EQ(bar.time, At(10, 30, 0));
    EXPECT_EQ(bar.open, 10);
    EXPECT_EQ(bar.close, 9.5);
    EXPECT_EQ(bar.low, 8);
    EXPECT_EQ(bar.high, 12);
    EXPECT_EQ(bar.volume, 150);
}

// A refused point returns null and leaves the series unchanged, for ticks and for bars alike.
TEST(StockChartData, TradingOpenFilterRefusesEarlierPoints)
{
    CStockChartData s = Series(1, true);
    EXPECT_EQ(s.AddTick(At(10, 15, 0), 5, 1, 1), nullptr);
    EXPECT_EQ(s.AddBar(At(10, 29, 59), 5, 5, 5, 5, 1, 1, 1), nullptr);
    EXPECT_TRUE(s.Points().empty());
    // The limit itself is accepted: 10:29:59 is too early, 10:30:00 is not.
    EXPECT_NE(s.AddTick(At(10, 30, 0), 5, 1, 2), nullptr);

    CStockChartData open = Series(1, false);
    EXPECT_NE(open.AddTick(At(10, 15, 0), 5, 1, 1), nullptr);
}

// A daily bar is not rounded down to midnight. It keeps the time of its first tick, 10:45, and the
// tick at 15:00 joins it.
TEST(StockChartData, DailyBarKeepsItsTime)
{
    CStockChartData s = Series(kDailyPeriod);
    s.AddTick(At(10, 45, 0), 5, 1, 1);
    s.AddTick(At(15, 0, 0), 6, 1, 2);
    ASSERT_EQ(s.Points().size(), 1u);
    EXPECT_EQ(s.Points()[0].time, At(10, 45, 0));
}

struct PlaceholderCase {
    int period;
    // Time of the single tick the series gets. The placeholders have to follow it.
    std::time_t last;
    std::vector<std::time_t> expected;
};

// Placeholders continue from the last real bar in steps of the period until one reaches 20:00.
// Period 0 steps by two seconds, so from 19:59:55 the last one is 20:00:01, just past the hour. A
// daily series gets none.
TEST(StockChartData, PlaceholdersReachTheFirstSlotAtOrAfterEightPm)
{
    const std::vector<PlaceholderCase> cases = {
        {1, At(19, 58, 0), {At(19, 59, 0), At(20, 0, 0)}},
        {0, At(19, 59, 55), {At(19, 59, 57), At(19, 59, 59), At(20, 0, 1)}},
        {kDailyPeriod, At(10, 45, 0), {}},
    };
    for (const PlaceholderCase& c : cases) {
        CStockChartData s = Series(c.period);
        s.AddTick(c.last, 5, 1, 1);
        s.UpdateEmptyBars(true);
        std::vector<std::time_t> placeholders;
        for (const auto& p : s.Points())
            if (p.placeholder) placeholders.push_back(p.time);
        EXPECT_EQ(placeholders, c.expected) << "period " << c.period;
    }
}

TEST(StockChartData, PlaceholdersRemovedGiveTheLastRealBarsEnd)
{
    CStockChartData s = Series(1);
    s.AddTick(At(19, 57, 10), 5, 1, 1);
    s.UpdateEmptyBars(true);
    // The real bar at 19:57 plus placeholders at 19:58, 19:59 and 20:00.
    EXPECT_EQ(s.Points().size(), 4u);
    // The returned time is the end of the remaining bar, 19:57 plus one minute, and not its start.
    EXPECT_EQ(s.UpdateEmptyBars(false), At(19, 58, 0));
    EXPECT_EQ(s.Points().size(), 1u);
}

TEST(ChartSeries, EachSlotKeepsItsFirstValue)
{
    UseFixedZone();
    ChartSeries line;
    line.AddItem(At(10, 31, 5), 101.5, 60);
    // Same 60-second slot as the line above, so 101.7 is dropped. This differs from a bar, whose
    // close would move to the later value.
    line.AddItem(At(10, 31, 40), 101.7, 60);
    ASSERT_EQ(line.Items().size(), 1u);
    EXPECT_EQ(line.Items()[0].time, At(10, 31, 0));
    EXPECT_EQ(line.Items()[0].value, 101.5);
}

TEST(ChartDays, AxePartsFollowThePointCounts)
{
    CChartDays days;
    days.SetPeriod(kTicksPeriod);
    // Chosen to add up to 100, so each day's share of the axis reads as a percentage: 10 bars end
    // at 0.1, 40 at 0.4 and 100 at 1.0.
    const int counts[] = {10, 30, 60};
    for (int d = 0; d < 3; ++d) {
        CChartDay* day = days.AddDay(At(0, 0, 0, 2024, 3, 4 + d), 0, 0);
        for (int i = 0; i < counts[d]; ++i)
            day->display.AddTick(At(11, 0, i, 2024, 3, 4 + d), 1, 1, i + 1);
    }
    // The parts are worked out from the point counts, so this call comes after the ticks are in.
    days.BuildAxeParts();
    const auto parts = days.FractionParts().GetParts();
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_DOUBLE_EQ(parts[0].end, 0.1);
    EXPECT_DOUBLE_EQ(parts[1].start, 0.1);
    EXPECT_DOUBLE_EQ(parts[1].end, 0.4);
    EXPECT_DOUBLE_EQ(parts[2].end, 1.0);
    bool outside = false;
    // A time before the first bar is clamped to the left edge and flagged as outside. A time after
    // the last bar is clamped to the right edge in the same way.
    EXPECT_EQ(days.TimeToFraction(At(9, 0, 0, 2024, 3, 4), outside), 0.0);
    EXPECT_TRUE(outside);
    EXPECT_EQ(days.TimeToFraction(At(23, 0, 0, 2024, 3, 6), outside), 1.0);
    EXPECT_TRUE(outside);
    EXPECT_EQ(days.GetBarCount(), 100);
}

// The second call gives back the same day object but overwrites its two times, 1 and 2, with 3 and
// 4.
TEST(ChartDays, AddingAnExistingDateKeepsTheDay)
{
    UseFixedZone();
    CChartDays days;
    CChartDay* first = days.AddDay(At(0, 0, 0), 1, 2);
    CChartDay* again = days.AddDay(At(0, 0, 0), 3, 4);
    EXPECT_EQ(first, again);
    EXPECT_EQ(days.GetDayCount(), 1);
    EXPECT_EQ(again->firstTime, 3);
    EXPECT_EQ(again->endTime, 4);
}

}  // namespace
}  // namespace kestra::charts::test

namespace kestra::charts::test {
namespace {

// Two days at one minute: 4 March 10:31, 10:34; 5 March 11:00.
void TwoDays(CChartDays& days)
{
    // The prices 1, 2 and 3 also serve as names: the tests below tell the bars apart by their
    // close.
    UseFixedZone();
    days.SetPeriod(1);
    CChartDay* first = days.AddDay(At(0, 0, 0, 2024, 3, 4), 0, 0);
    first->display.AddTick(At(10, 31, 10, 2024, 3, 4), 1, 1, 1);
    first->display.AddTick(At(10, 34, 10, 2024, 3, 4), 2, 1, 2);
    CChartDay* second = days.AddDay(At(0, 0, 0, 2024, 3, 5), 0, 0);
    second->display.AddTick(At(11, 0, 0, 2024, 3, 5), 3, 1, 3);
}

TEST(ChartDays, BarsAreWalkedWithTheEmptySlotsBetween)
{
    CChartDays days;
    TwoDays(days);
    ChartBarCursor at = days.FindBar(0, false);
    std::vector<std::pair<double, int>> walked;
    int gap = 0;
    // NextBar also reports the empty slots up to the following bar. After 10:31 there are two,
    // 10:32 and 10:33. The night between the days counts as none, and so does the end of the
    // chart.
    while (const SStockChartPoint* bar = days.NextBar(at, gap))
        walked.emplace_back(bar->close, gap);
    EXPECT_EQ(walked, (std::vector<std::pair<double, int>>{{1, 2}, {2, 0}, {3, 0}}));

    at = days.FindBar(1, false);
    std::vector<double> back;
    // Backwards the same three bars come newest first, crossing from the second day into the
    // first.
    while (const SStockChartPoint* bar = days.PrevBar(at))
        back.push_back(bar->close);
    EXPECT_EQ(back, (std::vector<double>{3, 2, 1}));
}

TEST(ChartDays, FindBarByTime)
{
    CChartDays days;
    TwoDays(days);
    struct Case {
        std::time_t time;
        // Decides which end stands in when the time lies after every day, as the last two cases
        // show.
        bool fromEnd;
        double close;
    };
    const std::vector<Case> cases = {
        {At(10, 34, 30, 2024, 3, 4), false, 1},  // the bar before the one holding the time
        {At(10, 31, 30, 2024, 3, 4), false, 1},  // the first bar stands for itself
        {At(12, 0, 0, 2024, 3, 4), false, 3},    // nothing later that day: the next day's first bar
        {At(12, 0, 0, 2024, 3, 6), false, 1},    // after every day: the first bar
        {At(12, 0, 0, 2024, 3, 6), true, 3},     // ... or the last one
    };
    for (const Case& c : cases) {
        const SStockChartPoint* bar = days.GetBar(days.FindBar(c.time, c.fromEnd));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->close, c.close) << c.time;
    }
    // Without days there is no bar to stand in, so the cursor is null.
    EXPECT_TRUE(CChartDays().FindBar(0, false).IsNull());
}

TEST(ChartDays, ExtremesOverTheDays)
{
    CChartDays days;
    TwoDays(days);
    // Added last but dated earliest, so it becomes the first day. Its lack of bars must not pull
    // the lowest price down to 0.
    days.AddDay(At(0, 0, 0, 2024, 3, 1), 0, 0);  // a leading day without trades
    EXPECT_EQ(days.GetMinPrice(), 1);
    EXPECT_EQ(days.GetMaxPrice(), 3);
    EXPECT_EQ(days.GetMaxVolume(), 1);
    EXPECT_EQ(days.GetLastClose(), 3);
    EXPECT_EQ(days.GetFirstTime(), 0);  // the empty first day has no begin time
    // The end of the last bar, 11:00 plus its one minute.
    EXPECT_EQ(days.GetLastTime(), At(11, 1, 0, 2024, 3, 5));
}

}  // namespace
}  // namespace kestra::charts::test

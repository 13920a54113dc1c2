#include "terminal/charts/ChartAreaRules.h"

#include "platform/Cp1251.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/charts/model/StockChartData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace kestra::charts;

namespace {

std::time_t Local(int year, int month, int day, int hour, int minute)
{
    ::setenv("TZ", "Europe/Moscow", 1);
    ::tzset();
    return *MakeLocalTime(year, month, day, hour, minute, 0);
}

SStockChartPoint Bar(std::time_t t)
{
    SStockChartPoint bar;
    bar.time = t;
    bar.open = 101.5;
    bar.close = 102.25;
    bar.high = 103;
    bar.low = 100.125;
    bar.volume = 1234567;
    return bar;
}

// One pixel per second from time 1000 on; the price axis 0..100 over 100 px.
LineGeometry Geometry()
{
    LineGeometry g;
    g.timeToX = [](std::time_t t) { return static_cast<double>(t - 1000); };
    g.priceMin = 0;
    g.priceMax = 100;
    g.height = 100;
    return g;
}

SChartLine Horizontal(double price)
{
    SChartLine l;
    l.type = 0;
    l.startPrice = price;
    return l;
}

SChartLine Trend(std::time_t t1, double p1, std::time_t t2, double p2)
{
    SChartLine l;
    l.type = 2;
    l.startTime = t1;
    l.startPrice = p1;
    l.endTime = t2;
    l.endPrice = p2;
    return l;
}

}  // namespace

TEST(ChartColors, TextKeepsTheStoredOrderAndOldTextsKeepQuoteColours)
{
    SChartColors c;
    EXPECT_EQ(c.ToText(), "255 255 255\t0 0 0\t220 220 220\t190 190 190\t0 0 0\t220 0 0\t255 0 0\t200 255 20\t"
                          "0 0 255\t127 127 127\t0 255 0\t0 0 255\t");
    SChartColors other;
    for (int i = 0; i < SChartColors::kCount; ++i)
        other.colors[i] = MakeRgb(i, 2 * i, 3 * i);
    SChartColors back;
    back.FromText(other.ToText());
    for (int i = 0; i < SChartColors::kCount; ++i)
        EXPECT_EQ(back.colors[i], other.colors[i]) << i;

    // A text of ten colours leaves the two quote colours as they were.
    std::string ten = other.ToText();
    for (int i = 0; i < 2; ++i)
        ten.erase(ten.rfind('\t', ten.size() - 2) + 1);
    SChartColors old;
    old.FromText(ten);
    EXPECT_EQ(old.colors[1], other.colors[1]);
    EXPECT_EQ(old.colors[10], MakeRgb(0, 255, 0));
    EXPECT_EQ(old.colors[11], MakeRgb(0, 0, 255));

    // A text cut short before the tenth colour: the colours it lacks stay as
    // they were (never black), and the first of them is returned as not taken.
    SChartColors cut;
    const std::vector<UntakenColor> untaken = cut.FromText("1 1 1\t2 2 2\t");
    EXPECT_EQ(cut.colors[2], MakeRgb(1, 1, 1));
    EXPECT_EQ(cut.colors[3], MakeRgb(2, 2, 2));
    EXPECT_EQ(cut.colors[4], MakeRgb(220, 220, 220));
    ASSERT_EQ(untaken.size(), 1u);
    EXPECT_EQ(untaken[0].place, 3);
    EXPECT_EQ(untaken[0].text, "");
}

TEST(ChartTooltips, DailyIntradayAndVolumeOnly)
{
    const SStockChartPoint bar = Bar(Local(2024, 3, 5, 10, 30));
    EXPECT_EQ(BarTooltipText(bar, kDrawPrices | kDrawVolumes, true, 2, 86400),
              W("05.03 | отк=101.50 зак=102.25 макс=103.00 мин=100.12 | объем=1 234 567"));
    EXPECT_EQ(BarTooltipText(bar, kDrawPrices, false, -1, 300),
              W("05.03 10:30..10:35 | отк=101.500 зак=102.250 макс=103.000 мин=100.125 | объем=1 234 567"));
    EXPECT_EQ(BarTooltipText(bar, kDrawVolumes, false, 2, 60), W("05.03 10:30..10:31 | объем=1 234 567"));
    EXPECT_EQ(BarTooltipText(bar, kDrawVolumes, true, 2, 86400), W("05.03 | объем=1 234 567"));
}

TEST(ChartAxeLabels, PriceVolumeAndCombinedAxes)
{
    ValueAxeLabel price;
    price.decimals = 2;
    EXPECT_EQ(FormatValueAxeLabel(12345.678, price), "12 345.68");
    ValueAxeLabel volume;
    volume.price = false;
    EXPECT_EQ(FormatValueAxeLabel(1500000, volume), "1 500 000");

    price.axesCombine = true;
    price.ownMin = 100;
    price.ownMax = 200;
    price.otherMin = 0;
    price.otherMax = 10000;
    EXPECT_EQ(FormatValueAxeLabel(150, price), "150.00\n5 000");
    EXPECT_EQ(FormatValueAxeLabel(250, price), "250.00\n10 000");  // kept within the range
    volume.axesCombine = true;
    volume.ownMin = 0;
    volume.ownMax = 10000;
    volume.otherMin = 100;
    volume.otherMax = 200;
    EXPECT_EQ(FormatValueAxeLabel(2500, volume), "2 500\n125.000");

    EXPECT_EQ(FormatTimeAxeLabel(Local(2024, 3, 5, 9, 5)), "09:05");
    EXPECT_EQ(FormatTimeAxeLabel(0), "");
}

TEST(ChartArea, PricesAndRowsConvertBothWays)
{
    EXPECT_DOUBLE_EQ(PriceAtY(0, 100, 200, 400), 200);
    EXPECT_DOUBLE_EQ(PriceAtY(400, 100, 200, 400), 100);
    EXPECT_DOUBLE_EQ(PriceAtY(100, 100, 200, 400), 175);
    EXPECT_EQ(YAtPrice(175, 100, 200, 400), 100);
    EXPECT_DOUBLE_EQ(PriceAtY(0, 5, 5, 10), 6);  // equal bounds: max = min + 1
}

TEST(ChartArea, ActiveSecondsSkipsPausesBetweenDays)
{
    const std::vector<TimeGap> gaps = {{100, 200}, {300, 350}};
    int passed = -1;
    EXPECT_DOUBLE_EQ(ActiveSeconds(gaps, 0, 400, &passed), 250);
    EXPECT_EQ(passed, 2);
    EXPECT_DOUBLE_EQ(ActiveSeconds(gaps, 150, 400, &passed), 200);  // a gap cut by a is kept
    EXPECT_EQ(passed, 1);
    EXPECT_DOUBLE_EQ(ActiveSeconds(gaps, 0, 320, &passed), 220);
    EXPECT_EQ(passed, 1);
}

TEST(ChartArea, FibonacciLevelsRunFromAToB)
{
    const auto levels = FibonacciLevels(100, 0);
    const std::vector<double> want = {100, 76.4, 61.8, 50, 38.2, 23.6, 0};
    ASSERT_EQ(levels.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(levels[i], want[i], 1e-9) << i;
}

TEST(ChartLineHitTest, ExactHitBeatsACloserLaterCandidate)
{
    // Price 50 lies at row 50. The first line is 3 px away, the second exact,
    // the third exact too but later: the exact one found first wins.
    SChartLine near = Horizontal(53), exact = Horizontal(50), later = Horizontal(50);
    later.selected = 1;
    std::list<SChartLine*> lines = {&near, &exact, &later};
    EXPECT_EQ(HitTestLines(lines, Geometry(), 10, 50), &exact);
    EXPECT_EQ(exact.selected, 1);
    EXPECT_EQ(near.selected, 0);
    EXPECT_EQ(later.selected, 1);  // not visited after the exact hit

    // Without an exact hit the closest wins; ties keep the earlier line.
    SChartLine a = Horizontal(56), b = Horizontal(52), c = Horizontal(48);
    std::list<SChartLine*> others = {&a, &b, &c};
    EXPECT_EQ(HitTestLines(others, Geometry(), 10, 50), &b);
    // Nothing within 10 px selects nothing.
    SChartLine far = Horizontal(70);
    std::list<SChartLine*> none = {&far};
    EXPECT_EQ(HitTestLines(none, Geometry(), 10, 50), nullptr);
}

TEST(ChartLineHitTest, EndpointAgainstLineAtFourAndSixPixels)
{
    // A flat trend line at row 50 from x 0 to x 100.
    const SChartLine line = Trend(1000, 50, 1100, 50);
    struct Case {
        int x, y, state;
    } cases[] = {
        {104, 50, 4},  // 4 px past the end point: drag the end
        {106, 50, 2},  // 6 px: drag the whole line
        {-4, 50, 3},   // 4 px before the start point: drag the start
        {-6, 50, 2},  {50, 50, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PressStateForLine(line, Geometry(), c.x, c.y), c.state) << c.x;
    // The segment is hit near its ends too; beyond 10 px it is not.
    std::list<SChartLine*> lines = {const_cast<SChartLine*>(&line)};
    SChartLine copy = line;
    lines = {&copy};
    EXPECT_EQ(HitTestLines(lines, Geometry(), 106, 50), &copy);
    EXPECT_EQ(HitTestLines(lines, Geometry(), 111, 50), nullptr);
}

TEST(ChartWheelZoom, EdgesStayFixed)
{
    // The axis shows times 1000..2000 over 1000 px of a total 0..4000; the
    // whole total range is the fraction 0..1.
    ZoomAxis axis;
    axis.width = 1000;
    axis.min = 1000;
    axis.max = 2000;
    axis.totalMin = 0;
    axis.totalMax = 4000;
    axis.pixelToTime = [](double px) { return static_cast<std::time_t>(1000 + px); };
    axis.timeToFraction = [](std::time_t t) { return t / 4000.0; };
    axis.fractionToTime = [](double f) { return static_cast<std::time_t>(f * 4000); };

    using Range = std::pair<std::time_t, std::time_t>;
    EXPECT_EQ(WheelZoomRange(axis, 0, true), (Range{1000, 1500}));
    EXPECT_EQ(WheelZoomRange(axis, 1000, true), (Range{1500, 2000}));
    EXPECT_EQ(WheelZoomRange(axis, 500, true), (Range{1250, 1750}));
    EXPECT_EQ(WheelZoomRange(axis, 0, false), (Range{1000, 3000}));
    EXPECT_EQ(WheelZoomRange(axis, 1000, false), (Range{0, 2000}));
    // Zooming out never leaves the data.
    axis.min = 500;
    axis.max = 3500;
    EXPECT_EQ(WheelZoomRange(axis, 500, false), (Range{0, 4000}));
}

TEST(ChartLineMove, EachStateMovesItsPoints)
{
    struct Case {
        int type, state;
        SChartLine want;
    } cases[] = {
        {0, 2, {100, 200, 12, 12, 0, 0, 0}}, {1, 2, {150, 150, 10, 20, 1, 0, 0}}, {2, 2, {150, 250, 12, 22, 2, 0, 0}},
        {2, 3, {150, 200, 12, 20, 2, 0, 0}}, {2, 4, {100, 250, 10, 22, 2, 0, 0}},
    };
    for (const auto& c : cases) {
        SChartLine line{100, 200, 10, 20, c.type, 0, 0};
        MoveChartLine(line, 150, 250, 2, c.state);
        EXPECT_EQ(line.startTime, c.want.startTime) << c.type << "/" << c.state;
        EXPECT_EQ(line.endTime, c.want.endTime) << c.type << "/" << c.state;
        EXPECT_DOUBLE_EQ(line.startPrice, c.want.startPrice) << c.type << "/" << c.state;
        EXPECT_DOUBLE_EQ(line.endPrice, c.want.endPrice) << c.type << "/" << c.state;
    }
}

TEST(ChartPan, StepsFollowThePointerAndStopAtTheEnds)
{
    ZoomAxis axis;
    axis.width = 1000;
    axis.min = 1000;
    axis.max = 2000;
    axis.totalMin = 0;
    axis.totalMax = 4000;
    axis.timeToFraction = [](std::time_t t) { return t / 4000.0; };
    axis.fractionToTime = [](double f) { return static_cast<std::time_t>(std::llround(f * 4000)); };
    PanState pan{500, 0.25};
    std::pair<std::time_t, std::time_t> range;
    // Dragging 100 px to the left shows later times.
    ASSERT_TRUE(PanRange(axis, pan, 400, range));
    EXPECT_EQ(range, (std::pair<std::time_t, std::time_t>{1100, 2100}));
    EXPECT_EQ(pan.lastX, 400);
    EXPECT_FALSE(PanRange(axis, pan, 400, range));  // no move
    // At the start of the data a drag to the right does nothing.
    axis.min = 0;
    axis.max = 1000;
    EXPECT_FALSE(PanRange(axis, pan, 500, range));
    EXPECT_EQ(pan.lastX, 400);
}

TEST(ChartTimeDivisions, DailyBarsHideTheTimeMarksAndOtherPeriodsGetThemBack)
{
    // Each step: the period the chart shows and the divisions the axis holds;
    // what the axis is given (nullopt: nothing, -1: a count the axis refuses).
    const struct {
        int period;
        int current;
        std::optional<int> given;
    } steps[] = {
        {2, 5, -1},            // the first picture: nothing was kept, the axis keeps its 5
        {2, 5, std::nullopt},  // the same period: nothing changes
        {6, 7, 0},             // daily bars: the 7 are kept, the axis shows no marks
        {6, 0, std::nullopt},
        {1, 0, 7},  // back from the daily bars: the divisions it had
        {6, 0, 0},  // an axis without marks before the daily bars...
        {2, 0, 5},  // ...gets 5 afterwards
    };
    TimeDivisionsState state;
    for (std::size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(TimeDivisionsFor(state, steps[i].period, steps[i].current), steps[i].given) << "step " << i;
}

#include "terminal/charts/ChartViewRules.h"

#include "terminal/charts/model/ChartTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

using namespace kestra::charts;

namespace {

TEST(ChartSplitter, BarAtTheFractionAndHiddenLowerPlotAtOne)
{
    const SplitterGeometry half = SplitterLayout(200, 0.5);
    EXPECT_EQ(half.upperHeight, 100);
    EXPECT_EQ(half.barTop, 100);
    EXPECT_EQ(half.barHeight, 3);
    EXPECT_EQ(half.lowerTop, 103);
    EXPECT_EQ(half.lowerHeight, 97);
    EXPECT_TRUE(SplitterBarContains(half, 101));
    EXPECT_FALSE(SplitterBarContains(half, 103));

    const SplitterGeometry hidden = SplitterLayout(200, 1.0);
    EXPECT_EQ(hidden.upperHeight, 200);
    EXPECT_EQ(hidden.lowerHeight, 0);
    EXPECT_EQ(hidden.barHeight, 0);
    EXPECT_EQ(hidden.barTop, 200);
    for (int y : {0, 199, 200})
        EXPECT_FALSE(SplitterBarContains(hidden, y)) << y;

    // trunc(0.333 x 200) = 66
    EXPECT_EQ(SplitterLayout(200, 0.333).barTop, 66);
}

TEST(ChartSplitter, DragIsClampedAndTheToggleSwitchesBetweenOneAndSixTenths)
{
    EXPECT_EQ(SplitPosAfterDrag(-40, 2, 200, 0.5), 0.0);
    EXPECT_EQ(SplitPosAfterDrag(500, 2, 200, 0.5), 1.0);
    EXPECT_DOUBLE_EQ(SplitPosAfterDrag(52, 2, 200, 0.5), 0.25);
    EXPECT_EQ(SplitPosAfterDrag(52, 2, 0, 0.7), 0.7);  // no height: unchanged
    EXPECT_EQ(ToggledSplitPos(1.0), 0.6);
    EXPECT_EQ(ToggledSplitPos(0.6), 1.0);
    EXPECT_EQ(ToggledSplitPos(0.25), 1.0);
    EXPECT_EQ(ToggledSplitPos(0.0), 1.0);
}

// A time axis of 0..1000 seconds over 100 pixels, fractions time / 1000.
ZoomContext Linear(double a, double b)
{
    ZoomContext z;
    z.timeToFraction = [](std::time_t t) { return static_cast<double>(t) / 1000; };
    z.fractionToTime = [](double f) { return static_cast<std::time_t>(std::llround(f * 1000)); };
    z.pixelToTime = [](double x) { return static_cast<std::time_t>(x * 10); };
    z.periodIndex = 1;
    z.barCount = 100;
    z.innerLeft = 0;
    z.innerRight = 100;
    z.a = a;
    z.b = b;
    z.A = 0;
    z.B = 1000;
    return z;
}

TEST(ChartZoomCommands, ZoomInKeepsTheEndTheStartOrTheMiddle)
{
    struct Case {
        double a, b, from, to;
    } cases[] = {
        {200, 1000, 500, 1000},  // at the end: the right half
        {0, 600, 0, 500},        // at the start: the left half
        {200, 800, 250, 750},    // elsewhere: the middle half
    };
    for (const Case& c : cases) {
        const auto range = ZoomInRange(Linear(c.a, c.b));
        ASSERT_TRUE(range) << c.a;
        EXPECT_EQ(*range, std::make_pair(c.from, c.to)) << c.a;
    }
    // At the minimum span (period 1 over 10 bars: a tenth) nothing changes.
    ZoomContext z = Linear(400, 500);
    z.barCount = 10;
    EXPECT_FALSE(ZoomInRange(z));
}

TEST(ChartZoomCommands, ZoomOutDoublesAwayFromTheEndsAndIsClipped)
{
    struct Case {
        double a, b, from, to;
    } cases[] = {
        {600, 1000, 200, 1000},  // at the end: doubled to the left
        {0, 300, 0, 600},        // at the start: doubled to the right
        {400, 600, 300, 700},    // elsewhere: both sides
        {100, 900, 0, 1000},     // beyond the data: the whole range
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomOutRange(Linear(c.a, c.b)), std::make_pair(c.from, c.to)) << c.a;
    EXPECT_EQ(ClampZoom(Linear(0, 1), {-5, 1200}), std::make_pair(0.0, 1000.0));
}

TEST(ChartZoomCommands, AutoScrollSlidesRightKeepingTheWidth)
{
    // The last day ends at 560; one more minute lies beyond the window's end.
    EXPECT_EQ(AutoScrollRange(Linear(0, 500), 560, 60, true), std::make_pair(120.0, 620.0));
    // Within the window: nothing moves.
    EXPECT_FALSE(AutoScrollRange(Linear(0, 700), 560, 60, true));
    // With the auto time limit the end stays at the total maximum.
    EXPECT_EQ(AutoScrollRange(Linear(500, 900), 990, 60, true), std::make_pair(600.0, 1000.0));
}

struct LocalZone : ::testing::Test {
    void SetUp() override
    {
        ::setenv("TZ", "Europe/Moscow", 1);
        ::tzset();
    }
};

using ChartPeriodLimits = LocalZone;

TEST_F(ChartPeriodLimits, EachPeriodKeepsItsHistoryLimit)
{
    // Ticks to one minute from the current day: the last days, at most 7.
    ChartHistoryRange ticks{0, 0, 31, 0, 0};
    PeriodChangePlan plan = PlanPeriodChange(ticks, 1, false);
    EXPECT_TRUE(plan.proceed);
    EXPECT_EQ(plan.range.rangeMode, 1);
    EXPECT_EQ(plan.range.splitDays, 7);
    EXPECT_FALSE(plan.finer);

    // Fifteen minutes over 200 days from a date: 93 calendar days are kept.
    const std::time_t end = *MakeLocalTime(2024, 6, 30, 0, 0, 0);
    const std::time_t begin = *MakeLocalTime(2023, 12, 13, 0, 0, 0);
    plan = PlanPeriodChange({5, 2, 31, begin, end}, 3, false);
    EXPECT_TRUE(plan.proceed);
    EXPECT_TRUE(plan.finer);
    EXPECT_EQ(plan.range.timeBegin, *MakeLocalTime(2024, 3, 29, 0, 0, 0));
    EXPECT_EQ(plan.range.timeEnd, end);

    // The daily period has no limit; a shorter range stays as it is.
    plan = PlanPeriodChange({2, 1, 500, 0, 0}, 6, false);
    EXPECT_EQ(plan.range.splitDays, 500);
    plan = PlanPeriodChange({2, 1, 20, 0, 0}, 3, false);
    EXPECT_EQ(plan.range.splitDays, 20);
    EXPECT_EQ(plan.range.periodIndex, 3);
}

TEST_F(ChartPeriodLimits, TicksNeedTodayAndSwitchToTheCurrentDay)
{
    PeriodChangePlan plan = PlanPeriodChange({2, 1, 31, 0, 0}, 0, false);
    EXPECT_TRUE(plan.ticksNotice);
    EXPECT_FALSE(plan.proceed);
    EXPECT_EQ(plan.range.rangeMode, 1);

    plan = PlanPeriodChange({2, 1, 31, 0, 0}, 0, true);
    EXPECT_TRUE(plan.ticksNotice);
    EXPECT_TRUE(plan.proceed);
    EXPECT_TRUE(plan.finer);
    EXPECT_EQ(plan.range.rangeMode, 0);

    plan = PlanPeriodChange({2, 0, 31, 0, 0}, 0, false);
    EXPECT_FALSE(plan.ticksNotice);
    EXPECT_TRUE(plan.proceed);
}

TEST(ChartInstrumentRow, KeyAndTableByTheSourceTable)
{
    struct Case {
        const char* board;
        const char* code;
        const char* table;
        InstrumentTable expected;
        std::string key;
    } cases[] = {
        {"TQBR", "SBER", "SECURITIES", InstrumentTable::Securities, "TQBRSBER        "},
        {"EQ", "GAZP", "securities", InstrumentTable::Securities, "EQ  GAZP        "},
        {"SPBFUT", "RIH5", "fo_secinfo", InstrumentTable::Derivatives, "SPBFUTRIH5        "},
        {"", "RIH5", "forts_securities", InstrumentTable::Forts, "RIH5                     "},
        {"TQBR", "LONGERTHANTWELVE", "INDEXINFO", InstrumentTable::Securities, "TQBRLONGERTHANTWELVE"},
    };
    for (const Case& c : cases) {
        const InstrumentRowLookup found = InstrumentRowKey(c.board, c.code, c.table);
        EXPECT_EQ(found.table, c.expected) << c.table;
        EXPECT_EQ(found.key, c.key) << c.table;
    }
    EXPECT_EQ(ChartSourceTableOfKey("TQBRSBER        "), "SECURITIES");
    EXPECT_EQ(ChartSourceTableOfKey("SPBFRIH5^D"), "FO_SECINFO");
    EXPECT_EQ(ChartSourceTableOfKey("RIH5^F"), "FORTS_SECURITIES");
}

TEST(ChartCloseRule, ExportingChartKeepsStopsOrAsks)
{
    struct Case {
        bool active, mainClosing;
        int action;
        bool answer;
        bool stop, touched;
    } cases[] = {
        {false, false, 1, true, false, false},  // not exporting: nothing
        {true, true, 1, true, false, false},    // the program closes: the export goes on
        {true, false, 0, true, false, true},    // keep
        {true, false, 1, false, true, true},    // stop without asking
        {true, false, 2, true, true, true},     // asked: yes
        {true, false, 2, false, false, true},   // asked: no
    };
    for (const Case& c : cases) {
        int asked = 0;
        const CloseExportDecision d = DecideCloseExport(c.active, c.mainClosing, c.action, [&] {
            ++asked;
            return c.answer;
        });
        EXPECT_EQ(d.stop, c.stop) << c.action;
        EXPECT_EQ(d.markStop, c.stop) << c.action;
        EXPECT_EQ(d.touched, c.touched) << c.action;
        EXPECT_EQ(asked, c.active && !c.mainClosing && c.action == 2 ? 1 : 0) << c.action;
    }
}

}  // namespace

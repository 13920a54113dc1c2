// The chart "Формат" page's rules: the good-day times, the price bounds,
// the ranges each period allows and the day limits checked on "Применить".
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/settings/ChartFormatRules.h"

namespace kestra::settings {
namespace {

// Checks the rules behind the chart format page as plain function calls, without opening the page.
// Most tests are tables run by one loop, with the inputs or the row's name in the failure message.
// ChartFormatValues is the common input: the click functions change it in place,
// ComputeChartFormatStates derives from it what is enabled and whether it is valid, and
// CheckChartApply compares it with the days that have data. Each test builds its own values, so
// their order does not matter.
TEST(ChartGoodTimes, ValidationTable)
{
    // The start must come strictly before the end, so equal times fail. A seconds value of 60 is
    // refused for itself: 10:00:60 would add up to 36060, still below the end's 39600. Text ahead
    // of a time is skipped, as in "x 10:00:00", and automatic times accept even empty fields.
    const struct {
        bool autoTime;
        const char* start;
        const char* end;
        bool valid;
    } cases[] = {
        {false, "09:00:00", "18:45:00", true},  {false, "19:00:00", "10:15:00", false},
        {false, "10:15", "18:00:00", false},    {false, "24:00:00", "23:00:00", false},
        {false, "10:60:00", "11:00:00", false}, {false, "10:00:60", "11:00:00", false},
        {false, "10:00:00", "10:00:00", false}, {false, "x 10:00:00", "11:00:00", true},
        {true, "19:00:00", "10:15:00", true},   {true, "", "", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GoodTimesValid(c.autoTime, c.start, c.end), c.valid) << c.start << " " << c.end;
    // 10 * 3600 + 15 * 60 + 30 = 36930, the seconds since midnight.
    EXPECT_EQ(ParseGoodTime("10:15:30"), 36930);
}

TEST(ChartPriceBounds, OneParserForTheCheckAndTheStore)
{
    // Comma and point both work as the decimal separator, even within one pair, and the minimum
    // must be strictly below the maximum. Automatic bounds let an equal pair through, while empty
    // bounds that are in use are refused.
    const struct {
        const char* min;
        const char* max;
        bool autoBounds;
        bool valid;
    } cases[] = {{"10", "20", false, true},     {"20", "20", false, false},     {"20", "20", true, true},
                 {"10,5", "10.6", false, true}, {"10,7", "10.6", false, false}, {"", "", false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(PriceBoundsValid(c.min, c.max, c.autoBounds, 2), c.valid) << c.min << " " << c.max;
}

TEST(ChartPriceBounds, ABoundIsANumberOfNineDigitsAtMostAtTheInstrumentsDecimals)
{
    // The bound edits are number edits at the instrument's decimals: no
    // sign, nine digits at most with the decimals among them, one whole
    // digit at least (an instrument of more decimals is written at eight).
    const struct {
        // Two decimals leave seven whole digits, so 9999999.99 passes and 10000000, with eight,
        // fails. Eight decimals leave one whole digit, so 10 fails. The rows at 12 decimals behave
        // like those at 8, and -1 accepts nine whole digits just as 0 does.
        const char* min;
        const char* max;
        int decimals;
        bool valid;
    } cases[] = {
        {"0", "9999999.99", 2, true},  {"0", "10000000", 2, false},  {"0", "1e99", 2, false},
        {"-1e300", "1e300", 2, false}, {"-5", "10", 2, false},       {"0", "999999999", 0, true},
        {"0", "1000000000", 0, false}, {"0", "9.99999999", 8, true}, {"0", "10", 8, false},
        {"0", "9.99999999", 12, true}, {"0", "10", 12, false},       {"0", "999999999", -1, true},
        {"0.01", "0.02", 2, true},     {"nan", "1", 2, false},       {"0", "inf", 2, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PriceBoundsValid(c.min, c.max, false, c.decimals), c.valid)
            << c.min << " " << c.max << " at " << c.decimals;
        // Automatic bounds use neither.
        EXPECT_TRUE(PriceBoundsValid(c.min, c.max, true, c.decimals));
    }
}

TEST(ChartPeriodRules, RangesAllowedByPeriodAndRight)
{
    // Period 0 allows only today and period 6 everything but today; a mode that is not allowed is
    // replaced, 1 by 0 and 0 by 1, and the message says why. Without the right, period 3 also
    // falls back from mode 2 to 0, but with no message.
    const struct {
        int period, mode;
        bool right;
        PeriodRange expected;
    } cases[] = {
        {0, 1, true, {true, false, false, 0, W("Для выбранного шага доступен только период \"Текущий день\"")}},
        {0, 0, true, {true, false, false, 0, ""}},
        {6, 0, true, {false, true, true, 1, W("Для выбранного шага недоступен период \"Текущий день\"")}},
        {6, 2, true, {false, true, true, 2, ""}},
        {3, 2, true, {true, true, true, 2, ""}},
        {3, 2, false, {true, false, false, 0, ""}},
    };
    for (const auto& c : cases) {
        const PeriodRange r = ApplyPeriodRules(c.period, c.mode, c.right);
        EXPECT_EQ(r.today, c.expected.today) << c.period << "/" << c.mode;
        EXPECT_EQ(r.days, c.expected.days) << c.period << "/" << c.mode;
        EXPECT_EQ(r.fromDate, c.expected.fromDate) << c.period << "/" << c.mode;
        EXPECT_EQ(r.mode, c.expected.mode) << c.period << "/" << c.mode;
        EXPECT_EQ(r.message, c.expected.message) << c.period << "/" << c.mode;
    }
}

TEST(ChartDayRange, LimitsOfEachPeriod)
{
    EXPECT_EQ(CheckDayRange(3, kRangeDays, 100, 0), W("При выбранном шаге, допустимый диапазон дней 1..93"));
    // No value means the range is accepted; 93 itself is still inside the limit.
    EXPECT_EQ(CheckDayRange(3, kRangeDays, 93, 0), std::nullopt);
    // The range mode decides which number counts. From a date it is the last argument, so 8 is
    // refused against a limit of 7 although the day count beside it is 1.
    EXPECT_EQ(CheckDayRange(1, kRangeFromDate, 1, 8), W("При выбранном шаге, допустимый диапазон дней 1..7"));
    EXPECT_EQ(CheckDayRange(5, kRangeDays, 156, 0), std::nullopt);
    // Ticks and days are not checked.
    EXPECT_EQ(CheckDayRange(0, kRangeDays, 500, 0), std::nullopt);
    // Both numbers are far above the limits of the other periods, so accepting them shows that
    // neither is looked at here.
    EXPECT_EQ(CheckDayRange(6, kRangeDays, 999, 999), std::nullopt);
}

TEST(ChartLabelSides, FollowTransparencyAndVolumeSide)
{
    // The price side is 1 when the two flags are equal and 0 when they differ, and the volume side
    // is the opposite, so the two labels never share a side.
    const struct {
        bool transparent, volumeRight;
        int price, volume;
    } cases[] = {{false, false, 1, 0}, {true, true, 1, 0}, {true, false, 0, 1}, {false, true, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(PriceLabelSide(c.transparent, c.volumeRight), c.price);
        EXPECT_EQ(VolumeLabelSide(c.transparent, c.volumeRight), c.volume);
    }
}

TEST(ChartFormatStates, EnablingAndValidityTable)
{
    // Starts from the default values with readable times and two equal price bounds, applies the
    // row's change and computes the states while the table is being built. The equal bounds do no
    // harm until a row turns the automatic ones off.
    const auto with = [](auto change) {
        ChartFormatValues v;
        v.timeStart = "10:00:00";
        v.timeEnd = "18:45:00";
        v.priceMin = "0";
        v.priceMax = "0";
        change(v);
        return ComputeChartFormatStates(v);
    };
    const struct {
        const char* name;
        ChartFormatStates states;
        ChartFormatStates expected;
    } cases[] = {
        // lowerTimeAxis, volumeGroup, priceGroup, autoVol, times, priceBounds, minMax, valid
        {"defaults", with([](ChartFormatValues&) {}), {false, true, true, true, false, false, false, true}},
        {"volumes apart",
         with([](ChartFormatValues& v) { v.combineVolumes = false; }),
         {true, false, true, true, false, false, false, true}},
        {"price side combined",
         with([](ChartFormatValues& v) { v.priceCombined = true; }),
         {false, false, true, false, false, false, false, true}},
        {"volume side combined",
         with([](ChartFormatValues& v) { v.volumeCombined = true; }),
         {false, true, false, true, false, false, false, true}},
        {"apart, price side combined",
         with([](ChartFormatValues& v) {
             // With the volumes apart, the combined price side has no effect: the expected states
             // are the same as in the row that only sets them apart.
             v.combineVolumes = false;
             v.priceCombined = true;
         }),
         {true, false, true, true, false, false, false, true}},
        {"own time bounds",
         with([](ChartFormatValues& v) { v.autoTime = false; }),
         {false, true, true, true, true, false, false, true}},
        {"own time bounds reversed",
         with([](ChartFormatValues& v) {
             // Reversed times make the page invalid but leave the time fields enabled.
             v.autoTime = false;
             v.timeStart = "19:00:00";
             v.timeEnd = "10:15:00";
         }),
         {false, true, true, true, true, false, false, false}},
        {"own scale",
         with([](ChartFormatValues& v) { v.autoPrice = false; }),
         {false, true, true, true, false, true, false, true}},
        {"own bounds equal",
         with([](ChartFormatValues& v) {
             // Both switches have to be off before the bounds are enabled and checked; the row
             // above turns off only the scale and stays valid with the same equal bounds.
             v.autoPrice = false;
             v.autoPriceBounds = false;
         }),
         {false, true, true, true, false, true, true, false}},
        {"own bounds in order",
         with([](ChartFormatValues& v) {
             v.autoPrice = false;
             v.autoPriceBounds = false;
             // Passes only when compared as numbers, 99.5 below 100; as text, "99,5" would sort
             // after "100".
             v.priceMin = "99,5";
             v.priceMax = "100";
         }),
         {false, true, true, true, false, true, true, true}},
    };
    for (const auto& c : cases) {
        const ChartFormatStates& s = c.states;
        const ChartFormatStates& e = c.expected;
        EXPECT_EQ(s.lowerTimeAxis, e.lowerTimeAxis) << c.name;
        EXPECT_EQ(s.volumeGroup, e.volumeGroup) << c.name;
        EXPECT_EQ(s.priceGroup, e.priceGroup) << c.name;
        EXPECT_EQ(s.autoVol, e.autoVol) << c.name;
        EXPECT_EQ(s.times, e.times) << c.name;
        EXPECT_EQ(s.priceBounds, e.priceBounds) << c.name;
        EXPECT_EQ(s.minMax, e.minMax) << c.name;
        EXPECT_EQ(s.valid, e.valid) << c.name;
    }
}

TEST(ChartFormatClicks, WhatEachBoxChangesBesidesItself)
{
    ChartFormatValues v;
    v.timeBottomLow = true;
    v.timeBottom = false;
    v.lowerTips = true;
    // The click functions run after the box has taken its new state, so they read combineVolumes
    // as it now stands and adjust only the other fields.
    OnCombineVolumesClicked(v);  // now combined
    EXPECT_FALSE(v.timeBottomLow);
    EXPECT_TRUE(v.timeBottom);
    EXPECT_FALSE(v.lowerTips);
    v.combineVolumes = false;
    v.volumeCombined = true;
    OnCombineVolumesClicked(v);
    // Setting the volumes apart clears both the visible and the combined flag of the volume axis.
    EXPECT_FALSE(v.volumeVisible);
    EXPECT_FALSE(v.volumeCombined);

    ChartFormatValues c;
    c.priceCombined = true;
    OnCombinedAxesClicked(c);
    // The axis that is combined is the one hidden: a combined price side hides the volume axis,
    // and a combined volume side hides the price axis together with the last price.
    EXPECT_FALSE(c.volumeVisible);
    EXPECT_TRUE(c.priceVisible);
    // Resets every field, so that nothing set by the first click can satisfy the checks of the
    // second.
    c = {};
    c.volumeCombined = true;
    OnCombinedAxesClicked(c);
    EXPECT_FALSE(c.priceVisible);
    EXPECT_FALSE(c.lastPrice);
    EXPECT_TRUE(c.volumeVisible);

    ChartFormatValues a;
    a.autoPriceBounds = false;
    a.autoPrice = false;
    OnAutoScaleClicked(a);
    // Turning the automatic scale off leaves the bounds flag as it was; only turning it on, below,
    // sets the flag.
    EXPECT_FALSE(a.autoPriceBounds);
    a.autoPrice = true;
    OnAutoScaleClicked(a);
    EXPECT_TRUE(a.autoPriceBounds);
}

TEST(ChartFormatApply, RefusalsBeforeAnythingChanges)
{
    constexpr std::int64_t kDay = 86400;
    // An hour past midnight on day 1000. A start at midnight seven days back is therefore 7 days
    // and 1 hour away and must still count as 7, while eight days back must count as 8.
    const std::int64_t now = 1'000 * kDay + 3600;
    const std::int64_t today = 1'000 * kDay;
    const ChartDayFacts withToday{true, true, today};
    // Has data but none for today; the day it carries is yesterday's midnight. A start two days
    // back is accepted with it, a start of today is not.
    const ChartDayFacts withoutToday{true, false, today - kDay};
    const ChartDayFacts none{};
    const auto values = [](int period, int mode, int days) {
        ChartFormatValues v;
        v.period = period;
        v.rangeMode = mode;
        v.days = days;
        return v;
    };
    const std::string noToday = W("Нет данных за текущий день.");
    const std::string badRange = W("Указан недопустимый промежуток времени!");
    const struct {
        ChartFormatValues v;
        ChartDayFacts days;
        // The year is judged apart from the instant beside it: 1999 is refused although that start
        // lies only two days back.
        int fromYear;
        std::int64_t from;
        std::string text;  // empty: accepted
        // Tells the refusals apart: missing data for today is not an error, while a bad range or
        // too many days is.
        bool error;
    } cases[] = {
        {values(2, kRangeToday, 1), withToday, 2026, today, "", false},
        {values(2, kRangeToday, 1), withoutToday, 2026, today, noToday, false},
        {values(2, kRangeToday, 1), none, 2026, today, noToday, false},
        {values(2, kRangeFromDate, 1), withoutToday, 2026, today - 2 * kDay, "", false},
        {values(2, kRangeFromDate, 1), withoutToday, 2026, today, badRange, true},
        {values(2, kRangeFromDate, 1), none, 2026, today - 2 * kDay, badRange, true},
        {values(2, kRangeFromDate, 1), withToday, 1999, today - 2 * kDay, badRange, true},
        {values(1, kRangeFromDate, 1), withToday, 2026, today - 8 * kDay,
         W("При выбранном шаге, допустимый диапазон дней 1..7"), true},
        {values(1, kRangeFromDate, 1), withToday, 2026, today - 7 * kDay, "", false},
        {values(3, kRangeDays, 100), withToday, 2026, today, W("При выбранном шаге, допустимый диапазон дней 1..93"),
         true},
        {values(6, kRangeDays, 999), withToday, 2026, today, "", false},
    };
    for (const auto& c : cases) {
        const std::optional<ApplyRefusal> r = CheckChartApply(c.v, c.days, c.fromYear, c.from, now);
        // An accepted setting returns no refusal, which is compared as an empty text and a false
        // error flag.
        EXPECT_EQ(r ? r->text : std::string(), c.text) << c.v.period << "/" << c.v.rangeMode;
        EXPECT_EQ(r ? r->error : false, c.error) << c.text;
    }
}

TEST(ChartFormatTimes, SecondsAfterMidnightAsText)
{
    EXPECT_EQ(GoodTimeText(36000), "10:00:00");
    // 18 * 3600 + 25 * 60 + 30 = 66330. Each part is padded to two digits, so zero gives
    // "00:00:00", the same form the good-time check accepts.
    EXPECT_EQ(GoodTimeText(66330), "18:25:30");
    EXPECT_EQ(GoodTimeText(0), "00:00:00");
}

}  // namespace
}  // namespace kestra::settings

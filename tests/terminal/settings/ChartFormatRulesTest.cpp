// The chart "Формат" page's rules: the good-day times, the price bounds,
// the ranges each period allows and the day limits checked on "Применить".
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/settings/ChartFormatRules.h"

namespace kestra::settings {
namespace {

TEST(ChartGoodTimes, ValidationTable)
{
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
    EXPECT_EQ(ParseGoodTime("10:15:30"), 36930);
}

TEST(ChartPriceBounds, OneParserForTheCheckAndTheStore)
{
    const struct {
        const char* min;
        const char* max;
        bool autoBounds;
        bool valid;
    } cases[] = {{"10", "20", false, true},     {"20", "20", false, false},     {"20", "20", true, true},
                 {"10,5", "10.6", false, true}, {"10,7", "10.6", false, false}, {"", "", false, false}};
    for (const auto& c : cases)
        EXPECT_EQ(PriceBoundsValid(c.min, c.max, c.autoBounds), c.valid) << c.min << " " << c.max;
}

TEST(ChartPeriodRules, RangesAllowedByPeriodAndRight)
{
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
    EXPECT_EQ(CheckDayRange(3, kRangeDays, 93, 0), std::nullopt);
    EXPECT_EQ(CheckDayRange(1, kRangeFromDate, 1, 8), W("При выбранном шаге, допустимый диапазон дней 1..7"));
    EXPECT_EQ(CheckDayRange(5, kRangeDays, 156, 0), std::nullopt);
    // Ticks and days are not checked.
    EXPECT_EQ(CheckDayRange(0, kRangeDays, 500, 0), std::nullopt);
    EXPECT_EQ(CheckDayRange(6, kRangeDays, 999, 999), std::nullopt);
}

TEST(ChartLabelSides, FollowTransparencyAndVolumeSide)
{
    const struct {
        bool transparent, volumeRight;
        int price, volume;
    } cases[] = {{false, false, 1, 0}, {true, true, 1, 0}, {true, false, 0, 1}, {false, true, 0, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(PriceLabelSide(c.transparent, c.volumeRight), c.price);
        EXPECT_EQ(VolumeLabelSide(c.transparent, c.volumeRight), c.volume);
    }
}

}  // namespace
}  // namespace kestra::settings

/*
 * Checks a 64-bit time value that counts milliseconds from the start of 1 January 2000. A table of
 * raw counts runs through one parameterised test that splits them into calendar parts, and the
 * plain tests cover date-time conversion, the two 32-bit halves, comparison, arithmetic and the
 * span helpers. Raw counts go in through FromValue and come out through GetValue, because
 * construction from a date-time value adds a millisecond and would shift the expected numbers.
 */
#include "zivozarivid/Time64.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace kestra::zivozarivid {
namespace {

struct DecodeRow {
    std::int64_t value;
    int year, month, day, hour, minute, second, ms;
};

class Time64DecodeTest : public ::testing::TestWithParam<DecodeRow> {};

TEST_P(Time64DecodeTest, SplitsIntoLocalCalendarParts)
{
    const DecodeRow& row = GetParam();
    std::int32_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint16_t ms = 0;
    const Time64 t = Time64::FromValue(row.value);
    t.Decode(&year, &month, &day, &hour, &minute, &second, &ms);
    EXPECT_EQ(year, row.year);
    EXPECT_EQ(month, row.month);
    EXPECT_EQ(day, row.day);
    EXPECT_EQ(hour, row.hour);
    EXPECT_EQ(minute, row.minute);
    EXPECT_EQ(second, row.second);
    EXPECT_EQ(ms, row.ms);
    // The packed day must agree with the decoded parts: 2009, 3 and 5 give 20090000 + 300 + 5 =
    // 20090305.
    EXPECT_EQ(t.ToYYYYMMDD(), row.year * 10000 + row.month * 100 + row.day);
}

// The rows sit on both sides of day, year and leap-day edges. Day 59 from the base is 31 days of
// January plus 28 of February, so it is 29 February in 2000. The count also names the test, so a
// new row needs a distinct, non-negative value: gtest refuses duplicate names and a minus sign.
INSTANTIATE_TEST_SUITE_P(Values, Time64DecodeTest,
                         ::testing::Values(DecodeRow{0, 2000, 1, 1, 0, 0, 0, 0},
                                           DecodeRow{86'399'999, 2000, 1, 1, 23, 59, 59, 999},
                                           DecodeRow{86'400'000, 2000, 1, 2, 0, 0, 0, 0},
                                           DecodeRow{59 * 86'400'000LL, 2000, 2, 29, 0, 0, 0, 0},
                                           DecodeRow{366 * 86'400'000LL - 1, 2000, 12, 31, 23, 59, 59, 999},
                                           DecodeRow{366 * 86'400'000LL, 2001, 1, 1, 0, 0, 0, 0},
                                           DecodeRow{289'571'696'789, 2009, 3, 5, 12, 34, 56, 789},
                                           DecodeRow{762'962'829'042, 2024, 3, 5, 14, 7, 9, 42},
                                           // 2100 is not a leap year.
                                           DecodeRow{3'160'857'599'999, 2100, 2, 28, 23, 59, 59, 999},
                                           DecodeRow{3'160'857'600'000, 2100, 3, 1, 0, 0, 0, 0}),
                         [](const auto& info) { return "Ms" + std::to_string(info.param.value); });

TEST(Time64Test, DecodeStopsAtTheFirstMissingOutput)
{
    std::int32_t year = -1;
    std::uint8_t month = 77, hour = 77, minute = 77;
    // Day is the first null output, so hour and minute keep 77, a value no clock gives, although
    // their pointers are valid.
    Time64::FromValue(289'571'696'789).Decode(&year, &month, nullptr, &hour, &minute);
    EXPECT_EQ(year, 2009);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(hour, 77);
    EXPECT_EQ(minute, 77);
}

TEST(Time64Test, DayNumberOfTheStart) { EXPECT_EQ(Time64().ToYYYYMMDD(), 20000101); }

TEST(Time64Test, SetDateTimeCountsFromTheBaseAndAddsOne)
{
    EXPECT_EQ(Time64(kDateTime2000).GetValue(), 1);
    // Whole days are exact in a date-time value, so the added millisecond shows.
    EXPECT_EQ(Time64(EncodeDateTime(2009, 3, 5, 0, 0, 0, 0)).GetValue(), 3351 * 86'400'000LL + 1);
    // A time of day is a fraction in a date-time value and may round, so only the day is compared.
    EXPECT_EQ(Time64(EncodeDateTime(2009, 3, 5, 12, 34, 56, 789)).ToYYYYMMDD(), 20090305);
}

TEST(Time64Test, ToDateTimeGivesTheCalendarMoment)
{
    // The way back does not take off the millisecond that construction adds: 3351 whole days give
    // exactly the base plus 3351.
    EXPECT_DOUBLE_EQ(Time64::FromValue(3351 * 86'400'000LL).ToDateTime(), kDateTime2000 + 3351);
    EXPECT_DOUBLE_EQ(Time64::FromValue(43'200'000).ToDateTime(), kDateTime2000 + 0.5);
    EXPECT_DOUBLE_EQ(Time64::FromValue(289'571'696'789).ToDateTime(), EncodeDateTime(2009, 3, 5, 12, 34, 56, 789));
}

TEST(Time64Test, HalvesMakeTheValueLowFirst)
{
    EXPECT_EQ(Time64(0, 1).GetValue(), 4'294'967'296LL);
    EXPECT_EQ(Time64(0xFFFF'FFFFu, 0).GetValue(), 4'294'967'295LL);
    // All 64 bits set read as -1, so the high half carries the sign.
    EXPECT_EQ(Time64(0xFFFF'FFFFu, -1).GetValue(), -1);
    const Time64 t = Time64::FromValue(289'571'696'789);
    EXPECT_EQ(Time64(t.Low(), t.High()), t);
}

TEST(Time64Test, ComparesHighHalvesSignedLowHalvesUnsigned)
{
    EXPECT_LT(Time64(), Time64(0, 1));
    // The high half decides first: 4,294,967,295 lies just below 4,294,967,296, however large its
    // low half is.
    EXPECT_LT(Time64(0xFFFF'FFFFu, 0), Time64(0, 1));
    EXPECT_LT(Time64(0, -1), Time64());
    EXPECT_GT(Time64(0, 1), Time64(0x8000'0000u, 0));
    EXPECT_LE(Time64(5, 0), Time64(5, 0));
    EXPECT_EQ(Time64(5, 0), Time64::FromValue(5));
    EXPECT_FALSE(Time64(6, 0) <= Time64(5, 0));
}

TEST(Time64Test, ArithmeticIsPlainWrapping64Bit)
{
    Time64 t = Time64::FromValue(1000);
    t += Time64::FromValue(Time64Days(1));
    EXPECT_EQ(t.GetValue(), 86'401'000);
    EXPECT_EQ((t - Time64::FromValue(1000)).GetValue(), 86'400'000);
    EXPECT_EQ((Time64() - Time64::FromValue(1)).GetValue(), -1);
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    // Signed overflow is undefined in C++, so a plain signed addition would not guarantee this
    // wrap from the largest value to the smallest.
    EXPECT_EQ((Time64::FromValue(kMax) + Time64::FromValue(1)).GetValue(), std::numeric_limits<std::int64_t>::min());
}

TEST(Time64Test, SpanHelpers)
{
    EXPECT_EQ(Time64Seconds(1), 1000);
    EXPECT_EQ(Time64Minutes(1), 60'000);
    EXPECT_EQ(Time64Hours(1), 3'600'000);
    EXPECT_EQ(Time64Days(1), 86'400'000);
    EXPECT_EQ(Time64Days(-2), -172'800'000);
}

}  // namespace
}  // namespace kestra::zivozarivid

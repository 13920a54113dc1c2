/*
 * Checks the arithmetic of CTime64, a millisecond count whose zero is the start of 2000-01-01, and
 * of the free time helpers around it. Values are built with Make, taken apart again with PartsOf,
 * and compared either as raw counts or as time_t values that Local gets from the C library. The
 * raw counts do not depend on the machine's time zone, while the time_t expectations follow it on
 * both sides of the comparison. Table rows print their input when they fail.
 */
#include "terminal/core/Time64.h"

#include "platform/Calendar.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The defaulted comparison covers all seven fields, so one check compares a whole decoded moment.
struct Parts {
    int y, mo, d, h, mi, s, ms;
    bool operator==(const Parts&) const = default;
};

Parts PartsOf(const CTime64& t)
{
    // Zeroed first, so a part that GetParts left unwritten reads as 0 and not as garbage.
    Parts p{};
    t.GetParts(&p.y, &p.mo, &p.d, &p.h, &p.mi, &p.s, &p.ms);
    return p;
}

CTime64 Make(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    CTime64 t;
    t.SetParts(y, mo, d, h, mi, s, ms);
    return t;
}

// Gets the expected time_t from mktime without going through CTime64, so a mistake in the class
// cannot hide in the expectation.
std::time_t Local(int y, int mo, int d, int h, int mi, int s)
{
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    // A negative value lets mktime work out whether summer time applies on that date; 0 would
    // claim standard time and could shift summer dates by an hour.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

TEST(Time64, EncodingFixedPoints)
{
    EXPECT_EQ(CTime64().GetValue(), 0);
    EXPECT_EQ(Make(2000, 1, 1).GetValue(), 0);
    EXPECT_EQ(Make(2000, 1, 2).GetValue(), 86'400'000);
    EXPECT_EQ(Make(2000, 1, 1, 23, 59, 59, 999).GetValue(), 86'399'999);
    EXPECT_EQ(Make(2001, 1, 1).GetValue() - Make(2000, 12, 31).GetValue(), 86'400'000);
    // January's 31 days and February's 29 put 1 March at day 60.
    EXPECT_EQ(Make(2000, 3, 1).GetValue(), 60 * 86'400'000LL);                          // 2000 is a leap year
    EXPECT_EQ(Make(2100, 3, 1).GetValue() - Make(2100, 2, 28).GetValue(), 86'400'000);  // 2100 is not
    // Out-of-range parts add into the sum.
    EXPECT_EQ(Make(2000, 1, 32).GetValue(), Make(2000, 2, 1).GetValue());
    // Hour 25 is one day and one hour, so the day moves on by itself.
    EXPECT_EQ(Make(2000, 1, 1, 25).GetValue(), Make(2000, 1, 2, 1).GetValue());
}

TEST(Time64, PartsRoundTripEveryDayFrom2000To2100)
{
    int days = 0;
    for (int y = 2000; y <= 2100; ++y) {
        for (int mo = 1; mo <= 12; ++mo) {
            for (int d = 1; d <= kestra::platform::DaysInMonth(y, mo); ++d) {
                // The time parts come from the day counter, so they vary from day to day yet stay
                // in range: day 100 gives 4 h, 40 min, 700 % 60 = 40 s and 3700 % 1000 = 700 ms.
                const Parts p{y, mo, d, days % 24, days % 60, (days * 7) % 60, (days * 37) % 1000};
                const CTime64 t = Make(p.y, p.mo, p.d, p.h, p.mi, p.s, p.ms);
                // The division drops the time of day, so the quotient must equal the running count
                // of days since 2000-01-01.
                ASSERT_EQ(t.GetValue() / CTime64::kMsPerDay, days) << y << "-" << mo << "-" << d;
                ASSERT_EQ(PartsOf(t), p) << y << "-" << mo << "-" << d;
                ++days;
            }
        }
    }
    // 101 years of 365 days make 36865, and the leap years 2000 to 2096 add 25; 2100 adds none.
    EXPECT_EQ(days, 36890);
    EXPECT_EQ(PartsOf(Make(2000, 2, 29)), (Parts{2000, 2, 29, 0, 0, 0, 0}));
    EXPECT_EQ(PartsOf(Make(2100, 3, 1)), (Parts{2100, 3, 1, 0, 0, 0, 0}));
}

TEST(Time64, GetPartsSkipsNullOutputs)
{
    int year = 0, second = 0;
    // Four parts are passed as null and the milliseconds are left to the default argument; the two
    // that are asked for must still arrive.
    Make(2009, 3, 5, 9, 7, 2, 500).GetParts(&year, nullptr, nullptr, nullptr, nullptr, &second);
    EXPECT_EQ(year, 2009);
    EXPECT_EQ(second, 2);
}

TEST(Time64, AddAndSubtractDays)
{
    CTime64 t = Make(2000, 12, 31, 10);
    t.AddDays(1);
    EXPECT_EQ(t, Make(2001, 1, 1, 10));
    // 2000 has 366 days, so this goes from 1 January 2001 to 1 January 2000 and keeps the hour.
    t.SubtractDays(366);
    EXPECT_EQ(t, Make(2000, 1, 1, 10));
    t.AddDays(-1);
    // 10 hours less 24 is -14 hours: a moment before 2000 is a negative count.
    EXPECT_EQ(t.GetValue(), -14 * 3'600'000LL);
}

TEST(Time64, SetDateTextTable)
{
    // The three texts that are not ten characters long expect 86'400'000, which is 2000-01-02.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"05.03.2009", Make(2009, 3, 5).GetValue()},
        {"29.02.2000", Make(2000, 2, 29).GetValue()},
        {"31/12/2099", Make(2099, 12, 31).GetValue()},  // only the digit positions count
        {"5.3.2009", 86'400'000},
        {"", 86'400'000},
        {"05.03.20091", 86'400'000},
    };
    for (const auto& [text, value] : cases) {
        // No row expects 123, so a match shows that the old value was replaced even by text of the
        // wrong length.
        CTime64 t(123);
        t.SetDateText(text);
        EXPECT_EQ(t.GetValue(), value) << text;
    }
}

TEST(Time64, CalendarTimeConversions)
{
    const std::time_t when = Local(2009, 3, 5, 9, 7, 2);
    CTime64 t;
    t.SetFromTime(when);
    EXPECT_EQ(t, Make(2009, 3, 5, 9, 7, 2));
    EXPECT_EQ(t.GetDateTimeRecord(), when);
    // Unlike GetDateTimeRecord, this drops the time of day and gives local midnight.
    EXPECT_EQ(t.GetDateAsTime(), Local(2009, 3, 5, 0, 0, 0));
    EXPECT_EQ(MidnightOf(when), Local(2009, 3, 5, 0, 0, 0));

    CTime64 before2000(-1);  // 1999-12-31 23:59:59.999
    // Negative counts must round towards the past: plain division of -1 by the day length gives 0,
    // which would land on 2000-01-01.
    EXPECT_EQ(PartsOf(before2000), (Parts{1999, 12, 31, 23, 59, 59, 999}));
    // The count can hold a date in 1800, but both conversions to time_t must throw for it.
    CTime64 ancient = Make(1800, 1, 1);
    EXPECT_THROW(ancient.GetDateAsTime(), std::invalid_argument);
    EXPECT_THROW(ancient.GetDateTimeRecord(), std::invalid_argument);
}

TEST(Time64, TodayIsLocalMidnight)
{
    // The current day is read on both sides of SetToday, so the test also holds when midnight
    // passes in between.
    const std::time_t before = TodayMidnight();
    CTime64 t;
    t.SetToday();
    const std::time_t after = TodayMidnight();
    // Starting at -1 makes a part that was never written spoil the zero sum below.
    int h = -1, mi = -1, s = -1, ms = -1;
    t.GetParts(nullptr, nullptr, nullptr, &h, &mi, &s, &ms);
    EXPECT_EQ(h + mi + s + ms, 0);
    EXPECT_GE(t.GetDateAsTime(), before);
    EXPECT_LE(t.GetDateAsTime(), after);
}

TEST(Time64, TimeStamp14Table)
{
    const std::time_t when = Local(2009, 3, 5, 9, 7, 2);
    // Each two-character field is padded with a space, not a zero, so the text keeps 4 + 5 x 2 =
    // 14 characters.
    EXPECT_EQ(FormatTimeStamp14(when), "2009 3 5 9 7 2");
    EXPECT_EQ(ParseTimeStamp14("2009 3 5 9 7 2"), when);
    EXPECT_EQ(FormatTimeStamp14(Local(2012, 11, 25, 13, 45, 59)), "20121125134559");

    // Parts are limited one by one: month 13, day 40, hour 25, minute 70 and second 70 become 12,
    // 31, 23, 59 and 59, and year 1999 becomes 2000. The day's limit does not look at the month,
    // so 31 February passes it and rolls over to 3 March.
    const std::pair<const char*, std::time_t> cases[] = {
        {"20091340257070", Local(2009, 12, 31, 23, 59, 59)},
        {"19990000000000", Local(2000, 1, 1, 0, 0, 0)},
        {"20090231000000", Local(2009, 3, 3, 0, 0, 0)},  // rolls over
        {"2009-1-1-1-1-1", Local(2009, 1, 1, 0, 0, 0)},  // negative parts clamp up
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(ParseTimeStamp14(text), expected) << text;
    // Any other length gives the current time.
    const std::time_t before = std::time(nullptr);
    // The two-digit day written with a space in front makes this 15 characters.
    const std::time_t now = ParseTimeStamp14("2009 2 31 0 0 0");
    EXPECT_GE(now, before);
    EXPECT_LE(now, std::time(nullptr));
}

TEST(Time64, ParseTimeOfDayTable)
{
    // Missing parts count as 0, so "1:2" is 3600 + 120 seconds, and hours may pass 23: "25:00:00"
    // gives 90000.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"10:30:15", 37815}, {"1:2", 3720}, {"23", 82800}, {"", 0}, {"0:0:59", 59}, {"25:00:00", 90000},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(ParseTimeOfDay(text), seconds) << text;
}

TEST(Time64, CountPeriodsBetweenTable)
{
    struct Case {
        int h1, m1, h2, m2;
        std::int64_t period;
        int expected;
    };
    // The two moments lie on different dates, yet 10:00 to 10:00 gives 0, so these rows compare
    // times of day. A slot that is only partly covered counts: 10:02 to 10:08 in five-minute slots
    // touches those of 10:00 and 10:05. A period of zero gives 0.
    const Case cases[] = {
        {10, 0, 10, 0, 60, 0},  {10, 0, 10, 1, 60, 1},    {10, 0, 10, 30, 300, 6}, {10, 2, 10, 8, 300, 2},
        {10, 5, 10, 5, 300, 0}, {0, 0, 23, 59, 3600, 24}, {10, 0, 11, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const int n = CountPeriodsBetween(Local(2009, 3, 5, c.h1, c.m1, 0), Local(2009, 3, 6, c.h2, c.m2, 0), c.period);
        EXPECT_EQ(n, c.expected) << c.h1 << ":" << c.m1 << " " << c.h2 << ":" << c.m2 << " / " << c.period;
    }
    // A day whose last five-minute bar starts at 23:55 ends at the next
    // midnight: its slots run to the end of the day.
    EXPECT_EQ(CountPeriodsBetween(Local(2009, 3, 5, 10, 0, 0), Local(2009, 3, 6, 0, 0, 0), 300), 168);
    // Above, the 14 hours left after 10:00 hold 14 x 12 = 168 slots; after 23:55 just one is left.
    EXPECT_EQ(CountPeriodsBetween(Local(2009, 3, 5, 23, 55, 0), Local(2009, 3, 6, 0, 0, 0), 300), 1);
    // From a midnight to the same midnight is an empty span and must not be read as a whole day.
    EXPECT_EQ(CountPeriodsBetween(Local(2009, 3, 6, 0, 0, 0), Local(2009, 3, 6, 0, 0, 0), 300), 0);
}

}  // namespace

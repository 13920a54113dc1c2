// The day count both programs share: whole days since 2000-01-01 in the
// Gregorian calendar (2000-01-01 is day 0). Times built on it are counts of
// milliseconds since 2000-01-01 00:00:00.000 local time.
#pragma once
#include <cstdint>

namespace kestra::platform {

inline constexpr std::int64_t kMsPerDay = 86'400'000;

constexpr bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

constexpr int DaysInMonth(int year, int month)
{
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[(month - 1) % 12];
}

// Days from 2000-01-01 to the date; the day of the month counts from 1.
// Parts out of range add into the sum (day 32 of January is 1 February).
constexpr std::int64_t DaysFrom2000(int year, int month, int day)
{
    // Days from civil (proleptic Gregorian), shifted so that 2000-01-01 is 0.
    std::int64_t y = year;
    std::int64_t m = month;
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 730425;  // 730425: days from 0000-03-01 to 2000-01-01
}

struct CivilDate {
    int year;
    int month;
    int day;
};

// The date of a day count (inverse of DaysFrom2000 for valid dates).
constexpr CivilDate DateFromDays(std::int64_t days)
{
    const std::int64_t z = days + 730425;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = yoe + era * 400;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

static_assert(DaysFrom2000(2000, 1, 1) == 0);
static_assert(DaysFrom2000(2000, 3, 1) == 60);
static_assert(DaysFrom2000(2001, 1, 1) == 366);
static_assert(DateFromDays(366).year == 2001 && DateFromDays(366).month == 1);

}  // namespace kestra::platform

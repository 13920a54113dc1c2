/*
 * Converts between calendar parts, date and time texts, time_t in the local time zone, and the
 * millisecond count held by CTime64. That count carries no time zone; its conversions from and to
 * time_t go through SetParts and GetParts, with LocalParts and MakeLocalTime on the time_t side.
 * Those two throw std::invalid_argument on failure, whereas FormatTimeStamp14 returns an empty
 * text and ParseTimeStamp14 clamps what it reads.
 */
#include "terminal/core/Time64.h"

#include "platform/Calendar.h"
#include "terminal/core/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

std::tm LocalParts(std::time_t time)
{
    std::tm tm{};
    if (!localtime_r(&time, &tm)) throw std::invalid_argument("time out of range");
    return tm;
}

// The calendar conversion's own limits: years from 1900, months 1-12,
// days 1-31, hours 0-23, minutes and seconds 0-59.
std::time_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second)
{
    // Day 31 passes for every month; mktime then rolls 31 April over to 1 May.
    if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59)
        throw std::invalid_argument("invalid calendar time");
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // -1 lets mktime work out whether summer time applies; 0 would shift summer times by an hour.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1)) throw std::invalid_argument("invalid calendar time");
    return t;
}

}  // namespace

// Missing fields read as 0, so "10:30" gives (10 * 60 + 30) * 60 = 37800. The fields are not
// limited: "25:00" gives 90000.
std::int64_t ParseTimeOfDay(std::string_view text)
{
    std::string rest(text);
    const std::int64_t h = kestra::AtoI(CutToken(rest, ':'));
    const std::int64_t m = kestra::AtoI(CutToken(rest, ':'));
    const std::int64_t s = kestra::AtoI(CutToken(rest, ':'));
    return (h * 60 + m) * 60 + s;
}

// Goes through the calendar parts instead of cutting off a multiple of 86400, because local
// midnight depends on the time zone and a day with a clock change is not 24 hours long.
std::time_t MidnightOf(std::time_t time)
{
    const std::tm tm = LocalParts(time);
    return MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0);
}

std::time_t TodayMidnight() { return MidnightOf(std::time(nullptr)); }

// Each end is measured from its own day's midnight, so whole days between t1 and t2 do not enter
// the count.
int CountPeriodsBetween(std::time_t t1, std::time_t t2, std::int64_t periodSeconds)
{
    if (periodSeconds <= 0) return 0;
    const double period = static_cast<double>(periodSeconds);
    const double d1 = static_cast<double>(t1 - MidnightOf(t1));
    // An end that falls on a later midnight closes its day's last slot (a
    // bar at 23:55 of five minutes ends at 00:00): it counts as the day's
    // full length, not as the next day's start.
    const std::time_t m2 = t2 > t1 && t2 == MidnightOf(t2) ? MidnightOf(t2 - 1) : MidnightOf(t2);
    const double d2 = static_cast<double>(t2 - m2);
    // Slots touched only in part count whole. With 300-second periods, 10:02 to 10:11 gives
    // ceil(122.2) - floor(120.4) = 123 - 120 = 3.
    return static_cast<int>(std::ceil(d2 / period) - std::floor(d1 / period));
}

std::string FormatTimeStamp14(std::time_t time)
{
    std::tm tm{};
    if (!localtime_r(&time, &tm)) return {};
    // Parts are padded with blanks, not zeros: 09:07:03 ends the stamp as " 9 7 3". Each keeps its
    // fixed position, and ParseTimeStamp14 reads it back because AtoI skips the blank.
    return FormatStr("%4d%2d%2d%2d%2d%2d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                     tm.tm_sec);
}

std::time_t ParseTimeStamp14(std::string_view text)
{
    if (text.size() != 14) return std::time(nullptr);
    // Unreadable parts come out of AtoI as 0 and are raised to the lowest allowed, so 14 letters
    // give 1 January 2000, 00:00:00.
    const int year = std::max(kestra::AtoI(text.substr(0, 4)), 2000);
    const int month = std::clamp(kestra::AtoI(text.substr(4, 2)), 1, 12);
    const int day = std::clamp(kestra::AtoI(text.substr(6, 2)), 1, 31);
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;  // beyond the month's end rolls into the next month
    tm.tm_hour = std::clamp(kestra::AtoI(text.substr(8, 2)), 0, 23);
    tm.tm_min = std::clamp(kestra::AtoI(text.substr(10, 2)), 0, 59);
    tm.tm_sec = std::clamp(kestra::AtoI(text.substr(12, 2)), 0, 59);
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

void CTime64::SetParts(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    const std::int64_t days = kestra::platform::DaysFrom2000(year, month, day);
    // days is 64-bit, which keeps the whole product in 64 bits. The time parts are not limited:
    // hour 25 carries into the next day.
    value_ = (((days * 24 + hour) * 60 + minute) * 60 + second) * 1000 + millisecond;
}

void CTime64::GetParts(int* year, int* month, int* day, int* hour, int* minute, int* second, int* millisecond) const
{
    // Floor division, so that values before 2000 still give a real date.
    std::int64_t days = value_ / kMsPerDay;
    std::int64_t ms = value_ % kMsPerDay;
    // For value_ -1 the division gives day 0 and remainder -1; this turns them into day -1 and its
    // last millisecond.
    if (ms < 0) {
        ms += kMsPerDay;
        --days;
    }
    const auto date = kestra::platform::DateFromDays(days);
    // A null pointer means the caller does not want that part.
    if (year) *year = date.year;
    if (month) *month = date.month;
    if (day) *day = date.day;
    if (millisecond) *millisecond = static_cast<int>(ms % 1000);
    const std::int64_t secs = ms / 1000;
    if (second) *second = static_cast<int>(secs % 60);
    if (minute) *minute = static_cast<int>(secs / 60 % 60);
    // Needs no remainder, since ms is less than a day here.
    if (hour) *hour = static_cast<int>(secs / 3600);
}

void CTime64::SetDateText(std::string_view text)
{
    // Expects day, month and four-digit year, as in "31.12.2024"; the characters at positions 2
    // and 5 are not looked at. A text of another length sets the value to one day.
    if (text.size() != 10) {
        value_ = kMsPerDay;
        return;
    }
    auto digit = [&](std::size_t i) { return text[i] - '0'; };
    const int day = digit(0) * 10 + digit(1);
    const int month = digit(3) * 10 + digit(4);
    const int year = digit(6) * 1000 + digit(7) * 100 + digit(8) * 10 + digit(9);
    SetParts(year, month, day);
}

void CTime64::SetFromTime(std::time_t time)
{
    const std::tm tm = LocalParts(time);
    SetParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, 0);
}

// Drops the time of day, and throws for years before 1900 because MakeLocalTime does.
std::time_t CTime64::GetDateAsTime() const
{
    int y = 0, mo = 0, d = 0;
    GetParts(&y, &mo, &d);
    return MakeLocalTime(y, mo, d, 0, 0, 0);
}

// Milliseconds are lost, as time_t counts whole seconds here.
std::time_t CTime64::GetDateTimeRecord() const
{
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    GetParts(&y, &mo, &d, &h, &mi, &s);
    return MakeLocalTime(y, mo, d, h, mi, s);
}

void CTime64::SetToday() { SetFromTime(TodayMidnight()); }

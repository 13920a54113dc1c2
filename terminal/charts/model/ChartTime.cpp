/*
 * Converts between calendar fields and time_t through the C library, turning each failure into an
 * empty optional, false or -1. LocalMidnight splits a time and rebuilds its date with a zero
 * clock.
 */
#include "terminal/charts/model/ChartTime.h"

namespace kestra::charts {

std::optional<std::time_t> MakeLocalTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1900 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
        minute < 0 || minute > 59 || second < 0 || second > 59)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // Lets mktime work out whether daylight saving applies on that date.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    // mktime returns -1 for failure but also for the second before the epoch, so -1 is kept when
    // the date is 31 December 1969.
    if (t == static_cast<std::time_t>(-1) && !(tm.tm_year == 69 && tm.tm_mon == 11 && tm.tm_mday == 31))
        return std::nullopt;
    return t;
}

bool SplitLocal(std::time_t time, std::tm& out) { return localtime_r(&time, &out) != nullptr; }

bool SplitUtc(std::time_t time, std::tm& out) { return gmtime_r(&time, &out) != nullptr; }

std::optional<std::time_t> LocalMidnight(std::time_t time)
{
    std::tm tm{};
    if (!SplitLocal(time, tm)) return std::nullopt;
    return MakeLocalTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, 0, 0, 0);
}

int LocalHour(std::time_t time)
{
    std::tm tm{};
    return SplitLocal(time, tm) ? tm.tm_hour : -1;
}

}  // namespace kestra::charts

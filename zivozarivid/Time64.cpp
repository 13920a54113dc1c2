/*
 * Converts date-time values to a count of milliseconds around the start of 2000, and that count
 * back to calendar parts. Decode does the splitting, and both ToDateTime and ToYYYYMMDD build
 * their results from its parts, so they agree on the day a moment belongs to.
 */
#include "zivozarivid/Time64.h"

#include "platform/Calendar.h"

#include <cmath>

namespace kestra::zivozarivid {

void Time64::SetDateTime(TDateTime d)
{
    value_ = static_cast<std::int64_t>(std::fabs(d - kDateTime2000) * static_cast<double>(platform::kMsPerDay)) + 1;
}

void Time64::Decode(std::int32_t* year, std::uint8_t* month, std::uint8_t* day, std::uint8_t* hour,
                    std::uint8_t* minute, std::uint8_t* second, std::uint16_t* millisecond) const
{
    // Floor division, so that moments before 2000 fall on the day they belong to.
    std::int64_t days = value_ / platform::kMsPerDay;
    std::int64_t rest = value_ % platform::kMsPerDay;
    // Integer division rounds toward zero, so a negative count leaves a negative rest. For the
    // value -1, days 0 and rest -1 become day -1 and rest 86399999, which is 1999-12-31
    // 23:59:59.999.
    if (rest < 0) {
        rest += platform::kMsPerDay;
        --days;
    }
    const platform::CivilDate date = platform::DateFromDays(days);
    if (!year) return;
    *year = date.year;
    if (!month) return;
    *month = static_cast<std::uint8_t>(date.month);
    if (!day) return;
    *day = static_cast<std::uint8_t>(date.day);
    if (!hour) return;
    *hour = static_cast<std::uint8_t>(rest / 3'600'000);
    if (!minute) return;
    *minute = static_cast<std::uint8_t>(rest / 60'000 % 60);
    if (!second) return;
    *second = static_cast<std::uint8_t>(rest / 1000 % 60);
    if (!millisecond) return;
    *millisecond = static_cast<std::uint16_t>(rest % 1000);
}

TDateTime Time64::ToDateTime() const
{
    std::int32_t year = 0;
    std::uint8_t month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint16_t ms = 0;
    Decode(&year, &month, &day, &hour, &minute, &second, &ms);
    return EncodeDateTime(year, month, day, hour, minute, second, ms);
}

std::int32_t Time64::ToYYYYMMDD() const
{
    std::int32_t year = 2000;
    std::uint8_t month = 1, day = 1;
    Decode(&year, &month, &day);
    // 2024-03-05 gives 20240000 + 300 + 5 = 20240305.
    return year * 10000 + month * 100 + day;
}

}  // namespace kestra::zivozarivid

/*
 * Builds day-count date-time values from calendar parts, and reads the system clock into the same
 * form by way of local time.
 */
#include "zivozarivid/vcl/DateTime.h"

#include "platform/Calendar.h"

#include <chrono>
#include <ctime>

namespace kestra::zivozarivid {

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    // Summed in 64 bits, so large hours cannot overflow; 06:00 gives 21,600,000 ms, a quarter of a
    // day.
    const std::int64_t msOfDay = ((std::int64_t{hour} * 60 + minute) * 60 + second) * 1000 + millisecond;
    return kDateTime2000 + static_cast<double>(platform::DaysFrom2000(year, month, day)) +
           static_cast<double>(msOfDay) / static_cast<double>(platform::kMsPerDay);
}

TDateTime Now()
{
    // Seconds and milliseconds both come from this one reading, so they cannot straddle a tick.
    const auto now = std::chrono::system_clock::now();
    const std::time_t secs = std::chrono::system_clock::to_time_t(now);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&secs, &local);
    // tm counts years from 1900 and months from 0.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
                          local.tm_sec, static_cast<int>(ms < 0 ? ms + 1000 : ms));
}

}  // namespace kestra::zivozarivid

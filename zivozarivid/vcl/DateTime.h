// The date-time value the downloader's code was written against: days since
// 1899-12-30 as a double, the fraction being the time of day, in local time.
#pragma once
#include <cstdint>

namespace kestra::zivozarivid {

using TDateTime = double;

// 2000-01-01 00:00 as a date-time value.
inline constexpr TDateTime kDateTime2000 = 36526.0;

// The local calendar moment as a date-time value; parts out of range add into
// the sum as they do in the day count.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);

// The local date and time of now.
TDateTime Now();

}  // namespace kestra::zivozarivid

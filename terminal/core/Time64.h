// Calendar times: CTime64, the date-time both programs share (milliseconds
// since 2000-01-01 00:00:00.000 local wall-clock time), and helpers over
// calendar times in seconds since 1970 (std::time_t, local calendar).
#pragma once
#include "platform/Calendar.h"

#include <compare>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

// Seconds of "h:m:s" (three ':'-separated integers, a missing one counts 0).
std::int64_t ParseTimeOfDay(std::string_view text);
// Local midnight of the time's date; throws std::invalid_argument when the
// calendar cannot form it.
std::time_t MidnightOf(std::time_t time);
std::time_t TodayMidnight();
// ceil(d2 / period) - floor(d1 / period) where d1, d2 are the seconds since
// each time's own midnight: the period slots from t1's through t2's within a
// day. A period of 0 or less gives 0.
int CountPeriodsBetween(std::time_t t1, std::time_t t2, std::int64_t periodSeconds);
// "%4d%2d%2d%2d%2d%2d" of the local date and time (blank-padded fields).
std::string FormatTimeStamp14(std::time_t time);
// The local time of a 14-character stamp (fields clamped to their ranges);
// any other length gives the current time.
std::time_t ParseTimeStamp14(std::string_view text);

class CTime64 {
public:
    static constexpr std::int64_t kMsPerDay = kestra::platform::kMsPerDay;

    constexpr CTime64() = default;
    constexpr explicit CTime64(std::int64_t value) : value_(value) {}

    constexpr std::int64_t GetValue() const { return value_; }
    constexpr void SetValue(std::int64_t value) { value_ = value; }

    // From calendar parts; out-of-range parts add into the sum unchecked.
    void SetParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0);
    // Splits the value; a null output is skipped.
    void GetParts(int* year, int* month = nullptr, int* day = nullptr, int* hour = nullptr, int* minute = nullptr,
                  int* second = nullptr, int* millisecond = nullptr) const;

    void AddDays(std::int64_t n) { value_ += n * kMsPerDay; }
    void SubtractDays(std::int64_t n) { value_ += n * -kMsPerDay; }

    // "DD.MM.YYYY" exactly (10 characters) at 00:00; any other text sets
    // 2000-01-02 00:00 (86,400,000).
    void SetDateText(std::string_view text);
    // The local date and time of a calendar time, millisecond 0.
    void SetFromTime(std::time_t time);
    // Local midnight of the value's date as a calendar time; throws
    // std::invalid_argument when the parts cannot form one.
    std::time_t GetDateAsTime() const;
    // The value's local date and time to the second; throws like GetDateAsTime.
    std::time_t GetDateTimeRecord() const;
    // Today's local date at 00:00:00.000.
    void SetToday();

    friend constexpr auto operator<=>(const CTime64&, const CTime64&) = default;

private:
    std::int64_t value_ = 0;
};

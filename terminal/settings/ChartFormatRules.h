// The rules of a chart's "Формат" page that need no window: the good-day
// time texts, the price bounds, which history ranges a period allows, the
// day-range limits checked on "Применить" and the axis label sides.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestra::settings {

// Periods in the order of the page's list: ticks, 1, 5, 15, 30 minutes,
// one hour, one day.
inline constexpr int kPeriodTicks = 0;
inline constexpr int kPeriodDay = 6;
// History range modes: the current day, a number of days, from a date.
inline constexpr int kRangeToday = 0;
inline constexpr int kRangeDays = 1;
inline constexpr int kRangeFromDate = 2;

// Seconds after midnight of a time text: its last eight characters are
// two digits, ":", two digits, ":", two digits, with hour < 24, minute < 60
// and second < 60. nullopt otherwise.
std::optional<int> ParseGoodTime(std::string_view text);

// With automatic bounds off both times must parse and the start must come
// before the end.
bool GoodTimesValid(bool autoTime, std::string_view start, std::string_view end);

// A minimum not below the maximum is valid only with automatic bounds. Both
// texts are read by the one number parser that also stores them.
bool PriceBoundsValid(std::string_view minText, std::string_view maxText, bool autoBounds);

// What a period allows of the range buttons; the mode it forces and the
// message shown when it does.
struct PeriodRange {
    bool today = false;
    bool days = false;
    bool fromDate = false;
    int mode = kRangeToday;
    std::string message;  // Windows-1251; empty: the mode stayed
};
PeriodRange ApplyPeriodRules(int period, int mode, bool historyRight);

// The most days of history a period allows (0 ticks, -1 one day: unchecked).
int MaxDaysOfPeriod(int period);

// The message that stops "Применить" for too long a history, or nullopt.
// `daysBack` counts whole days from the start date to now (range mode 2).
std::optional<std::string> CheckDayRange(int period, int mode, int days, std::int64_t daysBack);

// Label sides of the value axes: the price axis puts its labels on side 1
// when its transparency equals the area's volume-right flag, the volume
// axis when they differ.
int PriceLabelSide(bool transparent, bool volumeRight);
int VolumeLabelSide(bool transparent, bool volumeRight);

}  // namespace kestra::settings

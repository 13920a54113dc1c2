#pragma once

// The limits of every number a chart keeps in its settings, as the chart's
// pages take them. The loader reads a stored value by the same row the page
// checks a typed one with, so a value the page would refuse is never taken
// from a file: it is named and its default stands in, and "Применить" never
// meets a value the trader did not type.

#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/core/StoredSettings.h"

namespace kestra::charts {

// The format page's widths and heights of the axes, in pixels. A time axis
// that shows the scroll strip is that much higher than the height the page
// shows.
inline constexpr int kMaxAxisSize = 100;
inline constexpr int kScrollStripHeight = 8;

namespace limits {

// The format page ("Ширина:" of the price and volume axes, "Высота:" of the
// time axes, "Горизонталей:" the value axes' divisions, "Вертикалей:" the
// time axes', the history's period, range mode and days).
inline constexpr StoredSetting kPriceSize{"PriceSize", SettingType::Integer, 0, kMaxAxisSize, 40};
inline constexpr StoredSetting kVolSize{"VolSize", SettingType::Integer, 0, kMaxAxisSize, 50};
inline constexpr StoredSetting kTimeBottomSize{"TimeBottomSize", SettingType::Integer, 0, kMaxAxisSize, 30};
inline constexpr StoredSetting kTimeTopSize{"TimeTopSize", SettingType::Integer, 0, kMaxAxisSize, 30};
inline constexpr StoredSetting kTimeBottomLowSize{"TimeBottomLowSize", SettingType::Integer, 0, kMaxAxisSize, 30};
inline constexpr StoredSetting kHDiv{"HDiv", SettingType::Integer, 0, 20, 5};
inline constexpr StoredSetting kVDiv{"VDiv", SettingType::Integer, 0, 20, 5};
// The history's keys keep the chart's own value when not taken: their
// default is given where they are read.
inline constexpr StoredSetting kSplitIndex{"SplitIndex", SettingType::Integer, 0, kChartPeriodCount - 1, 0};
// The history's range modes: the current day, a number of days, from a date.
inline constexpr int kRangeToday = 0;
inline constexpr int kRangeDays = 1;
inline constexpr int kRangeFromDate = 2;
inline constexpr StoredSetting kSplitPeriod{"SplitPeriod", SettingType::Integer, 0, 2, 0};
inline constexpr StoredSetting kSplitDays{"SplitDays", SettingType::Integer, 1, 999, 1};
// The most days of history a period allows ("Количество дней" and "С даты"
// are checked against it on "Применить"); 0 or less: no limit of its own.
constexpr int MaxDaysOfPeriod(int period) { return PeriodAt(period).historyLimitDays; }
// The number of days the page takes at a period in the range mode "Количество
// дней": 1 to 999, and no more than the period's limit where it has one.
constexpr StoredSetting SplitDaysAt(int period, double def)
{
    const int most = MaxDaysOfPeriod(period);
    return {kSplitDays.key, kSplitDays.type, kSplitDays.min, most > 0 ? most : kSplitDays.max, def};
}
// Whether the page takes a start date ("С даты") `daysBack` whole days
// before now at a period.
constexpr bool FromDateTaken(int period, long long daysBack)
{
    const int most = MaxDaysOfPeriod(period);
    return most <= 0 || daysBack <= most;
}
// Set by the chart itself: 0 bars, 1 line, 2 candles; the lower pane shown
// or not and its share of the height (1 hides it).
inline constexpr StoredSetting kType{"Type", SettingType::Integer, 0, 2, 1};
inline constexpr StoredSetting kSplitMode{"SplitMode", SettingType::Integer, 0, 1, 0};
inline constexpr StoredSetting kSplitPos{"SplitPos", SettingType::Real, 0, 1, 1};

// The technical-analysis page's limits are the indicator list's (IndicatorList.h).

// Fixed good-day times (seconds after midnight) the format page takes: the
// start before the end.
constexpr bool GoodDayTaken(int start, int end) { return start < end; }
// Fixed price bounds the format page takes: the minimum below the maximum.
constexpr bool PriceRangeTaken(double min, double max) { return min < max; }

// The fixed price bounds ("Макс:", "Мин:") are number edits at the
// instrument's decimals: no sign, at most nine digits with the decimals
// among them, so a bound is a whole number of units of the last decimal
// below 10^9, which the axis scales with integer units and a few marks. The
// edits keep one whole digit at least: an instrument of more decimals is
// written at eight.
inline constexpr int kPriceBoundDigits = 9;
constexpr int PriceBoundDecimals(int instrumentDecimals)
{
    return instrumentDecimals < 0                       ? 0
           : instrumentDecimals > kPriceBoundDigits - 1 ? kPriceBoundDigits - 1
                                                        : instrumentDecimals;
}
// A stored bound's row at the instrument's decimals: 0 up to the largest
// number of nine digits, default "0".
StoredSetting PriceBoundSetting(std::string_view key, int instrumentDecimals);
// Whether the bound is one the edits take at the instrument's decimals.
bool PriceBoundTaken(double value, int instrumentDecimals);

// A time axis's stored height: the page's height, and the scroll strip on
// top of it when that axis shows the strip.
constexpr StoredSetting TimeAxisSize(const StoredSetting& height, bool scrollStrip)
{
    const int strip = scrollStrip ? kScrollStripHeight : 0;
    return {height.key, height.type, height.min + strip, height.max + strip, height.def};
}

// The row with the chart's own value as its default.
constexpr StoredSetting WithDefault(const StoredSetting& row, double def)
{
    return {row.key, row.type, row.min, row.max, def};
}

}  // namespace limits
}  // namespace kestra::charts

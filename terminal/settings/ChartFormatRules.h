// The rules of a chart's "Формат" page that need no window: the good-day
// time texts, the price bounds, which history ranges a period allows, the
// day-range limits checked on "Применить" and the axis label sides.
#pragma once
#include "terminal/charts/ChartLimits.h"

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
inline constexpr int kRangeToday = charts::limits::kRangeToday;
inline constexpr int kRangeDays = charts::limits::kRangeDays;
inline constexpr int kRangeFromDate = charts::limits::kRangeFromDate;

// Seconds after midnight of a time text: its last eight characters are
// two digits, ":", two digits, ":", two digits, with hour < 24, minute < 60
// and second < 60. nullopt otherwise.
std::optional<int> ParseGoodTime(std::string_view text);

// With automatic bounds off both times must parse and the start must come
// before the end.
bool GoodTimesValid(bool autoTime, std::string_view start, std::string_view end);

// With automatic bounds off, both bounds must be numbers the bound edits
// take at the instrument's decimals, the minimum below the maximum. Both
// texts are read by the one number parser that also stores them.
bool PriceBoundsValid(std::string_view minText, std::string_view maxText, bool autoBounds, int decimals);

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

// Every value of the page, as its controls hold them.
struct ChartFormatValues {
    bool combineVolumes = true;  // volumes drawn in the price pane
    bool bkgrText = true;
    bool priceVisible = true;
    int priceSide = 0;  // 0 left, 1 right; the volume axis takes the other
    bool priceTransparent = false;
    bool priceCombined = false;
    int priceWidth = 40;
    bool upperTips = true;
    bool lastPrice = true;
    bool autoPrice = true;
    bool autoPriceBounds = true;
    std::string priceMax, priceMin;
    int priceDecimals = 2;  // the instrument's, which the bounds are typed at
    bool volumeVisible = true;
    bool volumeTransparent = false;
    bool volumeCombined = false;
    int volumeWidth = 40;
    bool lowerTips = true;
    bool autoVol = true;
    bool timeTop = false, timeBottom = true, timeBottomLow = true;
    int timeHeight = 30;
    bool scroller = true;
    bool autoTime = true;
    std::string timeStart, timeEnd;
    bool autoScroll = true, showToday = true, daySeparators = true;
    int hDivisions = 5;  // price and volume axes
    int vDivisions = 5;  // time axes
    int period = 2;
    int rangeMode = kRangeToday;
    int days = 1;
    bool bidOffer = false;
};

// Which controls the values leave enabled, and whether "Применить" may run.
struct ChartFormatStates {
    bool lowerTimeAxis = true;  // "под графиком объема" and the lower tooltips
    bool volumeGroup = true;
    bool priceGroup = true;
    bool autoVol = true;
    bool times = true;        // the two time texts and "^ сессия ^"
    bool priceBounds = true;  // the price axis's "авто-границы"
    bool minMax = true;
    bool valid = true;
};
ChartFormatStates ComputeChartFormatStates(const ChartFormatValues& v);

// The click rules: what a click of the box changes besides itself.
void OnCombineVolumesClicked(ChartFormatValues& v);
void OnCombinedAxesClicked(ChartFormatValues& v);
void OnAutoScaleClicked(ChartFormatValues& v);

// The good-day time of seconds after midnight, "%02d:%02d:%02d".
std::string GoodTimeText(std::int64_t seconds);

// What "Применить" finds about the chart's days.
struct ChartDayFacts {
    bool hasDay = false;
    bool lastIsToday = false;
    std::int64_t lastDayMidnight = 0;  // local midnight of the last day
};
// The message and whether it is an error that stops "Применить", or
// nullopt. `fromDate` is the picked start's local midnight with its year;
// `now` the current time.
struct ApplyRefusal {
    std::string text;  // Windows-1251
    bool error = false;
};
std::optional<ApplyRefusal> CheckChartApply(const ChartFormatValues& v, const ChartDayFacts& days, int fromYear,
                                            std::int64_t fromMidnight, std::int64_t now);

}  // namespace kestra::settings

/*
 * Turns the chart format values into enabled controls, forced choices and refusal messages without
 * touching a window or keeping state between calls. The click functions edit ChartFormatValues in
 * place and expect the clicked flag to hold its new state already, so ComputeChartFormatStates has
 * to run after them to reflect the result. That function gathers the time and price checks into
 * one valid flag. History depth and the presence of chart days are not part of that flag:
 * CheckChartApply tests them separately, through CheckDayRange.
 */
#include "terminal/settings/ChartFormatRules.h"

#include "platform/Cp1251.h"
#include "terminal/charts/ChartLimits.h"
#include "terminal/core/StrUtils.h"

#include <cstdio>

namespace kestra::settings {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> ParseGoodTime(std::string_view text)
{
    if (text.size() < 8) return std::nullopt;
    // Anything before the last eight characters is ignored, so a text with a date in front parses
    // like the bare time. "09:30:15" gives 9 * 3600 + 30 * 60 + 15 = 34215.
    const std::string_view t = text.substr(text.size() - 8);
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (!Digit(t[i])) return std::nullopt;
    if (t[2] != ':' || t[5] != ':') return std::nullopt;
    const int h = (t[0] - '0') * 10 + (t[1] - '0');
    const int m = (t[3] - '0') * 10 + (t[4] - '0');
    const int s = (t[6] - '0') * 10 + (t[7] - '0');
    if (h >= 24 || m >= 60 || s >= 60) return std::nullopt;
    return h * 3600 + m * 60 + s;
}

bool GoodTimesValid(bool autoTime, std::string_view start, std::string_view end)
{
    if (autoTime) return true;
    const std::optional<int> a = ParseGoodTime(start), b = ParseGoodTime(end);
    // Both results must be tested before they are dereferenced; an unparsable text ends the
    // expression first.
    return a && b && charts::limits::GoodDayTaken(*a, *b);
}

bool PriceBoundsValid(std::string_view minText, std::string_view maxText, bool autoBounds, int decimals)
{
    // Returns before parsing, so leftover or empty bound texts cannot invalidate the page while
    // the bounds are automatic.
    if (autoBounds) return true;
    const double min = ParseDouble(minText), max = ParseDouble(maxText);
    return charts::limits::PriceBoundTaken(min, decimals) && charts::limits::PriceBoundTaken(max, decimals) &&
           charts::limits::PriceRangeTaken(min, max);
}

PeriodRange ApplyPeriodRules(int period, int mode, bool historyRight)
{
    PeriodRange r;
    r.mode = mode;
    if (period == kPeriodTicks) {
        // The message is set only when the mode really changes. For ticks, days and fromDate keep
        // their false defaults.
        if (mode != kRangeToday) {
            r.mode = kRangeToday;
            r.message = W("Для выбранного шага доступен только период \"Текущий день\"");
        }
        r.today = true;
    } else {
        if (period == kPeriodDay) {
            if (mode == kRangeToday) {
                r.mode = kRangeDays;
                r.message = W("Для выбранного шага недоступен период \"Текущий день\"");
            }
        } else {
            r.today = true;
        }
        r.days = r.fromDate = historyRight;
    }
    // Without the history right only the current day can be chosen.
    if (!historyRight) {
        r.mode = kRangeToday;
        r.today = true;
        r.days = r.fromDate = false;
    }
    return r;
}

int MaxDaysOfPeriod(int period)
{
    // The range test keeps an unknown period away from the limits lookup; the 0 it yields makes
    // CheckDayRange skip its check.
    return period >= 0 && period <= kPeriodDay ? charts::limits::MaxDaysOfPeriod(period) : 0;
}

std::optional<std::string> CheckDayRange(int period, int mode, int days, std::int64_t daysBack)
{
    const int m = MaxDaysOfPeriod(period);
    if (m <= 0) return std::nullopt;
    // The one rule a stored range is read by, too.
    if ((mode == kRangeDays && days > charts::limits::SplitDaysAt(period, 1).Max()) ||
        (mode == kRangeFromDate && !charts::limits::FromDateTaken(period, daysBack))) {
        char text[128];
        std::snprintf(text, sizeof text, "%s%d", W("При выбранном шаге, допустимый диапазон дней 1..").c_str(), m);
        return std::string(text);
    }
    return std::nullopt;
}

// For equal arguments this is the exact opposite of VolumeLabelSide: false and false give side 1
// here and side 0 there.
int PriceLabelSide(bool transparent, bool volumeRight) { return transparent == volumeRight ? 1 : 0; }

int VolumeLabelSide(bool transparent, bool volumeRight) { return transparent != volumeRight ? 1 : 0; }

ChartFormatStates ComputeChartFormatStates(const ChartFormatValues& v)
{
    ChartFormatStates s;
    s.lowerTimeAxis = !v.combineVolumes;
    s.volumeGroup = v.combineVolumes && !v.priceCombined;
    s.priceGroup = !v.volumeCombined;
    s.autoVol = !(v.combineVolumes && v.priceCombined);
    s.times = !v.autoTime;
    s.valid = GoodTimesValid(v.autoTime, v.timeStart, v.timeEnd);
    s.priceBounds = !v.autoPrice;
    s.minMax = !v.autoPriceBounds;
    // Only ever clears valid, so a failure already found in the times is kept.
    if (!PriceBoundsValid(v.priceMin, v.priceMax, v.autoPriceBounds, v.priceDecimals)) s.valid = false;
    return s;
}

void OnCombineVolumesClicked(ChartFormatValues& v)
{
    if (v.combineVolumes) {
        // Combined volumes disable the lower time axis, so a time axis placed there moves to the
        // plain bottom position instead of vanishing.
        if (v.timeBottomLow) {
            v.timeBottomLow = false;
            v.timeBottom = true;
        }
        v.lowerTips = false;
    } else {
        v.volumeVisible = false;
        // Clearing this also lets ComputeChartFormatStates enable the price group again.
        v.volumeCombined = false;
    }
}

void OnCombinedAxesClicked(ChartFormatValues& v)
{
    // Price wins if both flags are set. Clearing a flag does not bring back an axis hidden
    // earlier.
    if (v.priceCombined) {
        v.volumeVisible = false;
    } else if (v.volumeCombined) {
        v.priceVisible = false;
        v.lastPrice = false;
    }
}

void OnAutoScaleClicked(ChartFormatValues& v)
{
    // Works one way: switching autoPrice off leaves the bounds flag as it was.
    if (v.autoPrice) v.autoPriceBounds = true;
}

std::string GoodTimeText(std::int64_t seconds)
{
    char text[32];
    // Hours are not wrapped: 34215 gives "09:30:15", but 86400 gives "24:00:00", which
    // ParseGoodTime rejects.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(seconds / 3600),
                  static_cast<int>(seconds / 60 % 60), static_cast<int>(seconds % 60));
    return text;
}

std::optional<ApplyRefusal> CheckChartApply(const ChartFormatValues& v, const ChartDayFacts& days, int fromYear,
                                            std::int64_t fromMidnight, std::int64_t now)
{
    if (v.rangeMode == kRangeToday && (!days.hasDay || !days.lastIsToday))
        return ApplyRefusal{W("Нет данных за текущий день."), false};
    // A start equal to the last day's midnight is accepted; only a later one is refused.
    if (v.rangeMode == kRangeFromDate && (fromYear < 2000 || !days.hasDay || fromMidnight > days.lastDayMidnight))
        return ApplyRefusal{W("Указан недопустимый промежуток времени!"), true};
    // The division drops the partial day: 2 days and 5 hours count as 2. The result matters only
    // in from-date mode.
    if (std::optional<std::string> range = CheckDayRange(v.period, v.rangeMode, v.days, (now - fromMidnight) / 86400))
        return ApplyRefusal{*range, true};
    return std::nullopt;
}

}  // namespace kestra::settings

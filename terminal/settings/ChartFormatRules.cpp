#include "terminal/settings/ChartFormatRules.h"

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"

#include <cstdio>

namespace kestra::settings {

namespace {

constexpr int kMaxDays[] = {0, 7, 31, 93, 156, 156, -1};

bool Digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<int> ParseGoodTime(std::string_view text)
{
    if (text.size() < 8) return std::nullopt;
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
    return a && b && *a < *b;
}

bool PriceBoundsValid(std::string_view minText, std::string_view maxText, bool autoBounds)
{
    return ParseDouble(minText) < ParseDouble(maxText) || autoBounds;
}

PeriodRange ApplyPeriodRules(int period, int mode, bool historyRight)
{
    PeriodRange r;
    r.mode = mode;
    if (period == kPeriodTicks) {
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

int MaxDaysOfPeriod(int period) { return period >= 0 && period <= kPeriodDay ? kMaxDays[period] : 0; }

std::optional<std::string> CheckDayRange(int period, int mode, int days, std::int64_t daysBack)
{
    const int m = MaxDaysOfPeriod(period);
    if (m <= 0) return std::nullopt;
    if ((mode == kRangeDays && days > m) || (mode == kRangeFromDate && daysBack > m)) {
        char text[128];
        std::snprintf(text, sizeof text, "%s%d", W("При выбранном шаге, допустимый диапазон дней 1..").c_str(), m);
        return std::string(text);
    }
    return std::nullopt;
}

int PriceLabelSide(bool transparent, bool volumeRight) { return transparent == volumeRight ? 1 : 0; }

int VolumeLabelSide(bool transparent, bool volumeRight) { return transparent != volumeRight ? 1 : 0; }

}  // namespace kestra::settings

// The seven chart periods by index (the index is what a chart stores): code,
// bar length, history limit in days (-1 marks the daily period, the only one
// whose bars are not aligned to the bar grid), folder and title names.
#pragma once
#include <cstdint>
#include <string_view>

namespace kestra::charts {

struct ChartPeriod {
    std::string_view code;
    std::int64_t seconds;
    int historyLimitDays;
    std::string_view folder;
    std::string_view title;  // UTF-8; W() turns it into the chart's text
};

inline constexpr int kChartPeriodCount = 7;
inline constexpr int kTicksPeriod = 0;
inline constexpr int kDailyPeriod = 6;
inline constexpr int kDefaultPeriod = 2;

inline constexpr ChartPeriod kChartPeriods[kChartPeriodCount] = {
    {"T", 1, 0, "Ticks", "Тики"},
    {"1M", 60, 7, "1 minute", "1 минута"},
    {"5M", 300, 31, "5 minutes", "5 минут"},
    {"15M", 900, 93, "15 minutes", "15 минут"},
    {"30M", 1800, 156, "30 minutes", "30 минут"},
    {"1H", 3600, 156, "1 hour", "1 час"},
    {"1D", 86400, -1, "1 day", "1 день"},
};

// An index outside 0..6 reads as period 0.
constexpr const ChartPeriod& PeriodAt(int index)
{
    return kChartPeriods[index >= 0 && index < kChartPeriodCount ? index : 0];
}
constexpr std::int64_t PeriodSeconds(int index) { return PeriodAt(index).seconds; }
constexpr bool IsDailyPeriod(int index) { return PeriodAt(index).historyLimitDays < 0; }

}  // namespace kestra::charts

// The trading days of one chart, each with a source series (every tick and
// archive record as it came) and a display series (bars at the chart's
// period, with placeholders and indicator values); and the mapping between
// times and positions on the time axis. The days have no lock of their own:
// every caller holds the chart lock. Each set of axis parts has its own lock,
// because the chart area reads them while it paints.
#pragma once
#include "terminal/charts/model/StockChartData.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <mutex>
#include <vector>

namespace kestra::charts {

struct SAxePart {
    double start = 0, end = 0;  // pixels or fractions of the axis
    std::time_t startTime = 0, endTime = 0;
};

class CAxeParts {
public:
    void AddPart(double start, double end, std::time_t startTime, std::time_t endTime);
    void Clear();
    std::time_t FractionToTime(double position) const;
    double TimeToFraction(std::time_t time, bool& outside) const;
    std::time_t GetFirstTime() const;
    std::time_t GetLastTime() const;
    double GetLastEnd() const;
    std::vector<SAxePart> GetParts() const;
    // Replaces every part in one step (readers see the old or the new set).
    void Assign(std::vector<SAxePart> parts);

private:
    mutable std::mutex partsLock_;  // guards parts_; nothing nests in it
    std::vector<SAxePart> parts_;
};

class CChartDay {
public:
    CChartDay(std::time_t date, std::time_t first, std::time_t end)
        : date(date), firstTime(first), endTime(end), lastTradeTime(end)
    {
    }

    std::time_t date;  // local midnight
    std::time_t firstTime;
    std::time_t endTime;
    std::time_t lastTradeTime;
    CStockChartData source;
    CStockChartData display;
};

// A position in the bars: a day and a bar of its display series; -1 for none.
struct ChartBarCursor {
    int day = -1;
    int bar = -1;
    bool IsNull() const { return day < 0 || bar < 0; }
};

class CChartDays {
public:
    CChartDay* FindDay(std::time_t date);
    // A new day (its display series at the list's period) in date order; for
    // an existing date the existing day takes the first and end times.
    CChartDay* AddDay(std::time_t date, std::time_t first, std::time_t end);
    void RemoveDay(std::time_t date);
    void Clear();
    // Removes the days dated before the cut-off (local midnight).
    void RemoveDaysBefore(std::time_t cutOff);
    // Another period: every display series is rebuilt from its source.
    void SetPeriod(int index);
    // Rebuilds every display series from its source at the current period.
    void Rebuild();
    int GetPeriod() const { return period_; }
    std::int64_t GetPeriodSeconds() const;

    void BuildAxeParts();
    void ClearPixelParts() { pixelParts_.Clear(); }
    void AddPixelPart(double start, double end, std::time_t startTime, std::time_t endTime)
    {
        pixelParts_.AddPart(start, end, startTime, endTime);
    }
    CAxeParts& FractionParts() { return fractionParts_; }
    CAxeParts& PixelParts() { return pixelParts_; }
    double TimeToFraction(std::time_t time, bool& outside) const
    {
        return fractionParts_.TimeToFraction(time, outside);
    }
    std::time_t FractionToTime(double fraction) const { return fractionParts_.FractionToTime(fraction); }
    double TimeToPixel(std::time_t time, bool& outside) const { return pixelParts_.TimeToFraction(time, outside); }
    std::time_t PixelToTime(double pixel) const { return pixelParts_.FractionToTime(pixel); }
    double TimeToX(std::time_t time) const;
    std::time_t XToTime(double x) const;

    double GetMinPrice() const;
    double GetMaxPrice() const;
    double GetMaxVolume() const;
    std::time_t GetFirstTime() const;
    std::time_t GetLastTime() const;
    int GetDayCount() const { return static_cast<int>(days_.size()); }
    double GetLastClose() const;
    int GetBarCount() const;

    ChartBarCursor FindBar(std::time_t time, bool fromEnd) const;
    const SStockChartPoint* GetBar(const ChartBarCursor& at) const;
    // The bar at the cursor; the cursor moves on, gap = empty slots between.
    const SStockChartPoint* NextBar(ChartBarCursor& at, int& gap) const;
    const SStockChartPoint* PrevBar(ChartBarCursor& at) const;

    // Days in ascending date order.
    const std::vector<std::unique_ptr<CChartDay>>& Days() const { return days_; }

private:
    int cachedDay_ = -1;  // index of the last FindDay hit
    int period_ = 0;
    CAxeParts pixelParts_;
    CAxeParts fractionParts_;
    std::vector<std::unique_ptr<CChartDay>> days_;
};

}  // namespace kestra::charts

// One series of bars of one chart day: the tick-to-bar merging by trade
// number, the archive bars that are never merged, the trading-open filter and
// the placeholder bars that stretch a day to 20:00; and the bid and offer
// lines. No lock of its own: every caller holds the chart lock.
#pragma once
#include "terminal/charts/IndicatorValue.h"

#include <cstdint>
#include <ctime>
#include <vector>

namespace kestra::charts {

struct SStockChartPoint {
    std::time_t time = 0;  // start of the bar
    double open = 0, close = 0, low = 0, high = 0, volume = 0;
    std::int64_t firstTrade = 0, lastTrade = 0;
    bool placeholder = false;            // an empty bar that only extends the day
    CIndicatorValueMap indicatorValues;  // the indicators' values at this bar, by serial
    bool valuesCalculated = false;
};

struct ChartSeriesItem {
    std::time_t time = 0;
    double value = 0;
};

// A bid or offer line in time order; one value per slot of the span.
class ChartSeries {
public:
    // The item of the slot the time falls in (its first value is kept), or a
    // new item at the slot's start (span > 0) or at the time.
    const ChartSeriesItem& AddItem(std::time_t time, double value, std::int64_t span);
    // This line becomes the source resampled to the span.
    void Resample(const ChartSeries& source, std::int64_t span);
    void Clear() { items_.clear(); }
    const std::vector<ChartSeriesItem>& Items() const { return items_; }

private:
    std::vector<ChartSeriesItem> items_;
};

// True for a time before its own date's local midnight plus the trading-open
// time (seconds after midnight); also for a time the calendar cannot place.
bool BeforeTradingOpen(std::time_t time, std::int64_t tradeOpenSeconds);

class CStockChartData {
public:
    // A tick as a one-trade point, merged into its bar; null when refused.
    SStockChartPoint* AddTick(std::time_t time, double price, double volume, std::int64_t number);
    // An archive bar, added as it is (never merged, never aligned); null when refused.
    SStockChartPoint* AddBar(std::time_t time, double low, double high, double open, double close, double volume,
                             std::int64_t first, std::int64_t last);
    // Merges the point into the bar of its slot, or inserts it rounded down to
    // its slot (daily bars keep their time). The pointer is valid until the
    // series next changes.
    SStockChartPoint* AddPoint(const SStockChartPoint& point);
    SStockChartPoint* InsertPoint(const SStockChartPoint& point);

    // Deletes every point and both lines; the end time becomes 0.
    void Clear();
    // Rebuilt from the source: its points merged at this series' period, its
    // lines resampled to this series' bar length.
    void BuildFrom(const CStockChartData& source);
    // Removes the placeholders at the end and, with fill, adds new ones up to
    // the first slot at or after 20:00 (none at the daily period). Returns the
    // end time.
    std::time_t UpdateEmptyBars(bool fill);

    void SetPeriod(int index) { period_ = index; }
    int GetPeriod() const { return period_; }
    std::int64_t GetPeriodSeconds() const;
    std::time_t GetBeginTime() const { return begin_; }
    std::time_t GetEndTime() const { return end_; }
    int CountPeriods(std::time_t t1, std::time_t t2) const;

    // The trading-open filter: refuse points before the date's midnight plus
    // the session's trading-open time (seconds after midnight).
    void SetDropBeforeOpen(bool drop, std::int64_t tradeOpenSeconds)
    {
        dropBeforeOpen_ = drop;
        tradeOpenSeconds_ = tradeOpenSeconds;
    }
    bool GetDropBeforeOpen() const { return dropBeforeOpen_; }
    // False for a time the trading-open filter refuses.
    bool Accepts(std::time_t time) const { return !Refused(time); }
    bool GetPlaceholdersOn() const { return placeholdersOn_; }

    double GetLowestLow() const { return lowestLow_; }
    double GetHighestHigh() const { return highestHigh_; }
    double GetSmallestVolume() const { return smallestVolume_; }
    double GetLargestVolume() const { return largestVolume_; }

    std::vector<SStockChartPoint>& Points() { return points_; }
    const std::vector<SStockChartPoint>& Points() const { return points_; }
    ChartSeries& BidLine() { return bid_; }
    ChartSeries& OfferLine() { return offer_; }
    const ChartSeries& BidLine() const { return bid_; }
    const ChartSeries& OfferLine() const { return offer_; }

private:
    bool Refused(std::time_t time) const;
    // Index of the last point whose start is not after the time; -1 for none.
    std::ptrdiff_t FindSlot(std::time_t time) const;
    SStockChartPoint* Place(const SStockChartPoint& point, bool merge);
    void Account(const SStockChartPoint& bar, bool wasEmpty);

    std::vector<SStockChartPoint> points_;
    ChartSeries bid_, offer_;
    bool dropBeforeOpen_ = true;
    std::int64_t tradeOpenSeconds_ = 37800;
    double lowestLow_ = 0, highestHigh_ = 0, smallestVolume_ = 0, largestVolume_ = 0;
    std::time_t begin_ = 0, end_ = 0;
    int period_ = 0;
    bool placeholdersOn_ = false;
};

}  // namespace kestra::charts

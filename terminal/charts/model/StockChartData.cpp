/*
 * Builds bars by searching from the end for the last one that starts at or before a new point,
 * then merging into it or inserting after it, which keeps the points sorted. Ticks, archive bars,
 * rebuilds from another series and placeholders all pass through Place, so the trading-open filter
 * and the running totals in Account cover each of them. Price and volume extremes only widen while
 * the series has bars; the first bar put into an empty series sets them afresh.
 */
#include "terminal/charts/model/StockChartData.h"

#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/core/Time64.h"

#include <algorithm>

namespace kestra::charts {
namespace {

// Bar starts are multiples of the length counted from the C time epoch.
std::time_t RoundDown(std::time_t time, std::int64_t length)
{
    std::int64_t q = time / length;
    // Division truncates toward zero, which would round a negative time up. For -30 and a length
    // of 60, q goes from 0 to -1 and the result is -60.
    if (time % length < 0) --q;
    return q * length;
}

}  // namespace

const ChartSeriesItem& ChartSeries::AddItem(std::time_t time, double value, std::int64_t span)
{
    // Quotes come in time order: look from the end.
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(items_.size()) - 1;
    while (i >= 0 && items_[i].time > time)
        --i;
    // With a span of 0 this is never true, so quotes with equal times each get an item, in order
    // of arrival.
    if (i >= 0 && time < items_[i].time + span) return items_[i];
    ChartSeriesItem item{span > 0 ? RoundDown(time, span) : time, value};
    // The reference holds only until the next insertion, which may move the items.
    return *items_.insert(items_.begin() + (i + 1), item);
}

void ChartSeries::Resample(const ChartSeries& source, std::int64_t span)
{
    // Emptied before the source is read, so the source must be a different line.
    items_.clear();
    for (const ChartSeriesItem& item : source.items_)
        AddItem(item.time, item.value, span);
}

std::int64_t CStockChartData::GetPeriodSeconds() const { return PeriodSeconds(period_); }

int CStockChartData::CountPeriods(std::time_t t1, std::time_t t2) const
{
    return CountPeriodsBetween(t1, t2, GetPeriodSeconds());
}

bool BeforeTradingOpen(std::time_t time, std::int64_t tradeOpenSeconds)
{
    const auto midnight = LocalMidnight(time);
    // With 37800 seconds on a day without a clock change, 10:29:59 is before the open and 10:30:00
    // is not.
    return !midnight || time < *midnight + tradeOpenSeconds;
}

bool CStockChartData::Refused(std::time_t time) const
{
    return dropBeforeOpen_ && BeforeTradingOpen(time, tradeOpenSeconds_);
}

std::ptrdiff_t CStockChartData::FindSlot(std::time_t time) const
{
    std::ptrdiff_t i = static_cast<std::ptrdiff_t>(points_.size()) - 1;
    while (i >= 0 && points_[i].time > time)
        --i;
    return i;
}

SStockChartPoint* CStockChartData::AddTick(std::time_t time, double price, double volume, std::int64_t number)
{
    SStockChartPoint p;
    p.time = time;
    p.open = p.close = p.low = p.high = price;
    p.volume = volume;
    p.firstTrade = p.lastTrade = number;
    return AddPoint(p);
}

SStockChartPoint* CStockChartData::AddBar(std::time_t time, double low, double high, double open, double close,
                                          double volume, std::int64_t first, std::int64_t last)
{
    SStockChartPoint p;
    p.time = time;
    p.low = low;
    p.high = high;
    p.open = open;
    p.close = close;
    p.volume = volume;
    p.firstTrade = first;
    p.lastTrade = last;
    return InsertPoint(p);
}

SStockChartPoint* CStockChartData::AddPoint(const SStockChartPoint& point) { return Place(point, true); }

SStockChartPoint* CStockChartData::InsertPoint(const SStockChartPoint& point) { return Place(point, false); }

SStockChartPoint* CStockChartData::Place(const SStockChartPoint& point, bool merge)
{
    // The filter tests the point's own time, before any rounding. A tick at 10:30:05 is therefore
    // accepted even where its hourly bar starts at 10:00.
    if (Refused(point.time)) return nullptr;
    // Taken before the insertion, because Account can no longer tell afterwards that this is the
    // first bar.
    const bool wasEmpty = points_.empty();
    const std::int64_t length = GetPeriodSeconds();
    const std::ptrdiff_t at = FindSlot(point.time);
    SStockChartPoint* bar = nullptr;
    if (merge && at >= 0 && point.time < points_[at].time + length) {
        bar = &points_[at];
        // Open and close follow the trade numbers, not the order of arrival.
        if (point.firstTrade >= bar->firstTrade) {
            // For a bar holding trades 5 to 9, a late tick 7 changes neither end, tick 12 sets the
            // close and tick 3 sets the open.
            if (point.lastTrade > bar->lastTrade) {
                bar->lastTrade = point.lastTrade;
                bar->close = point.close;
            }
        } else {
            bar->firstTrade = point.firstTrade;
            bar->open = point.open;
        }
        bar->high = std::max(bar->high, point.high);
        bar->low = std::min(bar->low, point.low);
        bar->volume += point.volume;
    } else {
        SStockChartPoint copy = point;
        // Indicator values belong to the series they were calculated in, so a bar copied from
        // another series starts without them.
        copy.indicatorValues.RemoveAll();
        copy.valuesCalculated = false;
        // At five minutes a tick at 10:33:20 opens the bar of 10:30:00. Rounding a daily bar would
        // move it to midnight UTC, which may fall on another local date.
        if (merge && !IsDailyPeriod(period_)) copy.time = RoundDown(copy.time, length);
        bar = &*points_.insert(points_.begin() + (at + 1), std::move(copy));
    }
    Account(*bar, wasEmpty);
    return bar;
}

void CStockChartData::Account(const SStockChartPoint& bar, bool wasEmpty)
{
    const std::time_t end = bar.time + GetPeriodSeconds();
    if (wasEmpty) {
        begin_ = bar.time;
        end_ = end;
        lowestLow_ = bar.low;
        highestHigh_ = bar.high;
        smallestVolume_ = largestVolume_ = bar.volume;
        return;
    }
    begin_ = std::min(begin_, bar.time);
    end_ = std::max(end_, end);
    lowestLow_ = std::min(lowestLow_, bar.low);
    highestHigh_ = std::max(highestHigh_, bar.high);
    smallestVolume_ = std::min(smallestVolume_, bar.volume);
    largestVolume_ = std::max(largestVolume_, bar.volume);
}

void CStockChartData::Clear()
{
    points_.clear();
    // The begin time and the extremes keep their old values until Account sees the next first bar.
    end_ = 0;
    bid_.Clear();
    offer_.Clear();
}

void CStockChartData::BuildFrom(const CStockChartData& source)
{
    // The source must be another series, since this one is emptied first. One-minute bars from
    // 10:30 to 10:34 then merge into a single five-minute bar.
    Clear();
    for (const SStockChartPoint& p : source.points_)
        AddPoint(p);
    bid_.Resample(source.bid_, GetPeriodSeconds());
    offer_.Resample(source.offer_, GetPeriodSeconds());
}

std::time_t CStockChartData::UpdateEmptyBars(bool fill)
{
    if (points_.empty()) return end_;
    placeholdersOn_ = fill;
    // Old placeholders go first, so the copy below is made from the last bar not marked as one.
    while (!points_.empty() && points_.back().placeholder)
        points_.pop_back();
    if (points_.empty()) return end_;
    const std::int64_t length = GetPeriodSeconds();
    // A daily bar's copy would need tens of thousands of steps to reach 20:00
    // and would leave its own day at the first: a daily series has none.
    if (fill && !IsDailyPeriod(period_)) {
        SStockChartPoint copy = points_.back();
        copy.placeholder = true;
        copy.indicatorValues.RemoveAll();
        copy.valuesCalculated = false;
        // LocalHour gives -1 for a time it cannot convert, which also ends the loop. A last bar at
        // 20:00 or later gets no placeholders.
        for (int hour = LocalHour(copy.time); hour >= 0 && hour < 20; hour = LocalHour(copy.time)) {
            ++copy.firstTrade;
            ++copy.lastTrade;
            // The extra second carries the copy past the end of the current slot, and AddPoint
            // rounds it down. From a five-minute bar at 19:50:00 the steps are 19:55:01 and
            // 20:00:02, stored as 19:55:00 and 20:00:00.
            copy.time += length + 1;
            // The filter cannot refuse a time later than a bar it accepted.
            if (!AddPoint(copy)) break;
        }
    } else {
        // Account only ever raises the end time, so it has to be set back here once the
        // placeholders are gone.
        end_ = points_.back().time + length;
    }
    return end_;
}

}  // namespace kestra::charts

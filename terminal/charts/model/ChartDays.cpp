/*
 * Keeps a chart's trading days in ascending date order and converts between times and axis
 * positions. A period change rebuilds the bars of each day from its source series. Two sets of
 * parts describe the time axis: fractions, derived from the days by BuildAxeParts(), and pixels,
 * which are filled in by the caller. Both hold copies of times, so they go stale when the days
 * change. Positions beyond the pixel parts are extrapolated through the fractions. Bars are walked
 * across day borders with a cursor that passes over days without bars.
 */
#include "terminal/charts/model/ChartDays.h"

#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/charts/model/ChartTime.h"
#include "terminal/core/Time64.h"

#include <algorithm>

namespace kestra::charts {

// The mutex is not recursive, so a member holding it must not call another member that locks.
// Lookups scan from the front and take the last part as the end of the axis, so parts have to be
// added in ascending order.
void CAxeParts::AddPart(double start, double end, std::time_t startTime, std::time_t endTime)
{
    std::lock_guard lock(partsLock_);
    parts_.push_back({start, end, startTime, endTime});
}

void CAxeParts::Clear()
{
    std::lock_guard lock(partsLock_);
    parts_.clear();
}

void CAxeParts::Assign(std::vector<SAxePart> parts)
{
    std::lock_guard lock(partsLock_);
    parts_ = std::move(parts);
}

std::vector<SAxePart> CAxeParts::GetParts() const
{
    std::lock_guard lock(partsLock_);
    return parts_;
}

std::time_t CAxeParts::FractionToTime(double x) const
{
    std::lock_guard lock(partsLock_);
    if (parts_.empty()) return 0;
    if (x <= 0) return parts_.front().startTime;
    for (const SAxePart& p : parts_) {
        // Both ends are inclusive, so a border shared by two parts belongs to the earlier one. A
        // part from 0.25 to 0.75 covering times 1000 to 2000 maps 0.5 to 1500.
        if (p.start <= x && x <= p.end) {
            // A part without width, such as that of a day without bars, would divide by zero
            // below.
            if (p.end == p.start) return p.startTime;
            return p.startTime + static_cast<std::time_t>((x - p.start) * static_cast<double>(p.endTime - p.startTime) /
                                                          (p.end - p.start));
        }
    }
    return parts_.back().endTime;
}

double CAxeParts::TimeToFraction(std::time_t t, bool& outside) const
{
    std::lock_guard lock(partsLock_);
    outside = false;
    if (parts_.empty()) {
        outside = true;
        return 0;
    }
    for (std::size_t i = 0; i < parts_.size(); ++i) {
        const SAxePart& p = parts_[i];
        // A time between two parts, such as overnight, snaps to the start of the later part and
        // does not count as outside. Times at or before the start of the first part do.
        if (t <= p.startTime) {
            outside = i == 0;
            return p.start;
        }
        // Here t is greater than startTime, so a part that passes this test has a length above
        // zero to divide by.
        if (t <= p.endTime)
            return p.start + static_cast<double>(t - p.startTime) * (p.end - p.start) /
                                 static_cast<double>(p.endTime - p.startTime);
    }
    outside = true;
    return parts_.back().end;
}

std::time_t CAxeParts::GetFirstTime() const
{
    std::lock_guard lock(partsLock_);
    return parts_.empty() ? 0 : parts_.front().startTime;
}

std::time_t CAxeParts::GetLastTime() const
{
    std::lock_guard lock(partsLock_);
    return parts_.empty() ? 0 : parts_.back().endTime;
}

double CAxeParts::GetLastEnd() const
{
    std::lock_guard lock(partsLock_);
    return parts_.empty() ? 0 : parts_.back().end;
}

CChartDay* CChartDays::FindDay(std::time_t date)
{
    // The cached index is used only if it is still in range and its day still has the wanted date;
    // otherwise the search runs from the newest day back.
    if (cachedDay_ >= 0 && cachedDay_ < GetDayCount() && days_[cachedDay_]->date == date)
        return days_[cachedDay_].get();
    for (std::size_t i = days_.size(); i-- > 0;) {
        if (days_[i]->date == date) {
            cachedDay_ = static_cast<int>(i);
            return days_[i].get();
        }
    }
    return nullptr;
}

CChartDay* CChartDays::AddDay(std::time_t date, std::time_t first, std::time_t end)
{
    if (CChartDay* existing = FindDay(date)) {
        // The existing day keeps its two series and its last trade time; only the bounds change.
        existing->firstTime = first;
        existing->endTime = end;
        return existing;
    }
    auto day = std::make_unique<CChartDay>(date, first, end);
    day->display.SetPeriod(period_);
    // Inserting before the first later date keeps the ascending order that FindBar() and the axis
    // parts rely on. The days are held by pointer, so a CChartDay* given out earlier survives the
    // shift.
    const auto at = std::find_if(days_.begin(), days_.end(), [date](const auto& d) { return d->date > date; });
    CChartDay* added = days_.insert(at, std::move(day))->get();
    cachedDay_ = -1;
    return added;
}

// Destroys the day, so pointers to it from FindDay() or AddDay() must be dropped. The same holds
// for RemoveDaysBefore() and Clear().
void CChartDays::RemoveDay(std::time_t date)
{
    std::erase_if(days_, [date](const auto& d) { return d->date == date; });
    cachedDay_ = -1;
}

void CChartDays::RemoveDaysBefore(std::time_t cutOff)
{
    std::erase_if(days_, [cutOff](const auto& d) { return d->date < cutOff; });
    cachedDay_ = -1;
}

void CChartDays::Clear()
{
    days_.clear();
    cachedDay_ = -1;
}

void CChartDays::SetPeriod(int index)
{
    if (index == period_) return;
    period_ = index;
    Rebuild();
}

void CChartDays::Rebuild()
{
    // Building from the source rather than from the old bars lets a coarse period go back to a
    // finer one without losing detail.
    for (auto& day : days_) {
        day->display.Clear();
        day->display.SetPeriod(period_);
        day->display.BuildFrom(day->source);
    }
}

std::int64_t CChartDays::GetPeriodSeconds() const { return PeriodSeconds(period_); }

// Gives each day a share of the axis equal to its share of the bars: days with 30, 10 and 60 bars
// end at 0.3, 0.4 and 1.0.
void CChartDays::BuildAxeParts()
{
    std::size_t total = 0;
    for (const auto& day : days_)
        total += day->display.Points().size();
    std::vector<SAxePart> parts;
    parts.reserve(days_.size());
    std::size_t running = 0;
    double previous = 0.0;
    for (const auto& day : days_) {
        running += day->display.Points().size();
        // The exact 1.0 avoids a rounding remainder at the end of the axis, and 0 / 0 when no day
        // has bars.
        const double end = running == total ? 1.0 : static_cast<double>(running) / static_cast<double>(total);
        parts.push_back({previous, end, day->display.GetBeginTime(), day->display.GetEndTime()});
        previous = end;
    }
    fractionParts_.Assign(std::move(parts));
}

// Inside the pixel parts' time range the parts answer directly. Outside it, the fraction axis is
// scaled to the pixel width: if the parts span fractions 0.4 to 0.6 over 800 pixels, a time at
// fraction 0.7 gives (0.7 - 0.4) * (800 / 0.2) = 1200, and one at 0.3 gives -400.
double CChartDays::TimeToX(std::time_t t) const
{
    const std::time_t first = pixelParts_.GetFirstTime(), last = pixelParts_.GetLastTime();
    bool outside = false;
    if (t >= first && t <= last) return TimeToPixel(t, outside);
    const double b = TimeToFraction(first, outside), c = TimeToFraction(last, outside);
    // No width in fractions, as when either set of parts is empty, leaves no scale to work with.
    if (c == b) return 0;
    return (TimeToFraction(t, outside) - b) * (pixelParts_.GetLastEnd() / (c - b));
}

std::time_t CChartDays::XToTime(double x) const
{
    const double lastEnd = pixelParts_.GetLastEnd();
    if (x >= 0 && x <= lastEnd) return PixelToTime(x);
    bool outside = false;
    const double b = TimeToFraction(pixelParts_.GetFirstTime(), outside);
    const double c = TimeToFraction(pixelParts_.GetLastTime(), outside);
    if (c == b) return 0;
    // The inverse of the scaling in TimeToX(): with the same numbers, x = 1200 gives 0.4 + 1200 /
    // 4000 = 0.7. It takes pixel 0 as the start of the first part.
    return FractionToTime(b + x / (lastEnd / (c - b)));
}

double CChartDays::GetMinPrice() const
{
    // A leading day without trades (low 0) does not pin the minimum at 0.
    double value = 0;
    for (const auto& day : days_) {
        const double low = day->display.GetLowestLow();
        if (value == 0 || value > low) value = low;
    }
    return value;
}

double CChartDays::GetMaxPrice() const
{
    double value = 0;
    for (const auto& day : days_)
        value = std::max(value, day->display.GetHighestHigh());
    return value;
}

double CChartDays::GetMaxVolume() const
{
    double value = 0;
    for (const auto& day : days_)
        value = std::max(value, day->display.GetLargestVolume());
    return value;
}

std::time_t CChartDays::GetFirstTime() const { return days_.empty() ? 0 : days_.front()->display.GetBeginTime(); }

std::time_t CChartDays::GetLastTime() const { return days_.empty() ? 0 : days_.back()->display.GetEndTime(); }

// Only the newest day is asked; 0 means that it has no bars, even if earlier days do.
double CChartDays::GetLastClose() const
{
    if (days_.empty() || days_.back()->display.Points().empty()) return 0;
    return days_.back()->display.Points().back().close;
}

// Counts period slots between each day's begin and end times, not stored bars. A chart with
// nothing to count reports 1, not 0.
int CChartDays::GetBarCount() const
{
    int sum = 0;
    for (const auto& day : days_) {
        const CStockChartData& s = day->display;
        if (s.GetBeginTime() != 0) sum += s.CountPeriods(s.GetBeginTime(), s.GetEndTime());
    }
    return sum == 0 ? 1 : sum;
}

// The times 0 and 1 are special values for the first and the last bar, whatever fromEnd says.
// fromEnd decides only when no bar is found for the time.
ChartBarCursor CChartDays::FindBar(std::time_t t, bool fromEnd) const
{
    auto firstOf = [this](int from) -> ChartBarCursor {
        for (int d = from; d < GetDayCount(); ++d)
            if (!days_[d]->display.Points().empty()) return {d, 0};
        return {};
    };
    auto lastOf = [this]() -> ChartBarCursor {
        for (int d = GetDayCount() - 1; d >= 0; --d)
            if (!days_[d]->display.Points().empty())
                return {d, static_cast<int>(days_[d]->display.Points().size()) - 1};
        return {};
    };
    if (days_.empty()) return {};
    if (t == 0) return firstOf(0);
    if (t == 1) return lastOf();
    const auto midnight = LocalMidnight(t);
    if (midnight) {
        for (int d = 0; d < GetDayCount(); ++d) {
            const CChartDay& day = *days_[d];
            if (day.date == *midnight) {
                const auto& points = day.display.Points();
                const std::int64_t length = day.display.GetPeriodSeconds();
                for (std::size_t b = 0; b < points.size(); ++b) {
                    // The result is the bar before the first one that ends after t, or bar 0 if
                    // there is none before. With 60-second bars at 10:00, 10:01 and 10:02, a time
                    // of 10:02:30 matches the third bar and returns the second.
                    if (points[b].time + length > t) return {d, b == 0 ? 0 : static_cast<int>(b) - 1};
                }
            } else if (day.date > *midnight && !day.display.Points().empty()) {
                // Reached when t's own day is absent, has no bars or ended before t; the next day
                // with bars then supplies its first one.
                return {d, 0};
            }
        }
    }
    return fromEnd ? lastOf() : firstOf(0);
}

// The pointer refers to the bar inside the display series, so it must not be kept past a change to
// that series. A null or out-of-range cursor gives null.
const SStockChartPoint* CChartDays::GetBar(const ChartBarCursor& at) const
{
    if (at.IsNull() || at.day >= GetDayCount()) return nullptr;
    const auto& points = days_[at.day]->display.Points();
    return at.bar < static_cast<int>(points.size()) ? &points[at.bar] : nullptr;
}

const SStockChartPoint* CChartDays::NextBar(ChartBarCursor& at, int& gap) const
{
    const SStockChartPoint* bar = GetBar(at);
    gap = 0;
    if (!bar) {
        at = {};
        return nullptr;
    }
    const CStockChartData& series = days_[at.day]->display;
    if (at.bar + 1 < static_cast<int>(series.Points().size())) {
        ++at.bar;
        // If CountPeriods() gives 3 from this bar to the next, two slots between them are empty.
        // The gap stays 0 when the step crosses into another day.
        gap = series.CountPeriods(bar->time, series.Points()[at.bar].time) - 1;
        return bar;
    }
    for (int d = at.day + 1; d < GetDayCount(); ++d) {
        if (!days_[d]->display.Points().empty()) {
            at = {d, 0};
            return bar;
        }
    }
    // The last bar is still returned while the cursor becomes null, so a loop ends on the
    // following call, which returns null.
    at = {};
    return bar;
}

const SStockChartPoint* CChartDays::PrevBar(ChartBarCursor& at) const
{
    const SStockChartPoint* bar = GetBar(at);
    if (!bar) {
        at = {};
        return nullptr;
    }
    if (at.bar > 0) {
        --at.bar;
        return bar;
    }
    // Steps back to the last bar of the nearest earlier day that has bars; after the very first
    // bar the cursor becomes null, as in NextBar().
    for (int d = at.day - 1; d >= 0; --d) {
        if (!days_[d]->display.Points().empty()) {
            at = {d, static_cast<int>(days_[d]->display.Points().size()) - 1};
            return bar;
        }
    }
    at = {};
    return bar;
}

}  // namespace kestra::charts

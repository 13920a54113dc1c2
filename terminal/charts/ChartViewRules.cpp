/*
 * Pure decisions for a chart window: state comes in as arguments, and new values, a plan or
 * nullopt go out, with nothing kept between calls. The zoom and auto-scroll functions turn the
 * visible range into pixels or axis fractions, move the edges there, map them back to times and
 * finish with ClampZoom.
 */
#include "terminal/charts/ChartViewRules.h"

#include "platform/Saturate.h"

#include "platform/Cp1251.h"
#include "terminal/charts/RAxe.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/core/StrUtils.h"

#include <algorithm>
#include <cmath>

namespace kestra::charts {

SplitterGeometry SplitterLayout(int clientHeight, double splitPos)
{
    SplitterGeometry g;
    const int h = std::max(clientHeight, 0);
    // Returning here leaves barHeight and lowerHeight at zero, so SplitterBarContains finds no bar
    // to grab.
    if (splitPos >= 1.0) {
        g.upperHeight = h;
        g.barTop = h;
        g.lowerTop = h;
        return g;
    }
    g.barTop = static_cast<int>(std::clamp(splitPos, 0.0, 1.0) * h);
    // Near the bottom the bar shrinks to what is left, so the heights still add up to h. With h
    // 403 and splitPos 0.6 the bar covers 241 to 243 and the lower plot gets 159 pixels from 244.
    g.barHeight = std::min(kSplitterBarHeight, h - g.barTop);
    g.upperHeight = g.barTop;
    g.lowerTop = g.barTop + g.barHeight;
    g.lowerHeight = h - g.lowerTop;
    return g;
}

bool SplitterBarContains(const SplitterGeometry& g, int y)
{
    return g.barHeight > 0 && y >= g.barTop && y < g.barTop + g.barHeight;
}

double SplitPosAfterDrag(int y, int dragOffset, int clientHeight, double current)
{
    if (clientHeight <= 0) return current;
    // Dragging past the bottom gives exactly 1.0, the value ToggledSplitPos compares with; above
    // the top gives 0.
    return std::min(1.0, std::max(0, y - dragOffset) / static_cast<double>(clientHeight));
}

double ToggledSplitPos(double splitPos) { return splitPos == 1.0 ? 0.6 : 1.0; }

std::pair<double, double> ClampZoom(const ZoomContext& z, std::pair<double, double> r)
{
    // Each end is clipped on its own, so a range overhanging one edge narrows instead of shifting.
    return {std::max(r.first, z.A), std::min(r.second, z.B)};
}

std::optional<std::pair<double, double>> ZoomInRange(const ZoomContext& z)
{
    const double span = z.timeToFraction(TruncToInt64(z.b)) - z.timeToFraction(TruncToInt64(z.a));
    if (CRAxe::IsSpanAtMinimumZoom(span, z.periodIndex, std::max(z.barCount, 1))) return std::nullopt;
    const double l = z.innerLeft, r = z.innerRight, c = (l + r) * 0.5;
    double from, to;
    // The end is tested first, so with everything visible the later half is kept. With inner edges
    // 100 and 500 the middle case takes 200 to 400.
    if (z.b == z.B) {
        from = c;
        to = r;
    } else if (z.a == z.A) {
        from = l;
        to = c;
    } else {
        const double q = (r - l) * 0.25;
        from = c - q;
        to = c + q;
    }
    return ClampZoom(z, {static_cast<double>(z.pixelToTime(from)), static_cast<double>(z.pixelToTime(to))});
}

std::pair<double, double> ZoomOutRange(const ZoomContext& z)
{
    const double p = z.timeToFraction(TruncToInt64(z.a));
    const double q = z.timeToFraction(TruncToInt64(z.b));
    double from, to;
    // Fractions 0.4 to 0.6 become 0.3 to 0.7 in the middle case. An edge may pass the total here;
    // ClampZoom cuts it back.
    if (z.b == z.B) {
        from = p - (q - p);
        to = q;
    } else if (z.a == z.A) {
        from = p;
        to = q + (q - p);
    } else {
        const double h = (q - p) * 0.5;
        from = p - h;
        to = q + h;
    }
    return ClampZoom(z, {static_cast<double>(z.fractionToTime(from)), static_cast<double>(z.fractionToTime(to))});
}

std::optional<std::pair<double, double>> AutoScrollRange(const ZoomContext& z, std::time_t lastDayEnd,
                                                         std::int64_t periodSeconds, bool autoTime)
{
    const double p = z.timeToFraction(TruncToInt64(z.a));
    const double q = z.timeToFraction(TruncToInt64(z.b));
    double t = static_cast<double>(lastDayEnd + periodSeconds);
    // Capped before the left edge is derived from it, so both edges move by the same fraction.
    if (autoTime && t > z.B) t = z.B;
    const double ft = z.timeToFraction(TruncToInt64(t));
    if (!(ft > q)) return std::nullopt;
    return ClampZoom(z, {static_cast<double>(z.fractionToTime(ft - q + p)), static_cast<double>(z.fractionToTime(ft))});
}

PeriodChangePlan PlanPeriodChange(const ChartHistoryRange& now, int n, bool lastDayIsToday)
{
    PeriodChangePlan plan;
    plan.range = now;
    ChartHistoryRange& r = plan.range;
    // Only a chart leaving ticks gets its current-day mode widened; a current-day chart of bars
    // keeps it.
    if (n > 0 && r.rangeMode == 0 && now.periodIndex == kTicksPeriod) r.rangeMode = 1;
    if (n == 0 && r.rangeMode != 0) {
        plan.ticksNotice = true;
        // Refused: proceed stays false and the range is still the one passed in.
        if (!lastDayIsToday) return plan;
        r.rangeMode = 0;
    }
    plan.proceed = true;
    plan.finer = n < now.periodIndex;
    r.periodIndex = n;
    const int m = PeriodAt(n).historyLimitDays;
    if (m > 0) {
        if (r.rangeMode == 1 && r.splitDays > m) r.splitDays = m;
        // Whole days are compared, so a part of a day over the limit is tolerated.
        if (r.rangeMode == 2 && (r.timeEnd - r.timeBegin) / 86400 > m) {
            std::tm tm{};
            localtime_r(&r.timeEnd, &tm);
            // mktime normalises a zero or negative day into an earlier month, and tm_isdst -1
            // makes it work out summer time for the new date.
            tm.tm_mday -= m;
            tm.tm_isdst = -1;
            r.timeBegin = std::mktime(&tm);
        }
    }
    return plan;
}

InstrumentRowLookup InstrumentRowKey(std::string_view board, std::string_view code, std::string_view sourceTable)
{
    const std::string upper = cp1251::Upper(sourceTable);
    InstrumentRowLookup out;
    out.key = PadRight(board, 4) + PadRight(code, 12);
    // "FORTS_" does not start with "FO_", so the order of the two tests is free. Forts rows are
    // keyed by the code alone, without the board.
    if (upper.starts_with("FO_")) {
        out.table = InstrumentTable::Derivatives;
    } else if (upper.starts_with("FORTS_")) {
        out.table = InstrumentTable::Forts;
        out.key = PadRight(code, 25);
    }
    return out;
}

std::string ChartSourceTableOfKey(std::string_view key)
{
    // The length test means a bare "^D" with nothing before it is no suffix and ends up as
    // SECURITIES.
    const std::string_view suffix = key.size() >= 3 && key[key.size() - 2] == '^' ? key.substr(key.size() - 2) : "";
    if (suffix == "^D") return "FO_SECINFO";
    if (suffix == "^F") return "FORTS_SECURITIES";
    if (suffix == "^R") return "RTS_SECURITIES";
    if (suffix == "^I") return "INDEXINFO";
    return "SECURITIES";
}

CloseExportDecision DecideCloseExport(bool exportActive, bool mainClosing, int closeAction,
                                      const std::function<bool()>& askStop)
{
    CloseExportDecision d;
    // touched stays false here, so an earlier mark is left as it was. Past this point a false
    // markStop means clearing it.
    if (!exportActive || mainClosing) return d;
    d.touched = true;
    if (closeAction == 1)
        d.stop = true;
    else if (closeAction == 2)
        d.stop = askStop && askStop();
    d.markStop = d.stop;
    return d;
}

}  // namespace kestra::charts

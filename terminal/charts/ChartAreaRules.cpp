/*
 * Turns prices, times and pixels into one another and into text, working on values the caller
 * passes in. State that must last between calls sits in the caller's structs: the pan position,
 * the saved time divisions, and the moved or selected line itself. A drag runs through three
 * steps: the hit test picks a line, the press test turns the pointer's place on it into a state
 * number, and the move applies that state. Line distances are squared pixels throughout, so limits
 * of 100 and 25 mean 10 and 5 pixels. A price range with equal ends is treated as one unit high,
 * which keeps the divisions defined.
 */
#include "terminal/charts/ChartAreaRules.h"

#include "platform/Cp1251.h"
#include "terminal/charts/RAxe.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/charts/model/StockChartData.h"
#include "terminal/core/StrUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

namespace kestra::charts {

// Shared by the level prices and the hit test of a retracement; 0 gives the first point and 100
// the second.
const double kFibonacciPercents[7] = {0, 23.6, 38.2, 50, 61.8, 76.4, 100};

namespace {

// The stored order of the twelve colours.
constexpr int kTextOrder[SChartColors::kCount] = {2, 3, 4, 5, 0, 6, 8, 9, 7, 1, 10, 11};

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...)
{
    char buf[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut, and the result is still terminated.
    std::vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    return buf;
}

// Times come out in the machine's local zone, so the same bar reads differently under another zone
// setting.
std::string LocalText(std::time_t t, const char* format)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

}  // namespace

void SChartColors::SetDefaults()
{
    // Indexed by colour number, not by the order of the stored text.
    static constexpr Colorref kDefaults[kCount] = {
        MakeRgb(0, 0, 0),       MakeRgb(127, 127, 127), MakeRgb(255, 255, 255), MakeRgb(0, 0, 0),
        MakeRgb(220, 220, 220), MakeRgb(190, 190, 190), MakeRgb(220, 0, 0),     MakeRgb(0, 0, 255),
        MakeRgb(255, 0, 0),     MakeRgb(200, 255, 20),  MakeRgb(0, 255, 0),     MakeRgb(0, 0, 255),
    };
    std::copy(std::begin(kDefaults), std::end(kDefaults), colors);
}

std::string SChartColors::ToText() const
{
    std::string text;
    for (int i : kTextOrder)
        ColorToText(text, colors[i]);
    return text;
}

std::vector<UntakenColor> SChartColors::FromText(std::string text)
{
    std::vector<UntakenColor> untaken;
    int place = 0;
    for (int i : kTextOrder) {
        // The two quote colours came later: older texts end before them.
        if ((i == 10 || i == 11) && text.empty()) break;
        // The place counts from 1 along the text, so place 1 is colour 2 and place 5 is colour 0.
        UntakenColor u;
        u.place = ++place;
        if (text.empty()) {
            // Cut short: the colours from here on stay as they are, named once.
            untaken.push_back(std::move(u));
            break;
        }
        // Reading takes the colour off the front of the text, which is why the emptiness checks
        // above work; the parameter is a copy, so the caller's string stays whole.
        if (!ReadColorText(text, colors[i], u.text, u.how)) untaken.push_back(std::move(u));
    }
    return untaken;
}

// The gaps must be in ascending order, because the first one ending after b stops the search. With
// a = 0, b = 100 and gaps 20..30 and 90..110, the first is taken off and the second, only partly
// inside, is not: 90 seconds, one gap passed.
double ActiveSeconds(const std::vector<TimeGap>& gaps, std::time_t a, std::time_t b, int* passed)
{
    double seconds = static_cast<double>(b - a);
    int count = 0;
    for (const TimeGap& gap : gaps) {
        if (gap.start < a) continue;
        if (gap.end > b) break;
        seconds -= static_cast<double>(gap.end - gap.start);
        ++count;
    }
    if (passed) *passed = count;
    return seconds;
}

std::vector<double> FibonacciLevels(double a, double b)
{
    std::vector<double> levels;
    // From a = 200 to b = 100, the 23.6 level is 200 - 23.6 * 100 / 100 = 176.4. The formula also
    // serves falling and rising pairs, and pixel rows as well as prices.
    for (double l : kFibonacciPercents)
        levels.push_back(a - l * (a - b) / 100);
    return levels;
}

double PriceAtY(int y, double min, double max, int height)
{
    if (max == min) max = min + 1;
    if (height <= 0) return min;
    // Rows grow downwards, so row 0 is the top price and row `height` the lowest. On 10..20 over
    // 100 pixels, row 25 gives 10 + 75 * 10 / 100 = 17.5.
    return min + (height - y) * (max - min) / height;
}

int YAtPrice(double price, double min, double max, int height)
{
    if (max == min) max = min + 1;
    return PixelOf(height - (static_cast<long double>(price) - min) * height / (static_cast<long double>(max) - min));
}

std::string BarTooltipText(const SStockChartPoint& bar, int drawMask, bool daily, int decimals, std::time_t barSeconds)
{
    const int d = ShownDecimals(decimals);
    // Grouped before it joins the rest, so that the dates and prices in the tooltip are left
    // ungrouped.
    const std::string volume = GroupThousands(Format("%.0f", bar.volume));
    std::string when = LocalText(bar.time, "%d.%m");
    if (!daily) {
        const std::string from = LocalText(bar.time, "%H:%M");
        const std::string to = LocalText(bar.time + barSeconds, "%H:%M");
        when = Format("%s %s..%s", when.c_str(), from.c_str(), to.c_str());
    }
    if (drawMask & kDrawPrices) {
        // The format is built at run time, so the compiler can't check it against the arguments:
        // the order open, close, high, low must be kept by hand, each price preceded by its int
        // precision.
        const std::string format = W("%s | отк=%.*f зак=%.*f макс=%.*f мин=%.*f | объем=%s");
        return Format(format.c_str(), when.c_str(), d, bar.open, d, bar.close, d, bar.high, d, bar.low, volume.c_str());
    }
    return Format(W("%s | объем=%s").c_str(), when.c_str(), volume.c_str());
}

std::string FormatValueAxeLabel(double value, const ValueAxeLabel& axe)
{
    const int d = ShownDecimals(axe.decimals);
    std::string text = axe.price ? Format("%.*f", d, value) : Format("%.0f", value);
    text = GroupThousands(text);
    if (axe.axesCombine) {
        const double ownMax = axe.ownMax == axe.ownMin ? axe.ownMin + 1 : axe.ownMax;
        // The value's relative height on its own axis picks the same height on the other: 15 on
        // 10..20 is 0.5, which on 0..1000 reads 500. Values outside the own range are pinned to
        // its nearer end.
        const double f = std::clamp((value - axe.ownMin) / (ownMax - axe.ownMin), 0.0, 1.0);
        const double other = axe.otherMin + (axe.otherMax - axe.otherMin) * f;
        // The second line is grouped on its own, not with the line break in it.
        text.push_back('\n');
        text.append(GroupThousands(axe.price ? Format("%.0f", other) : Format("%.3f", other)));
    }
    return text;
}

std::string FormatTimeAxeLabel(std::time_t time) { return time > 0 ? LocalText(time, "%H:%M") : std::string(); }

// Squared distance from (px, py) to a segment of the line ax + by + c = 0, whose bounding box is
// given by the lo and hi values. The foot of the perpendicular is clamped to that box, so a foot
// past an end becomes that end. For (0, 0)..(10, 0) and the point (13, 4), the foot (13, 0) moves
// to (10, 0), giving 9 + 16 = 25.
double SegmentDistance2(double a, double b, double c, double px, double py, double xlo, double xhi, double ylo,
                        double yhi)
{
    if (a == 0 && b == 0) {
        // Both points on one pixel: the distance to that point.
        return (xlo - px) * (xlo - px) + (ylo - py) * (ylo - py);
    }
    double y0 = -(a * (b * px - a * py) + b * c) / (a * a + b * b);
    // A horizontal line has a = 0 and can't be solved for x; its foot lies straight below or above
    // the point.
    double x0 = a == 0 ? px : -(c + b * y0) / a;
    if (xlo != xhi) x0 = std::clamp(x0, xlo, xhi);
    if (ylo != yhi) y0 = std::clamp(y0, ylo, yhi);
    return (x0 - px) * (x0 - px) + (y0 - py) * (y0 - py);
}

// Unrounded, unlike the pixel conversion above, so hit distances keep their fractions.
double LineGeometry::Y(double price) const
{
    const double max = priceMax == priceMin ? priceMin + 1 : priceMax;
    return (price - priceMin) * (-height / (max - priceMin)) + height;
}

namespace {

// Clears `examined` for a line that needs a price scale in a pane without prices. A vertical line
// needs only time and can be hit in either kind of pane.
double LineDistance2(const SChartLine& line, const LineGeometry& g, double x, double y, bool& examined)
{
    examined = true;
    switch (line.type) {
    case 0: {
        if (!g.drawsPrices) break;
        const double dy = y - g.Y(line.startPrice);
        return dy * dy;
    }
    case 1: {
        const double dx = x - g.timeToX(line.startTime);
        return dx * dx;
    }
    default: {
        if (!g.drawsPrices) break;
        const double x1 = g.timeToX(line.startTime), y1 = g.Y(line.startPrice);
        const double x2 = g.timeToX(line.endTime), y2 = g.Y(line.endPrice);
        const double a = y2 - y1, b = x1 - x2, c = x2 * y1 - x1 * y2;
        double d =
            SegmentDistance2(a, b, c, x, y, std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2));
        // Away from the diagonal, a retracement can still be hit on a level. Levels are linear, so
        // they are computed straight in pixel rows, and compared by row whatever x is: ends at
        // rows 100 and 300 put 50 % at 200, and a press at row 207 gives 49.
        if (line.type == 3 && d >= 100) {
            for (double level : FibonacciLevels(y1, y2)) {
                const double dl = (y - level) * (y - level);
                if (dl < 100) {
                    d = dl;
                    break;
                }
            }
        }
        return d;
    }
    }
    examined = false;
    return 0;
}

// The nearest line in list order; `at` turns a list element into its line.
template <class Lines, class At>
SChartLine* NearestLine(Lines& lines, At at, const LineGeometry& geometry, int x, int y)
{
    SChartLine* best = nullptr;
    double bestDistance = 0;
    for (auto& element : lines) {
        if (best && bestDistance <= 0) break;  // an exact hit ends the search
        SChartLine& line = at(element);
        line.selected = 0;
        bool examined = false;
        const double d = LineDistance2(line, geometry, x, y, examined);
        // Written as a negated "less than" so that a NaN distance is rejected too.
        if (!examined || !(d < 100)) continue;
        if (!best || d < bestDistance) {
            best = &line;
            bestDistance = d;
        }
    }
    if (best) best->selected = 1;
    return best;
}

}  // namespace

SChartLine* HitTestLines(const std::list<SChartLine*>& lines, const LineGeometry& geometry, int x, int y)
{
    return NearestLine(
        lines, [](SChartLine* line) -> SChartLine& { return *line; }, geometry, x, y);
}

// The result points into the caller's list and lasts as long as that element does.
SChartLine* HitTestLines(std::list<SChartLine>& lines, const LineGeometry& geometry, int x, int y)
{
    return NearestLine(
        lines, [](SChartLine& line) -> SChartLine& { return line; }, geometry, x, y);
}

int PressStateForLine(const SChartLine& line, const LineGeometry& geometry, int x, int y)
{
    // Horizontal and vertical lines have no separate ends to drag, so they move whole.
    if (line.type < 2) return 2;
    const double sx = geometry.timeToX(line.startTime) - x, sy = geometry.Y(line.startPrice) - y;
    const double ex = geometry.timeToX(line.endTime) - x, ey = geometry.Y(line.endPrice) - y;
    const double ds = sx * sx + sy * sy, de = ex * ex + ey * ey;
    // On equal distances the end point wins, so a line whose two points share a pixel is stretched
    // from its end.
    if (std::min(ds, de) < 25) return de <= ds ? 4 : 3;
    return 2;
}

// Prices shift by a difference while times are replaced outright, so the caller works out the new
// times first. A horizontal line ignores the times, a vertical one the price and `newEnd`.
void MoveChartLine(SChartLine& line, std::time_t newStart, std::time_t newEnd, double priceDifference, int state)
{
    if (line.type == 0) {
        line.startPrice += priceDifference;
        line.endPrice = line.startPrice;
        return;
    }
    if (line.type == 1) {
        line.startTime = line.endTime = newStart;
        return;
    }
    if (state == 2 || state == 3) {
        line.startTime = newStart;
        line.startPrice += priceDifference;
    }
    if (state == 2 || state == 4) {
        line.endTime = newEnd;
        line.endPrice += priceDifference;
    }
}

bool PanRange(const ZoomAxis& axis, PanState& pan, int x, std::pair<std::time_t, std::time_t>& range)
{
    if (x == pan.lastX) return false;
    const bool left = x < pan.lastX;
    // Dragging left reveals later times and dragging right earlier ones; a refused step leaves
    // `lastX` and `range` untouched.
    if (left ? !(axis.max < axis.totalMax) : !(axis.min > axis.totalMin)) return false;
    const double fa = axis.timeToFraction(axis.min), fb = axis.timeToFraction(axis.max);
    const double m = axis.width > 0 ? pan.span / axis.width : 0;
    double start, end;
    if (left) {
        // With span 0.5 on 200 pixels, 20 pixels left moves the start by 0.05. The width is
        // rebuilt from the span taken at the press, so a range shortened by the clamp below
        // regains its width when dragged back.
        start = fa + m * (pan.lastX - x);
        end = start + pan.span;
    } else {
        end = fb + m * (pan.lastX - x);
        start = end - pan.span;
    }
    pan.lastX = x;
    range.first = std::clamp(axis.fractionToTime(start), axis.totalMin, axis.totalMax);
    range.second = std::clamp(axis.fractionToTime(end), axis.totalMin, axis.totalMax);
    return true;
}

std::pair<std::time_t, std::time_t> WheelZoomRange(const ZoomAxis& axis, int pointerX, bool zoomIn)
{
    // The pointer's share of the width is kept, so the time under it stays put. At x = 100 of 400,
    // zooming in takes pixels 50..250, where the pointer is again a quarter in; zooming out turns
    // fractions 0.4..0.6 into 0.35..0.75.
    const double f = axis.width > 0 ? pointerX / axis.width : 0;
    std::time_t lo, hi;
    if (zoomIn) {
        const double h = axis.width / 2;
        lo = axis.pixelToTime(pointerX - h * f);
        hi = axis.pixelToTime(pointerX + h * (1 - f));
    } else {
        const double fa = axis.timeToFraction(axis.min), fb = axis.timeToFraction(axis.max);
        const double s = fb - fa;
        lo = axis.fractionToTime(fa - s * f);
        hi = axis.fractionToTime(fb + s * (1 - f));
    }
    // Clamping needs totalMin <= totalMax; near an edge the range grows by less than double.
    lo = std::clamp(lo, axis.totalMin, axis.totalMax);
    hi = std::clamp(hi, axis.totalMin, axis.totalMax);
    return {lo, hi};
}

std::optional<int> TimeDivisionsFor(TimeDivisionsState& state, int period, int current)
{
    if (period == state.lastPeriod) return std::nullopt;
    // Recorded at once, so a repeated call for the same period returns nothing and can't overwrite
    // the saved count with the 0 given for daily bars.
    state.lastPeriod = period;
    if (IsDailyPeriod(period)) {
        state.saved = current;
        return 0;
    }
    // Leaving daily bars returns what was saved on entry, such as 8; an initial -1 passes through
    // unchanged.
    if (state.saved == 0) state.saved = 5;
    return state.saved;
}

}  // namespace kestra::charts

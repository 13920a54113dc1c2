/*
 * Paints one chart area in a single call. RenderChartBackground fills the background, lets
 * SnapTimeRange move the visible ends out of the night, then walks the visible bars twice with
 * StepBar. The first walk gathers value ranges and the pauses between days, which give the axis
 * ranges and pixel scales; the second draws the bars and records pixel parts and tooltips. Both
 * start at the same bar and stop by the same test, so what is scaled is what is drawn. The grid
 * needs the ranges set before it, and quotes and separators go on last, over the bars.
 */
#include "terminal/charts/ChartRender.h"

#include "platform/Saturate.h"
#include "platform/ui/GridModel.h"
#include "terminal/charts/Indicator.h"
#include "terminal/charts/IndicatorList.h"
#include "terminal/charts/model/ChartDays.h"
#include "terminal/charts/model/ChartPeriods.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>

#include "platform/ui/QtConvert.h"
#include <algorithm>
#include <cmath>
#include <ctime>
#include <optional>

namespace kestra::charts {

namespace {

constexpr int kSarType = 106;
constexpr int kMacdType = 105;

using kestra::ui::QColorOf;

// A place in pixels as the painter takes it: held within kFarPixels of the
// picture, however far off it a price or a time lies.
double Held(double place)
{
    // std::clamp hands a NaN back unchanged, so it is turned into 0 first.
    if (std::isnan(place)) return 0;
    return std::clamp(place, static_cast<double>(-kFarPixels), static_cast<double>(kFarPixels));
}

// A line between two places, drawn as far as it comes near the picture.
// Returns whether any of it was.
bool DrawSegment(QPainter& p, QPointF a, QPointF b)
{
    double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
    if (!ClipToFar(ax, ay, bx, by)) return false;
    p.drawLine(QPointF(ax, ay), QPointF(bx, by));
    return true;
}

// Fills [l, r) x [t, b) as a GDI rectangle fill does.
void FillBox(QPainter& p, int l, int t, int r, int b, const QColor& color)
{
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    // The right and bottom edges are left out: l = 3 and r = 7 fill the 4 columns 3 to 6.
    p.fillRect(QRect(l, t, r - l, b - t), color);
}

// Outlines [l, r) x [t, b) with the pen and fills its inside.
void Rectangle(QPainter& p, int l, int t, int r, int b, const QColor& fill)
{
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    FillBox(p, l, t, r, b, fill);
    // The pen paints one pixel beyond a QRect's width and height, hence the minus 1: for l = 10
    // and r = 15 the outline runs from column 10 to 14, within the fill.
    if (r - l >= 1 && b - t >= 1) {
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
    }
}

// Formats a time as local time. The result must stay under 32 characters, as strftime leaves the
// buffer undefined otherwise.
std::string DateText(std::time_t t, const char* format)
{
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, format, &tm);
    return buf;
}

QFont LabelFont(int pixelHeight)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(std::max(pixelHeight, 1));
    return font;
}

// The bar at the cursor, moving the cursor on; the same walk as the days'
// NextBar without counting the empty slots between bars, which costs a local
// time conversion per bar and which the drawing does not need.
const SStockChartPoint* StepBar(const CChartDays& days, ChartBarCursor& at)
{
    // Fetched before the cursor moves, so the caller gets the bar it stood on while the cursor is
    // already one ahead.
    const SStockChartPoint* bar = days.GetBar(at);
    if (!bar) {
        at = {};
        return nullptr;
    }
    const auto& all = days.Days();
    if (at.bar + 1 < static_cast<int>(all[at.day]->display.Points().size())) {
        ++at.bar;
        return bar;
    }
    // Days without bars are stepped over: with 3, 0 and 2 bars, the cursor goes from day 0, bar 2
    // to day 2, bar 0.
    for (int d = at.day + 1; d < static_cast<int>(all.size()); ++d) {
        if (!all[d]->display.Points().empty()) {
            at = {d, 0};
            return bar;
        }
    }
    // The last bar is still returned while the cursor becomes null, which tells the drawing loop
    // to close the final pixel part.
    at = {};
    return bar;
}

struct DayDelimiter {
    int x = 0;
    std::string text;
};

// Writes the caption in a font two thirds of the area's height, stretched by a percentage to fit
// the width. For w = 600, h = 300 and 10 characters the font is 200 pixels high and the stretch is
// 100 * 600 / 15 / 120 = 33.3, cut to 33.
void DrawBackgroundText(QPainter& p, int w, int h, const ChartRenderOptions& o)
{
    if (o.bkgrText.empty() || !o.bkgrTextOn || w <= 0) return;
    QFont font = LabelFont(static_cast<int>(h / 1.5));
    // No more characters than the area has pixels across: a caption of a
    // server's absurd length costs what the area shows.
    const QString text =
        kestra::ui::FromCp1251(std::string_view(o.bkgrText).substr(0, static_cast<std::size_t>(w) + 1));
    // Stretched to fill the width, within the font's stretch range (a
    // height of 0 or a very long text asks for one past either end).
    font.setStretch(std::clamp(TruncToInt(100.0L * w / (text.size() * 1.5L) / (h / 1.5L * 0.6L)), 1, 4000));
    p.setFont(font);
    p.setPen(QColorOf(o.colors[5]));
    p.drawText(QRect(0, 0, w, h), Qt::AlignCenter, text);
}

}  // namespace

// Checks each end on its own against the bar FindBar gives for it. Daily periods return false at
// once with both ends untouched.
bool SnapTimeRange(const CChartDays& days, std::time_t& t0, std::time_t& t1)
{
    if (IsDailyPeriod(days.GetPeriod())) return false;
    const std::time_t half = static_cast<std::time_t>(days.GetPeriodSeconds() / 2);
    const auto& all = days.Days();
    // The last bar of the nearest earlier day that has bars.
    auto previousDayBar = [&](const ChartBarCursor& at) -> const SStockChartPoint* {
        // An end whose bar is not the first of its day lies within that day and has no night to
        // leave.
        if (at.bar != 0) return nullptr;
        for (int d = at.day - 1; d >= 0; --d)
            if (!all[d]->display.Points().empty()) return &all[d]->display.Points().back();
        return nullptr;
    };
    bool moved = false;
    const ChartBarCursor start = days.FindBar(t0 + half, false);
    // With 600-second bars and a day's first bar at 10:00, a start of 03:00 becomes 09:55.
    if (const SStockChartPoint* bar = days.GetBar(start); bar && start.bar == 0 && t0 < bar->time - half) {
        t0 = bar->time - half;
        moved = true;
    }
    const ChartBarCursor end = days.FindBar(t1, true);
    if (const SStockChartPoint* bar = days.GetBar(end)) {
        const SStockChartPoint* prev = previousDayBar(end);
        // Both comparisons are strict, so an end exactly on either bar stays. An end at 03:00
        // between bars at 18:50 and 10:00 goes back to 18:50.
        if (prev && prev->time < t1 && t1 < bar->time) {
            t1 = prev->time;
            moved = true;
        }
    }
    return moved;
}

// Makes the marks anew for the price axis's present range and gives the other axis the same ones,
// so that range must be set and not empty before the call.
void DrawChartGrid(QPainter& painter, int width, int height, int timeDivisions, CRAxe& priceAxe, CRAxe& otherAxe)
{
    painter.save();
    QPen pen(QColor(170, 170, 170));
    pen.setStyle(Qt::DotLine);
    pen.setWidth(1);
    painter.setPen(pen);
    if (timeDivisions > 0) {
        for (int i = 0; i <= timeDivisions; ++i) {
            // The last line is pulled back to the last column, as the division would land just
            // outside: 500 pixels in 5 divisions give 0, 100, 200, 300, 400 and 499.
            const int x =
                i == timeDivisions ? width - 1 : static_cast<int>(i * static_cast<double>(width) / timeDivisions);
            painter.drawLine(x, 0, x, height - 1);
        }
    }
    priceAxe.MakeScaleMarks(priceAxe.GetMax(), priceAxe.GetMin());
    otherAxe.marks = priceAxe.marks;
    const double min = priceAxe.GetMin(), max = priceAxe.GetMax();
    std::size_t i = 0;
    for (double v : priceAxe.marks) {
        const bool last = ++i == priceAxe.marks.size();
        // Rows count from the top, so the distance from the maximum is scaled: in a range of 100
        // to 200 over 400 rows, the mark 150 falls on row 200. The last mark goes on the bottom
        // row whatever its value.
        const int y =
            last ? height - 1
                 : PixelOf((static_cast<long double>(max) - v) * height / (static_cast<long double>(max) - min));
        painter.drawLine(0, y, width - 1, y);
    }
    painter.restore();
}

// An early return leaves drawnBars false with the background already painted; snapped may be set
// even then.
ChartRenderResult RenderChartBackground(QPainter& p, int W, int H, CChartDays& days, const CIndicatorList* indicators,
                                        CRAxe& priceAxe, CRAxe& volumeAxe, double visMin, double visMax,
                                        const ChartRenderOptions& o)
{
    ChartRenderResult result;
    p.fillRect(QRect(0, 0, W, H), QColorOf(o.colors[4]));
    DrawBackgroundText(p, W, H, o);
    if (days.GetDayCount() == 0) {
        priceAxe.SetRange(0, 1);
        volumeAxe.SetRange(0, 1);
        return result;
    }
    // Rounded outwards to whole seconds: 100.4 to 200.2 becomes 100 to 201.
    std::time_t t0 = TruncToInt64(std::floor(visMin));
    std::time_t t1 = TruncToInt64(std::ceil(visMax));
    if (t0 == 0) return result;
    if (SnapTimeRange(days, t0, t1)) {
        result.snapped = true;
        result.snappedMin = t0;
        result.snappedMax = t1;
    }
    const bool daily = IsDailyPeriod(days.GetPeriod());
    if (daily) t1 += 14400;
    // The drawing loop adds the parts anew from the left edge, so those of the previous picture
    // have to go first.
    days.ClearPixelParts();
    const double S = daily ? 86400.0 : static_cast<double>(days.GetPeriodSeconds());
    const ChartBarCursor first = days.FindBar(t0, false);
    if (first.IsNull() || days.FindBar(t1, true).IsNull()) return result;
    priceAxe.SetPrecision(o.decimals);

    const CCustomIndicator* pane = indicators ? indicators->GetPaneIndicator() : nullptr;
    // An exact comparison, not a bit test: a mask with other bits as well is treated as the price
    // area.
    const bool indicatorMode = o.drawMask == kDrawIndicatorPane;
    auto drawnHere = [&](const CCustomIndicator& ind) {
        if (indicatorMode) return ind.IsOwnPane();
        return !ind.IsOwnPane() && (o.drawMask & kDrawPrices);
    };

    // Ranges and the pauses between days, in one walk.
    double high = 0, low = 0, vmax = 0, vmin = 0, imax = 0, imin = 0;
    bool haveBar = false, haveInd = false;
    std::vector<TimeGap> gaps;
    {
        ChartBarCursor at = first;
        int prevDay = -1;
        std::time_t prevTime = 0;
        while (!at.IsNull()) {
            const int day = at.day;
            const SStockChartPoint* bar = StepBar(days, at);
            if (!bar) break;
            // Placeholders take no part in the ranges, but below they still count for the pauses
            // and the end of the walk.
            if (!bar->placeholder) {
                if (!haveBar) {
                    high = bar->high;
                    low = bar->low;
                    vmax = vmin = bar->volume;
                    haveBar = true;
                }
                high = std::max(high, bar->high);
                low = std::min(low, bar->low);
                vmax = std::max(vmax, bar->volume);
                vmin = std::min(vmin, bar->volume);
                double mx = 0, mn = 0;
                // In the price area the pane indicator's values are left out, since they are not
                // drawn there and would stretch the price range.
                const long serial = pane ? pane->GetSerial() : -1;
                const int mode = indicatorMode ? CIndicatorValueMap::kOnlySerial : CIndicatorValueMap::kAllExceptSerial;
                if ((!indicatorMode || pane) && bar->indicatorValues.GetExtremes(mx, mn, serial, mode)) {
                    imax = haveInd ? std::max(imax, mx) : mx;
                    imin = haveInd ? std::min(imin, mn) : mn;
                    haveInd = true;
                }
            }
            // The pause starts 0.6 of a bar after a day's last bar and ends 0.6 before the next
            // day's first, which is 360 seconds on each side for 600-second bars.
            if (!daily && prevDay >= 0 && day != prevDay)
                gaps.push_back({TruncToInt64(prevTime + 0.6L * S), TruncToInt64(bar->time - 0.6L * S)});
            prevDay = day;
            prevTime = bar->time;
            // The first bar past the end is still counted, because the drawing loop draws it too.
            if (bar->time > t1) break;
        }
    }
    if (!indicatorMode && haveInd) {
        high = std::max(high, imax);
        low = std::min(low, imin);
    }
    // An empty range would make the scale below divide by zero: 50 becomes 49 to 51, and 0.4
    // becomes 0 to 1.4.
    if (high == low) {
        low = std::max(low - 1, 0.0);
        high = high + 1;
    }
    if (o.autoPrice) {
        priceAxe.SetRange(low, high);
    } else {
        low = priceAxe.GetMin();
        high = priceAxe.GetMax();
        // The widened range is written back so that the grid, which reads the axis, agrees with
        // the bars.
        if (high == low) {
            low = std::max(low - 1, 0.0);
            high += 1;
            priceAxe.SetRange(low, high);
        }
    }
    vmin = 0;
    if (vmax == 0) vmax = 1;
    if (o.autoVol) {
        volumeAxe.SetRange(vmin, vmax);
    } else {
        vmin = volumeAxe.GetMin();
        vmax = volumeAxe.GetMax();
        if (vmax == vmin) vmax = vmin + 1;
    }
    // Without indicator values the scale is 0 to 1; a flat line at 5 gets 4 to 6.
    if (!haveInd || imax == imin) {
        imin = haveInd ? imin - 1 : 0;
        imax = haveInd ? imax + 1 : 1;
    }
    if (indicatorMode) {
        priceAxe.SetTotalRange(imin, imax);
        volumeAxe.SetTotalRange(imin, imax);
    } else {
        priceAxe.SetTotalRange(low, high);
        volumeAxe.SetTotalRange(0, vmax);
    }
    if (o.grid) DrawChartGrid(p, W, H, o.timeDivisions, priceAxe, volumeAxe);

    // Geometry.
    const double k = -H / (high - low);
    auto yPrice = [&](double price) { return (price - low) * k + H; };
    auto yVolume = [&](double v) { return (v - vmin) * (-H / (vmax - vmin)) + H; };
    auto yIndicator = [&](double v) { return indicatorMode ? (v - imin) * (-H / (imax - imin)) + H : yPrice(v); };
    const double A = ActiveSeconds(gaps, t0, t1);
    const double px = A > 0 ? W / A : 0;
    // The number of bar slots across, at least one. For W = 600, A = 6000 and S = 600 there are 10
    // slots of 60 pixels, so half a slot, P, is 30; the candle's half width c is 22.5 and the
    // volume column's v is 29.
    const double n = std::max(std::ceil(A / S), 1.0);
    const double P = (W / n) * 0.5;
    const double c = std::max(0.75 * P, 1.0);
    const double v = std::max(c, P - 1);
    // Adding P centres a bar in its slot, so one at t0 stands half a slot inside the left edge.
    auto xAt = [&](std::time_t t) { return ActiveSeconds(gaps, t0, t) * px + P; };

    const QColor barColor = QColorOf(o.colors[0]);
    const QPen barPen(barColor, 1);
    p.setPen(barPen);
    // One indicator's state along the walk: for each of its three values, has tells whether prev
    // holds a point the next one may be joined to.
    struct IndicatorLines {
        const CCustomIndicator* indicator = nullptr;
        bool has[3] = {false, false, false};
        QPen pens[3];
        QPointF prev[3];
    };
    std::vector<IndicatorLines> lines;
    if (indicators)
        for (const auto& ind : indicators->GetIndicators())
            if (drawnHere(*ind)) {
                IndicatorLines il;
                il.indicator = ind.get();
                // Line 1 inverts the green of the indicator's colour, line 2 the red.
                const Colorref base = static_cast<Colorref>(ind->GetColor());
                const Colorref colors[3] = {base, base ^ 0xFF00, base ^ 0xFF};
                for (int i = 0; i < 3; ++i)
                    il.pens[i] = QPen(QColorOf(colors[i]), std::max(ind->GetWidth(), 1));
                lines.push_back(il);
            }

    std::vector<DayDelimiter> delimiters;
    ChartBarCursor at = first;
    int prevDay = -1;
    double prevBarX = 0, runningX = 0;
    // Holds the previous bar's time, from which the month is worked out for daily bars.
    std::time_t prevMonth = -1;
    bool haveClose = false;
    QPointF prevClose;
    int toolRight = -1000000;
    const CChartDay* prevDayPtr = nullptr;
    while (!at.IsNull()) {
        // Read before StepBar, which may carry the cursor to another day.
        const int dayIndex = at.day;
        const SStockChartPoint* bar = StepBar(days, at);
        if (!bar) break;
        const CChartDay* day = days.Days()[dayIndex].get();
        const double x = xAt(bar->time);
        const bool newDay = dayIndex != prevDay;
        // Pixel parts: each day up to its last bar, then the pause to the next.
        if (newDay && prevDayPtr) {
            // A day reaches half a slot past its last bar and the next starts half a slot before
            // its first; the pixels between belong to the pause.
            const double dayEnd = prevBarX + P;
            days.AddPixelPart(runningX, dayEnd, std::max(prevDayPtr->display.GetBeginTime(), t0),
                              std::min(prevDayPtr->display.GetEndTime(), t1));
            days.AddPixelPart(dayEnd, x - P, std::min(prevDayPtr->display.GetEndTime(), t1),
                              std::min(day->display.GetBeginTime(), t1));
            runningX = x - P;
        }
        // Day separators.
        bool separator = prevDay < 0;
        if (!separator) {
            if (daily) {
                std::tm a{}, b{};
                localtime_r(&prevMonth, &a);
                localtime_r(&bar->time, &b);
                // The year is compared as well, so bars a whole year apart do not pass for the
                // same month.
                separator = a.tm_mon != b.tm_mon || a.tm_year != b.tm_year;
            } else {
                separator = newDay;
            }
        }
        if (separator && !bar->placeholder) {
            // A separator left of the area is put at 0, where the painting below passes over it.
            const int sx = std::max(PixelOf(x - P), 0);
            delimiters.push_back({sx, DateText(bar->time, daily ? "%m.%Y" : "%d.%m")});
        }
        prevMonth = bar->time;
        prevDay = dayIndex;
        prevDayPtr = day;
        prevBarX = x;

        if (!bar->placeholder) {
            // Width of the last box or tooltip strip set for this bar. The circles below take
            // their size from it, so the indicators must come after these blocks.
            int lastRectWidth = 0;
            if (o.drawMask & kDrawVolumes) {
                const int l = PixelOf(x - v + 0.5), r = PixelOf(x + v - 0.5) + 1;
                FillBox(p, l, PixelOf(yVolume(bar->volume)), r, H + 1, QColorOf(o.colors[1]));
                lastRectWidth = r - l;
            }
            if (o.toolTipsOn) {
                // Tooltips do not overlap: with toolRight at 40, a bar covering 38 to 45 gets 40
                // to 45. A bar that adds no new column gets none.
                const int l = std::max(PixelOf(x - P), toolRight), r = PixelOf(x + P) + 1;
                if (r > toolRight) {
                    result.tools.push_back(
                        {l, r, BarTooltipText(*bar, o.drawMask, daily, o.decimals, static_cast<std::time_t>(S))});
                    toolRight = r;
                    lastRectWidth = r - l;
                }
            }
            if (o.drawMask & kDrawPrices) {
                // Set again for each bar, as the indicators of the previous one leave their own
                // pens behind.
                p.setPen(barPen);
                const int xi = PixelOf(x);
                if (o.chartType == 0 || o.chartType == 2)
                    p.drawLine(xi, PixelOf(yPrice(bar->low)), xi, PixelOf(yPrice(bar->high)));
                if (o.chartType == 2) {
                    const int l = PixelOf(x - c), r = PixelOf(x + c) + 1;
                    const int a = PixelOf(yPrice(bar->open)), b = PixelOf(yPrice(bar->close));
                    // Rectangle leaves the lower edge out, so 1 is added and a bar with equal open
                    // and close is still one row high.
                    Rectangle(p, l, std::min(a, b), r, std::max(a, b) + 1,
                              QColorOf(bar->close > bar->open ? o.colors[2] : o.colors[3]));
                    lastRectWidth = r - l;
                } else if (o.chartType == 0) {
                    const int yo = PixelOf(yPrice(bar->open)), yc = PixelOf(yPrice(bar->close));
                    p.drawLine(PixelOf(x - c), yo, xi, yo);
                    p.drawLine(xi, yc, PixelOf(x + c), yc);
                } else {
                    const QPointF here(x, yPrice(bar->close));
                    // Closes are joined across days and over placeholders, since haveClose is not
                    // reset during the walk.
                    if (haveClose) DrawSegment(p, prevClose, here);
                    prevClose = here;
                    haveClose = true;
                }
            }
            for (IndicatorLines& il : lines) {
                const CIndicatorValue* value = bar->indicatorValues.Lookup(il.indicator->GetSerial());
                if (!value) {
                    il.has[0] = il.has[1] = il.has[2] = false;  // a bar without values breaks the lines
                    continue;
                }
                const double values[3] = {value->first, value->second, value->third};
                const bool present[3] = {true, value->hasSecond, value->hasThird};
                for (int i = 0; i < 3; ++i) {
                    // A missing value does not break its line: has and prev stay, so the next
                    // point is joined over the hole.
                    if (!present[i]) continue;
                    p.setPen(il.pens[i]);
                    const QPointF point(PixelOf(x), yIndicator(values[i]));
                    if (il.indicator->GetType() == kSarType) {
                        // At least 4 pixels across: a box 9 wide gives a radius of 4.5, one 2 wide
                        // gives 2.
                        const double r = std::max(lastRectWidth, 4) / 2.0;
                        p.setBrush(Qt::NoBrush);
                        p.drawEllipse(QPointF(point.x(), Held(point.y())), r, r);
                    } else if (il.indicator->GetType() == kMacdType && i == 2) {
                        const int l = PixelOf(x - v + 0.5), r = PixelOf(x + v - 0.5) + 1;
                        const int zero = indicatorMode ? PixelOf(yIndicator(0)) : 0;
                        Rectangle(p, l, zero, r, PixelOf(point.y()), il.pens[i].color());
                    } else if (il.has[i]) {
                        DrawSegment(p, il.prev[i], point);
                    }
                    il.prev[i] = point;
                    il.has[i] = true;
                }
            }
        }
        // Ends at the first bar past the range or at the last bar there is, and stretches the
        // closing part to the right edge.
        if (bar->time > t1 || at.IsNull()) {
            days.AddPixelPart(runningX, W, std::max(day->display.GetBeginTime(), t0),
                              std::min(day->display.GetEndTime(), t1));
            runningX = W;
            break;
        }
    }
    result.drawnBars = true;

    // The bid and offer lines of the first visible bar's day, over the bars.
    if ((o.drawMask & kDrawPrices) && o.showBidOffer) {
        const CStockChartData& quoted = days.Days()[first.day]->display;
        const ChartSeries* series[2] = {&quoted.BidLine(), &quoted.OfferLine()};
        for (int i = 0; i < 2; ++i) {
            p.setPen(QPen(QColorOf(o.colors[10 + i]), 1));
            std::optional<QPointF> previous;
            for (const ChartSeriesItem& item : series[i]->Items()) {
                const QPointF point(xAt(item.time), yPrice(item.value));
                if (point.x() < 0) {
                    previous.reset();  // left of the area: not joined
                } else {
                    if (previous) {
                        DrawSegment(p, *previous, point);
                        ++result.quoteSegments[i];
                    }
                    previous = point;
                }
                // Tested after drawing, so the line runs on to the first quote past the end.
                if (item.time > t1) break;
            }
        }
    }

    if (o.daySeparators) {
        p.setFont(LabelFont(9));
        // The background colour with its 24 bits turned over, so white 0xFFFFFF gives black
        // labels.
        const Colorref inverse = ~o.colors[4] & 0xFFFFFF;
        for (const DayDelimiter& d : delimiters) {
            if (d.x <= 0) continue;
            result.separatorLabels.push_back(d.text);
            p.setPen(QPen(QColorOf(o.colors[7]), 1));
            p.drawLine(d.x, 1, d.x, H);
            p.setPen(QColorOf(inverse));
            // drawText places the baseline, so the ascent is added to bring the top of the text to
            // row 2.
            p.drawText(QPoint(d.x + 2, 2 + QFontMetrics(p.font()).ascent()), QString::fromLatin1(d.text.c_str()));
        }
    }
    if (indicatorMode && pane) {
        p.setPen(barColor);
        p.drawText(QPoint(5, H - 10), kestra::ui::FromCp1251(pane->GetName()));
    }
    return result;
}

}  // namespace kestra::charts

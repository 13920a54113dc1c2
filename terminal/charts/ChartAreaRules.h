#pragma once

// The chart area's arithmetic and texts without a window: colours and their
// stored text, price and pixel conversions, bar tooltips, axis labels, the
// pauses between days, Fibonacci levels, picking a user line under the mouse
// and the time range of a wheel zoom. The area window calls these while it
// draws and handles the mouse.

#include "terminal/charts/RAxe.h"
#include "terminal/charts/model/ChartTime.h"

#include <ctime>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace kestra::charts {

struct SStockChartPoint;

struct SChartColors {
    static constexpr int kCount = 12;
    Colorref colors[kCount];
    SChartColors() { SetDefaults(); }
    void SetDefaults();
    std::string ToText() const;
    // Colours 10 and 11 only while text remains; a colour not taken
    // (ReadColorText) keeps its value and is returned, and so does the first
    // of the others that a text cut short lacks (those after it are kept).
    std::vector<UntakenColor> FromText(std::string text);
    Colorref operator[](int i) const { return colors[i]; }
};

// A line the user drew; lives in the chart's line list, never stored.
struct SChartLine {
    std::time_t startTime = 0, endTime = 0;
    double startPrice = 0, endPrice = 0;
    int type = 0;  // 0 horizontal, 1 vertical, 2 trend, 3 retracement, 4 arcs, 5 fan
    int selected = 0;
    int drawDiagonal = 0;
};

// The pause between two consecutive days on the time axis.
struct TimeGap {
    std::time_t start = 0, end = 0;
};

// Seconds from a to b less every gap lying wholly between them.
double ActiveSeconds(const std::vector<TimeGap>& gaps, std::time_t a, std::time_t b, int* passed = nullptr);

// The retracement levels between a and b: 0, 23.6, 38.2, 50, 61.8, 76.4, 100 %.
std::vector<double> FibonacciLevels(double a, double b);
extern const double kFibonacciPercents[7];

// Price at a pixel row and back, over the price axis's visible range.
double PriceAtY(int y, double min, double max, int height);
int YAtPrice(double price, double min, double max, int height);

// Mask bits of the area's drawing mode.
constexpr int kDrawPrices = 1;
constexpr int kDrawVolumes = 2;
constexpr int kDrawIndicatorPane = 4;

// The decimals a chart writes its prices with: 3 for an instrument whose
// decimals are not known, and no more than a double holds digits for, so
// that no instrument's decimals make a label or a hint longer than that.
inline constexpr int kMostShownDecimals = 18;
constexpr int ShownDecimals(int decimals)
{
    return decimals < 0 ? 3 : decimals > kMostShownDecimals ? kMostShownDecimals : decimals;
}

std::string BarTooltipText(const SStockChartPoint& bar, int drawMask, bool daily, int decimals, std::time_t barSeconds);

// The label of a value axis: price or volume, grouped by thousands; with
// combined axes a second line carries the value over to the other axis.
struct ValueAxeLabel {
    bool price = true;
    int decimals = 2;
    bool axesCombine = false;
    double ownMin = 0, ownMax = 1;
    double otherMin = 0, otherMax = 1;
};
std::string FormatValueAxeLabel(double value, const ValueAxeLabel& axe);
// The label of a time axis: "%H:%M" of the time, empty when not positive.
std::string FormatTimeAxeLabel(std::time_t time);

double SegmentDistance2(double a, double b, double c, double px, double py, double xlo, double xhi, double ylo,
                        double yhi);

// The screen mapping a line hit test works with.
struct LineGeometry {
    std::function<double(std::time_t)> timeToX;
    double priceMin = 0, priceMax = 1;
    int height = 1;
    bool drawsPrices = true;
    double Y(double price) const;
};

// Picks the line under (x, y): an exact hit wins at once, else the closest
// within 10 pixels (ties keep the earlier). Clears every visited line's
// selected flag and sets the winner's.
SChartLine* HitTestLines(const std::list<SChartLine*>& lines, const LineGeometry& geometry, int x, int y);
SChartLine* HitTestLines(std::list<SChartLine>& lines, const LineGeometry& geometry, int x, int y);
// What a press at (x, y) on the selected line drags: 2 the whole line, 3 the
// start point, 4 the end point (within 5 pixels of it).
int PressStateForLine(const SChartLine& line, const LineGeometry& geometry, int x, int y);

// Moves a dragged line: state 2 the whole line, 3 its start, 4 its end.
void MoveChartLine(SChartLine& line, std::time_t newStart, std::time_t newEnd, double priceDifference, int state);

// The bottom time axis's marks across a change of the chart's period: daily
// bars, which all open at the same hour, show no time marks, and the axis
// gets its divisions back when another period returns (5 when it had none).
struct TimeDivisionsState {
    int lastPeriod = -1;
    int saved = -1;
};
// The divisions to give the axis now that the chart shows `period`, with the
// axis holding `current`; nullopt when the period has not changed. A
// negative result is one the axis refuses (it keeps its own).
std::optional<int> TimeDivisionsFor(TimeDivisionsState& state, int period, int current);

// Wheel zoom of the bottom time axis of inner width `width`, around pointer x.
struct ZoomAxis : ChartTimeMapping {
    double width = 1;
    std::time_t min = 0, max = 0, totalMin = 0, totalMax = 0;
};
// Halves (zoomIn) or doubles the visible time around x, clamped to the total.
std::pair<std::time_t, std::time_t> WheelZoomRange(const ZoomAxis& axis, int pointerX, bool zoomIn);

// One pan step of the bottom time axis to pointer x; lastX moves to x when
// the step is taken. False when x has not moved or there is no room.
struct PanState {
    int lastX = 0;
    double span = 0;  // the visible part of the axis as a fraction, at the press
};
bool PanRange(const ZoomAxis& axis, PanState& pan, int x, std::pair<std::time_t, std::time_t>& range);

}  // namespace kestra::charts

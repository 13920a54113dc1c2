#pragma once

// The chart window's rules without a window: where the splitter bar and the
// two plots go, the zoom commands' new time ranges, the history limits of a
// period change, the key and table of the chart's instrument row and what
// closing an exporting chart does.

#include "terminal/charts/model/ChartTime.h"

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kestra::charts {

// ---- splitter

constexpr int kSplitterBarHeight = 3;

struct SplitterGeometry {
    int upperHeight = 0;  // the upper plot runs from 0
    int barTop = 0, barHeight = 0;
    int lowerTop = 0, lowerHeight = 0;
};
// The bar's top is trunc(splitPos x height); at exactly 1 the bar is empty
// at the bottom and the lower plot has no height.
SplitterGeometry SplitterLayout(int clientHeight, double splitPos);
bool SplitterBarContains(const SplitterGeometry& g, int y);
// The position after a drag step to y; unchanged when the client has no height.
double SplitPosAfterDrag(int y, int dragOffset, int clientHeight, double current);
// "Показать/скрыть индикатор": 1 becomes 0.6, anything else 1.
double ToggledSplitPos(double splitPos);

// ---- zoom commands of the bottom time axis

struct ZoomContext : ChartTimeMapping {
    int periodIndex = 0;
    int barCount = 1;
    double innerLeft = 0, innerRight = 0;  // the axis's inner pixel edges
    double a = 0, b = 0;                   // visible
    double A = 0, B = 0;                   // total
};
// Raises a to A and lowers b to B.
std::pair<double, double> ClampZoom(const ZoomContext& z, std::pair<double, double> range);
// Zoom in: the right half at the end, the left half at the start, else the
// middle half; nullopt at the minimum span.
std::optional<std::pair<double, double>> ZoomInRange(const ZoomContext& z);
// Zoom out: doubles the span to the left at the end, to the right at the
// start, else on both sides; clipped to the total.
std::pair<double, double> ZoomOutRange(const ZoomContext& z);
// The auto-scroll step after new data: the window slides right, keeping its
// width, when the last day's end plus one bar lies beyond it.
std::optional<std::pair<double, double>> AutoScrollRange(const ZoomContext& z, std::time_t lastDayEnd,
                                                         std::int64_t periodSeconds, bool autoTime);

// ---- period change

struct ChartHistoryRange {
    int periodIndex = 2;
    int rangeMode = 1;  // 0 the current day, 1 the last splitDays days, 2 timeBegin..timeEnd
    int splitDays = 31;
    std::time_t timeBegin = 0, timeEnd = 0;
};
struct PeriodChangePlan {
    bool proceed = false;
    bool ticksNotice = false;  // "only the current day" was shown
    bool finer = false;        // the new period is finer: older days are dropped
    ChartHistoryRange range;
};
// What a change to period n does to the history range; lastDayIsToday says
// whether the chart's last loaded day is today.
PeriodChangePlan PlanPeriodChange(const ChartHistoryRange& now, int n, bool lastDayIsToday);

// ---- the instrument row of the chart

enum class InstrumentTable { Securities, Derivatives, Forts };
struct InstrumentRowLookup {
    InstrumentTable table = InstrumentTable::Securities;
    std::string key;
};
// sourceTable: the name of the table the chart was opened from.
InstrumentRowLookup InstrumentRowKey(std::string_view board, std::string_view code, std::string_view sourceTable);
// The table a chart key's market suffix names ("^D" derivatives...).
std::string ChartSourceTableOfKey(std::string_view key);

// ---- closing an exporting chart

struct CloseExportDecision {
    bool stop = false;
    bool markStop = false;  // the main frame's export-stop mark is set
    bool touched = false;   // the mark was written (set or cleared)
};
// closeAction: 0 keep exporting, 1 stop, 2 ask (the question answers yes/no).
CloseExportDecision DecideCloseExport(bool exportActive, bool mainClosing, int closeAction,
                                      const std::function<bool()>& askStop);

}  // namespace kestra::charts

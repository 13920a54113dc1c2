#pragma once

// The chart area's background pass: background and its text, grid, price
// bars (bars, line or candles), volumes, indicator lines, SAR circles, the
// MACD histogram, pauses between days, day separators and the bid and offer
// lines, drawn with a QPainter onto the area's cached picture. The caller
// holds the chart lock; the pass also sets the value axes' ranges and records
// the time axis's pixel parts in the days.

#include "terminal/charts/ChartAreaRules.h"
#include "terminal/charts/RAxe.h"

#include <ctime>
#include <string>
#include <vector>

class QPainter;
class CIndicatorList;

namespace kestra::charts {

class CChartDays;

struct ChartRenderOptions {
    int chartType = 1;  // 0 bars, 1 line, 2 candles
    int drawMask = 255;
    bool grid = true;
    bool toolTipsOn = true;
    bool bkgrTextOn = true;
    std::string bkgrText;
    SChartColors colors;
    bool autoPrice = true;
    bool autoVol = true;
    bool daySeparators = true;
    bool showBidOffer = false;  // the first visible day's bid and offer lines
    int decimals = 2;
    int timeDivisions = 5;  // divisions of the time axes, for the grid
};

// One tooltip per drawn bar: its columns and text.
struct ChartTooltipTool {
    int left = 0, right = 0;
    std::string text;
};

struct ChartRenderResult {
    bool drawnBars = false;
    // The visible range moved out of the night: both time axes take it.
    bool snapped = false;
    std::time_t snappedMin = 0, snappedMax = 0;
    std::vector<ChartTooltipTool> tools;
    // The labels of the day separators drawn ("%d.%m", or "%m.%Y" for daily bars).
    std::vector<std::string> separatorLabels;
    // The segments drawn of the bid (0) and the offer (1) line.
    int quoteSegments[2] = {0, 0};
};

// Draws the background of a W x H area showing [t0, t1] of the bottom axis.
ChartRenderResult RenderChartBackground(QPainter& painter, int width, int height, CChartDays& days,
                                        const CIndicatorList* indicators, CRAxe& priceAxe, CRAxe& volumeAxe, double t0,
                                        double t1, const ChartRenderOptions& options);

// Pulls the ends of an intraday time range out of the night: a start before
// a day's first bar moves to half a bar before it, an end between two days
// moves back to the last bar of the earlier day. False when nothing moved.
bool SnapTimeRange(const CChartDays& days, std::time_t& t0, std::time_t& t1);

// The dotted grid: time divisions across, the price axis's marks down.
void DrawChartGrid(QPainter& painter, int width, int height, int timeDivisions, CRAxe& priceAxe, CRAxe& otherAxe);

}  // namespace kestra::charts

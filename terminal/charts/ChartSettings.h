#pragma once

// The appearance of a chart's two panes (upper prices, lower volumes or an
// indicator) and the chart's settings keys: saving and loading every key
// with its default and limit, and the lower pane following the upper one.
// The pane windows are built from this state.

#include "terminal/charts/ChartAreaRules.h"
#include "terminal/charts/ChartLimits.h"
#include "terminal/charts/RAxe.h"

#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct IniSection;

namespace kestra::charts {

class CChartData;

struct ChartPaneState {
    CRAxe axes[4];  // 0 left, 1 right, 2 top time, 3 bottom time
    bool axeVisible[4] = {true, true, true, true};
    int axeSize[4] = {40, 40, 30, 30};  // width of 0 and 1, height of 2 and 3
    bool volumeRight = true;            // volumes on axis 1, prices on axis 0
    bool bkgrTextOn = true;
    bool grid = true;
    bool toolTipsOn = true;
    bool toolTipActive = true;
    bool axesCombine = true;
    // The text drawn large behind the chart: the upper pane's shows the
    // instrument, the lower pane's stays empty.
    std::string bkgrText;
    int chartType = 1;
    int drawMask = 255;
    SChartColors colors;

    ChartPaneState();
    CRAxe& PriceAxe() { return axes[volumeRight ? 0 : 1]; }
    CRAxe& VolumeAxe() { return axes[volumeRight ? 1 : 0]; }
    const CRAxe& PriceAxe() const { return axes[volumeRight ? 0 : 1]; }
    const CRAxe& VolumeAxe() const { return axes[volumeRight ? 1 : 0]; }
    int& PriceAxeSize() { return axeSize[volumeRight ? 0 : 1]; }
    int& VolumeAxeSize() { return axeSize[volumeRight ? 1 : 0]; }
};

struct ChartPanes {
    ChartPaneState upper, lower;
    bool windowsCreated = true;  // the axis windows exist: sizes are saved and loaded
};

// Both areas take the colours and are drawn again.
void SetChartColors(ChartPanes& panes, const SChartColors& colors);
// Every axis of both panes takes the colours.
void SetAxeColors(ChartPanes& panes, const Colorref (&colors)[CRAxe::kColorCount]);
// The four axes of both panes take the font; the chart's font is that of the
// upper pane's axis 0 (saved as the window's "Fnt").
void SetAxeFont(ChartPanes& panes, const SLogFont& font);
SLogFont GetAxeFont(const ChartPanes& panes);
// The lower pane follows the upper one's layout; drawMode is its drawing mode.
void SyncLowerArea(ChartPanes& panes, int drawMode, bool autoPrice, bool autoVol);

// The ranges of every axis of both panes after a change of the chart's days;
// with reset the time axis shows everything again. `now` gives today's date.
void RecalcAxes(CChartData& chart, ChartPanes& panes, bool reset, std::time_t now);

void SaveChartSettings(CChartData& chart, const ChartPanes& panes, IniSection& values);
// Every stored number is read by the limits the chart's pages check it
// with; the words naming each stored value not taken (its default stands in)
// are returned.
std::vector<std::string> LoadChartSettings(CChartData& chart, ChartPanes& panes, const IniSection* values,
                                           const IniSection* fallback, std::string_view valuesName = {},
                                           std::string_view fallbackName = {});

}  // namespace kestra::charts

// What the pages of one chart window in the settings window ask of that
// window: its chart model, its two panes and their layout. The chart
// window's document implements it; a page finds it by casting the settings
// object.
#pragma once
#include "terminal/charts/ChartSettings.h"
#include "terminal/charts/model/ChartData.h"

#include <memory>

namespace kestra::settings {

class IChartPageDocument {
public:
    virtual ~IChartPageDocument() = default;
    virtual std::shared_ptr<charts::CChartData> ChartModel() = 0;
    // The panes' state; used under the chart lock.
    virtual charts::ChartPanes& ChartPanes() = 0;
    // Both plots lay out their axes and areas again.
    virtual void RecalcPlots() = 0;
    // The window lays out its two plots again by the chart's split values.
    virtual void RecalcViewLayout() = 0;
    // Both chart areas are drawn again from scratch.
    virtual void RedrawAreas() = 0;
};

// What the "Формат" and "Шрифт и цвет" pages of a chart window ask of it
// besides: the window's look applied, its plots drawn and its time axis
// zoomed. The chart window's document implements it beside the above.
class IChartLookWindow {
public:
    virtual ~IChartLookWindow() = default;
    // Both plots and the window lay out again from the panes' state and
    // draw from scratch.
    virtual void ApplyLook() = 0;
    // Both plots draw again; with `modified` their cached backgrounds too.
    virtual void RedrawPlots(bool modified) = 0;
    // The time axis shows the current day (true) or the whole chart.
    virtual void ZoomChart(bool today) = 0;
};

}  // namespace kestra::settings

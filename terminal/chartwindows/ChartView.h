// The view of a chart window: the upper plot (prices and volumes) and the
// lower plot (an indicator pane) with the splitter bar between them; the
// model's change notice with auto-scroll and the last-price marker; the
// period, zoom and drawing-tool commands and the order and quote commands
// of the chart's instrument.
#pragma once
#include <memory>

#include "platform/ui/Document.h"
#include "platform/ui/MenuDef.h"
#include "terminal/charts/ChartArea.h"
#include "terminal/charts/ChartPlot.h"
#include "terminal/charts/ChartViewRules.h"

namespace kestra::platform {
class MessageTarget;
}
namespace kestra::ui {
class MessageSink;
}
class CTRow;

namespace kestra::chartwindows {

class CChartDoc;

// Commands of the view.
inline constexpr unsigned kPeriodCommands[7] = {33024, 33025, 33020, 33021, 33022, 33018, 33123};
inline constexpr unsigned ID_CHART_CHOOSE_PERIOD = 33027;
inline constexpr unsigned ID_CHART_POINTER = 32998;
inline constexpr unsigned ID_CHART_HORIZONTALS = 33003;
inline constexpr unsigned ID_CHART_VERTICALS = 33002;
inline constexpr unsigned ID_CHART_LINES = 33001;
inline constexpr unsigned ID_CHART_FIBONACCI = 33004;
inline constexpr unsigned ID_CHART_FIB_LINES = 33257;
inline constexpr unsigned ID_CHART_FIB_ARCS = 33259;
inline constexpr unsigned ID_CHART_FIB_FAN = 33260;
inline constexpr unsigned ID_CHART_DELETE_ALL = 33009;
inline constexpr unsigned ID_CHART_DELETE_SELECTED = 33011;
inline constexpr unsigned ID_CHART_ZOOM_IN = 33006;
inline constexpr unsigned ID_CHART_ZOOM_OUT = 33007;
inline constexpr unsigned ID_CHART_WHOLE = 33008;
inline constexpr unsigned ID_CHART_TODAY = 33125;
inline constexpr unsigned ID_CHART_AUTOSCROLL = 33140;
inline constexpr unsigned ID_CHART_DAY_SEPARATORS = 33142;
inline constexpr unsigned ID_CHART_INDICATOR_PANE = 33032;
inline constexpr unsigned ID_CHART_PLACEHOLDERS = 33190;
inline constexpr unsigned ID_CHART_SHOW_QUOTES = 33074;
inline constexpr unsigned ID_CHART_CLOSE = 32818;
inline constexpr unsigned kChartOrderCommands[9] = {32980, 32982, 32983, 32981, 32918, 32907, 33063, 33242, 32975};

// The pop-up menus of the view.
ui::MenuDef ChartPeriodMenu();     // "POPUP_CHART_DELTA"
ui::MenuDef ChartFibonacciMenu();  // "POPUP_CHART_FIBONACCI"

class CChartView : public ui::View {
    Q_OBJECT
public:
    CChartView();
    ~CChartView() override;

    CChartDoc* GetChartDoc() const;
    // Where the chart model posts its change notice.
    std::shared_ptr<platform::MessageTarget> Target() const;

    void OnInitialUpdate() override;
    // The panes' look changed (settings loaded): lay out and draw again.
    void ApplyLook();
    void SetChartType(int type);
    // Both plots draw again; with `modified` their backgrounds too.
    void RedrawPlots(bool modified);
    // The document closes: no more notices reach the model's panes.
    void DetachChart();

    // The chart model changed (its notice): auto-scroll, axes, marker, repaint.
    void OnModelChanged();
    void ChangePeriod(int index);
    // One of the zoom commands (zoom in, out, whole chart, current day).
    void Zoom(unsigned command);
    void RecalcLayout();
    // The instrument's row for the order and quote commands; the caller
    // holds the row set's lock; null when absent.
    const CTRow* FindInstrumentRow(std::string* tableName = nullptr) const;

    charts::CRChartPlot* UpperPlot() const { return upper_; }
    charts::CRChartPlot* LowerPlot() const { return lower_; }
    charts::CChartArea* UpperArea() const { return upperArea_; }
    charts::CChartArea* LowerArea() const { return lowerArea_; }
    charts::SplitterGeometry Splitter() const;

protected:
    void resizeEvent(QResizeEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void RegisterCommands();
    void CreatePlots();
    charts::ZoomContext ZoomFor(charts::CRAxe& bottom);
    void ApplyZoom(std::pair<double, double> range);
    void AutoScrollStep();
    void OrderCommand(unsigned command);
    void ShowQuotes();
    void TogglePlaceholders();
    double SplitPos() const;

    ui::MessageSink* sink_ = nullptr;
    charts::CRChartPlot* upper_ = nullptr;
    charts::CRChartPlot* lower_ = nullptr;
    charts::CChartArea* upperArea_ = nullptr;
    charts::CChartArea* lowerArea_ = nullptr;
    bool dragging_ = false;
    int dragOffset_ = 0;
    bool detached_ = false;
};

}  // namespace kestra::chartwindows

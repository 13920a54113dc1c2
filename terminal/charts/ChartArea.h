#pragma once

// The drawing surface of one chart pane: the chart's bars, volumes and
// indicators as the cached background, the cross-hair and the user's lines
// as the foreground, and the mouse, wheel and keys that pan, zoom, draw,
// select, move, duplicate and delete lines. The two areas of a chart window
// are partners: their time axes move together and they share the lines.

#include "terminal/charts/ChartAreaRules.h"
#include "terminal/charts/ChartPlot.h"
#include "terminal/charts/ChartRender.h"

#include <ctime>
#include <list>
#include <memory>

namespace kestra::charts {

class CChartData;

// What both areas of one chart window share: the chart, the lines the user
// drew (with the levels of a retracement) and the cross-hair.
struct ChartAreaShared {
    CChartData* chart = nullptr;
    // A list, so that a line keeps its address (the selection and the axis
    // labels point at it) while others come and go.
    std::list<SChartLine> lines;      // front = newest
    std::list<SChartLine> fibLevels;  // a level's start price is its value
    double cursorPrice = 0;
    std::time_t cursorTime = 0;
    bool crossHair = false;
    bool shiftHeld = false;

    ChartAreaShared() = default;
    ChartAreaShared(const ChartAreaShared&) = delete;
    ChartAreaShared& operator=(const ChartAreaShared&) = delete;
    void FreeLines();
    // The key of the cursor's value label on the price axis.
    const void* CursorKey() const { return &cursorPrice; }
};

class CChartArea : public CRChartArea {
    Q_OBJECT
public:
    CChartArea(ChartAreaShared& shared, ChartPaneState& pane, QWidget* parent = nullptr);
    ~CChartArea() override;

    void SetPartner(CChartArea* partner) { partner_ = partner; }
    CChartArea* Partner() const { return partner_; }

    // 0 pointer, 1 horizontal, 2 vertical, 3 trend, 4 retracement, 5 arcs, 6
    // fan. The bars' tooltips show only with the pointer: a drawing tool
    // switches them off and the pointer back on.
    void SetTool(int tool);
    int GetTool() const { return tool_; }
    bool ToolTipsActive() const { return pane_.toolTipActive; }
    int MouseState() const { return mouseState_; }
    void SetChartType(int type);
    int GetChartType() const { return pane_.chartType; }
    void SetGrid(bool on);
    bool GetGrid() const { return pane_.grid; }

    SChartLine* SelectedLine() const { return selectedLine_; }
    bool HasSelectedLine() const { return selectedLine_ != nullptr; }
    bool HasLines() const { return !shared_.lines.empty(); }
    bool HasFibLevels() const { return !shared_.fibLevels.empty(); }
    void SelectLine(SChartLine* line);
    SChartLine* NewHorizontalLine(double price);
    SChartLine* NewVerticalLine(std::time_t time);
    void DeleteSelectedLines();
    void ClearLines(bool redraw);
    void EndCursor();

    // Conversions of the visible picture (under the chart lock).
    double PriceAtY(int y);
    int YAtPrice(double price);
    std::time_t TimeAtX(int x);
    // The label of an axis of this pane's plot.
    std::string FormatAxeValue(double value, int index);
    // Both areas draw again (the background only when marked modified).
    void RedrawBoth();

    void OnAxeRangeChanged(double min, double max, int index) override;

    // The mouse, wheel and keys as the window delivers them, in area pixels.
    void PressAt(int x, int y);
    void MoveTo(int x, int y, bool leftOnly);
    void ReleaseAt(int x, int y);
    void DoubleClickAt();
    void Wheel(int delta);
    void Pan(int x);
    void KeyDown(int key);
    void KeyUp(int key);

    // The tooltip text of the bar under x; empty when none.
    std::string ToolTipAt(int x) const;
    // What the area shows when the mouse rests at x: the bar's tooltip while
    // tooltips are on and active, else nothing.
    std::string ShownToolTipAt(int x) const;
    const ChartRenderResult& LastRender() const { return lastRender_; }

protected:
    void DrawBackground(QPainter& p, int w, int h) override;
    void DrawForeground(QPainter& p, int w, int h) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    bool event(QEvent*) override;

private:
    bool HasDays() const;
    LineGeometry Geometry();
    ZoomAxis BottomZoomAxis();
    CRAxe& PriceAxe() { return pane_.PriceAxe(); }
    void RequestBottomRange(std::pair<std::time_t, std::time_t> range);
    void SetLevelLabels(const SChartLine& retracement);
    // The retracement's levels go, with their labels on the price axis.
    void DropFibLevels();

    ChartAreaShared& shared_;
    ChartPaneState& pane_;
    CChartArea* partner_ = nullptr;
    int tool_ = 0;
    int mouseState_ = 0;
    SChartLine* selectedLine_ = nullptr;
    SChartLine newLine_;
    bool fibLevelsShown_ = false;
    int lastMouseX_ = 0, lastMouseY_ = 0;
    PanState pan_;
    TimeDivisionsState timeDivisions_;
    ChartRenderResult lastRender_;
};

}  // namespace kestra::charts

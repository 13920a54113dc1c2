#pragma once

// The windows of one chart pane: the plot (a container), its four axis strips
// and its drawing area. The axes paint and handle the mouse from the pane's
// CRAxe state; the area keeps its expensive background in a cached picture
// and draws the cheap foreground over a copy of it at every paint.

#include "terminal/charts/ChartSettings.h"
#include "terminal/charts/RAxe.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

namespace kestra::charts {

class CRChartPlot;

// Window ids of the pane's children (object names "100".."103", "105").
constexpr int kAxeWindowId = 100;
constexpr int kAreaWindowId = 105;

// The Qt font of a logical font of the axes.
QFont AxeQtFont(const SLogFont& font);

// Where the thumb of an axis's scroll strip lies, from the strip's start.
struct ThumbSpan {
    int start = 0, end = 0;
};
ThumbSpan AxeThumb(const CRAxe& axe, int stripLength);

class CRAxeWnd : public QWidget {
    Q_OBJECT
public:
    CRAxeWnd(CRAxe& axe, int index, QWidget* parent);
    CRAxe& Axe() { return axe_; }
    int Index() const { return index_; }
    // The drag bookkeeping's pointer moves to (x, y) (a selection or the thumb).
    void Track(int x, int y);
    // The font the labels are drawn in: the axis's.
    QFont LabelFont() const;
    // The font and the texts of the last paint (mark labels, value labels, the marker).
    const QFont& PaintedFont() const { return paintedFont_; }
    const std::vector<std::string>& LastLabels() const { return labels_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

private:
    void Paint(QPainter& p);
    int AlongAxis(int x, int y) const;
    CRAxe& axe_;
    int index_;
    QFont paintedFont_;
    std::vector<std::string> labels_;
};

class CRChartArea : public QWidget {
    Q_OBJECT
public:
    explicit CRChartArea(QWidget* parent = nullptr);

    void SetPlot(CRChartPlot* plot) { plot_ = plot; }
    CRChartPlot* GetPlot() const { return plot_; }
    void SetModified(bool flag) { modified_ = flag; }
    bool IsModified() const { return modified_; }
    // Repaints (the cached background stays unless modified); false without a plot.
    bool Redraw();
    // An axis asked for a range: set it and draw the background again.
    virtual void OnAxeRangeChanged(double min, double max, int index);
    // The picture of the last paint's cached background.
    const QPixmap& Background() const { return backgroundCache_; }

    int priceAxeIndex = 1;
    QColor emptyColor{157, 157, 157};

protected:
    virtual void BeforePaint() {}
    virtual void DrawForeground(QPainter&, int, int) {}
    virtual void DrawBackground(QPainter& p, int w, int h);
    // The dotted grid: time divisions across, the price axis's marks down.
    void DrawGrid(QPainter& p, int w, int h);
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    CRChartPlot* plot_ = nullptr;
    bool modified_ = true;
    QPixmap backgroundCache_;
};

class CRChartPlot : public QWidget {
    Q_OBJECT
public:
    // The axes are the pane's; the plot lays out and paints them.
    CRChartPlot(ChartPaneState& pane, QWidget* parent);

    // Makes the axis windows and takes the area in; false without an area.
    bool Create(CRChartArea* area);
    bool IsCreated() const { return created_; }
    CRChartArea* GetArea() const { return area_; }
    CRAxe* GetAxe(int index);
    CRAxeWnd* GetAxeWnd(int index) const { return index >= 0 && index < 4 ? axes_[index] : nullptr; }
    ChartPaneState& Pane() { return pane_; }
    bool IsAxeVisible(int index) const { return index >= 0 && index < 4 && pane_.axeVisible[index]; }
    void ShowAxe(int index, bool show);
    void SetEvenGrid(bool on) { evenGrid_ = on; }
    bool GetEvenGrid() const { return evenGrid_; }
    void RecalcLayout();
    void RedrawAll();
    // Every axis formats its labels through the function, with its own index.
    void SetAxesFormatter(std::function<std::string(double, int)> format);
    // The range callback of the plot's axes: 666 repaints the area, any
    // other code is an axis index whose range the area takes. Returns 0.
    int OnAxeRangeRequest(double min, double max, int code);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    ChartPaneState& pane_;
    CRAxeWnd* axes_[4] = {};
    CRChartArea* area_ = nullptr;
    bool created_ = false;
    bool evenGrid_ = false;
};

}  // namespace kestra::charts

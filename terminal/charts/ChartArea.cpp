/*
 * Draws one pane of a price chart and turns mouse, wheel and key input into changes of its lines
 * and visible range. DrawBackground renders the chart and keeps the result for tooltips;
 * DrawForeground adds lines and cross-hair. A press sets mouseState_ (0 idle, 1 drawing a line, 2
 * to 4 moving one, 5 panning), moves act on it and the release ends it. A partner pane shares the
 * lines and cross-hair, and OnAxeRangeChanged passes ranges to it. Line addresses serve as
 * selection and as keys of axis labels, so labels must be erased before their lines.
 */
#include "terminal/charts/ChartArea.h"

#include "platform/Saturate.h"

#include "platform/ui/GridModel.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartPeriods.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include "platform/ui/QtConvert.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace kestra::charts {

namespace {

using kestra::ui::QColorOf;

// Line types as stored in SChartLine; the others drawn here are 0 horizontal, 1 vertical, 4 arcs
// and 5 rays. A drawing tool's number is the type plus one, so tool 4 makes a retracement.
constexpr int kRetracement = 3;
constexpr int kTrend = 2;

// Marks an end of a selected line with a small square. The painter is saved and restored because
// DrawForeground goes on drawing with the line's own pen.
void DrawBump(QPainter& p, int x, int y)
{
    p.save();
    p.setPen(QPen(Qt::gray, 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(x - 4, y - 4, 7, 7);
    p.restore();
}

}  // namespace

// Does not touch the axes' valueLabels, which use the addresses of these elements as keys;
// ClearLines erases those first, while the lists can still be walked.
void ChartAreaShared::FreeLines()
{
    lines.clear();
    fibLevels.clear();
}

CChartArea::CChartArea(ChartAreaShared& shared, ChartPaneState& pane, QWidget* parent)
    : CRChartArea(parent), shared_(shared), pane_(pane)
{
    // Axes 0 and 1 carry values, 2 and 3 time. With the volume on the right the price has axis 0,
    // otherwise axis 1.
    priceAxeIndex = pane_.volumeRight ? 0 : 1;
    // Moves must arrive with no button down too: the cross-hair follows them, and Wheel zooms
    // around the last pointer position.
    setMouseTracking(true);
}

CChartArea::~CChartArea() = default;

// False also without a chart, so code behind this test may dereference shared_.chart.
bool CChartArea::HasDays() const
{
    return shared_.chart && shared_.chart->WithDays([](CChartDays& d) { return d.GetDayCount() > 0; });
}

void CChartArea::SetTool(int tool)
{
    if (tool == tool_) return;
    tool_ = tool;
    // Tooltips belong to the plain pointer mode, tool 0; one already on screen is hidden when a
    // drawing tool is picked.
    pane_.toolTipActive = tool == 0;
    if (tool != 0) QToolTip::hideText();
}

void CChartArea::SetChartType(int type)
{
    pane_.chartType = type;
    SetModified(true);
    Redraw();
}

void CChartArea::SetGrid(bool on)
{
    pane_.grid = on;
    SetModified(true);
}

void CChartArea::RedrawBoth()
{
    Redraw();
    if (partner_) partner_->Redraw();
}

// The charts:: prefix here and in YAtPrice is needed, as the bare name would find the method
// itself. A height of 0 counts as 1 pixel.
double CChartArea::PriceAtY(int y)
{
    const CRAxe& a = PriceAxe();
    return charts::PriceAtY(y, a.GetMin(), a.GetMax(), std::max(height(), 1));
}

int CChartArea::YAtPrice(double price)
{
    const CRAxe& a = PriceAxe();
    return charts::YAtPrice(price, a.GetMin(), a.GetMax(), std::max(height(), 1));
}

std::time_t CChartArea::TimeAtX(int x)
{
    if (!shared_.chart) return 0;
    return shared_.chart->WithDays([x](CChartDays& days) { return days.XToTime(x); });
}

std::string CChartArea::FormatAxeValue(double value, int index)
{
    // For a time axis the value handed in is a pixel x, which TimeAtX turns into a time; for axes
    // 0 and 1 it is already a price or a volume.
    if (index >= 2) return FormatTimeAxeLabel(TimeAtX(static_cast<int>(value)));
    const int priceIndex = pane_.volumeRight ? 0 : 1;
    const CRAxe& own = pane_.axes[index];
    const CRAxe& other = pane_.axes[index == 0 ? 1 : 0];
    ValueAxeLabel label;
    label.price = index == priceIndex;
    label.decimals = shared_.chart ? shared_.chart->GetPriceDecimals() : 2;
    label.axesCombine = pane_.axesCombine;
    label.ownMin = own.GetMin();
    label.ownMax = own.GetMax();
    label.otherMin = other.GetMin();
    label.otherMax = other.GetMax();
    return FormatValueAxeLabel(value, label);
}

void CChartArea::DrawBackground(QPainter& p, int w, int h)
{
    // Read again at each paint, because the pane's volumeRight may have changed since
    // construction.
    priceAxeIndex = pane_.volumeRight ? 0 : 1;
    if (!shared_.chart) {
        p.fillRect(0, 0, w, h, QColorOf(pane_.colors[4]));
        return;
    }
    CChartData& chart = *shared_.chart;
    ChartRenderOptions o;
    o.chartType = pane_.chartType;
    o.drawMask = pane_.drawMask;
    o.grid = pane_.grid;
    o.toolTipsOn = pane_.toolTipsOn;
    o.bkgrTextOn = pane_.bkgrTextOn;
    o.bkgrText = pane_.bkgrText;
    o.colors = pane_.colors;
    o.autoPrice = chart.view.autoPrice;
    o.autoVol = chart.view.autoVol;
    o.daySeparators = chart.view.daySeparators;
    o.showBidOffer = chart.view.showBidOffer;
    o.decimals = ShownDecimals(chart.GetPriceDecimals());
    CRAxe& bottom = pane_.axes[3];
    // Held for the whole rendering. Where both are needed, this class takes the chart lock before
    // it enters WithDays; keep that order.
    std::lock_guard lock(chart.ChartLock());
    chart.WithDays([&](CChartDays& days) {
        if (days.GetDayCount() > 0)
            if (const std::optional<int> n = TimeDivisionsFor(timeDivisions_, days.GetPeriod(), bottom.GetDivisions()))
                bottom.SetDivisions(*n);
        // The grid's vertical lines follow the top time axis's divisions.
        o.timeDivisions = pane_.axes[2].GetDivisions();
        pane_.axes[2].timeScale = &days;
        pane_.axes[3].timeScale = &days;
        lastRender_ = RenderChartBackground(p, w, h, days, &chart.GetIndicators(), pane_.PriceAxe(), pane_.VolumeAxe(),
                                            bottom.GetMin(), bottom.GetMax(), o);
    });
    // When the renderer reports snapped limits, both time axes take them over, so that their
    // labels match the picture. This goes through SetRange, not through the RequestRange that user
    // gestures use.
    if (lastRender_.snapped) {
        pane_.axes[2].SetRange(static_cast<double>(lastRender_.snappedMin),
                               static_cast<double>(lastRender_.snappedMax));
        bottom.SetRange(static_cast<double>(lastRender_.snappedMin), static_cast<double>(lastRender_.snappedMax));
    }
    // The axis windows are told to repaint last, when ranges and divisions are final for this
    // paint.
    if (CRChartPlot* plot = GetPlot())
        for (int i = 0; i < 4; ++i)
            if (CRAxeWnd* axe = plot->GetAxeWnd(i)) axe->update();
}

// Strips include their left edge but not the right one: with strips 10 to 20 and 20 to 30, x = 20
// belongs to the second. They are those of the last DrawBackground.
std::string CChartArea::ToolTipAt(int x) const
{
    for (const ChartTooltipTool& tool : lastRender_.tools)
        if (x >= tool.left && x < tool.right) return tool.text;
    return {};
}

std::string CChartArea::ShownToolTipAt(int x) const
{
    // toolTipsOn is the pane's setting; toolTipActive is the switch that SetTool turns off while a
    // drawing tool is chosen.
    return pane_.toolTipsOn && pane_.toolTipActive ? ToolTipAt(x) : std::string();
}

bool CChartArea::event(QEvent* e)
{
    if (e->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(e);
        const std::string text = ShownToolTipAt(help->pos().x());
        if (text.empty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), ui::FromCp1251(text), this);
        // Counts as handled even when there is no text, so Qt does not offer the event to the
        // parent widget.
        return true;
    }
    return CRChartArea::event(e);
}

// Collects the scales that HitTestLines and PressStateForLine measure with. timeToX holds a plain
// copy of the chart pointer and asks the days at each call, so the result is for use while the
// chart exists, as in PressAt under the chart lock.
LineGeometry CChartArea::Geometry()
{
    LineGeometry g;
    CChartData* chart = shared_.chart;
    g.timeToX = [chart](std::time_t t) {
        return chart ? chart->WithDays([t](CChartDays& d) { return d.TimeToX(t); }) : 0.0;
    };
    g.priceMin = PriceAxe().GetMin();
    g.priceMax = PriceAxe().GetMax();
    g.height = std::max(height(), 1);
    g.drawsPrices = (pane_.drawMask & kDrawPrices) != 0;
    return g;
}

void CChartArea::DrawForeground(QPainter& p, int W, int H)
{
    if (!shared_.chart) return;
    std::lock_guard lock(shared_.chart->ChartLock());
    // The line being drawn shows before the others, as the newest.
    std::vector<const SChartLine*> shown;
    if (mouseState_ == 1) shown.push_back(&newLine_);
    for (const SChartLine& line : shared_.lines)
        shown.push_back(&line);
    if (shown.empty() && !shared_.crossHair) return;
    CRAxe& bottom = pane_.axes[3];
    // Widened to whole seconds: 100.4 to 200.2 becomes 100 to 201, so a line on the very edge
    // still counts as inside.
    const std::time_t t0 = TruncToInt64(std::floor(bottom.GetMin()));
    const std::time_t t1 = TruncToInt64(std::ceil(bottom.GetMax()));
    shared_.chart->WithDays([&](CChartDays& days) {
        // Unless a bar is found for both ends of the range, neither lines nor cross-hair are
        // drawn.
        if (days.FindBar(t0, false).IsNull() || days.FindBar(t1, true).IsNull()) return;
        const double pmin = PriceAxe().GetMin(), pmax = PriceAxe().GetMax();
        // Price to pixel, with pmin at the bottom and pmax at 0. For a range of 10 to 20 and H =
        // 200, price 15 gives 5 * -20 + 200 = 100.
        auto y = [&](double price) { return (price - pmin) * (-H / (pmax - pmin)) + H; };
        const bool prices = (pane_.drawMask & kDrawPrices) != 0;
        const SChartColors& c = pane_.colors;
        p.setFont(AxeQtFont(pane_.axes[0].font));
        if (shared_.crossHair) {
            p.setPen(QPen(QColorOf(c[1]), 1));
            // A cursor price or time outside this pane's range puts its line at pixel 0, the top
            // or left edge.
            const double cy = shared_.cursorPrice >= pmin && shared_.cursorPrice <= pmax ? y(shared_.cursorPrice) : 0;
            p.drawLine(QPointF(0, cy), QPointF(W, cy));
            bool outside = false;
            const double cx = shared_.cursorTime >= t0 && shared_.cursorTime <= t1
                                  ? days.TimeToPixel(shared_.cursorTime, outside)
                                  : 0;
            p.drawLine(QPointF(cx, 0), QPointF(cx, H));
        }
        for (const SChartLine* line : shown) {
            const int width = line->selected ? 2 : 1;
            if (line->type == 0) {
                // A horizontal line is tied to a price, so a pane that draws no prices skips it,
                // as it does types 2 and up below. A vertical line is shown in either kind of
                // pane.
                if (!prices || line->startPrice < pmin || line->startPrice > pmax) continue;
                p.setPen(QPen(QColorOf(c[6]), width));
                p.drawLine(QPointF(0, y(line->startPrice)), QPointF(W, y(line->startPrice)));
                continue;
            }
            if (line->type == 1) {
                if (line->startTime < t0 || line->startTime > t1) continue;
                p.setPen(QPen(QColorOf(c[7]), width));
                const double x = days.TimeToX(line->startTime);
                p.drawLine(QPointF(x, 0), QPointF(x, H));
                continue;
            }
            if (!prices) continue;
            // A trend line with both ends beyond the same side cannot cross the picture. Types 3
            // to 5 are not tested this way, for their levels, arcs or rays can be visible when the
            // end points are not.
            if (line->type == kTrend) {
                const bool before = line->startTime < t0 && line->endTime < t0;
                const bool after = line->startTime > t1 && line->endTime > t1;
                const bool below = line->startPrice < pmin && line->endPrice < pmin;
                const bool above = line->startPrice > pmax && line->endPrice > pmax;
                if (before || after || below || above) continue;
            }
            p.setPen(QPen(QColorOf(c[8]), width));
            const QPointF a(days.TimeToX(line->startTime), y(line->startPrice));
            const QPointF b(days.TimeToX(line->endTime), y(line->endPrice));
            if (line->selected) {
                DrawBump(p, PixelOf(a.x()), PixelOf(a.y()));
                DrawBump(p, PixelOf(b.x()), PixelOf(b.y()));
            }
            // A retracement has its diagonal drawn only if drawDiagonal is set, as PressAt does
            // for tool 4; otherwise just the levels appear.
            if (line->type != kRetracement || line->drawDiagonal) {
                // As far as it comes near the picture: its ends may lie far off.
                double ax = a.x(), ay = a.y(), bx = b.x(), by = b.y();
                if (ClipToFar(ax, ay, bx, by)) p.drawLine(QPointF(ax, ay), QPointF(bx, by));
            }
            if (line->type == kRetracement) {
                // Levels are computed from the left end to the right one, whichever was placed
                // first. At equal x the start counts as left.
                const bool startLeft = !(b.x() < a.x());
                const double left = startLeft ? a.y() : b.y(), right = startLeft ? b.y() : a.y();
                const std::vector<double> levels = FibonacciLevels(left, right);
                const int fontHeight = QFontMetrics(p.font()).height();
                for (std::size_t i = 0; i < levels.size(); ++i) {
                    p.drawLine(QPointF(0, levels[i]), QPointF(W, levels[i]));
                    char text[32];
                    std::snprintf(text, sizeof text, "%.1f%%", kFibonacciPercents[i]);
                    // Estimates the text width as 0.8 of the font height per character: height 10
                    // and "38.2%" give 10 * 5 * 0.8 = 40, so the text starts at W - 40. Its
                    // baseline lies at level - 13 + 10, 3 pixels above the line.
                    const int tx = W - static_cast<int>(fontHeight * std::strlen(text) * 0.8);
                    p.drawText(QPointF(tx, levels[i] - static_cast<int>(std::abs(fontHeight * 1.3)) + fontHeight),
                               QString::fromLatin1(text));
                }
            } else if (line->type == 4) {
                // The arcs are centred on the end point and their radii are shares of the distance
                // to the start: 30 across and 40 down give r0 = 50 and radii 11, 19 and 25.
                const double r0 = std::trunc(std::hypot(b.x() - a.x(), b.y() - a.y()));
                // Qt counts arc angles in sixteenths of a degree, anticlockwise from three
                // o'clock, so start 0 gives the upper half and 180 * 16 the lower. The half facing
                // the start point is drawn.
                const bool upper = a.y() < b.y();
                for (double level : {23.6, 38.2, 50.0}) {
                    const double r = std::trunc(r0 * level / 100);
                    const QRectF box(b.x() - r, b.y() - r, 2 * r, 2 * r);
                    p.drawArc(box, upper ? 0 : 180 * 16, 180 * 16);
                }
            } else if (line->type == 5 && a.x() != b.x()) {
                // Rays leave the start point, pass the levels at the end point's x and go on to
                // the edge on that side. From (10, 100) through (60, 50) the slope is -50 / 50 =
                // -1, so at edge 110 the ray is at y = 0. Equal x is excluded by the condition, as
                // the slope divides by the difference.
                const std::vector<double> levels = FibonacciLevels(b.y(), a.y());
                bool outside = false;
                const double edge = a.x() >= b.x() ? days.TimeToPixel(t0, outside) : days.TimeToPixel(t1, outside);
                for (int i : {2, 3, 4}) {
                    const double slope = (levels[i] - a.y()) / (b.x() - a.x());
                    p.drawLine(a, QPointF(edge, a.y() + slope * (edge - a.x())));
                }
            }
        }
    });
}

// ---- lines

void CChartArea::SelectLine(SChartLine* line)
{
    // A null line leaves the selection as it is. The partner's pointer is not touched here;
    // ReleaseAt and KeyDown set it themselves.
    if (!line) return;
    if (selectedLine_) selectedLine_->selected = 0;
    line->selected = 1;
    selectedLine_ = line;
}

SChartLine* CChartArea::NewHorizontalLine(double price)
{
    // Goes to the front, as the newest. The address is kept as label key and selection, so the
    // container must not move its elements.
    SChartLine& line = shared_.lines.emplace_front();
    line.type = 0;
    line.startPrice = line.endPrice = price;
    PriceAxe().valueLabels[&line] = price;
    if (CRChartPlot* plot = GetPlot()) plot->RedrawAll();
    return &line;
}

// Gets no price label, as it stands for a time alone.
SChartLine* CChartArea::NewVerticalLine(std::time_t time)
{
    SChartLine& line = shared_.lines.emplace_front();
    line.type = 1;
    line.startTime = line.endTime = time;
    return &line;
}

void CChartArea::DeleteSelectedLines()
{
    // This pane's pointer decides whether anything happens at all, but what is deleted goes by the
    // selected flags in the shared list.
    if (!selectedLine_) return;
    std::lock_guard lock(shared_.chart->ChartLock());
    for (auto it = shared_.lines.begin(); it != shared_.lines.end();) {
        SChartLine& line = *it;
        if (!line.selected) {
            ++it;
            continue;
        }
        PriceAxe().valueLabels.erase(&line);
        // There is one set of level labels for the chart, not one for each retracement, so
        // deleting a retracement clears the whole set.
        if (line.type == kRetracement) {
            DropFibLevels();
            fibLevelsShown_ = false;
        }
        it = shared_.lines.erase(it);
    }
    // Both panes may point to a line that was just freed.
    selectedLine_ = nullptr;
    if (partner_) partner_->selectedLine_ = nullptr;
    if (CRChartPlot* plot = GetPlot()) plot->RedrawAll();
    RedrawBoth();
}

void CChartArea::ClearLines(bool redraw)
{
    // Labels go while the lines, whose addresses are their keys, still exist. With redraw false
    // the labels and the picture are left as they are, and only the lists, selections and flag are
    // reset.
    if (redraw) {
        for (const SChartLine& line : shared_.lines)
            PriceAxe().valueLabels.erase(&line);
        for (const SChartLine& level : shared_.fibLevels)
            PriceAxe().valueLabels.erase(&level);
    }
    shared_.FreeLines();
    selectedLine_ = nullptr;
    if (partner_) partner_->selectedLine_ = nullptr;
    fibLevelsShown_ = false;
    if (redraw) {
        if (CRChartPlot* plot = GetPlot()) plot->RedrawAll();
        RedrawBoth();
    }
}

void CChartArea::EndCursor()
{
    shared_.crossHair = false;
    PriceAxe().valueLabels.erase(shared_.CursorKey());
    if (CRChartPlot* plot = GetPlot())
        if (CRAxeWnd* axe = plot->GetAxeWnd(pane_.volumeRight ? 0 : 1)) axe->update();
    shared_.cursorPrice = 0;
    shared_.cursorTime = 0;
    RedrawBoth();
}

void CChartArea::SetLevelLabels(const SChartLine& retracement)
{
    const double lo = std::min(retracement.startPrice, retracement.endPrice);
    const double hi = std::max(retracement.startPrice, retracement.endPrice);
    const std::vector<double> levels = FibonacciLevels(lo, hi);
    std::size_t i = 0;
    // The existing elements get new values, so their addresses, and with them the label keys, stay
    // the same during a drag. Elements beyond the number of levels are left alone.
    for (SChartLine& level : shared_.fibLevels) {
        if (i >= levels.size()) break;
        level.startPrice = levels[i++];
        PriceAxe().valueLabels[&level] = level.startPrice;
    }
}

void CChartArea::DropFibLevels()
{
    for (const SChartLine& level : shared_.fibLevels)
        PriceAxe().valueLabels.erase(&level);
    shared_.fibLevels.clear();
}

// ---- mouse and keys

void CChartArea::PressAt(int x, int y)
{
    if (!HasDays()) return;
    QToolTip::hideText();
    std::lock_guard lock(shared_.chart->ChartLock());
    switch (tool_) {
    case 0:
        // A hit becomes the selection of both panes; a miss starts a pan. The pan's span is a
        // difference of TimeToFraction values, not a number of seconds.
        selectedLine_ = HitTestLines(shared_.lines, Geometry(), x, y);
        if (partner_) partner_->selectedLine_ = selectedLine_;
        if (!selectedLine_) {
            CRAxe& bottom = pane_.axes[3];
            pan_.lastX = x;
            shared_.chart->WithDays([&](CChartDays& days) {
                bool outside = false;
                pan_.span = days.TimeToFraction(TruncToInt64(bottom.GetMax()), outside) -
                            days.TimeToFraction(TruncToInt64(bottom.GetMin()), outside);
            });
            mouseState_ = 5;
        }
        RedrawBoth();
        break;
    case 1:
        // One click makes the whole line. The tool goes back to 0 and the test after the switch
        // sets state 2, so the same press can go on to drag the new line.
        SelectLine(NewHorizontalLine(PriceAtY(y)));
        SetTool(0);
        break;
    case 2:
        SelectLine(NewVerticalLine(TimeAtX(x)));
        SetTool(0);
        break;
    default:
        // Both ends start at the press, and MoveTo and ReleaseAt then set the second one. The line
        // stays out of the shared list until the release.
        newLine_ = SChartLine{};
        newLine_.startTime = newLine_.endTime = TimeAtX(x);
        newLine_.startPrice = newLine_.endPrice = PriceAtY(y);
        newLine_.type = tool_ - 1;
        newLine_.drawDiagonal = tool_ == 4 ? 1 : 0;
        mouseState_ = 1;
        break;
    }
    // Horizontal and vertical lines move in state 2; for the other types PressStateForLine picks
    // the state from the pressed point.
    if (mouseState_ != 1 && mouseState_ != 5 && selectedLine_) {
        mouseState_ = 2;
        if (selectedLine_->type >= 2) mouseState_ = PressStateForLine(*selectedLine_, Geometry(), x, y);
    }
    lastMouseX_ = x;
    lastMouseY_ = y;
    if (CRChartPlot* plot = GetPlot()) plot->update();
    // Takes the keyboard focus, so that Delete, Shift and Control reach KeyDown.
    setFocus();
}

void CChartArea::MoveTo(int x, int y, bool leftOnly)
{
    // A pan lasts while the left button alone is down; this ends it if the release was not seen
    // here.
    if (mouseState_ == 5 && !leftOnly) mouseState_ = 0;
    // Stored before the early return and in each state, since Wheel zooms around it.
    pane_.axes[3].pointerX = x;
    if (!shared_.chart) return;
    switch (mouseState_) {
    case 0:
        if (shared_.crossHair) {
            std::lock_guard lock(shared_.chart->ChartLock());
            shared_.cursorPrice = PriceAtY(y);
            shared_.cursorTime = TimeAtX(x);
            PriceAxe().valueLabels[shared_.CursorKey()] = shared_.cursorPrice;
            if (CRChartPlot* plot = GetPlot())
                if (CRAxeWnd* axe = plot->GetAxeWnd(pane_.volumeRight ? 0 : 1)) axe->update();
            RedrawBoth();
        }
        break;
    case 1: {
        std::lock_guard lock(shared_.chart->ChartLock());
        // newLine_ belongs to this pane, so the partner need not be redrawn while it is being
        // drawn.
        newLine_.endTime = TimeAtX(x);
        newLine_.endPrice = PriceAtY(y);
        Redraw();
        break;
    }
    case 5: Pan(x); break;
    case 2:
    case 3:
    case 4: {
        if (!selectedLine_) break;
        std::lock_guard lock(shared_.chart->ChartLock());
        // Counted from the previous mouse position, which is moved on below, so each event adds
        // just its own step.
        const int dx = x - lastMouseX_;
        const double startX =
            shared_.chart->WithDays([&](CChartDays& d) { return d.TimeToX(selectedLine_->startTime); });
        const double endX = shared_.chart->WithDays([&](CChartDays& d) { return d.TimeToX(selectedLine_->endTime); });
        // Both ends shift by the same number of pixels and are then turned back into times, so the
        // line follows the pointer even where equal pixels are not equal seconds. Ends at x 100
        // and 160 dragged by 5 are looked up at 105 and 165.
        const std::time_t newStart = TimeAtX(PixelOf(std::ceil(startX + dx)));
        const std::time_t newEnd = TimeAtX(PixelOf(std::ceil(endX + dx)));
        const double difference = PriceAtY(y) - PriceAtY(lastMouseY_);
        MoveChartLine(*selectedLine_, newStart, newEnd, difference, mouseState_);
        if (selectedLine_->type == 0) PriceAxe().valueLabels[selectedLine_] = selectedLine_->startPrice;
        if (selectedLine_->type == kRetracement) SetLevelLabels(*selectedLine_);
        lastMouseX_ = x;
        lastMouseY_ = y;
        if (CRChartPlot* plot = GetPlot()) plot->RedrawAll();
        RedrawBoth();
        break;
    }
    default: break;
    }
}

void CChartArea::ReleaseAt(int x, int y)
{
    if (mouseState_ == 1 && shared_.chart) {
        std::lock_guard lock(shared_.chart->ChartLock());
        newLine_.endTime = TimeAtX(x);
        newLine_.endPrice = PriceAtY(y);
        if (newLine_.type == kRetracement) {
            // The labels of an earlier retracement give way to those of the new one.
            DropFibLevels();
            for (double value : FibonacciLevels(newLine_.startPrice, newLine_.endPrice)) {
                SChartLine& level = shared_.fibLevels.emplace_front();
                level.startPrice = value;
                PriceAxe().valueLabels[&level] = value;
            }
            fibLevelsShown_ = true;
        }
        // The shared list gets a copy, and the copy's address becomes the selection; newLine_ is
        // reused for the next line.
        SChartLine* line = &shared_.lines.emplace_front(newLine_);
        SelectLine(line);
        if (partner_) partner_->selectedLine_ = line;
        SetTool(0);
        // Must be 0 before the redraws, or DrawForeground would draw newLine_ as well as its copy.
        mouseState_ = 0;
        if (CRChartPlot* plot = GetPlot()) plot->RedrawAll();
        RedrawBoth();
    } else if (mouseState_ >= 2 && mouseState_ <= 4) {
        // Applies the last step, from the previous move to the release point.
        MoveTo(x, y, true);
    }
    mouseState_ = 0;
}

void CChartArea::DoubleClickAt()
{
    if (tool_ != 0) return;
    CRAxe& bottom = pane_.axes[3];
    // Zooms out to the full range, but only if less than that is visible: with 100 to 200 shown of
    // 0 to 500, it requests 0 to 500.
    if (bottom.GetMax() - bottom.GetMin() < bottom.GetTotalMax() - bottom.GetTotalMin())
        bottom.RequestRange(bottom.GetTotalMin(), bottom.GetTotalMax());
}

// Needs a chart; Pan and Wheel test for one first. The cast assigns the time mapping to the base
// part, and the axis's own width and limits are added after it.
ZoomAxis CChartArea::BottomZoomAxis()
{
    CRAxe& bottom = pane_.axes[3];
    CChartData* chart = shared_.chart;
    ZoomAxis z;
    static_cast<ChartTimeMapping&>(z) = TimeMappingOf(*chart);
    z.width = std::max(bottom.InnerRect().Width(), 1);
    z.min = TruncToInt64(bottom.GetMin());
    z.max = TruncToInt64(bottom.GetMax());
    z.totalMin = TruncToInt64(bottom.GetTotalMin());
    z.totalMax = TruncToInt64(bottom.GetTotalMax());
    return z;
}

void CChartArea::RequestBottomRange(std::pair<std::time_t, std::time_t> range)
{
    pane_.axes[3].RequestRange(static_cast<double>(range.first), static_cast<double>(range.second));
}

void CChartArea::Pan(int x)
{
    if (!shared_.chart) return;
    std::pair<std::time_t, std::time_t> range;
    // The range is used only when PanRange returns true; otherwise the view stays where it is.
    // pan_ was set up by the press that missed the lines.
    if (PanRange(BottomZoomAxis(), pan_, x, range)) RequestBottomRange(range);
}

void CChartArea::Wheel(int delta)
{
    if (!HasDays() || delta == 0) return;
    CRAxe& bottom = pane_.axes[3];
    // A negative delta, the wheel turned towards the user, zooms in. Only that direction stops at
    // the minimum zoom, so zooming out stays possible.
    const bool zoomIn = delta < 0;
    if (zoomIn && shared_.chart->WithDays([&](CChartDays& d) {
            return CRAxe::IsAtMinimumZoom(d, TruncToInt64(bottom.GetMin()), TruncToInt64(bottom.GetMax()));
        }))
        return;
    RequestBottomRange(WheelZoomRange(BottomZoomAxis(), bottom.pointerX, zoomIn));
}

void CChartArea::KeyDown(int key)
{
    if (key == Qt::Key_Delete) {
        DeleteSelectedLines();
    } else if (key == Qt::Key_Shift) {
        // shiftHeld is common to both panes and keeps further Shift presses from making more
        // copies until a release clears it.
        if (!shared_.shiftHeld && selectedLine_) {
            if (selectedLine_->type == kTrend) {
                std::lock_guard lock(shared_.chart->ChartLock());
                SChartLine* copy = &shared_.lines.emplace_front(*selectedLine_);
                // The copy lies exactly on the original and takes over the selection, so a drag
                // under way goes on with the copy and leaves the original in place.
                SelectLine(copy);
                if (partner_) partner_->selectedLine_ = copy;
            }
            SetTool(0);
        }
        shared_.shiftHeld = true;
    } else if (key == Qt::Key_Control) {
        // Only switches the cross-hair on; the next MoveTo in state 0 gives it its position and
        // label.
        if (HasDays()) shared_.crossHair = true;
    }
}

void CChartArea::KeyUp(int key)
{
    if (key == Qt::Key_Shift) shared_.shiftHeld = false;
    if (key == Qt::Key_Control) EndCursor();
}

void CChartArea::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) PressAt(e->position().toPoint().x(), e->position().toPoint().y());
}

void CChartArea::mouseMoveEvent(QMouseEvent* e)
{
    MoveTo(e->position().toPoint().x(), e->position().toPoint().y(), e->buttons() == Qt::LeftButton);
}

void CChartArea::mouseReleaseEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) ReleaseAt(e->position().toPoint().x(), e->position().toPoint().y());
}

void CChartArea::mouseDoubleClickEvent(QMouseEvent*) { DoubleClickAt(); }

void CChartArea::wheelEvent(QWheelEvent* e) { Wheel(e->angleDelta().y()); }

void CChartArea::keyPressEvent(QKeyEvent* e)
{
    KeyDown(e->key());
    CRChartArea::keyPressEvent(e);
}

void CChartArea::keyReleaseEvent(QKeyEvent* e)
{
    KeyUp(e->key());
    CRChartArea::keyReleaseEvent(e);
}

void CChartArea::focusOutEvent(QFocusEvent*)
{
    // Without the focus the release of Control would go to another widget and the cross-hair would
    // stay on.
    if (shared_.crossHair) EndCursor();
}

void CChartArea::OnAxeRangeChanged(double min, double max, int index)
{
    CRChartPlot* plot = GetPlot();
    if (!plot) return;
    if (index >= 2) {
        // A time range is kept equal on four axes: the changed one, its counterpart in this pane
        // and both time axes of the partner.
        CRAxe& other = pane_.axes[index == 2 ? 3 : 2];
        other.SetRange(min, max);
        if (CRAxeWnd* w = plot->GetAxeWnd(index == 2 ? 3 : 2)) w->update();
        if (partner_ && partner_->GetPlot()) {
            ChartPaneState& p = partner_->pane_;
            p.axes[3].SetRange(min, max);
            if (CRAxeWnd* w = partner_->GetPlot()->GetAxeWnd(3)) w->update();
            if (p.axes[2].GetMin() != min || p.axes[2].GetMax() != max) p.axes[2].SetRange(min, max);
            partner_->SetModified(true);
            partner_->Redraw();
        }
    } else if (partner_ && partner_->GetPlot()) {
        // Value axes are matched by role, not by index: with the volume on the right here but not
        // there, this pane's axis 0 is the price and sets the partner's price axis, which is axis
        // 1.
        const bool price = index == (pane_.volumeRight ? 0 : 1);
        CRAxe& theirs = price ? partner_->pane_.PriceAxe() : partner_->pane_.VolumeAxe();
        // An equal range leaves the partner unmarked and saves it a redraw.
        if (theirs.GetMin() != min || theirs.GetMax() != max) {
            theirs.SetRange(min, max);
            partner_->SetModified(true);
            partner_->Redraw();
        }
    }
    CRChartArea::OnAxeRangeChanged(min, max, index);
}

}  // namespace kestra::charts

/*
 * Draws the axis strips around a chart's drawing area, turns drags on them into requests for a new
 * range, and fits strips and area into the plot. A drag is kept in the axis state itself: the
 * press starts it, moves update it, and the release or each thumb step asks the axis for a range.
 * The request comes back through the callback that Create gives each axis, and OnAxeRangeRequest
 * passes it to the area. The area sets the range and marks its cached background stale, so the
 * next paint rebuilds it. Until Create has run there are no axis windows, and RecalcLayout does
 * nothing.
 */
#include "terminal/charts/ChartPlot.h"

#include "platform/Saturate.h"

#include "platform/ui/GridModel.h"
#include "terminal/charts/ChartRender.h"
#include "terminal/charts/model/ChartDays.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

#include "platform/ui/QtConvert.h"
#include "platform/ui/QtServices.h"
#include <algorithm>
#include <cmath>

namespace kestra::charts {

namespace {

using kestra::ui::QColorOf;

// Goes through width and height because the axis rectangles' right and bottom are used here as one
// past the last pixel, while QRect's own right() and bottom() name the last pixel inside.
QRect ToQRect(const SAxeRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

}  // namespace

QFont AxeQtFont(const SLogFont& f)
{
    ui::LogFont font;
    font.face = f.face;
    font.height = f.height;
    font.weight = f.weight;
    font.italic = f.italic != 0;
    font.charSet = f.charSet;
    return ui::ToQFont(font);
}

// On a time axis the ends come from the time scale's fractions; on others they are linear. With a
// strip of 200, a total of 0 to 800 and a range of 200 to 400, the scale is 0.25 and the thumb
// runs from 50 to 100. The least divisor of 1e-10 keeps an empty total range from dividing by
// zero. The length must not be negative, as std::clamp needs ordered bounds.
ThumbSpan AxeThumb(const CRAxe& axe, int length)
{
    ThumbSpan t;
    if (axe.timeScale) {
        bool outside = false;
        // The start is rounded down and the end up, so a short period does not lose its part of a
        // pixel at either end.
        t.start = PixelOf(std::floor(axe.timeScale->TimeToFraction(TruncToInt64(axe.GetMin()), outside) * length));
        t.end = PixelOf(std::ceil(axe.timeScale->TimeToFraction(TruncToInt64(axe.GetMax()), outside) * length));
    } else {
        // In long double: a total range of any size has its thumb.
        const long double s =
            length / std::max(static_cast<long double>(axe.GetTotalMax()) - axe.GetTotalMin(), 1e-10L);
        t.start = PixelOf((static_cast<long double>(axe.GetMin()) - axe.GetTotalMin()) * s);
        // A range that reaches the total's end gets the strip's full length directly, so rounding
        // cannot leave a gap behind the thumb.
        t.end = axe.GetMax() == axe.GetTotalMax()
                    ? length
                    : PixelOf((static_cast<long double>(axe.GetMax()) - axe.GetTotalMin()) * s);
    }
    // The start is clamped first because it is then the lower bound for the end: the thumb's
    // length cannot become negative, and a range outside the total ends up at an edge of the
    // strip.
    t.start = std::clamp(t.start, 0, length);
    t.end = std::clamp(t.end, t.start, length);
    return t;
}

// ---- the axis window

CRAxeWnd::CRAxeWnd(CRAxe& axe, int index, QWidget* parent) : QWidget(parent), axe_(axe), index_(index)
{
    setObjectName(QString::number(kAxeWindowId + index));
    setFocusPolicy(Qt::ClickFocus);
    // An opaque strip covers its whole window from a buffer, so Qt need not erase it first. A
    // transparent one must leave what lies beneath in view.
    setAttribute(Qt::WA_OpaquePaintEvent, !axe.GetTransparent());
}

void CRAxeWnd::resizeEvent(QResizeEvent*) { axe_.SetClientSize(width(), height()); }

void CRAxeWnd::paintEvent(QPaintEvent*)
{
    if (!isVisible()) return;
    axe_.SetClientSize(width(), height());
    QPainter p(this);
    if (!axe_.GetTransparent()) {
        QPixmap buffer(size());
        buffer.fill(QColorOf(axe_.colors[hasFocus() ? 2 : 1]));
        {
            // The inner block ends this painter before the buffer is drawn to the window; a pixmap
            // should not be read while a painter is still active on it.
            QPainter b(&buffer);
            Paint(b);
            if (hasFocus()) {
                b.setPen(QPen(Qt::black, 1, Qt::DotLine));
                b.drawRect(rect().adjusted(0, 0, -1, -1));
            }
        }
        p.drawPixmap(0, 0, buffer);
    } else {
        // Drawn straight over the area's picture, with no fill and no focus frame, which is why
        // the focus events repaint opaque strips only.
        Paint(p);
    }
}

// Draws in layers: base line, ticks and mark labels, boxed values, selection band, scroll strip.
// The order matters, since the boxes cover ticks under them and the band inverts what is already
// there. labels_ collects the texts in the order they are drawn.
void CRAxeWnd::Paint(QPainter& p)
{
    CRAxe& a = axe_;
    const SAxeRect in = a.InnerRect();
    const QColor ink = QColorOf(a.colors[0]);
    p.setPen(QPen(ink, 1));
    paintedFont_ = LabelFont();
    p.setFont(paintedFont_);
    labels_.clear();
    const QFontMetrics fm(p.font());
    const bool side = a.GetLabelSide();
    const bool horizontal = a.IsHorizontal();
    if (horizontal) {
        const int y = side ? in.top : in.bottom - 1;
        p.drawLine(in.left, y, in.right - 1, y);
    } else {
        const int x = side ? in.left : in.right - 1;
        p.drawLine(x, in.top, x, in.bottom - 1);
    }
    const int tick = a.tickLength;
    auto textSize = [&](const std::string& text) {
        // The large rectangle only gives the text room. Measuring converts from code page 1251
        // just as drawing does, so the size fits what is drawn.
        return fm.boundingRect(QRect(0, 0, 10000, 10000), 0, ui::FromCp1251(text)).size();
    };
    auto drawText = [&](int x, int y, const std::string& text, const QSize& size) {
        p.drawText(QRect(x, y, size.width(), size.height()), 0, ui::FromCp1251(text));
        labels_.push_back(text);
    };
    // With no divisions the boxed values and the marker are left out too, not only the marks.
    if (a.GetDivisions() >= 1) {
        // The marks: value and position along the axis.
        std::vector<std::pair<double, double>> marks;
        const double min = a.GetMin(), max = a.GetMax();
        const int n = a.GetDivisions();
        // Even marks: n divisions give n + 1 marks. For a range of 100 to 200, n = 4 and an extent
        // of 200, the mark i = 1 lies at 50 and has the value 125 on a forward axis, 175 on a
        // backward one. A vertical volume axis gets no marks in this case.
        if (horizontal || a.GetEvenGrid()) {
            if (!(!horizontal && a.IsVolumeScale())) {
                const double extent = horizontal ? in.Width() : in.Height();
                for (int i = 0; i <= n; ++i) {
                    const double v = a.IsForward() ? min + (max - min) * i / n : max - (max - min) * i / n;
                    marks.emplace_back(v, extent * i / n);
                }
            }
        } else {
            // A volume axis keeps the marks it already has; other value axes have theirs made anew
            // for the present range.
            if (!a.IsVolumeScale()) a.MakeScaleMarks(max, min);
            const double first = a.marks.empty() ? 0 : a.marks.front();
            const double last = a.marks.empty() ? 0 : a.marks.back();
            // In long double, so that a range of any size (up to the
            // double's ends) gives its marks their rows.
            for (double listed : a.marks) {
                // A volume axis's listed marks are stretched so that the last falls on min and the
                // first on max. Marks 300, 200, 100 on a range of 0 to 50 put 200 at (200 - 100) /
                // (300 - 100) * 50 = 25. When first and last are equal the mark goes to min, which
                // avoids a division by zero.
                long double v = listed;
                if (a.IsVolumeScale())
                    v = first == last
                            ? min
                            : (static_cast<long double>(listed) - last) / (static_cast<long double>(first) - last) *
                                      (static_cast<long double>(max) - min) +
                                  min;
                // Rows run from 0 at max to in.bottom at min: with a range of 0 to 50 and a bottom
                // of 200, the value 25 lies at 100. An empty range puts its marks at 0.
                const long double y = max == min ? 0
                                                 : (static_cast<long double>(max) - v) * in.bottom /
                                                       (static_cast<long double>(max) - min);
                marks.emplace_back(static_cast<double>(v), static_cast<double>(y));
            }
        }
        const int h = fm.height();
        // A time axis whose divisions are shorter than a minute would name
        // one minute at several marks: only the first of them is labelled.
        std::string lastTime;
        // On a value axis a label is drawn only clear of the one above it and
        // of the boxed value labels, and a value that rounds to the text
        // already shown is not named again.
        std::vector<QRect> taken;
        std::vector<std::string> shownValues;
        // The boxes are painted after the marks, but their places and texts are reserved now so
        // that mark labels keep out of their way. The margin of 2 and the marker's range test must
        // match those used when the boxes are painted.
        if (!horizontal) {
            auto box = [&](double v) {
                const std::string text = a.FormatValue(v);
                const QSize size = textSize(text);
                taken.push_back(ToQRect(a.PlaceValueLabel(size.width(), size.height(), v)).adjusted(-2, -2, 2, 2));
                shownValues.push_back(text);
            };
            for (const auto& [key, v] : a.valueLabels)
                box(v);
            if (a.markerShown && a.markerValue >= min && a.markerValue <= max) box(a.markerValue);
        }
        for (std::size_t i = 0; i < marks.size(); ++i) {
            const bool lastMark = i + 1 == marks.size();
            double value = marks[i].first;
            int pos = PixelOf(marks[i].second);
            // The last mark is moved to the last visible pixel, as a width of 200 has no pixel
            // 200, and takes the exact end of the range instead of a computed value.
            if (lastMark) {
                pos = horizontal ? in.Width() - 1 : in.bottom - 1;
                value = a.IsForward() ? max : min;
            }
            std::string text;
            // On a time axis FormatValue is given a pixel offset along the axis, not a value; the
            // last mark passes the full width although its tick stands one pixel before it.
            if (a.timeScale)
                text = a.FormatValue(i == 0 ? 0.0 : lastMark ? in.Width() : marks[i].second);
            else
                text = a.FormatValue(value);
            const QSize size = textSize(text);
            if (horizontal) {
                const int x = in.left + pos;
                if (side)
                    p.drawLine(x, in.top, x, in.top + tick);
                else
                    p.drawLine(x, in.bottom - 1, x, in.bottom - 1 - tick);
                // The tick is already drawn, so a mark whose time repeats loses only its text.
                if (a.timeScale && !text.empty() && text == lastTime) continue;
                if (a.timeScale) lastTime = text;
                // The first label starts at the left edge and the last ends at the right edge,
                // since centring them on their ticks would push half of each outside.
                const int tx = i == 0 ? in.left : lastMark ? in.right - size.width() : x - size.width() / 2;
                const int ty = side ? in.top + tick + 1 : in.bottom - size.height() - tick - 1;
                drawText(tx, ty, text, size);
            } else {
                const int y = pos;
                if (side)
                    p.drawLine(in.left, y, in.left + tick, y);
                else
                    p.drawLine(in.right - 1, y, in.right - 1 - tick, y);
                const int ty = i == 0 ? in.top : lastMark ? in.bottom - size.height() : y - size.height() / 2;
                // Keeps inner labels clear of those at the ends. With a font height of 14 and a
                // bottom of 200, a label is drawn only if its top lies from 12 to 179. Labels
                // whose value is exactly max or min are exempt from the test at their own end.
                if (value != max && ty < h - 2) continue;
                if (value != min && ty > in.bottom - 1.5 * h) continue;
                const int tx = side ? in.left + tick + 2 : in.right - size.width() - tick - 1;
                const QRect place(tx, ty, size.width(), size.height());
                if (std::find(shownValues.begin(), shownValues.end(), text) != shownValues.end()) continue;
                if (std::any_of(taken.begin(), taken.end(),
                                [&](const QRect& r) { return r.adjusted(0, -1, 0, 1).intersects(place); }))
                    continue;
                // Recorded only once the label is sure to be drawn, so a skipped one does not
                // block those after it.
                shownValues.push_back(text);
                taken.push_back(place);
                drawText(tx, ty, text, size);
            }
        }
        // Value labels, then the last-price marker.
        auto boxed = [&](double v, Colorref text) {
            const std::string s = a.FormatValue(v);
            const QSize size = textSize(s);
            const SAxeRect r = a.PlaceValueLabel(size.width(), size.height(), v);
            p.fillRect(ToQRect(r).adjusted(-2, -2, 2, 2), QColorOf(a.colors[5]));
            p.setPen(QColorOf(text));
            drawText(r.left, r.top, s, size);
            p.setPen(ink);
        };
        for (const auto& [key, v] : a.valueLabels)
            boxed(v, a.colors[6]);
        if (a.markerShown && a.markerValue >= min && a.markerValue <= max) boxed(a.markerValue, a.colors[3]);
    }
    if (a.dragState == 1) {
        // The pointer may have moved to either side of the anchor, so the ends are put in order
        // before the band's size is taken.
        const int lo = std::min(a.dragAnchor, a.dragPos), hi = std::max(a.dragAnchor, a.dragPos);
        const int t = a.bandThickness;
        QRect band;
        if (horizontal)
            band = side ? QRect(in.left + lo, in.top, hi - lo, t) : QRect(in.left + lo, in.bottom - t, hi - lo, t);
        else
            band = side ? QRect(in.left, in.top + lo, t, hi - lo) : QRect(in.right - t, in.top + lo, t, hi - lo);
        // XOR with white inverts the pixels, so ticks and labels still show inside the band. The
        // normal mode must come back afterwards, or the scroll strip would be inverted in as well.
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.fillRect(band, Qt::white);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    if (a.GetScroll()) {
        const SAxeRect strip = a.GetScrollStripRect();
        const int length = horizontal ? strip.Width() : strip.Height();
        // The thumb's span counts from the start of the total range, which lies at the right or
        // bottom edge when the axis is not forward. On a strip from 0 to 200, a span of 50 to 100
        // is then drawn from 100 to 150.
        const ThumbSpan t = AxeThumb(a, length);
        QRect thumb;
        if (horizontal)
            thumb = a.IsForward() ? QRect(strip.left + t.start, strip.top, t.end - t.start, strip.Height())
                                  : QRect(strip.right - t.end, strip.top, t.end - t.start, strip.Height());
        else
            thumb = a.IsForward() ? QRect(strip.left, strip.top + t.start, strip.Width(), t.end - t.start)
                                  : QRect(strip.left, strip.bottom - t.end, strip.Width(), t.end - t.start);
        p.fillRect(thumb, QColorOf(a.colors[4]));
        p.setPen(QPen(palette().color(QPalette::Mid), 1));
        p.drawRect(ToQRect(strip).adjusted(0, 0, -1, -1));
    }
}

QFont CRAxeWnd::LabelFont() const { return AxeQtFont(axe_.font); }

// Keeps the position within the axis, as a grabbed mouse also reports points outside the window.
// With a length of 200, a pointer at 250 gives 199; a length of 0 gives 0.
int CRAxeWnd::AlongAxis(int x, int y) const
{
    const SAxeRect in = axe_.InnerRect();
    const int pos = axe_.IsHorizontal() ? x - in.left : y - in.top;
    const int length = axe_.IsHorizontal() ? in.Width() : in.Height();
    if (pos < 0) return 0;
    if (pos >= length) return std::max(length - 1, 0);
    return pos;
}

void CRAxeWnd::mousePressEvent(QMouseEvent* e)
{
    setFocus();
    CRAxe& a = axe_;
    a.dragState = 0;
    if (e->button() != Qt::LeftButton) return;
    const int x = e->position().toPoint().x(), y = e->position().toPoint().y();
    const SAxeRect strip = a.GetScrollStripRect();
    // The scroll strip is tested first, so a press on it moves the thumb and does not start a
    // selection. States: 0 no drag, 1 selection, 2 thumb.
    if (a.GetScroll() && ToQRect(strip).contains(x, y)) {
        const int length = a.IsHorizontal() ? strip.Width() : strip.Height();
        const ThumbSpan t = AxeThumb(a, length);
        a.dragState = 2;
        a.thumbLength = t.end - t.start;
        const int at = a.IsHorizontal() ? x - strip.left : y - strip.top;
        a.dragPos = at;
        // A press on the thumb keeps the pointer's offset within it, so the thumb does not jump:
        // for a span of 50 to 100, a press at 70 gives an anchor of 20. A press elsewhere centres
        // the thumb on the pointer. There dragPos is set to -1 because Track ignores a position
        // equal to the last one.
        if (at >= t.start && at < t.end) {
            a.dragAnchor = at - t.start;
        } else {
            a.dragAnchor = a.thumbLength / 2;
            a.dragPos = -1;  // the thumb moves at once
            Track(x, y);
        }
    } else if (a.GetDragScale()) {
        a.dragState = 1;
        a.dragAnchor = a.dragPos = AlongAxis(x, y);
    }
    // The grab keeps moves and the release coming to this window when the pointer leaves it during
    // the drag.
    if (a.dragState != 0) grabMouse();
}

// A selection only moves its band here and asks for a range on release, while the thumb asks at
// each new position. Without a time scale neither has any effect.
void CRAxeWnd::Track(int x, int y)
{
    CRAxe& a = axe_;
    if (!a.timeScale) return;
    const CChartDays& days = *a.timeScale;
    if (a.dragState == 1) {
        // At the minimum zoom the band does not grow: dragPos stays at the anchor, so the release
        // finds no distance and asks for nothing.
        if (a.IsHorizontal() && CRAxe::IsAtMinimumZoom(days, TruncToInt64(a.GetMin()), TruncToInt64(a.GetMax())))
            return;
        const int pos = AlongAxis(x, y);
        if (pos == a.dragPos) return;
        a.dragPos = pos;
    } else if (a.dragState == 2) {
        const SAxeRect strip = a.GetScrollStripRect();
        const int length = a.IsHorizontal() ? strip.Width() : strip.Height();
        const int pos = std::clamp(a.IsHorizontal() ? x - strip.left : y - strip.top, 0, std::max(length, 0));
        if (pos == a.dragPos) return;
        a.dragPos = pos;
        // The thumb keeps the length measured at the press, so rounding during the drag does not
        // change the period's size. At the strip's end it is pushed back whole: with a length of
        // 200, a thumb of 50, an anchor of 20 and the pointer at 190, 170 to 220 becomes 150 to
        // 200.
        int start = std::max(pos - a.dragAnchor, 0);
        int end = start + a.thumbLength;
        if (end >= length) {
            end = length;
            start = std::max(length - a.thumbLength, 0);
        }
        if (length > 0)
            a.RequestRange(static_cast<double>(days.FractionToTime(static_cast<double>(start) / length)),
                           static_cast<double>(days.FractionToTime(static_cast<double>(end) / length)));
    } else {
        return;
    }
    update();
    // A transparent axis lies over the area, which must draw itself again
    // beneath it.
    if (a.GetTransparent()) {
        a.RequestAreaRedraw();
        if (QWidget* parent = parentWidget()) parent->update();
    }
}

void CRAxeWnd::mouseMoveEvent(QMouseEvent* e)
{
    if (axe_.dragState == 0) return;
    // The button is no longer down, so the release did not arrive here. The drag is dropped
    // without asking for a range.
    if (!(e->buttons() & Qt::LeftButton)) {
        axe_.dragState = 0;
        releaseMouse();
        update();
        return;
    }
    Track(e->position().toPoint().x(), e->position().toPoint().y());
}

void CRAxeWnd::mouseReleaseEvent(QMouseEvent* e)
{
    CRAxe& a = axe_;
    if (a.dragState == 0) return;
    releaseMouse();
    // Must run while dragState is still set, as Track does nothing without it; it brings dragPos
    // to the point of release. A selection counts only beyond 10 pixels, so 10 is still taken as a
    // click and 11 zooms.
    Track(e->position().toPoint().x(), e->position().toPoint().y());
    if (a.dragState == 1 && std::abs(a.dragAnchor - a.dragPos) > 10 && a.timeScale) {
        const int lo = std::min(a.dragAnchor, a.dragPos), hi = std::max(a.dragAnchor, a.dragPos);
        a.RequestRange(static_cast<double>(a.timeScale->PixelToTime(lo)),
                       static_cast<double>(a.timeScale->PixelToTime(hi)));
    }
    a.dragState = 0;
    update();
}

// Goes back to the whole range. Qt sends this event in place of the second press, so no new drag
// begins.
void CRAxeWnd::mouseDoubleClickEvent(QMouseEvent*) { axe_.RequestRange(axe_.GetTotalMin(), axe_.GetTotalMax()); }

void CRAxeWnd::focusInEvent(QFocusEvent*)
{
    if (!axe_.GetTransparent()) update();
}

void CRAxeWnd::focusOutEvent(QFocusEvent*)
{
    if (!axe_.GetTransparent()) update();
}

// ---- the area base

CRChartArea::CRChartArea(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::number(kAreaWindowId));
    // paintEvent covers the whole window, with the empty colour or the finished frame, so erasing
    // beforehand would be wasted.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
}

bool CRChartArea::Redraw()
{
    if (!plot_) return false;
    // Whoever changes what the background shows must call SetModified(true) first; otherwise only
    // the foreground is drawn anew.
    update();
    return true;
}

void CRChartArea::OnAxeRangeChanged(double min, double max, int index)
{
    CRAxe* axe = plot_ ? plot_->GetAxe(index) : nullptr;
    // A request for the range already set stops here and costs no rebuild of the background.
    if (!axe || (axe->GetMin() == min && axe->GetMax() == max)) return;
    axe->SetRange(min, max);
    if (CRAxeWnd* w = plot_->GetAxeWnd(index)) w->update();
    modified_ = true;
    update();
}

void CRChartArea::DrawBackground(QPainter& p, int w, int h)
{
    p.fillRect(0, 0, w, h, Qt::white);
    DrawGrid(p, w, h);
}

void CRChartArea::DrawGrid(QPainter& p, int w, int h)
{
    if (!plot_) return;
    ChartPaneState& pane = plot_->Pane();
    CRAxe& price = pane.axes[priceAxeIndex];
    // The partner on the opposite side: the left axis when the price is on the right, otherwise
    // the right one.
    CRAxe& other = pane.axes[priceAxeIndex == 1 ? 0 : 1];
    if (plot_->GetEvenGrid()) {
        QPen pen(QColor(170, 170, 170));
        pen.setStyle(Qt::DotLine);
        p.save();
        p.setPen(pen);
        const int nt = pane.axes[2].GetDivisions();
        for (int i = 0; nt > 0 && i <= nt; ++i) {
            // The last line is pulled in to the last pixel: a width of 300 with 4 divisions gives
            // 0, 75, 150, 225 and 299. The loop's test for a positive count also guards this
            // division.
            const int x = i == nt ? w - 1 : static_cast<int>(i * static_cast<double>(w) / nt);
            p.drawLine(x, 0, x, h - 1);
        }
        const int nv = pane.axes[0].GetDivisions();
        for (int i = 0; nv > 0 && i <= nv; ++i) {
            const int y = i == nv ? h - 1 : static_cast<int>(i * static_cast<double>(h) / nv);
            p.drawLine(0, y, w - 1, y);
        }
        p.restore();
        return;
    }
    DrawChartGrid(p, w, h, pane.axes[2].GetDivisions(), price, other);
}

void CRChartArea::paintEvent(QPaintEvent*)
{
    // Runs before the check of modified_, so a change that an override marks here is drawn in this
    // same paint.
    BeforePaint();
    QPainter p(this);
    if (!plot_) {
        p.fillRect(rect(), emptyColor);
        return;
    }
    // The size test also catches the first paint, when the cache is still an empty pixmap.
    if (modified_ || backgroundCache_.size() != size()) {
        backgroundCache_ = QPixmap(size());
        QPainter b(&backgroundCache_);
        DrawBackground(b, width(), height());
        modified_ = false;
    }
    // Qt shares the pixels until one side is written to, so painting on the frame detaches it and
    // the cache stays free of foreground.
    QPixmap frame = backgroundCache_;
    {
        QPainter f(&frame);
        DrawForeground(f, width(), height());
    }
    p.drawPixmap(0, 0, frame);
}

void CRChartArea::resizeEvent(QResizeEvent*)
{
    modified_ = true;
    if (plot_) update();
}

// ---- the plot

CRChartPlot::CRChartPlot(ChartPaneState& pane, QWidget* parent) : QWidget(parent), pane_(pane)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool CRChartPlot::Create(CRChartArea* area)
{
    if (!area) return false;
    area_ = area;
    // The area becomes a child of the plot and is deleted with it. setParent also hides it, hence
    // the show() further down.
    area_->setParent(this);
    area_->SetPlot(this);
    for (int i = 0; i < 4; ++i) {
        CRAxe& axe = pane_.axes[i];
        // The plot's flag reaches the axes only here, so SetEvenGrid must be called before Create
        // to affect them.
        axe.SetEvenGrid(evenGrid_);
        // Starting margins for the time axes; RecalcLayout replaces them on a strip that is shown
        // with a height.
        if (i >= 2) axe.SetMargins({40, 0, 40, 0});
        axe.SetRangeCallback([this](double min, double max, int code) { return OnAxeRangeRequest(min, max, code); }, i);
        axes_[i] = new CRAxeWnd(axe, i, this);
        axes_[i]->setVisible(pane_.axeVisible[i]);
    }
    area_->show();
    area_->lower();
    // Must be set before the call below, which returns at once while it is false.
    created_ = true;
    RecalcLayout();
    return true;
}

CRAxe* CRChartPlot::GetAxe(int index) { return index >= 0 && index < 4 ? &pane_.axes[index] : nullptr; }

// Changes only the flag and the window's visibility; the space is shared out again when
// RecalcLayout runs. Before Create only the flag is kept, as there is no window yet.
void CRChartPlot::ShowAxe(int index, bool show)
{
    if (index < 0 || index > 3 || pane_.axeVisible[index] == show) return;
    pane_.axeVisible[index] = show;
    if (created_) axes_[index]->setVisible(show);
}

// With a plot of 800 by 600, an opaque right strip of 60 and a bottom one of 30, the right strip
// gets x 740 and height 570, the bottom one the full width at y 570, and the area 740 by 570. If
// the right strip is transparent its inset is 0, and the area runs 800 wide beneath it.
void CRChartPlot::RecalcLayout()
{
    if (!created_) return;
    const int W = width(), H = height();
    auto size = [&](int i) { return pane_.axeVisible[i] ? std::max(pane_.axeSize[i], 0) : 0; };
    auto inset = [&](int i) { return pane_.axes[i].GetTransparent() ? 0 : size(i); };
    const int L = size(0), R = size(1), T = size(2), B = size(3);
    if (L > 0) axes_[0]->setGeometry(0, T, L, std::max(H - B - T, 0));
    if (R > 0) axes_[1]->setGeometry(W - R, T, R, std::max(H - B - T, 0));
    for (int i : {2, 3}) {
        const int h = i == 2 ? T : B;
        if (h <= 0) continue;
        axes_[i]->setGeometry(0, i == 2 ? 0 : H - B, W, h);
        // A time strip spans the full width, so its margins take up the side strips' insets and
        // its inner part lines up with the area.
        pane_.axes[i].SetMargins({inset(0), 0, inset(1), 0});
    }
    for (int i = 0; i < 4; ++i) {
        axes_[i]->setVisible(pane_.axeVisible[i]);
        // Set directly because Qt holds back a hidden window's resize event until it is shown.
        pane_.axes[i].SetClientSize(axes_[i]->width(), axes_[i]->height());
    }
    area_->setGeometry(inset(0), inset(2), std::max(W - inset(1) - inset(0), 0), std::max(H - inset(3) - inset(2), 0));
    // Keeps the area at the bottom of the stack, so transparent strips stay visible above it.
    area_->lower();
}

void CRChartPlot::RedrawAll()
{
    for (CRAxeWnd* axe : axes_)
        if (axe) axe->update();
    if (area_) area_->Redraw();
}

void CRChartPlot::SetAxesFormatter(std::function<std::string(double, int)> format)
{
    for (CRAxe& axe : pane_.axes)
        axe.SetFormatCallback(format);
}

int CRChartPlot::OnAxeRangeRequest(double min, double max, int code)
{
    if (!area_) return 0;
    if (code == kRedrawAreaCode)
        area_->Redraw();
    else
        area_->OnAxeRangeChanged(min, max, code);
    return 0;
}

void CRChartPlot::resizeEvent(QResizeEvent*) { RecalcLayout(); }

}  // namespace kestra::charts

// The panel and the mouse: border zones and their cursors, resizing within
// the limits and the host (with a touching neighbour following the dragged
// edge), moving by the title with snapping to neighbours, the title buttons
// and the double-click on the title.
#include <QMouseEvent>
#include <QPointer>
#include <algorithm>
#include <limits>

#include "zivozarivid/components/ControlHelpers.h"
#include "zivozarivid/components/InfoTable.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/PanelManager.h"

namespace kestra::components {

namespace {

// A quarter of the int range stands for "no limit", so that adding an offset, a panel position or
// the final + 1 to it does not overflow.
constexpr int kFar = std::numeric_limits<int>::max() / 4;

Qt::CursorShape Shape(TZoneCursor c)
{
    switch (c) {
    case TZoneCursor::SizeWE: return Qt::SizeHorCursor;
    case TZoneCursor::SizeNS: return Qt::SizeVerCursor;
    case TZoneCursor::SizeNWSE: return Qt::SizeFDiagCursor;
    case TZoneCursor::SizeNESW: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

// The allowed positions of one dragged edge.
struct TRange {
    int Low;
    int High;
    // Intersects the range with another one. The result can be empty (Low above High);
    // ConfineResize settles that case afterwards.
    void Narrow(int low, int high)
    {
        Low = std::max(Low, low);
        High = std::min(High, high);
    }
};

}  // namespace

QPoint TActivePanel::ThisPoint(int x, int y) const { return QPoint(x, y) + pos(); }

// Turns a point of the manager's host client into the coordinates of this panel's parent by
// mapping both through their common window. The point is returned unchanged when there is no
// manager, client or parent, or when the client is itself the parent.
QPoint TActivePanel::FormPoint(int x, int y) const
{
    const TPanelManager* m = Manager();
    QWidget* client = m ? m->HostClient() : nullptr;
    if (!client || !parentWidget() || client == parentWidget()) return QPoint(x, y);
    return client->mapTo(parentWidget()->window(), QPoint(x, y)) -
           parentWidget()->mapTo(parentWidget()->window(), QPoint(0, 0));
}

// The corners may come in any order and are sorted here. ClampToArea treats the right and bottom
// sides as exclusive.
void TActivePanel::ClipCursorArea(int x1, int y1, int x2, int y2)
{
    clip_ = TRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

QPoint TActivePanel::ClampToArea(QPoint p) const
{
    if (!clip_) return p;
    // std::clamp is undefined when its low bound exceeds the high one, so an empty area is widened
    // to a single position: with Left and Right both 10, Right - 1 would be 9 and the outer max
    // makes it 10.
    return QPoint(std::clamp(p.x(), clip_->Left, std::max(clip_->Left, clip_->Right - 1)),
                  std::clamp(p.y(), clip_->Top, std::max(clip_->Top, clip_->Bottom - 1)));
}

// Looks for a neighbour whose edge coincides exactly with the dragged one beside the press point.
// Just the four plain edges (1 left, 2 right, 3 top, 6 bottom) can couple; a corner drag leaves
// coupled_ null.
void TActivePanel::FindCoupled(int px, int py)
{
    coupled_ = nullptr;
    if (zone_ != 1 && zone_ != 2 && zone_ != 3 && zone_ != 6) return;
    const QPoint p = ThisPoint(px, py);
    const int L = x(), T = y(), R = x() + width(), B = y() + height();
    for (TActivePanel* q : PanelManager().Panels()) {
        if (q == this || q->isHidden() || q->IsMinimized() || q->IsMaximized() || q->parentWidget() != parentWidget())
            continue;
        const int qL = q->x(), qT = q->y(), qR = q->x() + q->width(), qB = q->y() + q->height();
        bool facing = false;
        EnumCanResize needed = crLeft;
        switch (zone_) {
        case 1:
            facing = qR == L && p.y() >= qT && p.y() <= qB;
            needed = crRight;
            break;
        case 2:
            facing = qL == R && p.y() >= qT && p.y() <= qB;
            needed = crLeft;
            break;
        case 3:
            facing = qB == T && p.x() >= qL && p.x() <= qR;
            needed = crBottom;
            break;
        default:
            facing = qT == B && p.x() >= qL && p.x() <= qR;
            needed = crTop;
            break;
        }
        if (!facing) continue;
        // The first facing panel settles the search. If it does not allow its touching edge to be
        // resized, nothing is coupled and the drag goes on without a follower.
        if (q->CanResize & needed) coupled_ = q;
        return;
    }
}

// Works out where the dragged edge may go, then shifts that range by the distance between the
// press point and the edge, because clip_ limits the cursor and not the edge. It reads zone_ and
// lastPress_, so both must be set first.
void TActivePanel::ConfineResize()
{
    const int L = x(), T = y(), W = width(), H = height(), R = L + W, B = T + H;
    const int px = lastPress_.x(), py = lastPress_.y();
    // By default the cursor stays within the panel's own extent.
    int xLow = L, xHigh = R - 1, yLow = T, yHigh = B - 1;
    FindCoupled(px, py);
    const TActivePanel* n = coupled_;
    if (ZoneHasLeft(zone_) || ZoneHasRight(zone_)) {
        TRange e{0, 0};
        int offset = 0;
        if (ZoneHasLeft(zone_)) {
            // A maximum of 0 means unlimited. For a panel spanning 100..300 with a minimum width
            // of 50 and no neighbour, the left edge may lie in 0..250; pressed at px 2, the cursor
            // gets 2..252.
            e = {maxWidth_ ? std::max(0, R - maxWidth_) : 0, R - GetMinWidth()};
            if (n) e.Narrow(n->x() + n->GetMinWidth(), n->MaxWidth() ? n->x() + n->MaxWidth() : kFar);
            offset = px;
        } else {
            e = {L + GetMinWidth(), std::min(maxWidth_ ? L + maxWidth_ : kFar, HostWidth())};
            // The neighbour's far edge stays fixed, so its own size limits bound the shared edge
            // measured back from nR.
            const int nR = n ? n->x() + n->width() : 0;
            if (n) e.Narrow(n->MaxWidth() ? nR - n->MaxWidth() : -kFar, nR - n->GetMinWidth());
            // Negative, since the press lies left of the right edge: with W 200 and px 198 it is
            // -2, so an edge limit of 800 holds the cursor at 798.
            offset = px - W;
        }
        // When the limits contradict each other the lower end wins and the edge is pinned to that
        // one position.
        e.High = std::max(e.High, e.Low);
        xLow = e.Low + offset;
        xHigh = e.High + offset;
    }
    if (ZoneHasTop(zone_) || ZoneHasBottom(zone_)) {
        TRange e{0, 0};
        int offset = 0;
        if (ZoneHasTop(zone_)) {
            e = {maxHeight_ ? std::max(0, B - maxHeight_) : 0, B - GetMinHeight()};
            if (n) e.Narrow(n->y() + n->GetMinHeight(), n->MaxHeight() ? n->y() + n->MaxHeight() : kFar);
            offset = py;
        } else {
            e = {T + GetMinHeight(), std::min(maxHeight_ ? T + maxHeight_ : kFar, HostHeight())};
            const int nB = n ? n->y() + n->height() : 0;
            if (n) e.Narrow(n->MaxHeight() ? nB - n->MaxHeight() : -kFar, nB - n->GetMinHeight());
            offset = py - H;
        }
        e.High = std::max(e.High, e.Low);
        yLow = e.Low + offset;
        yHigh = e.High + offset;
    }
    // The right and bottom sides lie one beyond the last allowed position.
    ClipCursorArea(xLow, yLow, xHigh + 1, yHigh + 1);
}

void TActivePanel::OnAPMouseDown(int x, int y)
{
    if (!parentWidget() || ignore_) return;
    lastPress_ = anchor_ = QPoint(x, y);
    lastCursor_ = ThisPoint(x, y);
    FocusControl(this);
    // Resize zones are tested before the title and its buttons, so a press on a draggable border
    // starts a resize even where it overlaps the title bar.
    zone_ = ResizeZone(x, y, width(), height(), titleHeight_, CanResize, minimized_, maximized_);
    if (zone_ != 0) {
        resizing_ = true;
        if (table_) table_->StartResize();
        ConfineResize();
        return;
    }
    if (y >= titleHeight_) return;
    hot_ = PointOnButton(x, y);
    if (hot_ != cbNone) {
        pressed_ = true;
        CalculateRects();
        const TRect& r = ButtonRect(layout_, hot_);
        const QPoint a = ThisPoint(r.Left, r.Top), b = ThisPoint(r.Right, r.Bottom);
        // While the button is held, later moves are clamped to its rectangle, so the pointer may
        // wander off without the tracked point leaving the button.
        ClipCursorArea(a.x(), a.y(), b.x(), b.y());
        ShadowButton(hot_);
    } else if (!maximized_) {
        moving_ = true;
        // The panel cannot leave the host across its left or top edge.
        const QPoint origin = FormPoint(0, 0) + lastPress_;
        // Pressed at (30, 5) with the host origin at (0, 0), the cursor point stops at x 30 and y
        // 5, which puts the panel at 0, 0. The right and bottom are left open.
        ClipCursorArea(origin.x(), origin.y(), kFar, kFar);
        if (TPanelManager* m = Manager()) m->RestartSnapTimer();
    }
}

void TActivePanel::OnAPMouseMove(int x, int y)
{
    if (!parentWidget()) return;
    const QPoint at = ClampToArea(ThisPoint(x, y));
    lastCursor_ = at;
    // From here on x and y are the confined point in panel coordinates, not the arguments as
    // received.
    x = at.x() - this->x();
    y = at.y() - this->y();
    const TCursoredButton b = PointOnButton(x, y);
    if (b != hot_) {
        hot_ = b;
        CalculateRects();
        DrawNormalButtons();
        if (b != cbNone)
            LightButton(b);
        else
            update();
    }
    // The zone is frozen during a resize; recomputing it would let the drag switch edges as the
    // panel changes size under the cursor.
    if (!resizing_) {
        zone_ = ResizeZone(x, y, width(), height(), titleHeight_, CanResize, minimized_, maximized_);
        setCursor(Shape(ZoneCursor(zone_)));
    }
    if (moving_) {
        MoveThis(x, y);
        return;
    }
    if (!resizing_) return;
    const int dx = x - anchor_.x(), dy = y - anchor_.y();
    int L = this->x(), T = this->y(), W = width(), H = height();
    // The left and top edges carry the panel's origin along, so the cursor returns to the anchor
    // by itself. The right and bottom edges do not move the origin, so their anchor must advance
    // or the same distance would be added again at the next move.
    if (ZoneHasLeft(zone_)) {
        L += dx;
        W -= dx;
    }
    if (ZoneHasRight(zone_)) {
        W += dx;
        anchor_.setX(x);
    }
    if (ZoneHasTop(zone_)) {
        T += dy;
        H -= dy;
    }
    if (ZoneHasBottom(zone_)) {
        H += dy;
        anchor_.setY(y);
    }
    if (TActivePanel* n = coupled_) {
        n->SetZOrder(true);
        SetZOrder(true);
        const int nL = n->x(), nT = n->y(), nW = n->width(), nH = n->height();
        // The neighbour takes the opposite change so the shared edge stays closed. In zone 2 with
        // dx 10 this panel grows by 10 while the neighbour starts 10 further right and is 10
        // narrower.
        switch (zone_) {
        case 1: n->ChangeBounds(nL, nT, nW + dx, nH); break;
        case 2: n->ChangeBounds(nL + dx, nT, nW - dx, nH); break;
        case 3: n->ChangeBounds(nL, nT, nW, nH + dy); break;
        case 6: n->ChangeBounds(nL, nT + dy, nW, nH - dy); break;
        default: break;
        }
    }
    ChangeBounds(L, T, W, H);
}

// The anchor stays fixed because the panel follows the cursor. The snap side and distance are
// stored on each eligible neighbour, not on the moved panel.
void TActivePanel::MoveThis(int x, int y)
{
    const int dx = x - anchor_.x(), dy = y - anchor_.y();
    ChangeBounds(this->x() + dx, this->y() + dy, width(), height());
    TPanelManager& m = PanelManager();
    const TRect t{this->x(), this->y(), this->x() + width(), this->y() + height()};
    for (TActivePanel* q : m.Panels()) {
        if (q == this || q->isHidden() || q->IsMinimized() || q->IsMaximized()) continue;
        const TSnap s = SnapTo(t, {q->x(), q->y(), q->x() + q->width(), q->y() + q->height()});
        q->SetSnap(s.Side, s.Distance);
    }
    m.ActivatePanel(this);
    // A move of one pixel or less on both axes leaves the snap timer as it is.
    if (std::abs(dx) > 1 || std::abs(dy) > 1) m.RestartSnapTimer();
}

void TActivePanel::ShiftCursor(int dx, int dy)
{
    // The real cursor does not follow, so the shift is kept and added to later mouse events. After
    // a shift of 3 the panel is 3 further right, the still cursor reads 27 instead of 30, and 27 +
    // 3 meets the anchor again.
    cursorShift_ += QPoint(dx, dy);
    const QPoint at = lastCursor_ + QPoint(dx, dy);
    OnAPMouseMove(at.x() - x(), at.y() - y());
}

// The coordinates are unused: the click goes to the button in hot_ if one was pressed. The drag
// flags are cleared after the handlers have run, so these still see the drag state.
void TActivePanel::OnAPMouseUp(int, int)
{
    clip_.reset();
    cursorShift_ = {};
    if (ignore_) {
        ignore_ = false;
        return;
    }
    TPanelManager* m = Manager();
    if (m) m->StopSnapTimer();
    const bool wasMoving = moving_, wasResizing = resizing_;
    const TCursoredButton clicked = pressed_ ? hot_ : cbNone;
    TNotifyEvent chosen;
    bool deleteNow = false;
    switch (clicked) {
    case cbMenu: chosen = OnClickMenu; break;
    case cbClose:
        hide();
        chosen = OnClickClose;
        if (DeleteOnClose)
            deleteNow = true;
        else
            open_ = false;
        break;
    case cbMinimize:
        SetMinimized(!minimized_);
        chosen = OnClickMinimize;
        break;
    case cbMaximize:
        SetMaximized(!maximized_);
        chosen = OnClickMaximize;
        break;
    default: break;
    }
    if (clicked != cbNone) LightButton(clicked);
    if (table_) table_->EndResize();
    if (chosen) chosen(this);
    if ((wasMoving || wasResizing || clicked == cbMinimize || clicked == cbMaximize) && OnPositionChanged)
        OnPositionChanged();
    pressed_ = moving_ = resizing_ = false;
    coupled_ = nullptr;
    // Deletion comes last, after the handlers and the writes to members above.
    if (deleteNow && m) m->DeletePanel(this, true);
}

// Plays the release of a pressed close button, so closing from code takes the same path as a
// click. ignore_ is cleared because it would make OnAPMouseUp return early.
void TActivePanel::Close()
{
    pressed_ = true;
    hot_ = cbClose;
    ignore_ = false;
    OnAPMouseUp(lastPress_.x(), lastPress_.y());
}

// Runs before the second press is recorded, so lastPress_ and hot_ still describe the first click.
// A minimised panel is restored rather than maximised.
void TActivePanel::DblClick()
{
    if (hot_ != cbNone || !canMaximize_) return;
    if (!(lastPress_.y() < titleHeight_ && lastPress_.x() >= 0 && lastPress_.x() < width())) return;
    if (minimized_) {
        SetMinimized(false);
        return;
    }
    // The release of this double-click must not start or end anything.
    ignore_ = true;
    moving_ = false;
    SetMaximized(!maximized_);
}

namespace {

// A handler of the panel's own events, counted so that the panel is not
// destroyed under it.
class TInEvent {
public:
    explicit TInEvent(int& counter) : counter_(counter) { ++counter_; }
    ~TInEvent() { --counter_; }
    // A copy would lower the counter a second time without having raised it.
    TInEvent(const TInEvent&) = delete;
    TInEvent& operator=(const TInEvent&) = delete;

private:
    // Refers to a member of the panel, so the panel must outlive the handler's scope.
    int& counter_;
};

}  // namespace

void TActivePanel::mousePressEvent(QMouseEvent* event)
{
    const TInEvent scope(inEvent_);
    const QPoint p = event->position().toPoint() + cursorShift_;
    OnAPMouseDown(p.x(), p.y());
}

void TActivePanel::mouseMoveEvent(QMouseEvent* event)
{
    const TInEvent scope(inEvent_);
    const QPoint p = event->position().toPoint() + cursorShift_;
    OnAPMouseMove(p.x(), p.y());
}

void TActivePanel::mouseReleaseEvent(QMouseEvent* event)
{
    const TInEvent scope(inEvent_);
    const QPoint p = event->position().toPoint() + cursorShift_;
    OnAPMouseUp(p.x(), p.y());
}

void TActivePanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    const TInEvent scope(inEvent_);
    DblClick();
    const QPoint p = event->position().toPoint() + cursorShift_;
    // Qt sends the double-click in place of a second press, so it is passed on as one; this lets
    // quick clicks on a button both count. After a maximise or restore, ignore_ makes this call
    // return at once.
    OnAPMouseDown(p.x(), p.y());
}

void TActivePanel::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    OnAPEnter();
}

}  // namespace kestra::components

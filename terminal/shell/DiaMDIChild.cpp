/*
 * Runs a frameless MDI sub-window that paints its own border, caption and buttons and handles its
 * own mouse work. A press becomes either a held button or a drag; moves then change the geometry,
 * and the release carries out the button. Geometry changes come back through the move and resize
 * events, which record the normal place and pull glued partners along, with snapping done first on
 * a move. Minimising is a state of this class beside Qt's maximised state, so code here asks
 * State() or minimized_. Glued frames keep mirrored records of each other and must drop them when
 * one goes.
 */
#include "terminal/shell/DiaMDIChild.h"

#include "platform/ui/CellTextDelegate.h"

#include "platform/ui/Document.h"
#include "platform/ui/MessageSink.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/shell/DrawHelpers.h"
#include <QLayout>
#include <QMdiArea>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

using namespace kestra;
using kestra::ui::Rgb;

namespace {

// Read only when a frame is constructed, so changing it leaves existing frames as they are.
bool g_snapByDefault = false;

// Width of a frame shrunk to its caption.
constexpr int kMinimizedWidth = 160;

// QRect::right() is the last column inside, one less than the exclusive edge used here, so the
// edge comes from the width: left 10 and width 100 give 110, not 109.
WinRect ToWinRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
QRect ToQRect(const WinRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Anything but a caption button gives kNone, which is what lets mousePressEvent consider a drag.
int PressedFor(int hit)
{
    switch (hit) {
    case HTCLOSE: return CDiaMDIChild::kPressedClose;
    case HTMAXBUTTON: return CDiaMDIChild::kPressedMax;
    case HTMINBUTTON: return CDiaMDIChild::kPressedMin;
    case HTSYSMENU: return CDiaMDIChild::kPressedSys;
    default: return CDiaMDIChild::kNone;
    }
}

// Every other value, kNone included, falls to the system button, so the caller must rule out kNone
// first, as PaintButton does.
int ButtonOfPressed(int pressed)
{
    switch (pressed) {
    case CDiaMDIChild::kPressedClose: return kCloseButton;
    case CDiaMDIChild::kPressedMax: return kMaxButton;
    case CDiaMDIChild::kPressedMin: return kMinButton;
    default: return kSysButton;
    }
}

Qt::CursorShape CursorFor(int hit)
{
    switch (hit) {
    case HTLEFT:
    case HTRIGHT: return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM: return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return Qt::SizeBDiagCursor;
    default: return Qt::ArrowCursor;
    }
}

// Relies on the sizing codes being consecutive, 10 to 17. HTBORDER is 18 and stays outside, which
// is why a frame that is not resizable never starts a sizing drag.
bool IsEdge(int hit) { return hit >= HTLEFT && hit <= HTBOTTOMRIGHT; }

}  // namespace

CDiaMDIChild::CDiaMDIChild(bool resizable, QWidget* parent)
    : ChildFrame(parent), snapMode_(g_snapByDefault ? 2 : 0), resizable_(resizable)
{
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    // Without tracking, move events arrive only while a button is held, and the cursor would not
    // change over the edges.
    setMouseTracking(true);
    const ButtonLook caption{Rgb(60, 70, 100), Rgb(100, 180, 245), Rgb(120, 130, 180), true};
    // The order follows the CaptionButton indexes: close, maximise, minimise, then the system
    // button with its grey look.
    buttons_ = {caption, caption, caption,
                ButtonLook{Rgb(100, 100, 100), Rgb(210, 210, 210), Rgb(170, 170, 170), true}};
    RecalcCaptionMetrics();
    connect(this, &QMdiSubWindow::windowStateChanged, this, &CDiaMDIChild::OnStateChanged);
}

CDiaMDIChild::~CDiaMDIChild()
{
    // The sub-window's own destructor still reports a state change: by then
    // this part of the object is gone, so it must not reach OnStateChanged.
    disconnect(this, &QMdiSubWindow::windowStateChanged, this, &CDiaMDIChild::OnStateChanged);
    // Partners still around drop this frame before it goes.
    std::vector<Follower> followers;
    // The list is moved out before the loop, so nothing a partner calls back into this frame can
    // disturb the walk.
    followers.swap(followers_);
    for (Follower& f : followers)
        if (f.alive) f.alive->OnPartnerGone(this);
}

void CDiaMDIChild::SetSnapByDefault(bool on) { g_snapByDefault = on; }
bool CDiaMDIChild::SnapByDefault() { return g_snapByDefault; }

void CDiaMDIChild::RecalcCaptionMetrics()
{
    // The qualification is needed: the member of the same name hides the free function, and a
    // plain call would not find it.
    kestra::RecalcCaptionMetrics(look_.metrics);
    // The caption's font is the frame's own: set on the sub-window, every
    // table, page and form inside would inherit it.
    captionFont_ = QFont(QStringLiteral("Tahoma"));
    captionFont_.setBold(true);
    // Qt wants a pixel size above zero, hence the floor. A caption of 15 with a border of 2 gives
    // 12.
    captionFont_.setPixelSize(std::max(1, look_.metrics.captionHeight - look_.metrics.borderWidth - 1));
    KeepClientMargins();
    update();
}

SFrameLook CDiaMDIChild::GetFrameLook() const
{
    SFrameLook l;
    l.borderWidth = look_.metrics.borderWidth;
    l.captionHeight = look_.metrics.captionHeight;
    l.innerBorder = look_.metrics.sizingZone;
    l.optionBits = static_cast<int>(look_.titleFormat);
    // The position in this array is the only link between a colour and its use, so SetFrameLook
    // must read the same order.
    l.colors = {static_cast<std::int32_t>(look_.activeCaption), static_cast<std::int32_t>(look_.inactiveCaption),
                static_cast<std::int32_t>(look_.activeTitle), static_cast<std::int32_t>(look_.inactiveTitle),
                static_cast<std::int32_t>(look_.border)};
    return l;
}

// Only stores the values. Button size, gap, caption font and client margins still belong to the
// old look until RecalcCaptionMetrics runs.
void CDiaMDIChild::SetFrameLook(const SFrameLook& l)
{
    look_.metrics.borderWidth = l.borderWidth;
    look_.metrics.captionHeight = l.captionHeight;
    look_.metrics.sizingZone = l.innerBorder;
    look_.titleFormat = static_cast<unsigned>(l.optionBits);
    look_.activeCaption = static_cast<ColorRef>(l.colors[0]);
    look_.inactiveCaption = static_cast<ColorRef>(l.colors[1]);
    look_.activeTitle = static_cast<ColorRef>(l.colors[2]);
    look_.inactiveTitle = static_cast<ColorRef>(l.colors[3]);
    look_.border = static_cast<ColorRef>(l.colors[4]);
}

SWindowPlacement CDiaMDIChild::GetPlacement() const
{
    SWindowPlacement p;
    // While maximised or minimised, geometry() is not the place to come back to, so the last
    // recorded normal rectangle is given instead.
    const QRect r = State() == FrameState::Normal ? geometry() : normalGeometry_;
    p.normal = {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    p.showCmd = minimized_ ? SW_SHOWMINIMIZED : isMaximized() ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
    return p;
}

void CDiaMDIChild::SetPlacement(const SWindowPlacement& p)
{
    // A place stored on a larger screen (or in a larger main window) lands
    // where the window can be seen and reached, whatever state it comes
    // back in and whenever it is restored from that state.
    const QRect stored(p.normal.left, p.normal.top, p.normal.Width(), p.normal.Height());
    // The layout place gets the stored rectangle unchanged, while the window itself uses the one
    // fitted into the client area.
    SetLayoutPlace(stored);
    const QRect normal = InsideClientArea(stored);
    switch (p.showCmd) {
    case SW_SHOWMAXIMIZED:
        // The old state is left first, so that the geometry set next is the normal one, to which a
        // later restore from maximised returns.
        RestoreFrame();
        setGeometry(normal);
        showMaximized();
        break;
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
        RestoreFrame();
        setGeometry(normal);
        // A frame not shown yet hears of its geometry only when it is, and
        // by then it is minimised: it comes back at its layout's size.
        normalGeometry_ = normal;
        MinimizeFrame();
        break;
    default:
        RestoreFrame();
        setGeometry(normal);
        break;
    }
}

// The class's own flag is checked before Qt's maximised state; Qt's minimised state plays no part.
FrameState CDiaMDIChild::State() const
{
    if (minimized_) return FrameState::Minimized;
    return isMaximized() ? FrameState::Maximized : FrameState::Normal;
}

std::vector<SSnapItem> CDiaMDIChild::Followers() const
{
    std::vector<SSnapItem> items;
    for (const Follower& f : followers_)
        items.push_back(f.item);
    return items;
}

// The rectangle is filled in even for a hidden button; the return value tells whether to use it.
// `button` indexes the array directly and must be 0 to 3.
bool CDiaMDIChild::GetCaptionButtonRect(int button, WinRect& out) const
{
    out = CaptionButtonRect({0, 0, width(), height()}, look_.metrics, button);
    return buttons_[button].visible;
}

int CDiaMDIChild::HitTest(QPoint p) const
{
    std::array<bool, 4> visible{};
    for (int i = 0; i < 4; ++i)
        visible[i] = buttons_[i].visible;
    return FrameHitTest(p.x(), p.y(), {0, 0, width(), height()}, look_.metrics, visible, State(), resizable_);
}

WinRect CDiaMDIChild::FrameRect() const { return ToWinRect(geometry()); }

// Measured on a trial frame large enough that the client height is not clamped. With the default
// metrics the client is 996 by 983, so the answer is 4 by 17.
QSize CDiaMDIChild::NonClientSize() const
{
    const WinRect w{0, 0, 1000, 1000};
    const WinRect c = ClientRectFor(w, look_.metrics, FrameState::Normal);
    return QSize(w.Width() - c.Width(), w.Height() - c.Height());
}

// With default metrics a normal frame gets 2, 15, 2, 2 (left, top, right, bottom) and a maximised
// one 0, 2, 0, 2. For a minimised frame the top margin is the whole height, leaving the view no
// room.
QMargins CDiaMDIChild::WantedMargins() const
{
    const WinRect w{0, 0, std::max(width(), 1), std::max(height(), 1)};
    const WinRect c = ClientRectFor(w, look_.metrics, State());
    return QMargins(c.left, c.top, w.right - c.right, w.bottom - c.bottom);
}

void CDiaMDIChild::KeepClientMargins()
{
    // The border and caption are kept clear by the margins of the
    // sub-window's layout, never by the widget's own: the sub-window sets
    // its own to nothing on each of its layout requests, and putting them
    // back asked for the next request, so the frame laid itself out and
    // repainted without end.
    QLayout* inner = layout();
    if (!inner) return;
    const QMargins wanted = WantedMargins();
    if (inner->contentsMargins() != wanted) inner->setContentsMargins(wanted);
}

bool CDiaMDIChild::event(QEvent* e)
{
    const QEvent::Type type = e->type();
    if (type == QEvent::DeferredDelete) return ChildFrame::event(e);  // `this` may be gone afterwards
    const bool done = ChildFrame::event(e);
    // Done after the base class has handled the event, because that handling may have changed the
    // size or state the margins depend on.
    KeepClientMargins();
    if (type == QEvent::WindowTitleChange) update();
    return done;
}

void CDiaMDIChild::OnStateChanged(Qt::WindowStates, Qt::WindowStates newState)
{
    SetActive(newState.testFlag(Qt::WindowActive));
}

void CDiaMDIChild::SetActive(bool active)
{
    // The signal also fires for changes such as maximising, and without this check each of those
    // would raise the partners again.
    if (active == active_) return;
    active_ = active;
    if (active_) RaiseFollowers();
    update();
}

// Brings the partners directly above this frame without passing unrelated windows over it. With
// the order P, this, X from the bottom, P is stacked under X and the result is this, P, X. If
// nothing lies above, the partner goes to the top. Hidden partners are shown as well.
void CDiaMDIChild::RaiseFollowers()
{
    QMdiArea* area = mdiArea();
    if (!area) return;
    const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);  // bottom first
    const qsizetype i = order.indexOf(this);
    QMdiSubWindow* above = (i >= 0 && i + 1 < order.size()) ? order[i + 1] : nullptr;
    for (Follower& f : followers_) {
        if (!f.alive) continue;
        f.alive->show();
        if (!above)
            f.alive->raise();
        else if (above != f.alive)
            f.alive->stackUnder(above);
    }
}

void CDiaMDIChild::AttachSnapPartner(const SSnapItem& item)
{
    CDiaMDIChild* partner = item.partner;
    if (!partner || partner == this) return;
    // Mirroring keeps the partner field, so it must name this frame before it is sent. For side 2
    // and offset 10 the other frame records this one at side 0 with offset -10.
    SSnapItem asSent = item;
    asSent.partner = this;
    partner->OnPartnerGlued(asSent);
    followers_.push_back({item, partner});
    const WinRect want = PartnerPlacement(FrameRect(), partner->FrameRect(), item);
    // Comes after both records are stored, since moving the partner sets off its own
    // FollowPartners.
    if (want != partner->FrameRect()) partner->OnPartnerMove(this, want);
}

// Matches on the plain pointer and never follows it, which suits a sender in the middle of its
// destruction. An unknown sender changes nothing.
void CDiaMDIChild::OnPartnerGone(CDiaMDIChild* sender)
{
    auto it =
        std::find_if(followers_.begin(), followers_.end(), [&](const Follower& f) { return f.item.partner == sender; });
    if (it != followers_.end()) followers_.erase(it);
}

void CDiaMDIChild::OnPartnerGlued(const SSnapItem& item)
{
    // An earlier record of the same frame goes first, so gluing again replaces the old side and
    // offset on this end.
    OnPartnerGone(item.partner);
    followers_.push_back({MirrorSnapItem(item), item.partner});
}

void CDiaMDIChild::OnPartnerMove(CDiaMDIChild* sender, const WinRect& rect)
{
    // For a visible frame setGeometry delivers its move and resize events before returning. While
    // the sender is noted here, FollowPartners skips it, so the two frames do not push each other
    // back and forth.
    movingPartner_ = sender;
    setGeometry(ToQRect(rect));
    update();
    movingPartner_ = nullptr;
}

// Works down a chain: a partner that moves runs this for its own partners. One already in place is
// left alone, which lets the chain come to rest.
void CDiaMDIChild::FollowPartners()
{
    const WinRect f = FrameRect();
    for (std::size_t i = 0; i < followers_.size(); ++i) {
        CDiaMDIChild* p = followers_[i].alive;
        if (!p || p == movingPartner_) continue;
        const WinRect now = p->FrameRect();
        const WinRect want = PartnerPlacement(f, now, followers_[i].item);
        if (want != now) p->OnPartnerMove(this, want);
    }
}

void CDiaMDIChild::SnapNow()
{
    QMdiArea* area = mdiArea();
    // Only the active frame snaps, so a partner being pulled along is not drawn away to some other
    // window.
    if (!area || snapMode_ == 0 || !active_ || State() != FrameState::Normal) return;
    const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
    const qsizetype self = order.indexOf(this);
    std::vector<WinRect> siblings;
    // The list is bottom first, so walking down from just below this frame yields the topmost
    // sibling first, the order SnapToNeighbours expects for ties.
    for (qsizetype i = (self < 0 ? order.size() : self) - 1; i >= 0; --i) {
        QMdiSubWindow* w = order[i];
        if (!w->isVisible()) continue;
        // Partners still stand at their old places here, as FollowPartners runs after snapping.
        // Counted as siblings, they would pull a dragged frame back to where it came from.
        const bool follower =
            std::any_of(followers_.begin(), followers_.end(), [&](const Follower& f) { return f.alive == w; });
        if (!follower) siblings.push_back(ToWinRect(w->geometry()));
    }
    const WinRect now = FrameRect();
    const WinRect want = SnapToNeighbours(now, siblings, snapDistance_);
    if (want != now) move(want.left, want.top);
}

void CDiaMDIChild::moveEvent(QMoveEvent* e)
{
    ChildFrame::moveEvent(e);
    // Snapping comes first, so that the recorded place and the partners go by the final position
    // and not the one before the snap.
    SnapNow();
    if (State() == FrameState::Normal) normalGeometry_ = geometry();
    FollowPartners();
}

void CDiaMDIChild::resizeEvent(QResizeEvent* e)
{
    ChildFrame::resizeEvent(e);
    if (State() == FrameState::Normal) normalGeometry_ = geometry();
    FollowPartners();
}

void CDiaMDIChild::MinimizeFrame()
{
    if (minimized_) return;
    if (isMaximized()) showNormal();
    // Restoring brings back the size the frame has now, also when it was
    // never shown at it (a frame sized before it is shown learns of it late).
    if (!isMaximized()) normalGeometry_ = geometry();
    // The minimum size limits sizing, not the caption-only state.
    normalMinimum_ = minimumSize();
    // Otherwise the minimum of a CChildFrame, 70 high, would keep the frame from shrinking to its
    // caption.
    setMinimumSize(0, 0);
    // Set before the geometry changes, so that the resulting move and resize events do not record
    // the caption-only size as the normal place.
    minimized_ = true;
    int slot = 0;
    if (QMdiArea* area = mdiArea()) {
        // Frames already minimised are counted to find the next place along the bottom. With two
        // others, the slot is 2 and the left edge 320; in a viewport 600 high a caption of 15 puts
        // the top at 585.
        for (QMdiSubWindow* w : area->subWindowList())
            if (auto* f = qobject_cast<CDiaMDIChild*>(w); f && f != this && f->minimized_) ++slot;
        const int y = area->viewport()->height() - look_.metrics.captionHeight;
        if (widget()) widget()->hide();
        setGeometry(slot * kMinimizedWidth, std::max(0, y), kMinimizedWidth, look_.metrics.captionHeight);
    }
    update();
}

void CDiaMDIChild::RestoreFrame()
{
    if (minimized_) {
        const QRect normal = normalGeometry_;  // resizing below records new ones
        minimized_ = false;
        if (widget()) widget()->show();
        // This alone can resize the frame, say from 15 to 70 high, and the resize event then
        // overwrites normalGeometry_; the copy taken above still holds the right place.
        setMinimumSize(normalMinimum_);
        setGeometry(normal);
    } else if (isMaximized()) {
        showNormal();
    }
    update();
}

void CDiaMDIChild::ActOnButton(int pressed, QPoint globalPos)
{
    switch (pressed) {
    case kPressedClose: {
        kestra::platform::Message close;
        close.id = kestra::ui::WM_CLOSE;
        Messages().Target()->Post(std::move(close));
    } break;
    case kPressedMax:
        // A minimised frame is restored first and, no longer being maximised, then goes straight
        // to maximised.
        if (minimized_) RestoreFrame();
        if (isMaximized())
            showNormal();
        else
            showMaximized();
        break;
    case kPressedMin:
        if (minimized_)
            RestoreFrame();
        else
            MinimizeFrame();
        break;
    case kPressedSys: OnSystemButton(globalPos); break;
    default: break;
    }
}

void CDiaMDIChild::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) {
        ChildFrame::mousePressEvent(e);
        return;
    }
    // Activation comes before the hit test, so even a press that only starts a drag first brings
    // the partners up.
    if (QMdiArea* area = mdiArea()) area->setActiveSubWindow(this);
    const int hit = HitTest(e->position().toPoint());
    pressed_ = PressedFor(hit);
    dragHit_ = HTNOWHERE;
    if (pressed_ == kNone) {
        const bool normal = State() == FrameState::Normal;
        // A minimised frame can be dragged by its caption but not sized; a maximised one can be
        // neither moved nor sized.
        if ((hit == HTCAPTION && !isMaximized()) || (IsEdge(hit) && normal)) dragHit_ = hit;
        // Global coordinates are kept because the frame moves under the mouse, which would shift
        // local ones during the drag.
        dragStartGlobal_ = e->globalPosition().toPoint();
        dragStartGeometry_ = geometry();
    }
    update();
    e->accept();
}

void CDiaMDIChild::mouseMoveEvent(QMouseEvent* e)
{
    if (!(e->buttons() & Qt::LeftButton) || (pressed_ == kNone && dragHit_ == HTNOWHERE)) {
        setCursor(CursorFor(HitTest(e->position().toPoint())));
        return;
    }
    if (dragHit_ == HTNOWHERE) return;
    const QPoint d = e->globalPosition().toPoint() - dragStartGlobal_;
    const QRect s = dragStartGeometry_;
    if (dragHit_ == HTCAPTION) {
        // Counted from where the drag began, not from the current place, so a snap does not add up
        // and pulling far enough frees the frame.
        move(s.topLeft() + d);
        return;
    }
    // The frame keeps at least one client column between the borders and room for caption and
    // bottom border: 5 by 17 with default metrics, unless the widget's minimum is larger.
    const int minW = std::max(minimumWidth(), 2 * look_.metrics.borderWidth + 1);
    const int minH = std::max(minimumHeight(), look_.metrics.captionHeight + look_.metrics.borderWidth);
    int left = s.left(), top = s.top(), right = s.left() + s.width(), bottom = s.top() + s.height();
    // The opposite edge stays fixed. With edges at 100 and 300 and a minimum width of 120, the
    // left edge stops at 180 however far the mouse goes.
    if (dragHit_ == HTLEFT || dragHit_ == HTTOPLEFT || dragHit_ == HTBOTTOMLEFT)
        left = std::min(left + d.x(), right - minW);
    if (dragHit_ == HTRIGHT || dragHit_ == HTTOPRIGHT || dragHit_ == HTBOTTOMRIGHT)
        right = std::max(right + d.x(), left + minW);
    if (dragHit_ == HTTOP || dragHit_ == HTTOPLEFT || dragHit_ == HTTOPRIGHT)
        top = std::min(top + d.y(), bottom - minH);
    if (dragHit_ == HTBOTTOM || dragHit_ == HTBOTTOMLEFT || dragHit_ == HTBOTTOMRIGHT)
        bottom = std::max(bottom + d.y(), top + minH);
    setGeometry(left, top, right - left, bottom - top);
}

void CDiaMDIChild::mouseReleaseEvent(QMouseEvent* e)
{
    dragHit_ = HTNOWHERE;
    if (e->button() != Qt::LeftButton || pressed_ == kNone) {
        ChildFrame::mouseReleaseEvent(e);
        return;
    }
    const int pressed = pressed_;
    // Cleared before the button acts, so a repaint during the action shows it released.
    pressed_ = kNone;
    update();
    // The pressed button acts wherever the mouse is released: a press on a
    // caption button is a decision, not the start of a drag.
    ActOnButton(pressed, e->globalPosition().toPoint());
    e->accept();
}

// Restores a minimised frame and switches any other between normal and maximised. Double clicks on
// buttons or edges go to the base class.
void CDiaMDIChild::mouseDoubleClickEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton && HitTest(e->position().toPoint()) == HTCAPTION) {
        ActOnButton(minimized_ ? kPressedMin : kPressedMax, e->globalPosition().toPoint());
        e->accept();
        return;
    }
    ChildFrame::mouseDoubleClickEvent(e);
}

void CDiaMDIChild::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const FrameMetrics& m = look_.metrics;
    const int b = m.borderWidth, w = width(), h = height();
    const QColor border = ToQColor(look_.border);
    if (isMaximized()) {
        // No caption and no buttons; the bands above and below the view
        // are still the frame's to paint.
        const QMargins margins = WantedMargins();
        p.fillRect(0, 0, w, margins.top(), border);
        p.fillRect(0, h - margins.bottom(), w, margins.bottom(), border);
        p.fillRect(0, 0, margins.left(), h, border);
        p.fillRect(w - margins.right(), 0, margins.right(), h, border);
        return;
    }
    p.fillRect(0, 0, w, b, border);
    p.fillRect(0, h - b, w, b, border);
    p.fillRect(0, 0, b, h, border);
    p.fillRect(w - b, 0, b, h, border);

    // A minimised frame is as high as its caption, so the fill stops above the bottom border, at
    // 13 instead of 15 with the defaults.
    const int captionBottom = minimized_ ? h - b : m.captionHeight;
    p.fillRect(QRect(b, b, w - 2 * b, captionBottom - b),
               ToQColor(active_ ? look_.activeCaption : look_.inactiveCaption));

    const WinRect band = TitleBand({0, 0, w, h}, m);
    if (band.Width() > 0) {
        p.setPen(ToQColor(active_ ? look_.activeTitle : look_.inactiveTitle));
        p.setFont(captionFont_);
        QString title = windowTitle();
        // An elided title shows a start no longer than the band has pixels:
        // only that much of a title of any length is measured. One drawn
        // whole is clipped, and no more of it than a cell's text is shaped.
        if (EndEllipsis(look_.titleFormat))
            title =
                p.fontMetrics().elidedText(title.left(ui::ShownCharacters(band.Width())), Qt::ElideRight, band.Width());
        else
            title.truncate(ui::kMostCellCharacters);
        p.drawText(QRect(band.left, band.top, band.Width(), captionBottom - band.top),
                   AlignmentForDrawText(look_.titleFormat) | Qt::TextSingleLine, title);
    }
    // Buttons come last because the caption fill covers the area they sit on.
    for (int i = 0; i < 4; ++i) {
        WinRect r;
        if (GetCaptionButtonRect(i, r)) PaintButton(p, i, r);
    }
}

void CDiaMDIChild::PaintButton(QPainter& p, int button, const WinRect& r)
{
    const ButtonLook& look = buttons_[button];
    const bool hot = pressed_ != kNone && ButtonOfPressed(pressed_) == button;
    const QColor line = ToQColor(look.line);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(line, 1));
    p.setBrush(ToQColor(hot ? look.hotFill : look.fill));
    // A one pixel outline reaches one pixel past the given size, so 10 by 10 is passed to cover a
    // button of 11 by 11.
    p.drawRect(QRect(r.left, r.top, r.Width() - 1, r.Height() - 1));
    switch (button) {
    case kSysButton: {
        QPainterPath tri;
        tri.moveTo(r.left + 3, r.top + 2);
        tri.lineTo(r.left + 3, r.bottom - 3);
        // The tip sits halfway down the left side: for a button of 11 the side runs from 2 to 8
        // and the tip is at 5.
        tri.lineTo(r.right - 3, r.top + 2 + (r.bottom - r.top - 5) / 2);
        tri.closeSubpath();
        p.fillPath(tri, line);
        break;
    }
    case kCloseButton:
        p.setPen(QPen(line, 2));
        p.drawLine(r.left + 2, r.top + 2, r.right - 3, r.bottom - 3);
        p.drawLine(r.right - 3, r.top + 2, r.left + 2, r.bottom - 3);
        break;
    case kMaxButton:
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRect(r.left + 2, r.top + 2, r.Width() - 5, r.Height() - 5));
        p.fillRect(r.left + 2, r.top + 2, r.Width() - 4, 2, line);
        break;
    case kMinButton:
        p.fillRect(r.left + 2, r.bottom - 4, r.Width() - 4, 2, line);
        // The upward arrow over the bar shows that the button now restores the frame.
        if (minimized_) {
            const int cx = r.left + r.Width() / 2;
            p.drawLine(cx, r.bottom - 6, cx, r.top + 3);
            p.drawLine(cx, r.top + 3, cx - 2, r.top + 5);
            p.drawLine(cx, r.top + 3, cx + 2, r.top + 5);
        }
        break;
    default: break;
    }
    p.restore();
}

CChildFrame::CChildFrame(QWidget* parent) : CDiaMDIChild(true, parent)
{
    setMinimumSize(120, 70);
    // Qt no longer clears the background before painting, so paintEvent and the view together have
    // to cover every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CChildFrame::OnSystemButton(QPoint screen)
{
    // With no active document, or one not derived from CDocumentBase, the cast gives null and the
    // click does nothing.
    if (auto* doc = dynamic_cast<CDocumentBase*>(GetActiveDocument())) doc->ShowContextMenu(screen.x(), screen.y());
}

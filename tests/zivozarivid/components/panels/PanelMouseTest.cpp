// Panels under the mouse: border zones and cursors, resizing inside the
// limits and the host, a touching neighbour resized along, moving by the
// title with snapping after the timer, double-clicks and closing.
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>

#include "tests/zivozarivid/components/panels/PanelHost.h"

namespace kestra::components {
namespace {

using PanelMouseTest = PanelHost;

void Send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)),
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(PanelMouseTest, ZonesAndCursors)
{
    TActivePanel* p = Panel(100, 100, 200, 150);
    struct Case {
        QPoint at;
        int zone;
        Qt::CursorShape cursor;
    };
    for (const Case& c :
         {Case{{3, 5}, 0, Qt::ArrowCursor}, Case{{3, 40}, 1, Qt::SizeHorCursor}, Case{{195, 40}, 2, Qt::SizeHorCursor},
          Case{{100, 1}, 3, Qt::SizeVerCursor}, Case{{1, 1}, 4, Qt::SizeFDiagCursor},
          Case{{198, 1}, 5, Qt::SizeBDiagCursor}, Case{{100, 145}, 6, Qt::SizeVerCursor},
          Case{{5, 145}, 7, Qt::SizeBDiagCursor}, Case{{195, 145}, 8, Qt::SizeFDiagCursor}}) {
        SCOPED_TRACE(c.zone);
        Send(p, QEvent::MouseMove, c.at, Qt::NoButton);
        EXPECT_EQ(p->Zone(), c.zone);
        EXPECT_EQ(p->cursor().shape(), c.cursor);
    }
}

TEST_F(PanelMouseTest, ResizingStaysInsideTheLimits)
{
    // At its smallest width the right edge only moves outward.
    TActivePanel* p = Panel(100, 100, 80, 100);
    p->OnAPMouseDown(78, 40);
    ASSERT_TRUE(p->Resizing());
    ASSERT_TRUE(p->CursorArea());
    EXPECT_EQ(p->CursorArea()->Left, 178);
    EXPECT_EQ(p->CursorArea()->Right, 599);  // the host is 600 wide
    EXPECT_EQ(p->CursorArea()->Top, 100);
    EXPECT_EQ(p->CursorArea()->Bottom, 200);
    p->OnAPMouseMove(40, 40);
    EXPECT_EQ(p->width(), 80);
    p->OnAPMouseMove(120, 40);
    EXPECT_EQ(p->width(), 122);
    p->OnAPMouseMove(900, 40);
    EXPECT_EQ(p->width(), 500);  // to the host's edge
    p->OnAPMouseUp(0, 0);
    EXPECT_FALSE(p->Resizing());
    EXPECT_FALSE(p->CursorArea());

    // At its largest width only inward.
    p->SetMaxWidth(200);
    p->ChangeWidth(200);
    p->OnAPMouseDown(198, 40);
    p->OnAPMouseMove(260, 40);
    EXPECT_EQ(p->width(), 200);
    p->OnAPMouseMove(150, 40);
    EXPECT_EQ(p->width(), 152);
    p->OnAPMouseUp(0, 0);

    // The left edge stops at the host's left edge, the panel's right edge
    // staying where it was.
    TActivePanel* q = Panel(40, 250, 100, 100);
    q->OnAPMouseDown(2, 40);
    q->OnAPMouseMove(-100, 40);
    EXPECT_EQ(q->geometry(), QRect(0, 250, 140, 100));
    q->OnAPMouseUp(0, 0);
}

TEST_F(PanelMouseTest, TouchingNeighbourFollows)
{
    TActivePanel* a = Panel(0, 0, 200, 150);
    TActivePanel* b = Panel(200, 0, 200, 150);
    // b's left edge on a's right edge, at a height where both are.
    b->OnAPMouseDown(2, 60);
    EXPECT_EQ(b->Coupled(), a);
    b->OnAPMouseMove(-18, 60);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 180, 150));
    EXPECT_EQ(b->geometry(), QRect(180, 0, 220, 150));
    // The neighbour cannot get smaller than its own minimum.
    b->OnAPMouseMove(-500, 60);
    EXPECT_EQ(a->width(), 80);
    EXPECT_EQ(b->geometry(), QRect(80, 0, 320, 150));
    b->OnAPMouseUp(0, 0);
    EXPECT_EQ(b->Coupled(), nullptr);

    // A neighbour that may not be resized on that side stays.
    a->ChangeBounds(0, 0, 200, 150);
    b->ChangeBounds(200, 0, 200, 150);
    a->CanResize = crLeft | crTop | crBottom;
    b->OnAPMouseDown(2, 60);
    EXPECT_EQ(b->Coupled(), nullptr);
    b->OnAPMouseMove(-18, 60);
    EXPECT_EQ(a->geometry(), QRect(0, 0, 200, 150));
    EXPECT_EQ(b->geometry(), QRect(180, 0, 220, 150));
    b->OnAPMouseUp(0, 0);
}

TEST_F(PanelMouseTest, SnapsToANeighbourAfterThePause)
{
    TActivePanel* a = Panel(0, 0, 100, 80);
    TActivePanel* b = Panel(110, 0, 100, 80);
    const QTimer& timer = PanelManager().SnapTimer();
    int moved = 0;
    a->OnPositionChanged = [&] { ++moved; };
    Send(a, QEvent::MouseButtonPress, {40, 5}, Qt::LeftButton);
    ASSERT_TRUE(a->Moving());
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 400);
    Send(a, QEvent::MouseMove, {42, 5}, Qt::LeftButton);
    EXPECT_EQ(a->x(), 2);
    EXPECT_EQ(PanelManager().ActivePanel(), a);
    EXPECT_EQ(b->SnapSide(), 1);
    EXPECT_EQ(b->SnapDistance(), 8);

    // The timer fires with the button still held: the gap closes.
    PanelManager().OnSnapTimer();
    EXPECT_EQ(a->x(), 10);
    EXPECT_EQ(b->SnapDistance(), 0);
    // The real cursor has not moved; the panel stays where it snapped.
    Send(a, QEvent::MouseMove, {32, 5}, Qt::LeftButton);
    EXPECT_EQ(a->x(), 10);
    Send(a, QEvent::MouseMove, {35, 5}, Qt::LeftButton);
    EXPECT_EQ(a->x(), 13);
    Send(a, QEvent::MouseButtonRelease, {35, 5}, Qt::NoButton);
    EXPECT_FALSE(a->Moving());
    EXPECT_FALSE(timer.isActive());
    EXPECT_EQ(moved, 1);

    // Panels that would meet only at a corner do not pull.
    a->ChangeBounds(0, 0, 100, 80);
    b->ChangeBounds(105, 85, 100, 80);
    a->OnAPMouseDown(40, 5);
    a->OnAPMouseMove(41, 6);
    EXPECT_EQ(b->SnapSide(), 0);
    PanelManager().OnSnapTimer();
    EXPECT_EQ(a->geometry(), QRect(1, 1, 100, 80));
    a->OnAPMouseUp(41, 6);
}

TEST_F(PanelMouseTest, DraggedTitleStaysInsideTheHost)
{
    TActivePanel* p = Panel(20, 20, 100, 80);
    p->OnAPMouseDown(40, 5);
    p->OnAPMouseMove(-100, -100);
    EXPECT_EQ(p->pos(), QPoint(0, 0));
    p->OnAPMouseMove(140, 105);
    EXPECT_EQ(p->pos(), QPoint(100, 100));
    p->OnAPMouseUp(0, 0);
    // A maximised panel does not move.
    p->SetMaximized(true);
    p->OnAPMouseDown(40, 5);
    EXPECT_FALSE(p->Moving());
    p->OnAPMouseUp(40, 5);
}

TEST_F(PanelMouseTest, DoubleClickOnTheTitle)
{
    TActivePanel* p = Panel(50, 50, 200, 120);
    // A double-click maximises; its release starts and ends nothing.
    Send(p, QEvent::MouseButtonPress, {100, 5}, Qt::LeftButton);
    Send(p, QEvent::MouseButtonRelease, {100, 5}, Qt::NoButton);
    Send(p, QEvent::MouseButtonDblClick, {100, 5}, Qt::LeftButton);
    EXPECT_TRUE(p->IsMaximized());
    EXPECT_FALSE(p->Moving());
    Send(p, QEvent::MouseMove, {150, 30}, Qt::LeftButton);
    EXPECT_EQ(p->pos(), QPoint(0, 0));
    Send(p, QEvent::MouseButtonRelease, {150, 30}, Qt::NoButton);
    // Again: restored.
    Send(p, QEvent::MouseButtonPress, {100, 5}, Qt::LeftButton);
    Send(p, QEvent::MouseButtonRelease, {100, 5}, Qt::NoButton);
    Send(p, QEvent::MouseButtonDblClick, {100, 5}, Qt::LeftButton);
    Send(p, QEvent::MouseButtonRelease, {100, 5}, Qt::NoButton);
    EXPECT_FALSE(p->IsMaximized());
    EXPECT_EQ(p->geometry(), QRect(50, 50, 200, 120));

    // A minimised panel is restored.
    p->SetMinimized(true);
    p->OnAPMouseDown(60, 5);
    p->OnAPMouseUp(60, 5);
    p->DblClick();
    EXPECT_FALSE(p->IsMinimized());
    EXPECT_EQ(p->geometry(), QRect(50, 50, 200, 120));

    // Not below the title, and not without maximising.
    p->OnAPMouseDown(100, 60);
    p->OnAPMouseUp(100, 60);
    p->DblClick();
    EXPECT_FALSE(p->IsMaximized());
    p->SetCanMaximize(false);
    p->OnAPMouseDown(100, 5);
    p->OnAPMouseUp(100, 5);
    p->DblClick();
    EXPECT_FALSE(p->IsMaximized());
}

TEST_F(PanelMouseTest, CloseDeletesWhenAsked)
{
    TActivePanel* p = Panel(50, 50, 200, 120);
    p->DeleteOnClose = true;
    QPointer<TActivePanel> watch(p);
    bool closed = false;
    p->OnClickClose = [&](TActivePanel* sender) {
        closed = true;
        EXPECT_EQ(sender, p);
        EXPECT_EQ(PanelManager().Panels().size(), 1u);
    };
    const TTitleLayout l = CalculateTitleLayout(12, 200, false, true);
    Send(p, QEvent::MouseButtonPress, {l.Close.Left + 2, 4}, Qt::LeftButton);
    Send(p, QEvent::MouseButtonRelease, {l.Close.Left + 2, 4}, Qt::NoButton);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(PanelManager().Panels().empty());
    // Deleted once its own event handling is over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());

    // Close() acts as the button does.
    TActivePanel* q = Panel(0, 0, 100, 80);
    q->DeleteOnClose = true;
    QPointer<TActivePanel> watchQ(q);
    q->Close();
    EXPECT_TRUE(watchQ.isNull());
}

}  // namespace
}  // namespace kestra::components

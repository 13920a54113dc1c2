// Child frames on the offscreen platform: painting, caption buttons,
// gluing and snapping.
#include "terminal/shell/DiaMDIChild.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QMdiArea>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::ui::test::WaitFor;

namespace {

struct ChildDesk {
    ui::MainFrame main;
    ChildDesk()
    {
        main.resize(1000, 800);
        main.show();
        QCoreApplication::processEvents();
    }
    template <class Frame = CChildFrame>
    Frame* Add(QRect where)
    {
        auto* f = new Frame;
        f->SetView(new ui::View);
        main.AddChild(f);
        f->setGeometry(where);
        f->show();
        QCoreApplication::processEvents();
        return f;
    }
};

QColor Pixel(QWidget* w, int x, int y) { return w->grab().toImage().pixelColor(x, y); }

}  // namespace

TEST(DiaMDIChild, PaintsDefaultColours)
{
    ChildDesk desk;
    CChildFrame* back = desk.Add({10, 10, 300, 200});
    CChildFrame* front = desk.Add({400, 10, 300, 200});
    desk.main.MdiArea()->setActiveSubWindow(front);
    QCoreApplication::processEvents();
    ASSERT_TRUE(front->IsActiveFrame());
    ASSERT_FALSE(back->IsActiveFrame());

    for (CChildFrame* f : {back, front}) {
        EXPECT_EQ(Pixel(f, 0, 100), QColor(200, 200, 200));    // left border
        EXPECT_EQ(Pixel(f, 299, 100), QColor(200, 200, 200));  // right border
        EXPECT_EQ(Pixel(f, 150, 199), QColor(200, 200, 200));  // bottom border
        EXPECT_EQ(Pixel(f, 150, 0), QColor(200, 200, 200));    // top border
        EXPECT_EQ(Pixel(f, 5, 8), QColor(210, 210, 210));      // system button outline
        EXPECT_EQ(Pixel(f, 6, 12), QColor(100, 100, 100));     // system button fill
        EXPECT_EQ(Pixel(f, 284, 8), QColor(100, 180, 245));    // close button outline
    }
    EXPECT_EQ(Pixel(back, 20, 5), QColor(30, 50, 90));    // inactive caption
    EXPECT_EQ(Pixel(front, 20, 5), QColor(50, 80, 130));  // active caption
}

TEST(DiaMDIChild, ClientAreaInsideBorderAndCaption)
{
    ChildDesk desk;
    CChildFrame* f = desk.Add({10, 10, 300, 200});
    EXPECT_EQ(f->widget()->geometry(), QRect(2, 15, 296, 183));
    f->GetAppearance().metrics.borderWidth = 3;
    f->GetAppearance().metrics.captionHeight = 20;
    f->RecalcCaptionMetrics();
    QCoreApplication::processEvents();
    EXPECT_EQ(f->GetAppearance().metrics.buttonSize, 15);
    EXPECT_EQ(f->widget()->geometry(), QRect(3, 20, 294, 177));
    EXPECT_EQ(f->minimumSize(), QSize(120, 70));
}

// Counts the layout requests a widget gets.
class LayoutRequests : public QObject {
public:
    explicit LayoutRequests(QWidget& w) { w.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        count += e->type() == QEvent::LayoutRequest ? 1 : 0;
        return false;
    }
};

TEST(DiaMDIChild, AFrameLeftAloneIsNotLaidOutAgain)
{
    ChildDesk desk;
    CChildFrame* f = desk.Add({10, 10, 300, 200});
    for (bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "normal");
        const auto client = [&] {
            return maximised ? QRect(0, 2, f->width(), f->height() - 4) : QRect(2, 15, 296, 183);
        };
        if (maximised) f->showMaximized();
        // The frame has laid its client area out for its size, and what
        // that posted is handled.
        ASSERT_TRUE(WaitFor([&] { return f->widget()->geometry() == client(); }));
        ui::test::Drain();
        LayoutRequests requests(*f);
        // Left alone for a while, it is not laid out again.
        QTest::qWait(300);
        EXPECT_EQ(requests.count, 0);
        EXPECT_EQ(f->widget()->geometry(), client());
    }
}

TEST(DiaMDIChild, PressedButtonActsWhereverItIsReleased)
{
    ChildDesk desk;
    QPointer<CChildFrame> f = desk.Add({10, 10, 300, 200});
    WinRect close;
    ASSERT_TRUE(f->GetCaptionButtonRect(kCloseButton, close));
    const QPoint inside(close.left + 5, close.top + 5);

    QTest::mousePress(f, Qt::LeftButton, {}, inside);
    EXPECT_EQ(f->PressedButton(), CDiaMDIChild::kPressedClose);
    QTest::mouseRelease(f, Qt::LeftButton, {}, QPoint(150, 8));
    EXPECT_TRUE(WaitFor([&] {
        ui::test::FlushDeletes();
        return f.isNull();
    }));
}

TEST(DiaMDIChild, MaximiseAndMinimiseButtons)
{
    ChildDesk desk;
    CChildFrame* f = desk.Add({10, 10, 300, 200});
    auto click = [&](int button) {
        WinRect r;
        ASSERT_TRUE(f->GetCaptionButtonRect(button, r));
        QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(r.left + 4, r.top + 4));
        QCoreApplication::processEvents();
    };
    click(kMaxButton);
    EXPECT_TRUE(f->isMaximized());
    click(kMaxButton);
    EXPECT_FALSE(f->isMaximized());
    EXPECT_EQ(f->geometry(), QRect(10, 10, 300, 200));

    click(kMinButton);
    EXPECT_EQ(f->State(), FrameState::Minimized);
    EXPECT_EQ(f->height(), f->GetAppearance().metrics.captionHeight);
    click(kMinButton);
    EXPECT_EQ(f->State(), FrameState::Normal);
    EXPECT_EQ(f->geometry(), QRect(10, 10, 300, 200));
}

// A frame whose layout opens it minimised (the journal closed while
// minimised and opened again) is restored at its layout's size: it was
// never shown at that size, and so never heard of it from the toolkit.
TEST(DiaMDIChild, AFrameOpenedMinimisedIsRestoredAtItsLayoutsSize)
{
    ChildDesk desk;
    auto* f = new CChildFrame;
    f->SetView(new ui::View);
    desk.main.AddChild(f);
    SWindowPlacement placement;
    placement.normal = {40, 30, 40 + 420, 30 + 260};
    placement.showCmd = SW_SHOWMINIMIZED;
    f->SetPlacement(placement);
    f->show();
    QCoreApplication::processEvents();
    ASSERT_EQ(f->State(), FrameState::Minimized);
    EXPECT_EQ(f->GetPlacement().normal, placement.normal) << "the layout it saves again";

    f->RestoreFrame();
    QCoreApplication::processEvents();
    EXPECT_EQ(f->State(), FrameState::Normal);
    EXPECT_EQ(f->geometry(), QRect(40, 30, 420, 260));
}

// A place stored in a larger main window (a layout saved on a larger
// screen) comes back inside the client area, in whatever state the frame is
// placed in and once it is restored from it.
TEST(DiaMDIChild, AStoredPlaceBeyondTheClientAreaComesBackInsideIt)
{
    for (const int show : {SW_SHOWNORMAL, SW_SHOWMINIMIZED, SW_SHOWMAXIMIZED}) {
        SCOPED_TRACE(show);
        ChildDesk desk;
        auto* f = desk.Add(QRect(10, 10, 300, 200));
        const QSize room = desk.main.MdiArea()->viewport()->size();
        SWindowPlacement placement;
        placement.normal = {room.width() + 200, room.height() + 100, room.width() + 600, room.height() + 400};
        placement.showCmd = show;
        f->SetPlacement(placement);
        QCoreApplication::processEvents();
        f->RestoreFrame();
        QCoreApplication::processEvents();
        ASSERT_EQ(f->State(), FrameState::Normal);
        EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(f->geometry()))
            << f->geometry().x() << "," << f->geometry().y() << " in " << room.width() << "x" << room.height();
        EXPECT_EQ(f->geometry().size(), QSize(400, 300));
    }
}

TEST(DiaMDIChild, GluedCompanionFollowsItsTableWindow)
{
    ChildDesk desk;
    CChildFrame* table = desk.Add({50, 300, 300, 150});
    QPointer<CChildFrame> companion = desk.Add({10, 10, 200, 80});
    companion->AttachSnapPartner({table, 3, 0, true});
    // The table moves under the companion and takes its width.
    EXPECT_EQ(table->geometry(), QRect(10, 90, 200, 150));
    ASSERT_EQ(table->Followers().size(), 1u);
    EXPECT_EQ(table->Followers()[0].partner, companion.data());
    EXPECT_EQ(table->Followers()[0].side, 1);

    table->move(100, 400);
    EXPECT_EQ(companion->geometry(), QRect(100, 320, 200, 80));
    table->resize(260, 150);
    EXPECT_EQ(companion->geometry(), QRect(100, 320, 260, 80));

    companion->move(30, 20);
    EXPECT_EQ(table->geometry(), QRect(30, 100, 260, 150));

    delete companion.data();
    EXPECT_TRUE(table->Followers().empty());
    table->move(0, 0);  // nothing left to move along
}

TEST(DiaMDIChild, SnapsWhileDraggedWhenAligning)
{
    CDiaMDIChild::SetSnapByDefault(true);
    ChildDesk desk;
    CChildFrame* still = desk.Add({200, 100, 120, 187});
    CChildFrame* moving = desk.Add({0, 0, 150, 200});
    CDiaMDIChild::SetSnapByDefault(false);
    desk.main.MdiArea()->setActiveSubWindow(moving);
    QCoreApplication::processEvents();
    ASSERT_TRUE(moving->IsActiveFrame());
    EXPECT_EQ(moving->SnapMode(), 2);

    moving->move(45, 107);  // right edge 5 short, tops 7 apart, bottoms 20 apart
    EXPECT_EQ(moving->geometry(), QRect(50, 100, 150, 200));
    EXPECT_EQ(still->geometry(), QRect(200, 100, 120, 187));

    CChildFrame* plain = desk.Add({600, 600, 100, 100});
    EXPECT_EQ(plain->SnapMode(), 0);
}

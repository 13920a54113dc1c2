// What reaches the screen: a window over a known pattern shows none of it,
// and none of its own earlier place, whatever the user does with it: opened,
// dragged by its caption, sized by its corner, maximised with its caption
// button and restored with the menu bar's.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>

#include "platform/ui/Frames.h"
#include "platform/ui/MdiWindows.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/OrderDoc.h"

namespace kestra::screen {
namespace {

struct PaintingTest : ScreenTerminal {
    // The screen over the whole main window is what the windows render,
    // and the window under test shows none of the pattern behind it.
    void ExpectPainted(QWidget& window, const char* step)
    {
        SCOPED_TRACE(step);
        QPoint at;
        EXPECT_TRUE(ScreenShows(Main(), &at)) << "the screen differs from the windows at " << at.x() << "," << at.y();
        const QRect global(window.mapToGlobal(QPoint(0, 0)), window.size());
        const QImage shown = GrabScreen(global);
        EXPECT_EQ(CountColour(shown, kPatternA) + CountColour(shown, kPatternB), 0);
    }

    // What the user does with a child frame, each step checked.
    void MoveResizeMaximiseRestore(CDiaMDIChild& frame)
    {
        ExpectPainted(frame, "opened");

        const QPoint caption(frame.width() / 2, 6);
        const QPoint by(-90, 70);
        QTest::mousePress(&frame, Qt::LeftButton, {}, caption);
        QTest::mouseMove(&frame, caption + by);
        // The frame has moved: the same point of it is where the mouse is.
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, caption);
        ExpectPainted(frame, "dragged by its caption");

        const QSize before = frame.size();
        const QPoint corner(frame.width() - 2, frame.height() - 2);
        QTest::mousePress(&frame, Qt::LeftButton, {}, corner);
        QTest::mouseMove(&frame, corner + QPoint(60, 40));
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, corner + QPoint(60, 40));
        EXPECT_EQ(frame.size(), before + QSize(60, 40));
        ExpectPainted(frame, "sized by its corner");
        QTest::mousePress(&frame, Qt::LeftButton, {}, corner + QPoint(60, 40));
        QTest::mouseMove(&frame, corner - QPoint(80, 60));
        QTest::mouseRelease(&frame, Qt::LeftButton, {}, corner - QPoint(80, 60));
        ExpectPainted(frame, "made smaller");

        kestra::WinRect max;
        ASSERT_TRUE(frame.GetCaptionButtonRect(kestra::kMaxButton, max));
        QTest::mouseClick(&frame, Qt::LeftButton, {}, QPoint((max.left + max.right) / 2, (max.top + max.bottom) / 2));
        ASSERT_TRUE(frame.isMaximized());
        ExpectPainted(frame, "maximised");

        auto* restore = Main().menuBar()->findChild<QToolButton*>(ui::MdiWindows::kRestoreButton);
        ASSERT_NE(restore, nullptr);
        ASSERT_TRUE(restore->isVisible());
        QTest::mouseClick(restore, Qt::LeftButton);
        EXPECT_FALSE(frame.isMaximized());
        ExpectPainted(frame, "restored");
    }

    void SetUp() override
    {
        ScreenTerminal::SetUp();
        if (HasFatalFailure()) return;
        Main().resize(1100, 800);
        AddPatternWindow(Area(), QRect(QPoint(0, 0), Area().viewport()->size()));
    }
};

TEST_F(PaintingTest, OrderWindowPaintsAllOfItselfOverAnotherWindow)
{
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
    orderforms::COrderFrame* window = shell::OpenOrderWindow(*app);
    ASSERT_NE(window, nullptr);
    auto* frame = dynamic_cast<CDiaMDIChild*>(window->GetParentFrame());
    ASSERT_NE(frame, nullptr);
    frame->move(200, 60);
    MoveResizeMaximiseRestore(*frame);

    // Closed with its caption button: nothing of it stays on the screen.
    QPointer<CDiaMDIChild> gone(frame);
    kestra::WinRect close;
    ASSERT_TRUE(frame->GetCaptionButtonRect(kestra::kCloseButton, close));
    QTest::mouseClick(frame, Qt::LeftButton, {},
                      QPoint((close.left + close.right) / 2, (close.top + close.bottom) / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, kWaitMs));
    QPoint at;
    EXPECT_TRUE(ScreenShows(Main(), &at)) << at.x() << "," << at.y();
}

TEST_F(PaintingTest, SettingsPagePaintsAllOfItselfOverAnotherWindow)
{
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kSettings));
    CDiaMDIChild* frame = settings::CConfigSettings::FindSettingsFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame, kWaitMs));
    frame->move(150, 40);
    MoveResizeMaximiseRestore(*frame);
}

}  // namespace
}  // namespace kestra::screen

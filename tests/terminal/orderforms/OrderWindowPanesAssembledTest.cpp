// The order window's split between the form and the pocket, in the running
// terminal: where the user puts it is kept with the window's settings and
// comes back after a new login, and a form never opens cut.
#include <QSplitter>
#include <QSplitterHandle>

#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/ShellInterfaces.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"

namespace kestra::orderforms {
namespace {

struct OrderWindowPanes : OrdersOnDouble {
    void SetUp() override
    {
        OrdersOnDouble::SetUp();
        if (HasFatalFailure()) return;
        app->GetMainFrame()->resize(1200, 900);
    }
    // Drags the splitter's bar by `dx` pixels, as the user does.
    static void DragSplitter(QSplitter& splitter, int dx)
    {
        QSplitterHandle* handle = splitter.handle(1);
        const QPoint middle(handle->width() / 2, handle->height() / 2);
        QTest::mousePress(handle, Qt::LeftButton, {}, middle);
        QTest::mouseMove(handle, middle + QPoint(dx, 0));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, middle + QPoint(dx, 0));
    }
};

TEST_F(OrderWindowPanes, TheSplitTheUserChoseComesBackAfterANewLogin)
{
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    const int first = window->Splitter().sizes().value(0);
    ASSERT_GT(first, 0);
    // The form needs no more than it has; the user gives it more room.
    DragSplitter(window->Splitter(), 60);
    const int chosen = window->Splitter().sizes().value(0);
    ASSERT_GT(chosen, first);
    const QRect placed = window->GetParentFrame()->geometry();

    Relogin();
    COrderFrame* again = NewOrder();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
    EXPECT_EQ(again->GetParentFrame()->geometry(), placed);
    EXPECT_EQ(again->Splitter().sizes().value(0), chosen);
}

TEST_F(OrderWindowPanes, AFormNeverOpensCut)
{
    COrderFrame* window = NewOrder();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // The user squeezes the form and closes the window; the next order's
    // form shows whole, the window widening for it.
    QSplitter& splitter = window->Splitter();
    const int needed = window->GetFormView()->sizeHint().width();
    splitter.setSizes({needed / 2, splitter.width() - needed / 2});
    const int frameWidth = window->GetParentFrame()->width();
    window->GetParentFrame()->close();

    COrderFrame* again = NewOrder();
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again));
    // The form fills its lists as it comes up; then it shows whole.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return again->Splitter().sizes().value(0) >= again->GetFormView()->sizeHint().width(); }, kWaitMs))
        << again->Splitter().sizes().value(0) << " < " << again->GetFormView()->sizeHint().width();
    EXPECT_GT(again->GetParentFrame()->width(), frameWidth);
    EXPECT_LE(again->GetParentFrame()->geometry().right(), app->GetMainFrame()->MdiArea()->viewport()->width());
}

}  // namespace
}  // namespace kestra::orderforms

// The window a dialog or box made without a parent stands over: the modal
// dialog the trader answers, else the window he is in (the window a box
// that stands aside stands over, when he has clicked into the box), else
// the main window once it shows, else none. The dialog stays a window of
// its own over that parent, and one made with a parent keeps it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QTest>

#include "platform/ui/Application.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frames.h"
#include "platform/ui/TradersWindow.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::ui {
namespace {

struct TradersWindowTest : ::testing::Test {
    void Activate(QWidget& w)
    {
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
    Application app;
    MainFrame main;
};

TEST_F(TradersWindowTest, IsNoneBeforeTheMainWindowShowsThenTheMainWindow)
{
    app.SetMainWnd(&main);
    EXPECT_EQ(TradersWindow(), nullptr);
    Dialog early;
    GiveTradersWindowAsParent(early);
    EXPECT_EQ(early.parentWidget(), nullptr) << "a dialog before the main window shows stands on its own";
    main.show();
    EXPECT_EQ(TradersWindow(), &main);
}

TEST_F(TradersWindowTest, IsTheWindowHeIsInOrTheModalDialogHeAnswers)
{
    app.SetMainWnd(&main);
    ASSERT_NO_FATAL_FAILURE(Activate(main));
    EXPECT_EQ(TradersWindow(), &main);

    // He clicked into a box that stands aside: it is not his window.
    QMessageBox aside(&main);
    aside.setWindowModality(Qt::NonModal);
    ASSERT_NO_FATAL_FAILURE(Activate(aside));
    EXPECT_EQ(TradersWindow(), &main);
    aside.hide();

    // He answers a modal dialog: a box or dialog it brings stands over it.
    QDialog modal(&main);
    modal.setWindowModality(Qt::ApplicationModal);
    ASSERT_NO_FATAL_FAILURE(Activate(modal));
    EXPECT_EQ(TradersWindow(), &modal);
    Dialog brought;
    GiveTradersWindowAsParent(brought);
    EXPECT_EQ(brought.parentWidget(), &modal);
    EXPECT_TRUE(brought.isWindow()) << "the dialog became a part of its parent";
    EXPECT_EQ(brought.windowType(), Qt::Dialog);
    modal.hide();
}

TEST_F(TradersWindowTest, ADialogMadeWithAParentKeepsIt)
{
    app.SetMainWnd(&main);
    ASSERT_NO_FATAL_FAILURE(Activate(main));
    QWidget other;
    Dialog dialog(&other);
    GiveTradersWindowAsParent(dialog);
    EXPECT_EQ(dialog.parentWidget(), &other);
    EXPECT_EQ(ParentOrTradersWindow(&other), &other);
    EXPECT_EQ(ParentOrTradersWindow(nullptr), &main);
}

}  // namespace
}  // namespace kestra::ui

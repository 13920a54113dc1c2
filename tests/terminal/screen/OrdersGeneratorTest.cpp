// The orders generator, opened with its keys from the order form the trader
// types in and closed with Esc: the instruments' window it opens for its
// prices comes up behind the form, and once it closes the form is active
// again and what he types goes on into the field he left. Keys as a
// keyboard gives them, on a real X server.
#include "tests/platform/ui/Keyboard.h"
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/TestOrdersDlg.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/shell/AppCommandRules.h"

namespace kestra::screen {
namespace {

struct OrdersGenerator : ScreenTerminal {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        // Not the user's first start: no layout of windows of its own.
        test::WriteFile("Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
    }
    // True when `window` lies under `over` in the client area.
    bool Behind(QMdiSubWindow* window, QMdiSubWindow* over)
    {
        const QList<QMdiSubWindow*> order = Area().subWindowList(QMdiArea::StackingOrder);
        return window && over && order.indexOf(window) >= 0 && order.indexOf(window) < order.indexOf(over);
    }
};

TEST_F(OrdersGenerator, ClosedTheFormHasTheKeysAgainAndTheInstrumentsWindowStaysBehindIt)
{
    // The instruments' window, opened before, and the order form over it,
    // a quantity typed into it.
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    for (bool open : {false, true}) {
        SCOPED_TRACE(open ? "the instruments' window open before" : "no instruments' window before");
        app->CloseAllChildWindows();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShownWindows(Area()).empty(); }, kWaitMs));
        if (open) {
            ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
        }
        ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
        orderforms::COrderFrame* window = orders->Window().Window();
        ASSERT_NE(window, nullptr);
        ui::ChildFrame* orderWindow = window->GetParentFrame();
        ui::Form* form = window->GetFormView()->GetForm();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form, kWaitMs));
        auto* instruments = form->Control<QComboBox>(orderforms::ids::kSecurity);
        ASSERT_NE(instruments, nullptr);
        const int kdre = instruments->findText(QString::fromUtf8("Кедр-Энерго - Акции"));
        ASSERT_GE(kdre, 0);
        ui::testing::Choose(*form, orderforms::ids::kSecurity, kdre);
        auto* quantity = form->Control<QLineEdit>(orderforms::ids::kQuantity);
        ASSERT_NE(quantity, nullptr);
        QTest::mouseClick(quantity, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), quantity);
        quantity->clear();
        ui::test::TypeText(QStringLiteral("1"));
        ASSERT_EQ(Main().ActiveChild(), orderWindow);

        // The generator's keys; once it is up, Esc.
        script.reset();
        bool came = false;
        bool formActive = false;
        bool instrumentsBehind = false;
        QTimer hands;
        hands.setInterval(20);
        QObject::connect(&hands, &QTimer::timeout, [&] {
            auto* generator = dynamic_cast<orderforms::DlgTestOrders*>(QApplication::activeModalWidget());
            if (came || !generator || !generator->isActiveWindow()) return;
            came = true;
            formActive = Area().currentSubWindow() == orderWindow;
            ui::ChildFrame* securities =
                app->FindTableDocument("SECURITIES") ? app->FindTableDocument("SECURITIES")->GetFrame() : nullptr;
            instrumentsBehind = Behind(securities, orderWindow);
            ui::test::PressKey(Qt::Key_Escape);
        });
        hands.start();
        ui::test::PressKey(Qt::Key_O, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return came && !QApplication::activeModalWidget(); }, kWaitMs))
            << "the generator did not come, or did not close";
        hands.stop();
        EXPECT_TRUE(formActive) << "the form was not active while the generator stood";
        EXPECT_TRUE(instrumentsBehind) << "the instruments' window came over the form";

        ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
        EXPECT_EQ(Area().activeSubWindow(), orderWindow) << "the form is not active again";
        EXPECT_EQ(QApplication::focusWidget(), quantity) << "the keys went elsewhere";
        ui::test::TypeText(QStringLiteral("7"));
        EXPECT_EQ(quantity->text(), QStringLiteral("17"));
        script = std::make_unique<ui::testing::DialogScript>();
    }
}

}  // namespace
}  // namespace kestra::screen

// A right click on a table row while the main window is not the active
// window of the screen (a dialog was just closed, or the trader comes back
// from another program): the row's menu offers the commands of the window
// and the row that were clicked, as a second right click would.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QMdiSubWindow>
#include <QWindow>

#include "platform/ui/Frames.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/RowOrders.h"

namespace kestra::screen {
namespace {

struct RowMenu : ScreenTerminal {
    void SetUp() override
    {
        ScreenTerminal::SetUp();
        if (HasFatalFailure()) return;
        Main().resize(1100, 800);
        ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([this] { return Grid() && Grid()->model()->rowCount() >= 3; }, kWaitMs));
        // The double's first orders: one active, one filled.
        active = RowOf("Активная");
        filled = RowOf("Исполнена");
        ASSERT_GE(active, 0);
        ASSERT_GE(filled, 0);
    }

    ui::GridView* Grid()
    {
        auto* doc = dynamic_cast<tablewindows::CBrokerDoc*>(app->FindTableDocument("SHORDERS"));
        return doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
    }
    ui::ChildFrame* Orders() { return app->FindTableDocument("SHORDERS")->GetFrame(); }
    int RowOf(const char* status)
    {
        QAbstractItemModel* m = Grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                if (m->data(m->index(r, c)).toString().trimmed() == QString::fromUtf8(status)) return r;
        return -1;
    }
    // Another window of the screen takes the keyboard and goes, as a
    // dialog does: nobody gives the main window the focus back.
    void LeaveMainWindowInactive()
    {
        auto other = std::make_unique<QWidget>();
        other->setWindowTitle(QStringLiteral("other"));
        other->setGeometry(1150, 50, 100, 100);
        other->show();
        other->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(other.get(), kWaitMs));
        other.reset();
        ASSERT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == nullptr; }, kWaitMs));
        ASSERT_FALSE(Main().isActiveWindow());
    }
    // A right click of the mouse on the middle of a row's first cell, as the
    // window system delivers it to the main window.
    void RightClickRow(int row)
    {
        ui::GridView* grid = Grid();
        const QRect cell = grid->visualRect(grid->model()->index(row, 0));
        const QPoint at = grid->viewport()->mapTo(&Main(), cell.center());
        script->AnswerMenu(0);
        QTest::mouseClick(Main().windowHandle(), Qt::RightButton, {}, at);
    }
    // The states of the items of the last menu shown, by command.
    std::map<unsigned, bool> LastMenu() const
    {
        std::map<unsigned, bool> out;
        if (script->Menus().empty()) return out;
        for (const auto& item : script->Menus().back())
            out[item.id] = item.enabled;
        return out;
    }

    int active = -1;
    int filled = -1;
};

TEST_F(RowMenu, TheFirstRightClickIntoAnInactiveMainWindowOffersTheClickedRowsCommands)
{
    // The filled order is the orders window's focus row, then the journal
    // comes forward, as it does after an order's answer.
    Area().setActiveSubWindow(Orders());
    Grid()->setCurrentIndex(Grid()->model()->index(filled, 0));
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kEventLog));
    ASSERT_NE(Area().currentSubWindow(), Orders());
    LeaveMainWindowInactive();
    if (HasFatalFailure()) return;

    RightClickRow(active);
    ASSERT_EQ(script->Menus().size(), 1u);
    const std::map<unsigned, bool> first = LastMenu();
    EXPECT_EQ(Area().currentSubWindow(), Orders()) << "the clicked window is the active one";
    EXPECT_EQ(Grid()->currentIndex().row(), active) << "and the clicked row its focus row";
    // An active order with one cell selected: it can be withdrawn and changed.
    for (unsigned id : {tablewindows::ID_WITHDRAW_SELECTED, shell::cmd::kEditOrder}) {
        ASSERT_TRUE(first.contains(id)) << id;
        EXPECT_TRUE(first.at(id)) << id;
    }
    // With the main window active, a right click offers the same.
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    RightClickRow(active);
    ASSERT_EQ(script->Menus().size(), 2u);
    EXPECT_EQ(LastMenu(), first);
    EXPECT_TRUE(script->Problems().empty()) << ::testing::PrintToString(script->Problems());
}

}  // namespace
}  // namespace kestra::screen

// Windows an event opens (a notice's viewer and table window, the box of a
// server's error line) while the trader has a menu of the menu bar, the tool
// bar's drop-down or a file dialog open, in the terminal as main puts it
// together against the trading double: the windows wait while it is open,
// the command chosen reaches the window whose menu it was, and the notice's
// windows come up afterwards behind the window the trader works in.
#include <QApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/ModalRunner.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/shell/AlertNotices.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/MPCStatusBar.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/RowOrders.h"
#include "tests/common/MenuClicks.h"
#include "tests/terminal/shell/PostedNotice.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

constexpr unsigned kCloseWindow = 32818;     // "&Закрыть" of the "Файл" menu
constexpr unsigned kNewLinkedOrder = 32981;  // "Новая связанная заявка..." of the tool bar's drop-down

struct WhileTheTraderActs : AssembledTerminal {
    // The stop and linked orders are the user's.
    void EditConfig(testing::TradingConfig& config) override
    {
        config.group.parameters.emplace_back("right_stop_orders", "1");
    }
    // The program's own file dialog, not a stand-in.
    void EditParts(shell::BrokerAppParts& parts) override { parts.fileDialogs = nullptr; }
    void SetUp() override
    {
        AssembledTerminal::SetUp();
        if (HasFatalFailure()) return;
        Main().showWindowOnAlert = true;
        QApplication::setActiveWindow(Frame());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    }

    shell::CMainFrame* Frame() { return app->GetMainFrame(); }
    SMainSettings& Main() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config().Main(); }
    ui::ChildFrame* FrameOf(const char* table)
    {
        ui::Document* doc = app->FindTableDocument(table);
        return doc ? doc->GetFrame() : nullptr;
    }
    // The table's window, active, with the focus cell on the row of the
    // instrument, as a click leaves it.
    void Focus(const char* table, const char* code)
    {
        app->ShowTableWindow(table);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Model(table) && Model(table)->rowCount() > 1; }, kWaitMs));
        int line = -1;
        {
            CTableData* t = Doc(table)->GetTable();
            std::lock_guard lock(t->GetRowsLock());
            for (int i = 0; i < t->GetView().GetCount() && line < 0; ++i) {
                const std::string* cell =
                    t->GetRowSet()->GetRow(t->GetView().GetRowIndex(i))->GetTextByName("ETC_SECCODE");
                if (cell && Trim(*cell) == code) line = i;
            }
        }
        ASSERT_GT(line, 0) << code << ": not a row after the table's first";
        app->ActivateDocument(Doc(table));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frame()->ActiveChild() == FrameOf(table); }, kWaitMs));
        ui::GridView* grid = Doc(table)->GetView()->GetGrid();
        grid->setCurrentIndex(grid->model()->index(line, 1));
    }
    // The alert engine's notice of a row of the table, as it posts it to the main window.
    void PostNotice(const char* table) { test::PostAlertNotice(*Frame(), std::string(table) + "[10:00:00] ALMZ"); }
    // The notice is handled: it is in the unread list.
    void NoticeHandled(std::size_t unread)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frame()->Panels().Alerts().Unread().size() == unread; }, kWaitMs));
    }
    QMdiSubWindow* Viewer()
    {
        for (QMdiSubWindow* w : Frame()->MdiArea()->subWindowList())
            if (w->windowTitle().contains(QString::fromUtf8("Непрочитанные оповещения"))) return w;
        return nullptr;
    }
    // True when `window` lies under `over` in the client area.
    bool Behind(QMdiSubWindow* window, QMdiSubWindow* over)
    {
        const QList<QMdiSubWindow*> order = Frame()->MdiArea()->subWindowList(QMdiArea::StackingOrder);
        return order.indexOf(window) >= 0 && order.indexOf(window) < order.indexOf(over);
    }
    // A menu of the menu bar, opened by a click on its title.
    QMenu* OpenBarMenu(const char* utf8Title) { return test::OpenBarMenu(*Frame()->menuBar(), utf8Title, kWaitMs); }
    // The item of the command chosen from an open menu by a click.
    static void Choose(QMenu& menu, unsigned command) { test::ChooseByClick(menu, command); }
    // The notice's viewer waits, and the trader's window is still the active one.
    bool ViewerWaits() { return Viewer() == nullptr && Frame()->ActiveChild() == FrameOf("SECURITIES"); }
    orders::COrderData* Order() { return orders->Window().CurrentOrder(); }
    ui::ChildFrame* OrderWindowFrame()
    {
        orderforms::COrderFrame* window = orders->Window().Window();
        return window ? window->GetParentFrame() : nullptr;
    }
    // The order window came, on the focused row's instrument, and the
    // notice's viewer after it, behind it.
    void TheOrderIsTheRowsAndTheViewerBehindIt()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Order() != nullptr; }, kWaitMs)) << "no order window";
        EXPECT_EQ(Order()->GetParamValue("SecurityKey"), "TQBRNEVT        ");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer() != nullptr; }, kWaitMs))
            << "the viewer came after the command";
        EXPECT_EQ(Frame()->ActiveChild(), OrderWindowFrame()) << "the order window stays the active one";
        EXPECT_TRUE(Behind(Viewer(), OrderWindowFrame()));
    }
};

// "Файл" open over the instruments' window: the notice's viewer and its
// table's window wait, and "Закрыть" closes the instruments' window; the
// notice's windows are there afterwards.
TEST_F(WhileTheTraderActs, CloseFromTheFileMenuClosesTheWindowItWasOpenOver)
{
    Main().showTableWindow = true;
    Focus("SECURITIES", "NEVT");
    ASSERT_EQ(FrameOf("SHORDERS"), nullptr);
    QMenu* file = OpenBarMenu("Файл");
    ASSERT_NE(file, nullptr);
    PostNotice("SHORDERS");
    NoticeHandled(1);
    EXPECT_EQ(Viewer(), nullptr) << "the viewer waits while the menu is open";
    EXPECT_EQ(FrameOf("SHORDERS"), nullptr) << "the notice's table window waits while the menu is open";
    EXPECT_EQ(Frame()->ActiveChild(), FrameOf("SECURITIES"));
    Choose(*file, kCloseWindow);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer() && FrameOf("SHORDERS"); }, kWaitMs))
        << "the notice's windows came once the menu was done";
    EXPECT_EQ(app->FindTableDocument("SECURITIES"), nullptr) << "the window the menu was open over is closed";
}

// "Действия" open with an instrument's row focused: the notice's viewer
// waits, "Новая заявка..." opens the form on that row's instrument, and the
// viewer comes up behind the order window.
TEST_F(WhileTheTraderActs, ANewOrderFromTheActionsMenuIsForTheFocusedRow)
{
    Focus("SECURITIES", "NEVT");
    QMenu* actions = OpenBarMenu("Действия");
    ASSERT_NE(actions, nullptr);
    PostNotice("SECURITIES");
    NoticeHandled(1);
    EXPECT_TRUE(ViewerWaits()) << "the viewer waits while the menu is open";
    Choose(*actions, ID_NEW_ORDER);
    TheOrderIsTheRowsAndTheViewerBehindIt();
}

// The tool bar's "Новая заявка" drop-down open with an instrument's row
// focused: the same, through the toolkit's own menu.
TEST_F(WhileTheTraderActs, ANewOrderFromTheToolBarsDropDownIsForTheFocusedRow)
{
    Focus("SECURITIES", "NEVT");
    // The button takes clicks once the tool bar's rules enabled it.
    QAction* button = Frame()->Actions().Find(shell::cmd::kNewOrderButton);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, kWaitMs));
    // What the drop-down's own loop runs, dropped if it never ran here.
    QObject scope;
    bool waited = false;
    QTimer::singleShot(0, &scope, [&] {
        QMenu* menu = nullptr;
        if (!QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); }, kWaitMs))
            return;
        PostNotice("SECURITIES");
        NoticeHandled(1);
        waited = ViewerWaits();
        Choose(*menu, kNewLinkedOrder);
    });
    button->trigger();
    EXPECT_TRUE(waited) << "the viewer waited while the drop-down was open";
    TheOrderIsTheRowsAndTheViewerBehindIt();
}

// A file dialog open (the orders' import): the notice's viewer waits, and
// once the dialog is cancelled the instruments' window is still the active
// one, the viewer behind it.
TEST_F(WhileTheTraderActs, ANoticeWhileAFileDialogIsOpenLeavesTheTradersWindowActive)
{
    Focus("SECURITIES", "NEVT");
    bool waited = false, dialog = false;
    QTimer::singleShot(0, Frame(), [&] {
        QFileDialog* files = nullptr;
        if (!QTest::qWaitFor(
                [&] { return (files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) != nullptr; },
                kWaitMs))
            return;
        dialog = true;
        PostNotice("SECURITIES");
        NoticeHandled(1);
        waited = ViewerWaits();
        files->reject();
    });
    Frame()->ExecuteCommand(shell::cmd::kImportOrders);
    ASSERT_TRUE(dialog) << "the file dialog did not open";
    EXPECT_TRUE(waited) << "the viewer waited while the file dialog was open";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewer() != nullptr; }, kWaitMs)) << "the viewer came after the dialog";
    EXPECT_EQ(Frame()->ActiveChild(), FrameOf("SECURITIES"));
    EXPECT_TRUE(Behind(Viewer(), FrameOf("SECURITIES")));
}

// An error line coming while "Файл" is open: the line shows at once, and
// its box waits until the menu is closed.
TEST_F(WhileTheTraderActs, AnErrorLinesBoxWaitsWhileAMenuIsOpen)
{
    Focus("SECURITIES", "NEVT");
    QMenu* file = OpenBarMenu("Файл");
    ASSERT_NE(file, nullptr);
    const std::size_t shown = boxes.calls.size();
    app->AddMessage(W("ОШИБКА! Отклонено сервером: WD_ORDER_BY_NUMBER"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Frame()->GetStatusPanes().Bar().PaneText(1).find(
                       W("ОШИБКА! Отклонено сервером: WD_ORDER_BY_NUMBER")) != std::string::npos;
        },
        kWaitMs))
        << "the line never came";
    EXPECT_EQ(boxes.calls.size(), shown) << "the box waits while the menu is open";
    QTest::keyClick(file, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes.calls.size() > shown; }, kWaitMs))
        << "the box came once the menu was closed";
    EXPECT_NE(boxes.calls.back().text.find(W("ОШИБКА! Отклонено сервером: WD_ORDER_BY_NUMBER")), std::string::npos);
}

}  // namespace
}  // namespace kestra::tablewindows

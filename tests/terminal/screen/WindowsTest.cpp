// The terminal's child windows under the mouse, on a real display: the
// "Окно" menu activates each window it lists, and a maximised window is
// restored and closed with the buttons it has in the menu bar.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QToolButton>
#include <set>

#include "platform/ui/Frames.h"
#include "platform/ui/MdiWindows.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/WindowRules.h"

namespace kestra::screen {
namespace {

// Drives the main window with simulated clicks and keys, then checks which subwindow is active,
// which one is maximised and which documents still exist. SetUp opens two tables, an order window
// and the settings on top of what the base fixture starts, so the tests rely on at least five
// windows. Tests that choose a window by mouse open the menu with OpenWindowMenu, filter its
// entries with Listed and click the entry's rectangle. Effects that may arrive later are waited
// for up to kWaitMs, the others are checked straight after the event.
struct WindowsTest : ScreenTerminal {
    void SetUp() override
    {
        ScreenTerminal::SetUp();
        // A fatal assertion ends only the function it stands in, so a failure inside the base
        // SetUp comes back here as a normal return and has to be asked for before the terminal is
        // used.
        if (HasFatalFailure()) return;
        Main().resize(1100, 800);
        ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
        ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
        ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kNewOrder));
        ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kSettings));
        // Delivers the events posted while the windows were opening, so that a test starts with
        // them handled.
        QCoreApplication::processEvents();
    }

    // Opens "Окно" by clicking its title in the menu bar.
    QMenu* OpenWindowMenu()
    {
        QMenuBar* bar = Main().menuBar();
        for (QAction* a : bar->actions()) {
            // The action's text keeps the ampersand that marks its mnemonic, so the comparison has
            // to include it.
            if (a->text() != QString::fromUtf8("&Окно")) continue;
            QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(a).center());
            QMenu* menu = a->menu();
            // Null means either that the title was not found or that the menu did not show within
            // kWaitMs; callers assert on it before using the menu.
            return QTest::qWaitFor([menu] { return menu->isVisible(); }, kWaitMs) ? menu : nullptr;
        }
        return nullptr;
    }
    // The window list's items of an open menu.
    static std::vector<QAction*> Listed(QMenu& menu)
    {
        // An entry counts as a window when its text starts with an optional ampersand, digits and
        // a space: "&1 Orders" and "12 Orders" match, a command without a number does not. The
        // menu's order is kept, so an index here is a position in the list.
        std::vector<QAction*> items;
        for (QAction* a : menu.actions())
            if (QRegularExpression(QStringLiteral("^&?[0-9]+ ")).match(a->text()).hasMatch()) items.push_back(a);
        return items;
    }
    QToolButton* MenuBarButton(const char* name)
    {
        // Searches by object name at any depth and finds hidden buttons too, so a non-null result
        // does not mean the button is on show; callers check visibility separately.
        return Main().menuBar()->findChild<QToolButton*>(QString::fromLatin1(name));
    }
};

TEST_F(WindowsTest, WindowMenuActivatesEachListedWindow)
{
    // Only visible frames are collected, because the menu is expected to have exactly one entry
    // for each of these.
    std::vector<ui::ChildFrame*> open;
    for (ui::ChildFrame* f : Main().Children())
        if (f->isVisible()) open.push_back(f);
    ASSERT_GE(open.size(), 5u);  // the journal, two tables, the order window, the settings
    for (std::size_t i = 0; i < open.size(); ++i) {
        // The click at the end of each pass closes the menu, so every pass opens it and reads its
        // entries again, with the check mark where the last pass left the active window.
        QMenu* menu = OpenWindowMenu();
        ASSERT_NE(menu, nullptr);
        std::vector<QAction*> items = Listed(*menu);
        ASSERT_EQ(items.size(), open.size());
        // The active window is the checked one.
        int checked = 0;
        for (QAction* a : items) {
            checked += a->isChecked() ? 1 : 0;
            if (a->isChecked()) {
                ASSERT_NE(Area().activeSubWindow(), nullptr);
                // Menu texts double an ampersand to show it literally, so the title is doubled the
                // same way: "A&B" is listed as "A&&B". Only the end is compared because the
                // entry's number comes first.
                EXPECT_TRUE(a->text().endsWith(Area().activeSubWindow()->windowTitle().replace("&", "&&")))
                    << a->text().toStdString();
            }
        }
        EXPECT_EQ(checked, 1);
        // Drops everything up to the first space and undoes the doubling: "&2 A && B" gives "A &
        // B". Spaces inside the title survive, since section keeps all the fields from the second
        // on.
        const QString title = items[i]->text().section(QLatin1Char(' '), 1).replace("&&", "&");
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(items[i]).center());
        ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, kWaitMs));
        ASSERT_NE(Area().activeSubWindow(), nullptr);
        EXPECT_EQ(Area().activeSubWindow()->windowTitle(), title) << i;
    }
}

TEST_F(WindowsTest, MaximisedWindowIsRestoredAndClosedWithItsMenuBarButtons)
{
    ui::ChildFrame* securities = app->FindTableDocument("SECURITIES")->GetFrame();
    ASSERT_NE(securities, nullptr);
    Area().setActiveSubWindow(securities);
    securities->showMaximized();
    QToolButton* restore = MenuBarButton(ui::MdiWindows::kRestoreButton);
    QToolButton* close = MenuBarButton(ui::MdiWindows::kCloseButton);
    ASSERT_TRUE(restore && close);
    // The buttons' global positions are compared next, so their window has to be exposed first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(restore, kWaitMs));
    // The buttons are on the screen, inside the menu bar.
    const QRect bar(Main().menuBar()->mapToGlobal(QPoint(0, 0)), Main().menuBar()->size());
    // Both rectangles are in global coordinates, and contains requires the whole button to lie
    // within the bar, not merely to touch it.
    for (QToolButton* b : {restore, close, MenuBarButton(ui::MdiWindows::kMinimizeButton)})
        EXPECT_TRUE(bar.contains(QRect(b->mapToGlobal(QPoint(0, 0)), b->size()))) << b->objectName().toStdString();

    QTest::mouseClick(restore, Qt::LeftButton);
    // Checked with no wait, so the restore and the hiding of the button must both happen while the
    // click is handled.
    EXPECT_FALSE(securities->isMaximized());
    EXPECT_FALSE(restore->isVisible());

    // Maximising again has to bring back the same button objects: the pointer found the first time
    // is used without another lookup.
    securities->showMaximized();
    ASSERT_TRUE(close->isVisible());
    // The QPointer turns null when the frame is destroyed, which may come after the click returns;
    // testing the raw pointer could not show that.
    QPointer<ui::ChildFrame> gone(securities);
    QTest::mouseClick(close, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, kWaitMs));
    EXPECT_EQ(app->FindTableDocument("SECURITIES"), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !close->isVisible(); }, kWaitMs));
}

TEST_F(WindowsTest, CtrlTabAndCtrlShiftTabGoRoundEveryWindow)
{
    std::vector<QMdiSubWindow*> shown;
    for (ui::ChildFrame* f : Main().Windows().ListedChildren())
        shown.push_back(f);
    ASSERT_GE(shown.size(), 5u);
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    std::set<QMdiSubWindow*> visited;
    QMdiSubWindow* start = Area().activeSubWindow();
    // One press for each window. With five windows, five presses fill the set with five entries
    // only if none repeats, and the fifth press has to land on the starting window again.
    for (std::size_t i = 0; i < shown.size(); ++i) {
        QTest::keyClick(&Main(), Qt::Key_Tab, Qt::ControlModifier);
        visited.insert(Area().activeSubWindow());
    }
    EXPECT_EQ(visited.size(), shown.size()) << "every window once";
    EXPECT_EQ(Area().activeSubWindow(), start) << "and round to the first";
    QTest::keyClick(&Main(), Qt::Key_Tab, Qt::ControlModifier);
    QMdiSubWindow* next = Area().activeSubWindow();
    // Qt reports Shift+Tab as Key_Backtab, so the backward step is sent as that key with Shift
    // still among the modifiers.
    QTest::keyClick(&Main(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Area().activeSubWindow(), start);
    EXPECT_NE(next, start);
}

// The window system's keys of MDI windows, as the trader types them in the
// active window's grid: Ctrl+F6 goes to the next window, Ctrl+F4 closes the
// active one.
TEST_F(WindowsTest, CtrlF6GoesToTheNextWindowAndCtrlF4ClosesTheActiveOne)
{
    ASSERT_GE(Main().Windows().ListedChildren().size(), 5u);
    ui::ChildFrame* securities = app->FindTableDocument("SECURITIES")->GetFrame();
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    Area().setActiveSubWindow(securities);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // isAncestorOf is false for the widget itself, so this requires the focus to be on something
    // inside the frame, not on the frame.
    ASSERT_TRUE(securities->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ControlModifier);
    QMdiSubWindow* next = Area().activeSubWindow();
    EXPECT_NE(next, securities);
    // Activating the next window moves the focus, so the focus widget is looked up afresh; Ctrl+F4
    // sent to the earlier one would go to the securities window.
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    const std::size_t before = Main().Windows().ListedChildren().size();
    QPointer<QMdiSubWindow> gone(next);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, kWaitMs));
    EXPECT_EQ(Main().Windows().ListedChildren().size(), before - 1);
    EXPECT_NE(app->FindTableDocument("SECURITIES"), nullptr) << "only the active one closes";
}

TEST_F(WindowsTest, CtrlTabOrTheListFromAMaximisedWindowShowsTheNextOneMaximised)
{
    const std::size_t shown = Main().Windows().ListedChildren().size();
    ASSERT_GE(shown, 5u);
    ui::ChildFrame* securities = app->FindTableDocument("SECURITIES")->GetFrame();
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    Area().setActiveSubWindow(securities);
    securities->showMaximized();
    // Forward round every window, then back, the keys to the focus widget.
    for (bool forward : {true, false}) {
        // As many steps as there are windows bring each direction back to the securities window,
        // so the backward round starts where the forward one ended.
        for (std::size_t i = 0; i < shown; ++i) {
            QMdiSubWindow* before = Area().activeSubWindow();
            ASSERT_NE(QApplication::focusWidget(), nullptr);
            if (forward)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
            else
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
            // The area returns plain QMdiSubWindow pointers; the cast also checks that the active
            // one is a ChildFrame, the type that MaximizedChild is compared with.
            auto* now = qobject_cast<ui::ChildFrame*>(Area().activeSubWindow());
            ASSERT_NE(now, nullptr);
            ASSERT_NE(now, before) << i;
            EXPECT_TRUE(now->isMaximized()) << now->windowTitle().toStdString();
            // The maximised state moves along with the activation: the window just left must be
            // back to normal, so at most one of the two is maximised after a step.
            EXPECT_FALSE(before->isMaximized()) << before->windowTitle().toStdString();
            EXPECT_EQ(Main().Windows().MaximizedChild(), now);
            // Nothing of another window shows over it.
            QPoint at;
            EXPECT_TRUE(ScreenShows(*now, &at))
                << now->windowTitle().toStdString() << " at " << at.x() << "," << at.y();
        }
        EXPECT_EQ(Area().activeSubWindow(), securities) << "round to the first";
    }
    // A window chosen from the window list comes maximised the same way.
    QMenu* menu = OpenWindowMenu();
    ASSERT_NE(menu, nullptr);
    const std::vector<QAction*> items = Listed(*menu);
    // The checked entry is the active securities window, so the first unchecked one is sure to be
    // a different window.
    const auto other = std::find_if(items.begin(), items.end(), [](QAction* a) { return !a->isChecked(); });
    ASSERT_NE(other, items.end());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*other).center());
    ASSERT_TRUE(QTest::qWaitFor([menu] { return !menu->isVisible(); }, kWaitMs));
    ASSERT_NE(Area().activeSubWindow(), securities);
    EXPECT_TRUE(Area().activeSubWindow()->isMaximized());
    EXPECT_FALSE(securities->isMaximized());
    EXPECT_TRUE(ScreenShows(*Area().activeSubWindow()));
}

TEST_F(WindowsTest, AWindowBroughtForwardByTheProgramLeavesTheMaximisedOneAsItIs)
{
    ui::ChildFrame* securities = app->FindTableDocument("SECURITIES")->GetFrame();
    Area().setActiveSubWindow(securities);
    securities->showMaximized();
    // The event journal comes forward by its command.
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kEventLog));
    QCoreApplication::processEvents();
    // Being active and being maximised are separate here: the journal becomes active at its normal
    // size, while MaximizedChild still names the securities window. A switch by key or from the
    // list, in contrast, carries the maximised state over.
    ASSERT_NE(Area().activeSubWindow(), securities);
    EXPECT_FALSE(Area().activeSubWindow()->isMaximized());
    EXPECT_TRUE(securities->isMaximized());
    EXPECT_EQ(Main().Windows().MaximizedChild(), securities);
}

TEST_F(WindowsTest, CascadeAndTileUseTheWholeClientArea)
{
    const QSize client = Main().ClientAreaSize();
    ui::ChildFrame* securities = app->FindTableDocument("SECURITIES")->GetFrame();
    // Starting with one window maximised makes the tile command restore it as well; otherwise its
    // size could not equal the cell's.
    securities->showMaximized();
    std::vector<ui::ChildFrame*> tables;
    // The order and settings windows are open too but are left out: the expected cell size is
    // worked out for three windows, so counting those two would change it.
    for (ui::ChildFrame* f : Main().Children())
        if (f->isVisible() && (f == securities || f == app->FindTableDocument("SHORDERS")->GetFrame() ||
                               f->windowTitle().startsWith(QString::fromUtf8("Журнал"))))
            tables.push_back(f);
    ASSERT_EQ(tables.size(), 3u);

    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kTile));
    // Square cells of the size the client area gives three windows.
    const int s = shell::TileCellSize(client.width() - 10, client.height() - 10, 3);
    for (ui::ChildFrame* f : tables) {
        EXPECT_FALSE(f->isMaximized());
        EXPECT_EQ(f->size(), QSize(s, s));
        EXPECT_TRUE(QRect(QPoint(0, 0), client).contains(f->geometry())) << f->windowTitle().toStdString();
    }
    ASSERT_TRUE(Main().ExecuteCommand(shell::cmd::kCascade));
    for (ui::ChildFrame* f : tables) {
        // Unlike tiling, the cascade is expected to give each of these windows the same fixed
        // size, whatever the client area measures.
        EXPECT_EQ(f->size(), QSize(300, 300));
        EXPECT_TRUE(QRect(QPoint(0, 0), client).contains(f->geometry())) << f->windowTitle().toStdString();
    }
}

}  // namespace
}  // namespace kestra::screen

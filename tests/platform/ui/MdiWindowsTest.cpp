// The main frame's child windows as MDI programs handle them: the window
// menu's list, Ctrl+Tab through every window, a maximised window's buttons
// in the menu bar, activation that leaves the maximised window as it is, a
// window that sizes itself to its contents without growing unseen under
// the windows over it, and the keys given back, when the trader's window
// goes, to the window he worked in before it, never to one an event opened
// or to the first one opened.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "platform/ui/MdiWindows.h"
#include "platform/ui/WindowPolicy.h"
#include "platform/ui/WorkAtTop.h"
#include "tests/platform/ui/TradersWindows.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace kestra::ui {
namespace {

struct MdiFixture : ::testing::Test {
    MdiFixture()
    {
        MenuDef menu{MenuItem::Popup(W("&Файл"), {MenuItem::Command(1001, W("&Выход"))}),
                     MenuItem::Popup(W("&Окно"), {MenuItem::Command(1002, W("Каскадом"))})};
        main.resize(900, 700);
        main.SetMenu(menu);
        main.SetWindowMenu(W("&Окно"));
        for (const char* title : {"Заявки", "Сделки & котировки", "Журнал"}) {
            auto* frame = new ChildFrame;
            frame->SetView(new View);
            frame->setWindowTitle(QString::fromUtf8(title));
            frame->setGeometry(20 * static_cast<int>(frames.size()), 0, 300, 200);
            main.AddChild(frame);
            frame->show();
            frames.push_back(frame);
        }
        main.show();
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
        main.MdiArea()->setActiveSubWindow(frames[2]);
    }
    ~MdiFixture() override { test::FlushDeletes(); }

    QMenu* WindowMenu()
    {
        for (QAction* a : main.menuBar()->actions())
            if (a->text() == QString::fromUtf8("&Окно")) return a->menu();
        return nullptr;
    }
    // The listed windows' items, as the menu shows them on opening.
    std::vector<QAction*> ListItems()
    {
        QMenu* menu = WindowMenu();
        std::vector<QAction*> items;
        if (!menu) return items;
        emit menu->aboutToShow();
        for (QAction* a : menu->actions())
            if (QRegularExpression(QStringLiteral("^&?[0-9]+ ")).match(a->text()).hasMatch()) items.push_back(a);
        return items;
    }
    QToolButton* Button(const char* name) { return main.menuBar()->findChild<QToolButton*>(QString::fromLatin1(name)); }
    QMdiSubWindow* Active() { return main.MdiArea()->activeSubWindow(); }

    Application app;
    MainFrame main;
    std::vector<ChildFrame*> frames;
};

TEST_F(MdiFixture, WindowMenuListsTheOpenWindowsWithTheActiveOneChecked)
{
    std::vector<QAction*> items = ListItems();
    ASSERT_EQ(items.size(), 3u);
    const char* expected[] = {"&1 Заявки", "&2 Сделки && котировки", "&3 Журнал"};
    for (std::size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(items[i]->text(), QString::fromUtf8(expected[i])) << i;
        EXPECT_EQ(items[i]->isChecked(), i == 2) << i;
    }
    // Opening the menu again lists them once more, not twice.
    EXPECT_EQ(ListItems().size(), 3u);
    // A hidden window is not listed.
    frames[1]->hide();
    EXPECT_EQ(ListItems().size(), 2u);
}

// A window's title of any length (a table's caption from a file or a
// server) is listed as far as the screen shows it; an ordinary one whole.
TEST_F(MdiFixture, AWindowOfAnyTitleIsListedAsFarAsTheScreenShowsIt)
{
    const QString huge(1000000, QLatin1Char('W'));
    frames[0]->setWindowTitle(huge);
    std::vector<QAction*> items = ListItems();
    ASSERT_EQ(items.size(), 3u);
    const int screenWidth = WindowMenu()->screen()->availableGeometry().width();
    EXPECT_EQ(items[0]->text().size(), 3 + screenWidth + 1);
    EXPECT_TRUE(items[0]->text() == "&1 " + huge.left(screenWidth + 1));
    EXPECT_EQ(items[1]->text(), QString::fromUtf8("&2 Сделки && котировки"));
}

TEST_F(MdiFixture, ChoosingAListedWindowActivatesIt)
{
    for (std::size_t i : {0u, 1u, 2u, 0u}) {
        std::vector<QAction*> items = ListItems();
        ASSERT_EQ(items.size(), 3u);
        items[i]->trigger();
        EXPECT_EQ(Active(), frames[i]) << i;
        EXPECT_TRUE(ListItems()[i]->isChecked()) << i;
    }
    // A minimised window chosen from the list comes back.
    frames[1]->showMinimized();
    ListItems()[1]->trigger();
    EXPECT_EQ(Active(), frames[1]);
    EXPECT_FALSE(frames[1]->isMinimized());
}

TEST_F(MdiFixture, CtrlTabAndCtrlShiftTabGoRoundEveryWindow)
{
    std::vector<QMdiSubWindow*> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&main, Qt::Key_Tab, Qt::ControlModifier);
        seen.push_back(Active());
    }
    EXPECT_EQ(seen, (std::vector<QMdiSubWindow*>{frames[0], frames[1], frames[2], frames[0]}));
    seen.clear();
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&main, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        seen.push_back(Active());
    }
    EXPECT_EQ(seen, (std::vector<QMdiSubWindow*>{frames[2], frames[1], frames[0], frames[2]}));
}

// The window system's keys of MDI windows: Ctrl+F6 goes round the windows
// as Ctrl+Tab does, Ctrl+F4 closes the active one.
TEST_F(MdiFixture, CtrlF6GoesToTheNextWindowAndCtrlF4ClosesTheActiveOne)
{
    std::vector<QMdiSubWindow*> seen;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(&main, Qt::Key_F6, Qt::ControlModifier);
        seen.push_back(Active());
    }
    EXPECT_EQ(seen, (std::vector<QMdiSubWindow*>{frames[0], frames[1], frames[2], frames[0]}));
    QPointer<QMdiSubWindow> closed = frames[0];
    QTest::keyClick(&main, Qt::Key_F4, Qt::ControlModifier);
    test::FlushDeletes();
    EXPECT_TRUE(closed.isNull());
    EXPECT_EQ(main.MdiArea()->subWindowList().size(), 2);
}

TEST_F(MdiFixture, MaximisedWindowHasItsButtonsInTheMenuBar)
{
    for (const char* name : {MdiWindows::kSystemButton, MdiWindows::kMinimizeButton, MdiWindows::kRestoreButton,
                             MdiWindows::kCloseButton}) {
        ASSERT_NE(Button(name), nullptr) << name;
        EXPECT_FALSE(Button(name)->isVisible()) << name;
    }
    frames[1]->showMaximized();
    EXPECT_EQ(main.Windows().MaximizedChild(), frames[1]);
    for (const char* name :
         {MdiWindows::kSystemButton, MdiWindows::kMinimizeButton, MdiWindows::kRestoreButton, MdiWindows::kCloseButton})
        EXPECT_TRUE(Button(name)->isVisible()) << name;

    QTest::mouseClick(Button(MdiWindows::kRestoreButton), Qt::LeftButton);
    EXPECT_FALSE(frames[1]->isMaximized());
    EXPECT_EQ(main.Windows().MaximizedChild(), nullptr);
    EXPECT_FALSE(Button(MdiWindows::kRestoreButton)->isVisible());

    frames[1]->showMaximized();
    QTest::mouseClick(Button(MdiWindows::kMinimizeButton), Qt::LeftButton);
    EXPECT_TRUE(frames[1]->isMinimized());

    frames[0]->showMaximized();
    QPointer<ChildFrame> closing(frames[0]);
    QTest::mouseClick(Button(MdiWindows::kCloseButton), Qt::LeftButton);
    test::FlushDeletes();
    EXPECT_TRUE(closing.isNull());
    EXPECT_TRUE(test::WaitFor([&] { return !Button(MdiWindows::kCloseButton)->isVisible(); }));
}

TEST_F(MdiFixture, ActivatingAnotherWindowLeavesTheMaximisedOneAsItIs)
{
    frames[0]->showMaximized();
    main.MdiArea()->setActiveSubWindow(frames[2]);
    EXPECT_EQ(Active(), frames[2]);
    EXPECT_FALSE(frames[2]->isMaximized());
    EXPECT_TRUE(frames[0]->isMaximized());
    EXPECT_EQ(main.Windows().MaximizedChild(), frames[0]);
    QTest::keyClick(&main, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Active(), frames[0]);
    EXPECT_TRUE(frames[0]->isMaximized());
    // From the maximised window the user's Ctrl+Tab takes the state along.
    QTest::keyClick(&main, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(Active(), frames[1]);
    EXPECT_TRUE(frames[1]->isMaximized());
    EXPECT_FALSE(frames[0]->isMaximized());
}

TEST(SelfSizedRect, GrowsOverWhatIsUnderItButNotUnderWhatIsOverIt)
{
    // A window of 300 x 200 at 300, 0 that wants 430 x 395, in a client
    // area of 1066 x 493.
    const QRect now(300, 0, 300, 200);
    const QSize kArea(1066, 493);
    const QSize wanted(430, 395);
    struct Case {
        const char* what;
        std::vector<QRect> over;
        QRect want;
    };
    const Case cases[] = {
        {"nothing over it", {}, QRect(300, 0, 430, 395)},
        {"a window beside it", {QRect(600, 0, 300, 200)}, QRect(300, 0, 300, 395)},
        {"a window below it", {QRect(300, 200, 300, 200)}, QRect(300, 0, 430, 200)},
        {"beside and below", {QRect(600, 0, 300, 200), QRect(0, 200, 900, 200)}, QRect(300, 0, 300, 200)},
        {"a gap before the one beside", {QRect(650, 0, 300, 200)}, QRect(300, 0, 350, 395)},
        {"one it covers in part already", {QRect(500, 100, 300, 200)}, QRect(300, 0, 430, 395)},
        {"one out of its way", {QRect(0, 300, 200, 100), QRect(800, 0, 100, 100)}, QRect(300, 0, 430, 395)},
        // Across its corner: stopping at the left edge keeps 340 x 395,
        // at the top edge 430 x 250.
        {"one across the corner", {QRect(640, 250, 100, 100)}, QRect(300, 0, 340, 395)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelfSizedRect(now, wanted, c.over, kArea), c.want) << c.what;
    // Smaller at once, whatever is over it.
    EXPECT_EQ(SelfSizedRect(now, QSize(148, 395), {QRect(300, 200, 300, 200)}, kArea), QRect(300, 0, 148, 200));
    EXPECT_EQ(SelfSizedRect(now, QSize(148, 150), {QRect(300, 200, 300, 200)}, kArea), QRect(300, 0, 148, 150));
    // Where the client area ends it moves left or up to show all it holds,
    // as far as the area lets it.
    EXPECT_EQ(SelfSizedRect(now, wanted, {}, QSize(700, 300)), QRect(270, 0, 430, 300));
    EXPECT_EQ(SelfSizedRect(now, wanted, {}, QSize(500, 150)), QRect(70, 0, 430, 200)) << "already past them";
    // A window whose rule keeps its corner (a new order book) stops at the
    // edges instead.
    const auto kept = SelfSizing::KeepsItsCorner;
    EXPECT_EQ(SelfSizedRect(now, wanted, {}, QSize(700, 300), kept), QRect(300, 0, 400, 300));
    EXPECT_EQ(SelfSizedRect(now, wanted, {}, QSize(500, 150), kept), now) << "already past them";
    EXPECT_EQ(SelfSizedRect(now, wanted, {QRect(600, 0, 300, 200)}, kArea, kept), QRect(300, 0, 300, 395));
}

// A window at the client area's right or bottom edge that grows moves left
// or up by what the area lacks, so that it shows all it holds; no further
// than the area's own edge, and never under a window over it.
TEST(SelfSizedRect, AtTheAreasEdgeItMovesToShowAllItHolds)
{
    const QSize kArea(1066, 493);
    struct Case {
        const char* what;
        QRect now;
        QSize wanted;
        std::vector<QRect> over;
        QRect want;
    };
    const Case cases[] = {
        {"at the right edge", QRect(736, 287, 330, 118), QSize(360, 150), {}, QRect(706, 287, 360, 150)},
        {"at the bottom edge", QRect(0, 400, 200, 93), QSize(200, 150), {}, QRect(0, 343, 200, 150)},
        {"in the corner", QRect(900, 400, 166, 93), QSize(360, 150), {}, QRect(706, 343, 360, 150)},
        {"with room to its right", QRect(600, 0, 166, 100), QSize(360, 150), {}, QRect(600, 0, 360, 150)},
        {"larger than the area", QRect(300, 0, 300, 200), QSize(1200, 600), {}, QRect(0, 0, 1066, 493)},
        {"a window over it on its left",
         QRect(900, 0, 166, 100),
         QSize(360, 150),
         {QRect(600, 0, 200, 100)},
         QRect(800, 0, 266, 150)},
        {"a window over it above",
         QRect(0, 400, 200, 93),
         QSize(200, 150),
         {QRect(0, 300, 200, 60)},
         QRect(0, 360, 200, 133)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SelfSizedRect(c.now, c.wanted, c.over, kArea), c.want) << c.what;
}

TEST_F(MdiFixture, ChildWindowsOpenInsideTheClientArea)
{
    const QSize room = main.MdiArea()->viewport()->size();
    auto* frame = new ChildFrame;
    frame->SetView(new View);
    main.AddChild(frame);
    frame->setGeometry(room.width() - 100, room.height() - 50, 400, 300);
    frame->show();
    EXPECT_EQ(frame->geometry(), QRect(room.width() - 400, room.height() - 300, 400, 300));
    // Larger than the area: as large as it.
    frame->setGeometry(-30, 10, room.width() + 200, 150);
    frame->KeepInsideClientArea();
    EXPECT_EQ(frame->geometry(), QRect(0, 10, room.width(), 150));
}

// A window of a stored layout, opened while the main window's place is
// still on its way, comes back to its stored place when the client area
// grows again, also when it was first shown while the area was smaller and
// was squeezed into it then.
TEST_F(MdiFixture, ALayoutsWindowSqueezedOnTheWayGoesBackToItsPlace)
{
    AskPlace(main, main.geometry(), Qt::WindowNoState);
    ASSERT_FALSE(PlaceSettled(main)) << "the asked place is to stand while the test sizes the client area";
    QWidget* area = main.MdiArea();
    const QSize full = area->size();
    const QSize room = main.MdiArea()->viewport()->size();
    const QRect stored(room.width() - 400, room.height() - 300, 400, 300);
    auto* frame = new ChildFrame;
    frame->SetView(new View);
    main.AddChild(frame);
    frame->SetLayoutPlace(stored);
    frame->setGeometry(stored);
    main.KeepPlacedInsideWhileSettling({frame});

    area->resize(full - QSize(60, 40));
    frame->show();
    const QSize smaller = main.MdiArea()->viewport()->size();
    ASSERT_EQ(frame->geometry(), QRect(smaller.width() - 400, smaller.height() - 300, 400, 300));

    area->resize(full);
    EXPECT_EQ(frame->geometry(), stored);
}

// A window of a stored layout placed in a client area smaller than the
// settled main window's (its bars still settling, or placed on a late answer
// of the window manager to a place asked before) goes back to its stored
// place when the area grows, also once the main window's place has settled;
// a change of the main window's size after that squeezes none.
TEST_F(MdiFixture, ALayoutsWindowPlacedInASmallerAreaGoesBackOnceSettled)
{
    ASSERT_TRUE(PlaceSettled(main));
    QWidget* area = main.MdiArea();
    const QSize full = area->size();
    const QSize room = main.MdiArea()->viewport()->size();
    const QRect stored(room.width() - 400, room.height() - 300, 400, 300);
    area->resize(full - QSize(60, 40));
    const QSize smaller = main.MdiArea()->viewport()->size();
    auto* frame = new ChildFrame;
    frame->SetView(new View);
    main.AddChild(frame);
    frame->SetLayoutPlace(stored);
    frame->setGeometry(stored);
    frame->show();
    ASSERT_EQ(frame->geometry(), QRect(smaller.width() - 400, smaller.height() - 300, 400, 300));
    main.KeepPlacedInsideWhileSettling({frame});

    area->resize(full);
    EXPECT_EQ(frame->geometry(), stored);
    area->resize(full - QSize(60, 40));
    EXPECT_EQ(frame->geometry(), QRect(smaller.width() - 400, smaller.height() - 300, 400, 300));
    area->resize(full);
    EXPECT_EQ(frame->geometry(), stored);

    // The trader sizes the main window: the frame stays where it is.
    main.resize(main.size() - QSize(100, 80));
    EXPECT_EQ(frame->geometry(), stored);
}

// Windows with a field each, so that where the keys are can be seen: the
// trader's, opened by his commands, and those an event opens behind them;
// and the tool bar's search box.
struct TradersWindows : MdiFixture {
    TradersWindows() { main.addToolBar(QStringLiteral("search"))->addWidget(search); }
    ChildFrame* Open(const char* title, bool byAnEvent = false)
    {
        auto* frame = new ChildFrame;
        frame->SetView(test::ViewWithAField());
        frame->setWindowTitle(QString::fromUtf8(title));
        main.AddChild(frame);
        test::ShowOpened(main, frame, byAnEvent);
        return frame;
    }
    static QLineEdit* Field(QMdiSubWindow* w) { return w->findChild<QLineEdit*>(); }
    static std::string Title(QMdiSubWindow* w) { return w ? w->windowTitle().toStdString() : "none"; }

    QLineEdit* search = new QLineEdit;
};

using test::Going;
using test::kGoings;

TEST_F(TradersWindows, WhenHisWindowGoesTheOneHeWorkedInBeforeHasTheKeys)
{
    for (const Going& going : kGoings) {
        SCOPED_TRACE(going.how);
        ChildFrame* before = Open("Финансовые инструменты");
        QTest::keyClicks(QApplication::focusWidget(), "KDRE");
        ChildFrame* form = Open("Операции");
        // Opened after the form: the next one in the order of opening.
        ChildFrame* viewer = Open("Непрочитанные оповещения", true);
        ASSERT_EQ(Active(), form);
        going.go(*form);
        test::FlushDeletes();
        EXPECT_EQ(Title(Active()), "Финансовые инструменты");
        EXPECT_EQ(QApplication::focusWidget(), Field(before));
        QTest::keyClicks(QApplication::focusWidget(), " ao");
        EXPECT_EQ(Field(before)->text(), "KDRE ao");
        viewer->close();
        before->close();
        test::FlushDeletes();
    }
}

// A window goes by itself (a form whose job ended) while the trader types
// in the search box: the window he worked in before it is active again, and
// his keys stay in the search box.
TEST_F(TradersWindows, WhenAWindowGoesByItselfTheKeysInTheSearchBoxStayThere)
{
    for (const Going& going : kGoings) {
        SCOPED_TRACE(going.how);
        ChildFrame* before = Open("Финансовые инструменты");
        ChildFrame* form = Open("Загрузка позиций пользователей");
        search->clear();
        ASSERT_TRUE(test::WaitFor([&] { return search->isVisible(); }));
        QTest::mouseClick(search, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), search);
        QTest::keyClicks(search, "KD");
        ASSERT_EQ(Active(), form);
        going.go(*form);
        test::FlushDeletes();
        EXPECT_EQ(Title(Active()), "Финансовые инструменты");
        EXPECT_EQ(QApplication::focusWidget(), search) << "the keys left the search box";
        QTest::keyClicks(QApplication::focusWidget(), "RE");
        EXPECT_EQ(search->text(), "KDRE");
        EXPECT_EQ(Field(before)->text(), "");
        before->close();
        test::FlushDeletes();
    }
}

TEST_F(TradersWindows, WhenHisOnlyWindowGoesNoneIsActiveAndNoWindowOfAnEventHasTheKeys)
{
    for (const Going& going : kGoings) {
        SCOPED_TRACE(going.how);
        for (ChildFrame* f : main.Children())
            f->close();
        test::FlushDeletes();
        ChildFrame* form = Open("Операции");
        ChildFrame* viewer = Open("Непрочитанные оповещения", true);
        going.go(*form);
        test::FlushDeletes();
        EXPECT_EQ(Title(Active()), "none");
        EXPECT_FALSE(viewer->isAncestorOf(QApplication::focusWidget())) << "the viewer has the keys";
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : &main, "51");
        EXPECT_EQ(Field(viewer)->text(), "");
    }
}

// No window active, the trader types in the search box; an event opens a
// window meanwhile, and he goes to another program or a dialog and comes
// back: still no window is active (the toolkit would take the newest one
// opened for the one he worked in last).
TEST_F(TradersWindows, BackInTheMainWindowNoWindowOfAnEventIsActive)
{
    struct Away {
        const char* where;
        void (*go)(QWidget& main);
        void (*back)(QWidget& main);
    };
    const Away aways[] = {
        // What the program is told as the trader goes to another and comes
        // back, in the order it is told it.
        {"another program",
         [](QWidget& main) {
             QEvent window(QEvent::WindowDeactivate);
             QCoreApplication::sendEvent(&main, &window);
             QEvent program(QEvent::ApplicationDeactivate);
             QCoreApplication::sendEvent(qApp, &program);
         },
         [](QWidget& main) {
             QEvent program(QEvent::ApplicationActivate);
             QCoreApplication::sendEvent(qApp, &program);
             QEvent window(QEvent::WindowActivate);
             QCoreApplication::sendEvent(&main, &window);
         }},
        {"a dialog",
         [](QWidget& main) {
             QDialog dialog(&main);
             dialog.show();
             dialog.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
         },
         [](QWidget& main) {
             main.activateWindow();
             ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
         }},
    };
    for (const Away& away : aways) {
        SCOPED_TRACE(away.where);
        for (ChildFrame* f : main.Children())
            f->close();
        test::FlushDeletes();
        ASSERT_TRUE(test::WaitFor([&] { return search->isVisible(); }));
        QTest::mouseClick(search, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), search);
        Open("Непрочитанные оповещения", true);
        ASSERT_EQ(Title(Active()), "none");
        away.go(main);
        away.back(main);
        EXPECT_EQ(Title(Active()), "none");
    }
}

}  // namespace
}  // namespace kestra::ui

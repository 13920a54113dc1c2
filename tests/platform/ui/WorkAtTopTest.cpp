// Work an event brings while the trader is acting waits for the top-level
// loop: whatever is open (a menu, a list's drop-down, a modal dialog, a run
// through the modal runner, a loop of its own) or a command being carried
// out holds it back, however many events are handled meanwhile; it runs, in
// the order it came, once that has ended and the loop is at the top again.
#include <gtest/gtest.h>

#include "platform/ui/Commands.h"
#include "platform/ui/PopupMenu.h"
#include "platform/ui/WorkAtTop.h"
#include "platform/ui/testing/DialogScript.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::ui {
namespace {

using namespace std::chrono_literals;

// Runs the loop for a while: what it brings is handled, nothing is awaited.
void HandleEventsFor(std::chrono::milliseconds span)
{
    test::WaitFor([] { return false; }, span);
}

// Something the trader has open or is doing: `open` opens it and calls
// `meanwhile` while it is, then it ends (before `open` returns, or once the
// loop has run a while after it, for what closes without a loop of its own).
struct Acting {
    const char* what;
    std::function<void(QWidget& window, const std::function<void()>& meanwhile)> open;
};

const Acting kActing[] = {
    {"a menu popped up",
     [](QWidget& window, const std::function<void()>& meanwhile) {
         QMenu menu(&window);
         menu.addAction(QStringLiteral("Закрыть"));
         menu.popup(QPoint(10, 10));
         ASSERT_TRUE(test::WaitFor([&] { return menu.isVisible(); }));
         meanwhile();
         menu.hide();
     }},
    {"a list's drop-down",
     [](QWidget& window, const std::function<void()>& meanwhile) {
         QComboBox list(&window);
         list.addItems({QStringLiteral("один"), QStringLiteral("два")});
         list.showPopup();
         meanwhile();
         list.hidePopup();
     }},
    {"a modal dialog running its own loop",
     [](QWidget& window, const std::function<void()>& meanwhile) {
         QDialog dialog(&window);
         QTimer::singleShot(0, &dialog, [&] {
             meanwhile();
             dialog.reject();
         });
         dialog.exec();
     }},
    {"a file dialog",
     [](QWidget& window, const std::function<void()>& meanwhile) {
         QFileDialog dialog(&window);
         dialog.setOption(QFileDialog::DontUseNativeDialog);
         QTimer::singleShot(0, &dialog, [&] {
             meanwhile();
             dialog.reject();
         });
         dialog.exec();
     }},
    // The program runs one loop, the top; a test's body runs in none.
    {"a loop of its own inside the program's loop, with nothing shown",
     [](QWidget&, const std::function<void()>& meanwhile) {
         QEventLoop program;
         QTimer::singleShot(0, &program, [&] {
             QEventLoop own;
             QTimer::singleShot(0, &own, [&] {
                 meanwhile();
                 own.quit();
             });
             own.exec();
             program.quit();
         });
         program.exec();
     }},
    {"a pop-up menu run by the modal runner",
     [](QWidget& window, const std::function<void()>& meanwhile) {
         testing::DialogScript script;
         script.AnswerMenu(0, meanwhile);
         TrackPopupMenu({MenuItem::Command(7, "a")}, QPoint(10, 10), &window);
     }},
    {"a command being carried out",
     [](QWidget&, const std::function<void()>& meanwhile) {
         CommandTarget target;
         target.OnCommand(7, meanwhile);
         CommandTarget* chain[] = {&target};
         RouteCommand(chain, 7);
     }},
};

const Acting& Find(std::string_view what)
{
    for (const Acting& acting : kActing)
        if (what == acting.what) return acting;
    throw std::logic_error("no such case");
}

struct WorkAtTop : ::testing::Test {
    void SetUp() override
    {
        window.resize(200, 200);
        window.show();
        ASSERT_FALSE(TraderActing());
    }
    // Work that notes its name when it runs.
    std::function<void()> Note(std::string name)
    {
        return [this, name] { ran.push_back(name); };
    }
    QWidget window;
    QObject owner;
    std::vector<std::string> ran;
};

TEST_F(WorkAtTop, RunsAtOnceWhileNothingIsOpen)
{
    RunAtTop(&owner, Note("refill"));
    EXPECT_EQ(ran, std::vector<std::string>{"refill"});
}

TEST_F(WorkAtTop, WaitsWhileTheTraderActsAndRunsOnceBackAtTheTop)
{
    for (const Acting& acting : kActing) {
        ran.clear();
        bool wasActing = false;
        acting.open(window, [&] {
            wasActing = TraderActing();
            RunAtTop(&owner, Note("viewer"));
            HandleEventsFor(150ms);
            EXPECT_EQ(ran, std::vector<std::string>{}) << acting.what << ": the work ran meanwhile";
        });
        EXPECT_TRUE(wasActing) << acting.what;
        EXPECT_TRUE(test::WaitFor([&] { return !ran.empty(); })) << acting.what << ": the work never ran";
        EXPECT_EQ(ran, std::vector<std::string>{"viewer"}) << acting.what;
        EXPECT_FALSE(TraderActing()) << acting.what;
    }
}

TEST_F(WorkAtTop, WhatWaitsRunsInTheOrderItCameAndBeforeWorkThatCameLater)
{
    const Acting& menu = Find("a menu popped up");
    menu.open(window, [&] {
        RunAtTop(&owner, Note("first"));
        RunAtTop(&owner, Note("second"));
    });
    // Back at the top with work still waiting: what comes now goes after it.
    RunAtTop(&owner, Note("third"));
    EXPECT_TRUE(test::WaitFor([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "third"}));
    ran.clear();
    RunAtTop(&owner, Note("fourth"));
    EXPECT_EQ(ran, std::vector<std::string>{"fourth"});
}

TEST_F(WorkAtTop, WorkThatComesWhileWaitedWorkRunsRunsAfterIt)
{
    const Acting& dialog = Find("a modal dialog running its own loop");
    dialog.open(window, [&] {
        RunAtTop(&owner, [this] {
            ran.push_back("refill");
            RunAtTop(&owner, Note("viewer"));
            ran.push_back("refill done");
        });
    });
    EXPECT_TRUE(test::WaitFor([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"refill", "refill done", "viewer"}));
}

TEST_F(WorkAtTop, WorkWhoseOwnerIsGoneIsDropped)
{
    auto form = std::make_unique<QObject>();
    const Acting& command = Find("a command being carried out");
    command.open(window, [&] {
        RunAtTop(form.get(), Note("refill of a closed form"));
        RunAtTop(&owner, Note("viewer"));
    });
    form.reset();
    EXPECT_TRUE(test::WaitFor([&] { return !ran.empty(); }));
    HandleEventsFor(100ms);
    EXPECT_EQ(ran, std::vector<std::string>{"viewer"});
}

// Windows an event opens or brings forward while the trader types in a
// window of his: each comes up behind it, his field keeps the focus all the
// while and his keys; the windows can be used once the event's work is done.
// With no window of his open, none of them takes the keys from where they
// are (the tool bar's search box).
struct EventWindows : ::testing::Test {
    void SetUp() override
    {
        main.addToolBar(QStringLiteral("search"))->addWidget(search);
        main.setCentralWidget(area);
        main.resize(600, 400);
        main.show();
        main.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
        older = Open("older");
        traders = Open("trader's");
        area->setActiveSubWindow(traders);
        Edit(traders)->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), Edit(traders));
        Edit(traders)->installEventFilter(&focusLost);
    }
    // A child window with a field, shown as the program opens its windows.
    QMdiSubWindow* Open(const char* name)
    {
        auto* edit = new QLineEdit;
        QMdiSubWindow* w = area->addSubWindow(edit);
        w->setWindowTitle(QString::fromUtf8(name));
        w->show();
        area->setActiveSubWindow(w);
        return w;
    }
    static QLineEdit* Edit(QMdiSubWindow* w) { return qobject_cast<QLineEdit*>(w->widget()); }
    std::vector<std::string> Stack() const
    {
        std::vector<std::string> out;
        for (QMdiSubWindow* w : area->subWindowList(QMdiArea::StackingOrder))
            out.push_back(w->windowTitle().toStdString());
        return out;
    }
    // Counts the focus leaving the trader's field.
    struct FocusLost : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::FocusOut) ++count;
            return false;
        }
    } focusLost;

    // His windows closed.
    void CloseHisWindows()
    {
        older->close();
        traders->close();
        ASSERT_TRUE(test::WaitFor([&] { return area->subWindowList().isEmpty(); }));
    }

    QMainWindow main;
    QLineEdit* search = new QLineEdit;
    QMdiArea* area = new QMdiArea;
    QMdiSubWindow* older = nullptr;
    QMdiSubWindow* traders = nullptr;
};

TEST_F(EventWindows, ComeUpBehindTheTradersWindowWhichKeepsHisKeys)
{
    QTest::keyClicks(QApplication::focusWidget(), "51");
    {
        BehindTheTradersWindow behind(area);
        Open("viewer");
        older->raise();
        area->setActiveSubWindow(older);
        Open("journal");
    }
    QTest::keyClicks(QApplication::focusWidget(), ".00");
    EXPECT_EQ(Edit(traders)->text(), "51.00");
    EXPECT_EQ(focusLost.count, 0) << "the trader's field lost the focus for a moment";
    EXPECT_EQ(area->currentSubWindow(), traders);
    EXPECT_EQ(Stack(), (std::vector<std::string>{"viewer", "older", "journal", "trader's"}));
    for (QMdiSubWindow* w : area->subWindowList())
        EXPECT_TRUE(w->isEnabled()) << w->windowTitle().toStdString();
    // Only the trader's click makes one of them active.
    area->setActiveSubWindow(older);
    EXPECT_EQ(area->currentSubWindow(), older);
}

TEST_F(EventWindows, NoneTakesTheKeysFromTheSearchBoxWhenTheTraderHasNoWindowOpen)
{
    ASSERT_NO_FATAL_FAILURE(CloseHisWindows());
    QTest::mouseClick(search, Qt::LeftButton);
    ASSERT_EQ(QApplication::focusWidget(), search);
    QTest::keyClicks(QApplication::focusWidget(), "x");
    {
        BehindTheTradersWindow behind(area);
        Open("viewer");
        Open("journal");
    }
    QTest::keyClicks(QApplication::focusWidget(), "yzw");
    EXPECT_EQ(search->text(), "xyzw");
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(area->activeSubWindow(), nullptr);
    for (QMdiSubWindow* w : area->subWindowList())
        EXPECT_TRUE(w->isEnabled()) << w->windowTitle().toStdString();
}

// A login's windows, with no window of the trader's open: the last of them
// becomes active unless a field of the main window has the keys.
TEST_F(EventWindows, ALoginsLastWindowIsActiveOnlyWhenNoFieldHasTheKeys)
{
    struct Case {
        const char* what;
        bool searching;
        const char* active;  // none: null
    };
    const Case cases[] = {
        {"nothing has the keys", false, "journal"},
        {"he types in the search box", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (QMdiSubWindow* w : area->subWindowList())
            w->close();
        ASSERT_TRUE(test::WaitFor([&] { return area->subWindowList().isEmpty(); }));
        if (c.searching) {
            QTest::mouseClick(search, Qt::LeftButton);
            ASSERT_EQ(QApplication::focusWidget(), search);
        } else if (QWidget* focus = QApplication::focusWidget()) {
            focus->clearFocus();
        }
        {
            BehindTheTradersWindow behind(area, BehindTheTradersWindow::WithoutHisWindow::LastOneActive);
            Open("securities");
            Open("journal");
        }
        QMdiSubWindow* active = area->activeSubWindow();
        EXPECT_EQ(active ? active->windowTitle().toStdString() : std::string("none"), c.active ? c.active : "none");
        if (c.searching) {
            EXPECT_EQ(QApplication::focusWidget(), search);
        }
    }
}

}  // namespace
}  // namespace kestra::ui

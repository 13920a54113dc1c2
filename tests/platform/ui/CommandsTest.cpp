/*
 * Checks how a command id finds its code, from bare command targets up to a main window with
 * documents, menus and keys. A command walks a chain of targets, view, document, child frame, main
 * frame, application, and stops at the first with a handler. Update rules are looked up along the
 * same chain and decide whether the command is enabled, checked or renamed; menus ask them when
 * about to show, keys when pressed. The window tests share one fixture whose documents and views
 * write to a log, so most results are read as the order of its entries.
 */
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/WinIds.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QApplication>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>

namespace kestra::ui {
namespace {

platform::Message Msg(unsigned id, std::uintptr_t wparam = 0)
{
    platform::Message m;
    m.id = id;
    m.wparam = wparam;
    return m;
}

TEST(CommandRouting, FirstTargetWithAHandlerTakesTheCommand)
{
    std::vector<std::string> log;
    CommandTarget view, doc, frame;
    doc.OnCommand(10, [&] { log.push_back("doc"); });
    frame.OnCommand(10, [&] { log.push_back("frame"); });
    frame.OnCommand(11, [&] { log.push_back("frame11"); });
    // The array's order is the priority. The view has no handlers and is passed over; 10 stops at
    // the document, so the frame's handler for it stays silent.
    CommandTarget* chain[] = {&view, &doc, &frame};
    EXPECT_TRUE(RouteCommand(chain, 10));
    EXPECT_TRUE(RouteCommand(chain, 11));
    EXPECT_FALSE(RouteCommand(chain, 12));
    EXPECT_EQ(log, (std::vector<std::string>{"doc", "frame11"}));
}

TEST(CommandRouting, RangesHandOverTheCommandId)
{
    CommandTarget t;
    unsigned got = 0;
    // The handler is given the id, so one function can serve a whole run of commands; 33011, just
    // past the end, is refused.
    t.OnCommandRange(33000, 33010, [&](unsigned id) { got = id; });
    CommandTarget* chain[] = {&t};
    EXPECT_TRUE(RouteCommand(chain, 33004));
    EXPECT_EQ(got, 33004u);
    EXPECT_FALSE(RouteCommand(chain, 33011));
}

TEST(CommandUpdate, RulesDecideAndHandlersAloneEnable)
{
    CommandTarget view, app;
    view.OnCommand(1, [] {});
    view.OnCommand(2, [] {});
    // The rules sit in the last target while the handlers sit in the first, so a rule must be
    // sought along the whole chain even when a handler has already been found.
    app.OnUpdate(2, [](CmdUI& ui) {
        ui.Enable(false);
        ui.SetCheck(true);
        ui.SetText(W("&Выход"));
    });
    app.OnUpdate(3, [](CmdUI& ui) { ui.Enable(true); });
    CommandTarget* chain[] = {&view, &app};

    struct Case {
        unsigned id;
        bool enabled;
        // Empty means that no rule touched the check mark, which is not the same as unchecked.
        std::optional<bool> checked;
    } cases[] = {
        {1, true, std::nullopt},   // handler without a rule: enabled
        {2, false, true},          // the rule holds over a handler earlier in the chain
        {3, true, std::nullopt},   // a rule enables a command nobody handles
        {4, false, std::nullopt},  // neither: disabled
    };
    for (auto& c : cases) {
        CmdUI ui = UpdateCommand(chain, c.id);
        EXPECT_EQ(ui.enabled, c.enabled) << c.id;
        EXPECT_EQ(ui.checked, c.checked) << c.id;
    }
    EXPECT_EQ(UpdateCommand(chain, 2).text, W("&Выход"));
}

class LoggingDoc : public Document {
public:
    explicit LoggingDoc(std::vector<std::string>& log) : log_(log)
    {
        OnCommand(500, [this] { log_.push_back("doc"); });
    }
    void OnCloseDocument() override
    {
        // Logged before the base call, so this entry precedes "deleted" even if closing leads
        // straight to deletion.
        log_.push_back("close " + GetTitle());
        Document::OnCloseDocument();
    }
    // A separate entry lets tests tell a document that was closed from one that was really freed.
    ~LoggingDoc() override { log_.push_back("deleted"); }

private:
    std::vector<std::string>& log_;
};

class LoggingView : public View {
public:
    explicit LoggingView(std::vector<std::string>& log) : log_(log)
    {
        OnCommand(400, [this] { log_.push_back("view"); });
    }
    void OnInitialUpdate() override { log_.push_back("initial update"); }

private:
    std::vector<std::string>& log_;
};

// Members are destroyed in reverse order: the main frame goes first, then the application, and the
// log last, because documents and views may still write to it while they are being torn down.
struct Shell {
    std::vector<std::string> log;
    Application app;
    MainFrame main;
    DocTemplate* tmpl = nullptr;
    Shell()
    {
        app.SetTitle("Terminal");
        app.SetMainWnd(&main);
        // The factories capture this Shell and its log by reference, so it must stay where it was
        // built. The one in the middle is left null, and opened documents still get a ChildFrame.
        tmpl = app.AddDocTemplate(std::make_unique<DocTemplate>(
            129, DocTemplate::Factories{[this] { return std::make_unique<LoggingDoc>(log); }, nullptr,
                                        [this] { return new LoggingView(log); }}));
        main.resize(800, 600);
        main.show();
    }
};

TEST(Frames, CommandsTravelViewDocumentFrameMainApplication)
{
    Shell s;
    Document* doc = s.tmpl->OpenNew(s.main);
    ASSERT_NE(doc, nullptr);
    ChildFrame* child = doc->GetFrame();
    ASSERT_NE(child, nullptr);
    child->OnCommand(600, [&] { s.log.push_back("frame"); });
    s.main.OnCommand(700, [&] { s.log.push_back("main"); });
    s.app.OnCommand(800, [&] { s.log.push_back("app"); });
    // A second handler for 400 at the far end of the chain: it must not run, since the view takes
    // that command first.
    s.app.OnCommand(400, [&] { s.log.push_back("app400"); });
    // Opening the document logged its initial update; clearing leaves only the commands.
    s.log.clear();

    for (unsigned id : {400u, 500u, 600u, 700u, 800u})
        EXPECT_TRUE(s.main.ExecuteCommand(id));
    EXPECT_FALSE(s.main.ExecuteCommand(900));
    EXPECT_EQ(s.log, (std::vector<std::string>{"view", "doc", "frame", "main", "app"}));

    auto chain = s.main.CommandChainNow();
    ASSERT_EQ(chain.size(), 5u);
    EXPECT_EQ(chain[0], child->GetActiveView());
    EXPECT_EQ(chain[1], doc);
    EXPECT_EQ(chain[2], child);
    EXPECT_EQ(chain[3], &s.main);
    EXPECT_EQ(chain[4], &s.app);
}

TEST(Frames, PostedCommandAndCloseReachTheMainFrame)
{
    Shell s;
    int started = 0;
    s.app.OnCommand(32771, [&] { ++started; });
    // The command id travels in wparam. Post only queues the message, so the result has to be
    // waited for, as with the close below.
    ASSERT_TRUE(s.main.Target()->Post(Msg(WM_COMMAND, 32771)));
    ASSERT_TRUE(test::WaitFor([&] { return started == 1; }));
    EXPECT_TRUE(s.main.isVisible());
    ASSERT_TRUE(s.main.Target()->Post(Msg(WM_CLOSE)));
    ASSERT_TRUE(test::WaitFor([&] { return !s.main.isVisible(); }));
}

TEST(Frames, DocumentsOpenInOrderAndGoWithTheirLastFrame)
{
    Shell s;
    Document* a = s.tmpl->OpenNew(s.main);
    a->SetTitle(W("Сделки"));
    Document* b = s.tmpl->OpenNew(s.main);
    b->SetTitle(W("Заявки"));
    EXPECT_EQ(s.tmpl->Documents(), (std::vector<Document*>{a, b}));
    EXPECT_EQ(s.main.Children().size(), 2u);
    EXPECT_EQ(s.main.ActiveChild(), b->GetFrame());
    // The main title names the active child's document, here b, opened last. Titles are held in
    // code page 1251 and Qt's text is compared as UTF-8, hence the conversion; the ASCII part
    // passes through it unchanged.
    EXPECT_EQ(s.main.windowTitle().toStdString(), cp1251::ToUtf8("Terminal - " + W("Заявки")));
    EXPECT_EQ(a->GetFrame()->windowTitle().toStdString(), "Сделки");

    s.log.clear();
    a->GetFrame()->close();
    // A frame closed on its own is deleted later through the event queue, so the deletion must be
    // flushed before the log is read. CloseAllDocuments below needs no flush: its documents are
    // gone when it returns.
    test::FlushDeletes();
    EXPECT_EQ(s.log, (std::vector<std::string>{"close " + W("Сделки"), "deleted"}));
    EXPECT_EQ(s.tmpl->Documents(), (std::vector<Document*>{b}));
    EXPECT_EQ(s.main.Children().size(), 1u);

    s.log.clear();
    s.app.CloseAllDocuments();
    EXPECT_EQ(s.log, (std::vector<std::string>{"close " + W("Заявки"), "deleted"}));
    EXPECT_TRUE(s.tmpl->Documents().empty());
    EXPECT_TRUE(s.main.Children().empty());
}

TEST(Frames, CloseAllDocumentsFreesOnlyTheWindowsItCloses)
{
    Shell s;
    s.tmpl->OpenNew(s.main);
    s.tmpl->OpenNew(s.main);
    // Something else already waiting for deletion, e.g. a window whose own
    // handler is still running further up the stack.
    QPointer<QObject> pending = new QObject;
    pending->deleteLater();
    s.log.clear();
    s.app.CloseAllDocuments();
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "deleted"), 2);
    EXPECT_TRUE(s.tmpl->Documents().empty());
    EXPECT_TRUE(s.main.Children().empty());
    // Still alive: CloseAllDocuments must not get its windows freed by running every deferred
    // deletion in the program, as that would destroy objects still in use by their callers.
    EXPECT_FALSE(pending.isNull());
    test::FlushDeletes();
    EXPECT_TRUE(pending.isNull());
}

TEST(Frames, InitialUpdateRunsOnceAndTimersRunById)
{
    Shell s;
    s.tmpl->OpenNew(s.main);
    EXPECT_EQ(std::count(s.log.begin(), s.log.end(), "initial update"), 1);
    // The second is never waited out: no events are processed before the timer is killed, so only
    // the bookkeeping by id is tested.
    s.main.SetTimer(100, std::chrono::milliseconds(1000));
    EXPECT_TRUE(s.main.IsTimerRunning(100));
    EXPECT_TRUE(s.main.KillTimer(100));
    EXPECT_FALSE(s.main.IsTimerRunning(100));
}

TEST(Menus, MenuShownUpdatesItsActionsThroughTheChain)
{
    Shell s;
    bool loggedIn = false;
    s.app.OnCommand(32771, [] {});
    // The two rules are opposites of one flag, so flipping it must swap both items.
    s.app.OnUpdate(32771, [&](CmdUI& ui) { ui.Enable(!loggedIn); });
    s.app.OnCommand(32772, [] {});
    s.app.OnUpdate(32772, [&](CmdUI& ui) {
        ui.Enable(loggedIn);
        ui.SetCheck(loggedIn);
    });
    MenuDef def{MenuItem::Popup(W("&Система"), {MenuItem::Command(32771, W("&Начало...\tCtrl+N")),
                                                MenuItem::Separator(), MenuItem::Command(32772, W("&Выход"))})};
    s.main.SetMenu(def);
    QAction* start = s.main.Actions().Find(32771);
    QAction* stop = s.main.Actions().Find(32772);
    ASSERT_TRUE(start && stop);
    // The menu shows the key after a tab; keys are made by the accelerator
    // table only, so a menu item holds none.
    EXPECT_EQ(start->text().toStdString(), "&Начало...\tCtrl+N");
    EXPECT_EQ(start->iconText().toStdString(), "&Начало...");
    EXPECT_TRUE(start->shortcut().isEmpty());

    QMenu* menu = s.main.menuBar()->actions().front()->menu();
    ASSERT_NE(menu, nullptr);
    // The separator adds no id to the list.
    EXPECT_EQ(MenuCommandIds(menu), (std::vector<unsigned>{32771, 32772}));
    // Emitting the signal runs the update without opening a menu on the screen.
    emit menu->aboutToShow();
    EXPECT_TRUE(start->isEnabled());
    EXPECT_FALSE(stop->isEnabled());
    // Changing the flag touches no action by itself; the items follow at the next showing.
    loggedIn = true;
    emit menu->aboutToShow();
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    EXPECT_TRUE(stop->isChecked());

    int routed = 0;
    s.main.OnCommand(32773, [&] { ++routed; });
    // No menu holds 32773, yet Action returns an action for it, and triggering that goes through
    // the same chain.
    s.main.Actions().Action(32773)->trigger();
    EXPECT_EQ(routed, 1);
}

TEST(Menus, KeysOfTheAcceleratorTableRunTheirCommandsWhateverMenusWereShown)
{
    Shell s;
    // Qt runs shortcuts only for the active window, so the key presses below depend on this.
    QApplication::setActiveWindow(&s.main);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s.main));
    int opened = 0, printed = 0;
    bool printable = false;
    s.app.OnCommand(33013, [&] { ++opened; });
    s.app.OnCommand(32789, [&] { ++printed; });
    s.app.OnUpdate(32789, [&](CmdUI& ui) { ui.Enable(printable); });
    // A key text that names no key is left out and reported.
    EXPECT_EQ(s.main.SetAccelerators({{"Ctrl + O", 33013}, {"Ctrl+P", 32789}, {"Hyper+X", 1}}),
              std::vector<std::string>{"Hyper+X"});
    // The table's "Ctrl + O" and "Ctrl+O" are the same key, spaces aside; a key not in the table
    // gives 0.
    EXPECT_EQ(s.main.Keys().CommandFor(QKeySequence("Ctrl+O")), 33013u);
    EXPECT_EQ(s.main.Keys().CommandFor(QKeySequence("Ctrl+X")), 0u);
    // A pop-up holding the same command comes and goes: the key stays.
    {
        QMenu popup(&s.main);
        // If the item's text made a second shortcut for Ctrl+O, Qt would find the key ambiguous
        // and run neither.
        BuildMenu(&popup, {MenuItem::Command(33013, W("Открыть...\tCtrl + O"))}, s.main.Actions());
        emit popup.aboutToShow();
    }
    QTest::keyClick(&s.main, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(opened, 1);
    // A key runs its command only when the command's rule enables it.
    QTest::keyClick(&s.main, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 0);
    // No menu is shown between the two presses, so the rule must be asked at the press itself and
    // not read from a stored state.
    printable = true;
    QTest::keyClick(&s.main, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(printed, 1);
    // The key reaches the active child's chain first.
    Document* doc = s.tmpl->OpenNew(s.main);
    ASSERT_NE(doc, nullptr);
    doc->OnCommand(33013, [&] { s.log.push_back("doc"); });
    QTest::keyClick(doc->GetFrame(), Qt::Key_O, Qt::ControlModifier);
    // Still 1 from the earlier press: the document took the command before it could reach the
    // application.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(s.log.back(), "doc");
}

}  // namespace
}  // namespace kestra::ui

#include "terminal/shell/MainFrame.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>
#include <future>
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/Commands.h"
#include "platform/ui/WorkAtTop.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/MainFrameRules.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/shell/ShellFakes.h"

namespace {

using namespace std::chrono_literals;
using namespace kestra::shell;
using namespace kestra::shell::testing;
using kestra::platform::Message;

void PumpFrame()
{
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void Post(CMainFrame& frame, unsigned id, std::uintptr_t wparam = 0)
{
    Message m;
    m.id = id;
    m.wparam = wparam;
    frame.Target()->Post(std::move(m));
}

// A message box that notes whether the session lock was free while it showed.
class LockCheckingBoxes : public kestra::ui::testing::FakeMessageBoxService {
public:
    using FakeMessageBoxService::Show;
    using FakeMessageBoxService::ShowAside;
    explicit LockCheckingBoxes(std::recursive_mutex* lock = nullptr) : lock_(lock) {}
    kestra::ui::MessageBoxResult Show(const kestra::ui::MessageBoxRequest& r, QWidget* parent) override
    {
        NoteTheLock();
        return FakeMessageBoxService::Show(r, parent);
    }
    void ShowAside(const kestra::ui::MessageBoxRequest& r, QWidget* parent, std::function<void()> closed) override
    {
        NoteTheLock();
        FakeMessageBoxService::ShowAside(r, parent, std::move(closed));
    }
    std::vector<bool> lockFree;

private:
    void NoteTheLock()
    {
        if (lock_)
            lockFree.push_back(std::async(std::launch::async, [this] {
                                   bool got = lock_->try_lock();
                                   if (got) lock_->unlock();
                                   return got;
                               }).get());
    }

    std::recursive_mutex* lock_;
};

struct FrameFixture : ::testing::Test {
    FrameFixture()
    {
        services.messageBoxes = &boxes;
        services.wallNow = [this] { return wall; };
        services.steadyNow = [this] { return steady; };
        frame = std::make_unique<CMainFrame>(owner, services);
        EXPECT_TRUE(frame->Create());
    }
    FakeSession& Session() { return *owner.data.session; }

    FakeOwner owner;
    LockCheckingBoxes boxes{&owner.data.session->lock};
    MainFrameServices services;
    std::chrono::system_clock::time_point wall = std::chrono::system_clock::now();
    SteadyTime steady = std::chrono::steady_clock::now();
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(FrameFixture, StatusPanesAfterCreation)
{
    auto& bar = frame->GetStatusPanes().Bar();
    struct Pane {
        unsigned id;
        int width;
        bool stretch, noBorder;
    } expected[] = {{200, 10, false, true},   {101, 0, true, false},  {132, 200, false, false}, {201, 10, false, true},
                    {61446, 60, false, true}, {202, 10, false, true}, {132, 50, false, false}};
    ASSERT_EQ(bar.PaneCount(), 7u);
    for (std::size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(bar.Pane(i).id, expected[i].id) << i;
        EXPECT_EQ(bar.Pane(i).stretch, expected[i].stretch) << i;
        EXPECT_EQ(bar.Pane(i).noBorder, expected[i].noBorder) << i;
        if (!expected[i].stretch) {
            EXPECT_EQ(bar.Pane(i).width, expected[i].width) << i;
        }
    }
    EXPECT_EQ(bar.PaneText(1), W("Нет новых сообщений."));
    // Icons carry the control ids 247 + pane index; the progress control 61446.
    for (const char* id : {"247", "250", "252"})
        EXPECT_NE(frame->findChild<QLabel*>(id), nullptr) << id;
    auto* progress = frame->findChild<QProgressBar*>("61446");
    ASSERT_NE(progress, nullptr);
    PumpFrame();
    EXPECT_EQ(progress->minimum(), 0);
    EXPECT_EQ(progress->maximum(), 10000);
    EXPECT_EQ(progress->value(), 0);
    for (unsigned id : {200u, 201u, 61446u, 202u})
        EXPECT_NE(frame->GetStatusPanes().FindHostedControl(id), nullptr) << id;
    EXPECT_FALSE(frame->ChartToolBar()->isVisibleTo(frame.get()));
}

TEST_F(FrameFixture, StatusTextIsCutAt128)
{
    frame->ShowStatusTexts(std::string(127, 'a'), "12:00:00");
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(1), std::string(127, 'a'));
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(6), "12:00:00");
    frame->ShowStatusTexts(std::string(128, 'b'), "12:00:01");
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(1), std::string(123, 'b') + "...");
    frame->ShowStatusTexts("", "12:00:02");  // an empty message keeps the last one
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(1), std::string(123, 'b') + "...");
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(6), "12:00:02");
}

// The longest message shown whole fits the status bar of the main window at
// its shipped size without widening the window; it is cut at the bar's end.
TEST_F(FrameFixture, ALongMessageLeavesTheMainWindowsWidth)
{
    frame->resize(1066, 600);
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    PumpFrame();
    const int width = frame->width();
    ASSERT_EQ(width, 1066);
    const std::string longest = W("Экспорт в Excel: файл '") + std::string(82, '\xD8') + W("' создан не терминалом");
    ASSERT_EQ(longest.size(), 127u);
    frame->ShowStatusTexts(longest, "12:00:00");
    PumpFrame();
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(1), longest);
    EXPECT_EQ(frame->width(), width) << "the message widened the main window";
    EXPECT_LE(frame->minimumSizeHint().width(), width);
}

TEST_F(FrameFixture, UserRoleWithConfirmationMode)
{
    owner.roleName = W("Клиент");
    frame->ShowUserRole();
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(2), W("Клиент"));
    Session().rights[static_cast<std::size_t>(UserRight::OnlyConfirmTrans)] = 1;
    frame->ShowUserRole();
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(2), W("Клиент - заявки с подтверждением"));
    Session().rights[static_cast<std::size_t>(UserRight::OnlyConfirmRecv)] = 1;
    frame->ShowUserRole();
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(2), W("Клиент - подтверждение заявок"));
    owner.roleName.clear();
    frame->ShowUserRole();
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(2), "");
}

// The lines of each box shown so far, the trader clicking every box as it
// comes until none comes any more.
std::vector<long> BoxLinesClickingEach(LockCheckingBoxes& boxes)
{
    PumpFrame();
    while (!boxes.OpenAside().empty()) {
        EXPECT_EQ(boxes.OpenAside().size(), 1u) << "two boxes of lines stand at once";
        boxes.ClickAside();
        PumpFrame();
    }
    std::vector<long> counts;
    for (auto& c : boxes.calls)
        counts.push_back(std::count(c.text.begin(), c.text.end(), '\n'));
    return counts;
}

TEST_F(FrameFixture, TenErrorLinesGiveOneBoxAndTwentyFiveGiveThree)
{
    Session().serverTime = "10:00:00";
    for (int i = 0; i < 10; ++i)
        frame->AddMessage(W("ОШИБКА ") + std::to_string(i));
    PumpFrame();
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(std::count(boxes.calls[0].text.begin(), boxes.calls[0].text.end(), '\n'), 10);
    EXPECT_EQ(boxes.calls[0].caption, "");  // the application's title
    // Over the main window, leaving the trader the keys of the window he types in.
    EXPECT_EQ(boxes.asideCalls.size(), 1u) << "the box takes the keyboard";
    EXPECT_EQ(BoxLinesClickingEach(boxes), std::vector<long>{10});

    // Each box comes once the one before it is closed.
    boxes.calls.clear();
    for (int i = 0; i < 25; ++i)
        Session().queues[0].lines.push_back(LocalStamp(wall) + W(" ОШИБКА ") + std::to_string(i));
    Post(*frame, CMainFrame::kMsgLines, 1);
    PumpFrame();
    ASSERT_EQ(boxes.calls.size(), 1u) << "a box came while another stood";
    EXPECT_EQ(BoxLinesClickingEach(boxes), (std::vector<long>{10, 10, 5}));
    for (bool free : boxes.lockFree)
        EXPECT_TRUE(free);  // no box while the session lock is held
}

// Error lines that come while the trader acts: their box waits, and holds
// at most ten lines. The lines its drain leaves wait in the queue for the
// next box; once it has its ten, lines taken meanwhile are not boxed, as
// lines taken while a box is open are not.
TEST_F(FrameFixture, ABoxThatWaitsHoldsAtMostTenLines)
{
    Session().serverTime = "10:00:00";
    struct Case {
        const char* what;
        bool lineMeanwhile;
        std::vector<long> boxes;
    };
    const Case cases[] = {
        {"twelve lines at once", false, {10, 2}},
        {"twelve lines, then one more while the box waits", true, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.calls.clear();
        {
            kestra::ui::CommandRun acting;
            for (int i = 0; i < 12; ++i)
                Session().queues[0].lines.push_back(LocalStamp(wall) + W(" ОШИБКА ") + std::to_string(i));
            Post(*frame, CMainFrame::kMsgLines, 1);
            PumpFrame();
            if (c.lineMeanwhile) {
                frame->AddMessage(W("ОШИБКА ещё одна"));
                PumpFrame();
                EXPECT_TRUE(Session().queues[0].lines.empty()) << "the line was not taken";
            }
            EXPECT_TRUE(boxes.calls.empty()) << "a box came while the trader acted";
        }
        ASSERT_TRUE(kestra::ui::test::WaitFor([&] { return !boxes.calls.empty(); }));
        EXPECT_EQ(BoxLinesClickingEach(boxes), c.boxes);
    }
}

// What a login brings (its windows and settings, the menus rebuilt for the
// user and the key dialog) waits while the trader acts.
TEST_F(FrameFixture, TheLoginsWorkWaitsWhileTheTraderActs)
{
    {
        kestra::ui::CommandRun acting;
        Post(*frame, CMainFrame::kMsgSessionStarted);
        Post(*frame, CMainFrame::kMsgDataReady);
        PumpFrame();
        EXPECT_EQ(owner.menuRebuilds, 0);
        EXPECT_FALSE(frame->IsTimerRunning(100));
        EXPECT_TRUE(owner.data.journal.empty());
    }
    ASSERT_TRUE(kestra::ui::test::WaitFor([&] { return frame->IsTimerRunning(100); }));
    EXPECT_EQ(owner.menuRebuilds, 1);
    EXPECT_EQ(owner.data.journal.size(), 1u);
}

TEST_F(FrameFixture, NoBoxBeforeTheServerTimeIsKnownAndOnlyErrorsPopUp)
{
    frame->AddMessage(W("ОШИБКА раз"));
    PumpFrame();
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_TRUE(Session().queues[0].lines.empty());  // drained all the same
    EXPECT_EQ(Session().lastMessage.substr(8), W(" ОШИБКА раз"));

    Session().serverTime = "10:00:00";
    frame->AddMessage(W("обычная строка"));
    PumpFrame();
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(frame->GetStatusPanes().Bar().PaneText(1), LocalStamp(wall).substr(11) + W(" обычная строка"));
}

TEST_F(FrameFixture, DataReadyStartsTimersAndAnnouncesTheConnection)
{
    owner.settings.firstStart = true;
    owner.settings.riskPlugin = true;
    Post(*frame, CMainFrame::kMsgDataReady);
    PumpFrame();
    EXPECT_TRUE(frame->IsTimerRunning(100));
    EXPECT_TRUE(frame->IsTimerRunning(200));
    EXPECT_EQ(Session().lastMessage.substr(8), W(" Соединение установлено."));
    ASSERT_EQ(owner.data.journal.size(), 2u);
    EXPECT_EQ(owner.data.journal[0], std::make_pair(2, W("Соединение установлено.")));
    EXPECT_EQ(owner.data.journal[1], std::make_pair(2, W("Подключена библиотека CalcRisks.dll")));
    EXPECT_EQ(owner.data.wakes, 1);
    EXPECT_FALSE(owner.settings.firstStart);
}

// The splash is up from the login until the data are ready, even when the
// data became ready while it was being shown (showing a window can run the
// event loop, which then handles the notice first).
TEST(MainFrameSplash, GoesWhenTheDataAreReadyWhicheverComesFirst)
{
    for (const bool readyWhileShowing : {false, true}) {
        SCOPED_TRACE(readyWhileShowing);
        FakeOwner owner;
        kestra::ui::testing::FakeMessageBoxService boxes;
        MainFrameServices services;
        services.messageBoxes = &boxes;
        CMainFrame* made = nullptr;
        QPointer<QWidget> splash;
        services.makeSplash = [&](QWidget* parent) {
            auto w = std::make_unique<QWidget>(parent, Qt::SplashScreen);
            w->show();
            splash = w.get();
            if (readyWhileShowing) {
                Post(*made, CMainFrame::kMsgDataReady);
                PumpFrame();
            }
            return w;
        };
        CMainFrame frame(owner, services);
        made = &frame;
        ASSERT_TRUE(frame.Create());
        frame.ShowSplash();
        EXPECT_EQ(!splash.isNull(), !readyWhileShowing);
        Post(frame, CMainFrame::kMsgDataReady);
        PumpFrame();
        EXPECT_TRUE(splash.isNull());
    }
}

// The splash is a window of its own: it goes with the main window, and
// none comes up once the program's end was asked for.
TEST(MainFrameSplash, GoesWithTheMainWindowAndComesNoMoreOnceTheEndIsAsked)
{
    FakeOwner owner;
    kestra::ui::testing::FakeMessageBoxService boxes;
    MainFrameServices services;
    services.messageBoxes = &boxes;
    int made = 0;
    QPointer<QWidget> splash;
    services.makeSplash = [&](QWidget* parent) {
        ++made;
        auto w = std::make_unique<QWidget>(parent, Qt::SplashScreen);
        splash = w.get();
        return w;
    };
    CMainFrame frame(owner, services);
    ASSERT_TRUE(frame.Create());
    frame.show();
    frame.ShowSplash();
    ASSERT_FALSE(splash.isNull());
    frame.close();
    EXPECT_TRUE(splash.isNull());
    EXPECT_TRUE(owner.exitRequested);
    EXPECT_EQ(owner.endings, 1);
    frame.ShowSplash();
    EXPECT_EQ(made, 1);
}

TEST_F(FrameFixture, SessionStartedShowsNoBoxUnderTheSessionLock)
{
    owner.settings.signing = true;  // and no signing library
    {
        // The login flow posts while it may still hold the session lock.
        std::lock_guard lock(Session().lock);
        Post(*frame, CMainFrame::kMsgSessionStarted);
    }
    PumpFrame();
    EXPECT_EQ(owner.menuRebuilds, 1);
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].icon, kestra::ui::MbIcon::Error);
    EXPECT_EQ(boxes.asideCalls.size(), 1u) << "the box takes the keyboard";
    ASSERT_EQ(boxes.lockFree.size(), 1u);
    EXPECT_TRUE(boxes.lockFree[0]);
    EXPECT_FALSE(owner.settings.signing);  // switched off in memory
}

TEST_F(FrameFixture, AlertsPanelFollowsTheRight)
{
    frame->show();
    Post(*frame, CMainFrame::kMsgSessionStarted);
    PumpFrame();
    EXPECT_FALSE(frame->AlertsBar()->isVisible());
    EXPECT_FALSE(frame->UpdateCommand(CMainFrame::ID_VIEW_ALERTS_BAR).enabled);
    Session().rights[static_cast<std::size_t>(UserRight::Alerts)] = 1;
    EXPECT_TRUE(frame->UpdateCommand(CMainFrame::ID_VIEW_ALERTS_BAR).enabled);
    frame->ExecuteCommand(CMainFrame::ID_VIEW_ALERTS_BAR);
    EXPECT_TRUE(frame->AlertsBar()->isVisible());
    EXPECT_EQ(frame->UpdateCommand(CMainFrame::ID_VIEW_ALERTS_BAR).checked, true);
}

TEST_F(FrameFixture, FullScreenWritesTrueAndFalse)
{
    frame->show();
    EXPECT_EQ(frame->UpdateCommand(CMainFrame::ID_FULL_SCREEN).checked, false);
    frame->ExecuteCommand(CMainFrame::ID_FULL_SCREEN);
    EXPECT_EQ(owner.settings.machine["MainWindow/bFullScr"], "TRUE");
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_EQ(frame->UpdateCommand(CMainFrame::ID_FULL_SCREEN).checked, true);
    frame->ExecuteCommand(CMainFrame::ID_FULL_SCREEN);
    EXPECT_EQ(owner.settings.machine["MainWindow/bFullScr"], "FALSE");
    EXPECT_FALSE(frame->IsFullScreen());

    // The saved layout said full screen: the toggle leaves it for the kept rectangle.
    owner.settings.machine["MainWindow/bFullScr"] = "TRUE";
    owner.settings.pendingRect = "10\t20\t610\t420";
    frame->ExecuteCommand(CMainFrame::ID_FULL_SCREEN);
    EXPECT_EQ(owner.settings.machine["MainWindow/bFullScr"], "FALSE");
    EXPECT_EQ(frame->geometry().size(), QSize(600, 400));

    // One kept from a larger screen comes back on this one.
    const QRect screen = frame->screen()->availableGeometry();
    frame->ExecuteCommand(CMainFrame::ID_FULL_SCREEN);
    owner.settings.pendingRect = "1200\t700\t2800\t1700";
    frame->ExecuteCommand(CMainFrame::ID_FULL_SCREEN);
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_TRUE(screen.contains(frame->frameGeometry()))
        << frame->frameGeometry().x() << "," << frame->frameGeometry().y() << " " << frame->frameGeometry().width()
        << "x" << frame->frameGeometry().height();
}

// The kept rectangle is the stored "WndRect", read by its one reader: one
// with a corner that is no number of its limits (named when the settings
// were read) is none, and the toggle goes back to the frame's own.
TEST_F(FrameFixture, FullScreenLeavesForTheKeptRectangleOnlyWhenItIsWhole)
{
    const std::pair<const char*, QSize> cases[] = {
        {"10abc\t20\t610\t420", QSize(500, 300)},
        {"10\t20\t99999999999999999999\t420", QSize(500, 300)},
        {"10\t20\t610\t420", QSize(600, 400)},
    };
    frame->show();
    for (const auto& [rect, size] : cases) {
        frame->setGeometry(30, 40, 500, 300);
        frame->EnterFullScreen();
        owner.settings.machine["MainWindow/bFullScr"] = "TRUE";
        owner.settings.pendingRect = rect;
        frame->ExecuteCommand(CMainFrame::ID_FULL_SCREEN);
        EXPECT_FALSE(frame->IsFullScreen()) << rect;
        EXPECT_EQ(frame->geometry().size(), size) << rect;
    }
}

// A saved layout's full screen and its way back to the framed window.
TEST_F(FrameFixture, SavedLayoutEntersAndLeavesFullScreen)
{
    frame->show();
    frame->setGeometry(30, 40, 600, 400);
    const QRect normal = frame->geometry();
    frame->EnterFullScreen();
    EXPECT_TRUE(frame->IsFullScreen());
    EXPECT_EQ(frame->NormalRect(), normal);
    frame->SetFramed();
    EXPECT_FALSE(frame->IsFullScreen());
    EXPECT_EQ(frame->geometry(), normal);
}

// After a reconnect the indicator starts at its minimum, the last poll
// counted as slower than the range until a new one answers.
TEST_F(FrameFixture, ReconnectResetsTheSpeedIndicator)
{
    frame->SetProgressRange(1000, 9000);
    frame->SetProgressPos(8000);
    frame->ResetConnectionProgress();
    EXPECT_EQ(frame->GetProgressPos(), 1000);
    EXPECT_EQ(frame->LastPollDuration(), std::chrono::milliseconds(9001));
}

TEST_F(FrameFixture, CloseLogsOutOnlyWhileLoggedIn)
{
    frame->show();
    Post(*frame, CMainFrame::kMsgDataReady);
    PumpFrame();
    frame->close();
    EXPECT_TRUE(frame->IsClosing());
    EXPECT_FALSE(frame->IsTimerRunning(100));
    EXPECT_FALSE(frame->IsTimerRunning(200));
    EXPECT_EQ(Session().autoReconnect, std::vector<bool>{false});
    EXPECT_EQ(owner.logouts, 0);

    owner.loggedIn = true;
    frame->show();
    frame->close();
    EXPECT_EQ(owner.logouts, 1);
}

TEST_F(FrameFixture, TheJournalsOwnRequestIsNotRunAsTheUsersCommand)
{
    // "&Журнал событий" from the menu or the tool bar (code 0), or posted by
    // the journal at a new record (code 0xFFFE).
    int commands = 0;
    frame->OnCommand(32840, [&] { ++commands; });
    Post(*frame, kestra::ui::WM_COMMAND, 32840);
    PumpFrame();
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(owner.journalBroughtUp, 0);
    Post(*frame, kestra::ui::WM_COMMAND, 32840 | (std::uintptr_t{0xFFFE} << 16));
    PumpFrame();
    EXPECT_EQ(commands, 1);
    EXPECT_EQ(owner.journalBroughtUp, 1);
}

TEST_F(FrameFixture, PollRoundTripMovesTheIndicator)
{
    Session().connected = true;
    owner.data.pollSent = steady - 3000ms;
    Post(*frame, CMainFrame::kMsgLines, kLinesPollAnswered);
    PumpFrame();
    EXPECT_EQ(frame->LastPollDuration(), 3000ms);
    EXPECT_EQ(frame->GetProgressPos(), 7000);
    EXPECT_FALSE(owner.data.pollSent);
    EXPECT_EQ(frame->findChild<QProgressBar*>("61446")->value(), 7000);
}

TEST_F(FrameFixture, TimerTouchesOnlyQuietTables)
{
    auto add = [&](bool server, bool released, std::chrono::milliseconds age) {
        owner.data.tables.push_back(std::make_unique<FakeTable>(server, released, steady - age));
        return owner.data.tables.back().get();
    };
    FakeTable* quiet = add(true, false, 2600ms);
    FakeTable* recent = add(true, false, 2400ms);
    FakeTable* released = add(true, true, 5000ms);
    FakeTable* local = add(false, false, 5000ms);
    EXPECT_EQ(RenotifyQuietTables(owner.data, steady), 1);
    EXPECT_EQ(quiet->notified, std::vector<int>{2});
    EXPECT_EQ(quiet->last, steady);
    EXPECT_TRUE(recent->notified.empty());
    EXPECT_TRUE(released->notified.empty());
    EXPECT_TRUE(local->notified.empty());
    // Just re-notified: quiet again only after more than 2.5 s.
    EXPECT_EQ(RenotifyQuietTables(owner.data, steady + 2500ms), 1);  // the recent one
    EXPECT_EQ(quiet->notified.size(), 1u);
    EXPECT_EQ(recent->notified, std::vector<int>{2});
    EXPECT_EQ(RenotifyQuietTables(owner.data, steady + 2501ms), 1);
    EXPECT_EQ(quiet->notified.size(), 2u);
}

TEST(ConnectionProgress, Table)
{
    using ms = std::chrono::milliseconds;
    struct Case {
        bool connected;
        std::optional<ms> inFlight;
        ms last;
        int min, max, pos;
    } cases[] = {
        {true, std::nullopt, ms(3000), 0, 10000, 7000},
        {true, std::nullopt, ms(12000), 0, 10000, 0},
        {false, std::nullopt, ms(3000), 0, 10000, 0},
        {false, std::nullopt, ms(3000), 1000, 10000, 1000},
        {true, ms(5000), ms(3000), 0, 10000, 5000},  // a slow poll in flight counts
        {true, ms(1000), ms(3000), 0, 10000, 7000},
        {true, std::nullopt, ms(0), 1000, 10000, 10000},  // clamped to the minimum
    };
    for (auto& c : cases)
        EXPECT_EQ(ConnectionProgressPos(c.connected, c.inFlight, c.last, c.min, c.max), c.pos)
            << c.connected << ' ' << c.last.count();
}

}  // namespace

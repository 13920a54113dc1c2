// The terminal as `main` puts it together, against a trading-server double
// that takes every login and closes the connection at the reference request
// (a server restarting, or a proxy or balancer that drops sessions there):
// from the first login on and after a session that worked, the terminal sees
// every drop, tries again less and less often while staying quiet and idle,
// says in the status bar when the next try is, and once the server is started
// normally on the same port it logs in, reads its references and polls by
// then. The trader's reconnect tries at once; a log-out ends the pause.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/MainFrame.h"
#include "tests/terminal/shell/AssembledShell.h"

namespace {

using namespace kestra::shell;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// CPU time the whole process has used so far (every thread of the terminal,
// and the double's, which serves it in this process).
std::chrono::nanoseconds ProcessCpu()
{
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

class AssembledDroppedSessions : public AssembledShell {
protected:
    // Each line the terminal writes comes up in a box as well (a box the test
    // answers at once), so that the lines are counted as the trader sees them.
    void ShowEveryLine()
    {
        boxes_.closeAsideAtOnce = true;
        beforeLogin_ = [] {
            std::filesystem::create_directories("Config");
            kestra::test::WriteFile("Config/_DEMO_0.icf", "[MainWindow]\nLastMsgShow=2\n");
        };
    }

    std::string Pane() const { return app_->GetMainFrame()->GetStatusPanes().Bar().PaneText(CMainFrame::kPaneMessage); }
    // The time of day the status bar names for the next try; empty when it
    // says nothing of one.
    std::string NextTryText() const
    {
        const std::string pane = Pane();
        const std::size_t at = pane.find(kNextTry);
        if (at == std::string::npos || pane.size() < at + kNextTry.size() + 8) return {};
        return pane.substr(at + kNextTry.size(), 8);
    }
    std::optional<Clock::time_point> NextTry() const
    {
        const std::string text = NextTryText();
        if (text.empty()) return std::nullopt;
        return kestra::test::MomentOfTimeOfDay(text);
    }
    // The status bar names a next try at least `ahead` from now.
    bool NamesATryAhead(std::chrono::milliseconds ahead) const
    {
        const auto next = NextTry();
        return next && *next - Clock::now() >= ahead;
    }

    // Runs the program's event loop until `done` holds (checked ten times a
    // second) or the limit passes; whether it held. The loop sleeps between
    // events, so the process's CPU time is what the terminal itself spends.
    bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
    {
        if (done()) return true;
        QEventLoop loop;
        bool held = false;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, [&] {
            if (!done()) return;
            held = true;
            loop.quit();
        });
        QTimer::singleShot(limit, &loop, &QEventLoop::quit);
        check.start(100);
        loop.exec();
        return held;
    }

    int Logins() const
    {
        const auto texts = server_->CommandTexts();
        return static_cast<int>(
            std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with('l'); }));
    }
    // Some connection has logged in, had its reference request answered and
    // then a poll answered.
    bool ReadAndPolled() const
    {
        std::set<int> read;
        for (const auto& c : server_->Commands()) {
            if (c.payload == "i" && c.answered) read.insert(c.connection);
            if (c.payload == "x" && c.answered && read.count(c.connection)) return true;
        }
        return false;
    }
    // The double stops and a normal one is started on its port, for the same
    // group of sessions.
    void StartNormallyOnTheSamePort()
    {
        const std::uint16_t port = server_->Port();
        server_.reset();
        server_ = std::make_unique<kestra::testing::TradingServer>(group_);
        ASSERT_TRUE(server_->Start(port));
    }

    // The terminal meets the dropping server for a while: from the first login
    // that reaches it until the status bar names a pause of eight seconds (the
    // pauses double from one second), the double counts at least two logins
    // and no more than one a second, and the process spends less than a tenth
    // of a core. As the pauses only grow while the server drops every session,
    // the rest of half a minute holds at most three more logins. Then the
    // server is started normally: the terminal logs in, reads its references
    // and polls by the time the status bar named.
    void MeetsTheDroppingServerThenComesBack(int loginsBefore)
    {
        const auto start = Clock::now();
        const auto cpuBefore = ProcessCpu();
        const bool named = RunUntil([&] { return NamesATryAhead(6s); }, 30s);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double cpu = std::chrono::duration<double>(ProcessCpu() - cpuBefore).count();
        const int logins = Logins() - loginsBefore;
        RecordProperty("seconds", std::to_string(seconds));
        RecordProperty("logins", logins);
        RecordProperty("cpu_seconds", std::to_string(cpu));
        EXPECT_GE(logins, 2) << "in " << seconds << " s";
        EXPECT_LE(logins, static_cast<int>(seconds) + 1) << "in " << seconds << " s";
        EXPECT_LT(cpu, 0.1 * seconds) << "CPU seconds in " << seconds << " s";
        ASSERT_TRUE(named) << "the status bar: " << kestra::cp1251::ToUtf8(Pane());

        const Clock::time_point announced = *NextTry();
        StartNormallyOnTheSamePort();
        ASSERT_TRUE(RunUntil([&] { return ReadAndPolled(); }, 60s)) << Report();
        // The slack is for a busy machine; a try missed would come a pause
        // of sixteen seconds later.
        EXPECT_LT(Clock::now(), announced + 5s)
            << "came " << std::chrono::duration<double>(Clock::now() - announced).count() << " s after the time named";
    }

    std::string Report() const
    {
        std::string out = "status bar: " + kestra::cp1251::ToUtf8(Pane()) + "\ncommands:";
        for (const auto& c : server_->Commands())
            out += "\n  " + std::to_string(c.connection) + ": " + c.payload.substr(0, 40) + (c.answered ? "" : " (-)");
        return out;
    }
    // The lines shown in boxes that are about the outage, each without its time.
    std::vector<std::string> Told() const
    {
        std::vector<std::string> out;
        for (const auto& call : boxes_.calls) {
            std::size_t at = 0;
            for (std::size_t end; (end = call.text.find('\n', at)) != std::string::npos; at = end + 1) {
                // "%Y-%m-%d %H:%M:%S" and a blank before the text.
                std::string text = end - at > 20 ? call.text.substr(at + 20, end - at - 20) : std::string();
                if (text.starts_with(kNextTry)) text = kNextTry;
                if (text == kUnavailable || text == kNextTry || text.starts_with(kConnected)) out.push_back(text);
            }
        }
        return out;
    }

    const std::string kNextTry = W("Следующая попытка подключения в ");
    const std::string kUnavailable = W("Сервер недоступен.");
    const std::string kConnected = W("Соединение установлено с ");
};

// The server drops the session at the reference request from the first login on.
class FirstLoginDropped : public AssembledDroppedSessions {
protected:
    void SetUp() override
    {
        serverStarted_ = [this] { server_->SetCloseAt("i"); };
        awaitReady_ = false;
        AssembledDroppedSessions::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(RunUntil([&] { return Logins() > 0; }, kLoginWait)) << Boxes();
    }
};

TEST_F(FirstLoginDropped, TriesAgainLessAndLessOftenAndComesBackWhenTheServerDoes)
{
    MeetsTheDroppingServerThenComesBack(0);
}

// A log-out while the terminal waits for its next try ends the wait: no
// login reaches the server after it. Before, the trader's reconnect tries
// at once, whatever pause the status bar named.
TEST_F(FirstLoginDropped, TheTradersReconnectTriesAtOnceAndALogOutEndsThePause)
{
    ASSERT_TRUE(RunUntil([&] { return NamesATryAhead(3500ms); }, 30s)) << Report();
    const std::string namedText = NextTryText();
    const Clock::time_point named = kestra::test::MomentOfTimeOfDay(namedText);
    const int before = Logins();
    ASSERT_TRUE(app_->GetMainFrame()->ExecuteCommand(cmd::kReconnect));
    ASSERT_TRUE(RunUntil([&] { return Logins() > before; }, 30s)) << Report();
    EXPECT_LT(Clock::now(), named) << "the reconnect waited for the pause";

    // Dropped again, it waits once more; the trader logs out meanwhile.
    ASSERT_TRUE(RunUntil([&] { return NextTryText() != namedText && NamesATryAhead(3500ms); }, 30s)) << Report();
    const Clock::time_point next = *NextTry();
    const int loggedOut = Logins();
    app_->Logout();
    RunUntil([] { return false; }, std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()) + 2s);
    EXPECT_EQ(Logins(), loggedOut) << Report();
}

// The server is started again with new sessions and drops each one at the
// reference request: the terminal, logged in and polling before, comes back
// at once, then ever later; the trader hears of each drop once, and with it
// when the next try is.
class DroppedAfterASessionThatWorked : public AssembledDroppedSessions {
protected:
    void SetUp() override
    {
        ShowEveryLine();
        AssembledDroppedSessions::SetUp();
        if (HasFatalFailure()) return;
        // The lines come up in boxes once the server's time is known.
        ASSERT_TRUE(RunUntil(
            [&] { return !app_->GetMainFrame()->GetStatusPanes().Bar().PaneText(CMainFrame::kPaneTime).empty(); },
            kLoginWait));
    }
};

TEST_F(DroppedAfterASessionThatWorked, TriesAgainLessAndLessOftenAndComesBackWhenTheServerDoes)
{
    const std::size_t told = Told().size();
    const int logins = Logins();
    group_->RestartSessions();
    server_->SetCloseAt("i");
    server_->DropConnections();
    MeetsTheDroppingServerThenComesBack(logins);
    if (HasFatalFailure()) return;
    // The return's line, drained with the lines before it.
    RunUntil([&] { return Told().size() > told && Told().back().starts_with(kConnected); }, kLoginWait);

    std::vector<std::string> lines = Told();
    lines.erase(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(told));
    std::string shown;
    for (const std::string& line : lines)
        shown += kestra::cp1251::ToUtf8(line) + "\n";
    ASSERT_GE(lines.size(), 2u) << shown;
    EXPECT_EQ(lines.front(), kUnavailable) << shown;
    EXPECT_TRUE(lines.back().starts_with(kConnected)) << shown;
    // Each outage is told once: the server unavailable again only after the
    // trader was told of a return, and each pause right after it.
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (lines[i] == kUnavailable) {
            EXPECT_TRUE(lines[i - 1].starts_with(kConnected)) << i << "\n" << shown;
        }
        if (lines[i] == kNextTry) {
            EXPECT_EQ(lines[i - 1], kUnavailable) << i << "\n" << shown;
        }
    }
    EXPECT_GE(std::count(lines.begin(), lines.end(), kNextTry), 3) << shown;
}

}  // namespace

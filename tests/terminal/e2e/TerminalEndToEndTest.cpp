// The terminal program itself, started with the login switches in a private
// program folder, logs in to the trading-server double, loads the reference
// data, polls and opens its tables, and on a termination request logs out
// and exits cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "tests/terminal/e2e/TerminalProcess.h"
#include "tests/terminal/e2e/XScreen.h"

namespace {

using namespace std::chrono_literals;
using kestra::testing::ReceivedCommand;

constexpr auto kLoginWait = 20s;
constexpr auto kExitWait = 30s;

using kestra::test::TerminalProcess;
using kestra::test::XScreen;

struct TerminalOnDouble : kestra::test::TerminalOnDoubleBase {
    // The commands of the connection that logged in, in arrival order.
    std::vector<std::string> SessionCommands() const
    {
        const std::vector<ReceivedCommand> all = server->Commands();
        const auto login =
            std::find_if(all.begin(), all.end(), [](const ReceivedCommand& c) { return c.payload.starts_with('l'); });
        std::vector<std::string> out;
        if (login == all.end()) return out;
        for (const ReceivedCommand& c : all)
            if (c.connection == login->connection) out.push_back(c.payload);
        return out;
    }
    // Waits until the session has polled and opened a table after its first poll.
    bool WaitForOpenedTables() const
    {
        const auto deadline = std::chrono::steady_clock::now() + kLoginWait;
        while (std::chrono::steady_clock::now() < deadline) {
            const auto texts = SessionCommands();
            const auto poll = std::find(texts.begin(), texts.end(), "x");
            if (poll != texts.end() &&
                std::any_of(poll, texts.end(), [](const std::string& t) { return t.starts_with('a'); }))
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }
    // What the double received and what the terminal printed, for a failure's message.
    std::string Report() const
    {
        std::string out = "commands:";
        for (const ReceivedCommand& c : server->Commands())
            out += "\n  " + std::to_string(c.connection) + ": " + c.payload.substr(0, 60);
        return out + "\nterminal output:\n" + TerminalLog();
    }
};

// Index of the first text the predicate accepts at or after `from`; npos when none.
template <class Pred>
std::size_t FindFrom(const std::vector<std::string>& texts, std::size_t from, Pred pred)
{
    for (std::size_t i = from; i < texts.size(); ++i)
        if (pred(texts[i])) return i;
    return std::string::npos;
}

TEST_F(TerminalOnDouble, LogsInLoadsPollsOpensAndExitsOnTermination)
{
    TerminalProcess terminal(folder.path(), {"/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"});
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(WaitForOpenedTables()) << Report();

    const std::vector<std::string> texts = SessionCommands();
    const auto starts = [](char c) { return [c](const std::string& t) { return t.starts_with(c); }; };
    const std::size_t hello = FindFrom(texts, 0, starts('v'));
    const std::size_t login = FindFrom(texts, 0, starts('l'));
    const std::size_t reference = FindFrom(texts, 0, [](const std::string& t) { return t == "i"; });
    const std::size_t filter = FindFrom(texts, 0, starts('f'));
    const std::size_t period = FindFrom(texts, 0, starts('t'));
    const std::size_t poll = FindFrom(texts, 0, [](const std::string& t) { return t == "x"; });
    const std::size_t open = FindFrom(texts, poll, starts('a'));
    ASSERT_NE(open, std::string::npos);
    EXPECT_EQ(hello, 0u);
    EXPECT_EQ(login, 1u);
    EXPECT_TRUE(texts[login].starts_with("lDEMO ")) << "the user the command line gave: " << texts[login];
    EXPECT_LT(login, reference);
    EXPECT_LT(reference, filter);
    // Every filter comes before the period, and the period before the first poll.
    EXPECT_EQ(FindFrom(texts, period, starts('f')), std::string::npos);
    EXPECT_LT(filter, period);
    EXPECT_EQ(texts[period], "t1000");
    EXPECT_LT(period, poll);
    EXPECT_LT(poll, open);
    EXPECT_EQ(texts[open], "aSECURITIEST");

    // A termination request closes the main window: the session logs out
    // and the program ends normally.
    terminal.Signal(SIGTERM);
    const std::optional<int> status = terminal.WaitForExit(kExitWait);
    ASSERT_TRUE(status.has_value()) << "the terminal did not exit\n" << Report();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << Report();
    const std::vector<std::string> after = SessionCommands();
    EXPECT_EQ(std::count(after.begin(), after.end(), "q"), 1) << "one log-out";
    // The user's login is remembered in the machine-wide settings written at exit.
    const std::string machine = kestra::test::ReadFile(folder.path() / "Config/main.icfm");
    EXPECT_NE(machine.find("LastLogin=DEMO"), std::string::npos) << machine;
    EXPECT_TRUE(std::filesystem::exists(folder.path() / "Config/_DEMO_0.icf"));
}

}  // namespace

TEST_F(TerminalOnDouble, TerminationWhileTheRetryQuestionIsOpenExitsCleanly)
{
    // On a screen of its own, where the question can be seen to come up.
    XScreen screen(1280, 1024);
    ASSERT_TRUE(screen.Started()) << "Xvfb did not start (package xvfb)";
    TerminalProcess terminal(folder.path(), {"/user", "DEMO", "/password", "WRONG", "/netprofile", "demo", "/login"},
                             {{"DISPLAY", screen.Display()}});
    ASSERT_TRUE(terminal.Started());
    // The refused login is answered, and the question whether to go on is
    // on the screen.
    ASSERT_TRUE(screen.WaitForWindow(kestra::test::Titled("Ruzore", "dialog"), kLoginWait))
        << "the question did not come up\n"
        << Report();
    const auto all = server->Commands();
    EXPECT_TRUE(std::any_of(all.begin(), all.end(), [](const ReceivedCommand& c) {
        return c.payload.starts_with('l') && c.answered;
    })) << Report();

    terminal.Signal(SIGTERM);
    const std::optional<int> status = terminal.WaitForExit(kExitWait);
    ASSERT_TRUE(status.has_value()) << "the terminal did not exit\n" << Report();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << Report();
    const auto texts = SessionCommands();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with('l'); }), 1)
        << Report();
}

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

#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using kestra::testing::ReceivedCommand;

constexpr auto kLoginWait = 20s;
constexpr auto kExitWait = 30s;

// The terminal as a child process in a process group of its own, so that
// nothing it started outlives the test.
class TerminalProcess {
public:
    TerminalProcess(const std::filesystem::path& folder, const std::vector<std::string>& args)
    {
        const std::string program = (kestra::test::BinaryDir() / "terminal/ruzore").string();
        const std::string log = (folder / "terminal.log").string();
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setpgid(0, 0);
            if (::chdir(folder.c_str()) != 0) ::_exit(126);
            if (std::FILE* out = std::freopen(log.c_str(), "w", stdout)) ::dup2(::fileno(out), 2);
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
            ::unsetenv("KESTRA_CRASH_REPORT");
            ::unsetenv("KESTRA_CRASH_RELAUNCH");
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        if (pid_ > 0) ::setpgid(pid_, pid_);
    }
    ~TerminalProcess()
    {
        if (pid_ <= 0) return;
        ::kill(-pid_, SIGKILL);
        if (!status_) ::waitpid(pid_, nullptr, 0);
    }
    bool Started() const { return pid_ > 0; }
    void Signal(int signal) const { ::kill(pid_, signal); }
    // The wait status once the process ended within the time.
    std::optional<int> WaitForExit(std::chrono::steady_clock::duration limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (!status_) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                status_ = status;
            else if (std::chrono::steady_clock::now() > deadline)
                break;
            else
                std::this_thread::sleep_for(10ms);
        }
        return status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

struct TerminalOnDouble : ::testing::Test {
    void SetUp() override
    {
        kestra::testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(kestra::testing::LoadTradingConfig(kestra::test::SourceDir() / "testing/market/demo-server.ini",
                                                       &config, &error))
            << error;
        kestra::testing::MarketData market;
        ASSERT_TRUE(kestra::testing::LoadMarketData(config.market, &market, &error)) << error;
        // The terminal is to stay on this server, whatever port it took.
        config.hello.advertised.clear();
        server = std::make_unique<kestra::testing::TradingServer>(
            std::make_shared<kestra::testing::TradingGroup>(config.group, std::move(market)), config.hello);
        ASSERT_TRUE(server->Start());
        std::filesystem::create_directories(folder / "NetProfiles");
        kestra::test::WriteFile(folder / "NetProfiles/demo.netprof",
                                "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
    }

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
    std::string TerminalLog() const
    {
        const auto log = folder.path() / "terminal.log";
        return std::filesystem::exists(log) ? kestra::test::ReadFile(log) : std::string();
    }

    kestra::test::TempDir folder;
    std::unique_ptr<kestra::testing::TradingServer> server;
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
    TerminalProcess terminal(folder.path(), {"/user", "DEMO", "/password", "WRONG", "/netprofile", "demo", "/login"});
    ASSERT_TRUE(terminal.Started());
    // The refused login is answered; the question whether to go on follows.
    const auto deadline = std::chrono::steady_clock::now() + kLoginWait;
    const auto refused = [&] {
        const auto all = server->Commands();
        return std::any_of(all.begin(), all.end(),
                           [](const ReceivedCommand& c) { return c.payload.starts_with('l') && c.answered; });
    };
    while (!refused() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    ASSERT_TRUE(refused()) << Report();

    terminal.Signal(SIGTERM);
    const std::optional<int> status = terminal.WaitForExit(kExitWait);
    ASSERT_TRUE(status.has_value()) << "the terminal did not exit\n" << Report();
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status << "\n" << Report();
    const auto texts = SessionCommands();
    EXPECT_EQ(std::count_if(texts.begin(), texts.end(), [](const std::string& t) { return t.starts_with('l'); }), 1)
        << Report();
}

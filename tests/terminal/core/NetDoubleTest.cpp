// The session end to end against the trading-server double: hello checks,
// login answers and retries, the database session id, choosing among three
// servers, reconnecting to a server group that kept the session, and a silent
// server that fails the login within the bound.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "platform/Cp1251.h"
#include "terminal/core/NetNova.h"
#include "testing/trading/TradingServer.h"
#include "tests/terminal/core/NetCmdFakes.h"
#include "tests/terminal/core/OrionTestPeer.h"
#include "tests/terminal/core/SessionFakes.h"

using namespace kestra;
using namespace kestra::testing;
using namespace std::chrono_literals;
using kestra::test::FakeJournal;
using kestra::test::FakeSessionStore;
using kestra::test::WaitFor;

namespace {

// The one user these doubles know is "trader" with "secret", the same pair Make gives a session by
// default. A test that needs a refusal either changes this user's entry or passes Make another
// password.
TradingGroupSettings Users(std::string name = "main")
{
    TradingGroupSettings s;
    s.name = std::move(name);
    s.users["trader"].password = "secret";
    return s;
}

// Two doubles see each other's sessions only when they are given the same pointer: each call makes
// a new group, and the settings are moved into it.
std::shared_ptr<TradingGroup> Group(TradingGroupSettings settings = Users())
{
    return std::make_shared<TradingGroup>(std::move(settings), MarketData{});
}

// A started double of its own group (or of a shared one).
struct Double {
    // The default group is built anew for each double, since a default argument is evaluated at
    // each call. The start is checked with EXPECT because a fatal ASSERT cannot be used in a
    // constructor; after a failed start the test still runs on.
    explicit Double(std::shared_ptr<TradingGroup> group = Group(), HelloSettings hello = {})
        : server(std::move(group), std::move(hello))
    {
        EXPECT_TRUE(server.Start());
    }
    std::string Entry() const { return "127.0.0.1:" + std::to_string(server.Port()); }
    // The login commands the double received.
    std::vector<std::string> Logins() const
    {
        std::vector<std::string> out;
        for (const std::string& p : server.CommandTexts())
            if (p.starts_with("l")) out.push_back(p);
        return out;
    }
    TradingServer server;
};

class NetOnDouble : public ::testing::Test {
protected:
    // The database session id is static, so it outlives each session object. It is cleared on both
    // sides of a test, or the first login here would send the id an earlier test left behind.
    void SetUp() override { CNetNova::SetDbSessionId(""); }
    void TearDown() override
    {
        // The session goes first, while the fakes it points to still exist and before the shared
        // id is cleared.
        session.reset();
        CNetNova::SetDbSessionId("");
    }
    // Each call replaces the fixture's session, so a reference returned by an earlier call is dead
    // afterwards. The assignment builds the new session before it destroys the old one.
    CNetNova& Make(std::string password = "secret", bool worker = false)
    {
        SessionServices services;
        services.store = &store;
        services.commands.journal = &journal;
        SessionOptions options;
        options.startWorker = worker;
        options.random = [] { return 0u; };
        // With a 1 ms pause the 29 retries of RetriesAndRefusals cost little, and with no spacing
        // a second login to the same server need not wait its turn.
        options.timings.retryDelay = 1ms;
        options.timings.loginSpacing = 0ms;
        options.timings.answer = 2000ms;
        options.timings.reconnectRetry = 10ms;
        session = std::make_unique<CNetNova>(services, options);
        session->SetUser("trader", std::move(password));
        return *session;
    }
    // The session holds plain pointers to both fakes. They are declared before it, so they are
    // destroyed after it.
    FakeSessionStore store;
    FakeJournal journal;
    std::unique_ptr<CNetNova> session;
};

TEST_F(NetOnDouble, HelloValidation)
{
    struct Case {
        std::string protocol;
        std::string revision;
        bool emptyAnswer;
        int result;
    } cases[] = {
        {"X2", "5", false, kLoginBadVersion},
        {"X1", "0", false, kLoginBadVersion},
        {"X1", "five", false, kLoginBadVersion},
        {"X1", "1", true, kLoginBadVersion},
        {"X1", "3", false, kLoginOk},
    };
    for (const Case& c : cases) {
        HelloSettings hello;
        hello.protocol = c.protocol;
        hello.revision = c.revision;
        Double server(Group(), hello);
        // Here the settings would not matter: the scripted empty text stands in for the hello's
        // answer, and the login must fail on that alone.
        if (c.emptyAnswer) server.server.Script("vv ", "");
        CNetNova& s = Make();
        EXPECT_EQ(s.Login(server.Entry()), c.result) << c.protocol << c.revision;
        if (c.result == kLoginBadVersion) {
            EXPECT_EQ(s.GetLoginErrorText(c.result), W("Версия сервера не поддерживается."));
        }
    }
}

TEST_F(NetOnDouble, LoginOkWithoutParametersGivesTheDefaults)
{
    Double server;
    CNetNova& s = Make();
    ASSERT_EQ(s.Login(server.Entry()), kLoginOk);
    const SSessionInfo info = s.GetInfo();
    EXPECT_EQ(info.serverType, "TEST");
    EXPECT_EQ(info.role, "");
    EXPECT_EQ(info.faceValueType, 1);
    EXPECT_EQ(info.repoRateType, 2);
    EXPECT_EQ(info.rights, DefaultUserRights());
    EXPECT_EQ(info.tradeOpenTime, 37800);
    // The group is new and no earlier id was sent, so this is the first id it hands out.
    // DbSessionIdIsSentAtTheNextLogin moves that start to 57.
    EXPECT_EQ(s.GetSessionId(), "1");
}

TEST_F(NetOnDouble, RetriesAndRefusals)
{
    struct Case {
        int retries;
        std::string refusal;
        std::string password;
        int result;
        std::string text;
    } cases[] = {
        {29, "", "secret", kLoginOk, ""},
        {30, "", "secret", kLoginRefused, W("Неверное имя пользователя или пароль.")},
        {0, "", "wrong", kLoginRefused, W("Неверное имя пользователя или пароль.")},
        {0, "USERLIMIT\n", "secret", kLoginUserLimit, W("Превышен лимит пользователей на сервере.")},
        {0, "CUSTOMERROR\n" + W("Торги закрыты") + "\n" + W("до завтра"), "secret", kLoginCustomError,
         W("Торги закрыты") + "\n" + W("до завтра")},
    };
    for (const Case& c : cases) {
        TradingGroupSettings settings = Users();
        settings.users["trader"].retries = c.retries;
        settings.users["trader"].refusal = c.refusal;
        Double server(Group(settings));
        CNetNova& s = Make(c.password);
        EXPECT_EQ(s.Login(server.Entry()), c.result) << c.retries << c.refusal;
        if (c.result != kLoginOk) {
            EXPECT_EQ(s.GetLoginErrorText(c.result), c.text);
        }
        // One login for each retry plus the first, up to 30: 0 retries give 1 login, 29 give 30,
        // and 30 also give 30 because the session stops there. A refusal is therefore sent once
        // and not repeated.
        EXPECT_EQ(server.Logins().size(), static_cast<std::size_t>(std::min(c.retries, 29) + 1));
    }
}

TEST_F(NetOnDouble, DbSessionIdIsSentAtTheNextLogin)
{
    TradingGroupSettings settings = Users();
    settings.firstSessionId = 57;
    Double server(Group(settings));
    ASSERT_EQ(Make().Login(server.Entry()), kLoginOk);
    // This Make destroys the session that logged in first. The id still reaches the new one
    // because it is kept in the class, not in the object.
    ASSERT_EQ(Make().Login(server.Entry()), kLoginOk);
    const auto logins = server.Logins();
    ASSERT_EQ(logins.size(), 2u);
    // With no id known yet the last field is empty, so the command ends in the space before it.
    EXPECT_TRUE(logins[0].ends_with(" "));
    EXPECT_TRUE(logins[1].ends_with(" 57")) << logins[1];
    // The group kept the session: the second login got it back.
    EXPECT_EQ(session->GetSessionId(), "57");
}

TEST_F(NetOnDouble, ProbingPicksByRankingAndStopsAtRefusedCredentials)
{
    // The loads are set against the expected choice: the reserve is the lightest, yet the busy
    // main server must win, so the group counts before the load. The other main server reports
    // itself unavailable and is passed over.
    HelloSettings reserveLight, mainBusy, mainDown;
    reserveLight.load = "1";
    mainBusy.load = "100";
    mainDown.available = "0";
    for (const std::string password : {"secret", "wrong"}) {
        Double reserve(Group(), reserveLight), busy(Group(), mainBusy), down(Group(), mainDown);
        CNetNova& s = Make(password);
        s.SetServerList({{"R", kServerGroupReserve, {reserve.Entry()}},
                         {"B", kServerGroupMain, {busy.Entry()}},
                         {"D", kServerGroupMain, {down.Entry()}}});
        // As the login flow starts: no server preferred.
        s.SetCurrentPosition({-1, -1});
        const int result = s.ConnectServer(-1, -1);
        EXPECT_EQ(result, password == "secret" ? kLoginOk : kLoginRefused);
        EXPECT_EQ(s.GetCurrentServer(), busy.Entry());
        // One login in both passes: with the wrong password the refusal is final, and the session
        // does not try the reserve with the same credentials.
        EXPECT_EQ(busy.Logins().size(), 1u);
        EXPECT_TRUE(reserve.Logins().empty());
        EXPECT_TRUE(down.Logins().empty());
        // Each server was probed on a private connection of its own. The
        // login needs only the first answers: a probe that lost the race may
        // still be on its way.
        EXPECT_TRUE(WaitFor([&] { return reserve.server.Accepted() == 1; })) << reserve.server.Accepted();
        EXPECT_TRUE(WaitFor([&] { return down.server.Accepted() == 1; })) << down.server.Accepted();
        // Two connections, the probe's and the login's own.
        EXPECT_TRUE(WaitFor([&] { return busy.server.Accepted() == 2; })) << busy.server.Accepted();
    }
}

TEST_F(NetOnDouble, DroppedConnectionReconnectsToTheSameGroupAndReannounces)
{
    // Both servers share one group, so a session opened through either is known to the other.
    auto group = Group();
    Double first(group), second(group);
    CNetNova& s = Make("secret", true);
    s.SetServerList({{"main", kServerGroupMain, {first.Entry(), second.Entry()}}});
    s.SetCurrentPosition({0, 0});
    ASSERT_EQ(s.ConnectServer(-1, -1), kLoginOk);
    s.SetAutoReconnect(true);
    const std::string sessionId = s.GetSessionId();

    // A command sent from inside the reconnect, on the new connection, keeps its answer.
    std::shared_ptr<CNetCmd> sentDuringReconnect;
    std::mutex sentMutex;
    // The hook is set after the first login, so only a login made from here on sends this command.
    // The lock covers just the pointer and is released before Send.
    store.onLogin = [&] {
        auto cmd = std::make_shared<CNetCmd>(netcmd::kRefreshPeriod);
        cmd->AddArg("1000");
        {
            std::lock_guard lock(sentMutex);
            sentDuringReconnect = cmd;
        }
        s.Send(cmd);
    };
    // The probes decide which of the two the session holds: that one drops it.
    Double& held = s.GetCurrentServer() == second.Entry() ? second : first;
    held.server.ScriptDrop("x");
    auto poll = std::make_shared<CNetCmd>(netcmd::kPoll);
    s.Send(poll);
    ASSERT_TRUE(WaitFor([&] { return journal.Records().size() == 1; }));
    // The server is read after the reconnect, since either of the two may have been chosen.
    EXPECT_EQ(journal.Records()[0].second, W("Соединение установлено с ") + s.GetCurrentServer());
    // The poll was lost with the old connection and is not answered on the new one.
    EXPECT_EQ(poll->GetAnswer(), nullptr);
    EXPECT_EQ(store.ResumeCalls(), std::vector<std::string>{"subscriptions"});
    // The same id and a single session in the group show that the old session was resumed, not a
    // second one opened beside it.
    EXPECT_EQ(s.GetSessionId(), sessionId);
    EXPECT_EQ(group->Sessions().size(), 1u);
    std::shared_ptr<CNetCmd> cmd;
    {
        std::lock_guard lock(sentMutex);
        cmd = sentDuringReconnect;
    }
    ASSERT_NE(cmd, nullptr);
    ASSERT_TRUE(WaitFor([&] { return cmd->GetAnswer() != nullptr; }));
    EXPECT_EQ(s.PendingCount(), 0u);
}

// A server in the list that takes the probe's connection and never answers
// its hello holds up nothing at the session's end: the probe still waiting
// is given up, whatever its wait.
TEST_F(NetOnDouble, AProbeWaitingForAnAnswerThatNeverComesIsGivenUpAtTheEnd)
{
    Double silent;
    silent.server.SetSilent(true);
    SessionOptions options;
    options.startWorker = false;
    // The probe's own wait is twice the 30 s allowed for the end below, so an end that sat it out
    // would fail the check.
    options.timings.probeHello = 60000ms;
    options.timings.probeWait = 1ms;
    auto session = std::make_unique<CNetNova>(SessionServices{}, options);
    SNetProfile profile;
    profile.servers.push_back({"main", kServerGroupMain, {silent.Entry()}});
    session->ApplyNetProfile(profile);
    session->LoadServerList();
    // The probe has sent its hello and waits for the answer.
    ASSERT_TRUE(silent.server.WaitForCommands(1, 10000ms));
    std::promise<void> ended;
    // The session is destroyed on a thread of its own so that the test can put a bound on it. The
    // join must follow even after a failed check: the thread uses locals of this test, and
    // destroying a joinable thread terminates the program.
    std::thread end([&] {
        session.reset();
        ended.set_value();
    });
    EXPECT_EQ(ended.get_future().wait_for(30s), std::future_status::ready) << "the end waited for the probe's answer";
    end.join();
}

TEST_F(NetOnDouble, SilentServerFailsTheLoginWithinTheBound)
{
    Double server;
    // First only the login command goes unanswered, so the hello passes and the answer bound ends
    // the wait. Later the whole server falls silent, and the hello bound does.
    server.server.ScriptSilence("l");
    SessionOptions options;
    options.startWorker = false;
    options.timings.answer = 150ms;
    options.timings.hello = 150ms;
    CNetNova s({}, options);
    s.SetUser("trader", "secret");
    EXPECT_EQ(s.Login(server.Entry()), kLoginNoConnection);
    // The link is closed along with the failed login, so a late answer has no connection left to
    // arrive on.
    EXPECT_FALSE(s.GetLink().IsConnected());
    server.server.SetSilent(true);
    EXPECT_EQ(s.Login(server.Entry()), kLoginNoConnection);
}

}  // namespace

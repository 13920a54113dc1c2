// Keeping the session: the idle time-out, the trading system's status table,
// the worker's reconnect after a lost connection (same group re-announces,
// forced or another group starts afresh), and commands of the old connection
// failing exactly once while those of the new one keep their answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/NetNova.h"
#include "tests/terminal/core/NetCmdFakes.h"
#include "tests/terminal/core/OrionTestPeer.h"
#include "tests/terminal/core/ScriptedOrionServer.h"
#include "tests/terminal/core/SessionFakes.h"

using namespace kestra;
using namespace kestra::test;
using namespace std::chrono_literals;

namespace {

class RefreshSettings : public SessionSettings {
public:
    int GetRefreshTime() const override { return refresh.load(); }
    std::atomic<int> refresh{1000};
};

class NetReconnect : public ::testing::Test {
protected:
    void SetUp() override { CNetNova::SetDbSessionId(""); }
    void TearDown() override
    {
        session.reset();
        CNetNova::SetDbSessionId("");
    }

    // Without `timings`, a reconnect goes at once whatever came of the
    // session before (the tests of what a reconnect does).
    void Start(std::vector<SServerGroup> servers, bool worker, std::optional<SessionTimings> timings = std::nullopt)
    {
        SessionServices services;
        services.commands.journal = &journal;
        services.commands.messages = &messages;
        services.store = &store;
        services.settings = &settings;
        SessionOptions options;
        options.startWorker = worker;
        options.random = [] { return 0u; };
        options.timings.reconnectRetry = 10ms;
        options.timings.reconnectPause = 0ms;
        options.timings.loginSpacing = 0ms;
        if (timings) options.timings = *timings;
        options.timings.probeWait = 2000ms;
        options.timings.probeExtra = 0ms;
        session = std::make_unique<CNetNova>(services, options);
        session->SetUser("u", "p");
        session->SetServerList(std::move(servers));
        ASSERT_EQ(session->ConnectServer(-1, -1), kLoginOk);
        session->SetAutoReconnect(true);
    }

    // Reconnects that wait a growing pause, 100 ms doubling up to 400 ms,
    // after a session that dropped before it was served (`servedAfter` up).
    static SessionTimings GrowingPauses(std::chrono::milliseconds servedAfter = SessionTimings{}.servedAfter)
    {
        SessionTimings timings;
        timings.reconnectRetry = 10ms;
        timings.reconnectPause = 100ms;
        timings.reconnectPauseMax = 400ms;
        timings.loginSpacing = 0ms;
        timings.servedAfter = servedAfter;
        return timings;
    }

    // A server that takes every login and drops the session at its reference
    // request; it counts the logins.
    static ScriptedOrionServer::Script DroppingAtTheReferenceRequest(std::atomic<int>& logins)
    {
        return [&logins](int, const std::string& payload) {
            if (payload.starts_with('l')) ++logins;
            if (auto reply = HelloOrLogin(payload)) return *reply;
            if (payload == "i") return Reply::Drop();
            return Reply::Answer("OKK");
        };
    }
    // Logs in to the server with reconnects that wait `pause` after a session
    // dropped before it was served; the data store's part of every reconnect
    // is its reference request, and the first login's is sent now.
    void StartReadingReferences(const std::string& entry, std::chrono::milliseconds pause)
    {
        store.onWake = [this] { live.load()->Send(std::make_shared<CNetCmd>(netcmd::kReference)); };
        SessionTimings timings;
        timings.reconnectRetry = 10ms;
        timings.reconnectPause = pause;
        timings.loginSpacing = 0ms;
        Start({{"G", kServerGroupMain, {entry}}}, true, timings);
        live = session.get();
        session->Send(std::make_shared<CNetCmd>(netcmd::kReference));
    }

    bool WaitForReconnect()
    {
        return WaitFor([&] {
            for (const auto& r : journal.Records())
                if (r.second.starts_with(W("Соединение установлено с "))) return true;
            return false;
        });
    }

    // The lines of the trader's that name a next try, and the line before each.
    std::vector<std::pair<std::string, std::string>> NextTries()
    {
        std::vector<std::pair<std::string, std::string>> out;
        const std::vector<std::string> lines = messages.Lines();
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (lines[i].starts_with(kNextTry)) out.emplace_back(lines[i - 1], lines[i]);
        return out;
    }
    std::size_t Count(const std::string& line)
    {
        const std::vector<std::string> lines = messages.Lines();
        return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), line));
    }

    const std::string kNextTry = W("Следующая попытка подключения в ");
    const std::string kUnavailable = W("Сервер недоступен.");
    FakeJournal journal;
    SafeMessages messages;
    FakeSessionStore store;
    RefreshSettings settings;
    std::unique_ptr<CNetNova> session;
    // The session, for what the session's own threads call back.
    std::atomic<CNetNova*> live{nullptr};
};

TEST_F(NetReconnect, TimeoutFormula)
{
    ScriptedOrionServer server(PlainServer());
    Start({{"G", kServerGroupMain, {server.Entry()}}}, false);
    settings.refresh = 1000;
    EXPECT_EQ(session->GetTimeout(), 7);
    session->ExtendTimeout(300);
    EXPECT_EQ(session->GetTimeout(), 307);
    session->ExtendTimeout(-300);
    SNetProfile profile;
    profile.timeout = 10;
    profile.servers = session->GetServerList();
    session->ApplyNetProfile(profile);
    settings.refresh = 2500;
    EXPECT_EQ(session->GetTimeout(), 15);
    settings.refresh = 0;
    EXPECT_EQ(session->GetTimeout(), 0);
}

TEST_F(NetReconnect, IdleCheckNeedsBothDirectionsSilent)
{
    ScriptedOrionServer server(PlainServer());
    Start({{"G", kServerGroupMain, {server.Entry()}}}, false);
    const auto now = CNetNova::Clock::now();
    settings.refresh = 0;
    EXPECT_FALSE(session->KeepAlive(now + 1h));
    settings.refresh = 1000;
    EXPECT_FALSE(session->KeepAlive(now + 6s));
    EXPECT_TRUE(session->IsActive());
    EXPECT_TRUE(session->KeepAlive(now + 8s));
    EXPECT_FALSE(session->IsActive());
    // Not logged in: nothing to check.
    EXPECT_FALSE(session->KeepAlive(now + 1h));
}

TEST_F(NetReconnect, TradingSystemStatusRules)
{
    ScriptedOrionServer server(PlainServer());
    Start({{"G", kServerGroupMain, {server.Entry()}}}, false);
    settings.refresh = 0;
    const auto now = CNetNova::Clock::now();
    store.SetStatus(std::vector<std::string>{"1", ""});
    EXPECT_FALSE(session->KeepAlive(now + 31s));
    store.SetStatus(std::vector<std::string>{"1", "0"});
    EXPECT_FALSE(session->KeepAlive(now));  // not yet 30 s since the connect
    EXPECT_TRUE(session->KeepAlive(now + 31s));
    EXPECT_TRUE(session->IsTradingSystemDown());
    EXPECT_TRUE(session->IsActive());
    // A single group: nowhere else to go, the session stays as it is.
    const int connections = server.Connections();
    EXPECT_TRUE(session->Reconnect());
    EXPECT_FALSE(session->IsTradingSystemDown());
    EXPECT_TRUE(session->IsActive());
    EXPECT_TRUE(session->GetLink().IsConnected());
    EXPECT_EQ(server.Connections(), connections);
    store.SetStatus(std::nullopt);
    EXPECT_FALSE(session->KeepAlive(now + 31s));
}

TEST_F(NetReconnect, TradingSystemFaultMovesToAnAvailableGroup)
{
    ScriptedOrionServer first(PlainServer("LOGIN OK\n", HelloAnswer("a", 0, "1")));
    ScriptedOrionServer second(PlainServer("LOGIN OK\n", HelloAnswer("b", 5, "1")));
    Start({{"A", kServerGroupMain, {first.Entry()}}, {"B", kServerGroupMain, {second.Entry()}}}, false);
    ASSERT_EQ(session->GetCurrentPosition().group, 0);
    settings.refresh = 0;
    store.SetStatus(std::vector<std::string>{"2"});
    ASSERT_TRUE(session->KeepAlive(CNetNova::Clock::now() + 31s));
    // The first group stops saying it is available.
    ScriptedOrionServer replacement(PlainServer("LOGIN OK\n", HelloAnswer("a", 0, "0")));
    session->SetServerList({{"A", kServerGroupMain, {replacement.Entry()}}, {"B", kServerGroupMain, {second.Entry()}}});
    session->SetCurrentPosition({0, 0});
    EXPECT_TRUE(session->Reconnect());
    EXPECT_EQ(session->GetCurrentPosition().group, 1);
    EXPECT_EQ(store.Calls().back(), "wake");
    const auto calls = store.Calls();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "full reset"), calls.end());
}

TEST_F(NetReconnect, DroppedConnectionReconnectsToTheSameGroupAndReannounces)
{
    std::atomic<bool> dropOnPoll{true};
    ScriptedOrionServer server([&](int, const std::string& payload) {
        if (auto reply = HelloOrLogin(payload, "LOGIN OK\nTEST\nDbSessionId=42\n")) return *reply;
        if (payload == "x" && dropOnPoll.exchange(false)) return Reply::Drop();
        return Reply::Answer("OKK");
    });
    Start({{"G", kServerGroupMain, {server.Entry()}}}, true);
    auto poll = std::make_shared<RecordingCmd>(netcmd::kPoll);
    ASSERT_EQ(session->Send(poll), CPendingCommands::SendResult::Queued);
    ASSERT_TRUE(WaitForReconnect());
    EXPECT_TRUE(session->IsActive());
    // The command of the lost connection failed, once.
    EXPECT_EQ(poll->Answers(), (std::vector<std::string>{"<none>"}));
    // The store hears the connection lost as the drop is seen, and again
    // before the new connection logs in: no row counts meanwhile.
    const auto calls = store.Calls();
    ASSERT_GE(calls.size(), 7u);
    EXPECT_EQ(std::vector<std::string>(calls.end() - 7, calls.end()),
              (std::vector<std::string>{"connection lost", "polling off", "connection lost", "counters",
                                        "subscriptions", "polling on", "wake"}));
    const auto lines = messages.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], W("Сервер недоступен."));
    EXPECT_EQ(lines.back(), W("Соединение установлено с ") + server.Entry());
    EXPECT_EQ(journal.Records().back().first, kJournalMessageRecord);
    // The new login carries the first one's database session id.
    EXPECT_TRUE(server.Commands('l').back().ends_with(" 42"));
    // Polls go on over the new connection.
    auto next = std::make_shared<RecordingCmd>(netcmd::kPoll);
    EXPECT_TRUE(session->SendAndWait(next, 5000ms));
    EXPECT_EQ(next->Answers(), (std::vector<std::string>{"OKK"}));
}

TEST_F(NetReconnect, ForcedDropOrAnotherGroupStartsAfresh)
{
    ScriptedOrionServer first(PlainServer());
    ScriptedOrionServer second(PlainServer());
    Start({{"A", kServerGroupMain, {first.Entry()}}, {"B", kServerGroupMain, {second.Entry()}}}, true);
    ASSERT_EQ(session->GetCurrentPosition().group, 0);
    session->DropSession(true);
    ASSERT_TRUE(WaitForReconnect());
    EXPECT_EQ(session->GetCurrentPosition().group, 0);
    auto calls = store.Calls();
    EXPECT_EQ(calls[calls.size() - 3], "full reset");

    // The server-choice dialog's way: a target in another group.
    const std::size_t before = journal.Records().size();
    session->SetReconnectTarget({1, 0});
    session->DropSession(false);
    ASSERT_TRUE(WaitFor([&] { return journal.Records().size() > before; }));
    EXPECT_EQ(session->GetCurrentServer(), second.Entry());
    calls = store.Calls();
    EXPECT_EQ(calls[calls.size() - 3], "full reset");
}

TEST_F(NetReconnect, CommandSentAfterTheReconnectKeepsItsAnswer)
{
    std::atomic<bool> release{false};
    std::atomic<bool> dropOnPoll{true};
    ScriptedOrionServer server([&](int connection, const std::string& payload) {
        if (auto reply = HelloOrLogin(payload)) return *reply;
        if (payload == "x" && dropOnPoll.exchange(false)) return Reply::Drop();
        if (payload.starts_with("z") && payload.substr(1) == std::to_string(connection)) {
            // Answered only once the reconnect has finished.
            WaitFor([&] { return release.load(); });
            return Reply::Answer("LATE");
        }
        return Reply::Answer("OKK");
    });
    Start({{"G", kServerGroupMain, {server.Entry()}}}, true);
    std::shared_ptr<RecordingCmd> sent;
    std::mutex sentMutex;
    store.onLogin = [&] {
        // Sent from inside the reconnect, on the new connection.
        auto cmd = std::make_shared<RecordingCmd>(netcmd::kParamRefresh);
        cmd->AddArg(std::to_string(server.Connections() - 1));
        session->Send(cmd);
        std::lock_guard lock(sentMutex);
        sent = cmd;
    };
    session->Send(std::make_shared<CNetCmd>(netcmd::kPoll));
    ASSERT_TRUE(WaitForReconnect());
    release = true;
    std::shared_ptr<RecordingCmd> cmd;
    {
        std::lock_guard lock(sentMutex);
        cmd = sent;
    }
    ASSERT_NE(cmd, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !cmd->Answers().empty(); }));
    EXPECT_EQ(cmd->Answers(), (std::vector<std::string>{"LATE"}));
    EXPECT_EQ(session->PendingCount(), 0u);
}

TEST_F(NetReconnect, NoReconnectWhileSwitchedOff)
{
    std::atomic<bool> dropOnPoll{true};
    ScriptedOrionServer server([&](int, const std::string& payload) {
        if (auto reply = HelloOrLogin(payload)) return *reply;
        return dropOnPoll.exchange(false) ? Reply::Drop() : Reply::Answer("OKK");
    });
    Start({{"G", kServerGroupMain, {server.Entry()}}}, true);
    session->SetAutoReconnect(false);
    const int connections = server.Connections();
    auto poll = std::make_shared<RecordingCmd>(netcmd::kPoll);
    session->Send(poll);
    ASSERT_TRUE(WaitFor([&] { return !session->IsActive(); }));
    EXPECT_EQ(poll->Answers(), (std::vector<std::string>{"<none>"}));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(server.Connections(), connections);
    session->Reset();
    EXPECT_FALSE(session->IsAutoReconnect());
    EXPECT_EQ(session->PendingCount(), 0u);
}

// The session dropped while automatic reconnect was off (between a login and
// the login flow switching it on, say) is reconnected once it is switched on.
TEST_F(NetReconnect, ADropWhileSwitchedOffIsReconnectedOnceSwitchedOn)
{
    std::atomic<bool> dropOnPoll{true};
    ScriptedOrionServer server([&](int, const std::string& payload) {
        if (auto reply = HelloOrLogin(payload)) return *reply;
        return dropOnPoll.exchange(false) ? Reply::Drop() : Reply::Answer("OKK");
    });
    Start({{"G", kServerGroupMain, {server.Entry()}}}, true);
    session->SetAutoReconnect(false);
    session->Send(std::make_shared<RecordingCmd>(netcmd::kPoll));
    // The worker has met the drop with reconnect off.
    ASSERT_TRUE(WaitFor([&] { return session->DropsHeldWhileOff() > 0; }));
    EXPECT_EQ(server.Commands('l').size(), 1u);
    session->SetAutoReconnect(true);
    ASSERT_TRUE(WaitForReconnect());
    EXPECT_TRUE(session->IsActive());
    EXPECT_EQ(server.Commands('l').size(), 2u);
}

TEST(NetReconnectPause, DoublesFromTheFirstUpToTheLongest)
{
    struct Case {
        int previous, expected;
    };
    const Case cases[] = {{0, 1000}, {1000, 2000}, {2000, 4000}, {8000, 16000}, {16000, 30000}, {30000, 30000}};
    for (const Case& c : cases)
        EXPECT_EQ(NextReconnectPause(std::chrono::milliseconds(c.previous), 1000ms, 30000ms).count(), c.expected)
            << c.previous;
}

// A server that takes the login and drops the session before it is served
// (its reference request, here) is tried after a pause that doubles at each
// such drop, each one told to the trader after the line that the server is
// unavailable. A session the server served (here for as long as a session
// needs to stay up to count) reconnects at once again.
TEST_F(NetReconnect, ASessionDroppedBeforeItWasServedWaitsAGrowingPause)
{
    std::mutex loginsMutex;
    std::vector<std::chrono::steady_clock::time_point> logins;
    std::atomic<int> references{0};
    ScriptedOrionServer server([&](int, const std::string& payload) {
        if (payload.starts_with('l')) {
            std::lock_guard lock(loginsMutex);
            logins.push_back(std::chrono::steady_clock::now());
        }
        if (auto reply = HelloOrLogin(payload)) return *reply;
        // The first four reference requests, and any poll, lose the connection.
        if (payload == "i" && ++references <= 4) return Reply::Drop();
        if (payload == "x") return Reply::Drop();
        return Reply::Answer("OKK");
    });
    // The data store asks for the reference tables once a reconnect is done.
    std::atomic<CNetNova*> net{nullptr};
    store.onWake = [&] { net.load()->Send(std::make_shared<CNetCmd>(netcmd::kReference)); };
    const SessionTimings timings = GrowingPauses(0ms);
    Start({{"G", kServerGroupMain, {server.Entry()}}}, true, timings);
    net = session.get();
    const auto loginCount = [&] {
        std::lock_guard lock(loginsMutex);
        return logins.size();
    };
    session->Send(std::make_shared<CNetCmd>(netcmd::kReference));
    // Logins: the first, then at once (automatic reconnect was just switched
    // on), then after 100, 200 and 400 ms; the fifth session's request is answered.
    ASSERT_TRUE(WaitFor([&] { return loginCount() >= 5 && references.load() >= 5; }));
    {
        std::lock_guard lock(loginsMutex);
        EXPECT_GE(logins[2] - logins[1], 100ms);
        EXPECT_GE(logins[3] - logins[2], 200ms);
        EXPECT_GE(logins[4] - logins[3], 400ms);
    }
    const auto tries = NextTries();
    EXPECT_EQ(tries.size(), 3u);
    for (const auto& [before, line] : tries)
        EXPECT_EQ(before, kUnavailable);

    // The data store has read the fifth session's reference tables.
    session->MarkSessionServed();
    session->Send(std::make_shared<CNetCmd>(netcmd::kPoll));
    ASSERT_TRUE(WaitFor([&] { return loginCount() >= 6; }));
    EXPECT_EQ(NextTries().size(), 3u) << "no pause after a session that was served";
}

// Login times, taken as the server sees the logins.
class LoginClock {
public:
    void Note()
    {
        std::lock_guard lock(mutex_);
        times_.push_back(std::chrono::steady_clock::now());
    }
    std::size_t Count() const
    {
        std::lock_guard lock(mutex_);
        return times_.size();
    }
    std::chrono::steady_clock::time_point At(std::size_t i) const
    {
        std::lock_guard lock(mutex_);
        return times_.at(i);
    }

private:
    mutable std::mutex mutex_;  // guards times_
    std::vector<std::chrono::steady_clock::time_point> times_;
};

// A server that answers the login and closes the connection right after
// drops the session before it served it, whichever of the close and the
// login's own checks comes first: the tries wait a pause that doubles at each
// such drop, each named after the line that the server is unavailable, and
// the journal holds one return for the whole outage.
TEST_F(NetReconnect, ASessionClosedRightAfterItsLoginAnswerWaitsAGrowingPause)
{
    for (const bool closeFirst : {true, false}) {
        SCOPED_TRACE(closeFirst ? "the close comes first" : "the login's checks come first");
        LoginClock logins;
        std::atomic<bool> dropping{false};
        std::atomic<bool> reconnected{false};
        std::atomic<CNetNova*> net{nullptr};
        ScriptedOrionServer server([&](int, const std::string& payload) {
            if (payload.starts_with('l')) {
                logins.Note();
                reconnected = false;
                if (dropping.load()) {
                    if (closeFirst) return Reply::AnswerThenDrop("LOGIN OK\n");
                    return Reply::AnswerThenDrop("LOGIN OK\n", [&] { WaitFor([&] { return reconnected.load(); }); });
                }
            }
            if (auto reply = HelloOrLogin(payload)) return *reply;
            if (payload == "x" && dropping.load()) return Reply::Drop();
            return Reply::Answer("OKK");
        });
        // The close reaches the session while the login still runs: its data
        // store's part (before the login's checks) waits for it.
        store.onLogin = [&] {
            if (closeFirst && dropping.load()) WaitFor([&] { return !net.load()->GetLink().IsConnected(); });
        };
        store.onWake = [&] { reconnected = true; };
        const SessionTimings timings = GrowingPauses();
        Start({{"G", kServerGroupMain, {server.Entry()}}}, true, timings);
        net = session.get();
        const std::size_t lines = messages.Lines().size(), records = journal.Records().size();

        dropping = true;
        session->Send(std::make_shared<CNetCmd>(netcmd::kPoll));
        // At once (automatic reconnect was just switched on), then after 100, 200 and 400 ms.
        ASSERT_TRUE(WaitFor([&] { return logins.Count() >= 5; }));
        EXPECT_GE(logins.At(2) - logins.At(1), 100ms);
        EXPECT_GE(logins.At(3) - logins.At(2), 200ms);
        EXPECT_GE(logins.At(4) - logins.At(3), 400ms);
        const std::vector<std::string> all = messages.Lines();
        std::size_t named = 0;
        for (std::size_t i = lines + 1; i < all.size(); ++i) {
            if (!all[i].starts_with(kNextTry)) continue;
            ++named;
            EXPECT_EQ(all[i - 1], kUnavailable) << i;
        }
        EXPECT_GE(named, 3u);
        EXPECT_EQ(journal.Records().size() - records, 1u) << "one return for the outage";
        session.reset();
        store.onLogin = {};
        store.onWake = {};
    }
}

// A server that drops every session soon after it began serving it (its
// reference tables read, two polls answered) is tried after a growing pause
// as well, until a session stays up as long as a served one must; that one's
// drop is tried at once, as a new outage with a return of its own in the journal.
TEST_F(NetReconnect, SessionsDroppedSoonAfterTheyWereServedWaitAGrowingPauseUntilOneStaysUp)
{
    LoginClock logins;
    std::mutex mutex;
    std::map<int, std::size_t> loginOf;  // connection -> its login (1 for the first)
    std::map<int, int> polls;            // connection -> polls seen
    std::map<std::size_t, int> pollsOf;  // login -> polls seen
    std::chrono::steady_clock::time_point sixthPolled;
    ScriptedOrionServer server([&](int connection, const std::string& payload) {
        if (payload.starts_with('l')) {
            logins.Note();
            std::lock_guard lock(mutex);
            loginOf[connection] = logins.Count();
        }
        if (auto reply = HelloOrLogin(payload)) return *reply;
        if (payload == "x") {
            // The sessions of the first five logins drop at their second poll.
            std::lock_guard lock(mutex);
            if (++pollsOf[loginOf[connection]] == 2 && loginOf[connection] == 6)
                sixthPolled = std::chrono::steady_clock::now();
            if (loginOf[connection] <= 5 && ++polls[connection] == 2) return Reply::Drop();
        }
        return Reply::Answer("OKK");
    });
    // The data store reads the references of each session it is back on,
    // then polls.
    std::atomic<CNetNova*> net{nullptr};
    store.onWake = [&] {
        CNetNova& s = *net.load();
        if (s.SendAndWait(std::make_shared<CNetCmd>(netcmd::kReference), 5000ms)) s.MarkSessionServed();
        s.Send(std::make_shared<CNetCmd>(netcmd::kPoll));
        s.Send(std::make_shared<CNetCmd>(netcmd::kPoll));
    };
    const SessionTimings timings = GrowingPauses(300ms);
    Start({{"G", kServerGroupMain, {server.Entry()}}}, true, timings);
    net = session.get();
    const std::size_t records = journal.Records().size();
    session->Send(std::make_shared<CNetCmd>(netcmd::kPoll));
    session->Send(std::make_shared<CNetCmd>(netcmd::kPoll));

    // At once, then after 100, 200, 400 and 400 ms; the sixth session stays.
    ASSERT_TRUE(WaitFor([&] { return logins.Count() >= 6; }));
    EXPECT_GE(logins.At(2) - logins.At(1), 100ms);
    EXPECT_GE(logins.At(3) - logins.At(2), 200ms);
    EXPECT_GE(logins.At(4) - logins.At(3), 400ms);
    EXPECT_GE(logins.At(5) - logins.At(4), 400ms);
    EXPECT_EQ(journal.Records().size() - records, 1u) << "one return for the outage";

    // Served (its references read, then its polls came) and up as long as a
    // served session must be (counted here from its polls, which follow its
    // login), it drops: tried at once.
    ASSERT_TRUE(WaitFor([&] {
        std::lock_guard lock(mutex);
        return pollsOf[6] >= 2 && std::chrono::steady_clock::now() - sixthPolled > 300ms;
    }));
    const std::size_t named = NextTries().size();
    session->DropSession(false);
    ASSERT_TRUE(WaitFor([&] { return logins.Count() >= 7 && journal.Records().size() - records == 2; }))
        << logins.Count() << " logins, " << journal.Records().size() - records << " returns";
    EXPECT_EQ(NextTries().size(), named) << "no pause after a session that stayed up";
}

// A try the status bar named that meets no server says so: the time named
// is never left shown once it has passed.
TEST_F(NetReconnect, ANamedTryThatFindsNoServerSaysTheServerIsUnavailable)
{
    std::atomic<int> logins{0};
    auto server = std::make_unique<ScriptedOrionServer>(DroppingAtTheReferenceRequest(logins));
    StartReadingReferences(server->Entry(), 300ms);
    ASSERT_TRUE(WaitFor([&] { return !messages.Lines().empty() && messages.Lines().back().starts_with(kNextTry); }));
    server.reset();
    ASSERT_TRUE(WaitFor([&] {
        const std::vector<std::string> lines = messages.Lines();
        return lines.size() >= 2 && lines.back() == kUnavailable && lines[lines.size() - 2].starts_with(kNextTry);
    }));
}

// The logins of the reconnects reach a server no more often than the
// spacing allows, however fast the attempts fail; the trader is told once
// that the server is unavailable for the whole outage, then of the return.
TEST_F(NetReconnect, FailedAttemptsLogInNoMoreOftenThanTheSpacingAndTellTheOutageOnce)
{
    std::mutex loginsMutex;
    std::vector<std::chrono::steady_clock::time_point> logins;
    std::atomic<bool> refusing{false};
    std::atomic<bool> dropOnPoll{true};
    ScriptedOrionServer server([&](int, const std::string& payload) {
        if (payload.starts_with('l')) {
            std::lock_guard lock(loginsMutex);
            logins.push_back(std::chrono::steady_clock::now());
        }
        if (payload.starts_with('l') && refusing.load()) return Reply::Answer("CUSTOMERROR\nbusy");
        if (auto reply = HelloOrLogin(payload)) return *reply;
        if (payload == "x" && dropOnPoll.exchange(false)) return Reply::Drop();
        return Reply::Answer("OKK");
    });
    SessionTimings timings;
    timings.reconnectRetry = 10ms;
    timings.reconnectPause = 0ms;
    timings.loginSpacing = 400ms;
    Start({{"G", kServerGroupMain, {server.Entry()}}}, true, timings);
    const auto loginCount = [&] {
        std::lock_guard lock(loginsMutex);
        return logins.size();
    };
    refusing = true;
    const std::size_t lines = messages.Lines().size();
    session->Send(std::make_shared<CNetCmd>(netcmd::kPoll));
    ASSERT_TRUE(WaitFor([&] { return loginCount() >= 5; }));
    refusing = false;
    ASSERT_TRUE(WaitForReconnect());
    {
        std::lock_guard lock(loginsMutex);
        // Spaced as they leave; the way to the server may shorten a gap a little.
        for (std::size_t i = 2; i < logins.size(); ++i)
            EXPECT_GE(logins[i] - logins[i - 1], 300ms) << i;
    }
    const std::vector<std::string> all = messages.Lines();
    EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(lines), all.end()),
              (std::vector<std::string>{kUnavailable, W("Соединение установлено с ") + server.Entry()}));
}

// The trader's reconnect during a pause tries at once.
TEST_F(NetReconnect, TheTradersReconnectDuringAPauseTriesAtOnce)
{
    std::atomic<int> loginsSeen{0};
    ScriptedOrionServer server(DroppingAtTheReferenceRequest(loginsSeen));
    StartReadingReferences(server.Entry(), 60s);
    // At once after the first drop, then the pause of a minute.
    ASSERT_TRUE(WaitFor([&] { return loginsSeen.load() >= 2 && NextTries().size() == 1; }));
    // What the reconnect command does.
    session->SetAutoReconnect(true);
    session->DropSession(true);
    EXPECT_TRUE(WaitFor([&] { return loginsSeen.load() >= 3; }));
}

}  // namespace

// What the trader is told of the outages of a session: each one is reported
// (the server unavailable, then the connection back, in the journal too),
// except the second login of an outage already reported that the server's
// new session on its first answer makes. The quiet state belongs to that
// outage: an answer that names the session ends it, and so do the switches
// of automatic reconnect and the log-out's reset. Each case ends with a
// move to another server, whose two lines come last.
TEST_F(NetReconnect, EachOutageIsReportedOnceAndItsReloginTellsNothingMore)
{
    using Steps = std::function<void(CNetNova&, const std::function<void()>& reconnected)>;
    struct Case {
        const char* name;
        Steps steps;
        std::size_t logins;    // the logins the steps make
        std::size_t reported;  // the outages the trader is told of before the last drop
    };
    const Case cases[] = {
        {"a change of session with the connection kept", [](CNetNova& s, auto&) { s.DropChangedSession(); }, 1, 1},
        {"a drop, and the server's new session on the first answer after it",
         [](CNetNova& s, auto& reconnected) {
             s.DropSession(false);
             reconnected();
             s.DropChangedSession();
         },
         2, 1},
        {"a drop, an answer naming the session, then a change of it",
         [](CNetNova& s, auto& reconnected) {
             s.DropSession(false);
             reconnected();
             s.ConfirmSession();
             s.DropChangedSession();
         },
         2, 2},
        {"a drop, automatic reconnect switched on again, then a change of session",
         [](CNetNova& s, auto& reconnected) {
             s.DropSession(false);
             reconnected();
             s.SetAutoReconnect(true);
             s.DropChangedSession();
         },
         2, 2},
        {"a drop, the trader's own reconnect, and a new session on the first answer after it",
         [](CNetNova& s, auto& reconnected) {
             s.DropSession(false);
             reconnected();
             s.SetAutoReconnect(true);
             s.DropSession(true);
             reconnected();
             s.DropChangedSession();
         },
         3, 2},
        {"a change handled after the log-out, the next login, then the reconnect command",
         [](CNetNova& s, auto&) {
             s.Reset();
             s.DropChangedSession();
             ASSERT_EQ(s.ConnectServer(-1, -1), kLoginOk);
             s.SetAutoReconnect(true);
             s.SetAutoReconnect(true);
             s.DropSession(true);
         },
         2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOrionServer server(PlainServer());
        ScriptedOrionServer other(PlainServer());
        Start({{"A", kServerGroupMain, {server.Entry()}}, {"B", kServerGroupMain, {other.Entry()}}}, true);
        ASSERT_EQ(session->GetCurrentServer(), server.Entry());
        const std::size_t lines = messages.Lines().size(), records = journal.Records().size();
        const std::size_t logins = server.Commands('l').size();
        const auto connected = [&] {
            std::size_t n = 0;
            for (const auto& r : journal.Records())
                n += r.second.starts_with(W("Соединение установлено с ")) ? 1 : 0;
            return n - records;
        };
        std::size_t waited = 0;
        const std::function<void()> reconnected = [&] {
            ++waited;
            ASSERT_TRUE(WaitFor([&] { return connected() >= waited; }));
        };
        c.steps(*session, reconnected);
        if (HasFatalFailure()) return;
        // The steps' logins are done (or nearly) before the move: its
        // reconnect is one of its own, and the worker writes its lines last.
        ASSERT_TRUE(WaitFor([&] { return server.Commands('l').size() >= logins + c.logins; }));
        const std::string moved = W("Соединение установлено с ") + other.Entry();
        session->SetReconnectTarget({1, 0});
        session->DropSession(false);
        ASSERT_TRUE(WaitFor([&] {
            const std::vector<std::string> now = messages.Lines();
            return std::find(now.begin(), now.end(), moved) != now.end() && connected() > c.reported;
        }));

        std::vector<std::string> expected;
        for (std::size_t i = 0; i < c.reported; ++i) {
            expected.push_back(W("Сервер недоступен."));
            expected.push_back(W("Соединение установлено с ") + server.Entry());
        }
        expected.push_back(W("Сервер недоступен."));
        expected.push_back(moved);
        const std::vector<std::string> all = messages.Lines();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(lines), all.end()), expected);
        EXPECT_EQ(journal.Records().size() - records, c.reported + 1);
        session.reset();
    }
}

// The session side of the trading-server double: hello, login, pairing of
// answers, scripted answers, drops and silence, server groups.
#include "tests/testing/TradingTestClient.h"

#include <atomic>
#include <chrono>

#include "platform/Cp1251.h"

using namespace kestra::testing;
using namespace kestra::testing::test;
using namespace std::chrono_literals;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return out;
}

}  // namespace

TEST(TradingServerHello, CarriesChallengeProtocolRevisionLoadAvailabilityAndServers)
{
    Double d(MakeGroup(), {"X1", "3", "17", "1", "127.0.0.1:1911|main|0,127.0.0.1:1912|spare|1"});
    TradingClient a(d.server.Port());
    TradingClient b(d.server.Port());
    const std::string hello = a.Hello();
    const auto lines = Lines(hello);
    ASSERT_EQ(lines.size(), 6u) << hello;
    EXPECT_EQ(lines[0].size(), 16u);
    EXPECT_EQ(lines[0].find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(hello.substr(16), "\nX1\n3\n17\n1\n127.0.0.1:1911|main|0,127.0.0.1:1912|spare|1\n");
    // Every connection gets a challenge of its own.
    EXPECT_NE(b.Hello().substr(0, 16), lines[0]);
}

TEST(TradingServerHello, ScriptedHelloAnswersForTheClientsChecks)
{
    Double d;
    d.server.Script("v", "c0ffee\nX2\n1\n");
    d.server.Script("v", "");
    TradingClient c(d.server.Port());
    EXPECT_EQ(c.Call("vv 1.0.0.0"), "c0ffee\nX2\n1\n");
    EXPECT_EQ(c.Call("vv 1.0.0.0"), "");
    EXPECT_EQ(c.Call("vv 1.0.0.0").substr(16, 4), "\nX1\n");
}

TEST(TradingServerLogin, GoodDigestGetsTheParametersAndANewSession)
{
    Double d;
    TradingClient c(d.server.Port());
    c.Hello();
    EXPECT_EQ(c.Login("trader", "secret"),
              "LOGIN OK\nTEST\nMemberType=CLIEN\nOrderNum=0\nMicexInterface=23.0.0.0\nSessionID=1\nDbSessionId=1\n");
    EXPECT_EQ(d.group->Sessions(), std::vector<std::uint64_t>{1});
}

TEST(TradingServerLogin, WrongDigestOrUnknownUserIsRefused)
{
    Double d;
    struct Case {
        const char* user;
        const char* password;
    } cases[] = {{"trader", "wrong"}, {"trader", "SECRET"}, {"nobody", "secret"}};
    for (const auto& c : cases) {
        TradingClient client(d.server.Port());
        client.Hello();
        const std::string answer = client.Login(c.user, c.password);
        EXPECT_EQ(answer.substr(0, 8) == "LOGIN OK", false) << c.user << '/' << c.password;
        EXPECT_EQ(answer.substr(0, 5) == "RETRY", false);
    }
    // A digest over another connection's challenge does not log in either.
    TradingClient first(d.server.Port());
    TradingClient second(d.server.Port());
    first.Hello();
    second.Hello();
    EXPECT_NE(second.Call(first.LoginText("trader", "secret")).substr(0, 8), "LOGIN OK");
    EXPECT_TRUE(d.group->Sessions().empty());
}

TEST(TradingServerLogin, RetriesThenLoginOkOnTheSameConnection)
{
    for (int retries : {1, 29, 30}) {
        auto settings = TestSettings();
        settings.users["trader"].retries = retries;
        Double d(MakeGroup(settings));
        TradingClient c(d.server.Port());
        c.Hello();
        const std::string login = c.LoginText("trader", "secret");
        for (int i = 0; i < retries; ++i)
            ASSERT_EQ(c.Call(login), "RETRY\n") << i;
        EXPECT_EQ(c.Call(login).substr(0, 9), "LOGIN OK\n") << retries;
    }
}

TEST(TradingServerLogin, RefusalsReplaceLoginOk)
{
    struct Case {
        std::string refusal;
    } cases[] = {{"USERLIMIT\n"}, {"CUSTOMERROR\n" + W("Сервер на обслуживании\nдо 12:00")}};
    for (const auto& c : cases) {
        auto settings = TestSettings();
        settings.users["trader"].refusal = c.refusal;
        Double d(MakeGroup(settings));
        TradingClient client(d.server.Port());
        client.Hello();
        EXPECT_EQ(client.Login("trader", "secret"), c.refusal);
        // A wrong password is still refused as such.
        EXPECT_EQ(client.Login("trader", "other"), "LOGIN FAILED\n");
    }
}

TEST(TradingServerLogin, ScriptedLoginAnswersComeFirst)
{
    Double d;
    d.server.Script("l", "RETRY\n", 2);
    d.server.Script("l", "CUSTOMERROR\nstop");
    TradingClient c(d.server.Port());
    c.Hello();
    const std::string login = c.LoginText("trader", "secret");
    EXPECT_EQ(c.Call(login), "RETRY\n");
    EXPECT_EQ(c.Call(login), "RETRY\n");
    EXPECT_EQ(c.Call(login), "CUSTOMERROR\nstop");
    EXPECT_EQ(c.Call(login).substr(0, 9), "LOGIN OK\n");
}

TEST(TradingServerPairing, OneAnswerPerCommandInOrderEvenWhenPipelined)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    // Everything at once, in one write, including an empty frame, an unknown
    // letter and a compressed, check-summed command.
    const std::string longFilter = "fSecBC " + std::string(200, '*');
    const std::vector<std::string> commands = {"t1000",        "fSecBC *", "aSECURITIEST", "x", "", "k?", longFilter,
                                               "wSECURITIEST", "x",        "j2\n{}\n",     "q", "x"};
    std::string bytes;
    for (const auto& cmd : commands)
        bytes += kestra::PackOrionFrame(cmd);
    ASSERT_TRUE(SendAll(c.Fd(), bytes));
    std::vector<std::string> answers;
    for (std::size_t i = 0; i < commands.size(); ++i)
        answers.push_back(c.Receive().value_or("<none>"));
    EXPECT_EQ(answers[0], "OKK\n");
    EXPECT_EQ(answers[1], "OKK\n");
    EXPECT_EQ(answers[2], "OKK\n");
    EXPECT_EQ(answers[3].substr(0, 5), "\x03S1\n\x01");  // header and SECURITIES flagged
    EXPECT_EQ(answers[4], "");
    EXPECT_EQ(answers[5], "");
    EXPECT_EQ(answers[6], "EEE\n");  // a list of '*' is not a key list
    EXPECT_EQ(answers[7], "OKK\n");
    EXPECT_EQ(answers[8], std::string(1, '\0'));
    EXPECT_EQ(answers[9], "j2\n{}");
    EXPECT_EQ(answers[10], "OKK\n");
    EXPECT_EQ(answers[11], std::string(1, '\0'));  // logged out
    // The log holds every command in arrival order, each answered.
    const auto log = d.server.Commands();
    ASSERT_EQ(log.size(), commands.size() + 2);
    EXPECT_EQ(log[0].payload, "vv 1.0.0.0");
    EXPECT_EQ(log[1].payload.substr(0, 7), "ltrader");
    for (std::size_t i = 0; i < commands.size(); ++i) {
        EXPECT_EQ(log[i + 2].payload, commands[i]);
        EXPECT_TRUE(log[i + 2].answered);
        EXPECT_EQ(log[i + 2].connection, 1);
    }
}

TEST(TradingServerFaults, ScriptedDropCutsTheConnectionInsteadOfAnswering)
{
    Double d;
    d.server.ScriptDrop("x");
    TradingClient c(d.server.Port());
    c.LogIn();
    EXPECT_TRUE(c.Send("x"));
    EXPECT_EQ(c.Receive(), std::nullopt);
    // The next connection is served as usual, and the session is still there.
    TradingClient again(d.server.Port());
    again.Hello();
    EXPECT_EQ(again.Login("trader", "secret", "1").find("DbSessionId=1\n") != std::string::npos, true);
}

// A server that takes every login and closes each connection at its
// reference request: every connection, again and again, until the mode is off.
TEST(TradingServerFaults, CloseAtCutsEveryConnectionAtThatCommandUntilSwitchedOff)
{
    Double d;
    d.server.SetCloseAt("i");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        TradingClient c(d.server.Port());
        c.LogIn();
        EXPECT_TRUE(c.Send("i"));
        EXPECT_EQ(c.Receive(), std::nullopt);
    }
    const auto log = d.server.Commands();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_TRUE(log[1].answered);
    EXPECT_EQ(log[2].payload, "i");
    EXPECT_FALSE(log[2].answered);
    EXPECT_EQ(log[5].connection, 2);
    EXPECT_FALSE(log[5].answered);

    d.server.SetCloseAt("");
    TradingClient c(d.server.Port());
    c.LogIn();
    EXPECT_FALSE(c.Call("i").empty());
}

// A server that closes every connection right after a number of answers to
// one command: right after the login answer, or right after two polls, on
// every connection until the mode is off; the other commands count nothing.
TEST(TradingServerFaults, CloseAfterCutsEveryConnectionRightAfterItsAnswers)
{
    struct Case {
        const char* prefix;
        int count;
        std::vector<std::string> answered;  // the commands, each answered, before the cut
    } cases[] = {
        {"l", 1, {}},
        {"x", 2, {"i", "x", "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prefix);
        Double d;
        d.server.SetCloseAfter(c.prefix, c.count);
        for (int round = 0; round < 2; ++round) {
            TradingClient client(d.server.Port());
            client.LogIn();
            for (const std::string& command : c.answered)
                EXPECT_FALSE(client.Call(command).empty()) << command;
            EXPECT_TRUE(client.Send("x"));
            EXPECT_EQ(client.Receive(), std::nullopt) << "the connection is cut";
        }
        d.server.SetCloseAfter("");
        TradingClient client(d.server.Port());
        client.LogIn();
        for (int i = 0; i < c.count + 1; ++i)
            EXPECT_FALSE(client.Call("x").empty());
    }
}

TEST(TradingServerFaults, DropConnectionsCutsEveryOpenConnection)
{
    Double d;
    TradingClient a(d.server.Port());
    TradingClient b(d.server.Port());
    a.Hello();
    b.Hello();
    d.server.DropConnections();
    EXPECT_EQ(a.Receive(), std::nullopt);
    EXPECT_EQ(b.Receive(), std::nullopt);
    EXPECT_EQ(d.server.Accepted(), 2);
}

TEST(TradingServerFaults, SilentServerLogsButNeverAnswers)
{
    Double d;
    TradingClient c(d.server.Port());
    c.Hello();
    d.server.SetSilent(true);
    ASSERT_TRUE(c.Send(c.LoginText("trader", "secret")));
    ASSERT_TRUE(d.server.WaitForCommands(2, 10s));
    d.server.SetSilent(false);
    // The login stays unanswered: the next frame to arrive is the answer to "t".
    EXPECT_EQ(c.Call("t500"), "EEE\n");
    const auto log = d.server.Commands();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_FALSE(log[1].answered);
    EXPECT_TRUE(log[2].answered);
}

TEST(TradingServerFaults, ScriptedSilenceQuietsOneConnectionFromThatCommandOn)
{
    Double d;
    d.server.ScriptSilence("l");
    TradingClient quiet(d.server.Port());
    quiet.Hello();
    ASSERT_TRUE(quiet.Send(quiet.LoginText("trader", "secret")));
    ASSERT_TRUE(quiet.Send("x"));
    ASSERT_TRUE(d.server.WaitForCommands(3, 10s));
    TradingClient other(d.server.Port());
    other.LogIn();
    const auto log = d.server.Commands();
    EXPECT_FALSE(log[1].answered);
    EXPECT_FALSE(log[2].answered);
    EXPECT_EQ(log[3].connection, 2);
    EXPECT_TRUE(log[4].answered);
}

TEST(TradingServerGroup, TwoServersOfOneGroupShareTheSession)
{
    auto group = MakeGroup();
    TradingServer first(group);
    TradingServer second(group);
    ASSERT_TRUE(first.Start());
    ASSERT_TRUE(second.Start());

    TradingClient a(first.Port());
    const std::string id = a.LogIn();
    EXPECT_EQ(a.Call("aMESSAGEST"), "OKK\n");
    EXPECT_EQ(a.Call("aTESYSTIMET"), "OKK\n");
    const std::string poll = a.Call("x");
    // bitmap, header (S1, token 100), MESSAGES (token 101), TESYSTIME (token 102)
    EXPECT_EQ(poll, std::string("\x07S1\n\x01\n100\n") + "^10:00:00^" + W("Начало торгов") + "\n\x01\n101\n" +
                        "123456^12.12.2024\n\x01\n102\n");
    first.DropConnections();

    // Back on the other server with the session number: same session, and
    // the re-announced tables go on from the tokens the client holds.
    TradingClient b(second.Port());
    EXPECT_EQ(b.LogIn("trader", "secret", id), id);
    EXPECT_EQ(b.Call(std::string("s100\x01TESYSTIMET\x01") + "102\x01MESSAGEST\x01" + "101\x01"), "OKK\n");
    EXPECT_EQ(group->SubscriptionList(1), (std::vector<std::string>{"TESYSTIMET", "MESSAGEST"}));
    EXPECT_EQ(b.Call("x"), std::string("\x01S1\n\x01\n103\n"));  // nothing new, no duplicate rows

    // A login without the number starts another session with its own marker.
    TradingClient c(second.Port());
    EXPECT_EQ(c.LogIn(), "2");
    EXPECT_EQ(c.Call("x"), std::string("\x01S2\n\x01\n100\n"));
}

TEST(TradingServerGroup, UnknownTokensSendTheTableWhole)
{
    Double d;
    TradingClient a(d.server.Port());
    const std::string id = a.LogIn();
    a.Call("aMESSAGEST");
    a.Call("x");
    TradingClient b(d.server.Port());
    b.LogIn("trader", "secret", id);
    // "-1": the client never took a block of that table.
    b.Call(std::string("s5\x01MESSAGEST\x01-1\x01"));
    EXPECT_EQ(b.Call("x"), std::string("\x03S1\n\x01\n102\n^10:00:00^") + W("Начало торгов") + "\n\x01\n103\n");
}

// A client that reset its own tables (a forced reconnect) takes its session
// back and opens them one by one: the update bitmap counts only what it
// opened on this connection, or it would read the header from a bitmap byte.
TEST(TradingServerGroup, ASessionTakenBackCountsOnlyTheTablesOpenedOnTheNewConnection)
{
    Double d;
    TradingClient a(d.server.Port());
    const std::string id = a.LogIn();
    for (const char* table : {"aMESSAGEST", "aTESYSTIMET", "aNEWST", "aUSERMESSAGEST", "aBCMESSAGEST", "aTSSTATUST",
                              "aDEALS_TIMET", "aSHORDERST"})
        ASSERT_EQ(a.Call(table), "OKK\n") << table;
    a.Call("x");
    TradingClient b(d.server.Port());
    ASSERT_EQ(b.LogIn("trader", "secret", id), id);
    EXPECT_TRUE(d.group->SubscriptionList(1).empty());
    EXPECT_EQ(b.Call("x").substr(0, 4), std::string("\x01S1\n"));
    b.Call("aMESSAGEST");
    EXPECT_EQ(d.group->SubscriptionList(1), std::vector<std::string>{"MESSAGEST"});
    EXPECT_EQ(b.Call("x").substr(0, 4), std::string("\x03S1\n"));
}

TEST(TradingServerGroup, AnotherUsersSessionNumberIsNotTaken)
{
    auto settings = TestSettings();
    settings.users["other"].password = "pw";
    Double d(MakeGroup(settings));
    TradingClient a(d.server.Port());
    const std::string id = a.LogIn();
    TradingClient b(d.server.Port());
    EXPECT_EQ(b.LogIn("other", "pw", id), "2");
}

// The server's sessions start over under a kept connection: the connection
// polls on with its table list under the new session's marker, and a login
// with the old session number gets a new session.
TEST(TradingServerGroup, RestartedSessionsGoOnUnderANewMarkerAndForgetTheirNumbers)
{
    Double d;
    TradingClient a(d.server.Port());
    const std::string id = a.LogIn();
    ASSERT_EQ(a.Call("aMESSAGEST"), "OKK\n");
    ASSERT_EQ(a.Call("x").substr(0, 4), std::string("\x03S1\n"));
    d.group->RestartSessions();
    EXPECT_EQ(a.Call("x"), std::string("\x01S2\n\x01\n102\n"));
    EXPECT_EQ(d.group->SubscriptionList(2), std::vector<std::string>{"MESSAGEST"});
    TradingClient b(d.server.Port());
    EXPECT_EQ(b.LogIn("trader", "secret", id), "3");
}

// A cut after an answer: the connection that got the answer is cut at its
// next command of the kind, after the test's restart ran; other commands
// and other connections are answered as usual.
TEST(TradingServerFaults, ScriptedCutAfterAnAnswerRestartsFirst)
{
    Double d;
    std::atomic<int> restarts{0};
    d.server.ScriptCutAfter("i", "x", [&] { ++restarts; });
    TradingClient other(d.server.Port());
    other.LogIn();
    EXPECT_EQ(other.Call("x").substr(0, 1), std::string("\x01"));
    TradingClient c(d.server.Port());
    c.LogIn();
    EXPECT_FALSE(c.Call("i").empty());
    EXPECT_EQ(c.Call("t500"), "OKK\n");
    EXPECT_TRUE(c.Send("x"));
    EXPECT_EQ(c.Receive(), std::nullopt);
    EXPECT_EQ(restarts.load(), 1);
    EXPECT_EQ(other.Call("x").substr(0, 1), std::string(1, '\0'));
}

// Made to hold the first poll of each connection, the double answers it only
// once the test lets it go, that connection answering nothing else
// meanwhile; a connection whose first poll came before, and every other
// command, are answered as usual. With a time, the hold ends by itself.
TEST(TradingServerFaults, HoldFirstPollHoldsEachNewConnectionsFirstPollAnswer)
{
    Double d;
    TradingClient before(d.server.Port());
    before.LogIn();
    EXPECT_FALSE(before.Call("x").empty());
    d.server.SetHoldFirstPoll(true);
    EXPECT_FALSE(before.Call("x").empty()) << "a connection that polled before is not held";

    TradingClient c(d.server.Port());
    c.LogIn();
    EXPECT_FALSE(c.Call("i").empty());
    const std::size_t sent = d.server.Commands().size();
    ASSERT_TRUE(c.Send("x"));
    ASSERT_TRUE(c.Send("t500"));
    ASSERT_TRUE(d.server.WaitForCommands(sent + 1, 10s));
    EXPECT_FALSE(before.Call("x").empty()) << "another connection is served meanwhile";
    const auto log = d.server.Commands();
    ASSERT_EQ(log[sent].payload, "x");
    for (std::size_t i = sent; i < log.size(); ++i)
        EXPECT_EQ(log[i].answered, log[i].connection != log[sent].connection) << log[i].payload;
    d.server.ReleaseHeld();
    EXPECT_EQ(c.Receive().value_or("").substr(0, 1), std::string("\x01")) << "the poll, with the session's header";
    EXPECT_EQ(c.Receive(), std::optional<std::string>("OKK\n"));
    EXPECT_FALSE(c.Call("x").empty()) << "only the first poll is held";

    // Held for a time: answered once it has passed, with no release.
    d.server.SetHoldFirstPoll(true, 50ms);
    TradingClient timed(d.server.Port());
    timed.LogIn();
    EXPECT_EQ(timed.Call("x").substr(0, 1), std::string("\x01"));
    // Off: nothing is held.
    d.server.SetHoldFirstPoll(false);
    TradingClient plain(d.server.Port());
    plain.LogIn();
    EXPECT_EQ(plain.Call("x").substr(0, 1), std::string("\x01"));
}

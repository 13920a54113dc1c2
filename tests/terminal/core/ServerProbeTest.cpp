// Server probing and choice: the ranking of answers, the start order, the
// probe lines of a hello answer, and choosing among scripted servers, where
// refused credentials end the search and other refusals move on.
#include "terminal/core/ServerProbe.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/Cp1251.h"
#include "terminal/core/NetNova.h"
#include "tests/terminal/core/OrionTestPeer.h"
#include "tests/terminal/core/ScriptedOrionServer.h"

using namespace kestra;
using namespace kestra::test;
using namespace std::chrono_literals;

namespace {

// Probes that finish at once with the results the test gives by address.
struct InstantProbes {
    // An address with no entry here finishes with a default ServerProbeResult, just like "silent"
    // below.
    std::map<std::string, ServerProbeResult> results;
    std::vector<std::string> started;
    ServerProbeSet Set(unsigned random = 0)
    {
        // The callback keeps this, so the InstantProbes object must outlive the sets it makes.
        // Each probe finishes inside its own start callback, so no test using it depends on
        // timing.
        return ServerProbeSet(
            [this](const ServerProbePtr& p) {
                started.push_back(p->Address());
                auto it = results.find(p->Address());
                p->Finish(it == results.end() ? ServerProbeResult{} : it->second);
            },
            [random] { return random; });
    }
};

// The first value is the same for every answer, so it cannot decide the ranking; only load,
// availability and the server's group can.
ServerProbeResult Answered(int load, bool available) { return {10, load, available, "", true}; }

std::vector<std::string> Addresses(const std::vector<ProbeCandidate>& candidates)
{
    std::vector<std::string> out;
    for (const ProbeCandidate& c : candidates)
        out.push_back(c.probe->Address());
    return out;
}

// Traces the sort keys in order. down0 has the lowest load, 0, yet comes last because it is
// unavailable. reserve1 with load 1 comes after main100 with load 100 because its group is a
// reserve. tieA and tieB share load 5 and keep their list order. silent gave no answer and is no
// candidate at all.
TEST(ServerProbe, RankingAvailableThenNonReserveThenLoad)
{
    InstantProbes probes;
    probes.results = {{"main100", Answered(100, true)}, {"reserve1", Answered(1, true)}, {"down0", Answered(0, false)},
                      {"tieA", Answered(5, true)},      {"tieB", Answered(5, true)},     {"silent", {}}};
    const std::vector<SServerGroup> servers = {
        {"R", kServerGroupReserve, {"reserve1"}},
        {"M", kServerGroupMain, {"down0", "main100", "silent"}},
        {"T", kServerGroupMain, {"tieA", "tieB"}},
    };
    ServerProbeSet set = probes.Set();
    ASSERT_TRUE(set.ProbeServers(servers, -1));
    ASSERT_TRUE(set.Wait(1000ms, 0ms));
    EXPECT_EQ(Addresses(set.Candidates()), (std::vector<std::string>{"tieA", "tieB", "main100", "reserve1", "down0"}));
}

// The random number picks the first group and, within each group, the first address, each modulo
// the count; both then wrap round. With 4: 4 % 3 = 1 starts at group B, and 4 % 3 = 1 at b1,
// giving b1, b2, b0. C has one address, and 4 % 2 = 0 starts A at a0.
TEST(ServerProbe, StartOrderBeginsAtRandomGroupAndAddress)
{
    InstantProbes probes;
    const std::vector<SServerGroup> servers = {
        {"A", kServerGroupMain, {"a0", "a1"}},
        {"B", kServerGroupMain, {"b0", "b1", "b2"}},
        {"C", kServerGroupMain, {"c0"}},
    };
    ServerProbeSet set = probes.Set(4);
    ASSERT_TRUE(set.ProbeServers(servers, -1));
    EXPECT_EQ(probes.started, (std::vector<std::string>{"b1", "b2", "b0", "c0", "a0", "a1"}));
    probes.started.clear();
    // A group index instead of -1 limits the probing to that group: 1 % 2 = 1 starts at a1 and
    // wraps to a0.
    ServerProbeSet one = probes.Set(1);
    ASSERT_TRUE(one.ProbeServers(servers, 0));
    EXPECT_EQ(probes.started, (std::vector<std::string>{"a1", "a0"}));
    // With no address to probe, be it an empty list or a group without addresses, the call returns
    // false and there is nothing to wait for.
    EXPECT_FALSE(one.ProbeServers({}, -1));
    EXPECT_FALSE(one.ProbeServers({{"E", kServerGroupMain, {}}}, -1));
}

TEST(ServerProbe, UsableAnswerEndsTheWaitEarly)
{
    std::vector<ServerProbePtr> held;
    // The probes are kept unfinished so the test decides which one answers and when. Random 0
    // starts them in list order: held[0] is "r", held[1] is "m" and held[2] is "n".
    ServerProbeSet set([&](const ServerProbePtr& p) { held.push_back(p); }, [] { return 0u; });
    ASSERT_TRUE(set.ProbeServers({{"R", kServerGroupReserve, {"r"}}, {"M", kServerGroupMain, {"m", "n"}}}, -1));
    // A reserve answer alone does not end the wait while others run.
    held[0]->Finish(Answered(0, true));
    EXPECT_FALSE(set.Wait(10ms, 0ms));
    // A main server's answer is enough even with load 9 against the reserve's 0. The second
    // argument of Wait grants the others no extra time, so it returns while "n" is still open.
    held[1]->Finish(Answered(9, true));
    EXPECT_TRUE(set.Wait(10ms, 0ms));
    EXPECT_EQ(set.Candidates().size(), 2u);  // "n" still runs: not a candidate
}

// The load is the fourth line of the answer, the availability the fifth and the advertised servers
// the sixth. An empty or absent availability line counts as available; of these cases only "0"
// turns it off. An answer that stops after the revision still parses, with load 0.
TEST(ServerProbe, ProbeLinesOfTheHelloAnswer)
{
    struct Case {
        std::string answer;
        int load;
        bool available;
        std::string advertised;
    } cases[] = {
        {"c\nX1\n1\n7\n\nh:1|G|0\n", 7, true, "h:1|G|0"},
        {"c\nX1\n1\n7\n1\n", 7, true, ""},
        {"c\nX1\n1\n7\n0\n", 7, false, ""},
        {"c\nX1\n1", 0, true, ""},
    };
    for (const Case& c : cases) {
        // The 3 is the response time measured by the caller; it must come through unchanged
        // whatever the answer holds.
        const ServerProbeResult r = ParseProbeAnswer(c.answer, 3);
        EXPECT_EQ(r.load, c.load) << c.answer;
        EXPECT_EQ(r.available, c.available) << c.answer;
        EXPECT_EQ(r.advertised, c.advertised) << c.answer;
        EXPECT_EQ(r.responseTime, 3);
    }
}

// ---- against scripted servers

SessionOptions QuickProbing()
{
    SessionOptions options;
    options.startWorker = false;
    // Always 0, so probing starts at the first group and address and a test's outcome follows from
    // the order of its list.
    options.random = [] { return 0u; };
    options.timings.probeWait = 3000ms;
    // The time left to the others once a usable server has answered: the
    // rankings the tests expect need every scripted server's answer, which a
    // busy machine can delay well beyond the program's own few milliseconds.
    options.timings.probeExtra = 1000ms;
    return options;
}

// One server for each rank: main comes first despite load 100, then the reserve with load 1, and
// down last because it reports itself unavailable, although its load is 0. Passing a refusal as
// mainLogin makes the best candidate turn the login away.
struct ThreeServers {
    explicit ThreeServers(std::string mainLogin = "LOGIN OK\n")
        : reserve(PlainServer("LOGIN OK\n", HelloAnswer("r", 1, "1"))),
          main(PlainServer(mainLogin, HelloAnswer("m", 100, "1"))),
          down(PlainServer("LOGIN OK\n", HelloAnswer("d", 0, "0")))
    {
    }
    std::vector<SServerGroup> List() const
    {
        return {{"R", kServerGroupReserve, {reserve.Entry()}},
                {"M", kServerGroupMain, {main.Entry()}},
                {"D", kServerGroupMain, {down.Entry()}}};
    }
    ScriptedOrionServer reserve, main, down;
};

TEST(ServerChoice, OtherRefusalsMoveOnToTheNextCandidate)
{
    ThreeServers servers("USERLIMIT");
    CNetNova session({}, QuickProbing());
    session.SetUser("u", "p");
    session.SetServerList(servers.List());
    EXPECT_EQ(session.ChooseServer(-1, -1), kLoginOk);
    EXPECT_EQ(session.GetCurrentServer(), servers.reserve.Entry());
    // One login only: after its refusal the main server is not asked again during the same choice.
    EXPECT_EQ(servers.main.Commands('l').size(), 1u);
}

// By ranking alone idle (load 0) would come before loaded (load 50), and loaded would never see a
// login. The one login it logs therefore proves that the current position {0, 0} was tried first;
// its refusal then leads to address 1.
TEST(ServerChoice, ConnectServerPrefersTheCurrentServer)
{
    ScriptedOrionServer loaded(PlainServer("USERLIMIT", HelloAnswer("a", 50)));
    ScriptedOrionServer idle(PlainServer("LOGIN OK\n", HelloAnswer("b", 0)));
    CNetNova session({}, QuickProbing());
    session.SetUser("u", "p");
    session.SetServerList({{"G", kServerGroupMain, {loaded.Entry(), idle.Entry()}}});
    session.SetCurrentPosition({0, 0});
    // Starts as true so that the false below proves ConnectServer wrote the flag. It ends false
    // even though the address moved from 0 to 1.
    bool changed = true;
    // The preferred server is tried first although it ranks lower; its
    // refusal moves on to the ranking.
    EXPECT_EQ(session.ConnectServer(-1, -1, &changed), kLoginOk);
    EXPECT_FALSE(changed);
    EXPECT_EQ(loaded.Commands('l').size(), 1u);
    EXPECT_EQ(session.GetCurrentPosition().address, 1);
}

// The first server refuses with a text of its own, which becomes the error text. The second choice
// meets only a port where nothing answers, so the earlier text must not survive into it. Code 99
// serves as a source of the general text, which spares the test from spelling it out.
TEST(ServerChoice, RefusalTextBelongsToTheLatestChoice)
{
    ScriptedOrionServer closed(PlainServer("CUSTOMERROR\nclosed today"));
    CNetNova session({}, QuickProbing());
    session.SetServerList({{"G", kServerGroupMain, {closed.Entry()}}});
    EXPECT_EQ(session.ConnectServer(-1, -1), kLoginNoConnection);
    EXPECT_EQ(session.GetLoginErrorText(kLoginNoConnection), "closed today");
    session.SetServerList({{"G", kServerGroupMain, {"127.0.0.1:" + std::to_string(RefusedPort())}}});
    EXPECT_EQ(session.ConnectServer(-1, -1), kLoginNoConnection);
    EXPECT_EQ(session.GetLoginErrorText(kLoginNoConnection), session.GetLoginErrorText(99));
    EXPECT_NE(session.GetLoginErrorText(kLoginNoConnection), "closed today");
}

TEST(ServerChoice, NothingAnswersGivesNoConnection)
{
    CNetNova session({}, QuickProbing());
    session.SetServerList({{"G", kServerGroupMain, {"127.0.0.1:" + std::to_string(RefusedPort())}}});
    EXPECT_EQ(session.ChooseServer(-1, -1), kLoginNoConnection);
    EXPECT_EQ(session.ConnectServer(-1, -1), kLoginNoConnection);
    // An empty list gives the same result as a list in which nobody answers, so callers have one
    // code to handle.
    session.SetServerList({});
    EXPECT_EQ(session.ChooseServer(-1, -1), kLoginNoConnection);
}

// Every server answered its probe and none gave a session: the trader is
// told what the last one did, since no server is named as unreachable. A
// server that answers the login and closes at once did give a session,
// dropped before it was served.
TEST(ServerChoice, AChoiceThatGivesNoSessionSaysWhatTheServerDid)
{
    const std::string closed = W("Сервер закрыл соединение во время входа.");
    struct Case {
        const char* name;
        ScriptedOrionServer::Script script;
        int result;
        std::string text;
    };
    // Answers the hello normally and gives one fixed reply to everything else, so the cases built
    // with it differ only in what happens at the login. The reply is captured by copy because the
    // script outlives this call.
    const auto login = [](Reply reply) {
        return [reply](int, const std::string& payload) {
            return payload.starts_with("vv ") ? Reply::Answer(HelloAnswer()) : reply;
        };
    };
    // The protocol case answers "X2" where the usual hello has "X1"; its login would succeed, so
    // the refusal rests on the hello alone.
    const Case cases[] = {
        {"closed instead of the login answer", login(Reply::Drop()), kLoginNoConnection, closed},
        {"no login answer", login(Reply::Silent()), kLoginNoConnection, W("Сервер не ответил на запрос входа.")},
        {"the user limit", login(Reply::Answer("USERLIMIT\n")), kLoginNoConnection,
         W("Превышен лимит пользователей на сервере.")},
        {"another protocol", PlainServer("LOGIN OK\n", "c\nX2\n5\n0\n1\n\n"), kLoginNoConnection,
         W("Версия сервера не поддерживается.")},
        {"closed right after the login answer", login(Reply::AnswerThenDrop("LOGIN OK\n")), kLoginOk, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedOrionServer server(c.script);
        SessionOptions options = QuickProbing();
        // The silent case has to sit through this wait before it fails, so it is kept short.
        options.timings.answer = 300ms;
        options.timings.loginSpacing = 0ms;
        CNetNova session({}, options);
        session.SetUser("u", "p");
        session.SetServerList({{"G", kServerGroupMain, {server.Entry()}}});
        EXPECT_EQ(session.ConnectServer(-1, -1), c.result);
        // The expected value is one inner list without names, not an empty outer list. The check
        // at the end of the test has the same shape with the address filled in.
        EXPECT_EQ(session.GetUnreachableServers(), std::vector<std::vector<std::string>>{{}});
        if (c.result != kLoginOk) {
            EXPECT_EQ(session.GetLoginErrorText(c.result), c.text);
        }
    }
    // A server that did not answer is named instead, under the usual text.
    CNetNova session({}, QuickProbing());
    const std::string nobody = "127.0.0.1:" + std::to_string(RefusedPort());
    session.SetServerList({{"G", kServerGroupMain, {nobody}}});
    EXPECT_EQ(session.ConnectServer(-1, -1), kLoginNoConnection);
    EXPECT_EQ(session.GetUnreachableServers(), std::vector<std::vector<std::string>>{{nobody}});
    EXPECT_EQ(session.GetLoginErrorText(kLoginNoConnection), W("Невозможно установить соединение с сервером."));
}

// An advertised entry reads address|group|reserve flag. "other:5|M|0" joins the existing group M
// after its own server, while "new:1911|N|1" names an unknown group, which is appended as a
// reserve.
TEST(ServerChoice, AdvertisedServersAndAvailableGroup)
{
    ScriptedOrionServer down(PlainServer("LOGIN OK\n", HelloAnswer("d", 0, "0")));
    // The usable server ends the wait: its list is the one surely read.
    ScriptedOrionServer up(PlainServer("LOGIN OK\n", HelloAnswer("u", 3, "", "new:1911|N|1,other:5|M|0")));
    CNetNova session({}, QuickProbing());
    session.SetServerList({{"M", kServerGroupMain, {down.Entry()}}, {"U", kServerGroupMain, {up.Entry()}}});
    // The result is a group index: M at 0 reports itself unavailable, so U at 1 is found. Its
    // availability line is empty, which counts as available.
    EXPECT_EQ(session.FindAvailableServer(), 1);
    session.LoadServerList();
    const std::vector<SServerGroup> expected = {{"M", kServerGroupMain, {down.Entry(), "other:5"}},
                                                {"U", kServerGroupMain, {up.Entry()}},
                                                {"N", kServerGroupReserve, {"new:1911"}}};
    EXPECT_EQ(session.GetServerList(), expected);
}

}  // namespace

// JSON requests and the stored-settings request over a logged-in session: the
// bounded wait for "system_info", a late answer that still pairs with its own
// command, reply handlers, texts that do not parse (nothing sent).
#include <gtest/gtest.h>

#include <atomic>

#include "terminal/core/JsonDocs.h"
#include "terminal/core/NetNova.h"
#include "tests/terminal/core/OrionTestPeer.h"
#include "tests/terminal/core/ScriptedOrionServer.h"

using namespace kestra;
using namespace kestra::test;
using namespace std::chrono_literals;

namespace {

class NetJson : public ::testing::Test {
protected:
    void Login(ScriptedOrionServer& server, std::chrono::milliseconds bound = 2000ms)
    {
        SessionOptions options;
        options.startWorker = false;
        options.timings.answer = bound;
        session = std::make_unique<CNetNova>(SessionServices{}, options);
        session->SetUser("u", "p");
        ASSERT_EQ(session->Login(server.Entry()), kLoginOk);
    }
    // The JSON document of a "j" command payload.
    static Json::Value Document(const std::string& payload)
    {
        const std::size_t lf = payload.find('\n');
        const std::size_t n = std::stoul(payload.substr(1, lf - 1));
        return *ParseJsonText(payload.substr(lf + 1, n));
    }
    std::unique_ptr<CNetNova> session;
};

TEST_F(NetJson, SystemInfoWaitIsBoundedAndTheLateAnswerStillPairs)
{
    std::atomic<bool> release{false};
    ScriptedOrionServer server([&](int, const std::string& payload) {
        if (auto reply = HelloOrLogin(payload)) return *reply;
        if (payload.starts_with("j")) {
            WaitFor([&] { return release.load(); });
            return Reply::Answer("j{\"late\":1}");
        }
        return Reply::Answer("OKK");
    });
    Login(server, 100ms);
    EXPECT_FALSE(session->SendSystemInfo(nullptr));
    release = true;
    auto poll = std::make_shared<CNetCmd>(netcmd::kPoll);
    ASSERT_TRUE(session->SendAndWait(poll, 5000ms));
    ASSERT_NE(poll->GetAnswer(), nullptr);
    EXPECT_EQ(poll->GetAnswer()->View(), "OKK");
    EXPECT_EQ(session->PendingCount(), 0u);
    const auto json = server.Commands('j');
    ASSERT_EQ(json.size(), 1u);
    const Json::Value info = Document(json[0]);
    EXPECT_EQ(info["msg"].asString(), "system_info");
    for (const char* member : {"os", "theme", "memory_mb", "num_displays", "resolution", "mac_addr", "dotnet"})
        EXPECT_TRUE(info.isMember(member)) << member;
}

TEST_F(NetJson, RequestsAndHandlers)
{
    ScriptedOrionServer server([](int, const std::string& payload) {
        if (auto reply = HelloOrLogin(payload)) return *reply;
        if (payload.starts_with("j"))
            return Reply::Answer("j{\"echo\":" + std::to_string(Document(payload)["n"].asInt()) + "}");
        return Reply::Answer("OKK");
    });
    Login(server);
    Json::Value request;
    request["msg"] = "get";
    request["n"] = 7;
    const JsonAnswer answer = session->RequestJson(request, 5000ms);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ((*answer)["echo"].asInt(), 7);

    std::atomic<int> echoed{0};
    const auto task = session->RequestJsonAsync(
        request, [&](JsonAnswer a) { echoed = a ? (*a)["echo"].asInt() : -1; }, 5000ms);
    ASSERT_NE(task, nullptr);
    ASSERT_TRUE(WaitFor([&] { return echoed.load() != 0; }));
    EXPECT_EQ(echoed.load(), 7);

    // A text that does not parse sends nothing.
    const std::size_t sent = server.Commands('j').size();
    EXPECT_EQ(session->ParseJson("{'msg': 'get'", nullptr, 1000ms), std::nullopt);
    const auto parsed = session->ParseJson("{\"msg\":\"get\",\"n\":3}", nullptr, 1000ms);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, nullptr);  // no handler: no task
    ASSERT_TRUE(WaitFor([&] { return server.Commands('j').size() == sent + 1; }));
    EXPECT_EQ(Document(server.Commands('j').back())["n"].asInt(), 3);
}

TEST_F(NetJson, StoredSettingsAnswerOrNothingWithinTheBound)
{
    ScriptedOrionServer server([](int, const std::string& payload) {
        if (auto reply = HelloOrLogin(payload)) return *reply;
        if (payload == "gmine") return Reply::Answer("[Startup]\ncfg=2\n");
        return Reply::Silent();
    });
    Login(server, 100ms);
    EXPECT_EQ(session->RequestStoredSettings("mine"), "[Startup]\ncfg=2\n");
    EXPECT_EQ(session->RequestStoredSettings("other"), std::nullopt);
}

}  // namespace

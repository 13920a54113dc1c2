// JSON requests and the stored-settings request over a logged-in session: the
// bounded wait for "system_info", a late answer that still pairs with its own
// command, reply handlers, texts that do not parse (nothing sent), and the
// heap of a session that goes on asking.
#include <gtest/gtest.h>
#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <vector>

#include "terminal/core/JsonDocs.h"
#include "terminal/core/NetNova.h"
#include "testing/LoopbackServer.h"
#include "tests/terminal/core/OrionTestPeer.h"
#include "tests/terminal/core/ScriptedOrionServer.h"

// The sanitizers keep the program's memory in their own allocator, which
// glibc's figures do not see. g++ names its sanitizer builds with macros,
// clang through __has_feature.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define KESTRA_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KESTRA_TEST_SANITIZED 1
#endif
#ifdef KESTRA_TEST_SANITIZED
// The sanitizer runtimes' count of the bytes the program holds (declared
// here: g++ ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

using namespace kestra;
using namespace kestra::test;
using namespace std::chrono_literals;

namespace {

// The answer bound of the tests that wait it out: long enough that a login
// and an answered request on a loaded machine stay within it, short enough
// that the silent request's wait costs little.
constexpr auto kShortBound = 1000ms;

class NetJson : public ::testing::Test {
protected:
    void Login(const std::string& entry, std::chrono::milliseconds bound = 2000ms)
    {
        SessionOptions options;
        options.startWorker = false;
        options.timings.answer = bound;
        session = std::make_unique<CNetNova>(SessionServices{}, options);
        session->SetUser("u", "p");
        ASSERT_EQ(session->Login(entry), kLoginOk);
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

// Bytes of the heap in use by the whole process.
std::size_t HeapInUse()
{
#ifdef KESTRA_TEST_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A "j" answer carrying its byte count.
std::string Counted(const std::string& document) { return "j" + std::to_string(document.size()) + "\n" + document; }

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
    Login(server.Entry(), kShortBound);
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
    Login(server.Entry());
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
    Login(server.Entry(), kShortBound);
    EXPECT_EQ(session->RequestStoredSettings("mine"), "[Startup]\ncfg=2\n");
    EXPECT_EQ(session->RequestStoredSettings("other"), std::nullopt);
}

// The terminal asks for the SMS tables, the update check and its other JSON
// commands for as long as it runs: the answers, whatever their shape, leave
// nothing behind once their requests are done. Counted by answers, not timed:
// the heap in use after 300 answers and after 1,800 differs by less than the
// smallest thing a session could keep per answer (the answer's document alone
// is larger than 16 bytes an answer).
TEST_F(NetJson, HeapStaysLevelOverManyAnswers)
{
    std::string nested;
    for (int depth = 0; depth < 200; ++depth)
        nested += "[{\"n\":";
    nested += "1";
    for (int depth = 0; depth < 200; ++depth)
        nested += "}]";
    const std::vector<std::string> answers = {
        Counted("{\"tables\":[{\"table\":\"SMS_PHONES\",\"data\":\"PHONE\\n+79001234567\\n\"},"
                "{\"table\":\"SMS_ALERTS\",\"data\":\"TYPE\\tSECCODE\\n0\\tSBER\\n\"}]}"),
        "j{\"data\":\"DATE\\tTEXT\\n\"}",                 // the document on the first line
        Counted("/* a comment */ {\"result\":[1,2,],}"),  // the reader's ordinary rules
        Counted(nested),
        "j{\"unfinished\":[1,",    // does not parse: an empty answer
        "j9999 x\n{\"short\":1}",  // a count past the frame: an empty answer
        "OKK",                     // no JSON at all: an empty answer
    };
    std::atomic<std::size_t> served{0};
    kestra::testing::LoopbackFunctionServer server([&](int fd) {
        PeerFrameReader reader(fd);
        std::string payload;
        while (reader.Next(payload)) {
            std::string reply = "OKK";
            if (auto usual = HelloOrLogin(payload))
                reply = usual->payload;
            else if (payload.starts_with("j"))
                reply = answers[served++ % answers.size()];
            if (!SendFrame(fd, reply)) return;
        }
    });
    server.Start();
    Login("127.0.0.1:" + std::to_string(server.Port()));

    const Json::Value tablesRequest =
        *ParseJsonText(R"({"msg":"get","tables":[{"table":"SMS_PHONES"},{"table":"SMS_ALERTS"}]})");
    // Half waited for, half with a reply handler, as the windows ask.
    const auto exchange = [&](int count) {
        for (int i = 0; i < count; ++i) {
            if (i % 2 == 0) {
                session->RequestJson(tablesRequest, 5000ms);
                continue;
            }
            std::atomic<bool> replied{false};
            const auto task = session->RequestJsonAsync(
                tablesRequest, [&](JsonAnswer) { replied = true; }, 5000ms);
            ASSERT_NE(task, nullptr);
            ASSERT_TRUE(WaitFor([&] { return replied.load() && task->GetState() == TaskState::Done; }));
        }
    };
    constexpr int kAnswers = 300;
    exchange(kAnswers);
    const std::size_t after = HeapInUse();
    exchange(5 * kAnswers);
    const std::size_t afterSixTimes = HeapInUse();
    EXPECT_EQ(served.load(), 6u * kAnswers);
    EXPECT_EQ(session->PendingCount(), 0u);
    EXPECT_LT(static_cast<long long>(afterSixTimes) - static_cast<long long>(after), 16LL * 5 * kAnswers)
        << "after " << kAnswers << " answers: " << after << " bytes; after " << 6 * kAnswers << ": " << afterSixTimes;
}

}  // namespace

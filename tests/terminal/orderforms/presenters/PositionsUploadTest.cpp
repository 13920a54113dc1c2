// The positions upload: the command texts of each step, the progress texts,
// and the worker's states as the server's answers lead it, with a scripted
// server in place of the session.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/PositionsUpload.h"

namespace kestra::orderforms {
namespace {

using Args = std::vector<std::string>;

TEST(PositionsUpload, CommandArguments)
{
    struct Case {
        Args args;
        Args golden;
    };
    const Case cases[] = {
        {UploadLoadArgs(false, {"A^SUR^EQTV^1", "B^SUR^EUSD^2"}), {"t", "A^SUR^EQTV^1", "B^SUR^EUSD^2"}},
        {UploadLoadArgs(true, {"L1"}), {"dt", "L1"}},
        {UploadLoadArgs(false, {}), {"t"}},
        {UploadProgressArgs(false, "17"), {"p17"}},
        {UploadProgressArgs(true, "17"), {"dp17"}},
        {UploadApplyArgs(false, true, "17"), {"ac17"}},
        {UploadApplyArgs(false, false, "17"), {"a 17"}},
        {UploadApplyArgs(true, true, "17"), {"dac17"}},
        {UploadApplyProgressArgs(false, "17"), {"s17"}},
        {UploadApplyProgressArgs(true, "17"), {"ds17"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.args, c.golden);
    EXPECT_EQ(UploadTableName(false, "17"), "tmpMembersPositions_17");
    EXPECT_EQ(UploadTableName(true, "17"), "FO_tmp_limits_17");
}

TEST(PositionsUpload, ProgressTexts)
{
    EXPECT_EQ(std::string({UploadSpinner(0), UploadSpinner(1), UploadSpinner(2), UploadSpinner(3), UploadSpinner(4),
                           UploadSpinner(5)}),
              "-\\|/--");
    struct Case {
        int state;
        std::optional<std::string> golden;
    };
    const Case cases[] = {
        {kUploadLoading, W("| Идёт загрузка данных во временную таблицу (2 из 5)")},
        {kUploadLoaded, W("Загрузка данных во временную таблицу завешена (2 из 5)")},
        {kUploadApplying, W("| Идёт загрузка данных 40%")},
        {kUploadApplied, W("Загрузка данных завешена (2 из 5)")},
        {kUploadChoosing, std::nullopt},
        {kUploadRejected, std::nullopt},
        {kUploadFailed, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadProgressText(c.state, '|', 2, 5, 40), c.golden) << c.state;
}

// Answers each command with the next scripted answer (nullopt: no answer);
// an empty script blocks until stopping is asked for.
class ScriptedServer : public IUploadCommands {
public:
    std::optional<std::string> SendAndWait(Args args, UploadStop& stop) override
    {
        std::optional<std::string> answer;
        {
            std::lock_guard lock(mutex_);
            sent.push_back(args);
            if (script.empty()) {
                blocked = true;
                changed_.notify_all();
            } else {
                answer = script.front();
                script.pop_front();
                return answer;
            }
        }
        while (!stop.WaitFor(std::chrono::milliseconds(10))) {}
        return std::nullopt;
    }
    bool WaitBlocked()
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return blocked; });
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::optional<std::string>> script;
    std::vector<Args> sent;
    bool blocked = false;
};

// The states the worker ended in, as the form hears of them.
struct Ends {
    void operator()(int state)
    {
        std::lock_guard lock(mutex);
        states.push_back(state);
        changed.notify_all();
    }
    int WaitForEnd(std::size_t n)
    {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return states.size() >= n; });
        return states.size() >= n ? states[n - 1] : -100;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<int> states;
};

struct UploadRun : ::testing::Test {
    ScriptedServer server;
    Ends ends;
    std::unique_ptr<PositionsUpload> upload = std::make_unique<PositionsUpload>(
        server, [this](int s) { ends(s); }, std::chrono::milliseconds(0));
};

TEST_F(UploadRun, LoadingEndsByTheProgressAnswers)
{
    struct Case {
        std::vector<std::string> lines;
        std::deque<std::optional<std::string>> script;  // after the load's table id
        int state;
        int loaded;
    };
    const Case cases[] = {
        {{"a", "b", "c"}, {"1", "3"}, kUploadLoaded, 3},
        {{"a", "b", "c"}, {"5"}, kUploadLoaded, 3},  // more than the file: the file's count
        {{}, {"0"}, kUploadLoaded, 0},               // empty file: done at the first answer
        {{"a"}, {"0", "-1"}, kUploadRejected, 0},
        {{"a"}, {"-2"}, kUploadFailed, 0},
        {{"a"}, {std::nullopt, "1"}, kUploadLoaded, 1},  // no answer: asked again
    };
    for (const Case& c : cases) {
        ScriptedServer fresh;
        Ends heard;
        PositionsUpload run(
            fresh, [&](int s) { heard(s); }, std::chrono::milliseconds(0));
        fresh.script = c.script;
        fresh.script.push_front("42");
        ASSERT_TRUE(run.StartLoading(c.lines));
        EXPECT_EQ(heard.WaitForEnd(1), c.state);
        EXPECT_EQ(run.State(), c.state);
        EXPECT_EQ(run.Loaded(), c.loaded);
        EXPECT_EQ(run.TableId(), "42");
        EXPECT_EQ(fresh.sent.front(), UploadLoadArgs(false, c.lines));
        EXPECT_EQ(fresh.sent.back(), Args{"p42"});
    }
}

TEST_F(UploadRun, LoadIsSentAgainUntilAnswered)
{
    server.script = {std::nullopt, std::nullopt, "7", "1"};
    upload->SetLimitsMode(true);
    ASSERT_TRUE(upload->StartLoading({"x"}));
    EXPECT_EQ(ends.WaitForEnd(1), kUploadLoaded);
    EXPECT_EQ(server.sent, (std::vector<Args>{{"dt", "x"}, {"dt", "x"}, {"dt", "x"}, {"dp7"}}));
}

TEST_F(UploadRun, ApplyingWalksToApplied)
{
    server.script = {"9", "2", "OKK", "40", std::nullopt, "100"};
    ASSERT_TRUE(upload->StartLoading({"a", "b"}));
    ASSERT_EQ(ends.WaitForEnd(1), kUploadLoaded);
    EXPECT_FALSE(upload->StartLoading({"a"}));  // only from the file choice
    ASSERT_TRUE(upload->StartApplying(false));
    EXPECT_EQ(ends.WaitForEnd(2), kUploadApplied);
    EXPECT_EQ(upload->Percent(), 100);
    EXPECT_EQ(server.sent, (std::vector<Args>{{"t", "a", "b"}, {"p9"}, {"a 9"}, {"s9"}, {"s9"}, {"s9"}}));
}

// A table loaded as limits is applied as limits, whatever the form's mode
// became meanwhile: a run keeps the mode it was started in.
TEST_F(UploadRun, TheApplyKeepsTheModeOfTheLoad)
{
    server.script = {"9", "1", "OKK", "100"};
    upload->SetLimitsMode(true);
    ASSERT_TRUE(upload->StartLoading({"a"}));
    ASSERT_EQ(ends.WaitForEnd(1), kUploadLoaded);
    upload->SetLimitsMode(false);
    ASSERT_TRUE(upload->StartApplying(false));
    EXPECT_EQ(ends.WaitForEnd(2), kUploadApplied);
    ASSERT_EQ(server.sent.size(), 4u);
    EXPECT_EQ(server.sent[2], UploadApplyArgs(true, false, "9"));
    EXPECT_EQ(server.sent[3], UploadApplyProgressArgs(true, "9"));
}

TEST_F(UploadRun, ApplyFailureEndsFailed)
{
    server.script = {"9", "1", "OKK", "10", "-3"};
    ASSERT_TRUE(upload->StartLoading({"a"}));
    ASSERT_EQ(ends.WaitForEnd(1), kUploadLoaded);
    ASSERT_TRUE(upload->StartApplying(true));
    EXPECT_EQ(ends.WaitForEnd(2), kUploadFailed);
    EXPECT_EQ(server.sent[2], Args{"ac9"});
}

// Destroying the upload while the server keeps the load unanswered returns,
// and the form hears nothing more.
TEST_F(UploadRun, DestroyedWhileTheServerIsSilent)
{
    ASSERT_TRUE(upload->StartLoading({"a"}));
    ASSERT_TRUE(server.WaitBlocked());
    EXPECT_TRUE(upload->Running());
    upload.reset();
    EXPECT_TRUE(ends.states.empty());
}

// The same while the server keeps the apply unanswered: the form heard of
// the load's end and of nothing after it.
TEST_F(UploadRun, DestroyedWhileTheApplyIsUnanswered)
{
    server.script = {"9", "1"};
    ASSERT_TRUE(upload->StartLoading({"a"}));
    ASSERT_EQ(ends.WaitForEnd(1), kUploadLoaded);
    ASSERT_TRUE(upload->StartApplying(false));
    ASSERT_TRUE(server.WaitBlocked());
    EXPECT_TRUE(upload->Running());
    upload.reset();
    std::lock_guard lock(ends.mutex);
    EXPECT_EQ(ends.states, std::vector<int>{kUploadLoaded});
}

}  // namespace
}  // namespace kestra::orderforms

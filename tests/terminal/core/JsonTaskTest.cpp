/*
 * Drives blocking and asynchronous JSON requests with doubles for the session and the UI thread,
 * so a test decides when an answer arrives and when posted work runs. A request leaves its reply
 * slot in FakeSession, and Answer completes the oldest slot, which releases whoever waits on it.
 * For an asynchronous request the handler then goes to FakeUi and stays queued until RunAll.
 * WaitSent and WaitPosted order the threads, so a test must pass them before it relies on another
 * thread's step. The crash report test uses the same session double with real files.
 */
#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <thread>

#include <json/value.h>

#include "terminal/core/JsonDocs.h"
#include "terminal/core/JsonTask.h"
#include "tests/common/TestSupport.h"

namespace kestra {
namespace {

using namespace std::chrono_literals;

// A session double: commands stay pending in order, each answer completes
// the oldest one (answers carry no identifier).
class FakeSession : public JsonCommandSender {
public:
    // SendJsonCommand reads this under the lock but tests set it without, so change it only while
    // no other thread can be sending.
    bool connected = true;
    bool SendJsonCommand(const Json::Value& document, std::shared_ptr<JsonReplySlot> slot) override
    {
        std::lock_guard lock(mutex_);
        // A refused command is not recorded and its slot is never completed, so the sender has to
        // act on false instead of waiting.
        if (!connected) return false;
        sent_.push_back(document);
        pending_.push_back(std::move(slot));
        cv_.notify_all();
        return true;
    }
    // Needs a pending command, since front on an empty deque is undefined: call WaitSent first
    // when another thread sends. The slot is completed after the lock is released, so code that
    // runs on completion can send again without blocking on mutex_.
    void Answer(JsonAnswer answer)
    {
        std::shared_ptr<JsonReplySlot> slot;
        {
            std::lock_guard lock(mutex_);
            slot = pending_.front();
            pending_.pop_front();
        }
        slot->Complete(std::move(answer));
    }
    // Counts commands sent since the start, answered or not, so a second request is awaited with 2
    // even when the first is already finished.
    void WaitSent(std::size_t n)
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return sent_.size() >= n; });
    }
    std::size_t Pending()
    {
        std::lock_guard lock(mutex_);
        return pending_.size();
    }
    std::vector<Json::Value> Sent()
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<Json::Value> sent_;
    std::deque<std::shared_ptr<JsonReplySlot>> pending_;
};

// The UI thread double: posted work queues until the test runs it.
class FakeUi : public UiExecutor {
public:
    void Post(std::function<void()> work) override
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
        cv_.notify_all();
    }
    // Counts work still queued; RunAll empties the queue, so the count starts again from zero
    // after it.
    void WaitPosted(std::size_t n)
    {
        std::unique_lock lock(mutex_);
        cv_.wait(lock, [&] { return queue_.size() >= n; });
    }
    std::size_t Posted()
    {
        std::lock_guard lock(mutex_);
        return queue_.size();
    }
    // The queue is swapped out under the lock and run without it, so work may post more work. What
    // it posts waits for the next RunAll.
    void RunAll()
    {
        std::deque<std::function<void()>> work;
        {
            std::lock_guard lock(mutex_);
            work.swap(queue_);
        }
        for (auto& w : work)
            w();
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
};

// An answer is a shared pointer to a document; a null one means that no answer came.
JsonAnswer Doc(const char* name)
{
    auto v = std::make_shared<Json::Value>(Json::objectValue);
    (*v)["name"] = name;
    return v;
}

Json::Value Request(const char* msg)
{
    Json::Value v(Json::objectValue);
    v["msg"] = msg;
    return v;
}

// Spins without a time limit, so call it only when each waiter has a reason to end: an answer, a
// timeout or a cancel.
void WaitUntilNoWaiters(JsonRequester& requester)
{
    while (requester.PendingWaiters() != 0)
        std::this_thread::yield();
}

TEST(RequestJson, ReturnsTheAnswer)
{
    FakeSession session;
    // RequestJson blocks its caller until the slot is completed, so the answer has to come from a
    // second thread.
    std::thread server([&] {
        session.WaitSent(1);
        session.Answer(Doc("A"));
    });
    const JsonAnswer answer = RequestJson(session, Request("q"));
    server.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ((*answer)["name"].asString(), "A");
}

TEST(RequestJson, LateAnswerKeepsThePairing)
{
    FakeSession session;
    // Nobody answers, so the wait ends after 1 ms, but the slot must stay in the queue. If it were
    // removed, the late answer A would complete the second request.
    EXPECT_EQ(RequestJson(session, Request("first"), 1ms), nullptr);
    EXPECT_EQ(session.Pending(), 1u);  // still waiting for its own answer

    JsonAnswer second;
    std::thread client([&] { second = RequestJson(session, Request("second")); });
    // The first command counts too, so 2 means the second request has its slot queued behind the
    // abandoned one. A then goes to the first slot and B to the second.
    session.WaitSent(2);
    session.Answer(Doc("A"));  // the late answer of the first request
    session.Answer(Doc("B"));
    client.join();
    ASSERT_TRUE(second);
    EXPECT_EQ((*second)["name"].asString(), "B");
}

TEST(RequestJson, NoAnswerOrNotSentGivesNothing)
{
    FakeSession session;
    std::thread server([&] {
        session.WaitSent(1);
        session.Answer(nullptr);  // connection ended
    });
    EXPECT_EQ(RequestJson(session, Request("q")), nullptr);
    server.join();
    // No thread is left to answer, so this call returns only because a failed send ends the
    // request at once.
    session.connected = false;
    EXPECT_EQ(RequestJson(session, Request("q")), nullptr);
}

TEST(JsonRequester, WithoutHandlerNoTaskAndNoThread)
{
    FakeSession session;
    FakeUi ui;
    JsonRequester requester(session, ui);
    // The command is still sent; without a handler there is just nothing to wait for, hence no
    // task and no waiter.
    EXPECT_EQ(requester.RequestJsonAsync(Request("q"), nullptr, kJsonNoLimit), nullptr);
    EXPECT_EQ(requester.PendingWaiters(), 0u);
    EXPECT_EQ(session.Sent().size(), 1u);
    session.Answer(Doc("A"));  // completes the command; nobody is told
    EXPECT_EQ(ui.Posted(), 0u);
}

TEST(JsonRequester, HandlerRunsOnTheUiContextWithTheAnswer)
{
    FakeSession session;
    FakeUi ui;
    JsonRequester requester(session, ui);
    std::vector<std::string> replies;
    const auto task = requester.RequestJsonAsync(
        Request("q"), [&](JsonAnswer a) { replies.push_back(a ? (*a)["name"].asString() : "<none>"); }, kJsonNoLimit);
    ASSERT_TRUE(task);
    session.Answer(Doc("A"));
    ui.WaitPosted(1);
    EXPECT_TRUE(replies.empty());  // not before the UI thread runs it
    // The answer is in, but the task stays Queued until the UI thread runs the posted work.
    EXPECT_EQ(task->GetState(), TaskState::Queued);
    ui.RunAll();
    EXPECT_EQ(replies, std::vector<std::string>{"A"});
    EXPECT_EQ(task->GetState(), TaskState::Done);
    EXPECT_FALSE(task->Run());  // at most once
    EXPECT_EQ(replies.size(), 1u);
}

TEST(JsonRequester, CancelledHandlerNeverRuns)
{
    FakeSession session;
    FakeUi ui;
    JsonRequester requester(session, ui);
    int calls = 0;
    // Cancelled while waiting: the waiter ends, the late answer is dropped.
    const auto early = requester.RequestJsonAsync(
        Request("a"), [&](JsonAnswer) { ++calls; }, kJsonNoLimit);
    // The wait has no time limit, so the cancel itself must wake the waiter, or the next line
    // would spin forever. The slot stays in the session, where it takes answer A and keeps B for
    // the second request.
    early->Cancel();
    WaitUntilNoWaiters(requester);
    session.Answer(Doc("A"));
    // Cancelled after being posted, before the UI thread got to it.
    const auto late = requester.RequestJsonAsync(
        Request("b"), [&](JsonAnswer) { ++calls; }, kJsonNoLimit);
    session.Answer(Doc("B"));
    ui.WaitPosted(1);
    // The posted work is not taken out of the queue. RunAll still calls it, and the task's
    // cancelled state has to hold the handler back.
    late->Cancel();
    ui.RunAll();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(early->GetState(), TaskState::Cancelled);
    EXPECT_EQ(late->GetState(), TaskState::Cancelled);
    EXPECT_EQ(session.Pending(), 0u);
}

TEST(JsonRequester, NoAnswerGivesTheHandlerAnEmptyAnswer)
{
    FakeSession session;
    FakeUi ui;
    JsonRequester requester(session, ui);
    std::vector<bool> gotAnswer;
    auto handler = [&](JsonAnswer a) { gotAnswer.push_back(a != nullptr); };
    // The connection ends.
    requester.RequestJsonAsync(Request("a"), handler, kJsonNoLimit);
    session.Answer(nullptr);
    // The wait ends first; the late answer does not call the handler again.
    requester.RequestJsonAsync(Request("b"), handler, 1ms);
    // Not sent at all.
    session.connected = false;
    requester.RequestJsonAsync(Request("c"), handler, kJsonNoLimit);
    // One post is due for each request: the ended connection, the 1 ms timeout and the refused
    // send.
    ui.WaitPosted(3);
    ui.RunAll();
    // Only the timed-out request still has a slot here: the first was answered and the third was
    // never queued. Its late answer must not add a fourth call.
    session.Answer(Doc("late"));
    WaitUntilNoWaiters(requester);
    ui.RunAll();
    EXPECT_EQ(gotAnswer, (std::vector<bool>{false, false, false}));
}

// A UI context that runs the work at once on the posting thread.
class InlineUi : public UiExecutor {
public:
    void Post(std::function<void()> work) override { work(); }
};

TEST(JsonRequester, AHandlerRunAtOnceMayMakeAnotherRequest)
{
    FakeSession session;
    InlineUi ui;
    JsonRequester requester(session, ui);
    std::promise<std::string> second;
    requester.RequestJsonAsync(
        Request("first"),
        [&](JsonAnswer) {
            // The waiting thread runs this: it holds none of the requester's locks.
            requester.RequestJsonAsync(
                Request("second"), [&](JsonAnswer a) { second.set_value(a ? (*a)["name"].asString() : "<none>"); },
                kJsonNoLimit);
        },
        kJsonNoLimit);
    session.Answer(Doc("A"));
    // The second request is sent from the waiting thread inside the handler, so B may be given
    // only once that command is queued.
    session.WaitSent(2);
    session.Answer(Doc("B"));
    auto reply = second.get_future();
    // The limit turns a deadlock in the nested request into a failed assertion here instead of an
    // endless wait.
    ASSERT_EQ(reply.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(reply.get(), "B");
}

TEST(JsonRequester, EndingTheRequesterWakesItsWaiters)
{
    FakeSession session;
    FakeUi ui;
    int calls = 0;
    {
        // The inner scope destroys the requester while its request has neither an answer nor a
        // time limit, so the destructor has to end the wait itself, without posting the handler.
        JsonRequester requester(session, ui);
        requester.RequestJsonAsync(
            Request("a"), [&](JsonAnswer) { ++calls; }, kJsonNoLimit);
    }
    EXPECT_EQ(ui.Posted(), 0u);
    EXPECT_EQ(calls, 0);
}

TEST(CrashReport, SendsTheDumpOnOneLineAndDeletesIt)
{
    test::TempDir dir;
    struct Case {
        std::string bytes;
        std::string dump;
    };
    // Base64 turns each started group of three bytes into four characters: 4 bytes give 8, with ==
    // as padding, and 100 bytes give (100 + 2) / 3 * 4 = 136. The last case leaves its text empty
    // and is checked by length and line breaks; 136 characters is long enough for an encoder that
    // wraps lines to show it.
    const Case cases[] = {{"", ""}, {"\x01\x02\x03\x04", "AQIDBA=="}, {std::string(100, '\xFF'), {}}};
    for (const Case& c : cases) {
        FakeSession session;
        test::WriteFile(dir / "broker_crash_1.dmp", c.bytes);
        std::thread server([&] {
            session.WaitSent(1);
            session.Answer(Doc("ok"));
        });
        EXPECT_TRUE(SendCrashReport(session, dir / "broker_crash_1.dmp", true));
        server.join();
        ASSERT_EQ(session.Sent().size(), 1u);
        const Json::Value doc = session.Sent()[0];
        EXPECT_EQ(doc["msg"].asString(), "crash_report");
        const std::string dump = doc["dump"].asString();
        // An empty expected dump is a real expectation only when the input is empty too.
        if (!c.dump.empty() || c.bytes.empty()) {
            EXPECT_EQ(dump, c.dump);
        }
        EXPECT_EQ(dump.size(), (c.bytes.size() + 2) / 3 * 4);
        EXPECT_EQ(dump.find_first_of("\r\n"), std::string::npos);
        // One line of JSON between the count line and the final line feed.
        const std::string request = FormatJsonRequest(doc);
        // The first line feed ends the count line, so the second one found must be the last byte
        // of the request.
        EXPECT_EQ(request.find('\n', request.find('\n') + 1), request.size() - 1);
        EXPECT_FALSE(std::filesystem::exists(dir / "broker_crash_1.dmp"));
    }
    FakeSession session;
    test::WriteFile(dir / "kept.dmp", "x");
    std::thread server([&] {
        session.WaitSent(1);
        session.Answer(nullptr);
    });
    // The call succeeds even though the connection ended without an answer: what counts here is
    // that the command was sent. The false argument keeps the file.
    EXPECT_TRUE(SendCrashReport(session, dir / "kept.dmp", false));
    server.join();
    EXPECT_TRUE(std::filesystem::exists(dir / "kept.dmp"));
    // A missing file is refused before anything is sent, so the session still holds just the one
    // command from before.
    EXPECT_FALSE(SendCrashReport(session, dir / "missing.dmp", true));
    EXPECT_EQ(session.Sent().size(), 1u);
}

}  // namespace
}  // namespace kestra

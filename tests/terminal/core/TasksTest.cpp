/*
 * These tests fix the life of a Task, the sharing of SmartPtr, the call through a BoundHandler and
 * the quote replacement. A task goes from New, perhaps through Queued, to Running and ends as
 * Done, Cancelled or Failed; Run reports whether the work was completed and refuses a task that
 * has ended. A small task that counts its executions shows whether Run really reached the work.
 * Ownership is followed by the use count and by counting destructions.
 */
#include "terminal/core/Tasks.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <thread>

#include "terminal/core/Handler.h"
#include "terminal/core/SmartPtr.h"

using namespace kestra;

namespace {

// The flags choose how Execute ends: normally, cancelled from inside, or by an exception.
class CountingTask : public Task {
public:
    std::atomic<int> executed{0};
    bool cancelSelf = false;
    bool fail = false;

protected:
    void Execute() override
    {
        // Counted first, so a run that cancels itself or throws is counted too.
        ++executed;
        if (cancelSelf) Cancel();
        if (fail) throw std::runtime_error("task failed");
    }
};

}  // namespace

TEST(Task, RunsOnceAndEndsDone)
{
    CountingTask task;
    EXPECT_EQ(task.GetState(), TaskState::New);
    EXPECT_TRUE(task.Run());
    EXPECT_EQ(task.GetState(), TaskState::Done);
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.executed, 1);
}

TEST(Task, SelfCancelReturnsFalseAndStaysCancelled)
{
    CountingTask task;
    task.cancelSelf = true;
    EXPECT_FALSE(task.Run());
    // Run must not overwrite the state set during Execute with Done.
    EXPECT_EQ(task.GetState(), TaskState::Cancelled);
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.executed, 1);
}

TEST(Task, ThrowingExecuteFailsAndPropagates)
{
    CountingTask task;
    task.fail = true;
    EXPECT_THROW(task.Run(), std::runtime_error);
    // The state is Failed by the time the caller catches the exception, so the task cannot be run
    // again.
    EXPECT_EQ(task.GetState(), TaskState::Failed);
    EXPECT_FALSE(task.Run());
    EXPECT_EQ(task.executed, 1);
}

TEST(Task, StateRulesOfCancelAndMarkQueued)
{
    struct Case {
        TaskState before;
        TaskState afterCancel;
        TaskState afterMarkQueued;
        bool runs;
    };
    // Cancel works on a task that has not ended, even a running one. MarkQueued changes just a New
    // task, and Run starts from New or Queued alone, so queueing a task again does no harm.
    const Case cases[] = {
        {TaskState::New, TaskState::Cancelled, TaskState::Queued, true},
        {TaskState::Queued, TaskState::Cancelled, TaskState::Queued, true},
        {TaskState::Running, TaskState::Cancelled, TaskState::Running, false},
        {TaskState::Done, TaskState::Done, TaskState::Done, false},
        {TaskState::Cancelled, TaskState::Cancelled, TaskState::Cancelled, false},
        {TaskState::Failed, TaskState::Failed, TaskState::Failed, false},
    };
    // Each row needs two fresh tasks because Cancel and MarkQueued both start from the same state
    // and may change it.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.before));
        CountingTask cancelled;
        cancelled.SetState(c.before);
        cancelled.Cancel();
        EXPECT_EQ(cancelled.GetState(), c.afterCancel);
        EXPECT_FALSE(cancelled.Run());
        EXPECT_EQ(cancelled.executed, 0);

        CountingTask queued;
        queued.SetState(c.before);
        queued.MarkQueued();
        EXPECT_EQ(queued.GetState(), c.afterMarkQueued);
        EXPECT_EQ(queued.Run(), c.runs);
        EXPECT_EQ(queued.executed, c.runs ? 1 : 0);
    }
}

TEST(SmartPtr, CopiesShareOneCountAndTheLastReleaseDestroys)
{
    // Static because a local struct cannot use the function's ordinary variables. It keeps its
    // value between runs of the test, hence the reset below.
    static std::atomic<int> destroyed{0};
    struct Tracked : Task {
        ~Tracked() override { ++destroyed; }
        void Execute() override {}
    };
    destroyed = 0;
    SmartPtr<Task> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.UseCount(), 0);

    SmartPtr<Tracked> p(new Tracked);
    SmartPtr<Task> base = p;  // shares the count across the conversion
    EXPECT_EQ(p.UseCount(), 2);
    // The copy raises the count to 3 and its release on the other thread brings it back to 2. The
    // join comes before the count is read, so the release is finished by then.
    std::thread other([copy = base]() mutable { copy.Release(); });
    other.join();
    EXPECT_EQ(base.UseCount(), 2);
    p.Release();
    EXPECT_EQ(destroyed, 0);
    // base holds the last share, so replacing it with an empty pointer destroys the object through
    // the Task type, and the derived destructor must still run.
    base = SmartPtr<Task>();
    EXPECT_EQ(destroyed, 1);
}

TEST(BoundHandler, CallsTheBoundMemberWithTheArgument)
{
    struct Dialog {
        std::string got;
        void OnReply(SmartPtr<std::string> reply) { got = *reply; }
    };
    Dialog dialog;
    BoundHandler<Dialog, SmartPtr<std::string>> bound(&dialog, &Dialog::OnReply);
    // The call goes through the base type, so the caller knows the argument type but nothing of
    // Dialog.
    Handler<SmartPtr<std::string>>& handler = bound;
    handler.Invoke(SmartPtr<std::string>::Make("{\"ok\":1}"));
    EXPECT_EQ(dialog.got, "{\"ok\":1}");
}

TEST(SingleToDoubleQuotes, ReplacesEveryApostrophe)
{
    // Two apostrophes in a row become an empty string in double quotes; spaces and other
    // characters stay as they are.
    EXPECT_EQ(SingleToDoubleQuotes("{'a':'b c','d':''}"), "{\"a\":\"b c\",\"d\":\"\"}");
    EXPECT_EQ(SingleToDoubleQuotes(""), "");
    EXPECT_EQ(SingleToDoubleQuotes("no quotes"), "no quotes");
}

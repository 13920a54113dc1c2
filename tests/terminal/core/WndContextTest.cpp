#include "terminal/core/WndContext.h"

#include <atomic>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/ThreadMessageLoop.h"

using namespace kestra;
using kestra::platform::Message;
using kestra::platform::MessageTarget;

namespace {

// A target that only counts what was posted; the test delivers by hand.
class CountingTarget final : public MessageTarget {
public:
    bool Post(Message message) override
    {
        ids.push_back(message.id);
        return true;
    }
    bool IsOwningThread() const override { return owning; }
    std::vector<unsigned> ids;
    bool owning = false;
};

class RecordingTask : public Task {
public:
    explicit RecordingTask(std::vector<int>* log = nullptr, int id = 0) : log_(log), id_(id) {}
    std::atomic<int> executed{0};
    std::thread::id ranOn;
    bool fail = false;

protected:
    void Execute() override
    {
        ++executed;
        ranOn = std::this_thread::get_id();
        if (log_) log_->push_back(id_);
        if (fail) throw std::runtime_error("failed");
    }

private:
    std::vector<int>* log_;
    int id_;
};

std::vector<SmartPtr<RecordingTask>> MakeTasks(int n, std::vector<int>* log)
{
    std::vector<SmartPtr<RecordingTask>> tasks;
    for (int i = 0; i < n; ++i)
        tasks.push_back(SmartPtr<RecordingTask>(new RecordingTask(log, i)));
    return tasks;
}

}  // namespace

TEST(WndContext, PostQueuesAndPostsTheContextMessage)
{
    CountingTarget target;
    WndContext context(target);
    EXPECT_EQ(context.message(), 0x500u);
    auto task = SmartPtr<RecordingTask>(new RecordingTask);
    context.Post(task);
    EXPECT_EQ(task->GetState(), TaskState::Queued);
    EXPECT_EQ(task->executed, 0);
    ASSERT_EQ(target.ids, std::vector<unsigned>{0x500u});
}

TEST(WndContext, FiveTasksTakeTwoDeliveriesThreeThenTwo)
{
    CountingTarget target;
    WndContext context(target, platform::WM_USER + 7);
    std::vector<int> order;
    auto tasks = MakeTasks(5, &order);
    for (auto& t : tasks)
        context.Post(t);
    ASSERT_EQ(target.ids.size(), 5u);

    context.OnMessage();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(target.ids.size(), 6u) << "re-posted while tasks remain";
    EXPECT_EQ(target.ids.back(), platform::WM_USER + 7);

    context.OnMessage();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(target.ids.size(), 6u) << "no re-post once the queue is empty";
    for (auto& t : tasks) {
        EXPECT_EQ(t->GetState(), TaskState::Done);
        EXPECT_EQ(t.UseCount(), 1) << "the queue released its copy";
    }
}

TEST(WndContext, CancelledTasksDoNotCountAgainstTheLimit)
{
    CountingTarget target;
    WndContext context(target);
    std::vector<int> order;
    auto cancelled = MakeTasks(10, nullptr);
    for (auto& t : cancelled) {
        context.Post(t);
        t->Cancel();
    }
    auto live = MakeTasks(3, &order);
    for (auto& t : live)
        context.Post(t);
    const auto posted = target.ids.size();

    context.OnMessage();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(context.QueuedCount(), 0u);
    EXPECT_EQ(target.ids.size(), posted);
    for (auto& t : cancelled) {
        EXPECT_EQ(t->executed, 0);
        EXPECT_EQ(t->GetState(), TaskState::Cancelled);
    }
}

TEST(WndContext, DestroyCancelsAndReleasesQueuedTasks)
{
    CountingTarget target;
    auto tasks = MakeTasks(2, nullptr);
    {
        WndContext context(target);
        for (auto& t : tasks)
            context.Post(t);
        EXPECT_EQ(tasks[0].UseCount(), 2);
    }
    for (auto& t : tasks) {
        EXPECT_EQ(t->GetState(), TaskState::Cancelled);
        EXPECT_EQ(t->executed, 0);
        EXPECT_EQ(t.UseCount(), 1);
    }
}

TEST(WndContext, SendOnTheOwningThreadRunsTheQueueBeforeReturning)
{
    CountingTarget target;
    target.owning = true;
    WndContext context(target);
    std::vector<int> order;
    auto tasks = MakeTasks(2, &order);
    context.Post(tasks[0]);
    context.Send(tasks[1]);
    EXPECT_EQ(order, (std::vector<int>{0, 1}));
    EXPECT_EQ(target.ids.size(), 1u) << "Send itself posts nothing";
}

TEST(WndContext, ATaskThatThrowsLeavesTheRestQueuedAndPosted)
{
    CountingTarget target;
    WndContext context(target);
    std::vector<int> order;
    auto tasks = MakeTasks(3, &order);
    tasks[0]->fail = true;
    for (auto& t : tasks)
        context.Post(t);
    const auto posted = target.ids.size();
    EXPECT_THROW(context.OnMessage(), std::runtime_error);
    EXPECT_EQ(tasks[0]->GetState(), TaskState::Failed);
    EXPECT_EQ(context.QueuedCount(), 2u);
    EXPECT_EQ(target.ids.size(), posted + 1);
    context.OnMessage();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(WndContext, SendFromAnotherThreadReturnsAfterTheOwnerRanTheTask)
{
    std::unique_ptr<platform::ThreadMessageLoop> loop;
    std::unique_ptr<WndContext> context;
    std::atomic<bool> ready{false};
    std::thread owner([&] {
        loop = std::make_unique<platform::ThreadMessageLoop>();
        context = std::make_unique<WndContext>(*loop);
        loop->SetHandler(context->message(), [&](Message&) { context->OnMessage(); });
        ready = true;
        loop->Run();
        loop->SetHandler(context->message(), nullptr);
        context.reset();
    });
    while (!ready)
        std::this_thread::yield();

    auto first = SmartPtr<RecordingTask>(new RecordingTask);
    auto second = SmartPtr<RecordingTask>(new RecordingTask);
    context->Post(first);
    context->Send(second);
    EXPECT_EQ(second->GetState(), TaskState::Done);
    EXPECT_EQ(first->GetState(), TaskState::Done);
    EXPECT_NE(second->ranOn, std::this_thread::get_id());
    loop->Quit();
    owner.join();
}

// The UI thread's task queue runs on a window's message sink: tasks posted
// from workers run on the window's thread, at most three per delivery.
#include "platform/ui/MessageSink.h"
#include "terminal/core/WndContext.h"
#include "tests/platform/ui/UiTestSupport.h"

#include <QWidget>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

using kestra::SmartPtr;
using kestra::Task;
using kestra::WndContext;

// Posts seven numbered tasks from a worker and lets the window's thread run them through the sink.
// Each task writes down its number and the thread it ran on, and the handler measures how far the
// log grew during each delivery. The handler is set before the worker starts, and the worker is
// joined before the event loop first runs.
class RecordingTask : public Task {
public:
    RecordingTask(std::vector<int>& log, int n, std::thread::id& seen) : log_(log), n_(n), seen_(seen) {}

protected:
    void Execute() override
    {
        log_.push_back(n_);
        seen_ = std::this_thread::get_id();
    }

private:
    // The log and the thread id belong to the test and must outlive every task posted.
    std::vector<int>& log_;
    int n_;
    std::thread::id& seen_;
};

TEST(WndContextOnQt, WorkerTasksRunOnTheWindowThreadThreeAtATime)
{
    QWidget window;
    auto* sink = new kestra::ui::MessageSink(&window);
    auto target = sink->Target();
    WndContext context(*target);
    int deliveries = 0;
    std::vector<int> log;
    std::vector<std::size_t> ranPerDelivery;
    sink->On(context.message(), [&](kestra::platform::Message&) {
        ++deliveries;
        const auto before = log.size();
        context.OnMessage();
        ranPerDelivery.push_back(log.size() - before);
    });

    std::thread::id seen;
    std::thread worker([&] {
        for (int i = 0; i < 7; ++i)
            context.Post(SmartPtr<Task>(new RecordingTask(log, i, seen)));
    });
    worker.join();
    ASSERT_TRUE(kestra::ui::test::WaitFor([&] { return log.size() == 7; }));
    EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(seen, std::this_thread::get_id());
    for (auto n : ranPerDelivery)
        EXPECT_LE(n, 3u);
    // Seven tasks at no more than three each need at least three deliveries, as 3 + 3 + 1; a
    // delivery that finds less to do is allowed.
    EXPECT_GE(deliveries, 3);
}

}  // namespace

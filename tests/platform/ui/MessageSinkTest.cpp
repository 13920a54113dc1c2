/*
 * Checks how messages travel from any thread to a window's handlers, and how timers report by id.
 * A worker posts through the shared target taken from the sink; the handler for that number then
 * runs on the window's thread. Payloads count themselves in an atomic shared with the test, which
 * shows that each is freed, whether it was delivered, left pending or refused.
 */
#include <gtest/gtest.h>

#include "platform/ui/MessageSink.h"
#include "platform/ui/TimerHost.h"
#include "platform/ui/WinIds.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QWidget>
#include <atomic>
#include <memory>
#include <thread>

namespace kestra::ui {
namespace {

using namespace std::chrono_literals;

// Raises the count when made and lowers it when destroyed, so a count of zero means no payload
// leaked. The count must outlive every payload that refers to it.
struct Counted : platform::MessagePayload {
    explicit Counted(std::atomic<int>& alive, int v = 0) : alive(alive), value(v) { ++alive; }
    ~Counted() override { --alive; }
    std::atomic<int>& alive;
    int value;
};

Message Make(unsigned id, std::atomic<int>& alive, int value = 0)
{
    Message m;
    m.id = id;
    m.wparam = static_cast<std::uintptr_t>(value);
    m.payload = std::make_unique<Counted>(alive, value);
    return m;
}

TEST(MessageSink, MessagePostedFromWorkerArrivesInOrderOnTheWindowThread)
{
    QWidget window;
    // Created with the window as its parent and not deleted here: it goes when the window goes.
    auto* sink = new MessageSink(&window);
    std::atomic<int> alive{0};
    std::vector<int> seen;
    std::vector<std::thread::id> threads;
    sink->On(WM_USER + 13, [&](Message& m) {
        seen.push_back(static_cast<Counted&>(*m.payload).value);
        threads.push_back(std::this_thread::get_id());
    });
    auto target = sink->Target();
    EXPECT_TRUE(target->IsOwningThread());

    // Starts as the wrong answer, so the check passes only if the worker has really asked.
    bool workerSawOwner = true;
    std::thread worker([&] {
        workerSawOwner = target->IsOwningThread();
        for (int i = 0; i < 100; ++i)
            ASSERT_TRUE(target->Post(Make(WM_USER + 13, alive, i)));
    });
    // Joining before the wait means that all the posts are made while this thread is still
    // blocked.
    worker.join();
    EXPECT_FALSE(workerSawOwner);
    ASSERT_TRUE(test::WaitFor([&] { return seen.size() == 100; }));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], i);
    for (auto id : threads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_EQ(alive.load(), 0) << "delivered payloads are freed after their handler";
}

TEST(MessageSink, MessagesToADestroyedWindowAreRefusedAndFreed)
{
    // The count and the target are declared outside the block because both are used after the
    // window is gone.
    std::atomic<int> alive{0};
    std::shared_ptr<platform::MessageTarget> target;
    int delivered = 0;
    {
        QWidget window;
        auto* sink = new MessageSink(&window);
        sink->On(WM_USER + 102, [&](Message&) { ++delivered; });
        target = sink->Target();
        // Queued but never delivered: the window goes first.
        ASSERT_TRUE(target->Post(Make(WM_USER + 102, alive)));
        ASSERT_TRUE(target->Post(Make(WM_USER + 102, alive)));
        EXPECT_EQ(alive.load(), 2);
    }
    EXPECT_EQ(alive.load(), 0) << "pending payloads freed with the window";

    std::thread worker([&] { EXPECT_FALSE(target->Post(Make(WM_USER + 102, alive))); });
    worker.join();
    EXPECT_EQ(alive.load(), 0) << "a refused post frees its payload";
    // Gives a message still queued for the dead window its chance to arrive before the count is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(delivered, 0);
}

TEST(MessageSink, WorkersPostingWhileTheWindowCloses)
{
    std::atomic<int> alive{0};
    std::atomic<bool> stop{false};
    auto window = std::make_unique<QWidget>();
    auto* sink = new MessageSink(window.get());
    sink->On(WM_USER + 14, [](Message&) {});
    auto target = sink->Target();
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w)
        workers.emplace_back([&] {
            // The result of Post is ignored because it turns false once the window is gone.
            while (!stop)
                target->Post(Make(WM_USER + 14, alive));
        });
    // The condition is never true, so this is a plain pause of 20 ms in which the workers get
    // going.
    test::WaitFor([] { return false; }, 20ms);
    // The stop flag is set after the window is destroyed, so posts can fall before, during and
    // after its destruction.
    window.reset();
    stop = true;
    for (auto& t : workers)
        t.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(alive.load(), 0);
}

TEST(MessageSink, UnhandledNumbersGoToTheCatchAllHandler)
{
    MessageSink sink;
    std::vector<unsigned> other;
    sink.OnOther([&](Message& m) { other.push_back(m.id); });
    int specific = 0;
    sink.On(WM_USER + 1, [&](Message&) { ++specific; });
    Message a;
    a.id = WM_USER + 1;
    Message b;
    b.id = WM_USER + 2;
    // Send runs the handler before it returns: the checks below follow with no event processing
    // between.
    sink.Send(a);
    sink.Send(b);
    EXPECT_EQ(specific, 1);
    EXPECT_EQ(other, std::vector<unsigned>{WM_USER + 2});
}

TEST(TimerHost, TimersFireByIdUntilKilled)
{
    std::vector<unsigned> fired;
    TimerHost timers([&](unsigned id) { fired.push_back(id); });
    timers.SetTimer(100, 1ms);
    // Two firings from one SetTimer show that the timer repeats.
    ASSERT_TRUE(test::WaitFor([&] { return fired.size() >= 2; }));
    EXPECT_EQ(fired.front(), 100u);
    EXPECT_TRUE(timers.KillTimer(100));
    EXPECT_FALSE(timers.KillTimer(100));
    EXPECT_FALSE(timers.IsRunning(100));
    // Cleared after the kill, so an entry found after the pause could only come from a late
    // firing.
    fired.clear();
    test::WaitFor([] { return false; }, 20ms);
    EXPECT_TRUE(fired.empty());
}

}  // namespace
}  // namespace kestra::ui

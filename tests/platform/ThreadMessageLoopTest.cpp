/*
 * Checks a message queue owned by one thread. Post appends from whichever thread calls it, and Run
 * or RunFor delivers on the owner, to the handler set for the message's id or else to the common
 * dispatch. Quit takes its place in the queue: messages ahead of it are still delivered, those
 * behind it are dropped. A message owns its payload, so dropping one frees the other.
 */
#include "platform/ThreadMessageLoop.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace kestra::platform;
using namespace std::chrono_literals;

namespace {

Message Make(unsigned id, std::uintptr_t wparam = 0)
{
    Message m;
    m.id = id;
    m.wparam = wparam;
    return m;
}

// Counts live payloads, so a leak shows as a count above zero.
struct CountedPayload : MessagePayload {
    explicit CountedPayload(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
    ~CountedPayload() override { --alive_; }
    std::atomic<int>& alive_;
};

}  // namespace

TEST(ThreadMessageLoop, DeliversPostsFromOtherThreadsInOrderToTheirHandlers)
{
    ThreadMessageLoop loop;
    std::vector<std::pair<unsigned, std::uintptr_t>> seen;
    std::thread::id deliveredOn;
    loop.SetHandler(WM_USER + 2, [&](Message& m) {
        seen.emplace_back(m.id, m.wparam);
        deliveredOn = std::this_thread::get_id();
        EXPECT_TRUE(loop.IsOwningThread());
    });
    loop.SetDispatch([&](Message& m) { seen.emplace_back(m.id, m.wparam); });

    std::thread poster([&] {
        EXPECT_FALSE(loop.IsOwningThread());
        // Even numbers go to the handler, odd ones to the dispatch. Both write to one list, which
        // shows that order holds across the two routes and that no message is delivered twice.
        for (std::uintptr_t i = 0; i < 100; ++i)
            EXPECT_TRUE(loop.Post(Make(i % 2 ? WM_USER + 3 : WM_USER + 2, i)));
        loop.Quit(7);
    });
    EXPECT_EQ(loop.Run(), 7);
    poster.join();

    ASSERT_EQ(seen.size(), 100u);
    for (std::uintptr_t i = 0; i < 100; ++i) {
        EXPECT_EQ(seen[i].first, i % 2 ? WM_USER + 3 : WM_USER + 2);
        EXPECT_EQ(seen[i].second, i);
    }
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(ThreadMessageLoop, AfterQuitPostsAreRefusedAndTheirPayloadsFreed)
{
    std::atomic<int> alive{0};
    ThreadMessageLoop loop;
    int delivered = 0;
    loop.SetDispatch([&](Message&) { ++delivered; });
    Message first = Make(WM_USER + 1);
    first.payload = std::make_unique<CountedPayload>(alive);
    loop.Post(std::move(first));
    loop.Quit();
    Message behind = Make(WM_USER + 1);
    behind.payload = std::make_unique<CountedPayload>(alive);
    loop.Post(std::move(behind));
    // Nothing is freed at posting: both payloads wait in the queue, even the one behind the quit.
    EXPECT_EQ(alive.load(), 2);

    EXPECT_EQ(loop.Run(), 0);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(alive.load(), 0) << "the message behind the quit was dropped with its payload";

    Message late = Make(WM_USER + 1);
    late.payload = std::make_unique<CountedPayload>(alive);
    EXPECT_FALSE(loop.Post(std::move(late)));
    EXPECT_EQ(alive.load(), 0);
    // False tells that the loop has quit.
    EXPECT_FALSE(loop.RunFor(0ms));
}

TEST(ThreadMessageLoop, RunForWaitsForAMessageAndARemovedHandlerGetsNothing)
{
    ThreadMessageLoop loop;
    int handled = 0;
    loop.SetHandler(WM_USER + 5, [&](Message&) { ++handled; });
    // True with nothing delivered: the result says the loop goes on, not that a message came, so
    // the wait below watches the count.
    EXPECT_TRUE(loop.RunFor(0ms));
    EXPECT_EQ(handled, 0);
    std::thread poster([&] { loop.Post(Make(WM_USER + 5)); });
    while (handled == 0)
        ASSERT_TRUE(loop.RunFor(1000ms));
    poster.join();
    // A null handler removes the entry. With no dispatch set either, the next message is taken
    // from the queue and has no effect.
    loop.SetHandler(WM_USER + 5, nullptr);
    loop.Post(Make(WM_USER + 5));
    EXPECT_TRUE(loop.RunFor(0ms));
    EXPECT_EQ(handled, 1);
}

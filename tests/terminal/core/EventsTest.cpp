/*
 * Checks how the auto-reset and manual-reset events release waiting threads and how long a signal
 * lasts. Three threads block in an untimed wait and add to an atomic counter once released, while
 * the test thread signals and watches the counter. Waits of 0ms probe the state without blocking,
 * but on an auto-reset event a successful probe also uses up the signal. Every started thread has
 * to be released and joined before its event and counter go out of scope.
 */
#include "terminal/core/Events.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace kestra;
using namespace std::chrono_literals;

namespace {

// Polls until the condition holds (bounded so a broken build fails, not hangs).
template <class F>
bool Eventually(F condition)
{
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::yield();
    }
    return true;
}

// The threads keep references to the caller's event and counter, so the caller must join them
// before either is destroyed.
std::vector<std::thread> StartWaiters(Event& event, std::atomic<int>& released)
{
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            event.Wait();
            ++released;
        });
    return waiters;
}

}  // namespace

TEST(Events, NotSignalledAtFirst)
{
    AutoResetEvent autoEvent;
    ManualResetEvent manualEvent;
    EXPECT_FALSE(autoEvent.Wait(1ms));
    EXPECT_FALSE(manualEvent.Wait(1ms));
}

TEST(AutoResetEvent, EachSignalReleasesExactlyOneWaiter)
{
    AutoResetEvent event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters = StartWaiters(event, released);
    for (int expected = 1; expected <= 3; ++expected) {
        event.Set();
        // Waiting for the count before the next Set matters: two signals with no release between
        // them merge into one, which would leave a waiter blocked and the join below hanging.
        ASSERT_TRUE(Eventually([&] { return released.load() == expected; }));
        // The signal was used up by that one waiter.
        EXPECT_FALSE(event.Wait(0ms));
        EXPECT_EQ(released.load(), expected);
    }
    for (auto& t : waiters)
        t.join();
}

TEST(AutoResetEvent, SignalBeforeWaitIsKeptForOneWait)
{
    AutoResetEvent event;
    event.Set();
    // A second Set on an event already signalled adds nothing, so only the first of the two waits
    // below succeeds.
    event.Set();
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_FALSE(event.Wait(0ms));
    event.Set();
    event.Reset();
    EXPECT_FALSE(event.Wait(0ms));
}

TEST(ManualResetEvent, ReleasesAllWaitersAndStaysSetUntilReset)
{
    ManualResetEvent event;
    std::atomic<int> released{0};
    std::vector<std::thread> waiters = StartWaiters(event, released);
    // Some threads may not have reached their wait yet; the signal stays set, so late ones pass as
    // well.
    event.Set();
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released.load(), 3);
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_TRUE(event.Wait(0ms));
    event.Reset();
    EXPECT_FALSE(event.Wait(0ms));
}

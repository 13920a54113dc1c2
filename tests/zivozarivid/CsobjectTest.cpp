/*
 * Checks a scoped guard over a critical section and a first-in, first-out queue of pointers that
 * grows and shrinks in blocks. The queue tests push small integers cast to pointers, which nothing
 * dereferences, so each popped value shows its own place in the order. Numbering starts at 1
 * because a null from pop means there was nothing to take. Most cases also check block_count, and
 * the last suite sets one pushing thread against one popping thread.
 */
#include "zivozarivid/Csobject.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace kestra::zivozarivid {
namespace {

void* P(std::uintptr_t n) { return reinterpret_cast<void*>(n); }
std::uintptr_t N(void* p) { return reinterpret_cast<std::uintptr_t>(p); }

// Whether another thread can enter the section now.
bool FreeForOthers(TCriticalSection& cs)
{
    // The attempt has to come from another thread: the section is re-entrant, so its holder would
    // get in anyway. The async policy forces that thread, where a deferred call would run inside
    // get() on the caller's own.
    return std::async(std::launch::async,
                      [&] {
                          const bool got = cs.try_lock();
                          // Released on the thread that took it, so the probe leaves the section
                          // as it found it.
                          if (got) cs.unlock();
                          return got;
                      })
        .get();
}

TEST(TCSObjTest, HoldsTheSectionForItsScope)
{
    TCriticalSection cs;
    {
        TCSObj guard(&cs);
        TCSObj nested(&cs);  // the section is re-entrant on its thread
        EXPECT_FALSE(FreeForOthers(cs));
    }
    EXPECT_TRUE(FreeForOthers(cs));
}

TEST(TCSObjTest, NoSectionDoesNothing)
{
    TCSObj guard(nullptr);
    SUCCEED();
}

TEST(VoidQueueTest, NewQueuePopsNull)
{
    void_queue q(20);
    EXPECT_EQ(q.pop(), nullptr);
    EXPECT_EQ(q.block_count(), 1u);
}

TEST(VoidQueueTest, TwentyOnePushesOpenASecondBlockThatOutlivesTheFirst)
{
    void_queue q(20);
    for (std::uintptr_t i = 1; i <= 20; ++i)
        q.push(P(i));
    EXPECT_EQ(q.block_count(), 1u);
    q.push(P(21));
    EXPECT_EQ(q.block_count(), 2u);
    for (std::uintptr_t i = 1; i <= 20; ++i)
        ASSERT_EQ(N(q.pop()), i);
    EXPECT_EQ(q.block_count(), 2u);  // the first block goes when the next pop finds it drained
    EXPECT_EQ(N(q.pop()), 21u);
    EXPECT_EQ(q.block_count(), 1u);
    EXPECT_EQ(q.pop(), nullptr);
    EXPECT_EQ(q.block_count(), 1u);
}

TEST(VoidQueueTest, PushThenPopLeavesOneEmptyBlock)
{
    void_queue q(20);
    q.push(P(7));
    EXPECT_EQ(N(q.pop()), 7u);
    EXPECT_EQ(q.pop(), nullptr);
    EXPECT_EQ(q.block_count(), 1u);
}

TEST(VoidQueueTest, AlternatingPushesAndPopsStayInOneBlock)
{
    void_queue q(20);
    for (std::uintptr_t i = 1; i <= 1000; ++i) {
        // A thousand pointers pass through 20 slots, so popped slots must be reused; without that
        // the 21st push would open a second block.
        q.push(P(i));
        ASSERT_EQ(N(q.pop()), i);
        ASSERT_EQ(q.block_count(), 1u);
    }
    // Filling the ring to the brim and draining it, round after round, wraps in place.
    for (std::uintptr_t round = 0; round < 5; ++round) {
        for (std::uintptr_t i = 1; i <= 20; ++i)
            q.push(P(i));
        for (std::uintptr_t i = 1; i <= 20; ++i)
            ASSERT_EQ(N(q.pop()), i);
        ASSERT_EQ(q.block_count(), 1u);
    }
}

TEST(VoidQueueTest, NullIsNotQueued)
{
    void_queue q(20);
    // Were the null stored, the first pop would return it, which a caller cannot tell from an
    // empty queue.
    q.push(nullptr);
    q.push(P(3));
    EXPECT_EQ(N(q.pop()), 3u);
    EXPECT_EQ(q.pop(), nullptr);
}

// Steps: a positive count pushes that many, a negative count pops that many.
struct BoundaryRow {
    int blockSize;
    // No step may pop more than is queued at that moment, since the null returned would fail the
    // comparison.
    std::vector<int> steps;
};

class VoidQueueBoundaryTest : public ::testing::TestWithParam<BoundaryRow> {};

TEST_P(VoidQueueBoundaryTest, KeepsOrderAcrossBlocks)
{
    void_queue q(GetParam().blockSize);
    // Both hold the last number used, so pushed - popped is what is still queued.
    std::uintptr_t pushed = 0, popped = 0;
    for (int step : GetParam().steps) {
        for (int i = 0; i < step; ++i)
            q.push(P(++pushed));
        for (int i = 0; i < -step; ++i)
            ASSERT_EQ(N(q.pop()), ++popped);
    }
    while (popped < pushed)
        ASSERT_EQ(N(q.pop()), ++popped);
    EXPECT_EQ(q.pop(), nullptr);
    EXPECT_EQ(q.block_count(), 1u);
}

// The first row pushes 1..5, pops 1 and 2, pushes 6..8 and pops 3..8, ending empty. The second
// pushes 17 in all and pops 4, leaving 13 for the final drain loop.
INSTANTIATE_TEST_SUITE_P(Sequences, VoidQueueBoundaryTest,
                         ::testing::Values(BoundaryRow{1, {5, -2, 3, -6}}, BoundaryRow{2, {7, -1, 1, -3, 9}},
                                           BoundaryRow{3, {3, -3, 4, -1, 6, -8}},
                                           BoundaryRow{20, {41, -20, 19, -1, 1, -39}}, BoundaryRow{20, {60, -60, 60}}),
                         [](const auto& info) { return "Row" + std::to_string(info.index); });

// One producer and one consumer, no lock: every pointer arrives once, in order.
class VoidQueueSpscTest : public ::testing::TestWithParam<int> {};

TEST_P(VoidQueueSpscTest, MovesEveryPointerInOrder)
{
    constexpr std::uintptr_t kCount = 1'000'000;
    void_queue q(GetParam());
    std::thread producer([&] {
        for (std::uintptr_t i = 1; i <= kCount; ++i)
            q.push(P(i));
    });
    std::uintptr_t expected = 1;
    bool inOrder = true;
    while (expected <= kCount) {
        void* p = q.pop();
        // Null here means only that the producer is behind, so the loop ends by count and not on
        // null.
        if (!p) {
            std::this_thread::yield();
            continue;
        }
        // The result is gathered instead of asserted: an early return would destroy a joinable
        // thread, which terminates the process.
        inOrder = inOrder && N(p) == expected;
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(q.pop(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, VoidQueueSpscTest, ::testing::Values(1, 2, 20));

}  // namespace
}  // namespace kestra::zivozarivid

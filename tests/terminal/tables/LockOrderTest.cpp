// The tables' lock order as a checked rule: a thread that waits for a server
// table's rows lock while it holds a reference set's is stopped at that site.
#include <gtest/gtest.h>

#include <mutex>
#include <utility>
#include <vector>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/LockOrder.h"
#include "terminal/tables/ReferenceHold.h"

namespace kestra::tables {
namespace {

// Each entry is the rank held and the rank wanted, in the order reported. It is a global because
// the handler is a plain function with no fixture to reach.
std::vector<std::pair<LockRank, LockRank>> g_violations;

// Only notes the pair and returns, so the thread goes on to take the lock and the test can look at
// what was reported.
void Record(LockRank held, LockRank wanted) { g_violations.emplace_back(held, wanted); }

// Gives two sets the server table's rank and two the reference set's, leaves one unranked, and
// puts Record in place of the current violation handler for the length of a test.
class LockOrderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skip leaves SetUp at once, but GoogleTest still calls TearDown, which therefore asks
        // Checked() again and does not install the null previous_.
        if (!lockorder::Checked()) GTEST_SKIP() << "built without KESTRA_CHECK_LOCK_ORDER";
        g_violations.clear();
        previous_ = lockorder::SetViolationHandler(&Record);
        server_.GetRowsLock().SetRank(LockRank::ServerTable);
        otherServer_.GetRowsLock().SetRank(LockRank::ServerTable);
        reference_.GetRowsLock().SetRank(LockRank::ReferenceSet);
        otherReference_.GetRowsLock().SetRank(LockRank::ReferenceSet);
    }
    void TearDown() override
    {
        if (lockorder::Checked()) lockorder::SetViolationHandler(previous_);
    }

    CTRowSet server_, otherServer_, reference_, otherReference_, unranked_;
    lockorder::ViolationHandler previous_ = nullptr;
};

TEST_F(LockOrderTest, AServerTableBeforeAReferenceSetIsTheOrder)
{
    {
        std::lock_guard a(server_.GetRowsLock());
        std::lock_guard b(otherServer_.GetRowsLock());
        std::lock_guard c(reference_.GetRowsLock());
        std::lock_guard d(otherReference_.GetRowsLock());
        // A lock that was given no rank may come last without a report.
        std::lock_guard e(unranked_.GetRowsLock());
    }
    EXPECT_TRUE(g_violations.empty());
}

TEST_F(LockOrderTest, AServerTableTakenUnderAReferenceSetIsStopped)
{
    {
        std::lock_guard ref(reference_.GetRowsLock());
        // The reference set's lock is still held here, so the pair recorded is held ReferenceSet,
        // wanted ServerTable.
        std::lock_guard table(server_.GetRowsLock());
    }
    ASSERT_EQ(g_violations.size(), 1u);
    EXPECT_EQ(g_violations[0].first, LockRank::ReferenceSet);
    EXPECT_EQ(g_violations[0].second, LockRank::ServerTable);
}

TEST_F(LockOrderTest, TakingAgainALockAlreadyHeldWaitsForNothing)
{
    {
        std::lock_guard table(server_.GetRowsLock());
        std::lock_guard ref(reference_.GetRowsLock());
        // By rank this is a server table under a reference set, but the thread already owns the
        // lock and cannot block on it.
        std::lock_guard again(server_.GetRowsLock());
    }
    EXPECT_TRUE(g_violations.empty());
}

TEST_F(LockOrderTest, LettingGoEndsTheRuleForWhatFollows)
{
    {
        std::unique_lock ref(reference_.GetRowsLock());
        ref.unlock();
        std::lock_guard table(server_.GetRowsLock());
    }
    {
        std::lock_guard ref(reference_.GetRowsLock());
        ASSERT_TRUE(reference_.GetRowsLock().try_lock());  // re-entered
        // This undoes only the inner hold; the guard lets go of the outer one at the end of the
        // block. The server table's lock after it must then raise no report.
        reference_.GetRowsLock().unlock();
    }
    std::lock_guard table(server_.GetRowsLock());
    EXPECT_TRUE(g_violations.empty());
}

// The reference sets' hold comes before every rows lock: a reader takes it
// first, again at will; taking it under a rows lock is stopped, the shared
// side as the reload's.
TEST_F(LockOrderTest, TheReferenceHoldComesBeforeEveryRowsLock)
{
    ReferenceHold hold;
    {
        const ReferenceReading reading(hold, true);
        std::lock_guard table(server_.GetRowsLock());
        std::lock_guard ref(reference_.GetRowsLock());
        // Taken under two rows locks, yet allowed, because this thread has been in the hold since
        // before them.
        const ReferenceReading again(hold, true);
    }
    {
        std::lock_guard reload(hold);
        std::lock_guard ref(reference_.GetRowsLock());
    }
    EXPECT_TRUE(g_violations.empty());
    {
        std::lock_guard table(server_.GetRowsLock());
        const ReferenceReading reading(hold, true);
    }
    {
        std::lock_guard ref(reference_.GetRowsLock());
        std::lock_guard reload(hold);
    }
    // One report from each of the last two blocks: the reader's shared side first, then the
    // reload's exclusive side.
    ASSERT_EQ(g_violations.size(), 2u);
    EXPECT_EQ(g_violations[0], std::make_pair(LockRank::ServerTable, LockRank::ReferenceHold));
    EXPECT_EQ(g_violations[1], std::make_pair(LockRank::ReferenceSet, LockRank::ReferenceHold));
}

}  // namespace
}  // namespace kestra::tables

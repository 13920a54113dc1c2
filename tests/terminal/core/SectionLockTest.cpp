/*
 * Checks that CSectionLock enters its recursive mutex at most once and leaves it only while it
 * holds it, using a second thread as the observer.
 */
#include "terminal/core/SectionLock.h"

#include <future>
#include <gtest/gtest.h>

namespace {

// True when another thread can take the section right now.
bool FreeForOthers(std::recursive_mutex& m)
{
    // The owner of a recursive mutex can lock it again, so try_lock on the test's own thread would
    // succeed even while it is held. std::launch::async forces another thread.
    return std::async(std::launch::async,
                      [&] {
                          bool got = m.try_lock();
                          if (got) m.unlock();
                          return got;
                      })
        .get();
}

TEST(SectionLock, UnlockThenRelockWithinOneScope)
{
    std::recursive_mutex section;
    {
        CSectionLock lock(section);
        EXPECT_TRUE(lock.IsHeld());
        EXPECT_FALSE(FreeForOthers(section));
        lock.Unlock();
        EXPECT_FALSE(lock.IsHeld());
        EXPECT_TRUE(FreeForOthers(section));
        lock.Unlock();  // not held: nothing to leave
        lock.Lock();
        lock.Lock();  // held: not entered twice
        EXPECT_FALSE(FreeForOthers(section));
    }
    // Had the second Lock() entered again, the destructor's single leave would keep the mutex
    // taken here.
    EXPECT_TRUE(FreeForOthers(section));
}

TEST(SectionLock, DestructorLeavesOnlyWhenHeld)
{
    std::recursive_mutex section;
    {
        CSectionLock lock(section);
        lock.Unlock();
    }
    EXPECT_TRUE(FreeForOthers(section));
}

TEST(SectionLock, HolderMayEnterAgain)
{
    std::recursive_mutex section;
    CSectionLock outer(section);
    {
        CSectionLock inner(section);
        EXPECT_TRUE(inner.IsHeld());
    }
    EXPECT_FALSE(FreeForOthers(section));
}

}  // namespace

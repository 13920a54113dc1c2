/*
 * Tests the lock that guards a table's rows, first alone and then under a merge. The second test
 * reads rows in one thread while another merges blocks into them, and counts the rows it finds
 * half written.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/FairRecursiveMutex.h"
#include "terminal/tables/TableMerge.h"
#include "terminal/tables/UpdateBlock.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

TEST(FairRecursiveMutexTest, ReentersAndExcludesOthers)
{
    FairRecursiveMutex mutex;
    mutex.lock();
    EXPECT_TRUE(mutex.try_lock());
    bool other = true;
    // Tried from another thread, because the owner's own try_lock would succeed. The join comes
    // before the result is read.
    std::thread([&] { other = mutex.try_lock(); }).join();
    EXPECT_FALSE(other);
    mutex.unlock();
    std::thread([&] { other = mutex.try_lock(); }).join();
    EXPECT_FALSE(other);  // still held once
    mutex.unlock();
    std::thread([&] {
        other = mutex.try_lock();
        // Only the thread that took the lock may give it back, so this happens before the thread
        // ends.
        if (other) mutex.unlock();
    }).join();
    EXPECT_TRUE(other);
}

TEST(FairRecursiveMutexTest, ReaderSeesWholeRowsWhileABlockMergesInSlices)
{
    CTRowSet rows;
    rows.GetHeader().AddColumn("A", 6, kKindInteger, 0);
    rows.GetHeader().AddColumn("B", 6, kKindInteger, -1);
    TableMerge merge(rows, "T");
    merge.SetClearBeforeUpdate(false);
    std::string text;
    for (int i = 0; i < 200; ++i) {
        const std::string n = std::to_string(i);
        // Both cells of a row get the same number, as in k5^5^5, so a row whose cells differ was
        // read in the middle of a merge.
        text.append("k").append(n).append("^").append(n).append("^").append(n).append("\n");
    }
    text += "\x01\n1\n";
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            std::lock_guard lock(rows.GetRowsLock());
            rows.ForEachRow([&](const CTRow& row) {
                if (row.GetText(0) != row.GetText(1)) ++torn;
            });
        }
    });
    for (int round = 0; round < 20; ++round) {
        CAutoBuffer buffer;
        buffer.Append(text);
        UpdateBlock block;
        ReadUpdateBlock(buffer, block);
        merge.Apply(&block, {.resetRows = round % 2 == 1, .revived = false});
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    // Each round sends the same 200 keys, so rows are updated and never doubled.
    EXPECT_EQ(rows.GetCount(), 200);
}

/*
 * Checks the life of a table around its data: who is told about changes, when a table that nobody
 * watches is handed to its owner, how copies follow their source, and how one update block is cut
 * from unread text. Fake windows record the messages posted to them, and a fake owner retires
 * tables by marking them as zombies. When the last window unsubscribes, the table calls the owner,
 * unless something keeps it; a new subscription brings it back. Tables, owners and sources know
 * each other by plain pointers, while a window may disappear while it is still subscribed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CTableProcess.h"

using kestra::platform::Message;
using kestra::platform::MessageTarget;

namespace {

struct Posted {
    unsigned id;
    std::uintptr_t wparam;
    std::intptr_t lparam;
};

// A window's message queue: records what is posted; can refuse posts, as a
// window that has been destroyed does.
class FakeWindow : public MessageTarget {
public:
    bool Post(Message message) override
    {
        std::lock_guard lock(mutex);
        // Counted before the refusal, so a post that was turned down still shows as an attempt.
        ++attempts;
        if (refuse) return false;
        posted.push_back({message.id, message.wparam, message.lparam});
        return true;
    }
    bool IsOwningThread() const override { return false; }
    // Returns a copy made under the lock, which the caller can read while other threads go on
    // posting.
    std::vector<Posted> Messages()
    {
        std::lock_guard lock(mutex);
        return posted;
    }
    std::mutex mutex;
    bool refuse = false;
    int attempts = 0;
    std::vector<Posted> posted;
};

class FakeOwner : public kestra::tables::TableOwner {
public:
    void MakeZombie(CTableProcess& table) override
    {
        // The state is changed here, by the owner. A table without an owner therefore stays as it
        // is when its last window leaves.
        table.SetRefreshFlag(0);
        table.SetZombie(true);
        // A table handed over twice would be listed twice, which the tests use to prove that it
        // happens once.
        zombies.push_back(&table);
    }
    std::vector<CTableProcess*> zombies;
};

class NoRelease : public CTableProcess {
public:
    // Stands for a table that must stay even though it has an owner and no subscribers.
    bool CanRelease() const override { return false; }
};

// Records the updates forwarded to it.
class RecordingTable : public CTableProcess {
public:
    int ApplyUpdate(CAutoBuffer* buffer) override
    {
        CTableProcess::ApplyUpdate(buffer);
        received.emplace_back(buffer ? std::string(buffer->View()) : std::string("<none>"));
        resetSeen.push_back(IsResetOnNextUpdate());
        // Cleared after it was recorded, so the next entry in resetSeen is true only if the flag
        // was set anew.
        SetResetOnNextUpdate(false);
        return 1;
    }
    std::vector<std::string> received;
    std::vector<bool> resetSeen;
};

TEST(TableProcess, StartsAsTheSubscriptionCycleExpects)
{
    CTableProcess table;
    // 1035 is 0x400 + 11, the id that subscribed windows receive in the next test.
    EXPECT_EQ(table.GetMessage(), 1035u);
    EXPECT_EQ(table.GetUpdateToken(), "-1");
    EXPECT_TRUE(table.IsResetOnNextUpdate());
    EXPECT_TRUE(table.IsAwaitingData());
    EXPECT_TRUE(table.IsUpdated());
    EXPECT_EQ(table.GetRefreshFlag(), 0);
    EXPECT_FALSE(table.IsZombie());
    EXPECT_TRUE(table.IsOriginal());
    EXPECT_EQ(table.GetKind(), 0);
}

TEST(TableProcess, SubscribingTwiceAddsOnceAndNotifiesOnce)
{
    CTableProcess table;
    auto window = std::make_shared<FakeWindow>();
    EXPECT_TRUE(table.Subscribe(window));
    EXPECT_FALSE(table.Subscribe(window));
    EXPECT_EQ(table.GetSubscriberCount(), 1);
    table.NotifyViews(CTableProcess::kRowsChanged);
    table.NotifyViews(CTableProcess::kFilteredViewChanged);
    const auto messages = window->Messages();
    // One message for each of the two notifications. Had the second Subscribe added the window
    // again, there would be four.
    ASSERT_EQ(messages.size(), 2u);
    // The reason travels in wparam: 0 for changed rows, 1 for a changed filtered view. Both calls
    // leave out the second argument, and lparam arrives as 0.
    EXPECT_EQ(messages[0].id, 0x400u + 11);
    EXPECT_EQ(messages[0].wparam, 0u);
    EXPECT_EQ(messages[1].wparam, 1u);
    EXPECT_EQ(messages[1].lparam, 0);
}

TEST(TableProcess, ListenersGetTheTableAfterTheWindows)
{
    CTableProcess table;
    auto window = std::make_shared<FakeWindow>();
    auto listener = std::make_shared<FakeWindow>();
    table.Subscribe(window);
    EXPECT_TRUE(table.AddChangeListener(listener));
    EXPECT_FALSE(table.AddChangeListener(listener));
    table.NotifyViews(CTableProcess::kPeriodic, 0);
    const auto heard = listener->Messages();
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].id, 0x400u + 16);
    // A listener gets another message id and the address of the table, so it can tell which table
    // changed. The window gets the reason instead, 2 for the periodic one.
    EXPECT_EQ(heard[0].wparam, reinterpret_cast<std::uintptr_t>(&table));
    EXPECT_EQ(window->Messages().at(0).wparam, 2u);
    EXPECT_TRUE(table.RemoveChangeListener(listener));
    EXPECT_FALSE(table.RemoveChangeListener(listener));
}

TEST(TableProcess, LastUnsubscribeMakesAZombieAndAResubscribeRevivesIt)
{
    FakeOwner owner;
    CTableProcess table;
    table.SetOwner(&owner);
    // Starts at 1, so that the 0 found after the last unsubscribe must come from the owner.
    table.SetRefreshFlag(1);
    auto first = std::make_shared<FakeWindow>();
    auto second = std::make_shared<FakeWindow>();
    table.Subscribe(first);
    table.Subscribe(second);

    // A window that never subscribed is refused and does not count as the last one leaving.
    EXPECT_FALSE(table.Unsubscribe(std::make_shared<FakeWindow>()));
    EXPECT_TRUE(table.Unsubscribe(first));
    EXPECT_FALSE(table.IsZombie());
    EXPECT_FALSE(table.Unsubscribe(first));
    EXPECT_TRUE(table.Unsubscribe(second));
    EXPECT_TRUE(table.IsZombie());
    EXPECT_EQ(table.GetRefreshFlag(), 0);
    ASSERT_EQ(owner.zombies.size(), 1u);

    // Subscribing again undoes the retirement without the owner: the zombie mark goes, the refresh
    // flag returns to 1 and the table is marked as revived.
    EXPECT_TRUE(table.Subscribe(second));
    EXPECT_FALSE(table.IsZombie());
    EXPECT_TRUE(table.IsRevived());
    EXPECT_EQ(table.GetRefreshFlag(), 1);
    EXPECT_EQ(owner.zombies.size(), 1u);
}

TEST(TableProcess, AWindowThatIsGoneStillUnsubscribes)
{
    FakeOwner owner;
    CTableProcess table;
    table.SetOwner(&owner);
    auto window = std::make_shared<FakeWindow>();
    // Taken while the window exists. It does not keep the window alive, but still identifies the
    // subscription after the last shared pointer is dropped.
    const CTableProcess::WindowRef ref = window;
    table.Subscribe(window);
    window.reset();
    EXPECT_TRUE(table.Unsubscribe(ref));
    EXPECT_TRUE(table.IsZombie());
}

TEST(TableProcess, LastUnsubscribeKeepsTablesThatMustStay)
{
    FakeOwner owner;
    NoRelease watched;
    CTableProcess unregistered;
    watched.SetOwner(&owner);
    auto window = std::make_shared<FakeWindow>();
    // Two different reasons to stay: watched has an owner but forbids the release, unregistered
    // has no owner to go to. The cast gives both list elements the same type, which the loop
    // needs.
    for (CTableProcess* table : {static_cast<CTableProcess*>(&watched), &unregistered}) {
        table->Subscribe(window);
        EXPECT_TRUE(table->Unsubscribe(window));
        EXPECT_FALSE(table->IsZombie());
    }
    EXPECT_TRUE(owner.zombies.empty());
}

TEST(TableProcess, APermanentTableStaysWanted)
{
    CTableProcess table;
    table.SetPermanent(true);
    // The request to stop refreshing is overruled for a permanent table.
    table.SetRefreshFlag(0);
    EXPECT_EQ(table.GetRefreshFlag(), 1);
}

TEST(TableProcess, ACopyDetachesFromItsSourceInsteadOfBecomingAZombie)
{
    FakeOwner owner;
    CTableProcess source;
    CTableProcess copy;
    source.SetTableName("SECURITIES");
    copy.SetTableName(CTableProcess::MakeCopyName(2, source.GetTableName()));
    EXPECT_EQ(copy.GetTableName(), "~2~SECURITIES");
    copy.SetOwner(&owner);
    // Also enters the copy in the dependents of the source, as the count below shows.
    copy.SetSource(&source, 2);
    EXPECT_FALSE(copy.IsOriginal());
    EXPECT_EQ(copy.GetCopyNumber(), 2);
    EXPECT_EQ(source.GetDependentCount(), 1);

    auto window = std::make_shared<FakeWindow>();
    copy.Subscribe(window);
    EXPECT_TRUE(copy.Unsubscribe(window));
    EXPECT_EQ(source.GetDependentCount(), 0);
    EXPECT_EQ(copy.GetSource(), nullptr);
    // The copy has lost its source but still does not pass for an original, so this answer must
    // not be derived from the source pointer.
    EXPECT_FALSE(copy.IsOriginal());
    EXPECT_FALSE(copy.IsZombie());
    EXPECT_TRUE(owner.zombies.empty());
}

TEST(TableProcess, SourceAndCopyForgetEachOtherWhenEitherIsDestroyed)
{
    CTableProcess source;
    {
        CTableProcess copy;
        copy.SetSource(&source, 1);
        EXPECT_EQ(source.GetDependentCount(), 1);
    }
    // The copy died first and took itself off the list; otherwise the source would forward updates
    // to a destroyed object.
    EXPECT_EQ(source.GetDependentCount(), 0);

    CTableProcess copy;
    {
        CTableProcess shortLived;
        copy.SetSource(&shortLived, 1);
    }
    // Here the source died first and cleared the pointer that the copy held to it.
    EXPECT_EQ(copy.GetSource(), nullptr);

    CTableProcess other;
    copy.SetSource(&source, 3);
    EXPECT_FALSE(other.AddDependent(&copy));  // listed by one source at a time
    // Changing the source leaves the old one before joining the new one, so the copy is not
    // refused as the direct AddDependent above was.
    copy.SetSource(&other, 4);
    EXPECT_EQ(source.GetDependentCount(), 0);
    EXPECT_EQ(other.GetDependentCount(), 1);
}

TEST(TableProcess, CopiesSeeExactlyTheSourceBlockWithTheResetFlag)
{
    CTableProcess source;
    RecordingTable copy;
    copy.SetSource(&source, 1);
    // Turned off in the copy, so the true recorded later must have been passed on by the source,
    // whose own flag is on from the start.
    copy.SetResetOnNextUpdate(false);

    CAutoBuffer answer;
    answer.Append(std::string_view("\x03header\n\x01\n7\nSBER^1\nGAZP^2\n\x01\n57\nOTHER^x\n\x01\n58\n"));
    std::string skipped;
    answer.ReadLine(skipped);
    answer.ReadLine(skipped);
    answer.ReadLine(skipped);  // the header, read by the dispatcher
    const size_t unread = answer.GetCount();
    source.ApplyUpdate(&answer);
    ASSERT_EQ(copy.received.size(), 1u);
    // The copy gets the lines up to and including token 57. The block that follows in the same
    // answer is held back.
    EXPECT_EQ(copy.received[0], "SBER^1\nGAZP^2\n\x01\n57\n");
    EXPECT_TRUE(copy.resetSeen[0]);
    EXPECT_EQ(answer.GetCount(), unread);  // the source's own reading is untouched

    // With no answer and no reset pending there is nothing to forward, so the copy is not called a
    // second time.
    source.SetResetOnNextUpdate(false);
    source.ApplyUpdate(nullptr);
    EXPECT_EQ(copy.received.size(), 1u);
}

TEST(TableProcess, ReleaseOnNextUpdateHandsTheTableOverOnce)
{
    FakeOwner owner;
    CTableProcess table;
    table.SetOwner(&owner);
    table.SetReleaseOnNextUpdate(true);
    // The hand-over happens even when the update brings no data; the second call must not repeat
    // it.
    EXPECT_EQ(table.ApplyUpdate(nullptr), 1);
    EXPECT_EQ(table.ApplyUpdate(nullptr), 1);
    EXPECT_EQ(owner.zombies.size(), 1u);
}

TEST(TableProcess, UpdateBlocks)
{
    // The end marker counts only when it fills a line by itself, so "a\x01" is data; a \r after it
    // is allowed. The token may lack its line end, and text without a marker is returned whole.
    const struct {
        std::string_view unread, block;
    } cases[] = {
        {"a\nb\n\x01\ntok\nnext\n", "a\nb\n\x01\ntok\n"},
        {"a\r\n\x01\r\ntok\r\nnext", "a\r\n\x01\r\ntok\r\n"},
        {"\x01\ntok", "\x01\ntok"},
        {"a\nb\n", "a\nb\n"},
        {"a\x01\nb\n\x01\nt\n", "a\x01\nb\n\x01\nt\n"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CTableProcess::GetUpdateBlock(c.unread), c.block) << c.unread;
}

TEST(TableProcess, NotificationSkipsWindowsThatAreGone)
{
    CTableProcess table;
    auto alive = std::make_shared<FakeWindow>();
    auto destroyed = std::make_shared<FakeWindow>();
    auto closing = std::make_shared<FakeWindow>();
    closing->refuse = true;
    table.Subscribe(destroyed);
    table.Subscribe(closing);
    table.Subscribe(alive);
    table.AddChangeListener(destroyed);
    // This window was both subscriber and listener, so both lists now hold an entry with no window
    // behind it.
    destroyed.reset();
    table.NotifyViews(0);
    EXPECT_EQ(alive->Messages().size(), 1u);
    EXPECT_EQ(closing->attempts, 1);  // refused once, never retried
    // Notifying does not tidy up: the vanished and the refusing window stay counted until they are
    // unsubscribed.
    EXPECT_EQ(table.GetSubscriberCount(), 3);
}

TEST(TableProcess, NotificationNeverBlocksTheMergingThread)
{
    // A window whose queue stalls while a message is posted to it.
    class StallingWindow : public MessageTarget {
    public:
        bool Post(Message) override
        {
            std::unique_lock lock(mutex);
            entered = true;
            changed.notify_all();
            // wait_for lets go of the mutex while it waits, so the test can set released. The
            // limit of 20 seconds turns a deadlock into a failed check instead of a hang.
            timedOut = !changed.wait_for(lock, std::chrono::seconds(20), [&] { return released; });
            return true;
        }
        bool IsOwningThread() const override { return false; }
        std::mutex mutex;
        std::condition_variable changed;
        bool entered = false, released = false, timedOut = false;
    };
    CTableProcess table;
    auto stalling = std::make_shared<StallingWindow>();
    table.Subscribe(stalling);
    std::thread merging([&] { table.NotifyViews(0); });
    {
        std::unique_lock lock(stalling->mutex);
        // Waits until the post has begun; otherwise the calls below might run before it and prove
        // nothing.
        stalling->changed.wait(lock, [&] { return stalling->entered; });
    }
    // The window thread changes subscriptions while the post is under way.
    auto other = std::make_shared<FakeWindow>();
    // These three calls must return while the post is still stalled. If NotifyViews held the lock
    // of the subscriptions while posting, they would block until the post timed out.
    EXPECT_TRUE(table.Subscribe(other));
    EXPECT_TRUE(table.AddChangeListener(other));
    EXPECT_TRUE(table.UnsubscribeDocument(other));
    {
        std::lock_guard lock(stalling->mutex);
        stalling->released = true;
    }
    stalling->changed.notify_all();
    // timedOut is read without the mutex, which is fine only after the posting thread has ended.
    merging.join();
    EXPECT_FALSE(stalling->timedOut);
}

TEST(TableProcess, UnsubscribeDocumentReportsTheListenerRemoval)
{
    CTableProcess table;
    auto view = std::make_shared<FakeWindow>();
    table.Subscribe(view);
    // False because the view was not a change listener; its subscription is dropped all the same.
    EXPECT_FALSE(table.UnsubscribeDocument(view));
    EXPECT_EQ(table.GetSubscriberCount(), 0);
    // An empty reference is accepted and removes nothing.
    EXPECT_FALSE(table.UnsubscribeDocument(CTableProcess::WindowRef()));
}

TEST(TableProcess, NameTail)
{
    // The tail is what follows the four characters of BIDS, without the spaces at its end: "BIDS
    // X " gives "  X", with the leading spaces kept. A name of four characters or fewer has an
    // empty tail.
    const struct {
        const char* name;
        const char* tail;
    } cases[] = {
        {"BIDSSBER  ", "SBER"}, {"BIDSTQBRSBER        ", "TQBRSBER"}, {"BIDS", ""}, {"BID", ""}, {"", ""},
        {"BIDS  X ", "  X"},
    };
    for (const auto& c : cases) {
        CTableProcess table;
        table.SetTableName(c.name);
        EXPECT_EQ(table.GetNameTail(), c.tail) << c.name;
    }
}

}  // namespace

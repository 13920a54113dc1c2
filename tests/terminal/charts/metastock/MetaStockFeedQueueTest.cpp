// The feed queue's worker against a scripted kit: how refusals are retried,
// when the feed is given up, how many records go per pass, and the bounded
// wait at exit. The clock only records the pauses and waits.
#include "terminal/charts/metastock/MetaStockFeedQueue.h"
#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace kestra::metastock {
namespace {

using namespace std::chrono_literals;

// Waits for a condition another thread brings about; a generous bound only
// keeps a broken build from hanging.
template <class F>
bool Eventually(F&& done)
{
    // The steady clock keeps the bound right even if the system time is changed during a run.
    const auto until = std::chrono::steady_clock::now() + 30s;
    // The condition runs on the test's thread while the worker is active, so whatever it reads has
    // to do its own locking. It is tested before the time, so one that already holds returns
    // without a pause.
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// What the kit returns for one trade: result 1 is accepted, 0 is refused with the reason in
// status. The defaults mean accepted.
struct Answer {
    int result = 1;
    int status = 0;
};
const Answer kOk{1, 0};
const Answer kBusy{0, kStatusBusy};
const Answer kNotStarted{0, kStatusNotStarted};
// A status that is neither busy nor not started, for the path where only the record is lost.
const Answer kOther{0, 5};

// Answers SendTrade from a script (accepted once it runs out) and records
// every call; can hold a call until the test lets it go.
class ScriptedKit final : public IMetaStockKit {
public:
    std::uint32_t StartServer(int* status) override
    {
        *status = 0;
        return 1;
    }
    void StopServer(int* status) override { *status = 0; }
    int SendTrade(const char* symbol, const TradeValues& values, int* status) override
    {
        // The wait below gives this lock up while a call is held, so the test can read Calls() and
        // push more records while the worker is stuck here.
        std::unique_lock held(lock_);
        // The call is recorded before it is held or answered, so retries count as calls and a held
        // call is already visible.
        calls_.push_back({symbol, values});
        // After the push the size is the number of this call, counted from 1. The idle value 0 of
        // holdCall_ therefore matches no call.
        if (holdCall_ == calls_.size()) {
            holding_ = true;
            cv_.notify_all();
            cv_.wait(held, [&] { return !holding_; });
        }
        Answer a = kOk;
        // One answer is used up per call, not per record: a record retried twice takes three
        // answers.
        if (!script_.empty()) {
            a = script_.front();
            script_.pop_front();
        }
        *status = a.status;
        return a.result;
    }

    void Script(std::initializer_list<Answer> answers)
    {
        std::lock_guard held(lock_);
        script_.insert(script_.end(), answers);
    }
    // The call of that number (1 for the first) waits for Release().
    void HoldCall(std::size_t number)
    {
        std::lock_guard held(lock_);
        holdCall_ = number;
    }
    void WaitHeld()
    {
        std::unique_lock held(lock_);
        // The predicate also covers a call that was held before the test got here, when the
        // notification has already gone by.
        cv_.wait(held, [&] { return holding_; });
    }
    void Release()
    {
        // To be called after WaitHeld(): it also clears the requested number, so released too
        // early the call would go through without being held.
        std::lock_guard held(lock_);
        holding_ = false;
        holdCall_ = 0;
        cv_.notify_all();
    }
    struct Call {
        std::string symbol;
        TradeValues values;
    };
    std::vector<Call> Calls() const
    {
        std::lock_guard held(lock_);
        return calls_;
    }
    std::vector<std::string> Symbols() const
    {
        std::vector<std::string> out;
        // Calls() locks and returns a copy, so this method must not take the lock itself; the
        // mutex is not recursive.
        for (const Call& c : Calls())
            out.push_back(c.symbol);
        return out;
    }

private:
    mutable std::mutex lock_;
    std::condition_variable cv_;
    std::deque<Answer> script_;
    std::vector<Call> calls_;
    std::size_t holdCall_ = 0;
    bool holding_ = false;
};

// Time does not pass here: a pause returns at once and is only noted, so the tests can check the
// exact lengths without waiting for them.
class RecordingClock final : public IFeedClock {
public:
    void Sleep(std::chrono::milliseconds pause) override
    {
        std::lock_guard held(lock_);
        sleeps_.push_back(pause);
    }
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit,
                 const std::function<bool()>& done) override
    {
        {
            // The list's lock ends with this block, before the wait that may last long; otherwise
            // Waits() would block for as long.
            std::lock_guard held(lock_);
            waits_.push_back(limit);
        }
        // A patient clock waits for the worker as long as it takes; an
        // impatient one lets the limit pass at once.
        if (patient) cv.wait(lock, done);
        // The queue's own lock is held here again, as the predicate needs. With an impatient clock
        // this is the true state at that moment, which may be false.
        return done();
    }
    std::vector<std::chrono::milliseconds> Sleeps() const
    {
        std::lock_guard held(lock_);
        return sleeps_;
    }
    std::vector<std::chrono::milliseconds> Waits() const
    {
        std::lock_guard held(lock_);
        return waits_;
    }
    // Not guarded by the lock, so it is set before the queue is destroyed, the step that leads to
    // WaitFor().
    bool patient = true;

private:
    mutable std::mutex lock_;
    std::vector<std::chrono::milliseconds> sleeps_, waits_;
};

// The price goes into the first and the fifth of the nine values; with a different price for each
// record a test can tell them apart.
MetaStockTradeRecord Record(const std::string& symbol, std::int32_t price)
{
    MetaStockTradeRecord r;
    r.symbol = symbol;
    r.values = {price, 0, 0, 0, price, 0, 1000, 7, 0};
    r.utc = {2026, 12, 12, 10, 30, 15};
    return r;
}

// The queue is declared last and so destroyed first, while the mutex, the counter and the journal
// its callbacks write to still exist. The kit and the clock are shared, so a test can still read
// them after it has reset the queue.
struct Queue : ::testing::Test {
    std::shared_ptr<ScriptedKit> kit = std::make_shared<ScriptedKit>();
    std::shared_ptr<RecordingClock> clock = std::make_shared<RecordingClock>();
    std::mutex lock;
    int giveUps = 0;
    std::vector<std::pair<int, std::string>> journal;
    std::unique_ptr<MetaStockFeedQueue> queue;

    void SetUp() override
    {
        FeedQueueServices s;
        s.kit = kit;
        s.clock = clock;
        // Both callbacks take the fixture's lock because the test polls the same fields from its
        // own thread.
        s.giveUp = [this] {
            std::lock_guard held(lock);
            ++giveUps;
        };
        s.journal = [this](int type, const std::string& text) {
            std::lock_guard held(lock);
            journal.emplace_back(type, text);
        };
        queue = std::make_unique<MetaStockFeedQueue>(std::move(s));
    }
    int GiveUps()
    {
        std::lock_guard held(lock);
        return giveUps;
    }
    std::vector<std::pair<int, std::string>> Journal()
    {
        std::lock_guard held(lock);
        return journal;
    }
    // The number of calls alone is not enough, since a call is counted before it is answered; an
    // empty queue alone is not enough either, since it says nothing about what was sent.
    bool Drained(std::size_t calls)
    {
        return Eventually([&] { return kit->Calls().size() >= calls && queue->Size() == 0; });
    }
};

TEST_F(Queue, KitValuesAreTheNineValuesThenTheUtcFields)
{
    // Nine values and six fields of the time, year first, make fifteen numbers; the year is at
    // index 9.
    EXPECT_EQ(KitValues(Record("A", 5000)),
              (TradeValues{5000, 0, 0, 0, 5000, 0, 1000, 7, 0, 2026, 12, 12, 10, 30, 15}));
}

TEST_F(Queue, TheWorkerStartsWithTheFirstPush)
{
    EXPECT_FALSE(queue->IsWorkerStarted());
    queue->Push({Record("A", 1)});
    EXPECT_TRUE(queue->IsWorkerStarted());
    ASSERT_TRUE(Drained(1));
    EXPECT_EQ(kit->Calls()[0].values, KitValues(Record("A", 1)));
}

TEST_F(Queue, BusyTwiceThenAcceptedAndTheNextRecordHasFourTriesAgain)
{
    // A takes two busy answers and an acceptance, B three and an acceptance: seven calls and five
    // pauses. If A's refusals still counted for B, B's second one would be the fourth and the feed
    // would be given up.
    kit->Script({kBusy, kBusy, kOk, kBusy, kBusy, kBusy, kOk});
    queue->Push({Record("A", 1), Record("B", 2)});
    ASSERT_TRUE(Drained(7));
    EXPECT_EQ(kit->Symbols(), (std::vector<std::string>{"A", "A", "A", "B", "B", "B", "B"}));
    EXPECT_EQ(clock->Sleeps(), std::vector<std::chrono::milliseconds>(5, 55ms));
    EXPECT_EQ(GiveUps(), 0);
    EXPECT_TRUE(Journal().empty());
}

TEST_F(Queue, TheFourthBusyInARowGivesTheFeedUpAndDropsEveryInstrument)
{
    // The first call is held so that B and another A are certain to be queued before the fourth
    // refusal. That shows that records pushed during the sending are dropped too.
    kit->HoldCall(1);
    kit->Script({kBusy, kBusy, kBusy, kBusy});
    queue->Push({Record("A", 1)});
    kit->WaitHeld();
    queue->Push({Record("B", 2), Record("A", 3)});
    kit->Release();
    // The callback and the journal line arrive as two separate steps, so the wait is for both.
    ASSERT_TRUE(Eventually([&] { return GiveUps() == 1 && Journal().size() == 1; }));
    EXPECT_EQ(queue->Size(), 0u);
    EXPECT_EQ(kit->Symbols(), (std::vector<std::string>(4, "A")));
    // Four pauses for four busy answers: the last one is followed by a pause as well, unlike
    // another refusal, which pauses only between tries.
    EXPECT_EQ(clock->Sleeps(), std::vector<std::chrono::milliseconds>(4, 55ms));
    EXPECT_EQ(Journal(), (std::vector<std::pair<int, std::string>>{{2, W("Связь с MetaStock потеряна.")}}));

    // The worker goes on: a later record is sent.
    queue->Push({Record("C", 4)});
    // The fifth call in all: four tries of A, then C, accepted because the script has run out.
    ASSERT_TRUE(Drained(5));
    EXPECT_EQ(kit->Symbols().back(), "C");
}

// This status is final: no retry, no pause, and B is dropped without having been sent.
TEST_F(Queue, NotStartedGivesUpAtOnce)
{
    kit->Script({kNotStarted});
    queue->Push({Record("A", 1), Record("B", 2)});
    ASSERT_TRUE(Eventually([&] { return GiveUps() == 1 && Journal().size() == 1; }));
    EXPECT_EQ(kit->Symbols(), std::vector<std::string>{"A"});
    EXPECT_TRUE(clock->Sleeps().empty());
    EXPECT_EQ(queue->Size(), 0u);
    EXPECT_EQ(Journal().size(), 1u);
}

TEST_F(Queue, AnotherRefusalIsRetriedThreeTimesThenTheRecordAloneIsDropped)
{
    // Four answers cover the first try and three retries of A, with three pauses between them. B
    // finds the script empty and is accepted, so the feed itself goes on.
    kit->Script({kOther, kOther, kOther, kOther});
    queue->Push({Record("A", 1), Record("B", 2)});
    ASSERT_TRUE(Drained(5));
    EXPECT_EQ(kit->Symbols(), (std::vector<std::string>{"A", "A", "A", "A", "B"}));
    EXPECT_EQ(clock->Sleeps(), std::vector<std::chrono::milliseconds>(3, 55ms));
    EXPECT_EQ(GiveUps(), 0);
    const auto lines = Journal();
    // One line for the lost record, not one for each refusal.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, 2);
    EXPECT_NE(lines[0].second.find("A"), std::string::npos);
}

TEST_F(Queue, ElevenRecordsPerPass)
{
    std::vector<MetaStockTradeRecord> records;
    for (int i = 0; i < 25; ++i)
        records.push_back(Record("A", i));
    // All 25 go in with one push. Pushed one at a time, they could be taken in more and smaller
    // passes, and the count of three would not be certain.
    queue->Push(std::move(records));
    ASSERT_TRUE(Drained(25));
    EXPECT_EQ(queue->PassCount(), 3u);  // 11, 11 and 3
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(kit->Calls()[i].values[0], i) << "oldest first";
}

TEST_F(Queue, RemovingASymbolTakesOnlyItsRecordsEvenTheOneBeingSent)
{
    kit->HoldCall(1);
    // The first X is in the kit when its symbol is removed. After the answer the worker must not
    // take the record now at the head, a Y, for the one it has just sent.
    queue->Push({Record("X", 1), Record("Y", 2), Record("X", 3), Record("Y", 4)});
    kit->WaitHeld();
    queue->RemoveSymbol("X");
    queue->RemoveSymbol("y");  // case counts
    kit->Release();
    ASSERT_TRUE(Drained(3));
    // The record in flight was taken away meanwhile: none of the others is lost for it.
    EXPECT_EQ(kit->Symbols(), (std::vector<std::string>{"X", "Y", "Y"}));
}

TEST_F(Queue, ExitWaitsTwoAndAHalfSecondsForAWorkerStuckInTheKit)
{
    // Set before the queue goes: the wait then ends at once with the worker still inside the kit,
    // as if the 2.5 seconds had passed.
    clock->patient = false;
    kit->HoldCall(1);
    queue->Push({Record("A", 1), Record("B", 2)});
    // Without this the queue could be destroyed before the worker has reached the kit, and the
    // test would check another case.
    kit->WaitHeld();
    queue.reset();  // returns although the kit still holds the worker
    EXPECT_EQ(clock->Waits(), std::vector<std::chrono::milliseconds>{2500ms});
    kit->Release();
    // The worker ends on its own without sending the rest or calling back.
    std::this_thread::sleep_for(20ms);
    // B was still queued when the queue was destroyed and must not be sent afterwards. The pause
    // before this only gives a wrong call time to happen.
    EXPECT_EQ(kit->Symbols(), std::vector<std::string>{"A"});
    EXPECT_EQ(GiveUps(), 0);
}

TEST_F(Queue, ExitOfAnIdleWorkerWaitsForItToEnd)
{
    queue->Push({Record("A", 1)});
    ASSERT_TRUE(Drained(1));
    queue.reset();
    // The clock is patient here, so reset() returned only once the worker had reported its end;
    // the limit passed is the same as for a stuck one.
    EXPECT_EQ(clock->Waits(), std::vector<std::chrono::milliseconds>{2500ms});
}

TEST_F(Queue, AQueueNeverPushedToHasNoWorkerToWaitFor)
{
    // The worker is created by the first push, so without one the destructor has nothing to wait
    // for and must not ask the clock.
    queue.reset();
    EXPECT_TRUE(clock->Waits().empty());
}

}  // namespace
}  // namespace kestra::metastock

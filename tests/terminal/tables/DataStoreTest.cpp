// The data store's worker, table register, subscriptions and poll against a
// fake session.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "terminal/core/Log.h"
#include "tests/common/TestSupport.h"

#include "tests/terminal/tables/DataStoreFakes.h"

namespace kestra::tables::test {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

struct StoreFixture {
    FakeSettings settings;
    FakeFactory factory;
    CDataStorage store;
    FakeSession session{store};

    explicit StoreFixture(std::chrono::milliseconds slice = 100ms) : store(Setup(slice)) { store.SetSession(&session); }
    ~StoreFixture()
    {
        store.StopWorker();
        store.SetSession(nullptr);
    }
    DataStoreSetup Setup(std::chrono::milliseconds slice)
    {
        DataStoreSetup setup;
        setup.settings = &settings;
        setup.tables = &factory;
        setup.waitSlice = slice;
        return setup;
    }

    std::shared_ptr<FakeTable> Add(std::string_view name, bool wanted = true)
    {
        auto table = std::make_shared<FakeTable>(name);
        store.AddTable(table);
        table->SetRefreshFlag(wanted ? 1 : 0);
        return table;
    }
    // Opens the tables and accepts the opens: they are the server list, in order.
    std::vector<std::shared_ptr<FakeTable>> Subscribe(std::initializer_list<std::string_view> names)
    {
        std::vector<std::shared_ptr<FakeTable>> out;
        for (std::string_view name : names)
            out.push_back(Add(name));
        store.SyncTableSubscriptions();
        session.AnswerAll([](const std::string&) { return "OKK\n"; });
        session.TakeTexts();
        return out;
    }
};

// ---------------------------------------------------------------- worker

TEST(DataStoreWorker, RefreshTimeZeroCyclesOnlyWhenWoken)
{
    StoreFixture f(1ms);
    f.settings.refreshTime = 0;
    f.store.StartWorker();
    ASSERT_TRUE(WaitFor([&] { return f.store.GetCycleCount() == 1; }));
    // Fifty slices, each worth 100 ms of refresh period, pass without a cycle.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(f.store.GetCycleCount(), 1u);
    f.store.WakeWorker();
    EXPECT_TRUE(WaitFor([&] { return f.store.GetCycleCount() == 2; }));
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(f.store.GetCycleCount(), 2u);
}

TEST(DataStoreWorker, RefreshPeriodCyclesWithoutWaking)
{
    StoreFixture f(1ms);
    f.settings.refreshTime = 200;  // two slices
    f.store.StartWorker();
    EXPECT_TRUE(WaitFor([&] { return f.store.GetCycleCount() >= 5; }));
}

TEST(DataStoreWorker, BoostRunsFiveExtraCycles)
{
    StoreFixture f(1ms);
    f.settings.refreshTime = 0;
    f.store.StartWorker();
    ASSERT_TRUE(WaitFor([&] { return f.store.GetCycleCount() == 1; }));
    f.store.SetFastCycles(5);
    ASSERT_TRUE(WaitFor([&] { return f.store.GetCycleCount() == 6; }));
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(f.store.GetCycleCount(), 6u);
}

TEST(DataStoreWorker, StopWhileReferenceLoadPending)
{
    StoreFixture f(1ms);
    f.session.waitRule = [](const std::string& text) {
        return FakeSession::Rule{text == "i" ? FakeSession::Reply::Hold : FakeSession::Reply::Answer, "OKK\n"};
    };
    f.store.SetPollingActive(true);
    f.store.RequestFullReset();
    f.store.StartWorker();
    f.store.WakeWorker();
    ASSERT_TRUE(f.session.WaitHeld(5s));
    EXPECT_EQ(f.session.TimeoutExtension(), CDataStorage::kReferenceTimeoutSeconds);
    // The reset fails the waited command; the worker leaves its wait and ends.
    f.store.StopWorker();
    EXPECT_FALSE(f.store.IsWorkerRunning());
    EXPECT_FALSE(f.store.IsReferenceLoaded());
    EXPECT_EQ(f.session.TimeoutExtension(), 0);
    EXPECT_EQ(f.session.Texts(), Texts{"i"});
}

TEST(DataStoreWorker, NoCycleWorkWhilePollingInactive)
{
    StoreFixture f;
    f.store.RunRefreshCycle();
    EXPECT_TRUE(f.session.Texts().empty());
}

// ---------------------------------------------------------------- register

TEST(DataStoreTables, RegisteringIsFindOrAdd)
{
    StoreFixture f;
    auto first = std::make_shared<FakeTable>("SECURITIES");
    auto second = std::make_shared<FakeTable>("securities");
    EXPECT_EQ(f.store.AddTable(first), first);
    EXPECT_EQ(f.store.AddTable(second), first);
    EXPECT_EQ(first->added.load(), 1);
    EXPECT_EQ(second->added.load(), 0);
    EXPECT_EQ(first->GetOwner(), &f.store);
    EXPECT_EQ(f.store.FindTable("Securities"), first);
    EXPECT_EQ(f.store.GetOpenTables().size(), 1u);
}

TEST(DataStoreTables, ConcurrentRegistrationsOfOneNameKeepOneTable)
{
    StoreFixture f;
    std::vector<std::shared_ptr<CTableProcess>> results(8);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] { results[i] = f.store.AddTable(std::make_shared<FakeTable>("DEALS")); });
    }
    for (auto& t : threads)
        t.join();
    for (const auto& r : results)
        EXPECT_EQ(r, results[0]);
    EXPECT_EQ(f.store.GetOpenTables().size(), 1u);
}

TEST(DataStoreTables, ZombieRevivedByNewWindowIsNotClosed)
{
    StoreFixture f;
    auto table = f.Subscribe({"DEALS"})[0];
    ASSERT_TRUE(table->IsOpenOnServer());
    // The last window closes; before the next cycle a new window opens it.
    f.store.MakeZombie(*table);
    EXPECT_TRUE(table->IsZombie());
    EXPECT_EQ(table->GetRefreshFlag(), 0);
    auto again = std::make_shared<FakeTable>("DEALS");
    EXPECT_EQ(f.store.AddTable(again), table);
    EXPECT_FALSE(table->IsZombie());
    EXPECT_TRUE(table->IsRevived());
    EXPECT_EQ(table->GetRefreshFlag(), 1);
    f.store.SyncTableSubscriptions();
    EXPECT_TRUE(f.session.Texts().empty());
}

TEST(DataStoreTables, ZombieIsClosedByTheNextCycle)
{
    StoreFixture f;
    auto table = f.Subscribe({"DEALS"})[0];
    f.store.MakeZombie(*table);
    f.store.SyncTableSubscriptions();
    EXPECT_EQ(f.session.TakeTexts(), Texts{"wDEALST"});
    f.session.AnswerOldest("OKK\n");
    EXPECT_TRUE(f.store.GetServerList().empty());
    EXPECT_EQ(f.store.GetOpenTables().size(), 1u);  // still registered
}

TEST(DataStoreTables, ReleaseAllTablesEmptiesBothLists)
{
    StoreFixture f;
    auto table = f.Subscribe({"DEALS"})[0];
    f.store.AddPocketText("order");
    f.store.ReleaseAllTables();
    EXPECT_TRUE(f.store.GetOpenTables().empty());
    EXPECT_TRUE(f.store.GetServerList().empty());
    EXPECT_TRUE(f.store.GetPocketTexts().empty());
    EXPECT_EQ(table->GetOwner(), nullptr);
}

// The pocket hands out its entries as it holds them; an entry taken out or
// given another text is the one handed out, never another of the same text,
// and the other entries stay the very ones they were, where they were.
TEST(DataStorePocket, EntriesChangeByWhichTheyAreNotByTheirText)
{
    StoreFixture f;
    for (const char* text : {"a", "twin", "b", "twin", "c"})
        f.store.AddPocketText(text);
    const std::vector<kestra::PocketEntry> held = f.store.GetPocketEntriesFrom(0);
    ASSERT_EQ(held.size(), 5u);
    EXPECT_EQ(f.store.GetPocketEntriesFrom(3), (std::vector<kestra::PocketEntry>{held[3], held[4]}));
    EXPECT_TRUE(f.store.GetPocketEntriesFrom(5).empty());

    const kestra::PocketEntry gone = std::make_shared<const std::string>("b");
    f.store.ChangePocketEntries({{held[3], std::nullopt}, {held[0], std::string("A")}, {gone, std::nullopt}});
    EXPECT_EQ(f.store.GetPocketTexts(), (std::vector<std::string>{"A", "twin", "b", "c"}));
    const std::vector<kestra::PocketEntry> now = f.store.GetPocketEntriesFrom(0);
    ASSERT_EQ(now.size(), 4u);
    EXPECT_EQ(now[1], held[1]) << "the twin that stays is the one that was there";
    EXPECT_EQ(now[2], held[2]);
    EXPECT_EQ(now[3], held[4]);

    // An entry already gone, and one given an empty text, which goes.
    f.store.ChangePocketEntries({{held[3], std::string("x")}, {now[2], std::string()}});
    EXPECT_EQ(f.store.GetPocketTexts(), (std::vector<std::string>{"A", "twin", "c"}));
}

TEST(DataStoreTables, AnswerForReleasedTableChangesNoList)
{
    StoreFixture f;
    auto table = f.Add("DEALS");
    f.store.SyncTableSubscriptions();
    f.store.ReleaseAllTables();
    f.session.AnswerOldest("OKK\n");
    EXPECT_TRUE(f.store.GetServerList().empty());
}

// ---------------------------------------------------------------- subscriptions

struct SyncCase {
    const char* name;
    bool wanted, open, ack, paramRefresh, permanent;
    const char* param;
    Texts expected;
    bool openAfter;
    const char* paramAfter;
};

TEST(DataStoreSubscriptions, DecisionTable)
{
    const SyncCase cases[] = {
        {"DEALS", true, false, false, false, false, "", {"aDEALST"}, true, ""},
        {"DEALS", true, false, false, false, false, "p", {"aDEALST"}, true, ""},
        {"DEALS", true, false, true, false, false, "", {"rDEALST"}, true, ""},
        {"DEALS", true, false, true, false, false, "tok", {"rDEALST\ttok"}, true, ""},
        {"DEALS", true, false, true, true, false, "", {"aDEALST"}, true, ""},
        {"DEALS", false, true, true, false, false, "", {"wDEALST"}, false, ""},
        {"DEALS", true, true, true, false, false, "", {}, true, ""},
        {"DEALS", false, false, false, false, false, "", {}, false, ""},
        {"DEALS", true, true, true, true, false, "p", {"zDEALST"}, true, ""},
        {"DEALS", false, false, false, true, false, "", {}, false, ""},
        {"HISTORDERS", true, false, false, false, false, "from=1", {"aHISTORDERST\tfrom=1"}, true, "from=1"},
        {"HISTORDERS", true, false, true, false, false, "from=1", {"rHISTORDERST\tfrom=1"}, true, "from=1"},
        {"HISTDEALS", true, true, true, true, false, "q", {"zHISTDEALST"}, true, "q"},
        // A permanent table is never closed: it becomes wanted again.
        {"TESYSTIME", false, true, true, false, true, "", {}, true, ""},
    };
    for (const SyncCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " wanted " + std::to_string(c.wanted) + " open " + std::to_string(c.open) +
                     " ack " + std::to_string(c.ack) + " refresh " + std::to_string(c.paramRefresh) + " param " +
                     c.param);
        StoreFixture f;
        auto table = std::make_shared<FakeTable>(c.name);
        f.store.AddTable(table);
        table->SetRefreshFlag(c.wanted);
        table->SetPermanent(c.permanent);
        table->SetOpenOnServer(c.open);
        table->SetAcknowledged(c.ack);
        table->SetParameterRefreshWanted(c.paramRefresh);
        table->SetParameterText(c.param);
        f.store.SyncTableSubscriptions();
        EXPECT_EQ(f.session.Texts(), c.expected);
        EXPECT_EQ(table->IsOpenOnServer(), c.openAfter);
        EXPECT_EQ(table->GetParameterText(), c.paramAfter);
        EXPECT_FALSE(table->IsParameterRefreshWanted() && table->IsOpenOnServer());
        if (c.permanent) {
            EXPECT_EQ(table->GetRefreshFlag(), 1);
        }
    }
}

TEST(DataStoreSubscriptions, AnswerEffects)
{
    StoreFixture f;
    auto listed = f.Subscribe({"A", "B"});
    auto a = listed[0];
    auto b = listed[1];
    EXPECT_TRUE(a->IsAcknowledged());
    EXPECT_TRUE(a->IsResetOnNextUpdate());
    using List = std::vector<CDataStorage::TablePtr>;
    EXPECT_EQ(f.store.GetServerList(), (List{a, b}));

    // A refused open leaves the table wanted and closed: the next cycle opens again.
    auto c = f.Add("C");
    f.store.SyncTableSubscriptions();
    f.session.AnswerOldest("EEE\n");
    EXPECT_FALSE(c->IsOpenOnServer());
    EXPECT_EQ(c->GetRefreshFlag(), 1);
    f.store.SyncTableSubscriptions();
    f.session.AnswerOldest("OKK\n");
    EXPECT_EQ(f.session.TakeTexts(), (Texts{"aCT", "aCT"}));
    EXPECT_EQ(f.store.GetServerList(), (List{a, b, c}));

    // A refused close marks the table open again while the server lists it.
    a->SetRefreshFlag(0);
    f.store.SyncTableSubscriptions();
    f.session.AnswerOldest("EEE\n");
    EXPECT_TRUE(a->IsOpenOnServer());
    f.store.SyncTableSubscriptions();
    f.session.AnswerOldest("OKK\n");
    EXPECT_EQ(f.session.TakeTexts(), (Texts{"wAT", "wAT"}));
    EXPECT_EQ(f.store.GetServerList(), (List{b, c}));

    // Reopening an acknowledged table refreshes it; it goes to the end of the list.
    a->SetRefreshFlag(1);
    f.store.SyncTableSubscriptions();
    f.session.AnswerOldest("OKK\n");
    EXPECT_EQ(f.session.TakeTexts(), Texts{"rAT"});
    EXPECT_EQ(f.store.GetServerList(), (List{b, c, a}));

    // A refused parameter refresh is retried in the next cycle.
    b->SetParameterRefreshWanted(true);
    b->SetResetOnNextUpdate(false);
    f.store.SyncTableSubscriptions();
    f.session.AnswerOldest("EEE\n");
    EXPECT_TRUE(b->IsParameterRefreshWanted());
    EXPECT_FALSE(b->IsResetOnNextUpdate());
    f.store.SyncTableSubscriptions();
    f.session.AnswerOldest("OKK\n");
    EXPECT_EQ(f.session.TakeTexts(), (Texts{"zBT", "zBT"}));
    EXPECT_FALSE(b->IsParameterRefreshWanted());
    EXPECT_TRUE(b->IsResetOnNextUpdate());
}

TEST(DataStoreSubscriptions, ParameterRefreshOfAnUnlistedTableCountsAsDone)
{
    StoreFixture f;
    auto table = f.Add("D");
    table->SetOpenOnServer(true);
    table->SetAcknowledged(true);
    table->SetParameterRefreshWanted(true);
    table->SetResetOnNextUpdate(false);
    f.store.SyncTableSubscriptions();
    f.session.AnswerOldest("EEE\n");
    EXPECT_EQ(f.session.TakeTexts(), Texts{"zDT"});
    EXPECT_FALSE(table->IsParameterRefreshWanted());
    EXPECT_TRUE(table->IsResetOnNextUpdate());
}

TEST(DataStoreSubscriptions, ResetHistoryTablesReopensEverything)
{
    StoreFixture f;
    auto tables = f.Subscribe({"DEALS", "HISTORDERS"});
    tables[1]->SetParameterText("from=5");
    f.store.MakeZombie(*tables[0]);
    f.store.ResetHistoryTables();
    EXPECT_FALSE(tables[0]->IsOpenOnServer());
    EXPECT_FALSE(tables[0]->IsAcknowledged());
    EXPECT_TRUE(tables[0]->IsRevived());
    EXPECT_FALSE(tables[0]->IsZombie());
    EXPECT_EQ(tables[1]->GetUpdateToken(), "from=5");
    EXPECT_EQ(tables[1]->GetRefreshFlag(), 1);
    f.store.SyncTableSubscriptions();
    EXPECT_EQ(f.session.Texts(), Texts{"aHISTORDERST\tfrom=5"});
}

// ---------------------------------------------------------------- poll

TEST(DataStorePoll, NeverMoreThanTwoOutstanding)
{
    StoreFixture f;
    f.store.SendPoll();
    f.store.SendPoll();
    f.store.SendPoll();
    EXPECT_EQ(f.session.TakeTexts(), (Texts{"x", "x"}));
    EXPECT_EQ(f.store.GetOutstandingPolls(), 2);
    EXPECT_TRUE(f.store.GetLastPollTime().has_value());
    // A poll without an answer still counts as answered.
    f.session.FailOldest();
    EXPECT_EQ(f.store.GetOutstandingPolls(), 1);
    f.store.SendPoll();
    f.store.SendPoll();
    EXPECT_EQ(f.session.TakeTexts(), Texts{"x"});
    // Counters reset at login meet late failures without going below zero.
    f.store.ResetRequestCounters();
    f.session.FailAllPending();
    EXPECT_EQ(f.store.GetOutstandingPolls(), 0);
    f.store.SendPoll();
    f.store.SendPoll();
    f.store.SendPoll();
    EXPECT_EQ(f.session.TakeTexts(), (Texts{"x", "x"}));
}

// The server keeps the list of tables that numbers the poll answer's bits
// per connection: polls and subscription commands go out only on the
// connection the store's list was made or announced on. Decided before a
// reconnect, they never reach the new connection, whose list the server
// starts empty; each is completed without answer, so the poll counts as
// answered and the open is tried again.
TEST(DataStorePoll, PollsAndSubscriptionsGoOnlyOnTheConnectionOfTheList)
{
    StoreFixture f;
    f.store.RequestFullReset();
    f.store.RunRefreshCycle();
    f.Subscribe({"T1"});
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x01S1\n\x01\n100\n")));

    f.session.NewConnection();
    f.store.SendPoll();
    f.Add("T2");
    f.store.SyncTableSubscriptions();
    EXPECT_TRUE(f.session.TakeTexts().empty());
    EXPECT_EQ(f.session.StaleTexts(), (Texts{"x", "aT2T"}));
    EXPECT_EQ(f.store.GetOutstandingPolls(), 0);

    // The server kept the session: the list announced on the new connection
    // is the server's list there.
    f.store.SendSubscriptionList();
    const Texts announced = f.session.TakeTexts();
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), std::string("s100\x01T1T\x01-1\x01"));
    f.store.SendPoll();
    f.store.SyncTableSubscriptions();
    EXPECT_EQ(f.session.TakeTexts(), (Texts{"x", "aT2T"}));

    // A server that did not keep it: the list starts afresh on the connection
    // up at the reset.
    f.session.NewConnection();
    f.store.RequestFullReset();
    f.store.RunRefreshCycle();
    f.store.SendPoll();
    EXPECT_EQ(f.session.TakeTexts(), Texts{"x"});
    EXPECT_EQ(f.session.StaleTexts().size(), 2u);
}

TEST(DataStorePoll, BitmapOfOneTableIsOneByte)
{
    StoreFixture f;
    // No table: bit 0 alone tells whether a header part follows.
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x01S1\n\x01\n100\n")));
    EXPECT_EQ(f.store.GetUpdateToken(), "100");
    EXPECT_EQ(f.store.GetSessionMarker(), "S1");
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x00", 1)));
    EXPECT_EQ(f.store.GetUpdateToken(), "100");
    EXPECT_TRUE(f.session.Drops().empty());
}

TEST(DataStorePoll, BitmapOfNineBitsTakesTwoBytes)
{
    StoreFixture f;
    auto tables = f.Subscribe({"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8"});
    // Bits: 0 header, 2 (T2), 8 (T8, alone in the second byte).
    std::string answer("\x05\x01", 2);
    answer += "\x01\n7\n";
    answer += "a^1\nb^2\n\x01\n20\n";
    answer += "h^8\n\x01\n80\n";
    f.store.ApplyTableUpdates(AnswerFrame(answer));
    EXPECT_EQ(f.store.GetUpdateToken(), "7");
    EXPECT_EQ(tables[1]->Blocks(), Texts{"a^1\nb^2\n"});
    EXPECT_EQ(tables[1]->GetUpdateToken(), "20");
    EXPECT_EQ(tables[7]->Blocks(), Texts{"h^8\n"});
    EXPECT_EQ(tables[7]->GetUpdateToken(), "80");
    for (int i : {0, 2, 3, 4, 5, 6}) {
        EXPECT_EQ(tables[i]->NullUpdates(), 1) << i;
        EXPECT_TRUE(tables[i]->Blocks().empty()) << i;
    }
    EXPECT_EQ(tables[1]->NullUpdates(), 0);
}

// A poll answer shorter than its own bitmap (an empty answer, or one cut
// inside a bitmap of two bytes): nothing of it is read, and since nothing
// says which tables the server counted delivered, every table is asked for
// again in full at once, keeping the rows it shows until the whole table
// comes. One line in the log says so.
TEST(DataStorePoll, AnAnswerShorterThanItsBitmapAsksForEveryTableAgain)
{
    const std::string answers[] = {std::string(), std::string("\xFF", 1)};
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer.size());
        kestra::test::TempDir logs;
        const std::string pattern = ExecFlowLogger().GetPattern();
        ASSERT_TRUE(kestra::PrepareLogFolder(ExecFlowLogger(), logs.path()));
        StoreFixture f;
        // Eight tables and the header: a bitmap of two bytes.
        auto tables = f.Subscribe({"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8"});
        for (const auto& t : tables) {
            t->SetResetOnNextUpdate(false);
            t->SetAwaitingData(false);
        }
        f.store.SendPoll();
        ASSERT_EQ(f.session.TakeTexts(), Texts{"x"});
        f.store.ApplyTableUpdates(AnswerFrame(answer));
        ExecFlowLogger().CloseAll();
        const std::string log = kestra::test::ReadFile(ExecFlowLogger().FileNameFor(kestra::CurrentThreadNumber()));
        ExecFlowLogger().SetPattern(pattern);

        EXPECT_EQ(f.store.GetOutstandingPolls(), 0);
        EXPECT_EQ(f.store.GetUpdateToken(), "-1");
        EXPECT_EQ(f.store.GetSessionMarker(), "");
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
        for (const auto& t : tables) {
            EXPECT_EQ(t->NullUpdates(), 0);
            EXPECT_TRUE(t->Blocks().empty());
            EXPECT_TRUE(t->IsAwaitingData()) << t->GetTableName();
            EXPECT_FALSE(t->IsResetOnNextUpdate()) << "the rows shown stay until the whole table comes";
        }
        f.store.SyncTableSubscriptions();
        EXPECT_EQ(f.session.TakeTexts(), (Texts{"zT1T", "zT2T", "zT3T", "zT4T", "zT5T", "zT6T", "zT7T", "zT8T"}));
        f.session.AnswerAll([](const std::string&) { return "OKK\n"; });
        for (const auto& t : tables)
            EXPECT_TRUE(t->IsResetOnNextUpdate()) << "the next block is the whole table " << t->GetTableName();
    }
}

TEST(DataStorePoll, FlaggedTablesAfterTheDataRanOutGetNoCall)
{
    StoreFixture f;
    auto tables = f.Subscribe({"T1", "T2"});
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x06", 1) + "x^1\n\x01\n5\n"));
    EXPECT_EQ(tables[0]->Blocks(), Texts{"x^1\n"});
    EXPECT_TRUE(tables[1]->Blocks().empty());
    EXPECT_EQ(tables[1]->NullUpdates(), 0);
}

// A poll answer the server (or a proxy, or a length field short of the
// body) cut short: every part the answer ends inside, and every flagged part
// after it, is left unread. A table whose block did not come whole gets no
// call, keeps what it showed (an open's emptying waits too) and is asked for
// again in full at the next cycle; a header that did not come whole names no
// session and no token. One line in the log says so.
TEST(DataStorePoll, ACutAnswerIsReadOnlyAsFarAsItsPartsCameWhole)
{
    // Header, then T1's and T2's blocks.
    const std::string whole = std::string("\x07", 1) + "S1\n\x01\n100\n" + "a^1\nb^2\n\x01\n20\n" + "c^3\n\x01\n30\n";
    struct Case {
        const char* name;
        std::size_t length;  // of the answer as it came
        bool header;         // the header was read
        Texts t1, t2;        // the blocks the tables got
    };
    const std::size_t t2Start = whole.find("c^3");
    const Case cases[] = {
        {"whole", whole.size(), true, {"a^1\nb^2\n"}, {"c^3\n"}},
        {"inside a field of T2's line", t2Start + 3, true, {"a^1\nb^2\n"}, {}},
        {"after T2's line, before its end line", t2Start + 4, true, {"a^1\nb^2\n"}, {}},
        {"after T2's end line, before its token", t2Start + 6, true, {"a^1\nb^2\n"}, {}},
        {"inside T2's token line", whole.size() - 1, true, {"a^1\nb^2\n"}, {}},
        {"before T2's block", t2Start, true, {"a^1\nb^2\n"}, {}},
        {"inside a line of T1", whole.find("b^2") + 2, true, {}, {}},
        {"inside the header's marker", 2, false, {}, {}},
        {"after the header's end line", whole.find("100"), false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kestra::test::TempDir logs;
        const std::string pattern = ExecFlowLogger().GetPattern();
        ASSERT_TRUE(kestra::PrepareLogFolder(ExecFlowLogger(), logs.path()));
        StoreFixture f;
        auto tables = f.Subscribe({"T1", "T2"});
        // T2's open was just taken: its rows go with the next block it gets.
        tables[0]->SetResetOnNextUpdate(false);
        tables[1]->SetResetOnNextUpdate(true);
        for (const auto& t : tables)
            t->SetAwaitingData(false);

        f.store.ApplyTableUpdates(AnswerFrame(whole.substr(0, c.length)));
        ExecFlowLogger().CloseAll();
        const std::string log = kestra::test::ReadFile(ExecFlowLogger().FileNameFor(kestra::CurrentThreadNumber()));
        ExecFlowLogger().SetPattern(pattern);

        EXPECT_EQ(f.store.GetSessionMarker(), c.header ? "S1" : "");
        EXPECT_EQ(f.store.GetUpdateToken(), c.header ? "100" : "-1");
        EXPECT_TRUE(f.session.Drops().empty());
        EXPECT_EQ(tables[0]->Blocks(), c.t1);
        EXPECT_EQ(tables[1]->Blocks(), c.t2);
        EXPECT_EQ(tables[0]->NullUpdates() + tables[1]->NullUpdates(), 0);
        const bool t1Cut = c.t1.empty(), t2Cut = c.t2.empty();
        EXPECT_EQ(tables[0]->IsAwaitingData(), t1Cut);
        EXPECT_EQ(tables[1]->IsAwaitingData(), t2Cut);
        if (t2Cut) {
            EXPECT_FALSE(tables[1]->IsResetOnNextUpdate()) << "an open's emptying waits for the whole table";
        }
        EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), t2Cut ? 1 : 0) << log;

        Texts asked;
        if (t1Cut) asked.push_back("zT1T");
        if (t2Cut) asked.push_back("zT2T");
        f.store.SyncTableSubscriptions();
        EXPECT_EQ(f.session.TakeTexts(), asked);
        // The refresh taken, the next block is the whole table, in place of the rows shown.
        f.session.AnswerAll([](const std::string&) { return "OKK\n"; });
        EXPECT_TRUE(!t1Cut || tables[0]->IsResetOnNextUpdate());
        EXPECT_TRUE(!t2Cut || tables[1]->IsResetOnNextUpdate());
    }
}

TEST(DataStorePoll, MarkerChangeDropsTheSession)
{
    StoreFixture f;
    // The first marker, and the same one again, name the session the store works in.
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x01S1\nmore\n\x01\n1\n")));
    EXPECT_TRUE(f.session.Drops().empty());
    EXPECT_EQ(f.session.Confirmations(), 1);
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x01S1\n\x01\n2\n")));
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x01\x01\n3\n")));
    EXPECT_TRUE(f.session.Drops().empty());
    EXPECT_EQ(f.session.Confirmations(), 2);
    EXPECT_EQ(f.store.GetUpdateToken(), "3");
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x01S2\n\x01\n4\n")));
    EXPECT_EQ(f.session.Drops(), std::vector<bool>{true});
    EXPECT_EQ(f.session.Confirmations(), 2);
    // After the session reconnected to a new server session any marker is taken.
    f.store.ClearSessionMarker();
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x01S3\n\x01\n5\n")));
    EXPECT_EQ(f.session.Drops().size(), 1u);
    EXPECT_EQ(f.store.GetSessionMarker(), "S3");
}

TEST(DataStorePoll, EveryAnswerTellsTheMainWindow)
{
    StoreFixture f;
    auto window = std::make_shared<Recorder>();
    f.store.SetMainWindow(window);
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x00", 1)));
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x01S\n\x01\n1\n")));
    using Posted = std::vector<std::pair<unsigned, std::uintptr_t>>;
    EXPECT_EQ(window->posted, (Posted{{platform::WM_USER + 14, 100}, {platform::WM_USER + 14, 100}}));
}

TEST(DataStorePoll, LargeBlockWakesTheWorker)
{
    StoreFixture f(1ms);
    f.settings.refreshTime = 0;
    auto table = f.Subscribe({"ALL_DEALS"})[0];
    f.store.StartWorker();
    // The accepted open woke the worker once; let that cycle pass.
    ASSERT_TRUE(WaitFor([&] { return f.store.GetCycleCount() == 2; }));
    std::this_thread::sleep_for(20ms);
    ASSERT_EQ(f.store.GetCycleCount(), 2u);
    std::string answer("\x02", 1);
    for (int i = 0; i < 250; ++i)
        answer += "r^" + std::to_string(i) + "\n";
    answer += "\x01\n9\n";
    f.store.ApplyTableUpdates(AnswerFrame(answer));
    EXPECT_TRUE(WaitFor([&] { return f.store.GetCycleCount() == 3; }));
}

TEST(DataStorePoll, SubscriptionListTextByteForByte)
{
    StoreFixture f;
    auto tables = f.Subscribe({"SECURITIES", "TESYSTIME", "HISTDEALS"});
    f.store.ApplyTableUpdates(
        AnswerFrame(std::string("\x0F", 1) + "S1\n\x01\n100\n" + "\x01\n57\n" + "\x01\n101\n" + "\x01\nh9\n"));
    tables[2]->SetParameterText("from=1");
    f.store.SendSubscriptionList();
    // The filters first, all of them, each waited for.
    const Texts texts = f.session.Texts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[0], "fSecBC *");
    EXPECT_EQ(texts[1], "fClients *");
    EXPECT_EQ(texts[2], std::string("s100\x01SECURITIEST\x01"
                                    "57\x01TESYSTIMET\x01"
                                    "101\x01HISTDEALST\x01h9\x01"));
    // Subscribed tables send their token back with their next refresh; history tables keep their own.
    EXPECT_EQ(tables[0]->GetParameterText(), "");
    EXPECT_EQ(tables[2]->GetParameterText(), "h9");
}

// A poll answer applied on the session's thread stores each table's token
// while a reconnect re-announces the subscriptions from another thread.
TEST(DataStorePoll, TokensStoredWhileSubscriptionsAreReannounced)
{
    StoreFixture f;
    auto tables = f.Subscribe({"ALL_DEALS", "HISTDEALS"});
    // The server's session is known: a reconnect to it re-announces.
    f.store.ApplyTableUpdates(AnswerFrame(std::string("\x01S1\n\x01\n1\n")));
    std::atomic<bool> done{false};
    std::thread answers([&] {
        for (int i = 0; i < 200; ++i) {
            // Tokens longer than any short-string buffer, so each one is allocated.
            const std::string token = std::string(40, 'a' + i % 26) + std::to_string(i);
            f.store.ApplyTableUpdates(
                AnswerFrame(std::string("\x06", 1) + "\x01\n" + token + "\n" + "\x01\n" + token + "\n"));
        }
        done.store(true);
    });
    int announced = 0;
    while (!done.load() || announced == 0) {
        f.store.SendSubscriptionList();
        ++announced;
    }
    answers.join();
    f.store.SendSubscriptionList();
    const std::string last = std::string(40, 'a' + 199 % 26) + "199";
    EXPECT_EQ(tables[0]->GetUpdateToken(), last);
    EXPECT_EQ(tables[1]->GetParameterText(), last);
}

// ---------------------------------------------------------------- settings side

TEST(DataStoreSettings, ResendFiltersClearsTheFlagsAndWakes)
{
    StoreFixture f(1ms);
    f.settings.refreshTime = 0;
    f.store.StartWorker();
    ASSERT_TRUE(WaitFor([&] { return f.store.GetCycleCount() == 1; }));
    f.store.RestartRefreshCycle(true);
    EXPECT_GE(f.store.GetCycleCount(), 2u);
    EXPECT_FALSE(f.store.IsFilterAccepted(CDataStorage::kSecuritiesFilter));
}

TEST(DataStoreSettings, ReferenceSetsAreSeenByTheSettingsStore)
{
    StoreFixture f;
    ISettingsRowSet* groups = f.store.FindRowSet("AccountGroups");
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->GetColumnCount(), 3);
    const int row = groups->FindOrAddRow("g1");
    groups->SetCellText(row, 0, "Group");
    EXPECT_EQ(groups->GetCellText(row, 0), "Group");
    EXPECT_EQ(f.store.FindRowSet("nothing"), nullptr);
}

}  // namespace
}  // namespace kestra::tables::test

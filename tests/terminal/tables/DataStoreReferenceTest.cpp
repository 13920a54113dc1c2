// The reference answer, the permanent tables, the filters and the command
// sequence after a login, against a fake session.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>
#include <utility>

#include "terminal/tables/ReferenceHold.h"
#include "terminal/tables/StoreReferenceLookup.h"
#include "tests/terminal/tables/DataStoreFakes.h"

namespace kestra::tables::test {
namespace {

using Texts = std::vector<std::string>;

// Blocks, an unknown block, dictionaries, then one description per "tables" row.
std::string ReferenceAnswer(bool withRts = false)
{
    std::string a;
    a += "securities\n";
    a += "TQBR^Main^SBER^Sber^10^1^2^100000^184000^3^0\n";
    a += "TQBR^Main^GAZP^Gazp^10^5^3^100000^184000^5^0\n";
    a += "\x01\n";
    a += "mystery\nA^B^C\nD^E\n\x01\n";
    a += "boards\nTQBR^Main^N^1\n\x01\n";
    a += "accounts\n";
    a += "MC01^Firm^ACC1^1^B1^C1^20200101\n";
    a += "MC02^Firm^ACC2^1^B1^C2^20200101\n";
    a += "\x01\n";
    if (withRts) {
        a += "rts_securities\nRTSB^Rts^RIZ4^Ri^1^10^0^1^2^0^77^USD^D^1\n\x01\n";
        a += "rts_boards\nRTSB^Rts^N^2\n\x01\n";
    }
    a += "tables\n";
    a += "SECURITIES^Securities^0^\n";
    a += "TESYSTIME^Time^3^\n";
    a += "ORDERS^Orders^0^\n";
    a += "RTSSYSMESSAGES^Rts messages^0^\n";
    a += "RPTRADES^Repo^0^\n";
    a += "\x02\n";
    a += "SecStatus\nN^Trading\nS^Stopped\n\n\x02\n";
    a += "ETC_SECBOARD^Board^4^120^1^T\nETC_SECCODE^Code^12^121^1^T\n\x01\n";
    a += "ETC_TIME^Time^6^5^0^T\n\x01\n";
    a += "ETC_BUYSELL^Side^1^0^0^T\n\x01\n";
    a += "MESSAGE^Text^1^0^0^T\n\x01\n";
    a += "BUYSELL^Side^1^0^0^T\n\x02\n";
    return a;
}

struct Fixture {
    FakeSettings settings;
    FakeFactory factory;
    CDataStorage store;
    FakeSession session{store};
    std::string reference = ReferenceAnswer();
    std::map<std::string, std::string> filterAnswers;

    Fixture() : store(Setup())
    {
        store.SetSession(&session);
        session.waitRule = [this](const std::string& text) {
            if (text == "i") return FakeSession::Rule{FakeSession::Reply::Answer, reference};
            const std::string name = text.substr(1, text.find(' ') - 1);
            const auto it = filterAnswers.find(name);
            return FakeSession::Rule{FakeSession::Reply::Answer, it == filterAnswers.end() ? "OKK\n" : it->second};
        };
    }
    ~Fixture()
    {
        store.StopWorker();
        store.SetSession(nullptr);
    }
    DataStoreSetup Setup()
    {
        DataStoreSetup setup;
        setup.settings = &settings;
        setup.tables = &factory;
        return setup;
    }
    void Load()
    {
        CAutoBuffer buffer;
        buffer.Append(reference);
        store.LoadReferenceTables(buffer);
    }
    // Polling on, the reference tables asked for and read in one cycle.
    void ReadTheReference()
    {
        store.SetPollingActive(true);
        store.RequestFullReset();
        store.RunRefreshCycle();
    }
    // Whether the sets are the session's whole answer, as a window reading them takes it.
    bool Whole() { return ReferenceReading(store.GetReferenceHold(), true).Whole(); }
    FakeTable* Table(std::string_view name) { return dynamic_cast<FakeTable*>(store.FindTable(name).get()); }
    std::vector<std::string> Keys(std::string_view set)
    {
        std::vector<std::string> keys;
        CTRowSet* rows = store.GetReferenceSet(set);
        rows->ForEachRow([&](const CTRow& row) { keys.push_back(row.GetKey()); });
        return keys;
    }
};

TEST(DataStoreReference, FixtureAnswerFillsSetsAndCreatesTables)
{
    Fixture f;
    f.settings.repo = true;
    f.Load();
    CTRowSet& securities = *f.store.GetReferenceSet("securities");
    ASSERT_EQ(securities.GetCount(), 2);
    EXPECT_EQ(f.Keys("securities"), (Texts{"TQBRSBER        ", "TQBRGAZP        "}));
    const CTRow* gazp = securities.FindRow("TQBRGAZP        ");
    ASSERT_NE(gazp, nullptr);
    EXPECT_EQ(gazp->GetDecimals(), 3);
    EXPECT_EQ(gazp->GetMinStep(), 5);
    EXPECT_EQ(gazp->GetText(3), "Gazp");
    EXPECT_EQ(f.store.GetReferenceSet("boards")->GetCount(), 1);
    EXPECT_EQ(f.store.GetReferenceSet("accounts")->GetCount(), 2);
    // The code index finds the securities by code.
    EXPECT_EQ(f.store.GetSecuritiesCodeIndex().GetCount(), 2);
    EXPECT_TRUE(f.store.GetSecuritiesCodeIndex().Contains("SBER"));
    // Dictionaries were read between the blocks and the descriptions.
    EXPECT_EQ(f.factory.dictionaries["SecStatus"]["S"], "Stopped");
    // One table per "tables" row, each with its own description.
    const Texts names{"SECURITIES", "TESYSTIME", "ORDERS", "RTSSYSMESSAGES", "RPTRADES"};
    const auto open = f.store.GetOpenTables();
    ASSERT_EQ(open.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(open[i]->GetTableName(), names[i]);
    EXPECT_EQ(f.Table("SECURITIES")->GetRowSet()->GetHeader().GetColumnCount(), 2);
    EXPECT_EQ(f.Table("TESYSTIME")->GetRowSet()->GetHeader().GetColumnName(0), "ETC_TIME");
    // The permanent set: RTSSYSMESSAGES only with RTS data, RPTRADES with the REPO flag.
    EXPECT_TRUE(f.Table("SECURITIES")->IsPermanent());
    EXPECT_TRUE(f.Table("TESYSTIME")->IsPermanent());
    EXPECT_FALSE(f.Table("ORDERS")->IsPermanent());
    EXPECT_EQ(f.Table("ORDERS")->GetRefreshFlag(), 0);
    EXPECT_FALSE(f.Table("RTSSYSMESSAGES")->IsPermanent());
    EXPECT_TRUE(f.Table("RPTRADES")->IsPermanent());
    // Buy/sell relabelling: tables with a buy/sell column, RPTRADES excepted.
    EXPECT_TRUE(f.Table("ORDERS")->relabel.load());
    EXPECT_FALSE(f.Table("RPTRADES")->relabel.load());
    EXPECT_FALSE(f.Table("SECURITIES")->relabel.load());
    EXPECT_FALSE(f.store.IsRtsPresent());
    EXPECT_FALSE(f.settings.rtsPresent);
}

TEST(DataStoreReference, MarketFlagsDecideThePermanentSet)
{
    Fixture f;
    f.reference = ReferenceAnswer(true);
    f.session.parameters["MicexMarket"] = "1";
    f.Load();
    EXPECT_TRUE(f.store.IsRtsPresent());
    EXPECT_TRUE(f.settings.rtsPresent);
    EXPECT_FALSE(f.store.IsFortsPresent());
    EXPECT_TRUE(f.Table("RTSSYSMESSAGES")->IsPermanent());
    EXPECT_FALSE(f.Table("RPTRADES")->IsPermanent());
    // Market 1 relabels nothing.
    EXPECT_FALSE(f.Table("ORDERS")->relabel.load());
}

// A reload clears the reference sets and reads them back one by one; a
// reader in between waits for the last one, or, when it will not wait,
// learns that the load goes on and holds nothing.
TEST(DataStoreReference, AReaderWaitsForAReloadToReadItsLastSet)
{
    Fixture f;
    f.Load();
    ReferenceHold& hold = f.store.GetReferenceHold();
    EXPECT_TRUE(ReferenceReading(hold, false).Held());
    std::promise<void> atAccounts, goOn;
    std::shared_future<void> released = goOn.get_future().share();
    f.settings.whileRestoring = [&](const std::string& set) {
        if (set != "accounts") return;
        atAccounts.set_value();
        released.wait();
    };
    std::thread reload([&] { f.Load(); });
    atAccounts.get_future().wait();
    // The securities are read again, the accounts not yet: a client missing
    // now may be coming back.
    EXPECT_FALSE(ReferenceReading(hold, false).Held());
    std::atomic<int> accountsSeen{-1};
    std::thread lookup([&] {
        const ReferenceReading reading(hold, true);
        CTRowSet& accounts = *f.store.GetReferenceSet("accounts");
        std::lock_guard lock(accounts.GetRowsLock());
        accountsSeen = accounts.GetCount();
    });
    goOn.set_value();
    lookup.join();
    reload.join();
    EXPECT_EQ(accountsSeen.load(), 2) << "the wait ends with every set read";
    EXPECT_TRUE(ReferenceReading(hold, false).Held());
}

// A window that reads the reference sets holds them: a reload waits, its
// sets not cleared, until the window lets go, and then reads its answer whole.
TEST(DataStoreReference, AReloadClearsNoSetWhileAWindowHoldsThem)
{
    Fixture f;
    f.Load();
    const std::uint64_t first = f.store.GetReferenceLoad();
    EXPECT_EQ(first, 1u);
    const auto count = [&](const char* name) {
        CTRowSet& set = *f.store.GetReferenceSet(name);
        std::lock_guard lock(set.GetRowsLock());
        return set.GetCount();
    };
    // The next answer: one instrument, one client.
    f.reference = "securities\nTQBR^Main^SBER^Sber^10^1^2^100000^184000^3^0\n\x01\n"
                  "accounts\nMC01^Firm^ACC1^1^B1^C1^20200101\n\x02\n\x02\n";
    std::atomic<bool> letGo{false}, reading{false};
    std::atomic<int> readWhileHeld{0};
    f.settings.whileRestoring = [&](const std::string&) {
        if (!letGo.load()) ++readWhileHeld;
        reading = true;
    };
    std::thread reload;
    {
        const ReferenceReading held(f.store.GetReferenceHold(), true);
        reload = std::thread([&] { f.Load(); });
        // The reload is under way: waiting for the hold, or reading.
        while (!f.store.GetReferenceHold().ReloadUnderWay() && !reading.load())
            std::this_thread::yield();
        EXPECT_EQ(readWhileHeld.load(), 0) << "a set was read again while a window held them";
        EXPECT_EQ(count("securities"), 2);
        EXPECT_EQ(count("accounts"), 2);
        EXPECT_EQ(count("boards"), 1);
        EXPECT_EQ(f.store.GetReferenceLoad(), first);
        letGo = true;
    }
    reload.join();
    EXPECT_EQ(readWhileHeld.load(), 0);
    EXPECT_EQ(f.store.GetReferenceLoad(), first + 1);
    EXPECT_EQ(count("securities"), 1);
    EXPECT_EQ(count("accounts"), 1);
    EXPECT_EQ(count("boards"), 0);
}

// The session hears when a login's reference tables are read (the server
// serves it), and only then: a reference request that got no answer, the
// connection gone, tells it nothing.
TEST(DataStoreReference, TheSessionHearsOnceTheReferenceTablesAreRead)
{
    Fixture f;
    bool answered = false;
    f.session.waitRule = [&](const std::string& text) {
        if (text == "i" && !answered) return FakeSession::Rule{FakeSession::Reply::None, {}};
        return FakeSession::Rule{FakeSession::Reply::Answer, text == "i" ? f.reference : "OKK\n"};
    };
    f.store.SetPollingActive(true);
    f.store.RunRefreshCycle();
    ASSERT_FALSE(f.store.IsReferenceLoaded());
    EXPECT_EQ(f.session.ReferencesReadCount(), 0);
    answered = true;
    f.store.RunRefreshCycle();
    ASSERT_TRUE(f.store.IsReferenceLoaded());
    EXPECT_EQ(f.session.ReferencesReadCount(), 1);
    f.store.RunRefreshCycle();
    EXPECT_EQ(f.session.ReferencesReadCount(), 1);
}

// Whether a row missing from the reference sets is gone is the hold's to
// say, as a window takes it. Not from a login, or from a session the server
// began afresh, until the session's answer is read: a missing row may be in
// it. Then from the moment the reload lets the sets go, while the store
// still reads the tables' descriptions: a window that waited for the reload
// finds a row gone from the answer gone.
TEST(DataStoreReference, TheSetsAreWholeFromTheMomentTheReloadLetsThemGo)
{
    Fixture f;
    EXPECT_FALSE(f.Whole()) << "nothing read yet";
    f.ReadTheReference();
    ASSERT_TRUE(f.store.IsReferenceLoaded());
    EXPECT_TRUE(f.Whole());

    // The server began its session afresh. The next cycle waits for the
    // answer, then stops as it reads the last set, then as it reads the
    // first description.
    std::promise<void> asked, atAccounts, describing;
    std::promise<void> answer, readOn, describeOn;
    std::shared_future<void> answered = answer.get_future().share();
    std::shared_future<void> readingOn = readOn.get_future().share();
    std::shared_future<void> describingOn = describeOn.get_future().share();
    f.session.waitRule = [&, answered](const std::string& text) {
        if (text != "i") return FakeSession::Rule{FakeSession::Reply::Answer, "OKK\n"};
        asked.set_value();
        answered.wait();
        return FakeSession::Rule{FakeSession::Reply::Answer, f.reference};
    };
    f.settings.whileRestoring = [&, readingOn](const std::string& set) {
        if (set != "accounts") return;
        atAccounts.set_value();
        readingOn.wait();
    };
    bool described = false;
    f.factory.whileDescribing = [&, describingOn](const std::string&) {
        if (std::exchange(described, true)) return;
        describing.set_value();
        describingOn.wait();
    };
    f.store.RequestFullReset();
    std::thread cycle([&] { f.store.RunRefreshCycle(); });
    asked.get_future().wait();
    EXPECT_FALSE(f.Whole()) << "a row missing may be in the answer still to come";
    answer.set_value();

    // A window that reads the sets now waits for the reload.
    atAccounts.get_future().wait();
    std::atomic<bool> readWhole{false}, readLoaded{true};
    std::thread window([&] {
        const ReferenceReading reading(f.store.GetReferenceHold(), true);
        readWhole = reading.Whole();
        readLoaded = f.store.IsReferenceLoaded();
    });
    readOn.set_value();
    describing.get_future().wait();
    window.join();
    EXPECT_TRUE(readWhole.load()) << "a row gone from the answer read was taken for one still to come";
    EXPECT_FALSE(readLoaded.load()) << "the window came in once the descriptions were read";
    EXPECT_TRUE(f.Whole());
    describeOn.set_value();
    cycle.join();
    EXPECT_TRUE(f.store.IsReferenceLoaded());
    EXPECT_TRUE(f.Whole());
}

// The sets are the current answer of one server session. Once the session
// is known to be new (the server began it afresh, or a reconnect finds no
// session named since the last reset), the old session's rows are no answer
// at once, not from the worker's next cycle on; and an answer asked for
// before a newer session began is none of that session's once it is read.
TEST(DataStoreReference, TheOldSessionsRowsAreNoAnswerFromTheMomentTheSessionIsNew)
{
    const std::function<void(CDataStorage&)> newSession[] = {
        [](CDataStorage& store) { store.RequestFullReset(); },
        [](CDataStorage& store) { store.SendSubscriptionList(); },
    };
    for (const auto& begin : newSession) {
        Fixture f;
        f.ReadTheReference();
        ASSERT_TRUE(f.Whole());
        begin(f.store);
        EXPECT_FALSE(f.Whole()) << "the old session's rows were taken for the new session's answer";
        EXPECT_EQ(f.store.GetReferenceSet("securities")->GetCount(), 2) << "the rows stay until the answer comes";
        f.store.RunRefreshCycle();
        EXPECT_TRUE(f.Whole());
    }

    // The server begins its session afresh while the answer is on its way.
    Fixture f;
    bool once = true;
    f.session.waitRule = [&](const std::string& text) {
        if (text != "i") return FakeSession::Rule{FakeSession::Reply::Answer, "OKK\n"};
        if (std::exchange(once, false)) f.store.RequestFullReset();
        return FakeSession::Rule{FakeSession::Reply::Answer, f.reference};
    };
    f.ReadTheReference();
    EXPECT_FALSE(f.Whole()) << "an answer of the session before was taken for the new session's";
    f.store.RunRefreshCycle();
    EXPECT_TRUE(f.Whole()) << "the new session's own answer";
}

// A reconnect to a server that may have kept the session (the store has a
// session named, so it announces its tables again and asks for no answer):
// from that moment until the server's first poll answer says which session
// it serves, the rows the sets hold are no answer, though they stay. An
// answer that names the same session makes them count again; one that
// names another makes them none until the new session's answer is read,
// and drops the session to log in to it afresh; an answer that names none
// (no header, a header cut short, not even its bitmap) says nothing yet.
TEST(DataStoreReference, AfterAReconnectTheRowsCountOnlyOnceTheServerNamesTheirSession)
{
    struct Case {
        const char* name;
        std::vector<std::string> answers;  // the poll answers after the reconnect
        bool whole;                        // the sets count after them
        std::vector<bool> drops;           // the session dropped (forced)
    };
    const Case cases[] = {
        {"the same session", {std::string("\x01S1\n\x01\n101\n")}, true, {}},
        {"another session", {std::string("\x01S2\n\x01\n5\n")}, false, {true}},
        {"no header", {std::string("\x00", 1)}, false, {}},
        {"a header cut short", {std::string("\x01S1")}, false, {}},
        {"an empty answer", {std::string()}, false, {}},
        {"no header, then the same session", {std::string("\x00", 1), std::string("\x01S1\n\x01\n101\n")}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.ReadTheReference();
        f.store.ApplyTableUpdates(AnswerFrame(std::string("\x01S1\n\x01\n100\n")));
        ASSERT_TRUE(f.Whole());

        f.session.NewConnection();
        f.session.TakeTexts();
        f.store.SendSubscriptionList();
        EXPECT_FALSE(f.Whole()) << "the rows of a session the server may have ended were taken for its answer";
        EXPECT_EQ(f.store.GetReferenceSet("securities")->GetCount(), 2) << "the rows stay";
        const Texts sent = f.session.TakeTexts();
        EXPECT_TRUE(std::find(sent.begin(), sent.end(), "i") == sent.end()) << "no answer asked for";
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back().substr(0, 1), "s");

        for (const std::string& answer : c.answers)
            f.store.ApplyTableUpdates(AnswerFrame(answer));
        EXPECT_EQ(f.Whole(), c.whole);
        EXPECT_EQ(f.session.Drops(), c.drops);
        if (c.drops.empty()) continue;
        // The session logs in to the new one afresh: its answer is read, and counts.
        f.session.NewConnection();
        f.store.RequestFullReset();
        f.store.RunRefreshCycle();
        EXPECT_TRUE(f.Whole());
    }
}

TEST(DataStoreReference, UnknownBlockIsSkipped)
{
    Fixture f;
    f.Load();
    // The blocks after the unknown one were read into their sets.
    EXPECT_EQ(f.store.GetReferenceSet("boards")->GetCount(), 1);
    EXPECT_EQ(f.store.GetReferenceSet("tables")->GetCount(), 5);
    EXPECT_EQ(f.store.GetReferenceSet("mystery"), nullptr);
}

TEST(DataStoreReference, ExistingTableKeepsItsHeader)
{
    Fixture f;
    auto own = std::make_shared<FakeTable>("TESYSTIME");
    own->GetRowSet()->GetHeader().AddColumn("MINE", 1, 0, -1);
    f.store.AddTable(own);
    f.Load();
    EXPECT_EQ(f.store.FindTable("TESYSTIME"), own);
    EXPECT_EQ(own->GetRowSet()->GetHeader().GetColumnCount(), 1);
    EXPECT_EQ(own->GetRowSet()->GetHeader().GetColumnName(0), "MINE");
    // The next description went to the next table.
    EXPECT_EQ(f.Table("ORDERS")->GetRowSet()->GetHeader().GetColumnName(0), "ETC_BUYSELL");
}

TEST(DataStoreReference, ATableRegisteredWithoutColumnsTakesItsDescription)
{
    // Tables a window registered before the reference answer came.
    Fixture f;
    auto securities = std::make_shared<FakeTable>("SECURITIES");
    auto orders = std::make_shared<FakeTable>("ORDERS");
    f.store.AddTable(securities);
    f.store.AddTable(orders);
    f.Load();
    ASSERT_EQ(f.store.FindTable("SECURITIES"), securities);
    ASSERT_EQ(f.store.FindTable("ORDERS"), orders);
    const CTHeader& header = securities->GetRowSet()->GetHeader();
    ASSERT_EQ(header.GetColumnCount(), 2);
    EXPECT_EQ(header.GetColumnName(0), "ETC_SECBOARD");
    EXPECT_EQ(header.GetColumnName(1), "ETC_SECCODE");
    EXPECT_TRUE(securities->IsPermanent());
    EXPECT_EQ(securities->GetRefreshFlag(), 1);
    EXPECT_EQ(orders->GetRowSet()->GetHeader().GetColumnName(0), "ETC_BUYSELL");
    EXPECT_TRUE(orders->relabel.load());
    EXPECT_FALSE(orders->IsPermanent());
    // Set up again with its description: once when the window registered it, once now.
    EXPECT_EQ(orders->added, 2);
    // The descriptions in between and after went to their own tables.
    EXPECT_EQ(f.Table("TESYSTIME")->GetRowSet()->GetHeader().GetColumnName(0), "ETC_TIME");
    EXPECT_EQ(f.Table("RPTRADES")->GetRowSet()->GetHeader().GetColumnName(0), "BUYSELL");
    EXPECT_EQ(f.store.GetOpenTables().size(), 5u);
}

TEST(DataStoreReference, MarksAreRestoredExceptForTablesAndPayConditions)
{
    Fixture f;
    f.settings.marks["securities"] = {"TQBRGAZP        "};
    f.Load();
    const CTRowSet& securities = *f.store.GetReferenceSet("securities");
    EXPECT_EQ(securities.FindRow("TQBRSBER        ")->GetMark(), 0);
    EXPECT_EQ(securities.FindRow("TQBRGAZP        ")->GetMark(), 1);
    EXPECT_EQ(f.settings.restored, (Texts{"securities", "boards", "accounts"}));
}

TEST(DataStoreReference, AccountGroupsSurviveALoad)
{
    Fixture f;
    ISettingsRowSet* groups = f.store.FindRowSet("AccountGroups");
    groups->SetCellText(groups->FindOrAddRow("1"), 0, "G");
    f.Load();
    EXPECT_EQ(groups->GetRowCount(), 1);
}

// ---------------------------------------------------------------- filters

struct FilterCase {
    const char* set;
    std::vector<int> marked;  // row indexes
    const char* mode;
    const char* role;
    const char* expected;
};

TEST(DataStoreFilters, AccountsFilterTextTable)
{
    const FilterCase cases[] = {
        {"accounts", {}, "", "", "*"},
        {"accounts", {0, 1}, "", "", "'ACC1','ACC2'"},
        {"accounts", {1}, "FUND", "", "'MC02'"},
        {"accounts", {0}, "FO", "BROKR", "'MC01'"},
        {"accounts", {0, 1}, "FUND+", "ADMIN", "'MC01~ACC1','MC02~ACC2'"},
        {"accounts", {1}, "FUND+", "BROKR", "'MC02~ACC2'"},
        {"accounts", {1}, "FUND+", "FIRMA", "'ACC2'"},
        {"rts_accounts", {0}, "", "", "'15~R1'"},
        {"rts_accounts", {}, "FUND", "", "*"},
        {"forts_accounts", {0}, "FO", "", "'7~F01'"},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(std::string(c.set) + " mode " + c.mode + " role " + c.role);
        Fixture f;
        f.settings.mode = c.mode;
        f.session.parameters["MemberType"] = c.role;
        f.Load();
        CTRowSet& set = *f.store.GetReferenceSet(c.set);
        if (set.GetCount() == 0) {
            auto row = std::make_unique<CTRow>(&set);
            if (std::string_view(c.set) == "rts_accounts") {
                row->SetText(0, "15");
                row->SetText(1, "M1");
                row->SetText(3, "R1");
            } else {
                row->SetText(0, "7");
                row->SetText(1, "M1");
                row->SetText(3, "F01");
            }
            set.AddRow("", std::move(row));
        }
        set.SetMarkAll(0, false);
        for (int i : c.marked)
            set.GetRow(i)->SetMark(1);
        EXPECT_EQ(f.store.GetAccountsFilterText(set), c.expected);
    }
}

TEST(DataStoreFilters, SecuritiesFilterLists)
{
    Fixture f;
    f.settings.marks["securities"] = {"TQBRSBER        "};
    f.store.SendFilters(true);  // nothing loaded: every list is "*"
    EXPECT_EQ(f.session.TakeTexts(), (Texts{"fSecBC *", "fClients *"}));
    f.Load();
    f.store.SendFilters(true);
    EXPECT_EQ(f.session.TakeTexts(), (Texts{"fSecBC 'TQBRSBER        '", "fClients 'ACC1','ACC2'"}));
    f.store.GetReferenceSet("securities")->SetMarkAll(1, false);
    f.store.SendFilters(true);
    EXPECT_EQ(f.session.TakeTexts()[0], "fSecBC *");
}

TEST(DataStoreFilters, RtsFiltersOnlyWithRtsData)
{
    Fixture f;
    f.reference = ReferenceAnswer(true);
    f.Load();
    f.store.SendFilters(false);
    EXPECT_EQ(f.session.TakeTexts(), (Texts{"fSecBC *", "fLstgName *", "fClients 'ACC1','ACC2'", "fRtsClients *"}));
    for (int i = 0; i < CDataStorage::kFilterCount; ++i) {
        EXPECT_TRUE(f.store.IsFilterAccepted(static_cast<CDataStorage::Filter>(i))) << i;
    }
    // Accepted filters are not sent again unless forced.
    f.store.SendFilters(false);
    EXPECT_TRUE(f.session.TakeTexts().empty());
}

TEST(DataStoreFilters, RefusedFilterIsRetriedAndTablesRefreshed)
{
    Fixture f;
    f.filterAnswers["SecBC"] = "EEE\n";
    f.store.SetPollingActive(true);
    f.store.RunRefreshCycle();
    f.session.TakeTexts();
    auto* securities = f.Table("SECURITIES");
    ASSERT_NE(securities, nullptr);
    EXPECT_FALSE(f.store.IsFilterAccepted(CDataStorage::kSecuritiesFilter));
    EXPECT_TRUE(f.store.IsFilterAccepted(CDataStorage::kClientsFilter));
    // The open is accepted; the filter is refused again in the next cycle,
    // so the table is asked for a parameter refresh.
    f.session.AnswerAll([](const std::string& text) { return text == "x" ? std::string("\x00", 1) : "OKK\n"; });
    EXPECT_TRUE(securities->IsOpenOnServer());
    f.store.RunRefreshCycle();
    EXPECT_EQ(f.session.TakeTexts(), (Texts{"fSecBC *", "x", "zSECURITIEST"}));
    EXPECT_TRUE(securities->IsAwaitingData());
    // Accepted at last: the next cycle sends only the poll.
    f.filterAnswers.clear();
    f.session.AnswerAll([](const std::string& text) { return text == "x" ? std::string("\x00", 1) : "OKK\n"; });
    f.store.RunRefreshCycle();
    f.session.AnswerAll([](const std::string& text) { return text == "x" ? std::string("\x00", 1) : "OKK\n"; });
    f.session.TakeTexts();
    f.store.RunRefreshCycle();
    EXPECT_EQ(f.session.TakeTexts(), Texts{"x"});
}

TEST(DataStoreFilters, NoAnswerStopsTheSequence)
{
    Fixture f;
    f.Load();
    f.session.waitRule = [](const std::string&) { return FakeSession::Rule{FakeSession::Reply::None, ""}; };
    f.store.SendFilters(false);
    EXPECT_EQ(f.session.Texts(), Texts{"fSecBC *"});
    EXPECT_FALSE(f.store.IsFilterAccepted(CDataStorage::kSecuritiesFilter));
}

// ---------------------------------------------------------------- after login

TEST(DataStoreCycle, CommandSequenceAfterLogin)
{
    Fixture f;
    f.store.SetPollingActive(true);
    f.store.RequestFullReset();
    f.store.SetReadyNotice();
    f.store.ResetHistoryTables();
    f.store.RunRefreshCycle();
    EXPECT_EQ(f.session.TakeTexts(),
              (Texts{"i", "fSecBC *", "fClients 'ACC1','ACC2'", "t1000", "x", "aSECURITIEST", "aTESYSTIMET"}));
    EXPECT_TRUE(f.store.IsReferenceLoaded());
    EXPECT_EQ(f.session.Trims(), 1);
    // Nothing changed: a poll alone, and none while two are outstanding.
    f.store.RunRefreshCycle();
    EXPECT_EQ(f.session.TakeTexts(), Texts{"x"});
    f.store.RunRefreshCycle();
    EXPECT_TRUE(f.session.TakeTexts().empty());
    // The first poll answer has one bit: the opens were not yet answered.
    f.session.AnswerOldest("OKK\n");                             // t
    f.session.AnswerOldest(std::string("\x01S1\n\x01\n100\n"));  // x
    f.session.AnswerOldest("OKK\n");                             // a SECURITIES
    f.session.AnswerOldest("OKK\n");                             // a TESYSTIME
    EXPECT_EQ(f.store.GetServerList().size(), 2u);
    EXPECT_EQ(f.store.GetUpdateToken(), "100");
    EXPECT_EQ(f.store.GetOutstandingPolls(), 1);
    f.store.RunRefreshCycle();
    EXPECT_EQ(f.session.TakeTexts(), Texts{"x"});
}

// Each load of the reference tables tells the main window so with its own
// number, the one the sets hold: a notice taken after a newer load is one of
// a load replaced.
TEST(DataStoreCycle, EachReferenceNoticeCarriesItsLoadsNumber)
{
    Fixture f;
    auto window = std::make_shared<Recorder>();
    f.store.SetMainWindow(window);
    const auto notices = [&] {
        std::vector<std::intptr_t> loads;
        std::lock_guard lock(window->mutex);
        for (std::size_t i = 0; i < window->posted.size(); ++i)
            if (window->posted[i].first == CDataStorage::kReferenceMessage) loads.push_back(window->lparams[i]);
        return loads;
    };
    f.store.SetPollingActive(true);
    f.store.RequestFullReset();
    f.store.RunRefreshCycle();
    EXPECT_EQ(notices(), std::vector<std::intptr_t>{1});
    EXPECT_EQ(f.store.GetReferenceLoad(), 1u);
    f.session.AnswerAll([](const std::string& text) { return text == "x" ? std::string("\x00", 1) : "OKK\n"; });
    f.store.RequestFullReset();
    f.store.RunRefreshCycle();
    EXPECT_EQ(notices(), (std::vector<std::intptr_t>{1, 2}));
    EXPECT_EQ(f.store.GetReferenceLoad(), 2u);
}

// A login starts the worker and then asks for its data-ready message; the
// worker may read the reference tables in between. Every notice of the
// worker's run is the login's, that reference notice too, until the worker
// stops (a log-out).
TEST(DataStoreCycle, TheReferenceNoticeOfALoginsFirstLoadIsThatLogins)
{
    Fixture f;
    auto window = std::make_shared<Recorder>();
    f.store.SetMainWindow(window);
    const auto posted = [&](unsigned message) {
        std::lock_guard lock(window->mutex);
        for (const auto& [id, wparam] : window->posted)
            if (id == message) return std::optional<std::uintptr_t>(wparam);
        return std::optional<std::uintptr_t>();
    };
    f.store.SetPollingActive(true);
    f.store.RequestFullReset();
    f.store.RunRefreshCycle();
    const std::optional<std::uintptr_t> reference = posted(CDataStorage::kReferenceMessage);
    ASSERT_TRUE(reference);
    f.store.SetReadyNotice();
    f.session.AnswerAll([](const std::string& text) { return text == "x" ? std::string("\x00", 1) : "OKK\n"; });
    f.store.RunRefreshCycle();
    const std::optional<std::uintptr_t> ready = posted(CDataStorage::kReadyMessage);
    ASSERT_TRUE(ready);
    EXPECT_TRUE(f.store.IsCurrentReadyNotice(*reference));
    EXPECT_TRUE(f.store.IsCurrentReadyNotice(*ready));
    f.store.StopWorker();
    EXPECT_FALSE(f.store.IsCurrentReadyNotice(*reference)) << "logged out";
    EXPECT_FALSE(f.store.IsCurrentReadyNotice(*ready)) << "logged out";
}

// The connection broke after the reference answer, before any poll named
// the server's session, and the session came back: nothing says the server
// kept what this client had, so its reference tables are read again.
// A log-out stops the worker and waits for it to end. A reference answer
// it reads meanwhile is of the run that ends: its notice is stale, never
// one of the next login's.
TEST(DataStoreCycle, AReferenceNoticeOfARunThatALogOutEndsIsStale)
{
    Fixture f;
    auto window = std::make_shared<Recorder>();
    f.store.SetMainWindow(window);
    std::promise<void> asked, answer;
    std::shared_future<void> answered = answer.get_future().share();
    f.session.waitRule = [&, answered](const std::string& text) {
        if (text != "i") return FakeSession::Rule{FakeSession::Reply::Answer, "OKK\n"};
        asked.set_value();
        answered.wait();
        return FakeSession::Rule{FakeSession::Reply::Answer, f.reference};
    };
    f.store.SetPollingActive(true);
    f.store.RequestFullReset();
    f.store.StartWorker();
    f.store.WakeWorker();
    asked.get_future().wait();
    const std::uint64_t run = 1;
    ASSERT_TRUE(f.store.IsCurrentReadyNotice(run));
    // The answer comes once the log-out has begun.
    std::thread server([&] {
        while (f.store.IsCurrentReadyNotice(run))
            std::this_thread::yield();
        answer.set_value();
    });
    f.store.StopWorker();
    server.join();
    std::optional<std::uintptr_t> notice;
    {
        std::lock_guard lock(window->mutex);
        for (const auto& [id, wparam] : window->posted)
            if (id == CDataStorage::kReferenceMessage) notice = wparam;
    }
    ASSERT_TRUE(notice) << "the worker read no answer";
    EXPECT_FALSE(f.store.IsCurrentReadyNotice(*notice)) << "taken for the next login's";
}

TEST(DataStoreCycle, AReconnectBeforeAnyPollNamedTheSessionStartsAfresh)
{
    Fixture f;
    f.store.SetPollingActive(true);
    f.store.RequestFullReset();
    f.store.RunRefreshCycle();
    ASSERT_TRUE(f.store.IsReferenceLoaded());
    f.session.FailAllPending();
    f.session.TakeTexts();

    f.store.SendSubscriptionList();
    f.store.RunRefreshCycle();
    EXPECT_EQ(f.session.TakeTexts(),
              (Texts{"i", "fSecBC *", "fClients 'ACC1','ACC2'", "x", "aSECURITIEST", "aTESYSTIMET"}));

    // Once a poll named the session, a reconnect re-announces instead.
    f.session.AnswerAll(
        [](const std::string& text) { return text == "x" ? std::string("\x01S1\n\x01\n7\n") : "OKK\n"; });
    f.store.SendSubscriptionList();
    const Texts texts = f.session.TakeTexts();
    ASSERT_FALSE(texts.empty());
    EXPECT_TRUE(texts.back().starts_with("s7")) << texts.back();
    f.store.RunRefreshCycle();
    EXPECT_EQ(f.session.TakeTexts(), Texts{"x"});
}

TEST(DataStoreCycle, NewServerSessionReopensEveryWantedTable)
{
    Fixture f;
    f.store.SetPollingActive(true);
    f.store.RequestFullReset();
    f.store.RunRefreshCycle();
    f.session.AnswerAll([](const std::string& text) { return text == "x" ? std::string("\x00", 1) : "OKK\n"; });
    f.session.TakeTexts();
    ASSERT_EQ(f.store.GetServerList().size(), 2u);
    // The session reconnected to a server that lost the session.
    f.store.RequestFullReset();
    f.store.RunRefreshCycle();
    EXPECT_TRUE(f.store.GetServerList().empty());
    EXPECT_EQ(f.session.TakeTexts(),
              (Texts{"i", "fSecBC *", "fClients 'ACC1','ACC2'", "x", "aSECURITIEST", "aTESYSTIMET"}));
}

}  // namespace
}  // namespace kestra::tables::test

namespace kestra::tables::test {
namespace {

TEST(DataStoreReference, LookupsReadTheReferenceSets)
{
    Fixture f;
    f.Load();
    StoreReferenceLookup lookup(f.store, &f.settings);
    EXPECT_EQ(lookup.BoardName("TQBR"), "Main");
    EXPECT_EQ(lookup.BoardName("XXXX"), std::nullopt);
    EXPECT_EQ(lookup.BoardCodeByName("MAIN"), "TQBR");
    EXPECT_EQ(lookup.SecurityShortName("GAZP"), "Gazp");
    EXPECT_EQ(lookup.SecurityShortName("NONE"), std::nullopt);
    EXPECT_EQ(lookup.SecurityCodeByShortName("sber"), "SBER");
    EXPECT_EQ(lookup.PayConditionName("1"), std::nullopt);
}

// A code the securities do not hold is looked for among the derivatives instruments.
TEST(DataStoreReference, ShortNameFallsBackToTheDerivativesInstruments)
{
    // The store's own table factory keeps the derivatives tables.
    FakeSettings settings;
    DataStoreSetup setup;
    setup.settings = &settings;
    CDataStorage store(setup);
    CAutoBuffer buffer;
    buffer.Append("fo_secinfo\nFUTS^Futures^RIZ4^RTS-12.24^RTS index futures^RTS^10^1^0^0^0^0^0\n\x01\n" +
                  ReferenceAnswer());
    store.LoadReferenceTables(buffer);
    StoreReferenceLookup lookup(store, &settings);
    EXPECT_EQ(lookup.SecurityShortName("RIZ4"), "RTS-12.24");
    EXPECT_EQ(lookup.SecurityShortName("GAZP"), "Gazp");
    EXPECT_EQ(lookup.SecurityShortName("NONE"), std::nullopt);
}

// A chart of an instrument: a table of its own kind whose rows come from a
// reference set.
class InstrumentChart final : public CTableProcess, public SourcedTable {
public:
    InstrumentChart(std::string_view name, const CTRowSet* source) : source_(source)
    {
        SetTableName(name);
        rows_.SetName(name);
    }
    std::string GetName() const override { return GetTableName(); }
    int GetKind() const override { return 2; }
    CTRowSet* GetRowSet() const override { return &rows_; }
    const CTRowSet* GetSourceRowSet() const override { return source_; }

private:
    const CTRowSet* source_;
    mutable CTRowSet rows_;
};

// Until "TESYSTIME" has given the server's date as today's, a chart of an
// instrument is not subscribed; then it is.
TEST(DataStoreReference, AChartOfAnInstrumentWaitsForTheServersDateToBeToday)
{
    Fixture f;
    f.Load();
    auto chart = std::make_shared<InstrumentChart>("CHARTTQBRSBER", f.store.GetReferenceSet("securities"));
    f.store.AddTable(chart);
    chart->SetRefreshFlag(1);
    // What the cycle sends for the chart (the reference's own tables open beside it).
    const auto chartSent = [&] {
        f.store.SyncTableSubscriptions();
        int n = 0;
        for (const std::string& text : f.session.TakeTexts())
            n += text.rfind("aCHARTTQBRSBER", 0) == 0 ? 1 : 0;
        return n;
    };
    EXPECT_EQ(chartSent(), 0) << "no date yet";
    f.store.SetTradingDate(TodayMidnight() - 86400);
    EXPECT_EQ(chartSent(), 0) << "yesterday's date";
    f.store.SetTradingDate(TodayMidnight());
    EXPECT_EQ(chartSent(), 1);
}

}  // namespace
}  // namespace kestra::tables::test

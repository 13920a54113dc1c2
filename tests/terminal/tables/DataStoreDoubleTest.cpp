// The data store and the real session, without windows, against the
// trading-server double and its demo market: the login sequence, the
// reference data, the merged prices, the message lines and server time, and
// a dropped connection that resumes the same server session.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "platform/Cp1251.h"
#include "terminal/core/NetNova.h"
#include "terminal/core/NetProfile.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/Time64.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tables/NetNovaStoreSession.h"
#include "terminal/tables/ReferenceHold.h"
#include "terminal/tables/TableUpdateHook.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/core/NetCmdFakes.h"
#include "tests/terminal/tables/DataStoreFakes.h"

namespace kestra::tables::test {
namespace {

using namespace std::chrono_literals;
using namespace kestra::testing;

// Every price a merge leaves in the securities table, seen as the merge
// leaves it (on the merging thread, under the table's rows lock), and the
// rows the table holds then.
class PriceWatch final : public StoreWindows, public TableUpdateHook {
public:
    void ShowNews(const std::string&, const std::string&) override {}
    void ShowExportError(const std::string&) override {}
    TableUpdateHook* GetAlertEngine() const override { return const_cast<PriceWatch*>(this); }
    bool AlertsKeepWatchedTables() const override { return false; }
    bool HasEnabledRules(const CTableProcess&) const override { return false; }
    void OnTableUpdate(CTableProcess& table, const ChangedRows& rows) override
    {
        if (table.GetTableName() != "SECURITIES") return;
        const CTRowSet& set = *table.GetRowSet();
        const int column = set.GetHeader().FindColumn("ETC_LAST");
        std::lock_guard lock(mutex_);
        for (const ChangedRow& changed : rows)
            seen_[set.GetRow(changed.index)->GetKey()].insert(set.GetRow(changed.index)->GetText(column));
        fewest_ = std::min(fewest_, set.GetCount());
    }
    // The prices seen per row since the last call, and the fewest rows.
    std::pair<std::map<std::string, std::set<std::string>>, int> Take()
    {
        std::lock_guard lock(mutex_);
        return {std::exchange(seen_, {}), std::exchange(fewest_, std::numeric_limits<int>::max())};
    }

private:
    std::mutex mutex_;  // guards seen_ and fewest_
    std::map<std::string, std::set<std::string>> seen_;
    int fewest_ = std::numeric_limits<int>::max();
};

// Two servers of one group sharing the demo market, the store with the
// session the way the application wires them, and a recorded main window.
struct OnDouble {
    std::shared_ptr<TradingGroup> group;
    std::unique_ptr<TradingServer> first, second;
    FakeSettings settings;
    std::unique_ptr<CDataStorage> store;
    std::unique_ptr<CNetNova> session;
    std::unique_ptr<NetNovaStoreSession> bridge;
    std::shared_ptr<Recorder> window = std::make_shared<Recorder>();
    PriceWatch prices;

    OnDouble()
    {
        MarketData market;
        std::string error;
        EXPECT_TRUE(LoadMarketData(kestra::test::SourceDir() / "testing/market/demo.market", &market, &error)) << error;
        TradingGroupSettings users;
        users.name = "main";
        users.users["trader"].password = "secret";
        users.parameters = DefaultSessionParameters();
        group = std::make_shared<TradingGroup>(std::move(users), std::move(market));
        first = std::make_unique<TradingServer>(group);
        second = std::make_unique<TradingServer>(group);
        EXPECT_TRUE(first->Start());
        EXPECT_TRUE(second->Start());

        settings.refreshTime = 200;
        DataStoreSetup setup;
        setup.settings = &settings;
        setup.waitSlice = 5ms;
        setup.windows = &prices;
        store = std::make_unique<CDataStorage>(setup);
        store->SetMainWindow(window);
        SessionServices services;
        services.commands.store = store.get();
        services.commands.journal = store.get();
        services.store = store.get();
        SessionOptions options;
        options.random = [] { return 0u; };
        options.timings.answer = 5000ms;
        options.timings.reconnectRetry = 10ms;
        CNetNova::SetDbSessionId("");
        session = std::make_unique<CNetNova>(services, options);
        session->SetUser("trader", "secret");
        session->SetServerList({{"main", kServerGroupMain, {Entry(*first), Entry(*second)}}});
        bridge = std::make_unique<NetNovaStoreSession>(*session);
        store->SetSession(bridge.get());
    }
    ~OnDouble()
    {
        group->StopTicking();
        store->StopWorker();
        store->SetSession(nullptr);
        session->Reset();
        session.reset();
        store.reset();
        CNetNova::SetDbSessionId("");
    }
    static std::string Entry(const TradingServer& server) { return "127.0.0.1:" + std::to_string(server.Port()); }
    // The server the session logged in to: the probes of both race, and on a
    // busy machine the second may answer first.
    TradingServer& Current() { return session->GetCurrentServer() == Entry(*first) ? *first : *second; }

    // What the login flow does after the session logged in.
    bool LogIn()
    {
        session->SetCurrentPosition({0, 0});
        if (session->ConnectServer(-1, -1) != kLoginOk) return false;
        Current().ClearCommands();
        store->SetPollingActive(true);
        store->RequestFullReset();
        store->StartWorker();
        store->SetReadyNotice();
        store->WakeWorker();
        session->SetAutoReconnect(true);
        return true;
    }

    // A table a window opens: the one registered by the reference data, wanted.
    std::shared_ptr<CTableProcess> Open(std::string_view name)
    {
        auto table = store->AddTable(std::make_shared<CTableData>(name, &store->GetTableServices()));
        table->Subscribe(window);
        table->SetRefreshFlag(1);
        store->WakeWorker();
        return table;
    }

    // A column's stored texts, by row key.
    static std::map<std::string, std::string> Column(CTableProcess& table, std::string_view column)
    {
        std::map<std::string, std::string> out;
        CTRowSet& rows = *table.GetRowSet();
        std::lock_guard lock(rows.GetRowsLock());
        const int index = rows.GetHeader().FindColumn(column);
        if (index < 0) return out;
        rows.ForEachRow([&](const CTRow& row) { out[row.GetKey()] = row.GetText(index); });
        return out;
    }
    // The double's last prices of every instrument, as the client stores them.
    std::map<std::string, std::string> DoubleLastPrices()
    {
        return group->WithMarket([](Market& m) {
            std::map<std::string, std::string> out;
            for (std::size_t i = 0; i < m.InstrumentCount(); ++i) {
                const std::string key = m.InstrumentKey(i);
                const std::string board = Trim(key.substr(0, 4)), code = Trim(key.substr(4));
                out[key] = std::to_string(m.LastPrice(board, code));
            }
            return out;
        });
    }
    std::size_t DoubleRows(std::string_view table)
    {
        return group->WithMarket([&](Market& m) { return m.FindTable(table)->RowCount(); });
    }
    std::deque<std::string> Lines(MessageQueueKind kind)
    {
        std::lock_guard lock(session->SessionLock());
        return session->Queue(kind).lines;
    }
    // Polling stops, the client waits for nothing any more, and every
    // answer it had is read whole. A command leaves the pending list before
    // its answer is read, and answers are read in turn: once a command sent
    // now has its answer read, so has every answer before it.
    bool Settle()
    {
        store->SetPollingActive(false);
        if (!WaitFor([&] { return store->GetOutstandingPolls() == 0 && session->PendingCount() == 0; })) return false;
        auto last = std::make_shared<kestra::test::RecordingCmd>(netcmd::kRefreshPeriod);
        last->AddArg("1000");
        session->Send(last);
        return WaitFor([&] { return last->Completions() > 0; });
    }
};

bool Contains(const Recorder::Posted& posted, unsigned message, std::uintptr_t wparam)
{
    return std::find(posted.begin(), posted.end(), std::make_pair(message, wparam)) != posted.end();
}

TEST(DataStoreOnDouble, LoginSequenceThenMergedPricesMessagesAndServerTime)
{
    OnDouble d;
    ASSERT_TRUE(d.LogIn());
    ASSERT_TRUE(WaitFor([&] {
        const auto texts = d.Current().CommandTexts();
        return std::count(texts.begin(), texts.end(), "x") >= 2;
    }));
    const auto texts = d.Current().CommandTexts();
    ASSERT_GE(texts.size(), 4u);
    EXPECT_EQ(texts[0], "i");
    EXPECT_EQ(texts[1], "fSecBC *");
    EXPECT_EQ(texts[2], "fClients 'L01-00000F00'");
    EXPECT_EQ(texts[3], "t200");
    EXPECT_EQ(texts[4], "x");
    EXPECT_TRUE(std::find(texts.begin(), texts.end(), "aSECURITIEST") != texts.end());
    EXPECT_TRUE(d.store->IsReferenceLoaded());

    // The permanent tables are open on the server, SECURITIES among them.
    const auto securities = d.store->FindTable("SECURITIES");
    ASSERT_NE(securities, nullptr);
    ASSERT_TRUE(WaitFor([&] { return OnDouble::Column(*securities, "ETC_LAST").size() == 29; }));
    for (const auto& table : d.store->GetServerList())
        EXPECT_TRUE(table->IsPermanent()) << table->GetTableName();
    // Prices travel in units of the last decimal; the reference data gives the decimals.
    struct Case {
        const char* board;
        const char* code;
        std::string shown;
    } cases[] = {
        {"TQBR", "KDRE", "145.30"}, {"TQBR", "SVTL", "12.345"},  {"TQBR", "PRIS", "15 420"},
        {"TQBR", "MRSV", "0.8235"}, {"TQOB", "GRN02", "101.20"}, {"TQTF", "FDEN", "1.2044"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShownText(*securities, BoardCodeKey(c.board, c.code), "ETC_LAST"), c.shown) << c.code;
    }
    EXPECT_EQ(ShownText(*securities, BoardCodeKey("TQBR", "KDRE"), "ETC_SHORTNAME"), W("Кедр-Энерго"));
    EXPECT_EQ(ShownText(*securities, BoardCodeKey("TQBR", "KDRE"), "ETC_STATUS"), W("Торгуется"));

    // The market moves; the merged rows follow the prices the double sent.
    for (int i = 0; i < 20; ++i)
        d.group->Tick();
    EXPECT_TRUE(WaitFor([&] { return OnDouble::Column(*securities, "ETC_LAST") == d.DoubleLastPrices(); }));

    // The hooks: the server's messages, its time and date.
    ASSERT_TRUE(WaitFor([&] { return d.Lines(MessageQueueKind::General).size() >= 2; }));
    const auto general = d.Lines(MessageQueueKind::General);
    EXPECT_NE(general[0].find(W(" 10:00:00 Демонстрационный рынок открыт.")), std::string::npos) << general[0];
    EXPECT_TRUE(WaitFor([&] { return d.store->GetTradingDate() == TodayMidnight(); }));
    EXPECT_EQ(d.session->GetServerTime().size(), 6u);
    ASSERT_TRUE(WaitFor([&] { return !d.Lines(MessageQueueKind::Broadcast).empty(); }));
    const auto broadcast = d.Lines(MessageQueueKind::Broadcast);
    EXPECT_NE(broadcast[0].find(W(" Сообщение от Биржа:  Начало основной торговой сессии.")), std::string::npos);

    ASSERT_TRUE(d.Settle());
    const auto posted = d.window->Take();
    EXPECT_TRUE(Contains(posted, CDataStorage::kReadyMessage, 1));
    EXPECT_TRUE(Contains(posted, CDataStorage::kServerMessage, CDataStorage::kPollHeaderRead));
    EXPECT_TRUE(Contains(posted, CDataStorage::kServerMessage, kNoticeServerTime));
    EXPECT_TRUE(Contains(posted, CDataStorage::kServerMessage, kNoticeServerMessages));
    EXPECT_TRUE(Contains(posted, CDataStorage::kServerMessage, kNoticeSystemMessages));
    // Every command the double received was answered, one answer each, in order
    // (a missing or extra answer would have shifted every later one).
    const auto commands = d.Current().Commands();
    EXPECT_TRUE(std::all_of(commands.begin(), commands.end(), [](const ReceivedCommand& c) { return c.answered; }));
}

TEST(DataStoreOnDouble, DroppedConnectionResumesTheSessionWithoutDuplicateRows)
{
    OnDouble d;
    ASSERT_TRUE(d.LogIn());
    ASSERT_TRUE(WaitFor([&] { return d.store->IsReferenceLoaded(); }));
    const auto securities = d.store->FindTable("SECURITIES");
    ASSERT_NE(securities, nullptr);
    ASSERT_TRUE(WaitFor([&] { return OnDouble::Column(*securities, "ETC_LAST").size() == 29; }));
    // A window opens the trades of the market: an unkeyed table, where a block
    // sent twice would leave every trade twice.
    const auto trades = d.Open("ALL_DEALS");
    d.group->StartTicking(2ms);
    ASSERT_TRUE(WaitFor([&] { return OnDouble::Column(*trades, "ETC_TRADENO").size() >= 50; }));
    const std::string marker = d.store->GetSessionMarker();
    ASSERT_FALSE(marker.empty());

    TradingServer& dropped = d.Current();
    const auto sentBefore = dropped.Commands();
    const int droppedConnection = sentBefore.empty() ? 0 : sentBefore.back().connection;
    dropped.DropConnections();
    // The session reconnects within its group, to the same server session.
    ASSERT_TRUE(WaitFor([&] {
        CTRowSet& rows = d.store->GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        return rows.GetCount() > 0 &&
               rows.GetRow(rows.GetCount() - 1)->GetText(1).starts_with(W("Соединение установлено с "));
    }));
    const std::size_t before = OnDouble::Column(*trades, "ETC_TRADENO").size();
    ASSERT_TRUE(WaitFor([&] { return OnDouble::Column(*trades, "ETC_TRADENO").size() >= before + 50; }));
    d.group->StopTicking();
    EXPECT_EQ(d.group->Sessions().size(), 1u);
    EXPECT_EQ(d.store->GetSessionMarker(), marker);

    // After the drop: the filters again, then the re-announcement; no second
    // reference load.
    std::vector<std::string> resumed;
    for (TradingServer* server : {d.first.get(), d.second.get()}) {
        for (const ReceivedCommand& c : server->Commands()) {
            if (server != &dropped || c.connection > droppedConnection) resumed.push_back(c.payload);
        }
    }
    const auto announce =
        std::find_if(resumed.begin(), resumed.end(), [](const std::string& p) { return p[0] == 's'; });
    ASSERT_NE(announce, resumed.end());
    EXPECT_TRUE(announce->find("SECURITIEST\x01") != std::string::npos);
    EXPECT_TRUE(announce->find("ALL_DEALST\x01") != std::string::npos);
    EXPECT_TRUE(std::find(resumed.begin(), resumed.end(), "i") == resumed.end());
    EXPECT_TRUE(std::find(resumed.begin(), announce, "fSecBC *") != announce);

    // Once quiet, the client holds each trade once and exactly the double's.
    ASSERT_TRUE(WaitFor([&] {
        return OnDouble::Column(*trades, "ETC_TRADENO").size() == d.DoubleRows("ALL_DEALS") &&
               OnDouble::Column(*securities, "ETC_LAST") == d.DoubleLastPrices();
    }));
    std::set<std::string> numbers;
    for (const auto& [key, number] : OnDouble::Column(*trades, "ETC_TRADENO")) {
        EXPECT_TRUE(numbers.insert(number).second) << "trade " << number << " twice";
    }
    ASSERT_TRUE(d.Settle());
    // The connection in use answered everything it was sent.
    TradingServer& now = d.Current();
    const auto commands = now.Commands();
    const int last = commands.empty() ? 0 : commands.back().connection;
    for (const ReceivedCommand& c : commands) {
        if (c.connection == last) {
            EXPECT_TRUE(c.answered) << c.payload;
        }
    }
}

// The connection drops and the session reconnects on its own, announcing
// its tables to a server it takes to have kept the session; the server
// holds its first poll answer back. Until that answer is read the rows of
// the reference sets count for nothing, though they stay and no answer is
// asked for: the server may have begun afresh. An answer naming the same
// session makes them count again; one naming another (the server restarted
// meanwhile) leaves them none until the new session's answer is read.
TEST(DataStoreOnDouble, AfterADroppedConnectionNoReferenceRowCountsUntilTheFirstPollNamesTheSession)
{
    for (const bool restarted : {false, true}) {
        SCOPED_TRACE(restarted ? "the server restarted" : "the same session");
        OnDouble d;
        ASSERT_TRUE(d.LogIn());
        const auto whole = [&] { return ReferenceReading(d.store->GetReferenceHold(), true).Whole(); };
        ASSERT_TRUE(WaitFor([&] { return whole() && !d.store->GetSessionMarker().empty(); }));
        const std::string marker = d.store->GetSessionMarker();
        const std::size_t rows = d.store->GetReferenceSet("securities")->GetCount();

        TradingServer& dropped = d.Current();
        const auto sent = dropped.Commands();
        const int droppedConnection = sent.empty() ? 0 : sent.back().connection;
        const auto asked = [&](const char* payload, bool answered) {
            for (TradingServer* server : {d.first.get(), d.second.get()})
                for (const ReceivedCommand& c : server->Commands())
                    if (c.payload == payload && c.answered == answered &&
                        (server != &dropped || c.connection > droppedConnection))
                        return true;
            return false;
        };
        d.first->SetHoldFirstPoll(true);
        d.second->SetHoldFirstPoll(true);
        dropped.DropConnections();
        ASSERT_TRUE(WaitFor([&] { return asked("x", false); })) << "no poll came after the reconnect";
        if (restarted) d.group->RestartSessions();
        EXPECT_FALSE(whole()) << "the rows of a session the server may have ended counted";
        EXPECT_EQ(d.store->GetReferenceSet("securities")->GetCount(), rows) << "the rows stay";
        EXPECT_FALSE(asked("i", false) || asked("i", true)) << "no answer asked for yet";

        d.first->ReleaseHeld();
        d.second->ReleaseHeld();
        ASSERT_TRUE(WaitFor([&] { return asked("x", true); }));
        if (!restarted) {
            ASSERT_TRUE(WaitFor(whole)) << "the same session's rows never counted again";
            EXPECT_EQ(d.store->GetSessionMarker(), marker);
            EXPECT_FALSE(asked("i", true));
        } else {
            // Logged in to the new session afresh, its answer read.
            ASSERT_TRUE(WaitFor([&] { return asked("i", true) && whole(); }));
            EXPECT_NE(d.store->GetSessionMarker(), marker);
        }
        for (TradingServer* server : {d.first.get(), d.second.get()}) {
            server->SetHoldFirstPoll(false);
            server->ReleaseHeld();
        }
        ASSERT_TRUE(d.Settle());
    }
}

// The connection drops and the session logs in again on its own; the
// server holds its login answer. From the moment the drop is seen the rows
// of the reference sets count for nothing, not only once the new connection
// announces the tables: an order built while the login runs would go out on
// the new connection, to a server that may have begun afresh meanwhile.
TEST(DataStoreOnDouble, FromTheMomentTheConnectionDropsNoReferenceRowCountsWhileTheLoginRuns)
{
    OnDouble d;
    ASSERT_TRUE(d.LogIn());
    const auto whole = [&] { return ReferenceReading(d.store->GetReferenceHold(), true).Whole(); };
    ASSERT_TRUE(WaitFor([&] { return whole() && !d.store->GetSessionMarker().empty(); }));
    const std::string marker = d.store->GetSessionMarker();

    TradingServer& dropped = d.Current();
    const int logins = [&] {
        int n = 0;
        for (TradingServer* server : {d.first.get(), d.second.get()})
            for (const ReceivedCommand& c : server->Commands())
                n += c.payload.starts_with("l") ? 1 : 0;
        return n;
    }();
    const auto loginWaiting = [&] {
        int n = 0;
        bool waiting = false;
        for (TradingServer* server : {d.first.get(), d.second.get()})
            for (const ReceivedCommand& c : server->Commands())
                if (c.payload.starts_with("l")) {
                    ++n;
                    waiting = waiting || !c.answered;
                }
        return n > logins && waiting;
    };
    d.first->ScriptHold("l");
    d.second->ScriptHold("l");
    dropped.DropConnections();
    ASSERT_TRUE(WaitFor(loginWaiting)) << "no login came after the drop";
    EXPECT_FALSE(whole()) << "the rows counted while the new connection was logged in to";

    d.first->ReleaseHeld();
    d.second->ReleaseHeld();
    ASSERT_TRUE(WaitFor(whole)) << "the same session's rows never counted again";
    EXPECT_EQ(d.store->GetSessionMarker(), marker);
    ASSERT_TRUE(d.Settle());
}

// The store starts afresh at a login while a command of that same connection
// still waits for its answer (a password change sent just before): the
// command keeps its answer, and the store's reference request gets its own.
TEST(DataStoreOnDouble, FreshStartKeepsTheAnswersOfTheLiveConnection)
{
    OnDouble d;
    d.session->SetCurrentPosition({0, 0});
    ASSERT_EQ(d.session->ConnectServer(-1, -1), kLoginOk);
    d.Current().ScriptHold("c");
    auto early = std::make_shared<kestra::test::RecordingCmd>(netcmd::kMessage);
    early->AddArg("BROKER");
    early->AddArg("hello");
    d.session->Send(early);
    ASSERT_TRUE(WaitFor([&] {
        const auto texts = d.Current().CommandTexts();
        return std::find_if(texts.begin(), texts.end(),
                            [](const std::string& t) { return t.starts_with("cBROKER"); }) != texts.end();
    }));
    d.store->SetPollingActive(true);
    d.store->RequestFullReset();
    d.store->StartWorker();
    d.store->WakeWorker();
    // The reference request has gone out behind the message (or the message
    // was failed to make room for it).
    ASSERT_TRUE(WaitFor([&] { return d.session->PendingCount() >= 2 || early->Completions() > 0; }));
    d.Current().ReleaseHeld();
    ASSERT_TRUE(WaitFor([&] { return early->Completions() > 0; }));
    EXPECT_EQ(early->Answers(), (std::vector<std::string>{"OKK\n"}));
    ASSERT_TRUE(WaitFor([&] { return d.store->IsReferenceLoaded(); }));
    ASSERT_TRUE(d.Settle());
}

// A new server session: of the server's message lines only the newest stays,
// the terminal's own lines (that the server was unavailable, that it is
// connected again) all stay, and the user's message lines are emptied.
TEST(DataStoreOnDouble, ANewServerSessionKeepsTheNewestServerLineAndNoUserLines)
{
    OnDouble d;
    for (const char* line : {"$ unavailable", "first", "second", "$ connected", "newest", "$ later"})
        d.session->AddMessageLine(kestra::MessageQueueKind::General, line);
    d.session->AddMessageLine(kestra::MessageQueueKind::User, "mine");
    d.bridge->TrimMessageLines();
    std::deque<std::string> server, user;
    d.bridge->WithMessageLines(MessageLines::kServer, [&](std::deque<std::string>& lines) { server = lines; });
    d.bridge->WithMessageLines(MessageLines::kUser, [&](std::deque<std::string>& lines) { user = lines; });
    EXPECT_EQ(server, (std::deque<std::string>{"$ unavailable", "$ connected", "newest", "$ later"}));
    EXPECT_TRUE(user.empty());
}

// The double cuts a poll answer two characters into a price, in a whole
// frame, and counts the table delivered. The securities table never shows a
// value of the cut line and keeps every row it showed, whether the cut came
// in an ordinary update or in the whole table a parameter refresh asked for;
// the store asks for the table again, and the whole table then brings every
// price as the double has it.
TEST(DataStoreOnDouble, APollAnswerCutInsideAPriceIsNeverShownAndTheTableComesBackWhole)
{
    struct Case {
        const char* name;
        std::function<void(OnDouble&)> cut;
        std::size_t refreshes;  // "z" commands before the one the cut brings
    };
    const Case cases[] = {
        {"an ordinary update",
         [](OnDouble& d) {
             d.group->CutPollAnswers("ETC_LAST");
             d.group->WithMarket([](Market& m) { return m.SetLastPrice("TQBR", "KDRE", 15990); });
         },
         0},
        {"the whole table after a parameter refresh",
         [](OnDouble& d) {
             d.group->CutPollAnswers("ETC_LAST");
             const std::vector<std::string> names{"SECURITIES"};
             d.store->RequestParameterRefresh(&names);
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDouble d;
        ASSERT_TRUE(d.LogIn());
        ASSERT_TRUE(WaitFor([&] { return d.store->FindTable("SECURITIES") != nullptr; }));
        const auto securities = d.store->FindTable("SECURITIES");
        ASSERT_TRUE(WaitFor([&] { return OnDouble::Column(*securities, "ETC_LAST") == d.DoubleLastPrices(); }));
        const std::map<std::string, std::string> before = d.DoubleLastPrices();
        const auto refreshes = [&] {
            const auto texts = d.Current().CommandTexts();
            return static_cast<std::size_t>(std::count(texts.begin(), texts.end(), "zSECURITIEST"));
        };
        d.prices.Take();

        c.cut(d);
        ASSERT_TRUE(WaitFor([&] { return refreshes() > c.refreshes; })) << "the table was never asked for again";
        // The whole table has come in place of the rows shown.
        ASSERT_TRUE(WaitFor([&] {
            return !securities->IsAwaitingData() && OnDouble::Column(*securities, "ETC_LAST") == d.DoubleLastPrices();
        }));
        const std::map<std::string, std::string> after = d.DoubleLastPrices();
        const auto [seen, fewest] = d.prices.Take();
        EXPECT_EQ(fewest, static_cast<int>(before.size()));
        for (const auto& [key, values] : seen)
            for (const std::string& value : values)
                EXPECT_TRUE(value == before.at(key) || value == after.at(key)) << key << " showed " << value;
    }
}

// The server is upgraded between two sessions: its securities table comes
// back with a column fewer, one more, or its columns in another order. The
// table the terminal kept is matched to the new description by column name:
// every value lands in the column of its name, a column that left stays and
// is empty, the journal names it once, and a sort on it is dropped and named.
TEST(DataStoreOnDouble, ANewSessionsDescriptionIsMatchedToTheTableByColumnName)
{
    const std::vector<std::string> demo{"ETC_SECBOARD", "ETC_SECCODE",   "ETC_SHORTNAME", "ETC_DECIMALS",
                                        "ETC_LOTSIZE",  "ETC_BID",       "ETC_OFFER",     "ETC_LAST",
                                        "ETC_VOLTODAY", "ETC_NUMTRADES", "ETC_STATUS"};
    const auto without = [&](std::vector<std::string> gone) {
        std::vector<std::string> out;
        for (const std::string& name : demo)
            if (std::find(gone.begin(), gone.end(), name) == gone.end()) out.push_back(name);
        return out;
    };
    const ColumnDef value = ParseColumnDef("ETC_VALTODAY^" + W("Оборот") + "^12^2^0^T");
    struct Case {
        const char* name;
        std::vector<std::string> served;
        std::vector<ColumnDef> added;
        std::vector<std::string> departed;
        const char* sortedOn;
        bool sortKept;
    };
    const Case cases[] = {
        {"a column fewer", without({"ETC_NUMTRADES"}), {}, {"ETC_NUMTRADES"}, "ETC_NUMTRADES", false},
        {"two columns fewer",
         without({"ETC_NUMTRADES", "ETC_LOTSIZE"}),
         {},
         {"ETC_NUMTRADES", "ETC_LOTSIZE"},
         "ETC_LAST",
         true},
        {"one more",
         {"ETC_SECBOARD", "ETC_SECCODE", "ETC_SHORTNAME", "ETC_DECIMALS", "ETC_LOTSIZE", "ETC_VALTODAY", "ETC_BID",
          "ETC_OFFER", "ETC_LAST", "ETC_VOLTODAY", "ETC_NUMTRADES", "ETC_STATUS"},
         {value},
         {},
         "ETC_NUMTRADES",
         true},
        {"another order",
         {"ETC_STATUS", "ETC_NUMTRADES", "ETC_SECBOARD", "ETC_LAST", "ETC_SECCODE", "ETC_VOLTODAY", "ETC_OFFER",
          "ETC_BID", "ETC_LOTSIZE", "ETC_DECIMALS", "ETC_SHORTNAME"},
         {},
         {},
         "ETC_NUMTRADES",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnDouble d;
        ASSERT_TRUE(d.LogIn());
        ASSERT_TRUE(WaitFor([&] { return d.store->FindTable("SECURITIES") != nullptr; }));
        const auto securities = d.store->FindTable("SECURITIES");
        ASSERT_TRUE(WaitFor([&] { return OnDouble::Column(*securities, "ETC_LAST").size() == 29; }));
        auto& table = dynamic_cast<CTableData&>(*securities);
        const int sorted = table.GetRowSet()->GetHeader().FindColumn(c.sortedOn);
        ASSERT_GE(sorted, 0);
        ASSERT_TRUE(table.SetSortColumns({{sorted, 1}}));
        // Some trading first, so that no two columns hold the same values.
        for (int i = 0; i < 20; ++i)
            d.group->Tick();
        ASSERT_TRUE(WaitFor([&] { return OnDouble::Column(*securities, "ETC_LAST") == d.DoubleLastPrices(); }));

        ASSERT_TRUE(
            d.group->WithMarket([&](Market& m) { return m.ServeTableColumns("SECURITIES", c.served, c.added); }));
        // The double's rows, as it now sends them: by row key, by column name.
        std::map<std::string, std::map<std::string, std::string>> sent;
        const std::string lines = d.group->WithMarket([](Market& m) {
            std::string out;
            m.FindTable("SECURITIES")->AppendChanges(0, {"trader"}, &out);
            return out;
        });
        for (std::string_view line : kestra::testing::SplitAt(lines, '\n')) {
            if (line.empty()) continue;
            const std::vector<std::string_view> values = kestra::testing::SplitAt(line, '^');
            ASSERT_EQ(values.size(), c.served.size() + 1) << line;
            for (std::size_t i = 0; i < c.served.size(); ++i)
                sent[std::string(values[0])][c.served[i]] = Trim(values[i + 1]);
        }
        ASSERT_EQ(sent.size(), 29u);
        const auto asked = [&] {
            std::size_t n = 0;
            for (TradingServer* server : {d.first.get(), d.second.get()})
                for (const ReceivedCommand& command : server->Commands())
                    n += command.payload == "i" && command.answered ? 1 : 0;
            return n;
        };
        const std::size_t loads = asked();
        // The server comes back as a new session: the terminal logs in to it
        // afresh and reads its reference answer.
        d.group->RestartSessions();
        ASSERT_TRUE(WaitFor([&] { return asked() > loads; })) << "no reference answer of the new session";
        // Each value as the table stores it: a number's zero is kept empty.
        const auto stored = [](const std::string& text) { return text == "0" ? std::string() : text; };
        const auto each = [&](const std::function<bool(const std::string& name, const std::string& key,
                                                       const std::string& shown, const std::string& sent)>& check) {
            for (const auto& [key, values] : sent)
                for (const auto& [name, text] : values)
                    if (!check(name, key, Trim(OnDouble::Column(*securities, name)[key]), stored(text))) return false;
            return true;
        };
        const bool placed = WaitFor([&] {
            return each([](const std::string&, const std::string&, const std::string& shown, const std::string& text) {
                return shown == text;
            });
        });
        EXPECT_TRUE(placed) << "the values never all stood under their own columns";
        each([&](const std::string& name, const std::string& key, const std::string& shown, const std::string& text) {
            EXPECT_EQ(shown, text) << key << " " << name;
            return true;
        });
        // A column that left stays in the header, empty, and a reader by
        // name finds that the table no longer has it.
        for (const std::string& name : c.departed) {
            std::lock_guard lock(table.GetRowsLock());
            const CTHeader& header = table.GetRowSet()->GetHeader();
            EXPECT_LT(header.FindColumn(name), 0) << name;
            int kept = -1;
            for (int i = 0; i < header.GetColumnCount(); ++i)
                if (header.GetColumnName(i) == name) kept = i;
            ASSERT_GE(kept, 0) << name;
            table.GetRowSet()->ForEachRow([&](const CTRow& row) {
                EXPECT_EQ(row.GetText(kept), "") << row.GetKey() << " keeps a value in " << name;
            });
        }
        for (const ColumnDef& column : c.added)
            EXPECT_GE(table.GetRowSet()->GetHeader().FindColumn(column.name), 0) << column.name;

        // The journal names each column that left, once; and the sort on one.
        ASSERT_TRUE(d.Settle());
        std::vector<std::string> journal;
        {
            CTRowSet& rows = d.store->GetJournal().GetRows();
            std::lock_guard lock(rows.GetRowsLock());
            rows.ForEachRow([&](const CTRow& row) { journal.push_back(row.GetText(1)); });
        }
        for (const std::string& name : c.departed) {
            const auto named = std::count_if(journal.begin(), journal.end(), [&](const std::string& text) {
                return text.find(W("сервер больше не передаёт столбец")) != std::string::npos &&
                       text.find("(" + name + ")") != std::string::npos;
            });
            EXPECT_EQ(named, 1) << name;
        }
        const auto sortNamed = std::count_if(journal.begin(), journal.end(), [&](const std::string& text) {
            return text.starts_with(W("Сортировка таблицы")) && text.find(c.sortedOn) != std::string::npos;
        });
        EXPECT_EQ(sortNamed, c.sortKept ? 0 : 1);
        std::lock_guard lock(table.GetRowsLock());
        const auto& sort = table.GetRowSet()->GetSortColumns();
        if (c.sortKept) {
            EXPECT_EQ(sort, (std::vector<SSortColInfo>{{sorted, 1}}));
        } else {
            EXPECT_TRUE(sort.empty());
        }
    }
}

}  // namespace
}  // namespace kestra::tables::test

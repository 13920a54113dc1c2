// An order built by the order model goes through the real server session to
// the trading-server double, which reads the transaction with its own layouts
// and shows the order in its orders table; a change and a withdrawal act on it.
#include <gtest/gtest.h>

#include "terminal/core/NetCmd.h"
#include "terminal/core/NetNova.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/Transactions.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orders::test {
namespace {

using namespace std::chrono_literals;
using namespace kestra::testing;

// Runs orders end to end against an in-process server. The fixture loads a market, starts a server
// over it and points a real client session at the server's port on the loopback address. Each test
// then connects, builds a transaction from order parameters and passes it through Send, which
// returns the server's answers. The effect is read straight from the market held by the shared
// group, not through the session, so an answer and the table behind it are checked independently.
// Tests must connect before they send, since construction only configures the session.
struct OnDouble {
    std::shared_ptr<TradingGroup> group;
    std::unique_ptr<TradingServer> server;
    std::unique_ptr<CNetNova> session;

    OnDouble()
    {
        // Setup uses EXPECT throughout because the fatal ASSERT macros return from the function
        // and cannot be used in a constructor. A failure here is reported but the test body still
        // runs.
        MarketData market;
        std::string error;
        EXPECT_TRUE(LoadMarketData(kestra::test::SourceDir() / "testing/market/demo.market", &market, &error)) << error;
        // Only this test's own orders in the orders table.
        for (TableDef& table : market.tables)
            if (table.name == "SHORDERS") table.rows.clear();
        // The user name and password must match those given to SetUser below, and the name is also
        // the one the table reads ask for.
        TradingGroupSettings users;
        users.name = "main";
        users.users["trader"].password = "secret";
        users.parameters = DefaultSessionParameters();
        // The market is moved into the group, so the table clearing above has to come first. From
        // here on the market is reached through WithMarket.
        group = std::make_shared<TradingGroup>(std::move(users), std::move(market));
        server = std::make_unique<TradingServer>(group);
        EXPECT_TRUE(server->Start());
        SessionOptions options;
        // A constant in place of random numbers makes whatever the session draws the same on each
        // run.
        options.random = [] { return 0u; };
        options.timings.answer = 5000ms;
        // The session id is static state of the class, so it outlives a session object. It is
        // emptied here and again in the destructor to keep one test's id out of the next.
        CNetNova::SetDbSessionId("");
        session = std::make_unique<CNetNova>(SessionServices{}, options);
        session->SetUser("trader", "secret");
        // The port is known only from the running server, so Start has to come before this list is
        // built.
        session->SetServerList({{"main", kServerGroupMain, {"127.0.0.1:" + std::to_string(server->Port())}}});
        session->SetCurrentPosition({0, 0});
    }
    ~OnDouble()
    {
        // The session is taken down while the server still exists; the server and then the group
        // follow by reverse member order.
        session->Reset();
        session.reset();
        CNetNova::SetDbSessionId("");
    }

    // Sends each transaction of the build as the order command does and
    // returns the answers' first lines.
    std::vector<std::string> Send(const TransactionBuild& built, const std::string& description)
    {
        std::vector<std::string> answers;
        // A build may hold several transactions. Each one goes out as its own command and is
        // waited for before the next, so the answers stand in sending order.
        for (const std::string& text : built.Split()) {
            auto command = std::make_shared<CNetCmd>(netcmd::kOrder);
            command->AddArg(built.aspect);
            command->AddArg(built.name);
            command->AddArg(text);
            command->AddArg(description);
            EXPECT_TRUE(session->SendAndWait(command, 5000ms));
            const OrionReqPtr answer = command->GetAnswer();
            // A missing answer is stored as an empty string. The result keeps one entry per
            // transaction, and a comparison with the expected answer fails instead of a null
            // pointer being read.
            answers.push_back(answer ? std::string(answer->View()) : std::string());
        }
        return answers;
    }

    // The double's own-orders rows of the user, by order number: column -> value.
    std::map<std::string, std::map<std::string, std::string>> Orders()
    {
        // The rows are copied into plain maps inside the callback, so the table pointer is not
        // used outside it.
        return group->WithMarket([](Market& m) {
            std::map<std::string, std::map<std::string, std::string>> out;
            LiveTable* table = m.FindTable("SHORDERS");
            std::string lines;
            table->AppendChanges(0, {"trader"}, &lines);
            std::string rest = lines;
            while (!rest.empty()) {
                std::string line = CutToken(rest, '\n');
                if (line.empty()) continue;
                CutToken(line, '^');  // the row key
                std::map<std::string, std::string> row;
                // Fields carry no names in the text and are matched to columns purely by position.
                // This works only because the row key, which is not a column, was cut off first.
                for (const ColumnDef& c : table->Def().columns)
                    row[c.name] = CutToken(line, '^');
                // Should two rows have the same order number, the later one replaces the earlier.
                out[row["ETC_ORDERNO"]] = row;
            }
            return out;
        });
    }
};

// The order model's reference rows as the double's answer gives them: KDRE
// of TQBR (two decimals) and the client C1 with the trade account L01.
void ListKdreForC1(FakeOrderServices& services)
{
    // The key is the board followed by the code padded with spaces to 12 characters, 16 in all.
    // The SecurityKey parameter in the tests repeats it with the same padding.
    AddRow(MakeTable(services.referenceSets, "securities", {{"etc_decimals"}}), "TQBRKDRE        ",
           {{"etc_decimals", "2"}});
    AddRow(MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"firmaccount"}}), "C1L01",
           {{"memberid", "C1"}, {"firmaccount", "L01"}});
}

TEST(OrderOnDouble, EnteredChangedAndWithdrawnOrderShowsInTheOrdersTable)
{
    OnDouble d;
    ASSERT_EQ(d.session->ConnectServer(-1, -1), kLoginOk);
    const std::int64_t last = d.group->WithMarket([](Market& m) { return m.LastPrice("TQBR", "KDRE"); });
    // The order's price is made from this value, so the test cannot go on without a positive one.
    ASSERT_GT(last, 0);

    FakeOrderServices services;
    ListKdreForC1(services);
    COrderData order(services);
    order.SetKind(0);
    // The last price is an integer in hundredths. The two decimal digits are written one by one to
    // keep a leading zero: 14105 gives "141", "0" and "5", so "141.05", where printing the
    // remainder directly would give "141.5".
    for (auto [n, v] : std::initializer_list<std::pair<const char*, std::string>>{
             {"FirmAccount", "L01"},
             {"Account", "C1"},
             {"BuySell", "B"},
             {"MarketLimit", "L"},
             {"ImmCancel", " "},
             {"MMaker", " "},
             {"SecurityKey", "TQBRKDRE        "},
             {"Price", std::to_string(last / 100) + "." + std::to_string(last % 100 / 10) + std::to_string(last % 10)},
             {"Volume", "3"}})
        order.SetParam(n, v);
    const TransactionBuild entry = order.BuildTransaction();
    ASSERT_TRUE(entry.ok) << entry.error;
    EXPECT_EQ(d.Send(entry, "buy"), (std::vector<std::string>{"OKK\n"}));

    auto orders = d.Orders();
    ASSERT_EQ(orders.size(), 1u);
    // The number and the row are copied because the map is read anew after the change.
    const std::string number = orders.begin()->first;
    auto row = orders.begin()->second;
    EXPECT_EQ(row["ETC_SECBOARD"], "TQBR");
    EXPECT_EQ(row["ETC_SECCODE"], "KDRE");
    EXPECT_EQ(row["ETC_BUYSELL"], "B");
    // The decimal price text comes back as the integer it was made from, so "141.05" would be
    // shown as 14105.
    EXPECT_EQ(row["ETC_PRICE"], std::to_string(last));
    EXPECT_EQ(row["ETC_QUANTITY"], "3");
    EXPECT_EQ(row["ETC_ACCOUNT"], "L01");
    EXPECT_EQ(row["CLIENTID"], "C1/C1");
    EXPECT_EQ(row["ETC_STATUS"], "O");

    // A change: the order goes and its new version of 5 lots comes.
    order.SetAction(kActionChange);
    // The same order object is used again: parameters not set here, such as the price and
    // accounts, stay from the entry.
    order.SetParam("OrderNum", number);
    order.SetParam("OldVolume", std::string_view("3"));
    order.SetParam("Volume", std::string_view("5"));
    const TransactionBuild change = order.BuildTransaction();
    ASSERT_TRUE(change.ok) << change.error;
    EXPECT_EQ(change.name, "CHANGE_ORDER");
    EXPECT_EQ(d.Send(change, "change"), (std::vector<std::string>{"OKK\n"}));
    orders = d.Orders();
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[number]["ETC_STATUS"], "W");
    std::string changed;
    // With exactly two rows asserted, the one whose number differs from the first order's is the
    // new version.
    for (auto& [n, r] : orders)
        if (n != number) changed = n;
    EXPECT_EQ(orders[changed]["ETC_QUANTITY"], "5");
    EXPECT_EQ(orders[changed]["ETC_STATUS"], "O");
    EXPECT_EQ(orders[changed]["CLIENTID"], "C1/C1");

    // A withdrawal of the changed order; the old number is refused now.
    order.SetAction(kActionWithdraw);
    order.SetParam("OrderNum", changed);
    const TransactionBuild withdrawal = order.BuildTransaction();
    ASSERT_TRUE(withdrawal.ok);
    EXPECT_EQ(d.Send(withdrawal, "withdraw"), (std::vector<std::string>{"OKK\n"}));
    EXPECT_EQ(d.Orders()[changed]["ETC_STATUS"], "W");
    // Only the number differs from the withdrawal just accepted. The first order already has
    // status W since the change, hence the error answer.
    order.SetParam("OrderNum", number);
    EXPECT_EQ(d.Send(order.BuildTransaction(), "again"), (std::vector<std::string>{"EEE\n"}));
}

TEST(OrderOnDouble, StopOrderEnteredAndWithdrawn)
{
    OnDouble d;
    ASSERT_EQ(d.session->ConnectServer(-1, -1), kLoginOk);
    FakeOrderServices services;
    ListKdreForC1(services);
    COrderData order(services);
    order.SetKind(7);
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"FirmAccount", "L01"},
                                                                                  {"Account", "C1"},
                                                                                  {"BuySell", "S"},
                                                                                  {"MarketLimit", "L"},
                                                                                  {"SecurityKey", "TQBRKDRE        "},
                                                                                  {"Price", "140"},
                                                                                  {"Volume", "2"},
                                                                                  {"StopCondition", "L"},
                                                                                  {"StopPrice", "141.5"}})
        order.SetParam(n, std::string_view(v));
    const TransactionBuild entry = order.BuildTransaction();
    ASSERT_TRUE(entry.ok) << entry.error;
    EXPECT_EQ(entry.aspect, "stop");
    EXPECT_EQ(d.Send(entry, "stop"), (std::vector<std::string>{"OKK\n"}));
    // Reads the table afresh on each call, so it shows the state before and after the withdrawal.
    auto rows = [&] {
        return d.group->WithMarket([](Market& m) {
            std::string lines;
            m.FindTable("STOPORDERS")->AppendChanges(0, {"trader"}, &lines);
            return lines;
        });
    };
    // The double keeps a few stop orders of its own in the same table.
    const std::string placed = rows();
    // The prices appear in hundredths: the stop price 141.5 as 14150 and the price 140 as 14000,
    // followed by the volume 2.
    const std::size_t at = placed.find("^O^STOP^S^TQBR^KDRE^L^14150^14000^2^L01^C1   /C1");
    ASSERT_NE(at, std::string::npos) << placed;
    // The match lies in the middle of a row, so the row's start is just after the previous
    // newline, or 0 when it is the first row.
    const std::size_t lineStart = placed.rfind('\n', at) == std::string::npos ? 0 : placed.rfind('\n', at) + 1;
    const std::string line = placed.substr(lineStart, at - lineStart);
    // Takes the field between the first and second separators, after the row key: "key^17 " gives
    // "17". If no second separator precedes the match, the count becomes very large and substr
    // stops at the end of the text.
    const std::string number =
        Trim(line.substr(line.find('^') + 1, line.find('^', line.find('^') + 1) - line.find('^') - 1));
    order.SetAction(kActionWithdraw);
    order.SetParam("OrderNum", number);
    EXPECT_EQ(d.Send(order.BuildTransaction(), "wd"), (std::vector<std::string>{"OKK\n"}));
    EXPECT_NE(rows().find("^W^STOP^S^TQBR^KDRE^"), std::string::npos);
}

}  // namespace
}  // namespace kestra::orders::test

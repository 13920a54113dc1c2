// The table side of the trading-server double: the reference answer, the
// table list, polls, the simulator and orders.
#include "tests/testing/TradingTestClient.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"

using namespace kestra::testing;
using namespace kestra::testing::test;

namespace {

// An order as the client's order layout writes it: firm account, side,
// market/limit, "S", immediate-cancel mark, "P", the instrument key, price in
// 9 digits, lots in 10, client code, comment, market-maker mark.
std::string OrderText(char side, char type, std::string_view key, long long price, long long lots)
{
    return "ooORDER " + PadRight("L01-00000F00", 12) + side + type + "S P" + std::string(key) +
           FormatStr("%09lld%010lld", price, lots) + PadRight("/", 12) + PadRight("", 8) + " ";
}

const std::string kAaaa = "TQBR" + PadRight("AAAA", 12);
const std::string kBbbb = "TQBR" + PadRight("BBBB", 12);

}  // namespace

TEST(TradingServerReference, AnswerHoldsBlocksTablesDictionariesAndDescriptions)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    const std::string expected =
        W("boards\nTQBR^Акции^N^1\n\x01\n"
          "securities\nTQBR^Акции^AAAA^Альфа^10^0.01^2^36000^67200^1^100.00\n"
          "TQBR^Акции^BBBB^Бета^1^0.5^1^36000^67200^1^250.0\n\x01\n"
          "tables\nSECURITIES^Инструменты^0^\nTESYSTIME^Время сервера^3^\nSHORDERS^Заявки^0^\n"
          "DEALS_TIME^Сделки^0^\nALL_DEALS^Все сделки^0^\nMESSAGES^Сообщения^0^\n\x02\n"
          "SecStatus\nN^Торгуется\n\n\x02\n"
          "ETC_SECBOARD^Режим^4^120^1^T\nETC_SECCODE^Код^12^121^1^T\nETC_LAST^Цена^10^3^0^T\n\x01\n"
          "ETC_TIME^Время^6^5^0^T\nETC_DATE^Дата^10^0^0^T\n\x01\n"
          "ETC_ORDERNO^Номер^6^1^1^T\nETC_STATUS^Состояние^1^0^0^T\nETC_BUYSELL^Операция^1^0^0^T\n"
          "ETC_SECCODE^Код^12^121^0^T\nETC_PRICE^Цена^10^3^0^T\nETC_QUANTITY^Лотов^10^1^0^T\n\x01\n"
          "ETC_TRADENO^Номер^6^1^1^T\nETC_ORDERNO^Заявка^6^1^0^T\nETC_SECCODE^Код^12^121^0^T\n"
          "ETC_PRICE^Цена^10^3^0^T\nETC_QUANTITY^Лотов^10^1^0^T\n\x01\n"
          "ETC_SECCODE^Код^12^121^0^T\nETC_PRICE^Цена^10^3^0^T\n\x01\n"
          "MESSAGE_DATE^Дата^10^0^0^T\nMessageTime^Время^8^0^0^T\nMessageText^Сообщение^80^0^0^T\n\x02\n");
    // Long enough to go out compressed; the client unpacks it.
    EXPECT_EQ(c.Call("i"), expected);
}

TEST(TradingServerReference, NoDictionariesStillEndTheirPart)
{
    const MarketData data = ParseOrDie("[table T]\ndescription=d\ncolumn=A^a^1^0^0^T\n");
    EXPECT_EQ(BuildReferenceAnswer(data), "tables\nT^d^0^\n\x02\n\x02\nA^a^1^0^0^T\n\x02\n");
}

TEST(TradingServerPoll, BitmapHasOneBitPerListedTablePlusTheHeader)
{
    struct Case {
        int unknownTables;
        bool withMessages;
        std::string bitmap;
    } cases[] = {
        {0, false, "\x01"},                      // no table: one byte, the header bit
        {0, true, "\x03"},                       // one table, flagged
        {7, true, std::string("\x01\x01", 2)},   // n = 9: the eighth table is bit 0 of byte 2
        {8, false, std::string("\x01\x00", 2)},  // eight tables, none flagged: n = 9
        {8, true, std::string("\x01\x02", 2)},   // nine tables: n = 10
    };
    for (const auto& c : cases) {
        Double d;
        TradingClient client(d.server.Port());
        client.LogIn();
        for (int i = 0; i < c.unknownTables; ++i)
            ASSERT_EQ(client.Call("aNONE" + std::to_string(i) + "T"), "OKK\n");
        if (c.withMessages) client.Call("aMESSAGEST");
        const std::string poll = client.Call("x");
        EXPECT_EQ(poll.substr(0, c.bitmap.size()), c.bitmap) << c.unknownTables;
        EXPECT_EQ(poll.substr(c.bitmap.size(), 6), "S1\n\x01\n1") << c.unknownTables;
    }
}

TEST(TradingServerPoll, GoldenFrameForTwoTablesWithTheServerTimeChanged)
{
    const std::string market = R"([table SECURITIES]
description=Instruments
column=ETC_SECBOARD^Board^4^120^1^T
column=ETC_SECCODE^Code^12^121^1^T
column=ETC_LAST^Last^10^3^0^T
[table TESYSTIME]
description=Server time
flags=3
column=ETC_TIME^Time^6^5^0^T
column=ETC_DATE^Date^10^0^0^T
)";
    Double d(MakeGroup(TestSettings(), market));
    TradingClient c(d.server.Port());
    c.LogIn();
    ASSERT_EQ(c.Call("aSECURITIEST"), "OKK\n");
    ASSERT_EQ(c.Call("aTESYSTIMET"), "OKK\n");
    ASSERT_TRUE(c.Send("x"));
    const std::string payload("\x05S1\n\x01\n100\n123456^12.12.2024\n\x01\n101\n");
    ASSERT_EQ(payload.size(), 34u);
    std::string frame;
    ASSERT_TRUE(RecvExact(c.Fd(), 36, &frame));
    EXPECT_EQ(frame, "\x01\x22" + payload);
    // The same payload with a checksum, as a server may also send it.
    EXPECT_EQ(kestra::PackOrionFrame(payload, false, true), "\x05\x24\x17\x7d" + payload);
}

// Made to cut poll answers inside a column's value, the double sends the
// answer up to two characters into the first such value, framed whole around
// what is left, and counts the table delivered: the cut answer's token is
// not given, the next poll sends nothing more, and only a parameter refresh
// brings the table again, whole, as do the answers after the cuts asked for.
TEST(TradingServerPoll, AnAnswerCutInsideAValueIsFramedWholeAndCountsAsDelivered)
{
    const std::string market = R"([table SECURITIES]
description=Instruments
column=ETC_SECBOARD^Board^4^120^1^T
column=ETC_SECCODE^Code^12^121^1^T
column=ETC_STATUS^Status^1^0^0^T
column=ETC_LAST^Last^10^3^0^T
TQBR^AAAA^N^28548
TQBR^BBBB^N^25000
)";
    Double d(MakeGroup(TestSettings(), market));
    d.group->CutPollAnswers("ETC_LAST");
    TradingClient c(d.server.Port());
    c.LogIn();
    ASSERT_EQ(c.Call("aSECURITIEST"), "OKK\n");
    ASSERT_TRUE(c.Send("x"));
    const std::string cut("\x03S1\n\x01\n100\nTQBRAAAA        ^TQBR^AAAA^N^28");
    std::string frame;
    ASSERT_TRUE(RecvExact(c.Fd(), cut.size() + 2, &frame));
    EXPECT_EQ(frame, std::string("\x01") + static_cast<char>(cut.size()) + cut);
    EXPECT_EQ(c.Call("x"), std::string("\x00", 1));
    ASSERT_EQ(c.Call("zSECURITIEST"), "OKK\n");
    EXPECT_EQ(c.Call("x"), "\x03S1\n\x01\n101\n"
                           "TQBRAAAA        ^TQBR^AAAA^N^28548\n"
                           "TQBRBBBB        ^TQBR^BBBB^N^25000\n\x01\n102\n");
}

// Made to cut poll answers at a byte offset, the double sends the first
// bytes of the next answer that brings a table's rows, framed whole, and
// counts the table delivered: the next poll sends nothing more, and only a
// parameter refresh brings the table again. An answer with no rows is not
// cut.
TEST(TradingServerPoll, AnAnswerCutAtAByteOffsetIsFramedWholeAndCountsAsDelivered)
{
    const std::string market = R"([table SECURITIES]
description=Instruments
column=ETC_SECBOARD^Board^4^120^1^T
column=ETC_SECCODE^Code^12^121^1^T
column=ETC_LAST^Last^10^3^0^T
TQBR^AAAA^28548
)";
    // The answer that brings the table, whole.
    const std::string whole = "\x03S1\n\x01\n101\nTQBRAAAA        ^TQBR^AAAA^28548\n\x01\n102\n";
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{1}, std::size_t{9}, whole.size() + 5}) {
        SCOPED_TRACE(bytes);
        Double d(MakeGroup(TestSettings(), market));
        TradingClient c(d.server.Port());
        c.LogIn();
        d.group->CutPollAnswersAt(bytes);
        EXPECT_EQ(c.Call("x"), std::string(1, '\x01') + "S1\n\x01\n100\n") << "no rows: not cut";
        ASSERT_EQ(c.Call("aSECURITIEST"), "OKK\n");
        EXPECT_EQ(c.Call("x"), whole.substr(0, bytes));
        EXPECT_EQ(c.Call("x"), std::string("\x00", 1));
        ASSERT_EQ(c.Call("zSECURITIEST"), "OKK\n");
        EXPECT_EQ(c.Call("x"), "\x03S1\n\x01\n103\nTQBRAAAA        ^TQBR^AAAA^28548\n\x01\n104\n");
    }
}

TEST(TradingServerPoll, OpenRefreshCloseAndParameterRefreshKeepTheServerList)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    for (const char* cmd : {"aSECURITIEST", "aMESSAGEST", "aTESYSTIMET"})
        ASSERT_EQ(c.Call(cmd), "OKK\n");
    c.Call("x");
    // An open of a listed table and a refresh move it last; a close removes
    // it; a parameter refresh leaves the order alone.
    EXPECT_EQ(c.Call("aSECURITIEST"), "OKK\n");
    EXPECT_EQ(c.Call("rMESSAGEST\t"), "OKK\n");
    EXPECT_EQ(c.Call("zTESYSTIMET"), "OKK\n");
    EXPECT_EQ(d.group->SubscriptionList(1), (std::vector<std::string>{"TESYSTIMET", "SECURITIEST", "MESSAGEST"}));
    // The re-opened table and the one refreshed by parameters come whole
    // again; the refreshed one goes on from what the client holds.
    const std::string poll = c.Call("x");
    EXPECT_EQ(poll.substr(0, 1), "\x07");  // the header, TESYSTIME and SECURITIES
    EXPECT_NE(poll.find("123456^12.12.2024\n"), std::string::npos);
    EXPECT_NE(poll.find(kAaaa + "^TQBR^AAAA^10000\n"), std::string::npos);
    EXPECT_EQ(poll.find(W("Начало торгов")), std::string::npos);
    EXPECT_EQ(c.Call("wSECURITIEST"), "OKK\n");
    EXPECT_EQ(d.group->SubscriptionList(1), (std::vector<std::string>{"TESYSTIMET", "MESSAGEST"}));
}

TEST(TradingServerPoll, ServerTimeTableFollowsTheClock)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    c.Call("aTESYSTIMET");
    EXPECT_EQ(c.Call("x"), std::string("\x03S1\n\x01\n100\n123456^12.12.2024\n\x01\n101\n"));
    EXPECT_EQ(c.Call("x"), std::string(1, '\0'));
    d.group->SetClock([] { return MarketTime{2024, 12, 13, 9, 5, 0}; });
    EXPECT_EQ(c.Call("x"), std::string("\x03S1\n\x01\n102\n090500^13.12.2024\n\x01\n103\n"));
}

TEST(TradingServerPoll, SecuritiesFilterLimitsTheRowsSent)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    EXPECT_EQ(c.Call("fSecBC '" + kBbbb + "'"), "OKK\n");
    c.Call("aSECURITIEST");
    const std::string poll = c.Call("x");
    EXPECT_EQ(poll.find("AAAA"), std::string::npos);
    EXPECT_NE(poll.find(kBbbb + "^TQBR^BBBB^2500\n"), std::string::npos);
}

TEST(TradingServerMarket, SameSeedSameMarketAndPricesStayOnTheGrid)
{
    auto run = [](std::uint32_t seed) {
        auto settings = TestSettings();
        settings.seed = seed;
        auto group = MakeGroup(settings);
        group->Tick(50);
        std::string rows;
        group->WithMarket([&](Market& m) {
            m.FindTable(tables::kSecurities)->AppendChanges(0, {"", nullptr}, &rows);
            EXPECT_EQ(m.LastPrice("TQBR", "BBBB") % 5, 0);
            EXPECT_GT(m.LastPrice("TQBR", "BBBB"), 0);
            EXPECT_GT(m.LastPrice("TQBR", "AAAA"), 0);
        });
        return rows;
    };
    EXPECT_EQ(run(7), run(7));
    EXPECT_NE(run(7), run(8));
}

TEST(TradingServerMarket, TicksReachThePollAsChangedRowsOnly)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    c.Call("aALL_DEALST");
    c.Call("x");
    d.group->Tick(2);  // three changes each: six market trades
    const std::string poll = c.Call("x");
    // the header's three lines, six trades, the end line and the block's token
    EXPECT_EQ(std::count(poll.begin(), poll.end(), '\n'), 3 + 6 + 2) << poll;
}

TEST(TradingServerOrders, AcceptedOrdersShowUpInOrdersAndTradesOnLaterPolls)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    c.Call("aSHORDERST");
    c.Call("aDEALS_TIMET");
    EXPECT_EQ(c.Call("x"), std::string("\x01S1\n\x01\n100\n"));

    // Below the offer: it rests. Above it: it trades at the offer.
    EXPECT_EQ(c.Call(OrderText('B', 'L', kAaaa, 9500, 5)), "OKK\n");
    EXPECT_EQ(c.Call(OrderText('B', 'L', "TQBRBBBB", 2520, 3)), "OKK\n");  // key without padding
    EXPECT_EQ(c.Call("x"), std::string("\x07S1\n\x01\n101\n") +
                               "1     ^1^O^B^AAAA^9500^5\n2     ^2^M^B^BBBB^2520^3\n\x01\n102\n" +
                               "1     ^1^2^BBBB^2505^3\n\x01\n103\n");

    EXPECT_EQ(c.Call("ooWD_ORDER_BY_NUMBER 000000000001"), "OKK\n");
    EXPECT_EQ(c.Call("ooWD_ORDER_BY_NUMBER 000000000001"), "EEE\n");
    EXPECT_EQ(c.Call("x"), std::string("\x03S1\n\x01\n104\n1     ^1^W^B^AAAA^9500^5\n\x01\n105\n"));
}

TEST(TradingServerOrders, SimpleRulesRefuseBadOrders)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    struct Case {
        std::string text;
        std::string answer;
    } cases[] = {
        {OrderText('B', 'L', "TQBR" + PadRight("ZZZZ", 12), 100, 1), "EEE\n"},  // unknown instrument
        {OrderText('S', 'L', kAaaa, 10000, 0), "EEE\n"},                        // no lots
        {OrderText('S', 'L', kBbbb, 2521, 1), "EEE\n"},                         // off the price grid
        {OrderText('S', 'L', kAaaa, 20000, 1), "EEE\n"},                        // far from the market
        {OrderText('S', 'L', kAaaa, 0, 1), "EEE\n"},                            // no price
        {"ooSTOP_ORDER " + OrderText('S', 'L', kAaaa, 10000, 1).substr(8), "EEE\n"},
        {"oo<SIGNED> MIIBsignature", "EES\n"},
        {"oo<SMEPRO> MIIBsignature", "EES\n"},
        {"o", "EEE\n"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(c.Call(k.text), k.answer) << k.text;
    // A market order and a validated one (its number first) go through.
    EXPECT_EQ(c.Call(OrderText('S', 'M', kAaaa, 0, 2)), "OKK\n");
    std::string validated = OrderText('B', 'L', kAaaa, 9000, 1);
    validated.replace(0, 8, "ovORDER 000000000007");
    EXPECT_EQ(c.Call(validated), "OKK\n");
    c.Call("aSHORDERST");
    const std::string poll = c.Call("x");
    EXPECT_NE(poll.find("1     ^1^M^S^AAAA^9999^2\n"), std::string::npos) << poll;
    EXPECT_NE(poll.find("2     ^2^O^B^AAAA^9000^1\n"), std::string::npos) << poll;
}

TEST(TradingServerOrders, OrdersBelongToTheirUser)
{
    auto settings = TestSettings();
    settings.users["other"].password = "pw";
    Double d(MakeGroup(settings));
    TradingClient a(d.server.Port());
    a.LogIn();
    EXPECT_EQ(a.Call(OrderText('B', 'L', kAaaa, 9500, 5)), "OKK\n");
    TradingClient b(d.server.Port());
    b.LogIn("other", "pw");
    b.Call("aSHORDERST");
    EXPECT_EQ(b.Call("x"), std::string("\x01S2\n\x01\n100\n"));
    EXPECT_EQ(b.Call("ooWD_ORDER_BY_NUMBER 000000000001"), "EEE\n");
}

TEST(TradingServerOrders, RestingOrderFillsWhenTheMarketComesToIt)
{
    auto group = MakeGroup();
    group->WithMarket(
        [](Market& m) { EXPECT_EQ(m.PlaceOrder("trader", OrderText('S', 'L', kBbbb, 2510, 1).substr(1)), "OKK\n"); });
    std::string rows;
    for (int i = 0; i < 5000 && rows.find("^M^") == std::string::npos; ++i) {
        group->Tick();
        rows.clear();
        group->WithMarket([&](Market& m) {
            m.FindTable(tables::kOrders)->AppendChanges(0, {"trader", nullptr}, &rows);
        });
    }
    EXPECT_NE(rows.find("1     ^1^M^S^BBBB^2510^1\n"), std::string::npos) << rows;
}

TEST(TradingServerMarket, TicksOnItsOwnThreadWhileClientsPoll)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    c.Call("aALL_DEALST");
    d.group->StartTicking(std::chrono::milliseconds(1));
    bool traded = false;
    for (int i = 0; i < 20000 && !traded; ++i)
        traded = c.Call("x").find("\x01\n101\n") != std::string::npos;
    d.group->StopTicking();
    EXPECT_TRUE(traded);
}

TEST(TradingServerMarket, FedTablesGetEveryInstrumentRowWithItsStamp)
{
    const std::string market = R"([reference securities]
columns=etc_secboard^etc_boardname^etc_seccode^etc_shortname^etc_lotsize^etc_minstep^etc_decimals^opentime^closetime^facevalue^baseprice
TQBR^B^AAAA^A^1^0.01^2^0^0^1^100.00
[table SECURITIES]
description=d
column=ETC_SECBOARD^Board^4^120^1^T
column=ETC_SECCODE^Code^12^121^1^T
column=ETC_LAST^Last^10^3^0^T
[table QUOTES1]
description=d
feed=instruments
column=ETC_SECBOARD^Board^4^120^1^T
column=ETC_SECCODE^Code^12^121^1^T
column=ETC_LAST^Last^10^3^0^T
column=STAMP^Stamp^20^0^0^T
)";
    auto group = MakeGroup(TestSettings(), market);
    std::string before;
    group->WithMarket([&](Market& m) {
        m.SetStampColumn("STAMP");
        m.FindTable("QUOTES1")->AppendChanges(0, {"", nullptr}, &before);
    });
    EXPECT_EQ(before, kAaaa + "^TQBR^AAAA^10000^\n");  // published before stamps were asked for
    const auto start = std::chrono::steady_clock::now().time_since_epoch();
    group->Tick(1);
    group->WithMarket([&](Market& m) {
        std::string quotes, securities;
        m.FindTable("QUOTES1")->AppendChanges(1, {"", nullptr}, &quotes);
        m.FindTable(tables::kSecurities)->AppendChanges(1, {"", nullptr}, &securities);
        const std::string line = quotes.substr(0, quotes.size() - 1);
        const auto fields = kestra::testing::SplitAt(line, '^');
        ASSERT_EQ(fields.size(), 5u) << quotes;
        EXPECT_GE(kestra::AtoI64(fields[4]), std::chrono::duration_cast<std::chrono::nanoseconds>(start).count());
        EXPECT_EQ(securities, quotes.substr(0, quotes.rfind('^')) + "\n");
        EXPECT_EQ(m.PublishedRows(), 3u * 2u + 2u);  // the start and three changes, into both tables
    });
    EXPECT_FALSE(ParseMarketData("[table T]\nfeed=trades\ncolumn=A^a^1^0^0^T\n", nullptr, nullptr));
}

// A table whose columns the double is told to change (a server upgraded
// between sessions) sends every row again, each value under its column's
// name: a column left out gone, a new one empty, the others in their new order.
TEST(TradingServerMarket, ChangedColumnsSendEachValueUnderItsName)
{
    const auto def = [](std::initializer_list<const char*> lines) {
        TableDef t;
        t.name = "T";
        for (const char* line : lines)
            t.columns.push_back(ParseColumnDef(line));
        return t;
    };
    struct Case {
        const char* name;
        TableDef after;
        std::string sent;
    };
    const Case cases[] = {
        {"a column fewer", def({"K^k^2^0^1^T", "C^c^1^0^0^T"}), "k1^k1^z\n"},
        {"one more", def({"K^k^2^0^1^T", "N^n^1^0^0^T", "B^b^1^0^0^T", "C^c^1^0^0^T"}), "k1^k1^^y^z\n"},
        {"another order", def({"C^c^1^0^0^T", "K^k^2^0^1^T", "B^b^1^0^0^T"}), "k1^z^k1^y\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveTable table(def({"K^k^2^0^1^T", "B^b^1^0^0^T", "C^c^1^0^0^T"}));
        table.Put({{"K", "k1"}, {"B", "y"}, {"C", "z"}}, 1);
        table.SetColumns(c.after.columns, 2);
        std::string out;
        EXPECT_EQ(table.AppendChanges(1, {}, &out), 1u);
        EXPECT_EQ(out, c.sent);
    }
}

// The chart subscriptions of the trading-server double: a chart of an
// instrument ("<key>C") gets every trade of that instrument as
// price^quantity^buysell^tradeNumber^time, each once.
#include "tests/testing/TradingTestClient.h"

#include "terminal/core/StrUtils.h"

using namespace kestra::testing;
using namespace kestra::testing::test;

namespace {

std::string OrderText(char side, std::string_view key, long long price, long long lots)
{
    return "ooORDER " + PadRight("L01-00000F00", 12) + side + "LS P" + std::string(key) +
           FormatStr("%09lld%010lld", price, lots) + PadRight("/", 12) + PadRight("", 8) + " ";
}

}  // namespace

TEST(TradingServerCharts, AChartGetsItsInstrumentsTradesOnce)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    const std::string bbbb = "TQBR" + PadRight("BBBB", 12);
    EXPECT_EQ(c.Call("a" + bbbb + "C"), "OKK\n");
    EXPECT_EQ(c.Call("x"), std::string("\x01S1\n\x01\n100\n"));

    // A buy above the offer trades at the offer 2505, three lots, trade 1.
    EXPECT_EQ(c.Call(OrderText('B', bbbb, 2520, 3)), "OKK\n");
    EXPECT_EQ(c.Call("x"), std::string("\x03S1\n\x01\n101\n2505^3^B^1^123456\n\x01\n102\n"));
    EXPECT_EQ(c.Call("x"), std::string(1, '\0'));
    // A chart of the other instrument has seen no trade.
    EXPECT_EQ(c.Call("aTQBR" + PadRight("AAAA", 12) + "C"), "OKK\n");
    EXPECT_EQ(c.Call("x"), std::string(1, '\0'));
}

TEST(TradingServerCharts, ChartSubscriptionNames)
{
    EXPECT_TRUE(ChartFeed::IsChartSubscription("TQBRBBBB        C"));
    EXPECT_TRUE(ChartFeed::IsChartSubscription("RTSI^IC"));
    EXPECT_FALSE(ChartFeed::IsChartSubscription("SECURITIEST"));
    EXPECT_FALSE(ChartFeed::IsChartSubscription("C"));
}

TEST(TradingServerCharts, APriceMoveSendsTheTradeAndThenTheQuoteWithTheInstrumentsDecimals)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    const std::string aaaa = "TQBR" + PadRight("AAAA", 12);
    EXPECT_EQ(c.Call("a" + aaaa + "C"), "OKK\n");
    c.Call("x");
    // The market moves until the instrument has traded.
    std::string block;
    for (int i = 0; i < 200 && block.find('^') == std::string::npos; ++i) {
        d.group->Tick();
        block = c.Call("x");
    }
    // price^quantity^buysell^number^time, then #BIDOFFER^bid^offer^time; the
    // trade's price in units of the last of AAAA's two decimals, the quotes
    // as decimals.
    std::vector<std::string> lines;
    for (std::string rest = block; !rest.empty();) {
        std::string line = CutToken(rest, '\n');
        if (line.find('^') != std::string::npos) lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 2u) << block;
    std::string trade = lines[0], quote = lines[1];
    const double price = AtoF(CutToken(trade, '^')) / 100;
    EXPECT_EQ(CutToken(quote, '^'), "#BIDOFFER");
    const std::string bid = CutToken(quote, '^'), offer = CutToken(quote, '^');
    for (const std::string& text : {bid, offer}) {
        ASSERT_NE(text.find('.'), std::string::npos) << text;
        EXPECT_EQ(text.size() - text.find('.'), 3u) << text;
    }
    EXPECT_LT(AtoF(bid), price);
    EXPECT_GT(AtoF(offer), price);
    EXPECT_EQ(quote, "123456");
}

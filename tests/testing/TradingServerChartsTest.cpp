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

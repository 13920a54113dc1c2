// Negotiated deals, reports and refusals as the trading-server double takes
// them: texts of the right layout land in the sender's tables, the others
// are refused.
#include <gtest/gtest.h>

#include <cstring>

#include "testing/trading/DerivativesMarket.h"
#include "testing/trading/Market.h"
#include "testing/trading/TradingConfig.h"
#include "tests/common/TestSupport.h"

namespace kestra::testing {
namespace {

// Each call reads the files again and returns a new market, so a test can take a fresh one per
// case and see only the rows its own text left.
Market WithReports()
{
    TradingConfig config;
    MarketData market;
    std::string error;
    EXPECT_TRUE(LoadTradingConfig(test::SourceDir() / "testing/market/demo-server.ini", &config, &error)) << error;
    EXPECT_TRUE(LoadMarketData(config.market, &market, &error)) << error;
    EXPECT_TRUE(AddMarketData(test::SourceDir() / "testing/market/reports.market", &market, &error)) << error;
    return Market(std::move(market), 1);
}

std::string DealRows(Market& market, std::string_view table)
{
    std::string lines;
    market.FindTable(table)->AppendChanges(0, {"u"}, &lines);
    return lines;
}

// Pads the number with zeros to 12 places and appends the side: "700001" and 'B' give
// "000000700001B". The number must not be longer than 12 characters, since the subtraction is
// unsigned and would wrap to a huge count.
std::string Entry(const char* number, char side) { return std::string(12 - std::strlen(number), '0') + number + side; }

TEST(NegotiatedDealsMarket, ReportsNameUnexecutedDeals)
{
    struct Case {
        std::string text;
        bool accepted;
    };
    // The two digits after the command tell how many entries follow, so "02" with one entry is
    // refused although that deal exists. The cancel text carries 16 digits and a side of its own
    // before its entry; without that side the rest is one character short.
    const Case cases[] = {
        {"oREPORT 02 " + Entry("700001", 'B') + Entry("700002", 'S'), true},
        {"oCOMPLEX_REPORT 01M" + Entry("700004", 'B'), true},
        {"oCANCEL_TRADE 01" + std::string(16, '0') + "B" + Entry("700003", 'B'), true},
        {"oREPORT 01 " + Entry("799999", 'B'), false},                              // no such deal
        {"oREPORT 02 " + Entry("700001", 'B'), false},                              // one deal of two
        {"oREPORT 01 " + Entry("700001", 'X'), false},                              // no side
        {"oCANCEL_TRADE 01" + std::string(16, '0') + Entry("700001", 'B'), false},  // no compensation side
    };
    for (const Case& c : cases) {
        Market market = WithReports();
        EXPECT_EQ(market.PlaceOrder("u", c.text), c.accepted ? "OKK\n" : "EEE\n") << c.text;
        // The table is checked along with the answer: a refused text must leave no row behind.
        EXPECT_EQ(DealRows(market, "SENDREPORTS").empty(), !c.accepted) << c.text;
    }
    Market market = WithReports();
    // One text with two entries must yield two rows. The row of the B entry carries 10 and that of
    // the S entry -5, while the amounts, 10005.00 and 5002.50, are both positive.
    ASSERT_EQ(market.PlaceOrder("u", "oREPORT 02S" + Entry("700001", 'B') + Entry("700002", 'S')), "OKK\n");
    const std::string rows = DealRows(market, "SENDREPORTS");
    EXPECT_NE(rows.find("^700001^20261211^TQOB^GRN02^10^10005.00^O^S^L01-00000F00^"), std::string::npos) << rows;
    EXPECT_NE(rows.find("^700002^20261211^TQOB^GRN02^-5^5002.50^O^S^L01-00000F00^"), std::string::npos) << rows;
}

TEST(NegotiatedDealsMarket, AddressedDealsNeedAmounts)
{
    // Head, tail and rest are the stretches the cases share; the ten characters between head and
    // tail and the 16 after tail are what varies. The padding inside the literals is part of the
    // layout: 12, 1, 16 and 12 characters here.
    const std::string head = std::string("L01-00000F00") + "B" + "PTRCSU26        " + "MC0000200000";
    const std::string tail = std::string(20, ' ') + "M23       " + "Y1          " + std::string(12, ' ') + "000000650";
    const std::string rest = "0007" + std::string(24, ' ');
    struct Case {
        std::string text;
        bool accepted;
    };
    // Either amount may be blank if the other is filled: the first case gives only the ten-digit
    // one, the second only the 16-digit one. Zeros in both are refused. The last case has a good
    // amount but 0000 where rest starts with 0007, and is refused for that alone.
    const Case cases[] = {
        {"oCCP_REPO_NEGDEAL " + head + "0000000010" + tail + std::string(16, ' ') + rest, true},
        {"oCCP_REPO_NEGDEAL " + head + std::string(10, ' ') + tail + "0000000100000000" + rest, true},
        {"oCCP_REPO_NEGDEAL " + head + "0000000000" + tail + "0000000000000000" + rest, false},
        {"oCCP_REPO_NEGDEAL " + head + "0000000010" + tail + std::string(16, ' ') + "0000" + std::string(24, ' '),
         false},
    };
    for (const Case& c : cases) {
        Market market = WithReports();
        EXPECT_EQ(market.PlaceOrder("u", c.text), c.accepted ? "OKK\n" : "EEE\n") << c.text;
        EXPECT_EQ(DealRows(market, "SENDNEGDEALS").empty(), !c.accepted) << c.text;
    }
}

}  // namespace
}  // namespace kestra::testing

// The derivatives market and FORTS of the trading-server double: the demo
// config adds their market file, and the market takes their orders.
#include <gtest/gtest.h>

#include "terminal/core/StrUtils.h"
#include "testing/trading/DerivativesMarket.h"
#include "testing/trading/Market.h"
#include "testing/trading/TradingConfig.h"
#include "tests/common/TestSupport.h"

namespace kestra::testing {
namespace {

// The market is built in steps on one MarketData: the config is read first because it names the
// files, then the main market, then each extra file is added to what is already loaded. EXPECT is
// used rather than ASSERT because the function returns a value, so a failed load is reported and
// the steps after it still run.
MarketData DemoWithDerivatives()
{
    TradingConfig config;
    MarketData market;
    std::string error;
    EXPECT_TRUE(LoadTradingConfig(test::SourceDir() / "testing/market/demo-server.ini", &config, &error)) << error;
    EXPECT_TRUE(LoadMarketData(config.market, &market, &error)) << error;
    EXPECT_EQ(config.extraMarkets.size(), 1u);
    for (const auto& extra : config.extraMarkets)
        EXPECT_TRUE(AddMarketData(extra, &market, &error)) << error;
    return market;
}

// Asking for changes since 0 gives the table's rows as user "u" sees them. The result of FindTable
// is used without a check, so the table must exist.
std::string Rows(Market& market, std::string_view table)
{
    std::string lines;
    market.FindTable(table)->AppendChanges(0, {"u"}, &lines);
    return lines;
}

TEST(DerivativesMarket, TheDemoConfigAddsTheDerivativesMarketAndForts)
{
    const MarketData market = DemoWithDerivatives();
    ASSERT_NE(market.FindReference("securities"), nullptr);
    // Only the first entry spells out std::pair; the element type of the list is deduced from it
    // and the bare braces after it rely on that.
    for (auto [block, rows] : {std::pair{"fo_secinfo", 2u},
                               {"fo_accounts", 1u},
                               {"forts_securities", 3u},
                               {"forts_accounts", 1u},
                               {"forts_boards", 1u}}) {
        ASSERT_NE(market.FindReference(block), nullptr) << block;
        EXPECT_EQ(market.FindReference(block)->rows.size(), rows) << block;
    }
    for (const char* table : {"FUTORDER", "FO_SHORDERS", "FO_PORTFLIMITS", "FO_DMCASH"})
        EXPECT_NE(market.FindTable(table), nullptr) << table;
}

TEST(DerivativesMarket, TakesFortsAndDerivativesOrdersOfKnownInstruments)
{
    Market market(DemoWithDerivatives(), 1);
    // The text is laid out by position: 7 characters of command, 25 of instrument code, 3 of
    // board, three ten-digit numbers, 17 of price, 20 of note and 8 digits. A changed width would
    // shift all fields after it.
    const std::string forts = "fORDER " + AlignLeft("KDZ4", 25) + "D01" + "0000000003" + "0000000002" + "0000000004" +
                              AlignLeft("95010", 17) + AlignLeft("note", 20) + "00000000";
    EXPECT_EQ(market.PlaceOrder("u", forts), "OKK\n");
    const std::string rows = Rows(market, "FUTORDER");
    EXPECT_NE(rows.find("^O^KDZ4^D01^S^95010^4^3^^note\n"), std::string::npos) << rows;
    std::string unknown = forts;
    // Offset 7 is just past the command, and four characters replace four, so the layout stays
    // right and only the instrument is unknown.
    unknown.replace(7, 4, "XXZ4");
    EXPECT_EQ(market.PlaceOrder("u", unknown), "EEE\n");

    const std::string derivatives = "dORDER " + AlignLeft("L01-00000F00", 12) + "BL" + "S" + " " + " " + "FOBR" +
                                    AlignLeft("KDRZ4", 12) + "000015025" + "0000000002" + AlignLeft("MC000/MC000", 12) +
                                    std::string(8, ' ');
    EXPECT_EQ(market.PlaceOrder("u", derivatives), "OKK\n");
    // The price field 000015025 and the volume 0000000002 come back in the row without their
    // leading zeros.
    EXPECT_NE(Rows(market, "FO_SHORDERS").find("^O^B^FOBR^KDRZ4^15025^2^L01-00000F00^MC000/MC000\n"),
              std::string::npos);
    std::string noVolume = derivatives;
    // The sum skips command, account, flags, board, code and price, 7 + 12 + 5 + 4 + 12 + 9 = 49
    // characters, and so lands on the ten volume digits.
    noVolume.replace(7 + 12 + 5 + 4 + 12 + 9, 10, "0000000000");
    EXPECT_EQ(market.PlaceOrder("u", noVolume), "EEE\n");
}

}  // namespace
}  // namespace kestra::testing

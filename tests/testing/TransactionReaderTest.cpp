// The trading-server double reads transaction texts into named fields with
// its own layouts.
#include <gtest/gtest.h>

#include "testing/trading/Transactions.h"

namespace kestra::testing {
namespace {

std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

const std::string kOrder = "L01         BLS P" + std::string("TQBRKDRE        ") + "000014530" + "0000000003" +
                           "C1/C1       " + B(8) + " " + "0000000000" + B(16) + " " + B(6);

TEST(TransactionReader, StockOrderFields)
{
    const Transaction t = ReadTransaction("oORDER " + kOrder);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.aspect, 'o');
    EXPECT_EQ(t.name, "ORDER");
    EXPECT_EQ(t.Trimmed("FirmAccount"), "L01");
    EXPECT_EQ(t.Field("BuySell"), "B");
    EXPECT_EQ(t.Field("MarketLimit"), "L");
    EXPECT_EQ(t.Field("Board"), "TQBR");
    EXPECT_EQ(t.Trimmed("Code"), "KDRE");
    EXPECT_EQ(t.Field("Price"), "000014530");
    EXPECT_EQ(t.Field("Volume"), "0000000003");
    EXPECT_EQ(t.Trimmed("Client"), "C1/C1");
    EXPECT_EQ(t.Field("Hidden"), "0000000000");
}

TEST(TransactionReader, ChangeWithdrawalAndStopLayouts)
{
    const Transaction change = ReadTransaction("oCHANGE_ORDER 000000000077" + std::string("0000000005") + kOrder);
    ASSERT_TRUE(change.ok);
    EXPECT_EQ(change.Field("OrderNum"), "000000000077");
    EXPECT_EQ(change.Field("OldVolume"), "0000000005");
    EXPECT_EQ(change.Trimmed("Code"), "KDRE");

    const Transaction validated =
        ReadTransaction("vCHANGE_ORDER 000000000077" + std::string("0000000005") + "000000000077" + kOrder);
    ASSERT_TRUE(validated.ok);
    EXPECT_EQ(validated.Field("EntryNum"), "000000000077");

    const Transaction wd = ReadTransaction("oWD_ORDER_BY_NUMBER 000000000077");
    ASSERT_TRUE(wd.ok);
    EXPECT_EQ(wd.Field("OrderNum"), "000000000077");

    const std::string stop = kOrder.substr(0, 12 + 5 + 16 + 9 + 10 + 12 + 8) + "G000014000 20261231" + B(100);
    const Transaction s = ReadTransaction("sSTOP_ORDER " + stop);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.Field("StopCondition"), "G");
    EXPECT_EQ(s.Field("StopPrice"), "000014000");
    EXPECT_EQ(s.Field("StopDate"), "20261231");

    const Transaction forts = ReadTransaction("fWD_ORDER_BY_NUMBER 0000000077" + std::string("RIH7") + B(21));
    ASSERT_TRUE(forts.ok);
    EXPECT_EQ(forts.Field("OrderNum"), "0000000077");
    EXPECT_EQ(forts.Trimmed("ISIN"), "RIH7");
}

TEST(TransactionReader, ShortOrUnknownTextsAreNotRead)
{
    EXPECT_FALSE(ReadTransaction("oORDER " + kOrder.substr(0, 40)).ok);
    EXPECT_FALSE(ReadTransaction("oORDER " + kOrder + "X").ok);
    EXPECT_FALSE(ReadTransaction("oNO_SUCH_NAME 000000000077").ok);
    EXPECT_FALSE(ReadTransaction("oORDER").ok);
}

}  // namespace
}  // namespace kestra::testing

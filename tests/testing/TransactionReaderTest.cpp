// The trading-server double reads transaction texts into named fields with
// its own layouts.
#include <gtest/gtest.h>

#include "testing/trading/Transactions.h"

namespace kestra::testing {
namespace {

// Blank padding for the fixed-width slots.
std::string B(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

// The body of an order, 106 characters with no separators: account 12, five one-character slots,
// board 4, code 12, price 9, volume 10, client 12, then 8, 1, 10, 16, 1 and 6. The tests below cut
// it by these widths, so a change here moves their offsets too.
const std::string kOrder = "L01         BLS P" + std::string("TQBRKDRE        ") + "000014530" + "0000000003" +
                           "C1/C1       " + B(8) + " " + "0000000000" + B(16) + " " + B(6);

TEST(TransactionReader, StockOrderFields)
{
    // The first character is the aspect and the name runs to the blank, so "oORDER " gives 'o' and
    // "ORDER"; the body starts after that blank.
    const Transaction t = ReadTransaction("oORDER " + kOrder);
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.aspect, 'o');
    EXPECT_EQ(t.name, "ORDER");
    // Trimmed drops the padding of a slot, while Field returns the slot at its full width. Numbers
    // stay text and keep their leading zeros.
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
    // A 12-digit order number and a 10-digit old volume stand before the order body, so the code
    // begins 22 characters later than in ORDER, at 43 instead of 21.
    const Transaction change = ReadTransaction("oCHANGE_ORDER 000000000077" + std::string("0000000005") + kOrder);
    ASSERT_TRUE(change.ok);
    EXPECT_EQ(change.Field("OrderNum"), "000000000077");
    EXPECT_EQ(change.Field("OldVolume"), "0000000005");
    EXPECT_EQ(change.Trimmed("Code"), "KDRE");

    // The aspect takes part in choosing the layout: under 'v' the same name has one more 12-digit
    // number between the old volume and the order body.
    const Transaction validated =
        ReadTransaction("vCHANGE_ORDER 000000000077" + std::string("0000000005") + "000000000077" + kOrder);
    ASSERT_TRUE(validated.ok);
    EXPECT_EQ(validated.Field("EntryNum"), "000000000077");

    const Transaction wd = ReadTransaction("oWD_ORDER_BY_NUMBER 000000000077");
    ASSERT_TRUE(wd.ok);
    EXPECT_EQ(wd.Field("OrderNum"), "000000000077");

    // The sum is 72, the order body up to and including the 8 characters after the client. The
    // stop part follows: condition 1, price 9, a blank, date 8, then 100 blanks, 191 characters in
    // all.
    const std::string stop = kOrder.substr(0, 12 + 5 + 16 + 9 + 10 + 12 + 8) + "G000014000 20261231" + B(100);
    const Transaction s = ReadTransaction("sSTOP_ORDER " + stop);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.Field("StopCondition"), "G");
    EXPECT_EQ(s.Field("StopPrice"), "000014000");
    EXPECT_EQ(s.Field("StopDate"), "20261231");

    // Under 'f' the order number has 10 digits, not the 12 of the 'o' text above, and the
    // instrument code is padded to 25.
    const Transaction forts = ReadTransaction("fWD_ORDER_BY_NUMBER 0000000077" + std::string("RIH7") + B(21));
    ASSERT_TRUE(forts.ok);
    EXPECT_EQ(forts.Field("OrderNum"), "0000000077");
    EXPECT_EQ(forts.Trimmed("ISIN"), "RIH7");
}

// Pads s with blanks on the right to n characters. s must not be longer than n: the negative
// difference would become a huge size in B, and the string constructor would throw.
std::string L(const std::string& s, int n) { return s + B(n - static_cast<int>(s.size())); }

// One text per layout of the trading system's interface (23, market 0), the
// fields written one by one, and some of them read back.
TEST(TransactionReader, EveryFamilysLayout)
{
    // Board in 4 characters and code in 12, the pair that many of the layouts share.
    const std::string key = "TQBRKDRE        ";
    // COMB_ORDER adds two legs of 21 characters to this head: condition 1, price 9, side 1, volume
    // 10. Its LinkPrice "000013000" comes from the first leg and LinkVolume2 "0000000001" from the
    // second. STEP_ORDER adds one such leg and two steps of 9 digits.
    const std::string stopHead = kOrder.substr(0, 72) + "G000014000 20261231" + B(100);
    struct Case {
        std::string text;
        // Expected values are whole slots with their padding, since the loop compares them with
        // Field and not Trimmed. Neighbouring slots hold different values in many texts, so a
        // wrong width shows up as a shifted value.
        std::vector<std::pair<const char*, std::string>> fields;
    } cases[] = {
        {"sCOMB_ORDER " + stopHead + "L000013000S0000000002" + "G000016000B0000000001",
         {{"LinkPrice", "000013000"}, {"LinkBuySell", "S"}, {"LinkVolume2", "0000000001"}, {"LinkCondition2", "G"}}},
        {"sSTEP_ORDER " + stopHead + "L000013000S0000000002" + "000000050" + "000000025",
         {{"PriceStep", "000000050"}, {"StopPriceStep", "000000025"}}},
        {"oQUOTE B" + key + "000010000" + "0000000005" + "T0 N" + B(12),
         {{"BuySell", "B"}, {"Price", "000010000"}, {"SettleCode", "T0 "}}},
        {"oNEGDEAL L01         B" + key + "MC0002      000010000" + "0000000005" + "C1/C1       " + B(8) + L("M1", 10) +
             "T0 " + B(12) + "000000000" + L("T0", 12) + B(36) + B(16),
         {{"Partner", "MC0002      "}, {"Volume", "0000000005"}, {"MatchRef", "M1        "}, {"Sum", B(16)}}},
        {"oEXT_REPO_NEGDEAL L01         S" + key + "MC0002      0000000005" + L("BASKET-COMMENT", 20) + L("M1", 10) +
             "T0 " + B(12) + "000000000" + "000000750" + B(16) + "0007" + B(27) + "N" + L("T0", 12),
         {{"BuySell", "S"}, {"Rate", "000000750"}, {"Term", "0007"}, {"BlockSecurities", "N"}}},
        {"oBKT_REPO_NEGDEAL L01         B" + key + "MC0002      " + L("C1/C1", 12) + B(8) + L("M1", 10) + L("Y1", 12) +
             B(12) + "000000725" + "0000000150000050" + "0014" + B(12) + L("C1", 12) + L("GCEQ0001", 12),
         {{"Rate", "000000725"}, {"RepoValue", "0000000150000050"}, {"Term", "0014"}, {"LSecCode", "GCEQ0001    "}}},
        {"rORDER B0000000123ISS    00000000F1FIRM   0000000010000000" + std::string("0000000000000005") + " " + B(31) +
             "0000000000" + B(7) + "001" + "000" + "  " + "001" + "000" + std::string(16, '0') + std::string(26, '0'),
         {{"Type", "B"}, {"IssueId", "0000000123"}, {"Price", "0000000010000000"}, {"Qty", "0000000000000005"}}},
        {"oREPORT 02T0000000000101A000000000102B",
         {{"Count", "02"}, {"ClearingType", "T0"}, {"Entry2", "000000000102"}, {"Flag2", "B"}}},
        {"oCANCEL_TRADE 01" + std::string("0000000000001050") + "B" + "000000000101A",
         {{"CompVal", "0000000000001050"}, {"Entry1", "000000000101"}}},
        {"tCOMPLEX_TRANSFER L01         S" + std::string("TRANRUB         ") + "TRADER100000" + "0000000005" + B(20) +
             L("L02", 12) + B(20) + B(24) + "M",
         {{"Volume", "0000000005"}, {"CPAccount", "L02         "}, {"TransferType", "M"}}},
        {"tTRANSFER L01         " + key + "TRADER100000" + "00001500.5" + L("L02", 12),
         {{"Qty", "00001500.5"}, {"PartnerAccount", "L02         "}}},
        {"oSET_LIMIT2 SUR EQTV" + L("BA1", 12) + "Y" + std::string("00000000000005000") + "N",
         {{"Limit2", "00000000000005000"}, {"AllowBreach", "N"}}},
        {"oSET_RM_PRICERANGE_FIRM " + L("L01", 12) + L("SBER", 12) + "0000000000000150",
         {{"Kuser", "0000000000000150"}}},
        {"zZERNO_A_ORDER L01         BSB1F" + key + "MC0002      " + "000010000" + "0000000005" + B(12) + "ref",
         {{"PostBasis", "S"}, {"Partner", "MC0002      "}, {"Volume", "0000000005"}, {"BrokerRef", "ref"}}},
        {"dSET_CBPLIMIT_TRDACC " + L("L01", 12) + "0000000000150000" + "YNNY",
         {{"Amount", "0000000000150000"}, {"ControlAbsValue", "Y"}}},
        {"fMULTILEG_ORDER " + L("RIH7", 25) + "567" + "0000000001" + "0000000001" + "0000000003" + L("125000", 17) +
             L("note", 20) + "00000000" + L("FIRM1", 20) + L("7.5", 17) + L("1", 10),
         {{"Direction", "0000000001"}, {"Volume", "0000000003"}, {"Rate", L("7.5", 17)}, {"Partner", L("FIRM1", 20)}}},
        {"fCHANGE_CLIENT_MONEY 0000000012" + std::string("567") + L("1000", 17) + B(17) + L("1.5", 17),
         {{"FutMoneyOper", "0000000012"}, {"FutAmountMn", L("1000", 17)}, {"FutKfl", L("1.5", 17)}}},
    };
    for (const Case& c : cases) {
        const Transaction t = ReadTransaction(c.text);
        // Puts the text into the failure messages below, which would otherwise not tell which case
        // failed.
        SCOPED_TRACE(c.text);
        // A text that is not read ends the whole test here, so the cases after it do not run; a
        // wrong field value lets the loop go on.
        ASSERT_TRUE(t.ok);
        for (const auto& [name, value] : c.fields)
            EXPECT_EQ(t.Field(name), value) << name;
    }
}

// An order body has to fit its layout exactly: too short and too long are both refused through ok,
// without an exception.
TEST(TransactionReader, ShortOrUnknownTextsAreNotRead)
{
    // The cut at 40 falls inside the price, which takes up characters 33 to 41.
    EXPECT_FALSE(ReadTransaction("oORDER " + kOrder.substr(0, 40)).ok);
    EXPECT_FALSE(ReadTransaction("oORDER " + kOrder + "X").ok);
    // The number would be a valid body for WD_ORDER_BY_NUMBER, so it is the name that gets this
    // text refused.
    EXPECT_FALSE(ReadTransaction("oNO_SUCH_NAME 000000000077").ok);
    // Neither a blank nor a body follows the name.
    EXPECT_FALSE(ReadTransaction("oORDER").ok);
}

}  // namespace
}  // namespace kestra::testing

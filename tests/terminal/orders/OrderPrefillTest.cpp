// Pre-filling an order from rows of server tables, and from an empty row of
// the kind's default table with the user's last-used values.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/orders/OrderData.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orders::test {
namespace {

// A server table as the client holds it: its columns (board and code found by
// their names) and rows.
CTRowSet& Table(FakeOrderServices& s, const std::string& name, std::vector<Col> columns)
{
    // The table is made inside s.serverTables, so the rows that AddRow returns from it are tied to
    // that fake. Each test builds its services before its order and keeps both until the last
    // check; a row must not be used after its services have gone.
    return MakeTable(s.serverTables, name, columns);
}

// The figures 4 and 12 match the two halves of a SecurityKey: board TQBR fills 4 characters and
// code SBER is padded with blanks to 12, giving the 16-character keys that other tests compare in
// full. Changing either figure would shift where the code starts.
const std::vector<Col> kStopColumns = {{"ETC_ORDERNO"},     {"ETC_ACCOUNT"},     {"CLIENTID"},      {"ETC_BUYSELL", 1},
                                       {"ETC_SECBOARD", 4}, {"ETC_SECCODE", 12}, {"ETC_PRICE"},     {"ETC_QUANTITY"},
                                       {"ETC_ORDERTYPE"},   {"ETC_STOPPRICE"},   {"ETC_CONDITION"}, {"ETC_BROKERREF"}};

// SetKind is not called here, so the expected kind has to come from the row: its STOPORDERS table
// and the ETC_ORDERTYPE cell. COMB and EXTD both give kind 9 and are told apart by Link_Ext2, "2"
// against "1"; an empty type gives kind 7.
TEST(Prefill, StopOrderTypeSetsTheKind)
{
    struct Case {
        const char* type;
        int kind;
        // Null means that Link_Ext2 is not checked for this type; it does not state that the order
        // lacks the value.
        const char* ext2;
    };
    for (const Case& c : {Case{"COMB", 9, "2"}, Case{"EXTD", 9, "1"}, Case{"BIND", 8, nullptr},
                          Case{"STEP", 10, nullptr}, Case{"", 7, nullptr}}) {
        // Fresh services for each type give each case its own STOPORDERS table, so the row key "1"
        // can be used again and no row of an earlier case is left in it.
        FakeOrderServices s;
        CTRow& row = AddRow(Table(s, "STOPORDERS", kStopColumns), "1",
                            {{"ETC_ORDERNO", "55"},
                             {"ETC_SECBOARD", "TQBR"},
                             {"ETC_SECCODE", "SBER"},
                             {"ETC_ORDERTYPE", c.type},
                             {"ETC_STOPPRICE", "95"},
                             {"ETC_CONDITION", "G"},
                             {"ETC_BUYSELL", "S"}});
        COrderData o(s);
        // The action has to be set before the fill, because the fill decides by it whether to take
        // the order number. An order left as an entry gets no OrderNum from a row, as the end of
        // OwnOrderRowWithHiddenQuantityAndAccounts shows, and the check for "55" would fail.
        o.SetAction(kActionChange);
        o.FillFromTableRow(&row, false);
        EXPECT_EQ(o.GetKind(), c.kind) << c.type;
        if (c.ext2) {
            EXPECT_EQ(o.GetParamValue("Link_Ext2"), c.ext2) << c.type;
        }
        EXPECT_EQ(o.GetParamValue("OrderNum"), "55");
        EXPECT_EQ(o.GetParamValue("StopPrice"), "95");
        EXPECT_EQ(o.GetParamValue("StopCondition"), "G");
        EXPECT_EQ(o.GetParamValue("BuySell"), "S");
        // Only the first eight characters are compared, board and code; the blanks that pad the
        // code are left to the tests that compare the whole key.
        EXPECT_EQ(o.GetParamValue("SecurityKey").substr(0, 8), "TQBRSBER");
    }
}

// A cell holding a TAB or a line break gives its value without them: no
// value of an order carries a byte below 0x20, and the order still builds.
TEST(Prefill, ControlBytesOfACellAreDropped)
{
    FakeOrderServices s;
    // The cells cover the ways a control byte can sit in a text: at its end ("L01" and a TAB), in
    // its middle ("9", CR, LF, "5") and as the byte 0x01. An order whose BrokerRef holds 0x01 is
    // refused when it is sent, so such a byte must not come in with a row.
    CTRow& row = AddRow(Table(s, "STOPORDERS", kStopColumns), "1",
                        {{"ETC_ORDERNO", "55"},
                         {"ETC_ACCOUNT", "L01\t"},
                         {"ETC_SECBOARD", "TQBR"},
                         {"ETC_SECCODE", "SBER"},
                         {"ETC_STOPPRICE", "9\r\n5"},
                         {"ETC_CONDITION", "G"},
                         {"ETC_BUYSELL", "S"},
                         {"ETC_BROKERREF", "a\tb\x01"}});
    COrderData o(s);
    o.SetAction(kActionChange);
    o.FillFromTableRow(&row, false);
    // The bytes are removed, not turned into blanks: "9\r\n5" becomes "95", not "9 5".
    EXPECT_EQ(o.GetParamValue("StopPrice"), "95");
    EXPECT_EQ(o.GetParamValue("FirmAccount"), "L01");
    // Every item is walked, not just the ones named above, so a control byte that reaches the
    // order under another name, such as one from ETC_BROKERREF, is caught too. The name in the
    // message tells which item held it.
    for (const auto& [name, item] : o.Params())
        EXPECT_TRUE(std::none_of(item.value.begin(), item.value.end(), [](char c) {
            // Where char is signed, a Cyrillic letter in Windows-1251 is a negative number and
            // would count as less than 0x20. The cast makes it 0x80 or more, so only real control
            // bytes match.
            return static_cast<unsigned char>(c) < 0x20;
        })) << name;
}

// The row tells the whole order (ETC_VOLUME 100) from the part in ETC_QUANTITY (30) and leaves its
// ETC_HIDDEN cell unset. The hidden part is therefore worked out from the other two, while its
// caption still comes from the ETC_HIDDEN column.
TEST(Prefill, OwnOrderRowWithHiddenQuantityAndAccounts)
{
    FakeOrderServices s;  // account type "FUND+": firm account and client from their columns
    CTRowSet& t = Table(s, "SHORDERS",
                        {{"ETC_ORDERNO"},
                         {"ETC_ACCOUNT"},
                         {"CLIENTID"},
                         {"ETC_BUYSELL", 1},
                         {"ETC_SECBOARD", 4},
                         {"ETC_SECCODE", 12},
                         {"ETC_PRICE"},
                         {"ETC_VOLUME"},
                         {"ETC_QUANTITY"},
                         {"ETC_HIDDEN"},
                         {"ETC_BROKERREF"}});
    // The caption is put on the column, not on a cell, so that the check on the caption of Hidden
    // further down can tell that the order took it from the table's header.
    t.GetHeader().GetColumn(t.GetHeader().FindColumn("ETC_HIDDEN"))->SetCaption(W("Скрытое"));
    CTRow& row = AddRow(t, "77",
                        {{"ETC_ORDERNO", "77"},
                         {"ETC_ACCOUNT", "L01"},
                         {"CLIENTID", "C1"},
                         {"ETC_BUYSELL", "B"},
                         {"ETC_SECBOARD", "TQBR"},
                         {"ETC_SECCODE", "SBER"},
                         {"ETC_PRICE", "100.5"},
                         {"ETC_VOLUME", "100"},
                         {"ETC_QUANTITY", "30"},
                         {"ETC_BROKERREF", "ref"}});
    COrderData o(s);
    o.SetAction(kActionWithdraw);
    o.FillFromTableRow(&row, false);
    EXPECT_EQ(o.GetKind(), 0);
    EXPECT_EQ(o.GetParamValue("OrderNum"), "77");
    EXPECT_EQ(o.GetParamValue("FirmAccount"), "L01");
    EXPECT_EQ(o.GetParamValue("FirmAccountForce"), "1");
    EXPECT_EQ(o.GetParamValue("Account"), "C1");
    // Volume takes ETC_QUANTITY, 30, and not the 100 of ETC_VOLUME, which goes to OldVolume.
    EXPECT_EQ(o.GetParamValue("Volume"), "30");
    // 100 in ETC_VOLUME less 30 in ETC_QUANTITY leaves 70 hidden.
    EXPECT_EQ(o.GetParamValue("Hidden"), "70");
    EXPECT_EQ(o.FindItem("Hidden")->caption, W("Скрытое"));
    EXPECT_EQ(o.GetParamValue("OldVolume"), "100");
    EXPECT_EQ(o.FindItem("Volume")->caption, W("Количество"));
    EXPECT_EQ(o.GetParamValue("Price"), "100.5");
    // The stock form starts with an empty comment.
    EXPECT_EQ(o.GetParamValue("BrokerRef"), "");
    // The item has to exist as well as be empty. The row's "ref" is not carried over, yet the
    // order still holds a BrokerRef that can be filled in.
    EXPECT_TRUE(o.HasParam("BrokerRef"));

    // An entry takes no order number.
    COrderData entry(s);
    // The row and services are the same as above; only the action differs, as this order is left
    // at its initial one. That pins the missing order number on the action and not on the row.
    entry.FillFromTableRow(&row, false);
    EXPECT_FALSE(entry.HasParam("OrderNum"));
}

// The kind is set first and the fill may then replace it by the row's board: DEPZ turns 0 into 12
// and TRAN turns 0 into 25. Kinds 18 and 19 stay as they are on those same boards, and TQBR leaves
// kind 0 alone.
TEST(Prefill, BoardCorrectsTheKindExceptForReports)
{
    struct Case {
        int kind;
        const char* board;
        int corrected;
    };
    for (const Case& c :
         {Case{0, "DEPZ", 12}, Case{0, "TRAN", 25}, Case{18, "DEPZ", 18}, Case{19, "TRAN", 19}, Case{0, "TQBR", 0}}) {
        FakeOrderServices s;
        // The table has just the board and code columns, so the fill must also cope with a row
        // that has no order number, side, price or volume column.
        CTRow& row = AddRow(Table(s, "SHORDERS", {{"ETC_SECBOARD", 4}, {"ETC_SECCODE", 12}}), "1",
                            {{"ETC_SECBOARD", c.board}, {"ETC_SECCODE", "X"}});
        COrderData o(s);
        o.SetKind(c.kind);
        o.FillFromTableRow(&row, false);
        EXPECT_EQ(o.GetKind(), c.corrected) << c.kind << c.board;
    }
}

// A row's side as the merge leaves it on a board with the central
// counterparty ("B" shown "П/К", or "Продать" without the counterparty's
// labels; "S" shown "К/П" or "Купить") becomes the order's code, and picks
// the volume of that side; a text that stands for no side is kept as it is,
// for the form to name, never read as either.
TEST(Prefill, ARelabelledSideBecomesTheOrdersCode)
{
    // The texts are UTF-8 as written in the source, while cells and order values hold
    // Windows-1251. W converts both the cell put in and the side expected; comparing the raw
    // literals would fail for the Cyrillic ones. Plain B, S and X are the same in both encodings.
    struct Case {
        const char* cell;  // UTF-8
        const char* side;  // UTF-8
        const char* volume;
    };
    // ETC_BUY is 15 and ETC_SELL is 25, so the volume shows which side was read. Only a side that
    // ends as "B" takes 15. The unknown "X" and "П-К" keep their text and take 25, the same column
    // as "S". "П-К" differs from "П/К" by one character, which shows that near matches are not
    // accepted.
    for (const Case& c :
         {Case{"П/К", "B", "15"}, Case{"Продать", "B", "15"}, Case{"К/П", "S", "25"}, Case{"Купить", "S", "25"},
          Case{"B", "B", "15"}, Case{"S", "S", "25"}, Case{"X", "X", "25"}, Case{"П-К", "П-К", "25"}}) {
        // The trace prints the source text of the cell, in UTF-8, so a failure names its case in
        // readable form instead of Windows-1251 bytes.
        SCOPED_TRACE(c.cell);
        FakeOrderServices s;
        CTRow& row = AddRow(Table(s, "SHORDERS",
                                  {{"ETC_ORDERNO"},
                                   {"ETC_BUYSELL", 1},
                                   {"ETC_SECBOARD", 4},
                                   {"ETC_SECCODE", 12},
                                   {"ETC_PRICE"},
                                   {"ETC_BUY"},
                                   {"ETC_SELL"}}),
                            "5",
                            {{"ETC_ORDERNO", "5"},
                             {"ETC_BUYSELL", W(c.cell)},
                             {"ETC_SECBOARD", "EQRP"},
                             {"ETC_SECCODE", "SU26"},
                             {"ETC_PRICE", "6.5"},
                             {"ETC_BUY", "15"},
                             {"ETC_SELL", "25"}});
        COrderData o(s);
        o.SetKind(22);
        o.SetAction(kActionChange);
        o.FillFromTableRow(&row, false);
        EXPECT_EQ(o.GetParamValue("BuySell"), W(c.side));
        EXPECT_EQ(o.GetParamValue("Volume"), c.volume);
    }
}

// The order book's table carries the board and code in its name and has no side column. Its row
// fills ETC_SELL and leaves ETC_BUY unset, so the volume has to come from whichever of the two
// holds a figure, here 40.
TEST(Prefill, OrderBookRowTakesPriceAndTheSideVolume)
{
    FakeOrderServices s;
    CTRowSet& book =
        Table(s, "BIDSTQBRSBER", {{"ETC_SECBOARD", 4}, {"ETC_SECCODE", 12}, {"ETC_PRICE"}, {"ETC_BUY"}, {"ETC_SELL"}});
    CTRow& row = AddRow(
        book, "1", {{"ETC_SECBOARD", "TQBR"}, {"ETC_SECCODE", "SBER"}, {"ETC_PRICE", "1 010.5"}, {"ETC_SELL", "40"}});
    COrderData o(s);
    o.FillFromTableRow(&row, false);
    // The blank that groups the thousands is dropped: "1 010.5" in the cell becomes "1010.5" in
    // the order.
    EXPECT_EQ(o.GetParamValue("Price"), "1010.5");
    EXPECT_EQ(o.GetParamValue("Volume"), "40");
}

TEST(Prefill, RtsCatalystAndFortsLegs)
{
    FakeOrderServices s;
    // The row below leaves its FIRMID cell unset, so the "F1" expected in FirmId can only be the
    // session's firm.
    s.session["RtsFirmId"] = "F1";
    CTRowSet& quotes = Table(s, "QUOTE", {{"ID"}, {"ISSUEID"}, {"QTY"}, {"CATALYST"}, {"FIRMID"}});
    // Both passes start from kind 13. Catalyst "0" moves the order to 14 and "1" leaves it at 13,
    // so the cell decides and not the kind set before. The catalyst also serves as the row key,
    // which keeps the two rows apart in the one table.
    for (auto [catalyst, kind] : {std::pair{"0", 14}, {"1", 13}}) {
        CTRow& row = AddRow(quotes, catalyst, {{"ID", "9"}, {"ISSUEID", "123"}, {"QTY", "5"}, {"CATALYST", catalyst}});
        COrderData o(s);
        o.SetKind(13);
        o.SetAction(kActionChange);
        o.FillFromTableRow(&row, false);
        EXPECT_EQ(o.GetKind(), kind);
        EXPECT_EQ(o.GetParamValue("OrderNum"), "9");
        EXPECT_EQ(o.GetParamValue("IssueId"), "123");
        EXPECT_EQ(o.GetParamValue("FirmId"), "F1");
    }

    s.role = "FIRMA";
    // The entry is written "RIREPO" while the row further down holds "RI REPO". Kind 38 is
    // expected for that row, so the blank must not stop the match. The plain row's "RIH7" has no
    // entry and stays kind 34.
    s.enumerations["FutMultiLeg"].SetEntry("RIREPO", "leg");
    CTRowSet& forts = Table(s, "FUTORDER", {{"ID_ORD"}, {"KOD"}, {"ISIN"}, {"TIP"}, {"AMOUNT"}, {"PRICE"}});
    // The number -1 stands for no order: the withdrawal asked for falls back to action 0, while
    // the client code, instrument and side are still taken from the row.
    CTRow& plain =
        AddRow(forts, "1", {{"ID_ORD", "-1"}, {"KOD", "ABC"}, {"ISIN", "RIH7"}, {"TIP", "S"}, {"AMOUNT", "3"}});
    COrderData o(s);
    o.SetKind(34);
    o.SetAction(kActionWithdraw);
    o.FillFromTableRow(&plain, false);
    EXPECT_EQ(o.GetAction(), 0) << "an order number of -1 is no order yet";
    EXPECT_EQ(o.GetKind(), 34);
    EXPECT_EQ(o.GetParamValue("ClientCode"), "ABC");
    EXPECT_EQ(o.GetParamValue("ISIN"), "RIH7");
    EXPECT_EQ(o.GetParamValue("BuySell"), "S");
    EXPECT_EQ(o.GetParamValue("FortsType"), "1");
    // This row has an order number, 8, but no side, client code or amount. Its instrument alone is
    // enough to turn kind 34 into 38.
    CTRow& leg = AddRow(forts, "2", {{"ID_ORD", "8"}, {"ISIN", "RI REPO"}});
    COrderData m(s);
    m.SetKind(34);
    m.FillFromTableRow(&leg, false);
    EXPECT_EQ(m.GetKind(), 38);
}

// A row of the RTS orders shows an order's type as the trading system's
// letter, limit "L" or market "M"; the order carries its transaction's code,
// "1" or "0". Any other text is kept as it is, for the form to name, never
// read as a limit order.
TEST(Prefill, AnRtsRowsOrderTypeBecomesTheOrdersCode)
{
    FakeOrderServices s;
    CTRowSet& quotes = Table(s, "QUOTE", {{"ID"}, {"ISSUEID"}, {"ORDER_TYPE"}});
    // The letters are translated, while "1" and "0" are already the order's codes and pass through
    // unchanged. "X" is neither and stays "X". Each text is also its row's key, so the five rows
    // can share one table.
    for (auto [cell, type] : {std::pair{"L", "1"}, {"M", "0"}, {"1", "1"}, {"0", "0"}, {"X", "X"}}) {
        CTRow& row = AddRow(quotes, cell, {{"ID", "9"}, {"ISSUEID", "123"}, {"ORDER_TYPE", cell}});
        COrderData o(s);
        o.SetKind(13);
        o.SetAction(kActionChange);
        o.FillFromTableRow(&row, false);
        EXPECT_EQ(o.GetParamValue("OrderType"), type) << cell;
    }
}

// The order is filled twice without a row. The first fill, without the keep flag, takes the
// last-used values and the captions of the open STOPORDERS table; the second, with the flag and a
// new kind, must leave what the order holds by then.
TEST(Prefill, WithoutARowTheDefaultTableGivesCaptionsAndLastValues)
{
    FakeOrderServices s;
    CTRowSet& stops = Table(s, "STOPORDERS", kStopColumns);
    stops.GetHeader().GetColumn(stops.GetHeader().FindColumn("ETC_PRICE"))->SetCaption(W("Цена"));
    // The key is blank-padded to 16 characters and must equal the row key in the "securities" set
    // below exactly, since a last-used instrument that is not found there is dropped.
    s.lastUsed = {{"BuySell", "S"}, {"SecurityKey", "TQBRGAZP        "}, {"AccGroup", "G1"}, {"StopCondition", "L"}};
    // The instrument last used is listed.
    AddRow(MakeTable(s.referenceSets, "securities", {{"etc_shortname"}}), "TQBRGAZP        ",
           {{"etc_shortname", "GAZP"}});
    COrderData o(s);
    o.FillFromTableRow(nullptr, false);
    EXPECT_EQ(o.GetKind(), 0);
    EXPECT_EQ(o.GetParamValue("BuySell"), "S");
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "TQBRGAZP        ");
    EXPECT_EQ(o.GetParamValue("AccGroup"), "G1");
    // No last-used value was given for Strategy, so only the item's presence is checked, not its
    // text.
    EXPECT_TRUE(o.HasParam("Strategy"));
    EXPECT_EQ(o.GetParamValue("StopCondition"), "L");
    // ASSERT and not EXPECT, because the caption check below dereferences FindItem("Price");
    // without the item the test has to stop here.
    ASSERT_TRUE(o.HasParam("Price"));
    EXPECT_EQ(o.GetParamValue("Price"), "");
    EXPECT_EQ(o.FindItem("Price")->caption, W("Цена"));

    // Switching the kind keeps what was entered, whatever was used last.
    o.SetParam("Price", std::string_view("101"));
    o.SetParam("BrokerRef", std::string_view("mine"));
    // The last-used values are changed between the two fills so that they differ from what the
    // order holds. If the second fill read them again, BuySell would become "B" and AccGroup "G2",
    // and the checks would tell.
    s.lastUsed["BuySell"] = "B";
    s.lastUsed["AccGroup"] = "G2";
    o.SetKind(7);
    o.FillFromTableRow(nullptr, true);
    EXPECT_EQ(o.GetParamValue("Price"), "101");
    EXPECT_EQ(o.GetParamValue("BuySell"), "S");
    EXPECT_EQ(o.GetParamValue("AccGroup"), "G1") << "the portfolio the order held";
    EXPECT_EQ(o.GetParamValue("BrokerRef"), "mine");

    // Limits have no default table; a table that is not open fills nothing.
    COrderData limit(s);
    limit.SetKind(26);
    limit.FillFromTableRow(nullptr, false);
    EXPECT_TRUE(limit.Params().empty());
    COrderData quote(s);
    quote.SetKind(15);
    quote.FillFromTableRow(nullptr, false);
    EXPECT_TRUE(quote.Params().empty());
}

// Every value the prefill of a kind maps, by the default table of each kind
// that has one; with a row, each is a column of it.
const char* const kPrefilled[] = {"OrderNum",
                                  "FirmAccountForce",
                                  "AccGroup",
                                  "Strategy",
                                  "Subrk",
                                  "ImmCancel",
                                  "MMaker",
                                  "MarketLimit",
                                  "BuySell",
                                  "Volume",
                                  "OldVolume",
                                  "Hidden",
                                  "Price",
                                  "Sum",
                                  "PriceStep",
                                  "SecurityKey",
                                  "StopPrice",
                                  "StopPriceStep",
                                  "StopCondition",
                                  "StopAction",
                                  "StopDate",
                                  "StopEmail",
                                  "StopMessage",
                                  "Link_Compare",
                                  "Link_StopPrice",
                                  "Link_BuySell",
                                  "Link_Volume",
                                  "Link_StopPrice2",
                                  "Link_BuySell2",
                                  "Link_Volume2",
                                  "Link_Compare2",
                                  "BrokerRef",
                                  "CpFirmId",
                                  "Partner",
                                  "PartnerFirmAccount",
                                  "MatchRef",
                                  "SettleCode",
                                  "Rate",
                                  "Compensation",
                                  "RepoOrderValue",
                                  "Term",
                                  "Discount",
                                  "DiscountMin",
                                  "DiscountMax",
                                  "LSecCode",
                                  "BasePrice",
                                  "PostBasis",
                                  "CarOrder",
                                  "PostCond",
                                  "AON",
                                  "PostDate",
                                  "Elevator",
                                  "ClientCode",
                                  "FortsType",
                                  "Qty",
                                  "Memo",
                                  "ExtId",
                                  "SettlPair",
                                  "ActPrice",
                                  "Type",
                                  "IssueId",
                                  "IssueName",
                                  "FirmId",
                                  "FirmName",
                                  "PayCond",
                                  "OrderType",
                                  "QuoteOrder",
                                  "ChangeCatalyst",
                                  "TypeCatalyst",
                                  "Catalyst",
                                  "MaxAsset",
                                  "Link_Ext2"};

// A change of kind (no row, the keep flag) keeps every value the order
// holds, for every kind whose default table is open: its side, its stop
// condition, its client code, its flags, its comment and every value its
// new kind does not write. No value last used and no empty cell of the
// default table replaces one. (The client, the trade account and a FORTS
// instrument, which name rows by key, the order window settles.)
TEST(Prefill, AChangeOfKindKeepsEveryValueTheOrderHolds)
{
    // The session's firm, firm name and sub-broker value are set because a fill can also draw on
    // the session, as FirmId does in RtsCatalystAndFortsLegs. With them present, "HELD" has to
    // survive that source as well as the last-used values and the empty cells.
    FakeOrderServices s;
    s.session["RtsFirmId"] = "RTSFIRM";
    s.session["RtsFirmName"] = "FIRMNAME";
    s.session["Subrk"] = "SUB";
    // Each default table with every column any kind's prefill maps.
    std::vector<Col> columns;
    // A new column that a prefill starts to read belongs in this list, and the value it fills in
    // kPrefilled. Left out, the test would still pass but would no longer cover that value.
    for (const char* c : {"ETC_ORDERNO",
                          "ETC_ACCOUNT",
                          "CLIENTID",
                          "ETC_IMMCANCEL",
                          "ETC_MARKETMAKER",
                          "ETC_MKTLIMIT",
                          "ETC_BUYSELL",
                          "ETC_BUY",
                          "ETC_SELL",
                          "ETC_VOLUME",
                          "ETC_QUANTITY",
                          "ETC_HIDDEN",
                          "ETC_PRICE",
                          "ETC_VALUEENTRYTYPE",
                          "ETC_VALUE",
                          "ETC_STEPPRICE",
                          "ETC_ACTIVATIONTIME",
                          "ETC_ACTIVATIONTYPE",
                          "ETC_CPFIRMID",
                          "ETC_CPACCOUNT",
                          "ETC_MATCHREF",
                          "ETC_SETTLECODE",
                          "ETC_REPORATE",
                          "ETC_REFUNDRATE",
                          "ETC_REPOVALUE",
                          "ETC_REPOTERM",
                          "ETC_STARTDISCOUNT",
                          "ETC_LOWERDISCOUNT",
                          "ETC_UPPERDISCOUNT",
                          "ETC_LSECCODE",
                          "ETC_ORIGINVALUE",
                          "ETC_BASEPRICE",
                          "ETC_REPOENTRY",
                          "ETC_POSTBASIS",
                          "ETC_CARORDER",
                          "ETC_POSTCOND",
                          "ETC_FULL_VALUE",
                          "ETC_POSTDATE",
                          "ETC_PARTNER",
                          "ETC_ELEVATOR",
                          "ETC_STOPPRICE",
                          "ETC_STEPSTOPPRICE",
                          "ETC_CONDITION",
                          "ETC_ACTION",
                          "ETC_STOPDATE",
                          "ETC_EMAIL",
                          "ETC_MESSAGE",
                          "ETC_CONDITION1",
                          "ETC_STOPPRICE1",
                          "ETC_BUYSELL1",
                          "ETC_QUANTITY1",
                          "ETC_STOPPRICE2",
                          "ETC_BUYSELL2",
                          "ETC_QUANTITY2",
                          "ETC_CONDITION2",
                          "ETC_BROKERREF",
                          "ID_ORD",
                          "KOD",
                          "ISIN",
                          "TIP",
                          "PRICE",
                          "AMOUNT",
                          "COMMENT",
                          "CONDITION",
                          "STOPDATE",
                          "STOPPRICE",
                          "PARTNER",
                          "RATE_PRICE",
                          "ID",
                          "QTY",
                          "MEMO",
                          "EXT_ID",
                          "SETTL_PAIR",
                          "ALL_NON",
                          "ACT_PRICE",
                          "TYPE",
                          "ISSUEID",
                          "ISSUE_NAME",
                          "FIRMID",
                          "FIRM_NAME",
                          "PAYCOND",
                          "ORDER_TYPE",
                          "QUOTE_ORDER",
                          "CHANGE_CATALYST",
                          "TYPE_CATALYST",
                          "CATALYST",
                          "MAX_ASSET"})
        columns.push_back({c});
    // All these tables get the same full set of columns, so a kind finds each column listed above
    // whichever of them is its default table. The tables have no rows; only their headers matter
    // here.
    for (const char* table :
         {"STOPORDERS", "QUOTE", "RPQUOTES", "RECVNEGDEALS", "RPTRADES", "SECTRANSFERS", "ZORDERS", "FUTORDER",
          "FUTSTOPORDERS", "FUTSENTADDRORDER", "FUTSENTMULTILEGORDERS", "FO_SHORDERS", "FO_REVNEGDEALS", "SHORDERS"})
        Table(s, table, columns);
    // Each source has its own marker: "LAST" for a value last used, the session's own texts, and
    // "HELD" for what the order had. A failure therefore shows by its text where the wrong value
    // came from.
    for (const char* name : kPrefilled)
        s.lastUsed[name] = "LAST";
    for (int kind = 0; kind <= 48; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        COrderData o(s);
        o.SetKind(kind);
        // "HELD" is no valid price, side or date, and it need not be: the order is never built or
        // sent, the test only follows whether the text is carried through.
        for (const char* name : kPrefilled)
            o.SetParam(name, std::string_view("HELD"));
        o.FillFromTableRow(nullptr, true);
        EXPECT_EQ(o.GetKind(), kind);
        for (const char* name : kPrefilled)
            EXPECT_EQ(o.GetParamValue(name), "HELD") << name;
    }
}

// A new order takes the instrument and account last used while their
// rows are there; one that left the session's whole answer is dropped. While
// the lists are being read again none is: a row may be coming back.
TEST(Prefill, ADefaultLastUsedIsDroppedOnlyOnceTheWholeAnswerLacksIt)
{
    // Both passes use the same sets and the same last-used values; only the reload flag differs.
    // Missing rows mean "gone" when it is off, giving empty values, and "perhaps coming back" when
    // it is on, keeping both.
    for (const bool reloading : {false, true}) {
        SCOPED_TRACE(reloading ? "during a reload" : "the answer read");
        FakeOrderServices s;
        Table(s, "STOPORDERS", kStopColumns);
        MakeTable(s.referenceSets, "securities", {{"etc_shortname"}});
        CTRowSet& accounts = MakeTable(s.referenceSets, "accounts", {{"memberid"}, {"firmaccount"}});
        // The accounts set holds another account, L02, so it is a set that has been read and lacks
        // L01, not merely an empty one. The securities set has no rows at all, and the instrument
        // is dropped just the same.
        AddRow(accounts, "1", {{"memberid", "C2"}, {"firmaccount", "L02"}});
        s.lastUsed = {{"SecurityKey", "TQBRGONE        "}, {"FirmAccount", "L01"}};
        s.referenceReloading = reloading;
        COrderData o(s);
        o.FillFromTableRow(nullptr, false);
        EXPECT_EQ(o.GetParamValue("SecurityKey"), reloading ? "TQBRGONE        " : "");
        EXPECT_EQ(o.GetParamValue("FirmAccount"), reloading ? "L01" : "");
    }
}

// Two tables work together: the server's row gives board and code, from which the key is made, and
// the reference row under that key gives the decimals and face value. The server row's own key is
// "1" and plays no part in the lookup.
TEST(Prefill, InstrumentRowGivesTheKeyAndTheReferenceFigures)
{
    FakeOrderServices s;
    CTRowSet& reference = MakeTable(s.referenceSets, "securities", {{"etc_decimals"}, {"facevalue"}});
    // The key is TQOB and then SU26 padded to 12 characters. With fewer blanks the row would not
    // be found and the figures below would be missing.
    AddRow(reference, "TQOBSU26        ", {{"etc_decimals", "4"}, {"facevalue", "1000"}});
    s.session["FaceValueType"] = "3";
    CTRow& row = AddRow(Table(s, "SECURITIES", {{"ETC_SECBOARD", 4}, {"ETC_SECCODE", 12}, {"ETC_LAST"}}), "1",
                        {{"ETC_SECBOARD", "TQOB"}, {"ETC_SECCODE", "SU26"}, {"ETC_LAST", "99.5"}});
    COrderData o(s);
    o.FillFromTableRow(&row, false);
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "TQOBSU26        ");
    EXPECT_EQ(o.GetDecimals(), 4);
    EXPECT_EQ(o.GetFaceValue(), 1000);
    EXPECT_EQ(o.GetPriceScale(), 10000);
    EXPECT_EQ(o.GetKind(), 0);
}

// An order whose kind changes afresh (what was entered goes) takes the
// instrument last used; the figures of the instrument it had go with it:
// one that left its table, or whose row lacks a figure, holds none of the
// other's, as a new order on it holds; the same instrument keeps its own.
TEST(Prefill, AnotherInstrumentTakesNoneOfTheFiguresOfTheOneTheOrderHad)
{
    FakeOrderServices s;
    s.session["FaceValueType"] = "3";
    Table(s, "STOPORDERS", kStopColumns);
    CTRowSet& reference = MakeTable(s.referenceSets, "securities", {{"etc_lotsize"}, {"etc_decimals"}, {"facevalue"}});
    // The bond's figures (lot 10, 4 decimals, face value 1000) all differ from those of a new
    // order (1, 2 and 100), so a figure left behind by the bond shows up in the checks.
    CTRow& bond =
        AddRow(reference, "TQOBSU26        ", {{"etc_lotsize", "10"}, {"etc_decimals", "4"}, {"facevalue", "1000"}});
    bond.SetDecimals(4);
    AddRow(reference, "TQBRGAZP        ", {{"etc_lotsize", "1"}, {"etc_decimals", "2"}});
    struct Case {
        const char* lastUsed;
        int decimals;
        std::int64_t face;
        int lot;
    };
    // A row without a face value gives a new order's, 100; the lot comes
    // with the instrument chosen in the form.
    for (const Case& c : {Case{"TQBRGONE        ", 2, 100, 1}, Case{"TQBRGAZP        ", 2, 100, 1}, Case{"", 2, 100, 1},
                          Case{"TQOBSU26        ", 4, 1000, 10}}) {
        COrderData o(s);
        o.SetSecurityInfo(bond);
        o.SetParam("SecurityKey", std::string_view(bond.GetKey()));
        // The services are shared by all the cases, so the last-used key is set in each, the empty
        // one included; otherwise a case would see the key of the one before.
        s.lastUsed["SecurityKey"] = c.lastUsed;
        // The order of calls matters: the bond's figures and key go in first, then the parameters
        // are cleared, then the kind changes. The fill's keep flag is on, but with SecurityKey
        // cleared there is nothing to keep, so the last-used instrument is taken.
        o.ClearParams();
        o.SetKind(7);
        o.FillFromTableRow(nullptr, true);
        // TQBRGONE is not in the set, yet its key is still expected here, where the fill has the
        // keep flag and kind 7. ADefaultLastUsedIsDroppedOnlyOnceTheWholeAnswerLacksIt fills
        // without the flag and expects the key to be dropped.
        EXPECT_EQ(o.GetParamValue("SecurityKey"), c.lastUsed);
        EXPECT_EQ(o.GetDecimals(), c.decimals) << c.lastUsed;
        EXPECT_EQ(o.GetFaceValue(), c.face) << c.lastUsed;
        EXPECT_EQ(o.GetLotSize(), c.lot) << c.lastUsed;
        // Only the bond, face value 1000, gives a scale of 10000; the other three cases fall back
        // to 1. A scale kept from the bond would therefore be caught even where the key is empty.
        EXPECT_EQ(o.GetPriceScale(), c.face == 1000 ? 10000 : 1) << c.lastUsed;
    }
}

// A derivatives row names its columns differently: the client is in ETC_MEMBERID and there is no
// ETC_VOLUME. Volume and OldVolume therefore both come from ETC_QUANTITY, 2, unlike the SHORDERS
// row earlier, where they differ.
TEST(Prefill, DerivativesOwnOrderRow)
{
    FakeOrderServices s;
    s.accountType = "FO";
    CTRow& row = AddRow(Table(s, "FO_SHORDERS",
                              {{"ETC_ORDERNO"},
                               {"ETC_ACCOUNT"},
                               {"ETC_MEMBERID"},
                               {"ETC_BUYSELL", 1},
                               {"ETC_SECBOARD", 4},
                               {"ETC_SECCODE", 12},
                               {"ETC_PRICE"},
                               {"ETC_QUANTITY"}}),
                        "1",
                        {{"ETC_ORDERNO", "12"},
                         {"ETC_ACCOUNT", "D01"},
                         {"ETC_MEMBERID", "M1"},
                         {"ETC_BUYSELL", "S"},
                         {"ETC_SECBOARD", "RFUD"},
                         {"ETC_SECCODE", "SiZ6"},
                         {"ETC_PRICE", "75000"},
                         {"ETC_QUANTITY", "2"}});
    COrderData o(s);
    o.SetKind(44);
    o.SetAction(kActionChange);
    o.FillFromTableRow(&row, false);
    EXPECT_EQ(o.GetKind(), 44);
    EXPECT_EQ(o.GetParamValue("OrderNum"), "12");
    EXPECT_EQ(o.GetParamValue("FirmAccount"), "D01");
    EXPECT_EQ(o.GetParamValue("Account"), "M1");
    EXPECT_EQ(o.GetParamValue("BuySell"), "S");
    EXPECT_EQ(o.GetParamValue("Volume"), "2");
    EXPECT_EQ(o.GetParamValue("OldVolume"), "2");
    // The code keeps its mixed case, "SiZ6", and is padded to 12 characters after the board RFUD.
    EXPECT_EQ(o.GetParamValue("SecurityKey"), "RFUDSiZ6        ");
}

}  // namespace
}  // namespace kestra::orders::test

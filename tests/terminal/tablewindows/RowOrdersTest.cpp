// Orders from table rows: the kind and action per table and command, the
// parameters an order-book row and a position add, the kinds the user may
// not issue, the texts of withdrawals and their questions, the own orders
// of order books and the chart key per table family.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tablewindows/OwnOrders.h"
#include "terminal/tablewindows/RowCharts.h"
#include "terminal/tablewindows/RowOrders.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::tablewindows {
namespace {

using orders::test::AddRow;
using orders::test::Col;
using orders::test::FakeOrderServices;
using orders::test::MakeTable;
using Cells = std::map<std::string, std::string>;

// The fixture shared by the row-to-order tests. A test puts a row into `tables` with Row and hands
// it to Build, which derives the context from `services` again on every call. A change of role or
// switches therefore takes effect with the next Build, and several tests rely on that.
struct RowOrders : ::testing::Test {
    FakeOrderServices services;
    // Owns the tables by name, so a row reference is good only while its table stays in here. The
    // transparent comparator lets a lookup take a string_view without making a string.
    std::map<std::string, std::unique_ptr<CTRowSet>, std::less<>> tables;

    // The defaults open the kinds that depend on the user: kind 16, for one, is refused while
    // negotiated deals are off. Tests of refusals change these values themselves.
    RowOrders()
    {
        services.role = "FIRMA";
        services.switches.negotiatedDeals = true;
    }
    // A row of a table with the columns of the cells.
    const CTRow& Row(const std::string& table, const Cells& cells)
    {
        // The columns come from the cells, and Cells is a sorted map, so they stand in name order,
        // not in the order a test wrote them. A test that reads cells by position has to lay out
        // its table with MakeTable instead.
        std::vector<Col> columns;
        for (const auto& [name, value] : cells)
            columns.push_back({name});
        CTRowSet& rows = MakeTable(tables, table, columns);
        return AddRow(rows, "1", cells);
    }
    std::unique_ptr<orders::COrderData> Build(unsigned command, const CTRow* row, std::string_view table)
    {
        return BuildOrderFromRow(command, row, table, services, RowOrderContext::From(services));
    }
};

// A purchase from a grain offer starts with what the purchase-form window
// chose, and with the row's own values where it has chosen nothing.
TEST_F(RowOrders, GrainOfferPurchaseTakesThePurchaseFormChoice)
{
    services.session["Zerno"] = "1";
    // The two checked fields are chosen independently: both, the security alone, the account
    // alone, and neither. This catches code that takes the choice all or nothing.
    const SGrainPurchase choices[] = {
        {"ZRNOBRL2        ", "L02-00000F00", "EL01"}, {"ZRNOBRL2        ", "", ""}, {"", "L02-00000F00", ""}, {}};
    for (const char* table : {"ZGENACTIVE", "ZGENPOSSIBLE"}) {
        const CTRow& row = Row(table, {{"ETC_SECCODE", "WHT3"}, {"ETC_BUYSELL", "S"}, {"ETC_ACCOUNT", "L09"}});
        // An empty choice first gives the order the row makes on its own. Its values are the
        // expected ones below wherever a choice leaves a field empty.
        services.grainPurchase = {};
        const auto own = Build(ID_NEW_ORDER, &row, table);
        ASSERT_NE(own, nullptr) << table;
        for (const SGrainPurchase& chosen : choices) {
            services.grainPurchase = chosen;
            const auto order = Build(ID_NEW_ORDER, &row, table);
            ASSERT_NE(order, nullptr) << table;
            EXPECT_EQ(order->GetKind(), 31) << table;
            // The row says "S", because the offer is a sale, and the purchase from it has to come
            // out as "B" even when nothing was chosen.
            EXPECT_EQ(order->GetParamValue("BuySell"), "B") << table;
            // For the choice {"", "L02-00000F00", ""} the security stays the row's own and the
            // account becomes "L02-00000F00"; for {} both stay the row's own.
            EXPECT_EQ(order->GetParamValue("SecurityKey"),
                      chosen.securityKey.empty() ? own->GetParamValue("SecurityKey") : chosen.securityKey)
                << table;
            EXPECT_EQ(order->GetParamValue("FirmAccount"),
                      chosen.firmAccount.empty() ? own->GetParamValue("FirmAccount") : chosen.firmAccount)
                << table;
        }
    }
}

TEST_F(RowOrders, KindAndActionOfTheOrderInARowByTable)
{
    struct Case {
        const char* table;
        unsigned command;
        Cells cells;
        int kind;
        int action;
        const char* link;  // "Link_Ext2", null: none
    };
    // Action 4 is a withdrawal, 1 a change and 0 an entry, but the edit command doesn't give 1
    // everywhere: it gives 1 in "SHORDERS", 0 in "FO_RECVNEGDEALS", 3 in "RECVNEGDEALS" and 4 in
    // "SENDREPORTS". In some tables the kind depends on a cell as well: "STOPORDERS" gives 9, 8 or
    // 7 by ETC_ORDERTYPE, "SENDNEGDEALS" 17 for "V" and 16 for "N", and the confirmation tables go
    // by TRANSTYPE.
    const Case cases[] = {
        {"STOPORDERS", ID_EDIT_ORDER, {{"ETC_ORDERTYPE", "EXTD"}}, 9, 1, "1"},
        {"STOPORDERS", ID_WITHDRAW_ORDER, {{"ETC_ORDERTYPE", "COMB"}}, 9, 4, "2"},
        {"STOPORDERS", ID_EDIT_ORDER, {{"ETC_ORDERTYPE", "BIND"}}, 8, 1, nullptr},
        {"STOPORDERS", ID_EDIT_ORDER, {{"ETC_ORDERTYPE", "STOP"}}, 7, 1, nullptr},
        {"SHNEGDEALS", ID_EDIT_ORDER, {}, 6, 1, nullptr},
        {"QUOTE", ID_WITHDRAW_ORDER, {}, 13, 4, nullptr},
        {"FO_SHORDERS", ID_EDIT_ORDER, {}, 44, 1, nullptr},
        {"FO_SENDNEGDEALS", ID_EDIT_ORDER, {}, 45, 1, nullptr},
        {"FO_RECVNEGDEALS", ID_EDIT_ORDER, {}, 45, 0, nullptr},
        {"FO_RECVNEGDEALS", ID_WITHDRAW_ORDER, {}, 45, 4, nullptr},
        {"RECVNEGDEALS", ID_EDIT_ORDER, {}, 16, 3, nullptr},
        {"RECVNEGDEALS", ID_WITHDRAW_ORDER, {}, 16, 4, nullptr},
        {"SENDREPORTS", ID_EDIT_ORDER, {}, 18, 4, nullptr},
        {"FUTRECVADDRORDER", ID_EDIT_ORDER, {}, 37, 3, nullptr},
        {"FUTRECVMULTILEGORDERS", ID_WITHDRAW_ORDER, {}, 38, 4, nullptr},
        {"SENDNEGDEALS", ID_EDIT_ORDER, {{"ETC_NEGDEALENTRY", "V"}}, 17, 1, nullptr},
        {"SENDNEGDEALS", ID_EDIT_ORDER, {{"ETC_NEGDEALENTRY", "N"}}, 16, 1, nullptr},
        {"RPQUOTES", ID_WITHDRAW_ORDER, {}, 15, 4, nullptr},
        {"FUTORDER", ID_EDIT_ORDER, {}, 34, 1, nullptr},
        {"FUTSTOPORDERS", ID_EDIT_ORDER, {}, 36, 1, nullptr},
        {"FUTEXPORDER", ID_EDIT_ORDER, {}, 35, 1, nullptr},
        {"FUTSENTADDRORDER", ID_EDIT_ORDER, {}, 37, 1, nullptr},
        {"FUTSENTMULTILEGORDERS", ID_EDIT_ORDER, {}, 38, 1, nullptr},
        {"ZORDERS", ID_EDIT_ORDER, {}, 31, 1, nullptr},
        {"ZGENACTIVE", ID_WITHDRAW_ORDER, {}, 31, 4, nullptr},
        {"SHORDERS", ID_EDIT_ORDER, {}, 0, 1, nullptr},
        // An order book acts as its own-orders table.
        {"BIDSTQBRKDRE        ", ID_WITHDRAW_ORDER, {}, 0, 4, nullptr},
        {"BIDDFOB SIH5        ", ID_EDIT_ORDER, {}, 44, 1, nullptr},
        {"BIDFRIH5", ID_EDIT_ORDER, {}, 34, 1, nullptr},
        {"RECVCONFIRMORDERS", ID_CONFIRM_ORDER, {{"TRANSTYPE", "CCP_REPO_ORDER"}}, 22, 0, nullptr},
        {"SENDCONFIRMORDERS", ID_EDIT_ORDER, {{"TRANSTYPE", "NEGDEAL"}}, 16, 1, nullptr},
        {"SENDCONFIRMORDERS", ID_WITHDRAW_ORDER, {{"TRANSTYPE", "CCP_REPO_NEGDEAL"}}, 23, 4, nullptr},
    };
    for (const Case& c : cases) {
        Cells cells = c.cells;
        // Status "O" counts as active. With "M", for example, the edit command builds no order at
        // all, and there would be no kind to compare.
        cells["ETC_STATUS"] = "O";
        const CTRow& row = Row(c.table, cells);
        auto order = Build(c.command, &row, c.table);
        ASSERT_NE(order, nullptr) << c.table << " " << c.command;
        EXPECT_EQ(order->GetKind(), c.kind) << c.table << " " << c.command;
        EXPECT_EQ(order->GetAction(), c.action) << c.table << " " << c.command;
        // The parameter has to be absent, not merely empty, for orders without a link. Of these
        // cases only the "EXTD" and "COMB" stop orders carry it, with "1" and "2".
        EXPECT_EQ(order->HasParam("Link_Ext2"), c.link != nullptr) << c.table;
        if (c.link) {
            EXPECT_EQ(order->GetParamValue("Link_Ext2"), c.link) << c.table;
        }
        // Confirming is the one command among these cases that marks the order as validated;
        // changes and withdrawals must leave the mark off.
        EXPECT_EQ(order->HasValidatedMark(), c.command == ID_CONFIRM_ORDER) << c.table;
    }
}

TEST_F(RowOrders, KindOfANewOrderByCommandAndTable)
{
    struct Case {
        unsigned command;
        const char* table;
        int kind;
    };
    // The specific commands fix the kind themselves: on the same "SHORDERS" they give 7 to 10, 2,
    // 6, 13, 22 or 34. ID_NEW_ORDER leaves it to the table, and for an order book to the letter
    // after "BID": "BIDD" gives 44, "BIDR" 13 and "BIDF" 34.
    const Case cases[] = {
        {ID_NEW_STOP_ORDER, "SECURITIES", 7},    {ID_NEW_LINKED_ORDER, "SHORDERS", 8},
        {ID_NEW_EXECUTION_ORDER, "SHORDERS", 9}, {ID_NEW_TRAILING_STOP, "SHORDERS", 10},
        {ID_NEW_FAST_ORDER, "SHORDERS", 2},      {ID_NEW_OFF_SYSTEM_ORDER, "SHORDERS", 6},
        {ID_NEW_RTS_ORDER, "SHORDERS", 13},      {ID_NEW_REPO_CP_ORDER, "SHORDERS", 22},
        {ID_NEW_FORTS_ORDER, "SHORDERS", 34},    {ID_NEW_ORDER, "FO_SECURITIES", 44},
        {ID_NEW_ORDER, "FO_RECVNEGDEALS", 45},   {ID_NEW_ORDER, "BIDDFOB SIH5        ", 44},
        {ID_NEW_MICEX_ORDER, "ALL_TRADES", 13},  {ID_NEW_ORDER, "BIDRGAZP", 13},
        {ID_NEW_ORDER, "FUTEXPORDER", 35},       {ID_NEW_ORDER, "FUTSTOPORDERS", 36},
        {ID_NEW_ORDER, "FUTRECVADDRORDER", 37},  {ID_NEW_ORDER, "FUTCOMMON", 34},
        {ID_NEW_ORDER, "RPTRADES", 18},          {ID_NEW_ORDER, "SHORDERS", 0},
        {ID_NEW_ORDER, "BIDFRIH5", 34},
    };
    for (const Case& c : cases) {
        // A new order needs no row: the command and the table name are enough for its kind.
        // Changes and withdrawals do need one.
        auto order = Build(c.command, nullptr, c.table);
        ASSERT_NE(order, nullptr) << c.command << " " << c.table;
        EXPECT_EQ(order->GetKind(), c.kind) << c.command << " " << c.table;
        EXPECT_EQ(order->GetAction(), 0) << c.command << " " << c.table;
    }
    // Without a row the instrument still comes from the book's name, under the parameter that the
    // kind uses: what follows "BIDR" goes to "IssueId", what follows "BIDF" to "ISIN", and what
    // follows "BIDS" to "SecurityKey" with its trailing spaces kept.
    EXPECT_EQ(Build(ID_NEW_ORDER, nullptr, "BIDRGAZP")->GetParamValue("IssueId"), "GAZP");
    EXPECT_EQ(Build(ID_NEW_ORDER, nullptr, "BIDFRIH5")->GetParamValue("ISIN"), "RIH5");
    EXPECT_EQ(Build(ID_NEW_ORDER, nullptr, "BIDSTQBRKDRE        ")->GetParamValue("SecurityKey"), "TQBRKDRE        ");
}

TEST_F(RowOrders, NoOrderWithoutARowOrForAnInactiveRowOrAGuest)
{
    // There is nothing to change without a row, so the result is null rather than an empty order.
    // Callers have to test for it.
    EXPECT_EQ(Build(ID_EDIT_ORDER, nullptr, "SHORDERS"), nullptr);
    const CTRow& filled = Row("SHORDERS", {{"ETC_STATUS", "M"}});
    EXPECT_EQ(Build(ID_EDIT_ORDER, &filled, "SHORDERS"), nullptr);
    const CTRow& active = Row("STOPORDERS", {{"ETC_STATUS", "O"}});
    // An active row isn't enough, since the role is asked too. Build reads it anew, so setting it
    // here affects the calls below.
    services.role = "GUEST";
    EXPECT_EQ(Build(ID_EDIT_ORDER, &active, "STOPORDERS"), nullptr);
    services.role = "BKOFC";
    // The role "BKOFC" is refused even a new order, which takes no row that could be the reason.
    EXPECT_EQ(Build(ID_NEW_ORDER, nullptr, "SECURITIES"), nullptr);
}

TEST_F(RowOrders, InactiveOrderRows)
{
    struct Case {
        const char* column;
        const char* status;
        bool inactive;
    };
    // The status has to be exactly one of "O", "U", "P", "Q" or "T" to be active here; an empty
    // status and "OO" both count as inactive. Either "ETC_STATUS" or "STATUS" may hold it. A row
    // with neither column is not inactive, whatever its other cells say, as the "M" in
    // "ETC_SECCODE" shows.
    const Case cases[] = {
        {"ETC_STATUS", "O", false}, {"ETC_STATUS", "U", false}, {"ETC_STATUS", "P", false}, {"ETC_STATUS", "Q", false},
        {"ETC_STATUS", "T", false}, {"ETC_STATUS", "M", true},  {"ETC_STATUS", "W", true},  {"ETC_STATUS", "", true},
        {"ETC_STATUS", "OO", true}, {"STATUS", "O", false},     {"STATUS", "M", true},      {"ETC_SECCODE", "M", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsOrderRowInactive(&Row("T", {{c.column, c.status}})), c.inactive) << c.column << "=" << c.status;
    // No row is not an inactive row, so this check doesn't replace a null check before the row is
    // used.
    EXPECT_FALSE(IsOrderRowInactive(nullptr));
}

// The tables each order command takes rows of, as the commands list them:
// the focused row's change and withdrawal, the selection's withdrawal and
// the double click; the confirmation tables and "QUOTE" have rules of their
// own in the first.
TEST(OrderTableUses, EachCommandTakesTheTablesItLists)
{
    // The three lists differ on purpose in small ways, so one can't stand in for another.
    // "ZORDERS" is in the first and third but not in the second, "FUTRECVADDRORDER" in the second
    // and third but not in the first, and the double click takes "SHNEGDEALS" where the others
    // take "NEGDEALS".
    const std::string_view focused =
        "SHORDERS STOPORDERS NEGDEALS RECVNEGDEALS SENDNEGDEALS RPQUOTES FUTORDER FUTSTOPORDERS FUTEXPORDER "
        "FUTSENTADDRORDER FUTSENTMULTILEGORDERS ZORDERS FO_SHORDERS FO_SENDNEGDEALS FO_RECVNEGDEALS";
    const std::string_view selected =
        "SHORDERS STOPORDERS NEGDEALS RECVNEGDEALS SENDNEGDEALS RPQUOTES FUTORDER FUTSTOPORDERS FUTEXPORDER "
        "FUTRECVADDRORDER FUTSENTADDRORDER FUTSENTMULTILEGORDERS FUTRECVMULTILEGORDERS QUOTE FO_SHORDERS "
        "FO_SENDNEGDEALS FO_RECVNEGDEALS";
    const std::string_view doubleClick =
        "SHORDERS STOPORDERS SHNEGDEALS QUOTE SENDNEGDEALS RPQUOTES RECVNEGDEALS SENDREPORTS FUTORDER FUTSTOPORDERS "
        "FUTEXPORDER FUTSENTADDRORDER FUTRECVADDRORDER FUTSENTMULTILEGORDERS FUTRECVMULTILEGORDERS SENDCONFIRMORDERS "
        "ZORDERS FO_SHORDERS FO_SENDNEGDEALS FO_RECVNEGDEALS";
    // These names are in none of the lists, so all three flags have to be clear for them.
    // "shorders" pins that the match is case-sensitive, and the empty name that it gets no flags.
    std::set<std::string_view> names = {"RECVCONFIRMORDERS", "RPTRADES", "SECURITIES", "shorders", ""};
    // Names from one list are checked against the other two as well, so a flag too many fails just
    // as a missing one does.
    for (std::string_view list : {focused, selected, doubleClick})
        for (std::string_view name : SplitAt(list, ' '))
            names.insert(name);
    // Compares whole names. A plain substring search would find "NEGDEALS" inside "SENDNEGDEALS"
    // and "SHORDERS" inside "FO_SHORDERS" and report tables that a list doesn't hold.
    const auto listed = [](std::string_view list, std::string_view name) {
        const std::vector<std::string_view> pieces = SplitAt(list, ' ');
        return std::find(pieces.begin(), pieces.end(), name) != pieces.end();
    };
    for (std::string_view name : names) {
        const unsigned uses = OrderTableUses(name);
        EXPECT_EQ((uses & kEditsFocusedOrder) != 0, listed(focused, name)) << name;
        EXPECT_EQ((uses & kWithdrawsSelectedOrders) != 0, listed(selected, name)) << name;
        EXPECT_EQ((uses & kDoubleClickEditsOrder) != 0, listed(doubleClick, name)) << name;
    }
}

TEST_F(RowOrders, KindsTheUserMayNotIssueGiveNoOrder)
{
    // The context is filled by hand so that one condition changes between two checks; the state
    // carries over from line to line, and the order of the checks matters.
    RowOrderContext c;
    c.role = "CLIEN";
    c.version = SVersion(23);
    EXPECT_FALSE(IsKindAvailable(16, c)) << "negotiated deals are off";
    c.negotiatedDeals = true;
    EXPECT_TRUE(IsKindAvailable(16, c));
    EXPECT_FALSE(IsKindAvailable(19, c)) << "only firms and brokers";
    // Kind 24 needs both the role and the version: refused to "CLIEN" at version 23, given to
    // "FIRMA" at 23, and refused to the same "FIRMA" at 22.
    EXPECT_FALSE(IsKindAvailable(24, c));
    c.role = "FIRMA";
    EXPECT_TRUE(IsKindAvailable(24, c));
    c.version = SVersion(22);
    EXPECT_FALSE(IsKindAvailable(24, c));
    c.role = "BROKR";
    // Kind 25 is still available at version 22, where 24 is not. The sub-type alone then takes it
    // away, while kind 0 remains in that same context.
    EXPECT_TRUE(IsKindAvailable(25, c));
    c.subType = true;
    EXPECT_FALSE(IsKindAvailable(25, c));
    EXPECT_TRUE(IsKindAvailable(0, c));

    // The same rule seen through Build: the row is active, but "RECVNEGDEALS" makes kind 16, which
    // isn't available with negotiated deals off, so no order comes out.
    services.role = "CLIEN";
    services.switches.negotiatedDeals = false;
    const CTRow& row = Row("RECVNEGDEALS", {{"ETC_STATUS", "O"}});
    EXPECT_EQ(Build(ID_EDIT_ORDER, &row, "RECVNEGDEALS"), nullptr);
}

TEST_F(RowOrders, AnOrderBookRowGivesTheOrderAgainstIt)
{
    CTRowSet& book = MakeTable(tables, "BIDSTQBRKDRE        ", {{"Bid"}, {"Price"}, {"Offer"}, {"OWN_BIDS"}});
    // A "-" marks the side of the book on which the row has no volume, and the filled side decides
    // the direction of the order.
    const CTRow& bid = AddRow(book, "1", {{"Bid", "100"}, {"Price", "145.30"}, {"Offer", "-"}});
    const CTRow& offer = AddRow(book, "2", {{"Bid", "-"}, {"Price", "146.00"}, {"Offer", "1 200"}});
    // The order trades against the row: a bid of 100 at 145.30 is answered with a sale of 100 at
    // 145.30, as a limit order at the row's price.
    auto sell = Build(ID_NEW_ORDER, &bid, "BIDSTQBRKDRE        ");
    ASSERT_NE(sell, nullptr);
    EXPECT_EQ(sell->GetKind(), 0);
    EXPECT_EQ(sell->GetParamValue("BuySell"), "S");
    EXPECT_EQ(sell->GetParamValue("Volume"), "100");
    EXPECT_EQ(sell->GetParamValue("Price"), "145.30");
    EXPECT_EQ(sell->GetParamValue("MarketLimit"), "L");
    // An offer is answered with a purchase. Its volume is shown grouped as "1 200" and has to
    // reach the order as "1200", without the space.
    auto buy = Build(ID_NEW_ORDER, &offer, "BIDSTQBRKDRE        ");
    EXPECT_EQ(buy->GetParamValue("BuySell"), "B");
    EXPECT_EQ(buy->GetParamValue("Volume"), "1200");
    EXPECT_EQ(buy->GetParamValue("Price"), "146.00");
    // RTS books quote in "Qty" and "Type".
    auto rts = Build(ID_NEW_ORDER, &bid, "BIDRGAZP");
    // The row is the same bid as above and only the table name passed differs, so the name decides
    // which parameters are filled. "A" here stands where the stock book gave "S".
    EXPECT_EQ(rts->GetParamValue("Type"), "A");
    EXPECT_EQ(rts->GetParamValue("Qty"), "100");
    EXPECT_EQ(rts->GetParamValue("OrderType"), "1");
}

// The side of the order in a row is the order's code, whatever the merge
// shows for it on a board with the central counterparty ("B" as "П/К" or
// "Продать", "S" as "К/П" or "Купить"); a grain book's row is traded from
// the other side. A side that is neither stays as it is, for the form to
// name, never a purchase.
TEST_F(RowOrders, TheRowsSideBecomesTheOrdersCode)
{
    struct Case {
        const char* table;
        unsigned command;
        const char* cell;  // UTF-8
        const char* side;  // UTF-8
    };
    // The slash texts read in reverse of the code: "К/П" is "S" and "П/К" is "B". For a grain book
    // the code itself is turned, "B" to "S" and "S" to "B". An empty side there gives "B", while
    // an unknown "X" is kept, so empty and unknown are two separate cases.
    const Case cases[] = {
        {"SHORDERS", ID_EDIT_ORDER, "К/П", "S"},        {"SHORDERS", ID_EDIT_ORDER, "П/К", "B"},
        {"SHORDERS", ID_WITHDRAW_ORDER, "Купить", "S"}, {"SHORDERS", ID_EDIT_ORDER, "Продать", "B"},
        {"SHORDERS", ID_EDIT_ORDER, "X", "X"},          {"RECVCONFIRMORDERS", ID_CONFIRM_ORDER, "К/П", "S"},
        {"ZORDERBOOK", ID_NEW_ORDER, "B", "S"},         {"ZORDERBOOK", ID_NEW_ORDER, "S", "B"},
        {"ZORDERBOOK", ID_NEW_ORDER, "", "B"},          {"ZORDERBOOK", ID_NEW_ORDER, "X", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.cell);
        Cells cells{{"ETC_STATUS", "O"}, {"ETC_BUYSELL", W(c.cell)}};
        // Orders of the confirmation tables take their kind from this column; with this value it
        // is 22.
        if (std::string_view(c.table) == "RECVCONFIRMORDERS") cells["TRANSTYPE"] = "CCP_REPO_ORDER";
        const CTRow& row = Row(c.table, cells);
        auto order = Build(c.command, &row, c.table);
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->GetParamValue("BuySell"), W(c.side));
    }
}

// Closing a position needs more than its row, which has a code but no board and no lot size. The
// fixture supplies both: one board, "TQBR", in the reference set and in the board data, and one
// security on it with a lot of 10.
struct ClosePosition : RowOrders {
    ClosePosition()
    {
        CTRowSet& boards = MakeTable(services.referenceSets, "boards", {{"etc_boardid"}, {"etc_marketid"}});
        AddRow(boards, "TQBR", {{"etc_boardid", "TQBR"}, {"etc_marketid", "MXSE"}});
        services.boards = std::make_unique<CDataBoards>();
        auto row = std::make_unique<CTRow>(services.boards.get());
        row->SetText(0, "TQBR");
        // The flags are set through the header's column lookup, as the layout of the board data is
        // its own and isn't laid down by this test.
        for (const char* flag : {"stock", "calc_price"})
            row->SetText(services.boards->GetHeader().FindColumn(flag), "1");
        services.boards->AddRow("", std::move(row));
        securities =
            &MakeTable(services.referenceSets, "securities", {{"etc_secboard"}, {"etc_seccode"}, {"etc_lotsize"}});
        AddRow(*securities, "TQBRKDRE        ",
               {{"etc_secboard", "TQBR"}, {"etc_seccode", "KDRE"}, {"etc_lotsize", "10"}});
    }
    // A position row with the net amount and the amount already in buy orders, both in units of
    // the security, not lots. The member goes to the order's "Account" and "CURRCODE" to its
    // "FirmAccount".
    const CTRow& Position(const std::string& netto, const std::string& bought)
    {
        return Row("MEMBERSPOSITIONS", {{"MEMBERID", "MC0000100000"},
                                        {"CURRCODE", "L01-00000F00"},
                                        {"ETC_SECCODE", "KDRE"},
                                        {"NETTO", netto},
                                        {"ORDERBUY", bought}});
    }
    // Points into the reference sets that the services own. It is kept so that a test can change
    // the lot size after the fixture is built.
    CTRowSet* securities = nullptr;
};

TEST_F(ClosePosition, BuysBackAShortPositionInWholeLotsAtMarket)
{
    struct Case {
        const char* netto;
        const char* bought;
        const char* side;
        const char* volume;
    };
    // With a lot of 10, a net of -30 is bought back as 30 / 10 = 3 lots. A net of 35 sells 3 and
    // leaves the odd 5. With 50 held and 20 in buy orders, (50 - 20) / 10 = 3 are sold. With 5
    // held and 20 in buy orders the difference is negative, and the volume stops at 0 instead of
    // going below it, with the side still "S".
    const Case cases[] = {{"-30", "0", "B", "3"}, {"35", "0", "S", "3"}, {"50", "20", "S", "3"}, {"5", "20", "S", "0"}};
    for (const Case& c : cases) {
        auto order = Build(ID_NEW_ORDER, &Position(c.netto, c.bought), "MEMBERSPOSITIONS");
        ASSERT_NE(order, nullptr) << c.netto;
        EXPECT_EQ(order->GetParamValue("BuySell"), c.side) << c.netto;
        EXPECT_EQ(order->GetParamValue("Volume"), c.volume) << c.netto;
        EXPECT_EQ(order->GetParamValue("MarketLimit"), "M");
        // The row gives just "KDRE"; the board in front and the trailing spaces can only come from
        // the reference data.
        EXPECT_EQ(order->GetParamValue("SecurityKey"), "TQBRKDRE        ");
        EXPECT_EQ(order->GetParamValue("Account"), "MC0000100000");
        EXPECT_EQ(order->GetParamValue("FirmAccount"), "L01-00000F00");
    }
}

TEST_F(ClosePosition, ALotSizeOfZeroBuildsNothing)
{
    // The volume is a division by the lot size, so a zero there has to be caught before it. The
    // position is one that gives 3 lots in the test above, which leaves the lot size as the sole
    // difference.
    securities->FindRow("TQBRKDRE        ")->SetTextByName("etc_lotsize", "0");
    EXPECT_EQ(Build(ID_NEW_ORDER, &Position("-30", "0"), "MEMBERSPOSITIONS"), nullptr);
    // The refusal is not silent: it leaves exactly one entry in the journal.
    ASSERT_EQ(services.journal.size(), 1u);
}

// The expected texts are written as bytes because they are in Windows-1251 while this source is
// UTF-8. Some literals are split after an escape, as in "\xB9" "77": a hex escape takes in every
// hex digit that follows, so in one piece the 77 would become part of the character.
TEST(RowOrderTexts, WithdrawalsAndTheirQuestionsByteForByte)
{
    // "СНЯТЬ заявку №77 из 'Заявки'" in Windows-1251.
    EXPECT_EQ(WithdrawDescription("77", "\xC7\xE0\xFF\xE2\xEA\xE8"),
              "\xD1\xCD\xDF\xD2\xDC \xE7\xE0\xFF\xE2\xEA\xF3 \xB9"
              "77 \xE8\xE7 '\xC7\xE0\xFF\xE2\xEA\xE8'");
    // "ИЗМЕНИТЬ №77: Цена 145.30".
    EXPECT_EQ(ChangePriceDescription("77", "145.30"), "\xC8\xC7\xCC\xC5\xCD\xC8\xD2\xDC \xB9"
                                                      "77: \xD6\xE5\xED\xE0 145.30");
    // The one-order question begins with a Latin "C" and asks with a Latin "c".
    EXPECT_EQ(WithdrawAtPriceQuestion(1, "145.30"),
              "C\xED\xFF\xF2\xFC \xE7\xE0\xFF\xE2\xEA\xF3 c \xF6\xE5\xED\xEE\xE9 145.30?");
    // From two orders on, the count appears in the question, and its first letter and the
    // preposition are Cyrillic, unlike in the question for one order.
    EXPECT_EQ(WithdrawAtPriceQuestion(2, "145.30"),
              "\xD1\xED\xFF\xF2\xFC 2 \xE7\xE0\xFF\xE2\xEE\xEA \xF1 \xF6\xE5\xED\xEE\xE9 145.30?");
    // The second number is how many of the selected orders can't be withdrawn: of 3 selected with
    // 1 such, the text offers 3 - 1 = 2 out of 3. With 0 the shorter question about all 3 is
    // asked.
    EXPECT_EQ(
        WithdrawSelectedQuestion(3, 1),
        "\xC2\xEE\xE7\xEC\xEE\xE6\xED\xEE \xF1\xED\xFF\xF2\xFC \xF2\xEE\xEB\xFC\xEA\xEE 2 \xE8\xE7 3 "
        "\xE2\xFB\xE1\xF0\xE0\xED\xED\xFB\xF5 \xE7\xE0\xFF\xE2\xEE\xEA. \xCF\xF0\xEE\xE4\xEE\xEB\xE6\xE8\xF2\xFC?");
    EXPECT_EQ(WithdrawSelectedQuestion(3, 0),
              "\xD1\xED\xFF\xF2\xFC 3 \xE2\xFB\xE1\xF0\xE0\xED\xED\xFB\xF5 \xE7\xE0\xFF\xE2\xEE\xEA?");
}

TEST_F(RowOrders, ChangesAndWithdrawalsSentNowOrOpened)
{
    const CTRow& row = Row("SHORDERS", {{"ETC_STATUS", "O"}, {"ETC_ORDERNO", "77"}});
    // The first flag sends the order at once. With it off, the second decides between opening the
    // form directly and withdrawing the old order first.
    auto sent = PrepareOrderCommand(ID_WITHDRAW_ORDER, &row, "SHORDERS", "Orders", true, false, services,
                                    RowOrderContext::From(services));
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->what, RowOrderStep::What::Send);
    // The table's title, passed as "Orders", goes into the description, not the table name
    // "SHORDERS".
    EXPECT_EQ(sent->order->GetDescription(), WithdrawDescription("77", "Orders"));
    auto opened = PrepareOrderCommand(ID_EDIT_ORDER, &row, "SHORDERS", "Orders", false, false, services,
                                      RowOrderContext::From(services));
    EXPECT_EQ(opened->what, RowOrderStep::What::Open);
    auto killed = PrepareOrderCommand(ID_EDIT_ORDER, &row, "SHORDERS", "Orders", false, true, services,
                                      RowOrderContext::From(services));
    EXPECT_EQ(killed->what, RowOrderStep::What::WithdrawThenOpen);
    const CTRow& confirm = Row("RECVCONFIRMORDERS", {{"ETC_STATUS", "O"}});
    // A withdrawal from the received confirmations carries two marks of its own, one for
    // confirmation and one against splitting.
    auto marked = PrepareOrderCommand(ID_WITHDRAW_ORDER, &confirm, "RECVCONFIRMORDERS", "", true, false, services,
                                      RowOrderContext::From(services));
    EXPECT_TRUE(marked->order->HasConfirmMark());
    EXPECT_TRUE(marked->order->HasNoSplitMark());

    // With "KillOrderOnEdit" the order goes out as a withdrawal, then opens as an entry.
    struct Sink : RowOrderSink {
        std::vector<int> sentActions;
        int openedAction = -1;
        orders::SendResult Send(orders::COrderData& o) override
        {
            sentActions.push_back(o.GetAction());
            return orders::SendResult::Sent;
        }
        void Open(std::unique_ptr<orders::COrderData> o) override { openedAction = o->GetAction(); }
    } sink;
    // The step is moved in, as it owns the order that the sink's Open finally takes over; it can't
    // be used again afterwards.
    RunOrderStep(std::move(*killed), sink);
    EXPECT_EQ(sink.sentActions, std::vector<int>{4});
    EXPECT_EQ(sink.openedAction, 0);
}

// A change whose old order is withdrawn first ("KillOrderOnEdit") sends that
// withdrawal described as a withdrawal, and opens as a new entry only once
// the withdrawal went: one that did not go, whatever
// stopped it, leaves the old order standing, and the form opens for the
// change it was, never for a second order beside it.
TEST_F(RowOrders, AChangeWithdrawnFirstOpensAsAnEntryOnlyOnceTheWithdrawalWent)
{
    const CTRow& row = Row("SHORDERS", {{"ETC_STATUS", "O"}, {"ETC_ORDERNO", "77"}});
    struct Case {
        orders::SendResult withdrawal;
        int opened;
    };
    // Failed and cancelled are separate results and must lead to the same form. If either opened
    // an entry, the user could place a second order while the first still stands.
    const Case cases[] = {
        {orders::SendResult::Sent, orders::kActionEnter},
        {orders::SendResult::Failed, orders::kActionChange},
        {orders::SendResult::Cancelled, orders::kActionChange},
    };
    for (const Case& c : cases) {
        // Prepared anew for each result, since running a step uses it up.
        auto step = PrepareOrderCommand(ID_EDIT_ORDER, &row, "SHORDERS", "Orders", false, true, services,
                                        RowOrderContext::From(services));
        ASSERT_TRUE(step);
        ASSERT_EQ(step->what, RowOrderStep::What::WithdrawThenOpen);
        struct Sink : RowOrderSink {
            orders::SendResult result;
            std::vector<int> sentActions;
            std::vector<std::string> sentDescriptions;
            int openedAction = -1;
            std::string openedNumber;
            // Action and description are noted at the time of sending, because the order that is
            // opened later carries a different action. The answer is the case's result, set before
            // the step runs.
            orders::SendResult Send(orders::COrderData& o) override
            {
                sentActions.push_back(o.GetAction());
                sentDescriptions.push_back(o.GetDescription());
                return result;
            }
            void Open(std::unique_ptr<orders::COrderData> o) override
            {
                openedAction = o->GetAction();
                openedNumber = o->GetParamValue("OrderNum");
            }
        } sink;
        sink.result = c.withdrawal;
        RunOrderStep(std::move(*step), sink);
        EXPECT_EQ(sink.sentActions, std::vector<int>{orders::kActionWithdraw}) << static_cast<int>(c.withdrawal);
        // The withdrawal is described as the forms describe one: "СНЯТЬ <kind> №<number>".
        EXPECT_EQ(sink.sentDescriptions, std::vector<std::string>{W("СНЯТЬ  №77")}) << static_cast<int>(c.withdrawal);
        // A form opens in all three cases; a sink left at -1 would fail here as well.
        EXPECT_EQ(sink.openedAction, c.opened) << static_cast<int>(c.withdrawal);
        // The number of the old order stays on the opened one, even when that is a new entry.
        // Padding around it is not part of the comparison.
        EXPECT_EQ(Trim(sink.openedNumber), "77") << static_cast<int>(c.withdrawal);
    }
}

// Follows own orders from their table to the book: volumes are summed by price, written into the
// book's "OWN_BIDS" column with a row colour, cleared again, and finally the orders behind a price
// are looked up by key.
TEST(OwnOrders, NetVolumePerPriceAndTheRowColour)
{
    std::map<std::string, std::unique_ptr<CTRowSet>, std::less<>> tables;
    CTRowSet& orders =
        MakeTable(tables, "SHORDERS",
                  {{"ETC_STATUS"}, {"ETC_SECBOARD"}, {"ETC_SECCODE"}, {"ETC_PRICE"}, {"ETC_BUY"}, {"ETC_SELL"}});
    const std::string active = W("Активная");
    const auto order = [&](const char* key, const char* code, const char* price, const char* buy, const char* sell,
                           std::string status) {
        AddRow(orders, key,
               {{"ETC_STATUS", status},
                {"ETC_SECBOARD", "TQBR"},
                {"ETC_SECCODE", code},
                {"ETC_PRICE", price},
                {"ETC_BUY", buy},
                {"ETC_SELL", sell}});
    };
    // At 145.30 a buy of 10 and a sell of 4 net to 6, and at 146.00 the 5 and 5 net to 0. Order 5
    // is no longer active and order 6 is of another security, so 147.00 gets nothing. Order 7 is a
    // buy of "1 000" at the same value written "145.3".
    order("1", "KDRE", "145.30", "10", "", active);
    order("2", "KDRE", "145.30", "", "4", active);
    order("3", "KDRE", "146.00", "5", "", active);
    order("4", "KDRE", "146.00", "", "5", active);
    order("5", "KDRE", "147.00", "8", "", W("Исполнена"));
    order("6", "VLZV", "147.00", "8", "", active);
    order("7", "KDRE", "145.3", "1 000", "", active);
    const auto volumes = OwnVolumesByPrice(orders, "SHORDERS", "TQBRKDRE", "");
    // Prices are compared as text, so "145.3" and "145.30" are two entries. A net of 0 keeps its
    // entry in the map; leaving it blank is up to the step that fills the book.
    const std::map<std::string, long long> expected{{"145.30", 6}, {"146.00", 0}, {"145.3", 1000}};
    EXPECT_EQ(volumes, expected);

    CTRowSet& book = MakeTable(tables, "BIDSTQBRKDRE        ", {{"Bid"}, {"Price"}, {"Offer"}, {"OWN_BIDS"}});
    CTRow& a = AddRow(book, "1", {{"Price", "145.30"}, {"OWN_BIDS", ""}});
    // Starts with a stale "3" so that the test sees it removed, not just a cell that was empty all
    // along.
    CTRow& b = AddRow(book, "2", {{"Price", "146.00"}, {"OWN_BIDS", "3"}});
    b.SetBackColorRef(nullptr);
    ASSERT_TRUE(ApplyOwnVolumes(book, volumes, true));
    EXPECT_EQ(a.GetText(3), "6");
    ASSERT_NE(a.GetBackColorRef(), nullptr);
    EXPECT_EQ(*a.GetBackColorRef(), kOwnOrderColour);
    // A row holds its colour by pointer. This one is kept so that another row can be given the
    // same colour below, after this row has lost it.
    const int* ownColour = a.GetBackColorRef();
    EXPECT_EQ(b.GetText(3), "") << "a buy of 5 and a sell of 5 show nothing";
    EXPECT_EQ(b.GetBackColorRef(), nullptr);
    // Without any volumes, what was shown before has to go: both the text and the colour are reset
    // for rows that no longer match.
    ApplyOwnVolumes(book, {}, true);
    EXPECT_EQ(a.GetText(3), "");
    EXPECT_EQ(a.GetBackColorRef(), nullptr) << "the colour goes with the orders";
    // A row without a price, and the row the window shows with its price
    // hidden, show no own orders: whatever they held of them goes.
    CTRow& priceless = AddRow(book, "3", {{"Price", "-"}, {"OWN_BIDS", "12500"}});
    priceless.SetBackColorRef(ownColour);
    // The last argument is the row with the hidden price. Its price of 145.30 does have a net of
    // 6, so only that argument can be what keeps its cell empty.
    ApplyOwnVolumes(book, volumes, true, &a);
    EXPECT_EQ(priceless.GetText(3), "");
    EXPECT_EQ(priceless.GetBackColorRef(), nullptr);
    EXPECT_EQ(a.GetText(3), "") << "its price hidden";
    EXPECT_EQ(a.GetBackColorRef(), nullptr);

    std::vector<std::string> keys;
    // The flag after the price picks the side: true finds the buys and false the sells. At
    // "145.30" that is order 1, as order 2 is a sell and order 7 has its price written
    // differently.
    EXPECT_TRUE(FindOwnOrdersAtPrice(orders, "SHORDERS", "TQBRKDRE", "145.30", true, keys, true));
    EXPECT_EQ(keys, std::vector<std::string>{"1"});
    // Keys are added to the list and not replaced, so "4" joins the "1" from the call before. A
    // caller that wants one price only has to start with an empty list.
    EXPECT_TRUE(FindOwnOrdersAtPrice(orders, "SHORDERS", "TQBRKDRE", "146.00", false, keys, false));
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "4"}));
    // Nothing is found at 147.00, since order 5 isn't active and order 6 is of another security.
    EXPECT_FALSE(FindOwnOrdersAtPrice(orders, "SHORDERS", "TQBRKDRE", "147.00", true, keys, true));
    EXPECT_EQ(OwnOrdersTableOf("BIDDFOB SIH5"), "FO_SHORDERS");
    EXPECT_EQ(OwnOrdersTableOf("BIDRGAZP"), "");
    // The name begins with "BIDS", yet the column belongs to "FO_SHORDERS". The book letter alone
    // doesn't settle it, and this lookup is not interchangeable with the one above.
    EXPECT_EQ(OwnOrdersColumnTableOf("BIDSFOB SIH5"), "FO_SHORDERS");
    // Drops the "BIDS" in front and the trailing spaces, which leaves the form of key that the
    // volume and price lookups above were given.
    EXPECT_EQ(BookKeyOf("BIDSTQBRKDRE        "), "TQBRKDRE");
}

// Gives the chart lookups one board with its name, one security with code and short name, and one
// RTS issue whose code leads to an id. Anything else a test asks for is unknown to the reference
// sets.
struct ChartKeys : RowOrders {
    ChartKeys()
    {
        CTRowSet& boards = MakeTable(services.referenceSets, "boards", {{"etc_boardid"}, {"etc_boardname"}});
        AddRow(boards, "TQBR", {{"etc_boardid", "TQBR"}, {"etc_boardname", W("Акции")}});
        // The same security is put in both sets, so that stock and derivatives tables find equal
        // codes and their keys differ by the suffix alone.
        for (const char* set : {"securities", ":derivatives_securities"}) {
            CTRowSet& s =
                MakeTable(services.referenceSets, set, {{"etc_secboard"}, {"etc_seccode"}, {"etc_shortname"}});
            AddRow(s, "TQBRKDRE        ",
                   {{"etc_secboard", "TQBR"}, {"etc_seccode", "KDRE"}, {"etc_shortname", W("Кедр-Энерго")}});
        }
        CTRowSet& rts =
            MakeTable(services.referenceSets, "rts_securities", {{"etc_secboard"}, {"etc_seccode"}, {"issueid"}});
        AddRow(rts, "1", {{"etc_secboard", "RTS"}, {"etc_seccode", "GAZP"}, {"issueid", "1007"}});
    }
    ChartTarget Target(const std::string& table, const Cells& cells, int mode = kChartMode)
    {
        return ChartTargetForRow(&Row(table, cells), mode, table, services, settings);
    }
    // By default a row's cells are taken as codes; a test turns on the decoding of names where it
    // needs it.
    ChartLookupSettings settings;
};

TEST_F(ChartKeys, TheChartKeyPerTableFamily)
{
    struct Case {
        const char* table;
        Cells cells;
        const char* key;
        const char* book;
    };
    // The suffix tells the families apart: none for stock, "^D", "^R", "^F" and "^I", and the
    // book's name repeats the key without it behind "BIDS", "BIDD", "BIDR" or "BIDF". The "~3~" in
    // front of a table name has no effect. An RTS row is looked up by code regardless of case and
    // trailing space, so "gazp " gives 1007. An index has a chart but no book.
    const Case cases[] = {
        {"SECURITIES", {{"ETC_SECBOARD", "TQBR"}, {"ETC_SECCODE", "KDRE"}}, "TQBRKDRE        ", "BIDSTQBRKDRE        "},
        {"~3~SECURITIES",
         {{"ETC_SECBOARD", "TQBR"}, {"ETC_SECCODE", "KDRE"}},
         "TQBRKDRE        ",
         "BIDSTQBRKDRE        "},
        {"FO_SECURITIES",
         {{"ETC_SECBOARD", "TQBR"}, {"ETC_SECCODE", "KDRE"}},
         "TQBRKDRE        ^D",
         "BIDDTQBRKDRE        "},
        {"ISSUE", {{"LSTG", "rts"}, {"NAME", "gazp "}}, "1007^R", "BIDR1007"},
        {"QUOTE", {{"LSTG", "RTS"}, {"ISSUE_NAME", "GAZP"}}, "1007^R", "BIDR1007"},
        {"FUTORDER", {{"ISIN", "RIH5"}}, "RIH5^F", "BIDFRIH5"},
        {"FUTCOMMON", {{"ETC_SECCODE", "SiH5"}}, "SiH5^F", "BIDFSiH5"},
        {"INDEXES", {{"ETC_INDEXBOARD", "SNDX"}, {"ETC_INDEXCODE", "IMOEX"}}, "SNDXIMOEX^I", ""},
    };
    for (const Case& c : cases) {
        const ChartTarget t = Target(c.table, c.cells);
        EXPECT_EQ(t.error, 0) << c.table;
        EXPECT_EQ(t.chartKey, c.key) << c.table;
        EXPECT_EQ(t.bookName, c.book) << c.table;
    }
    // The way back from a book's name to the chart key, with the letter after "BID" turned into
    // the suffix. Spaces are neither added nor cut: a padded name gives a padded key, an unpadded
    // one an unpadded key.
    EXPECT_EQ(ChartKeyOfBook("BIDSTQBRKDRE        "), "TQBRKDRE        ");
    EXPECT_EQ(ChartKeyOfBook("BIDDFOB SIH5"), "FOB SIH5^D");
    EXPECT_EQ(ChartKeyOfBook("BIDR1007"), "1007^R");
    EXPECT_EQ(ChartKeyOfBook("BIDFRIH5"), "RIH5^F");
}

TEST_F(ChartKeys, AnInstrumentOfTheSearchIsNamedFromItsReferenceRow)
{
    // A stock instrument's reference row: the book of its board and code.
    CTRowSet* securities = services.ReferenceSet("securities");
    ChartTarget stock;
    {
        // The row found belongs to the shared reference set, so the lock covers both the search
        // and the use of the row. The target is a value of its own and can be read after the lock
        // is gone.
        std::lock_guard lock(securities->GetRowsLock());
        stock = ChartTargetForInstrument(securities->FindRow("TQBRKDRE        "), kBookMode, "securities", services,
                                         settings);
    }
    EXPECT_EQ(stock.error, 0);
    EXPECT_EQ(stock.bookName, "BIDSTQBRKDRE        ");
    EXPECT_EQ(stock.chartKey, "TQBRKDRE        ");
    // An RTS instrument's row holds its "issueid".
    CTRowSet* rts = services.ReferenceSet("rts_securities");
    ChartTarget issue;
    {
        std::lock_guard lock(rts->GetRowsLock());
        // The row's key in the set is "1", but book and chart are named by the "issueid" it holds,
        // 1007.
        issue = ChartTargetForInstrument(rts->FindRow("1"), kBookMode, "rts_securities", services, settings);
    }
    EXPECT_EQ(issue.error, 0);
    EXPECT_EQ(issue.bookName, "BIDR1007");
    EXPECT_EQ(issue.chartKey, "1007^R");
}

TEST_F(ChartKeys, ErrorsAndNames)
{
    // Error 3 says the table is the wrong one, error 4 that the table is fine but the instrument
    // can't be found, as with "LKOH", which the reference set lacks.
    EXPECT_EQ(Target("NEWS", {{"ID", "1"}}).error, 3);
    EXPECT_EQ(ChartErrorText(3), W("Выбрана неправильная таблица!"));
    EXPECT_EQ(Target("ISSUE", {{"LSTG", "RTS"}, {"NAME", "LKOH"}}).error, 4);
    EXPECT_EQ(ChartErrorText(4), W("Не найдены код режима и инструмента!"));
    EXPECT_EQ(ChartErrorText(1), W("Невозможно построить график!"));
    EXPECT_EQ(Target("INDEXES", {{"ETC_SECBOARD", "SNDX"}}).error, 3) << "an index row without its columns";
    // A row showing names finds the codes when the settings decode them.
    const Cells names{{"ETC_SECBOARD", W(" акции")}, {"ETC_SECCODE", W("Кедр-Энерго")}};
    // The row shows names, not codes. Undecoded they match nothing; with both settings on, "
    // акции" finds the board "Акции" despite its case and leading space, and the short name finds
    // "KDRE".
    EXPECT_EQ(Target("SECURITIES", names).error, 4);
    settings.decodeSecboard = settings.decodeSeccode = true;
    EXPECT_EQ(Target("SECURITIES", names).chartKey, "TQBRKDRE        ");
    // An unknown security in a positions row gives a silent target, unlike the errors above.
    EXPECT_TRUE(Target("MEMBERSPOSITIONS", {{"ETC_SECCODE", "NONE"}}).Silent());
}

TEST(ChartableTables, ByNameAndMode)
{
    // Here case doesn't matter and a "~2~" in front is accepted, unlike in OrderTableUses, which
    // gives "shorders" no flags.
    for (const char* table : {"SECURITIES", "securities", "ISSUE", "FUTORDER", "~2~SECURITIES", "FO_SHORDERS"})
        EXPECT_TRUE(IsChartableTable(table, kChartMode, 0)) << table;
    // The "FO_" in front doesn't make a table chartable: "FO_SHORDERS" is, "FO_DMCASH" is not.
    for (const char* table : {"NEWS", "FO_DMCASH", "FO_PORTFLIMITS", "USERMESSAGES"})
        EXPECT_FALSE(IsChartableTable(table, kChartMode, 0)) << table;
    EXPECT_TRUE(IsChartableTable("INDEXES", kChartMode, 0));
    // Agrees with the key test, where an index gets a chart key and an empty book name.
    EXPECT_FALSE(IsChartableTable("INDEXES", kBookMode, 0));
    EXPECT_TRUE(IsChartableTable("MEMBERSPOSITIONS", kChartMode, 0));
    // For positions the last argument decides: 0 allows the chart and 2 refuses it in the same
    // mode.
    EXPECT_FALSE(IsChartableTable("MEMBERSPOSITIONS", kChartMode, 2));
}

}  // namespace
}  // namespace kestra::tablewindows

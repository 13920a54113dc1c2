// The RTS form's presenter over the real order model and RTS reference
// tables kept in row sets.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/RtsOrderPresenter.h"
#include "terminal/tables/CTColumn.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::FakeOrderServices;
using orders::test::MakeTable;
using test::FakeHost;
using test::FakeView;
namespace rt = ids::rts;

struct RtsFixture {
    FakeOrderServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    RtsOrderPresenter form{view, host};
    CTRowSet* securities;
    CTRowSet* accounts;

    explicit RtsFixture(int kind = 13, std::string face = "100", std::string lot = "1")
    {
        host.order = &order;
        order.SetKind(kind);
        securities = &MakeTable(services.referenceSets, "rts_securities",
                                {{"etc_seccode", 7},
                                 {"etc_boardname"},
                                 {"etc_shortname"},
                                 {"etc_lotsize"},
                                 {"facevalue"},
                                 {"issueid", 10},
                                 {"curr"},
                                 {"depo"},
                                 {"curr_price"}});
        CTHeader& header = securities->GetHeader();
        header.GetColumn(header.FindColumn("issueid"))->SetKind(1);
        AddRow(*securities, "0000000007",
               {{"etc_seccode", "LKOH"},
                {"etc_boardname", "RTS"},
                {"etc_shortname", "Lukoil"},
                {"etc_lotsize", "1"},
                {"facevalue", "100"},
                {"issueid", "0000000007"},
                {"curr", "USD"},
                {"depo", "DCC"}});
        AddRow(*securities, "0000000123",
               {{"etc_seccode", "GAZP"},
                {"etc_boardname", "RTS"},
                {"etc_shortname", "Gazprom"},
                {"etc_lotsize", lot},
                {"facevalue", face},
                {"issueid", "0000000123"},
                {"curr", "USD"},
                {"depo", "DCC"},
                {"curr_price", "USD"}});
        accounts = &MakeTable(services.referenceSets, "rts_accounts",
                              {{"extid"}, {"memberid"}, {"membername"}, {"firmaccount"}, {"curr"}, {"depo"}});
        AddRow(*accounts, "1",
               {{"extid", "C01"},
                {"memberid", "M1"},
                {"membername", "First"},
                {"firmaccount", "S01"},
                {"curr", "USD"},
                {"depo", "DCC"}});
        AddRow(*accounts, "2",
               {{"extid", "C01"},
                {"memberid", "M1b"},
                {"membername", "Again"},
                {"firmaccount", "S02"},
                {"curr", "RUR"},
                {"depo", "DCC"}});
        AddRow(*accounts, "3",
               {{"extid", "C02"},
                {"memberid", "M2"},
                {"membername", "Second"},
                {"firmaccount", "S03"},
                {"curr", "EUR"},
                {"depo", "NDC"}});
        CTRowSet& pay = MakeTable(services.referenceSets, "rts_paycond", {{"id"}, {"name"}});
        AddRow(pay, "1", {{"id", "1"}, {"name", "USD"}});
        order.SetParam("IssueId", std::string_view("123"));
        order.SetParam("PayCond", std::string_view("9"));
    }
};

// The order's id "123" finds the row keyed in the column's ten-digit form.
TEST(RtsOrderForm, IssueIdIsPaddedToTheTableKey)
{
    RtsFixture f;
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.combos[ids::kSecurity].selection, 1);
    EXPECT_EQ(f.view.Text(ids::kSecurity), "GAZP - RTS - Gazprom");
    EXPECT_EQ(f.view.Text(rt::kCurrency), "USD");
    EXPECT_EQ(f.view.Text(rt::kDepository), "DCC");
}

// An instrument that leaves in a reload takes its figures with it: the form
// names it, chooses no other, and shows no settlement code or currency.
TEST(RtsOrderForm, AnInstrumentThatLeftShowsNoneOfItsFigures)
{
    RtsFixture f;
    f.form.InitialUpdate();
    ASSERT_EQ(f.view.Text(rt::kCurrency), "USD");
    ASSERT_EQ(f.view.Text(rt::kCurrencyPrice), "USD");
    ASSERT_EQ(f.view.Text(rt::kDepository), "DCC");
    f.securities->Clear();
    AddRow(*f.securities, "0000000007",
           {{"etc_seccode", "LKOH"},
            {"etc_boardname", "RTS"},
            {"etc_shortname", "Lukoil"},
            {"etc_lotsize", "1"},
            {"facevalue", "100"},
            {"issueid", "0000000007"},
            {"curr", "EUR"},
            {"depo", "NDC"}});
    f.form.RefillLists();
    EXPECT_EQ(f.view.combos[ids::kSecurity].selection, -1);
    EXPECT_EQ(f.view.problem, W("Инструмент GAZP - RTS - Gazprom больше не доступен"));
    for (int id : {rt::kCurrency, rt::kCurrencyPrice, rt::kDepository})
        EXPECT_EQ(f.view.Text(id), "") << id;
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
}

// The settlement account the order names is the one chosen, though the list
// keys its entries by their rows: not the client's first account, and not
// named gone.
TEST(RtsOrderForm, TheSettlementAccountTheOrderNamesIsChosenNotTheFirst)
{
    RtsFixture f;
    AddRow(*f.accounts, "4",
           {{"extid", "C01"},
            {"memberid", "M1"},
            {"membername", "First"},
            {"firmaccount", "S04"},
            {"curr", "USD"},
            {"depo", "DCC"}});
    f.order.SetParam("ExtId", std::string_view("C01"));
    f.order.SetParam("SettlPair", std::string_view("S04"));
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Items(ids::kFirmAccount), (std::vector<std::string>{"S01", "S04"}));
    EXPECT_EQ(f.view.Text(ids::kFirmAccount), "S04");
    EXPECT_EQ(f.view.problem, "");
}

// A firm's staff member types the client code, which the hidden client list
// does not hold. An order loaded from a row, the pocket or a file keeps the
// code and is offered the settlement accounts of the client its own account
// is of, that account chosen; a new order's are the first client's.
TEST(RtsOrderForm, AFirmsLoadedOrderListsTheAccountsOfItsOwnAccountsClient)
{
    struct Case {
        bool loaded;
        std::vector<std::string> offered;
        const char* chosen;
    };
    for (const Case& c : {Case{true, {"S05"}, "S05"}, Case{false, {"S01"}, "S01"}}) {
        SCOPED_TRACE(c.loaded ? "loaded" : "new");
        RtsFixture f;
        f.services.role = "FIRMA";
        AddRow(*f.accounts, "5",
               {{"extid", "C02"},
                {"memberid", "M2"},
                {"membername", "Second"},
                {"firmaccount", "S05"},
                {"curr", "USD"},
                {"depo", "DCC"}});
        f.order.SetLoaded(c.loaded);
        f.order.SetParam("ExtId", std::string_view("77"));
        f.order.SetParam("SettlPair", std::string_view("S05"));
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.Text(ids::kClientCode), "77");
        EXPECT_EQ(f.view.Items(ids::kFirmAccount), c.offered);
        EXPECT_EQ(f.view.Text(ids::kFirmAccount), c.chosen);
        EXPECT_EQ(f.view.problem, "");
    }
}

// Rows of one client give one entry, the first; only the accounts in the
// instrument's currency and depository are offered.
TEST(RtsOrderForm, ClientsOnceAndAccountsOfTheInstrumentsCurrency)
{
    RtsFixture f;
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Items(ids::kClient), (std::vector<std::string>{"M1 - First", "M2 - Second"}));
    EXPECT_EQ(f.view.Items(ids::kFirmAccount), (std::vector<std::string>{"S01"}));
    EXPECT_EQ(f.order.GetParamValue("PayCond"), "9") << "saved only on send";
    f.view.Pick(f.form, ids::kClient, 1);  // accounts in EUR only
    EXPECT_TRUE(f.view.Items(ids::kFirmAccount).empty());
    EXPECT_FALSE(f.view.combos[ids::kFirmAccount].enabled);
    f.view.Type(f.form, ids::kPrice, "12.5");
    f.view.Type(f.form, ids::kQuantity, "10");
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
}

TEST(RtsOrderForm, QuantityPriceAndSumFollowEachOther)
{
    // 12.5 x 10 lots of 1 at face 100 is 125; a sum of 250 then buys 20.
    RtsFixture f;
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kPrice, "12.5");
    f.view.Type(f.form, ids::kQuantity, "10");
    EXPECT_EQ(f.view.Text(ids::kSum), "125.00000");
    f.view.Type(f.form, ids::kSum, "250");
    EXPECT_EQ(f.view.Text(ids::kQuantity), "20");
    // An empty face value counts as 100; a face value of 1000 multiplies by ten.
    for (auto [face, sum] : {std::pair{"", "125.00000"}, std::pair{"1 000", "1250.00000"}}) {
        RtsFixture g(13, face);
        g.form.InitialUpdate();
        g.view.Type(g.form, ids::kPrice, "12.5");
        g.view.Type(g.form, ids::kQuantity, "10");
        EXPECT_EQ(g.view.Text(ids::kSum), sum) << face;
    }
    // The price from a sum and a quantity, with no price yet.
    RtsFixture h;
    h.form.InitialUpdate();
    h.view.Type(h.form, ids::kSum, "300");
    h.view.Type(h.form, ids::kQuantity, "8");
    EXPECT_EQ(h.view.Text(ids::kPrice), "37.50000");
}

// A lot size of 0 leaves nothing to divide by: no quantity or price is made up.
TEST(RtsOrderForm, LotOfZeroComputesNothing)
{
    RtsFixture f(13, "100", "0");
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kSum, "300");
    f.view.Type(f.form, ids::kPrice, "12.5");
    EXPECT_EQ(f.view.Text(ids::kQuantity), "");
    f.view.Type(f.form, ids::kQuantity, "3");
    f.view.Type(f.form, ids::kSum, "100");
    EXPECT_EQ(f.view.Text(ids::kPrice), "12.5");
    ASSERT_EQ(f.services.journal.size(), 1u) << "said once, not at every key";
    EXPECT_NE(f.services.journal[0].second.find("GAZP"), std::string::npos);
}

TEST(RtsOrderForm, MarketOrderNeedsNoPrice)
{
    RtsFixture f;
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kPrice, "12.5");
    f.view.Type(f.form, ids::kQuantity, "10");
    f.view.Click(f.form, ids::kMarket, true, ids::kLimit);
    EXPECT_FALSE(f.view.IsEnabled(ids::kPrice));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSum));
    EXPECT_EQ(f.view.Text(ids::kPrice), "");
    EXPECT_EQ(f.view.Text(ids::kSum), "");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("OrderType"), "0");
}

// The sum is kept with blanks between the groups of three digits of its
// whole part, whichever decimal separator it was typed with.
TEST(RtsOrderForm, TheSumIsGroupedInItsWholePartOnly)
{
    for (auto [typed, stored] :
         {std::pair{"1250,5", "1 250,5"}, {"1250.5", "1 250.5"}, {"125,25", "125,25"}, {"1250", "1 250"}}) {
        RtsFixture f;
        f.form.InitialUpdate();
        f.view.texts[ids::kSum] = typed;
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("Sum"), stored) << typed;
    }
}

// The order's type is "1" (limit) or "0" (market) as the build reads it. A
// stored type it refuses (the "L" of a quotes table's cell) checks neither
// type: the form names it and sends nothing until the trader clicks one,
// never a limit order in its place, and the price the order holds stays.
TEST(RtsOrderForm, AStoredTypeTheBuildRefusesIsNamedUntilTheTraderClicksOne)
{
    for (auto [stored, market, limit] : {std::tuple{"0", true, false}, {"1", false, true}, {"", false, true}}) {
        RtsFixture f;
        f.order.SetParam("OrderType", std::string_view(stored));
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.Checked(ids::kMarket), market) << stored;
        EXPECT_EQ(f.view.Checked(ids::kLimit), limit) << stored;
        EXPECT_EQ(f.view.problem, "") << stored;
    }
    RtsFixture f;
    f.order.SetParam("OrderType", std::string_view("L"));
    f.order.SetParam("Price", std::string_view("12.5"));
    f.order.SetParam("Qty", std::string_view("10"));
    f.form.InitialUpdate();
    EXPECT_FALSE(f.view.Checked(ids::kMarket));
    EXPECT_FALSE(f.view.Checked(ids::kLimit));
    EXPECT_EQ(f.view.Text(ids::kPrice), "12.5");
    EXPECT_TRUE(f.view.IsEnabled(ids::kPrice));
    EXPECT_EQ(f.view.problem, W("Недопустимое значение \"L\" в поле \"Тип\""));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_FALSE(f.form.Pocket());
    EXPECT_EQ(f.order.GetParamValue("OrderType"), "L") << "kept whole";
    f.view.checks[ids::kLimit] = true;
    f.form.OnUserCommand(ids::kLimit);
    EXPECT_EQ(f.view.problem, "");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("OrderType"), "1");
    EXPECT_EQ(f.order.GetParamValue("Price"), "12.5");
}

// Kind 13 sends blanks for the stop condition and no asset limit; kind 14
// shows its stop fields between two separators.
TEST(RtsOrderForm, StopFieldsOnlyForTheStopKind)
{
    RtsFixture f(13);
    f.form.InitialUpdate();
    EXPECT_FALSE(f.view.IsEnabled(rt::kStopPrice));
    f.view.Type(f.form, ids::kPrice, "12.5");
    f.view.Type(f.form, ids::kQuantity, "10");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("TypeCatalyst"), " ");
    EXPECT_EQ(f.order.GetParamValue("ChangeCatalyst"), " ");
    EXPECT_EQ(f.order.GetParamValue("MaxAsset"), "0");
    EXPECT_EQ(f.order.GetParamValue("PayCond"), "1");
    EXPECT_EQ(f.order.GetParamValue("Sum"), "125.00000");
    const std::vector<std::string> plain{"ExtId", "SettlPair", "IssueName", "",          "Type", "Qty", "Price",
                                         "Sum",   "PayCond",   "",          "OrderType", "AON",  "",    "Memo"};
    EXPECT_EQ(f.order.DisplayList(), plain);

    // Kind 14 chosen in the kind combo: the same form, now with its stop fields.
    f.services.switches.rts = true;
    f.view.combos[ids::kKind].items = {{"13", 13}, {"14", 14}};
    f.view.Pick(f.form, ids::kKind, 1);
    EXPECT_EQ(f.order.GetKind(), 14);
    EXPECT_TRUE(f.host.commands.empty());
    EXPECT_TRUE(f.view.IsEnabled(rt::kStopPrice));
    f.view.Type(f.form, rt::kStopPrice, "12");
    f.view.Pick(f.form, rt::kCondition, 2);
    f.view.Click(f.form, rt::kGreater, true, rt::kLess);
    f.form.SaveToOrder();
    const std::vector<std::string> stop{
        "ExtId", "SettlPair", "IssueName", "", "Type",     "Qty",          "Price",          "Sum", "PayCond",
        "",      "OrderType", "AON",       "", "ActPrice", "TypeCatalyst", "ChangeCatalyst", "",    "Memo"};
    EXPECT_EQ(f.order.DisplayList(), stop);
    EXPECT_EQ(f.order.GetParamValue("TypeCatalyst"), "T");
    EXPECT_EQ(f.order.GetParamValue("ChangeCatalyst"), "U");
    EXPECT_EQ(f.order.GetParamValue("MaxAsset"), "125.00000");
    // Any other kind replaces the form.
    f.view.combos[ids::kKind].items.push_back({"0", 0});
    f.view.Pick(f.form, ids::kKind, 2);
    ASSERT_EQ(f.host.commands.size(), 1u);
    EXPECT_EQ(f.host.commands[0].second, 0x10000u);
}

// "ВВОД" sends the order's RTS text, written out by hand field by field.
TEST(RtsOrderForm, SendsTheRtsOrderText)
{
    RtsFixture f;
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kPrice, "12.5");
    f.view.Type(f.form, ids::kQuantity, "10");
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.OnCommand(ids::kSend);
    ASSERT_EQ(f.host.sent.size(), 1u);
    const std::string golden = std::string("B") + "0000000123" + "GAZP   " + "0000000000" + "       " +
                               "0000000001250000" + "0000000000000010" + "1" + std::string(11, ' ') +
                               std::string(20, ' ') + "0000000C01" + "S01    " + "001" + "001" + " " + " " + "001" +
                               "000" + std::string(16, '0') + std::string(26, '0');
    EXPECT_EQ(f.host.sent[0][1], "ORDER");
    EXPECT_EQ(f.host.sent[0][2], golden);
    EXPECT_EQ(f.order.GetDescription(), W("Заявка РТС КУПИТЬ GAZP Курс 12.5 Объем 10"));
}

}  // namespace
}  // namespace kestra::orderforms

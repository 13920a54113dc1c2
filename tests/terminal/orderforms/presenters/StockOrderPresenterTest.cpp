// The stock-market form's presenter over the real order model, with a form
// of numbered controls kept in maps.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/LinkPanelPresenter.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::SendResult;
using orders::test::FakeOrderServices;

using test::FakeCombo;
using test::FakeHost;
using test::FakeView;

struct Fixture {
    FakeOrderServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    StockOrderPresenter form{view, host};

    explicit Fixture(int kind = 0)
    {
        orders::test::ListSberForC1(services, "10");
        host.order = &order;
        order.SetKind(kind);
        order.SetLotSize(10);
        order.SetDecimals(2);
    }
    // The lists as the user would have chosen them.
    void Choose()
    {
        for (int id : {ids::kSecurity, ids::kFirmAccount, ids::kClient}) {
            FakeCombo& c = view.combos[id];
            if (c.items.empty()) c.AddItem(id == ids::kSecurity ? "SBER" : id == ids::kFirmAccount ? "L01" : "C1", 0);
            c.selection = 0;
        }
    }
};

// Sum 1000 at price 12.5 with 10 pieces a lot buys 8 lots, and 8 lots cost 1000.
TEST(StockOrderForm, QuantityPriceAndSumFollowEachOther)
{
    struct Case {
        const char *quantity, *price, *sum;
        int typed;
        const char *expectQuantity, *expectPrice, *expectSum;
    };
    const Case cases[] = {
        {"", "12.5", "1000", ids::kSum, "8", "12.5", "1000"},
        {"8", "12.5", "", ids::kQuantity, "8", "12.5", "1000"},
        {"3", "12.5", "", ids::kPrice, "3", "12.5", "375"},
        {"", "12.5", "1000", ids::kPrice, "8", "12.5", "1000"},
        {"", "", "1000", ids::kSum, "", "", "1000"},              // no price: nothing changes
        {"4", "", "1000", ids::kQuantity, "4", "25.00", "1000"},  // the price from the sum
        {"3", "10.01", "", ids::kPrice, "3", "10.01", "301"},     // the sum rounds up
        // Exact decimals where binary fractions land on the wrong side.
        {"", "1000000", "29999996", ids::kSum, "2", "1000000", "29999996"},  // 2.9999996 lots buy 2
        {"1", "0.01", "", ids::kPrice, "1", "0.01", "1"},                    // any part of a unit rounds up
        {"100000", "1234567.89", "", ids::kQuantity, "100000", "1234567.89", "1234567890000"},
        {"8", "", "10", ids::kQuantity, "8", "0.13", "10"},  // 0.125: the half rounds up
    };
    for (const Case& c : cases) {
        Fixture f;
        f.form.LoadFromOrder();
        f.view.texts[ids::kQuantity] = c.quantity;
        f.view.texts[ids::kPrice] = c.price;
        f.view.texts[ids::kSum] = c.sum;
        f.view.Type(f.form, c.typed, f.view.texts[c.typed]);
        SCOPED_TRACE(std::to_string(c.typed) + " " + c.quantity + "/" + c.price + "/" + c.sum);
        EXPECT_EQ(f.view.Text(ids::kQuantity), c.expectQuantity);
        EXPECT_EQ(f.view.Text(ids::kPrice), c.expectPrice);
        EXPECT_EQ(f.view.Text(ids::kSum), c.expectSum);
    }
}

// A loaded quantity gives the sum and the pieces as the form takes it: "1 000"
// (digit groups no part of its number) is the thousand that goes out; "2,0",
// which the form names as no whole number, gives neither.
TEST(StockOrderForm, ALoadedQuantityGivesFiguresOnlyAsTheFormTakesIt)
{
    struct Case {
        const char* volume;
        const char* sum;
        const char* pieces;  // UTF-8
    } const cases[] = {
        {"1 000", "100000", "= 10 000 (шт)"},
        {"2", "200", "= 20 (шт)"},
        {"2,0", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        Fixture f;
        f.order.SetParam("Volume", std::string_view(c.volume));
        f.order.SetParam("Price", std::string_view("10"));
        f.form.LoadFromOrder();
        EXPECT_EQ(f.view.Text(ids::kQuantity), c.volume);
        EXPECT_EQ(f.view.Text(ids::kSum), c.sum);
        EXPECT_EQ(f.view.Text(ids::kTotalPieces), W(c.pieces));
    }
}

// A stored activation type the build refuses checks neither box, whatever
// time is stored with it: it is named and nothing goes until the trader
// gives one. One it takes checks its box.
TEST(StockOrderForm, ARefusedActivationTypeChecksNoBox)
{
    for (const char* type : {"X", "T"}) {
        SCOPED_TRACE(type);
        Fixture f;
        f.services.role = "FIRMA";
        f.order.SetParam("ActivationType", std::string_view(type));
        f.order.SetParam("ActivationTime", std::string_view("10:30:00"));
        f.order.SetParam("Volume", std::string_view("10"));
        f.order.SetParam("Price", std::string_view("100"));
        f.form.LoadFromOrder();
        f.Choose();
        f.form.UpdateControls();
        const bool refused = std::string(type) == "X";
        EXPECT_EQ(f.view.Checked(ids::kActivation), !refused);
        EXPECT_FALSE(f.view.Checked(ids::kClosingAuction));
        EXPECT_EQ(f.view.problem, refused ? W("Недопустимое значение \"X\" в поле \"Активация\"") : "");
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), !refused);
    }
}

// A stop condition the build refuses holds a stop order back, named; a plain
// order, whose layout neither writes nor checks it, it holds nothing, and
// the order keeps it whole for a kind that writes it.
TEST(StockOrderForm, AFlagTheKindDoesNotWriteHoldsNothing)
{
    for (int kind : {7, 0}) {
        SCOPED_TRACE(kind);
        Fixture f(kind);
        f.order.SetParam("StopCondition", std::string_view("Q"));
        f.order.SetParam("Volume", std::string_view("10"));
        f.order.SetParam("Price", std::string_view("100"));
        f.order.SetParam("StopPrice", std::string_view("99"));
        f.form.LoadFromOrder();
        f.Choose();
        f.form.UpdateControls();
        EXPECT_EQ(f.view.problem, kind == 7 ? W("Недопустимое значение \"Q\" в поле \"Стоп-сравнение\"") : "");
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), kind == 0);
        if (kind == 0) {
            f.form.SaveToOrder();
            EXPECT_EQ(f.order.GetParamValue("StopCondition"), "Q") << "kept for a kind that writes it";
        }
    }
}

TEST(StockOrderForm, AnEditChangedByTheFormStartsNoChain)
{
    Fixture f;
    f.form.LoadFromOrder();
    f.view.texts[ids::kQuantity] = "8";
    f.view.texts[ids::kPrice] = "12.5";
    f.form.OnTextChanged(ids::kQuantity);  // not focused: written by the form itself
    EXPECT_EQ(f.view.Text(ids::kSum), "");
}

// A bond quoted in percent: price 99.5 of a face value of 1000 with 5 of
// accrued interest is 1000 a lot.
TEST(StockOrderForm, PercentQuotedLotValueAddsAccruedInterest)
{
    LotFigures bond;
    bond.lot = 1;
    bond.face = 1000;
    bond.scale = 1;
    bond.accrued = 5;
    bond.percent = true;
    const ExactNumber price = ExactNumber::Parse("99.5");
    EXPECT_EQ(bond.LotValue(price), ExactNumber(1000));
    EXPECT_EQ(bond.LotValue(price) * 3, ExactNumber(3000));
    bond.scale = 10;  // face value given in tenths
    EXPECT_EQ(bond.LotValue(price), ExactNumber::Parse("104.5"));
    LotFigures plain;
    plain.lot = 10;
    EXPECT_EQ(plain.LotValue(ExactNumber::Parse("12.5")), ExactNumber(125));
}

TEST(StockOrderForm, PercentQuotedQuantityGivesTheSum)
{
    Fixture f;
    CTRowSet& securities =
        orders::test::MakeTable(f.services.serverTables, "SECURITIES",
                                {{"etc_lotsize"}, {"facevalue"}, {"ETC_QUOTEBASIS"}, {"ETC_ACCRUEDINT"}});
    CTRow& bond = orders::test::AddRow(
        securities, "TQOBSU26        ",
        {{"etc_lotsize", "1"}, {"facevalue", "1000"}, {"ETC_QUOTEBASIS", "F"}, {"ETC_ACCRUEDINT", "5"}});
    // The bond as the reference answer lists it.
    orders::test::AddRow(*f.services.ReferenceSet("securities"), "TQOBSU26        ",
                         {{"etc_shortname", "SU26"}, {"etc_lotsize", "1"}, {"facevalue", "1000"}});
    f.order.SetParam("SecurityKey", std::string_view("TQOBSU26        "));
    f.order.SetSecurityInfo(bond);
    ASSERT_TRUE(f.order.IsQuotedInPercent());
    f.form.LoadFromOrder();
    f.view.texts[ids::kPrice] = "99.5";
    f.view.Type(f.form, ids::kQuantity, "3");
    EXPECT_EQ(f.view.Text(ids::kSum), "3000");
    f.view.texts[ids::kQuantity] = "";
    f.view.Type(f.form, ids::kSum, "2500");
    EXPECT_EQ(f.view.Text(ids::kQuantity), "2");
    f.view.texts[ids::kPrice] = "";
    f.view.Type(f.form, ids::kQuantity, "2");  // the price from the sum: (1250 - 5) / 10
    EXPECT_EQ(f.view.Text(ids::kPrice), "124.50");
}

TEST(StockOrderForm, KindsForceTheirSide)
{
    struct Case {
        int kind;
        bool sell, sidesEnabled;
    };
    // The stored side is sell, except for kind 8 which must turn a buy into a sell.
    for (Case c : {Case{0, true, true}, Case{1, false, false}, Case{7, true, true}, Case{8, true, false},
                   Case{11, false, false}, Case{12, true, true}}) {
        Fixture f(c.kind);
        f.order.SetParam("BuySell", std::string_view(c.kind == 8 ? "B" : "S"));
        f.form.LoadFromOrder();
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(f.view.Checked(ids::kSell), c.sell);
        EXPECT_EQ(f.view.IsEnabled(ids::kBuy), c.sidesEnabled);
        EXPECT_EQ(f.view.IsEnabled(ids::kSell), c.sidesEnabled);
    }
}

TEST(StockOrderForm, SendIsEnabledOnlyWhenTheKindHasWhatItNeeds)
{
    struct Case {
        int kind;
        const char *quantity, *price, *sum, *stop;
        bool market;
        bool enabled;
    };
    const Case cases[] = {
        {0, "10", "100", "", "", false, true},    {0, "10", "", "", "", false, false},
        {0, "10", "", "", "", true, true},        {0, "", "100", "", "", false, false},
        {1, "", "", "500", "", false, true},      {1, "", "", "", "", false, false},
        {11, "", "", "500", "", false, true},     {7, "10", "100", "", "", false, false},
        {7, "10", "100", "", "99", false, true},  {12, "10", "5", "", "", false, true},
        {8, "10", "100", "", "99", false, false},  // the linked order is still empty
    };
    for (const Case& c : cases) {
        Fixture f(c.kind);
        f.form.LoadFromOrder();
        f.Choose();
        f.view.texts[ids::kQuantity] = c.quantity;
        f.view.texts[ids::kPrice] = c.price;
        f.view.texts[ids::kSum] = c.sum;
        f.view.texts[ids::kStopPrice] = c.stop;
        f.view.checks[ids::kMarket] = c.market;
        f.view.checks[ids::kLimit] = !c.market;
        f.form.UpdateControls();
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.quantity + "/" + c.price + "/" + c.sum + "/" + c.stop);
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), c.enabled);
        EXPECT_EQ(f.view.IsEnabled(ids::kPocket), c.enabled);
    }
    Fixture linked(8);
    linked.form.LoadFromOrder();
    linked.Choose();
    linked.view.texts = {{ids::kQuantity, "10"}, {ids::kPrice, "100"}, {ids::kStopPrice, "99"}};
    linked.form.LinkValues().volume = "10";
    linked.form.LinkValues().stopPrice = "120";
    linked.form.UpdateControls();
    EXPECT_TRUE(linked.view.IsEnabled(ids::kSend));
}

TEST(StockOrderForm, SavesTheParametersOfEachKind)
{
    struct Case {
        int kind;
        bool market;
        std::map<std::string, std::string> expect;
        std::vector<std::string> absent;
    };
    const Case cases[] = {
        {0,
         false,
         {{"BuySell", "B"}, {"Volume", "10"}, {"Price", "100.5"}, {"MarketLimit", "L"}, {"Sum", "10050"}},
         {}},
        {0, true, {{"Price", ""}, {"MarketLimit", "M"}}, {"Sum", "StopPrice"}},
        {1, false, {{"BuySell", "B"}, {"Volume", ""}, {"Sum", "5000"}, {"MarketLimit", "L"}}, {}},
        {11, false, {{"Sum", "5000"}}, {"Volume", "MarketLimit"}},
        {7, false, {{"StopCondition", "G"}, {"StopPrice", "99"}, {"StopDate", "20261231"}}, {"Link_Compare"}},
        {8, false, {{"BuySell", "S"}, {"Link_BuySell", "S"}, {"Link_Compare", "L"}, {"Link_Volume", "7"}}, {}},
        {9, false, {{"Link_Ext2", "1"}}, {"Link_BuySell2"}},
    };
    for (const Case& c : cases) {
        Fixture f(c.kind);
        f.order.SetParam("StopCondition", std::string_view("G"));
        f.order.SetParam("StopDate", std::string_view("20261231"));
        f.order.SetParam("Link_Volume", std::string_view("7"));
        f.form.LoadFromOrder();
        f.Choose();
        f.view.checks[ids::kMarket] = c.market;
        f.view.checks[ids::kLimit] = !c.market;
        f.view.texts[ids::kPrice] = "100.5";
        f.view.Type(f.form, ids::kQuantity, "10");
        if (c.kind == 1 || c.kind == 11) f.view.Type(f.form, ids::kSum, "5 000");
        f.view.texts[ids::kStopPrice] = "99";
        f.form.SaveToOrder();
        SCOPED_TRACE(c.kind);
        for (const auto& [name, value] : c.expect)
            EXPECT_EQ(f.order.GetParamValue(name), value) << name;
        for (const std::string& name : c.absent)
            EXPECT_FALSE(f.order.HasParam(name)) << name;
    }
}

TEST(StockOrderForm, MarketPriceIsNotShownForConfirmation)
{
    Fixture f;
    f.form.LoadFromOrder();
    f.Choose();
    f.view.checks[ids::kMarket] = true;
    f.view.texts[ids::kQuantity] = "10";
    f.form.SaveToOrder();
    const auto& shown = f.order.DisplayList();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Price"), 0);
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Volume"), 1);
    EXPECT_EQ(f.order.GetDescription(), W(" КУПИТЬ SBER Курс  Объем 10"));
}

TEST(StockOrderForm, KindsOfTheFormSwitchInPlaceOthersGoToTheWindow)
{
    Fixture f;
    f.form.LoadFromOrder();
    FakeCombo& kinds = f.view.combos[ids::kKind];
    kinds.Clear();
    kinds.AddItem("stop", 7);
    kinds.AddItem("other", 13);
    kinds.AddItem("noncompetitive", 11);
    kinds.selection = 0;
    f.form.OnCommand(ids::kKind);
    EXPECT_EQ(f.order.GetKind(), 7);
    EXPECT_TRUE(f.view.IsEnabled(ids::kStopPrice));
    EXPECT_TRUE(f.host.commands.empty());
    kinds.selection = 1;
    f.form.OnCommand(ids::kKind);
    kinds.selection = 2;
    f.form.OnCommand(ids::kKind);
    using P = std::pair<unsigned, unsigned>;
    EXPECT_EQ(f.host.commands, (std::vector<P>{{orders::kChangeKindCommand, 13 | orders::kKeepParamsFlag},
                                               {orders::kChangeKindCommand, 11 | orders::kKeepParamsFlag}}));
}

TEST(StockOrderForm, DestructionHandsTheValuesToTheNextFormUnlessTheWindowLetGo)
{
    Fixture f;
    f.form.LoadFromOrder();
    f.view.texts[ids::kQuantity] = "42";
    f.form.Destroy();
    EXPECT_EQ(f.order.GetParamValue("Volume"), "42");
    f.view.texts[ids::kQuantity] = "43";
    f.host.order = nullptr;
    f.form.Destroy();
    EXPECT_EQ(f.order.GetParamValue("Volume"), "42");
}

TEST(StockOrderForm, AWithdrawalPreparedElsewhereSendsItselfAtOnce)
{
    Fixture f;
    f.order.SetAction(orders::kActionWithdraw);
    f.form.LoadFromOrder();
    EXPECT_EQ(f.view.posted, (std::vector<unsigned>{ids::kSend}));
    EXPECT_EQ(f.view.Text(ids::kSend), W("СНЯТЬ"));
    Fixture g;
    g.form.LoadFromOrder();
    EXPECT_TRUE(g.view.posted.empty());
}

// A firm's staff member's order names a client code longer than the five
// characters the client code edit holds, as a new order and as a change: the
// edit shows none, never the code's first five, and stays open to the
// trader; the form names the code and sends nothing, nor puts it into the
// pocket, and the order keeps the code whole, through a refill too; once the
// trader types a code the order goes out with his.
TEST(StockOrderForm, AClientCodeTheEditCannotHoldIsNamedAndNeverCut)
{
    const std::string named = W("Значение \"MC0000100000\" не помещается в поле \"Клиент\" (5 знаков)");
    for (int action : {orders::kActionEnter, orders::kActionChange}) {
        SCOPED_TRACE(action);
        Fixture f;
        f.services.role = "FIRMA";
        f.view.limits[ids::kClientCode] = 5;
        f.order.SetAction(action);
        f.order.SetParam("OrderNum", std::string_view("123"));
        f.order.SetParam("SecurityKey", std::string_view("TQBRSBER        "));
        f.order.SetParam("FirmAccount", std::string_view("L01"));
        f.order.SetParam("Account", std::string_view("MC0000100000"));
        f.order.SetParam("BuySell", std::string_view("B"));
        f.order.SetParam("Price", std::string_view("100"));
        f.order.SetParam("Volume", std::string_view("10"));
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.texts[ids::kClientCode], "");
        EXPECT_EQ(f.view.problem, named);
        EXPECT_TRUE(f.view.IsEnabled(ids::kClientCode)) << "the trader cannot give a code";
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        EXPECT_FALSE(f.view.IsEnabled(ids::kPocket));
        EXPECT_NE(f.form.Send(), SendResult::Sent);
        EXPECT_FALSE(f.form.Pocket());
        EXPECT_TRUE(f.host.sent.empty());
        EXPECT_TRUE(f.host.pocket.empty());

        f.form.RefillLists();
        EXPECT_EQ(f.view.texts[ids::kClientCode], "");
        EXPECT_EQ(f.view.problem, named);
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("Account"), "MC0000100000");

        f.view.Type(f.form, ids::kClientCode, "MC001");
        EXPECT_EQ(f.view.problem, "");
        ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
        EXPECT_EQ(f.form.Send(), SendResult::Sent);
        ASSERT_EQ(f.host.sent.size(), 1u);
        EXPECT_NE(f.host.sent[0][2].find("MC001"), std::string::npos) << f.host.sent[0][2];
        EXPECT_EQ(f.host.sent[0][2].find("MC000/"), std::string::npos) << f.host.sent[0][2];
    }
}

// The deposit (kind 12) is the firm's own and has no client: the code a
// firm's staff member typed shows none while it is chosen and is his again
// back on a kind with a client.
TEST(StockOrderForm, TheClientCodeTypedComesBackAfterTheDeposit)
{
    Fixture f;
    f.services.role = "FIRMA";
    f.form.LoadFromOrder();
    f.view.Type(f.form, ids::kClientCode, "MC001");
    FakeCombo& kinds = f.view.combos[ids::kKind];
    kinds.Clear();
    kinds.AddItem("order", 0);
    kinds.AddItem("deposit", 12);
    kinds.selection = 1;
    f.form.OnCommand(ids::kKind);
    ASSERT_EQ(f.order.GetKind(), 12);
    EXPECT_EQ(f.view.Text(ids::kClientCode), "");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("Account"), "");
    kinds.selection = 0;
    f.form.OnCommand(ids::kKind);
    ASSERT_EQ(f.order.GetKind(), 0);
    EXPECT_EQ(f.view.Text(ids::kClientCode), "MC001");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("Account"), "MC001");
}

TEST(StockOrderForm, SendsALimitOrderAndWithdrawalFailureRestoresTheAction)
{
    Fixture f;
    f.order.SetParam("SecurityKey", std::string_view("TQBRSBER        "));
    f.order.SetParam("FirmAccount", std::string_view("L01"));
    f.order.SetParam("Account", std::string_view("C1"));
    f.form.LoadFromOrder();
    f.Choose();
    f.view.texts[ids::kPrice] = "100";
    f.view.Type(f.form, ids::kQuantity, "10");
    EXPECT_EQ(f.form.Send(), SendResult::Sent);
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.closes, 1);

    Fixture g;
    g.order.SetAction(orders::kActionChange);
    g.form.LoadFromOrder();
    g.host.loggedIn = false;
    ASSERT_NE(g.form.Withdraw(), SendResult::Sent);
    EXPECT_EQ(g.order.GetAction(), orders::kActionChange);
}

TEST(StockOrderForm, PocketKeepsACopy)
{
    Fixture f;
    f.order.SetParam("SecurityKey", std::string_view("TQBRSBER        "));
    f.form.LoadFromOrder();
    f.Choose();
    f.view.texts[ids::kPrice] = "100";
    f.view.texts[ids::kQuantity] = "10";
    EXPECT_TRUE(f.form.Pocket());
    ASSERT_EQ(f.host.pocket.size(), 1u);
    EXPECT_NE(f.host.pocket[0].find("SBER"), std::string::npos);
}

struct FastFixture {
    FakeOrderServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    FastOrderPresenter form{view, host};
    CTRow* row = nullptr;

    FastFixture(const char* bid, const char* offer)
    {
        orders::test::ListSberForC1(services, "10");
        host.order = &order;
        order.SetKind(2);
        order.SetLotSize(10);
        CTRowSet& securities =
            orders::test::MakeTable(services.serverTables, "SECURITIES", {{"ETC_BID"}, {"ETC_OFFER"}});
        row = &orders::test::AddRow(securities, "TQBRSBER        ", {{"ETC_BID", bid}, {"ETC_OFFER", offer}});
        order.SetParam("SecurityKey", std::string_view("TQBRSBER        "));
        order.SetParam("FirmAccount", std::string_view("L01"));
        order.SetParam("Account", std::string_view("C1"));
        order.SetParam("Volume", std::string_view("3"));
        form.LoadFromOrder();
        for (int id : {ids::kSecurity, ids::kFirmAccount, ids::kClient}) {
            FakeCombo& c = view.combos[id];
            if (c.items.empty()) c.AddItem("SBER", 0);
            c.selection = 0;
        }
        form.UpdateControls();
    }
};

TEST(FastOrderForm, ShowsTheValueOfTheQuantityAtTheBestPrices)
{
    FastFixture f("1 250.5", "1251");
    EXPECT_EQ(f.view.Text(ids::kBestBid), "1250.5");
    EXPECT_EQ(f.view.Text(ids::kBestOffer), "1251");
    EXPECT_EQ(f.view.Text(ids::kBidValue), "37515");  // 1250.5 x 3 lots x 10
    EXPECT_EQ(f.view.Text(ids::kOfferValue), "37530");
    EXPECT_EQ(f.form.ValueAtPrice("0.000000013"), "1");  // any part of a unit rounds up
    EXPECT_EQ(f.form.ValueAtPrice("123456789.01"), "3703703671");
    f.view.Type(f.form, ids::kQuantity, "");
    EXPECT_EQ(f.view.Text(ids::kBidValue), "0");
}

TEST(FastOrderForm, BestPriceButtonsNeedABestPrice)
{
    struct Case {
        const char *bid, *offer, *quantity;
        bool buyBest, sellBest, market;
    };
    // Each button needs the price it trades at: the buy the bid, the sell the offer.
    for (Case c : {Case{"100", "101", "3", true, true, true}, Case{"", "101", "3", false, true, true},
                   Case{"100", "", "3", true, false, true}, Case{"-", "101", "3", false, true, true},
                   Case{"100", "101", "", false, false, false}}) {
        FastFixture f(c.bid, c.offer);
        f.view.Type(f.form, ids::kQuantity, c.quantity);
        SCOPED_TRACE(std::string(c.bid) + "/" + c.offer + "/" + c.quantity);
        EXPECT_EQ(f.view.IsEnabled(ids::kBuyBest), c.buyBest);
        EXPECT_EQ(f.view.IsEnabled(ids::kSellBest), c.sellBest);
        EXPECT_EQ(f.view.IsEnabled(ids::kBuyMarket), c.market);
        EXPECT_EQ(f.view.IsEnabled(ids::kSellMarket), c.market);
    }
}

TEST(FastOrderForm, BuysAtTheBestBidSellsAtTheBestOfferAndFollowsTheTable)
{
    FastFixture f("100", "101");
    f.form.OnCommand(ids::kBuyBest);
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.order.GetParamValue("BuySell"), "B");
    EXPECT_EQ(f.order.GetParamValue("MarketLimit"), "L");
    EXPECT_EQ(f.order.GetParamValue("Price"), "100");
    EXPECT_EQ(f.order.GetParamValue("Sum"), "3 000");  // 3 lots of 10 at 100
    f.form.OnCommand(ids::kSellBest);
    ASSERT_EQ(f.host.sent.size(), 2u);
    EXPECT_EQ(f.order.GetParamValue("BuySell"), "S");
    EXPECT_EQ(f.order.GetParamValue("Price"), "101");
    EXPECT_EQ(f.order.GetParamValue("Sum"), "3 030");
    f.form.OnCommand(ids::kSellMarket);
    ASSERT_EQ(f.host.sent.size(), 3u);
    EXPECT_EQ(f.order.GetParamValue("MarketLimit"), "M");
    EXPECT_EQ(f.order.GetParamValue("Price"), "");
    // A change of the instrument's row reaches the form.
    f.row->SetTextByName("ETC_OFFER", "102");
    // A change of the instrument's row reaches the form only when the row carries its change mark.
    const bool marked = f.row->IsChanged();
    EXPECT_EQ(f.form.OnTableChanged(), marked);
    if (marked) {
        EXPECT_EQ(f.view.Text(ids::kBestOffer), "102");
    }
}

// The fast form shows no side, type or price: each button gives them. Until
// one does, the order keeps its own as they are (a kind switched away saves
// the form), never a purchase or a limit order read into a side it does not
// name, nor a price it never showed.
TEST(FastOrderForm, TheOrdersSideAndTypeStayItsOwnUntilAButtonGivesThem)
{
    for (auto [side, type] : {std::pair{"X", "M"}, {"S", "M"}, {"", ""}, {"S", "L"}}) {
        FastFixture f("100", "101");
        f.order.SetParam("BuySell", std::string_view(side));
        f.order.SetParam("MarketLimit", std::string_view(type));
        f.order.SetParam("Price", std::string_view("99.5"));
        f.form.LoadFromOrder();
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("BuySell"), side);
        EXPECT_EQ(f.order.GetParamValue("MarketLimit"), type);
        if (std::string_view(type) != "M") {
            EXPECT_EQ(f.order.GetParamValue("Price"), "99.5") << "the price the order holds";
        }
        f.form.OnCommand(ids::kBuyBest);
        EXPECT_EQ(f.order.GetParamValue("BuySell"), "B");
        EXPECT_EQ(f.order.GetParamValue("MarketLimit"), "L");
    }
}

// A form that follows the confirmation rule: its quantity edit.
class ConfirmingForm : public StockOrderPresenter {
public:
    using StockOrderPresenter::StockOrderPresenter;
    void OnTextChanged(int id) override
    {
        ConfirmationBecomesChange();
        StockOrderPresenter::OnTextChanged(id);
    }
    void LoadFromOrder() override
    {
        m_loading = true;
        StockOrderPresenter::LoadFromOrder();
        OnTextChanged(ids::kQuantity);  // a value written while loading
        m_loading = false;
    }
};

TEST(OrderFormRules, AnEditOfAnOrderUnderConfirmationMakesItAChange)
{
    FakeOrderServices services;
    COrderData order(services);
    order.SetAction(orders::kActionConfirm);
    FakeView view;
    FakeHost host;
    host.order = &order;
    ConfirmingForm form(view, host);
    form.LoadFromOrder();
    EXPECT_EQ(order.GetAction(), orders::kActionConfirm);
    view.Type(form, ids::kQuantity, "5");
    EXPECT_EQ(order.GetAction(), orders::kActionChange);
    EXPECT_FALSE(view.IsEnabled(ids::kKind));
}

// A linked-order panel over a stock form of the kind.
struct LinkFixture : Fixture {
    FakeView panelView;
    LinkPanelPresenter panel;

    explicit LinkFixture(int kind) : Fixture(kind), panel(panelView, form, kind) { Load(); }
    // The form and its panel show the order.
    void Load()
    {
        form.LoadFromOrder();
        Choose();
        view.texts[ids::kQuantity] = "10";
        view.texts[ids::kPrice] = "100";
        view.texts[ids::kStopPrice] = "99";
        form.UpdateControls();
        panel.LoadFromHost();
    }
    void Type(int id, const std::string& text)
    {
        panelView.texts[id] = text;
        panel.OnTextChanged(id);
    }
};

TEST(LinkPanels, EachKindHasItsCaption)
{
    EXPECT_EQ(LinkPanelPresenter::Caption(8), W("Связанная заявка"));
    EXPECT_EQ(LinkPanelPresenter::Caption(9), W("Заявки по исполнении"));
    EXPECT_EQ(LinkPanelPresenter::Caption(10), W("Плавающий стоп"));
    for (int kind : {0, 1, 7, 11, 12})
        EXPECT_FALSE(LinkPanelPresenter::HasPanel(kind)) << kind;
}

// Kind 8 sells; the linked order follows the form's side and takes the
// opposite of its stop condition.
TEST(LinkPanels, LinkedOrderFollowsTheFormsSideWithTheOppositeCondition)
{
    LinkFixture f(8);
    f.view.checks[ids::kStopGreater] = true;
    f.view.checks[ids::kStopLess] = false;
    f.form.OnCommand(ids::kStopGreater);
    f.panel.LoadFromHost();
    EXPECT_TRUE(f.panelView.Checked(ids::link::kSell));
    EXPECT_FALSE(f.panelView.Checked(ids::link::kBuy));
    EXPECT_TRUE(f.panelView.Checked(ids::link::kLess));
    EXPECT_FALSE(f.panelView.Checked(ids::link::kGreater));
    for (int id : {ids::link::kBuy, ids::link::kSell, ids::link::kGreater, ids::link::kLess})
        EXPECT_FALSE(f.panelView.IsEnabled(id)) << id;
    // The user flips the disabled radios in vain: the form's rule wins.
    f.panelView.checks[ids::link::kBuy] = true;
    f.panelView.checks[ids::link::kSell] = false;
    f.Type(ids::link::kVolume, "7");
    EXPECT_TRUE(f.panelView.Checked(ids::link::kSell));
    EXPECT_EQ(f.form.LinkValues().side, 1);
}

// Typing the linked order's values enables the form's send button.
TEST(LinkPanels, TypingInThePanelEnablesTheFormsSend)
{
    LinkFixture f(8);
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.Type(ids::link::kVolume, "7");
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.Type(ids::link::kStopPrice, "95");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("Link_Volume"), "7");
    EXPECT_EQ(f.order.GetParamValue("Link_StopPrice"), "95");
    EXPECT_EQ(f.order.GetParamValue("Link_BuySell"), "S");
}

// With the third order both linked orders sell, the second at ">=" and the
// third at "<=", whatever was chosen before.
TEST(LinkPanels, ThirdOrderForcesBothSidesToSell)
{
    struct Case {
        bool third;
        bool secondRadiosEnabled, thirdEditsEnabled;
    };
    for (Case c : {Case{true, false, true}, Case{false, true, false}}) {
        LinkFixture f(9);
        f.panelView.checks[ids::link::kBuy2] = true;
        f.panelView.checks[ids::link::kSell2] = false;
        f.panelView.checks[ids::link::kLess2] = true;
        f.panelView.checks[ids::link::kGreater2] = false;
        f.panelView.checks[ids::link::kThird] = c.third;
        f.panel.OnCommand(ids::link::kThird);
        SCOPED_TRACE(c.third);
        EXPECT_EQ(f.panelView.Checked(ids::link::kSell2), c.third);
        EXPECT_EQ(f.panelView.Checked(ids::link::kGreater2), c.third);
        if (c.third) {
            EXPECT_TRUE(f.panelView.Checked(ids::link::kSell3));
            EXPECT_TRUE(f.panelView.Checked(ids::link::kLess3));
        }
        for (int id : {ids::link::kBuy2, ids::link::kSell2, ids::link::kGreater2, ids::link::kLess2})
            EXPECT_EQ(f.panelView.IsEnabled(id), c.secondRadiosEnabled) << id;
        for (int id : {ids::link::kReference3, ids::link::kVolume3, ids::link::kStopPrice3})
            EXPECT_EQ(f.panelView.IsEnabled(id), c.thirdEditsEnabled) << id;
        f.Type(ids::link::kVolume2, "3");
        f.Type(ids::link::kStopPrice2, "101");
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), !c.third);  // the third order still lacks its values
        f.Type(ids::link::kVolume3, "2");
        f.Type(ids::link::kStopPrice3, "90");
        EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("Link_Ext2"), c.third ? "2" : "1");
    }
}

// A linked order's flag stored as the build refuses it (the second order's
// side or stop condition, whether there is a third order) checks none of its
// choices in the panel: the form names it as the build does, keeps it whole
// and sends nothing until the trader gives one there, which the order then
// carries.
TEST(LinkPanels, AStoredFlagTheBuildRefusesIsNamedUntilTheTraderGivesOne)
{
    namespace link = ids::link;
    struct Case {
        const char* param;
        const char* stored;
        std::vector<int> controls;
        int click;            // the choice the trader clicks
        const char* given;    // what the order carries then
        const char* refusal;  // UTF-8
    } cases[] = {
        {"Link_BuySell",
         "X",
         {link::kBuy2, link::kSell2},
         link::kBuy2,
         "B",
         "Недопустимое значение \"X\" в поле \"Заявка 2 - Операция\""},
        {"Link_Compare",
         "Q",
         {link::kGreater2, link::kLess2},
         link::kLess2,
         "L",
         "Недопустимое значение \"Q\" в поле \"Заявка 2 - Сравнение\""},
        {"Link_Ext2",
         "3",
         {link::kThird},
         link::kThird,
         "2",
         "Недопустимое значение \"3\" в поле \"Заявки по исполнении\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        LinkFixture f(9);
        f.order.SetParam(c.param, std::string_view(c.stored));
        // Every value of both linked orders typed, as the panel leaves them.
        const auto typeAll = [&f] {
            for (int id : {link::kVolume2, link::kVolume3})
                f.Type(id, "3");
            for (int id : {link::kStopPrice2, link::kStopPrice3})
                f.Type(id, "101");
        };
        f.Load();
        typeAll();
        for (int id : c.controls)
            EXPECT_FALSE(f.panelView.Checked(id)) << id;
        EXPECT_EQ(f.view.problem, W(c.refusal));
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue(c.param), c.stored) << "kept whole";
        // Shown again (a reload of the lists) it is still none, named.
        f.Load();
        typeAll();
        EXPECT_EQ(f.view.problem, W(c.refusal));
        // The trader's click reaches the form with the panel's next store.
        f.panelView.checks[c.click] = true;
        f.panel.OnCommand(c.click);
        f.Type(link::kVolume2, "4");
        EXPECT_EQ(f.view.problem, "");
        EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue(c.param), c.given);
    }
    // A side the kind forces is the kind's: a linked order's follows the form's.
    LinkFixture linked(8);
    linked.order.SetParam("Link_BuySell", std::string_view("X"));
    linked.Load();
    linked.Type(ids::link::kVolume, "7");
    linked.Type(ids::link::kStopPrice, "95");
    EXPECT_TRUE(linked.panelView.Checked(ids::link::kSell));
    EXPECT_EQ(linked.view.problem, "");
    linked.form.SaveToOrder();
    EXPECT_EQ(linked.order.GetParamValue("Link_BuySell"), "S");
}

// The trailing stop's step typed in the panel goes into the order.
TEST(LinkPanels, TrailingStepGoesIntoTheOrder)
{
    LinkFixture f(10);
    f.view.texts[ids::kStep] = "1";
    f.Type(ids::link::kStopPrice, "98");
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.Type(ids::link::kStep, "0.5");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.panel.Destroy();
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("Link_StopPrice"), "98");
    EXPECT_EQ(f.order.GetParamValue("StopPriceStep"), "0.5");
}

}  // namespace
}  // namespace kestra::orderforms

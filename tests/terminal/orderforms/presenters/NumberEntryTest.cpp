// Number entry in the order forms: each number edit takes what its field's
// notation allows, a value that is no such number (written from the order,
// a table row or the pocket) is named and keeps "ВВОД" disabled, a sum
// computed from a number no longer shown is cleared, and the stop date and
// activation time start at today and now.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/DerivativesOrderPresenters.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/FormDates.h"
#include "terminal/orderforms/presenters/LinkPanelPresenter.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::NumberNotation;
using orders::test::FakeOrderServices;
using test::FakeHost;
using test::FakeView;

// The lists as the user would have chosen them (the fake model lists nothing).
void ChooseLists(FakeView& view)
{
    for (int id : {ids::kSecurity, ids::kFirmAccount, ids::kClient}) {
        test::FakeCombo& c = view.combos[id];
        if (c.items.empty()) c.AddItem("SBER", 0);
        c.selection = 0;
    }
}

struct Stock {
    FakeOrderServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    StockOrderPresenter form{view, host};

    explicit Stock(int kind, std::initializer_list<std::pair<const char*, const char*>> params = {}, int decimals = 2)
    {
        host.order = &order;
        order.SetKind(kind);
        order.SetLotSize(10);
        order.SetDecimals(decimals);
        for (auto [n, v] : params)
            order.SetParam(n, std::string_view(v));
        // The pickers, as the form has them.
        view.dates.insert(ids::kStopDate);
        view.times.insert(ids::kActivationTime);
        form.LoadFromOrder();
        ChooseLists(view);
        form.UpdateControls();
    }
    bool Ready() const { return view.IsEnabled(ids::kSend) && view.IsEnabled(ids::kPocket); }
};

// The stock form's edits: prices take the instrument's decimals (at most nine
// digits in all, as the price field holds), lots are whole, the sum has two
// decimals only for an order by sum.
TEST(NumberEntry, StockFormEditsTakeTheirFieldsNotation)
{
    struct Case {
        int kind, decimals;
        NumberNotation price, sum;
    } cases[] = {
        {0, 2, {2, false, 9}, {0, false, 16}},
        {0, 0, {0, false, 9}, {0, false, 16}},
        {7, 4, {4, false, 9}, {0, false, 16}},
        {1, 2, {2, false, 9}, {2, false, 16}},
    };
    for (const Case& c : cases) {
        Stock t(c.kind, {}, c.decimals);
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(t.view.notations[ids::kPrice], c.price);
        EXPECT_EQ(t.view.notations[ids::kStopPrice], c.price);
        EXPECT_EQ(t.view.notations[ids::kStep], c.price);
        EXPECT_EQ(t.view.notations[ids::kSum], c.sum);
        EXPECT_EQ(t.view.notations[ids::kQuantity], NumberNotation{});
        EXPECT_EQ(t.view.notations[ids::kHidden], NumberNotation{});
    }
}

// The non-competitive order's sum is written with kopecks from interface
// 18 on: its edit takes them there, and a sum loaded with kopecks is shown
// whole, never cut to its roubles; before, such a sum is named, never cut.
TEST(NumberEntry, ANonCompetitiveSumKeepsItsKopecks)
{
    struct Case {
        const char* interface;
        NumberNotation sum;
        const char* problem;  // UTF-8
    } cases[] = {{"23.0.0.0", {2, false, 16}, ""},
                 {"18.0.0.0", {2, false, 16}, ""},
                 {"17.9.0.0", {0, false, 16}, "Недопустимое значение в поле \"Сумма\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.interface);
        Stock t(11, {{"Sum", "1 500.75"}});
        t.services.session["MicexInterface"] = c.interface;
        t.form.LoadFromOrder();
        ChooseLists(t.view);
        t.form.UpdateControls();
        EXPECT_EQ(t.view.notations[ids::kSum], c.sum);
        EXPECT_EQ(t.view.Text(ids::kSum), "1500.75");
        EXPECT_EQ(t.view.problem, W(c.problem));
        EXPECT_EQ(t.Ready(), !*c.problem);
        t.form.SaveToOrder();
        EXPECT_EQ(t.order.GetParamValue("Sum"), "1500.75");
    }
}

// A value the form shows as it came, but cannot send, is named; once the
// user puts a number there, the form can send.
TEST(NumberEntry, StockFormNamesTheFieldThatHoldsNoNumber)
{
    struct Case {
        int kind;
        const char *param, *value;
        int id;
        const char *caption, *fixed;
    } cases[] = {
        {0, "Price", "12.5x", ids::kPrice, "Цена", "12.5"},
        {0, "Price", "+12.5", ids::kPrice, "Цена", "12.5"},
        {0, "Price", "12.345", ids::kPrice, "Цена", "12.34"},
        {0, "Volume", "1O", ids::kQuantity, "Количество", "10"},
        {0, "Volume", "1.5", ids::kQuantity, "Количество", "1"},
        {12, "Volume", "-3", ids::kQuantity, "Лотов", "3"},
        {7, "StopPrice", "9,5,0", ids::kStopPrice, "Стоп-цена", "9.5"},
    };
    for (const Case& c : cases) {
        Stock t(c.kind, {{"Price", "12.5"}, {"Volume", "3"}, {"StopPrice", "12"}, {c.param, c.value}});
        SCOPED_TRACE(c.value);
        EXPECT_EQ(t.view.Text(c.id), c.value) << "shown as it came";
        EXPECT_FALSE(t.Ready());
        EXPECT_EQ(t.view.problem, WrongNumberText(W(c.caption)));
        t.view.Type(t.form, c.id, c.fixed);
        EXPECT_TRUE(t.Ready());
        EXPECT_EQ(t.view.problem, "");
    }
}

TEST(NumberEntry, AStaleSumIsClearedWhenItsQuantityOrPriceStopsBeingANumber)
{
    Stock t(0);
    t.view.Type(t.form, ids::kQuantity, "8");
    t.view.Type(t.form, ids::kPrice, "12.5");
    EXPECT_EQ(t.view.Text(ids::kSum), "1000");
    t.view.Type(t.form, ids::kPrice, "12.5x");
    EXPECT_EQ(t.view.Text(ids::kSum), "");
    EXPECT_FALSE(t.Ready());
    t.view.Type(t.form, ids::kPrice, "12.5");
    EXPECT_EQ(t.view.Text(ids::kSum), "1000");
    t.view.Type(t.form, ids::kQuantity, "8O");
    EXPECT_EQ(t.view.Text(ids::kSum), "");
}

// A linked order's values come from the order too; the panel's caption and
// the field name the wrong one.
TEST(NumberEntry, LinkedOrderValuesAreCheckedWithTheForm)
{
    Stock t(
        8, {{"Price", "12.5"}, {"Volume", "3"}, {"StopPrice", "12"}, {"Link_StopPrice", "13"}, {"Link_Volume", "2.5"}});
    EXPECT_FALSE(t.Ready());
    EXPECT_EQ(t.view.problem, WrongNumberText(W("Связанная заявка: Количество")));
    t.form.LinkValues().volume = "2";
    t.form.UpdateControls();
    EXPECT_TRUE(t.Ready());
}

// Each kind checks the link values its panel holds and sends, and names the
// one that is wrong by its panel, its order and its field; a value only
// another kind's panel holds (left in the order by a pocket text or an
// import) neither blocks the order nor is named.
TEST(NumberEntry, OnlyTheLinkValuesOfTheKindsPanelAreChecked)
{
    struct Case {
        int kind;
        std::vector<std::pair<const char*, const char*>> link;
        const char* problem;  // empty: ready
    } cases[] = {
        {8, {{"Link_Volume2", "1O"}, {"Link_StopPrice2", "12.5x"}, {"StopPriceStep", "+1"}}, ""},
        {8, {{"Link_StopPrice", "13.555"}}, "Связанная заявка: Стоп-цена"},
        {9, {{"Link_Ext2", "1"}, {"Link_Volume2", "1O"}, {"StopPriceStep", "+1"}}, ""},
        {9, {{"Link_Ext2", "1"}, {"Link_Volume", "2.5"}}, "Заявки по исполнении: Заявка 2 - Рыночная: Количество"},
        {9,
         {{"Link_Ext2", "2"}, {"Link_Volume2", "1O"}, {"Link_StopPrice2", "12"}},
         "Заявки по исполнении: Заявка 3 - Рыночная: Количество"},
        {9,
         {{"Link_Ext2", "2"}, {"Link_Volume2", "1"}, {"Link_StopPrice2", "12x"}},
         "Заявки по исполнении: Заявка 3 - Рыночная: Стоп-цена"},
        {10, {{"Link_Volume2", "1O"}, {"Link_StopPrice2", "x"}, {"StopPriceStep", "0.5"}}, ""},
        {10, {{"StopPriceStep", "0.5x"}}, "Плавающий стоп: Шаг"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.link.front().first + "=" + c.link.front().second);
        Stock t(c.kind, {{"Price", "12.5"},
                         {"Volume", "3"},
                         {"StopPrice", "12"},
                         {"PriceStep", "0.1"},
                         {"Link_StopPrice", "13"},
                         {"Link_Volume", "2"},
                         {"StopPriceStep", "0.5"}});
        for (auto [name, value] : c.link)
            t.order.SetParam(name, std::string_view(value));
        t.form.LoadFromOrder();
        ChooseLists(t.view);
        t.form.UpdateControls();
        const std::string problem = *c.problem ? WrongNumberText(W(c.problem)) : std::string();
        EXPECT_EQ(t.view.problem, problem);
        EXPECT_EQ(t.Ready(), problem.empty());
    }
}

TEST(NumberEntry, LinkPanelEditsTakeLotsAndTheInstrumentsDecimals)
{
    Stock t(9, {}, 3);
    FakeView panelView;
    LinkPanelPresenter panel(panelView, t.form, 9);
    panel.LoadFromHost();
    for (int id : {ids::link::kVolume2, ids::link::kVolume3})
        EXPECT_EQ(panelView.notations[id], NumberNotation{}) << id;
    for (int id : {ids::link::kStopPrice2, ids::link::kStopPrice3})
        EXPECT_EQ(panelView.notations[id], (NumberNotation{3, false, 9})) << id;
}

// A new stop order is valid until today unless it says otherwise; a stored
// date or time that the transaction's build refuses (one that does not
// exist, or one written short, which is never padded into another) is the
// order's still: the picker shows none, never today or now in its place, the
// form names it, and the order keeps it (nothing is sent until the trader
// gives one).
TEST(NumberEntry, StopDateStartsTodayAndTakesOnlyADateThatExists)
{
    struct Case {
        const char* stored;
        std::string shown;
        const char* problem;  // UTF-8; empty: none
    } cases[] = {{"", TodayText(), ""},
                 {"20261231", "20261231", ""},
                 {"202612", "", "Недопустимое значение \"202612\" в поле \"Действует по\""},
                 {"2026123", "", "Недопустимое значение \"2026123\" в поле \"Действует по\""},
                 {" 20261231", "", "Недопустимое значение \" 20261231\" в поле \"Действует по\""},
                 {"20261301", "", "Недопустимое значение \"20261301\" в поле \"Действует по\""},
                 {"31.12.25", "", "Недопустимое значение \"31.12.25\" в поле \"Действует по\""}};
    for (const Case& c : cases) {
        Stock t(7, {{"StopDate", c.stored}});
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(t.view.Text(ids::kStopDate), c.shown);
        if (*c.problem) {
            EXPECT_EQ(t.view.problem, W(c.problem));
            EXPECT_FALSE(t.Ready());
        }
        t.form.SaveToOrder();
        EXPECT_EQ(t.order.GetParamValue("StopDate"), *c.problem ? std::string(c.stored) : c.shown);
    }
}

// A stored flag the build refuses (a side, a price type, an execution
// condition, a stop condition) checks none of its choices: the form names it
// as the build does, never shows another choice in its place, keeps it whole
// through a reload of the lists, and sends nothing until the trader clicks
// one of its choices, which the order then carries.
TEST(NumberEntry, AStoredFlagTheBuildRefusesIsNamedUntilTheTraderGivesOne)
{
    struct Case {
        int kind;
        const char* param;
        const char* stored;
        std::vector<int> controls;
        int click;            // the choice the trader clicks
        const char* given;    // what the order carries then
        const char* refusal;  // UTF-8
    } cases[] = {
        {0,
         "BuySell",
         "X",
         {ids::kBuy, ids::kSell},
         ids::kSell,
         "S",
         "Недопустимое значение \"X\" в поле \"Операция\""},
        {0,
         "MarketLimit",
         "Q",
         {ids::kLimit, ids::kMarket},
         ids::kLimit,
         "L",
         "Недопустимое значение \"Q\" в поле \"Тип\""},
        {0,
         "ImmCancel",
         "Z",
         {ids::kFillOrKill, ids::kKillBalance},
         ids::kKillBalance,
         "W",
         "Недопустимое значение \"Z\" в поле \"Условие исполнения\""},
        {7,
         "StopCondition",
         "X",
         {ids::kStopGreater, ids::kStopLess},
         ids::kStopGreater,
         "G",
         "Недопустимое значение \"X\" в поле \"Стоп-сравнение\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        Stock t(c.kind, {{c.param, c.stored}, {"StopPrice", "99"}});
        t.view.Type(t.form, ids::kQuantity, "2");
        t.view.Type(t.form, ids::kPrice, "100");
        for (int id : c.controls)
            EXPECT_FALSE(t.view.Checked(id)) << id;
        EXPECT_EQ(t.view.problem, W(c.refusal));
        EXPECT_FALSE(t.Ready());
        EXPECT_FALSE(t.form.Pocket());
        t.form.RefillLists();
        // The fake's lists are filled by hand, as after the first load.
        ChooseLists(t.view);
        t.form.UpdateControls();
        EXPECT_EQ(t.order.GetParamValue(c.param), c.stored) << "kept whole";
        EXPECT_EQ(t.view.problem, W(c.refusal));
        for (int id : c.controls)
            EXPECT_TRUE(t.view.IsEnabled(id)) << "the trader cannot give one: " << id;
        t.view.checks[c.click] = true;
        t.form.OnUserCommand(c.click);
        EXPECT_EQ(t.view.problem, "");
        EXPECT_TRUE(t.Ready());
        t.form.SaveToOrder();
        EXPECT_EQ(t.order.GetParamValue(c.param), c.given);
    }
    // A side the kind forces is the kind's: a linked order sells.
    Stock linked(8, {{"BuySell", "X"}});
    EXPECT_TRUE(linked.view.Checked(ids::kSell));
    EXPECT_EQ(linked.view.problem.find(W("Операция")), std::string::npos) << linked.view.problem;
}

TEST(NumberEntry, ActivationTimeStartsNowOrAtTheStoredTime)
{
    // The build takes a time of day written "HHMMSS" or "HH:MM:SS"; a time
    // written short is none it takes, and the form pads it into none: it
    // names it, never the time now in its place.
    struct Case {
        const char* stored;
        const char* shown;    // null: the time now
        const char* problem;  // UTF-8; empty: none
    } cases[] = {{"103000", "103000", ""},
                 {"10:30:15", "103015", ""},
                 {"", nullptr, ""},
                 {"1030", "", "Недопустимое значение \"1030\" в поле \"Время активации\""},
                 {"10:3", "", "Недопустимое значение \"10:3\" в поле \"Время активации\""},
                 {"10305", "", "Недопустимое значение \"10305\" в поле \"Время активации\""},
                 {"2561", "", "Недопустимое значение \"2561\" в поле \"Время активации\""}};
    for (const Case& c : cases) {
        Stock t(0, {{"ActivationTime", c.stored}});
        t.services.role = "FIRMA";
        t.services.session["MicexInterface"] = "18.0.0.0";
        t.form.LoadFromOrder();
        SCOPED_TRACE(c.stored);
        const std::string shown = t.view.Text(ids::kActivationTime);
        if (c.shown)
            EXPECT_EQ(shown, c.shown);
        else
            EXPECT_EQ(shown.size(), 6u);
        EXPECT_EQ(t.view.problem, W(c.problem));
        t.form.SaveToOrder();
        if (*c.problem) {
            EXPECT_EQ(t.order.GetParamValue("ActivationTime"), c.stored) << "kept whole";
        }
    }
}

TEST(NumberEntry, FastFormSendsNothingForAQuantityThatIsNoNumberOfLots)
{
    FakeOrderServices services;
    orders::test::ListSberForC1(services);
    COrderData order(services);
    FakeView view;
    FakeHost host;
    host.order = &order;
    order.SetKind(2);
    CTRowSet& securities = orders::test::MakeTable(services.serverTables, "SECURITIES", {{"ETC_BID"}, {"ETC_OFFER"}});
    orders::test::AddRow(securities, "TQBRSBER        ", {{"ETC_BID", "100"}, {"ETC_OFFER", "101"}});
    order.SetParam("SecurityKey", std::string_view("TQBRSBER        "));
    order.SetParam("Volume", std::string_view("1.5"));
    FastOrderPresenter form(view, host);
    form.LoadFromOrder();
    ChooseLists(view);
    form.UpdateControls();
    EXPECT_EQ(view.notations[ids::kQuantity], NumberNotation{});
    for (int id : {ids::kBuyBest, ids::kSellBest, ids::kBuyMarket, ids::kSellMarket})
        EXPECT_FALSE(view.IsEnabled(id)) << id;
    EXPECT_EQ(view.problem, WrongNumberText(W("Количество")));
    view.Type(form, ids::kQuantity, "2");
    EXPECT_TRUE(view.IsEnabled(ids::kBuyBest));
    EXPECT_EQ(view.problem, "");
}

}  // namespace
}  // namespace kestra::orderforms

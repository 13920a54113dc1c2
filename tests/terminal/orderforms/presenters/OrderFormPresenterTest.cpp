// What the forms do the same way, through the stock-market and fast forms'
// presenters over the real order model: the focus when a form is shown, the
// test-order command taking the values on screen, Esc, and the validated
// mark sent at once only by the forms that do so.
#include <gtest/gtest.h>

#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;

template <class Presenter>
struct Form {
    orders::test::FakeOrderServices services;
    COrderData order{services};
    test::FakeView view;
    test::FakeHost host;
    Presenter form{view, host};

    explicit Form(int kind)
    {
        host.order = &order;
        order.SetKind(kind);
        order.SetDecimals(2);
    }
};

TEST(OrderFormCommon, TheFocusGoesToTheKindListOrTheFastFormsQuantity)
{
    Form<StockOrderPresenter> stock(0);
    stock.form.InitialUpdate();
    EXPECT_EQ(stock.view.focusSet, ids::kKind);
    Form<FastOrderPresenter> fast(2);
    fast.form.InitialUpdate();
    EXPECT_EQ(fast.view.focusSet, ids::kQuantity);
}

// The generator takes the order as the form shows it: what was typed since
// the last save, and a quantity of one when none was typed.
TEST(OrderFormCommon, TheTestOrderCommandTakesTheValuesOnScreen)
{
    struct Case {
        const char* typed;
        const char* volume;
    };
    for (const Case& c : {Case{"7", "7"}, Case{"", "1"}}) {
        SCOPED_TRACE(c.typed);
        Form<StockOrderPresenter> f(0);
        f.form.InitialUpdate();
        f.view.Type(f.form, ids::kQuantity, c.typed);
        f.view.Type(f.form, ids::kPrice, "101.5");
        f.view.texts[ids::kComment] = "LOAD";
        COrderData* order = f.form.PrepareTestOrders();
        ASSERT_EQ(order, &f.order);
        EXPECT_EQ(order->GetParamValue("Volume"), c.volume);
        EXPECT_EQ(order->GetParamValue("Price"), "101.5");
        EXPECT_EQ(order->GetParamValue("BrokerRef"), "LOAD");
    }
    // The fast form has no test-order command.
    Form<FastOrderPresenter> fast(2);
    fast.form.InitialUpdate();
    fast.view.Type(fast.form, ids::kQuantity, "3");
    EXPECT_EQ(fast.form.PrepareTestOrders(), nullptr);
    EXPECT_EQ(fast.order.GetParamValue("Volume"), "");
}

TEST(OrderFormCommon, EscClosesTheWindow)
{
    Form<StockOrderPresenter> f(0);
    f.form.InitialUpdate();
    f.form.OnCommand(static_cast<int>(ids::kCancelCommand));
    EXPECT_EQ(f.host.cancels, 1);
}

// A validated order opened in the stock form goes out as the form shows it,
// the window hidden for it; the fast form leaves the mark alone.
TEST(OrderFormCommon, OnlyAFormThatHandlesTheValidatedMarkSendsItAtOnce)
{
    Form<StockOrderPresenter> stock(0);
    stock.order.SetValidatedMark(true);
    stock.form.InitialUpdate();
    EXPECT_EQ(stock.host.hidden, 1);
    Form<FastOrderPresenter> fast(2);
    fast.order.SetValidatedMark(true);
    fast.form.InitialUpdate();
    EXPECT_EQ(fast.host.hidden, 0);
    EXPECT_TRUE(fast.host.sent.empty());
}

// The tariffs link keeps its caption; it is there only with an address,
// and a click opens that address.
TEST(OrderFormCommon, TheTariffsLinkOpensItsAddress)
{
    Form<StockOrderPresenter> none(0);
    none.form.InitialUpdate();
    EXPECT_FALSE(none.view.IsVisible(ids::kTariffs));

    Form<StockOrderPresenter> f(0);
    f.host.tariffsLink = "https://broker.example/tariffs";
    f.view.texts[ids::kTariffs] = "caption";
    f.form.InitialUpdate();
    EXPECT_TRUE(f.view.IsVisible(ids::kTariffs));
    EXPECT_EQ(f.view.texts[ids::kTariffs], "caption");
    f.form.OnCommand(ids::kTariffs);
    EXPECT_EQ(f.host.opened, std::vector<std::string>{"https://broker.example/tariffs"});
}

}  // namespace
}  // namespace kestra::orderforms

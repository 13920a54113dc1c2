// The derivatives-market forms' presenters over the real order model, with
// the market's instrument and account tables and its limit tables in fixtures.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/DerivativesOrderPresenters.h"
#include "tests/terminal/orderforms/presenters/DerivativesFormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::MakeTable;
namespace fo = ids::fo;

// Checks the derivatives order, address and limit presenters by acting on fake controls and
// reading back the controls, the order's parameters and what the host received. A test fills the
// reference tables and session here, gives an order its kind and starting parameters, then builds
// a presenter over the view and host and calls InitialUpdate before touching a control. Typed or
// chosen values reach the order at the latest through SaveToOrder, which writes into whichever
// order the host points at, so some tests swap that pointer to see exactly what a save adds. The
// security is traded in lots of 10 and the first account is SPB01, and many expected values rest
// on those two facts.
struct DerivativesData {
    orders::test::FakeOrderServices services;
    DerivativesData()
    {
        // The position limit form takes the order's Firm parameter from this session entry, so its
        // test expects the same FIRM01.
        services.session["MicexDerivativesFirmID"] = "FIRM01";
        CTRowSet& securities =
            MakeTable(services.referenceSets, std::string(orders::kDerivativesSecuritiesSet),
                      {{"etc_secboard", 4}, {"etc_seccode", 12}, {"etc_shortname"}, {"etc_lotsize"}, {"etc_decimals"}});
        // The row key is the board in 4 characters followed by the code padded with spaces to 12,
        // matching the widths of the two key columns: 16 characters in all.
        AddRow(securities, "FOBRSIZ4        ",
               {{"etc_secboard", "FOBR"},
                {"etc_seccode", "SIZ4"},
                {"etc_shortname", "Si-12.24"},
                {"etc_lotsize", "10"},
                {"etc_decimals", "2"}})
            .SetMark(1);
        CTRowSet& accounts = MakeTable(services.referenceSets, std::string(orders::kDerivativesAccountsSet),
                                       {{"fo_memberid"}, {"member_account"}, {"memberid"}, {"membername"}});
        // Both accounts belong to client C1. Their order matters: forms open on SPB01, and a test
        // that needs an account change picks index 1 for SPB02.
        AddRow(accounts, "", {{"fo_memberid", "C1"}, {"member_account", "SPB01"}}).SetMark(1);
        AddRow(accounts, "", {{"fo_memberid", "C1"}, {"member_account", "SPB02"}}).SetMark(1);
    }
};

// Holds one order with its controls and a running presenter. The services come from the base
// class, which is constructed before the members, so they exist and are filled by the time the
// order takes them.
template <class Presenter>
struct Form : DerivativesData {
    COrderData order{services};
    fakes::View view;
    fakes::Host host;
    // A pointer, because the presenter can be built only after the constructor body has set the
    // role, the order's kind and its parameters. Declared last, it is also destroyed first, before
    // the view and host it works on.
    std::unique_ptr<Presenter> form;
    explicit Form(int kind, std::initializer_list<std::pair<const char*, const char*>> params = {},
                  const char* role = "CLIEN")
    {
        // The role goes in before the presenter exists, since it decides which controls
        // InitialUpdate leaves enabled, such as the market maker box.
        services.role = role;
        host.order = &order;
        order.SetKind(kind);
        // Starting parameters are set before InitialUpdate, so the form opens on an order that
        // already holds them, as with a changed or handed-over order.
        for (auto [n, v] : params)
            order.SetParam(n, std::string_view(v));
        form = std::make_unique<Presenter>(view, host);
        form->InitialUpdate();
    }
    // The form's readiness is read from the Send button, the same sign the user gets.
    bool Ready() const { return view.IsEnabled(ids::kSend); }
};

// The result is text, not a number: the whole part is followed directly by two digits of fraction.
// So "7.5" becomes "7" and "50", "0.05" keeps its leading zero as "005", and an empty field gives
// just "00". A comma separates the fraction as well as a point does.
TEST(DerivativesAmounts, InHundredths)
{
    struct Case {
        const char* typed;
        const char* hundredths;
    };
    for (const Case& c : {Case{"7", "700"}, Case{"7.5", "750"}, Case{"7,25", "725"}, Case{"", "00"},
                          Case{"1234567.89", "123456789"}, Case{"0.05", "005"}})
        EXPECT_EQ(AmountInHundredths(c.typed), c.hundredths) << c.typed;
}

// One lot costs price x 10, and a change to one field recomputes another. The steps run on one
// form, because which field gives way depends on what was entered before.
TEST(DerivativesOrderForm, QuantityPriceAndSumFollowEachOtherWithTheLot)
{
    Form<DerivativesOrderPresenter> t(44);
    EXPECT_EQ(t.view.Text(fo::kLotSize), "10");
    t.view.Type(*t.form, ids::kSum, "1000");
    t.view.Type(*t.form, ids::kPrice, "12.5");
    EXPECT_EQ(t.view.Text(ids::kQuantity), "8") << "floor of 1000 / (12.5 x 10)";
    EXPECT_EQ(t.view.Text(ids::kPrice), "12.5") << "typing a price never changes it";
    // A typed quantity drives the sum: 7 x 12.5 x 10 = 875, replacing the 1000 typed earlier.
    t.view.Type(*t.form, ids::kQuantity, "7");
    EXPECT_EQ(t.view.Text(ids::kSum), "875");
    // Now the price moves the sum and not the quantity: 7 x 12.51 x 10 = 875.7. The sum is rounded
    // up, so that it still covers the order.
    t.view.Type(*t.form, ids::kPrice, "12.51");
    EXPECT_EQ(t.view.Text(ids::kSum), "876") << "ceil of 875.7";
    // A typed sum drives the quantity again: 2000 / 125.1 is about 15.99, and rounding down keeps
    // the order within the sum.
    t.view.Type(*t.form, ids::kSum, "2000");
    EXPECT_EQ(t.view.Text(ids::kQuantity), "15");
}

TEST(DerivativesOrderForm, ALimitOrderWritesNoStopOrLinkParameters)
{
    // The order starts with a stop price on purpose: the form must keep the stop controls disabled
    // even when the order holds such a value.
    Form<DerivativesOrderPresenter> t(44, {{"StopPrice", "5"}});
    for (int id : {fo::kStopPrice, fo::kStopGroup, fo::kStopDate, fo::kStep, fo::kLink, fo::kStopGreater})
        EXPECT_FALSE(t.view.IsEnabled(id)) << id;
    t.view.Type(*t.form, ids::kPrice, "12.5");
    t.view.Type(*t.form, ids::kQuantity, "8");
    ASSERT_TRUE(t.Ready());
    // The save goes into an empty order, because the first one already holds StopPrice and could
    // not show whether SaveToOrder wrote it.
    COrderData fresh(t.services);
    fresh.SetKind(44);
    fresh.SetParam("Account", std::string_view("C1"));
    t.host.order = &fresh;
    t.form->SaveToOrder();
    for (const char* absent : {"StopCondition", "StopPrice", "StopDate", "Link_BuySell", "Link_Volume"})
        EXPECT_FALSE(fresh.HasParam(absent)) << absent;
    // The sum as a whole-number column shows it.
    EXPECT_EQ(fresh.GetParamValue("Sum"), "1 000");
    EXPECT_EQ(fresh.GetParamValue("MarketLimit"), "L");
    // This reads the first order, not the fresh one: the default account was put into it when the
    // form opened, before the host was pointed elsewhere.
    EXPECT_EQ(t.order.GetParamValue("FirmAccount"), "SPB01");
    EXPECT_EQ(fresh.GetDescription(), W(" КУПИТЬ Si-12.24 Курс 12.5 Объем 8"));
    // The whole list is compared, so the position of each name and of the empty entries between
    // groups counts too.
    EXPECT_EQ(fresh.DisplayList(),
              (std::vector<std::string>{"AccountName", "FirmAccount", "SecurityName", "", "BuySell", "Volume", "Price",
                                        "Sum", "", "MarketLimit", "ImmCancel", "MMaker", "", "BrokerRef"}));

    // At market: the price is written but not listed, and no sum.
    t.view.Click(*t.form, ids::kMarket);
    // Limit is cleared by hand and the market command is run again, so that the presenter reads
    // the buttons once more after Limit is off.
    t.view.SetChecked(ids::kLimit, false);
    t.form->OnCommand(ids::kMarket);
    EXPECT_TRUE(t.Ready());
    // Another empty order is needed here, since the one saved as a limit order already has a Sum.
    COrderData market(t.services);
    market.SetKind(44);
    t.host.order = &market;
    t.form->SaveToOrder();
    EXPECT_TRUE(market.HasParam("Price"));
    EXPECT_FALSE(market.HasParam("Sum"));
    const auto& list = market.DisplayList();
    EXPECT_EQ(std::count(list.begin(), list.end(), "Price"), 0);
    EXPECT_EQ(market.GetParamValue("MarketLimit"), "M");
}

TEST(DerivativesOrderForm, OnlyFirmsAndBrokersMarkMarketMakerOrders)
{
    struct Case {
        const char* role;
        bool enabled;
    };
    // A mark the order holds (a market maker's order changed from its row)
    // is shown as it goes; only the firm's staff give or take one away.
    for (const Case& c : {Case{"FIRMA", true}, Case{"BROKR", true}, Case{"CLIEN", false}, Case{"SUBRK", false}}) {
        // The box starts checked from the order's "M" whatever the role, and the save below must
        // write the mark back even where the box is disabled. Otherwise a client changing such an
        // order would silently drop it.
        Form<DerivativesOrderPresenter> t(44, {{"MMaker", "M"}}, c.role);
        EXPECT_EQ(t.view.IsEnabled(fo::kMarketMaker), c.enabled) << c.role;
        EXPECT_TRUE(t.view.Checked(fo::kMarketMaker)) << c.role;
        t.form->SaveToOrder();
        EXPECT_EQ(t.order.GetParamValue("MMaker"), "M") << c.role;
        // A single space in MMaker counts as no mark, so the box opens unchecked.
        Form<DerivativesOrderPresenter> none(44, {{"MMaker", " "}}, c.role);
        EXPECT_FALSE(none.view.Checked(fo::kMarketMaker)) << c.role;
    }
}

// The form keeps in place only a stock kind whose text carries no field it
// lacks (the deposit); a plain order or one by sum (which carry a hidden
// quantity, an activation time), a stop kind and any other kind go to their
// own forms.
TEST(DerivativesOrderForm, TakesInPlaceOnlyTheStockKindsWhoseFieldsItShows)
{
    Form<DerivativesOrderPresenter> t(44);
    fakes::FakeCombo& kinds = t.view.combos[ids::kKind];
    // The kinds filled in by InitialUpdate are replaced so that positions are known. The second
    // value of an entry is the kind's number; Choose takes the position, so index 1 means kind 12.
    kinds.items = {{"a", 44}, {"b", 12}, {"c", 45}, {"d", 7}, {"e", 0}, {"f", 1}};
    t.view.Choose(*t.form, ids::kKind, 1);
    EXPECT_EQ(t.order.GetKind(), 12);
    // Kind 12 is set on the order directly, and the host is not asked to open another form.
    EXPECT_TRUE(t.host.commands.empty());
    for (int sel : {2, 3, 4, 5})
        t.view.Choose(*t.form, ids::kKind, sel);
    // An assertion that stops the test, as the lines below index four commands. They stand in the
    // order of the choices: positions 2 to 5 give kinds 45, 7, 0 and 1.
    ASSERT_EQ(t.host.commands.size(), 4u);
    // The command's value carries the kind's number combined with the keep-parameters flag, so a
    // form switch that lost the flag would fail here.
    EXPECT_EQ(t.host.commands[0].second, 45u | orders::kKeepParamsFlag);
    EXPECT_EQ(t.host.commands[1].second, 7u | orders::kKeepParamsFlag) << "stop kinds go to the stock form";
    EXPECT_EQ(t.host.commands[2].second, 0u | orders::kKeepParamsFlag) << "a hidden quantity goes to the stock form";
    EXPECT_EQ(t.host.commands[3].second, 1u | orders::kKeepParamsFlag) << "an activation goes to the stock form";
}

TEST(DerivativesAddressForm, AClientsPartnerIsItsOwnFirm)
{
    // The order names a partner and has volume and price, so the empty firm list is what keeps
    // Send disabled.
    Form<DerivativesAddressPresenter> none(45, {{"Partner", "X"}, {"Volume", "1"}, {"Price", "5"}}, "FIRMA");
    EXPECT_EQ(none.view.combos[fo::kPartner].Count(), 0);
    EXPECT_FALSE(none.Ready()) << "no firm list, no partner, no send";

    DerivativesData data;
    data.services.enumerations["FO_Firms"].SetEntry("TRADER100000", W("Своя фирма"));
    data.services.enumerations["FO_Firms"].SetEntry("OTHER0000001", "");
    // The order names OTHER0000001 in each case. For the client and sub-broker roles the box is
    // disabled and the save replaces that name with their own firm; the firm's staff keep it.
    for (auto [role, partner, enabled] :
         {std::tuple{"CLIEN", "TRADER100000", false}, std::tuple{"SUBRK", "TRADER100000", false},
          std::tuple{"FIRMA", "OTHER0000001", true}}) {
        data.services.role = role;
        COrderData order(data.services);
        order.SetKind(45);
        order.SetParam("Partner", std::string_view("OTHER0000001"));
        fakes::View view;
        fakes::Host host;
        host.order = &order;
        DerivativesAddressPresenter form(view, host);
        form.InitialUpdate();
        EXPECT_EQ(view.IsEnabled(fo::kPartner), enabled) << role;
        form.SaveToOrder();
        EXPECT_EQ(order.GetParamValue("Partner"), partner) << role;
    }
}

// A partner the order names that the firm list no longer has is none, and
// the order is sent to no other firm; a new order of a firm's staff starts on
// the list's first firm. A client's partner is its own firm, listed or not.
TEST(DerivativesAddressForm, APartnerNoLongerListedIsNoneNotAnotherFirm)
{
    DerivativesData data;
    data.services.enumerations["FO_Firms"].SetEntry("OTHER0000001", "");
    data.services.enumerations["FO_Firms"].SetEntry("TRADER100000", W("Своя фирма"));
    // A client deals with its own firm, the login's: TRADER1 is listed, TRADER9 not.
    for (auto [role, login, named, sent] :
         {std::tuple{"FIRMA", "TRADER1", "GONE00000001", ""}, std::tuple{"FIRMA", "TRADER1", "", "OTHER0000001"},
          std::tuple{"FIRMA", "TRADER1", "TRADER100000", "TRADER100000"},
          std::tuple{"CLIEN", "TRADER9", "OTHER0000001", "TRADER900000"},
          std::tuple{"CLIEN", "TRADER1", "OTHER0000001", "TRADER100000"}}) {
        data.services.role = role;
        // A client's firm code is the login filled with zeros to 12 characters: TRADER1 gives
        // TRADER100000 and TRADER9 gives TRADER900000.
        data.services.login = login;
        COrderData order(data.services);
        order.SetKind(45);
        order.SetParam("Partner", std::string_view(named));
        fakes::View view;
        fakes::Host host;
        host.order = &order;
        DerivativesAddressPresenter form(view, host);
        form.InitialUpdate();
        // The right side is true when the expected text is not empty. It holds for TRADER9 as
        // well, so the client's own firm is selected in the box although the firm list lacks it.
        EXPECT_EQ(view.combos[fo::kPartner].Selection() >= 0, *sent != 0) << role << " " << login << " " << named;
        form.SaveToOrder();
        EXPECT_EQ(order.GetParamValue("Partner"), sent) << role << " " << login << " " << named;
    }
}

TEST(DerivativesAddressForm, DescriptionHasNoExecutionPrefix)
{
    Form<DerivativesAddressPresenter> t(45, {{"OrderNum", "9"}, {"Price", "5"}, {"Volume", "2"}});
    // Executing keeps the plain description, even though the order has a number. The second save,
    // with the action set to change, puts that number in front as "№9".
    t.order.SetAction(orders::kActionExecute);
    t.form->SaveToOrder();
    EXPECT_EQ(t.order.GetDescription(), W("Фьючерсы - Адресная заявка КУПИТЬ Si-12.24 Курс 5 Объем 2"));
    t.order.SetAction(orders::kActionChange);
    t.form->SaveToOrder();
    EXPECT_EQ(t.order.GetDescription(), W("ИЗМЕНИТЬ №9: Фьючерсы - Адресная заявка КУПИТЬ Si-12.24 Курс 5 Объем 2"));
}

TEST(DerivativesLimitForms, PositionLimitSendsTheFirmWithoutShowingIt)
{
    Form<DerivativesPositionLimitPresenter> t(46, {{"LimitBuy", "5"}});
    // The limits the order holds (a change of kind hands them over) are shown.
    EXPECT_EQ(t.view.Text(fo::kLimitBuy), "5");
    // Only LimitBuy was given, so the other limit opens empty rather than as zero.
    EXPECT_EQ(t.view.Text(fo::kLimitSell), "");
    EXPECT_TRUE(t.view.Checked(fo::kPositionControl));
    EXPECT_TRUE(t.view.Checked(fo::kForceReduce));
    EXPECT_FALSE(t.view.IsEnabled(ids::kPocket));
    EXPECT_EQ(t.view.Text(ids::kAction), W("Ввод"));
    // SetText and SetChecked change the controls without telling the presenter, so the values
    // expected below show that SaveToOrder reads the controls itself.
    t.view.SetText(fo::kLimitBuy, "100");
    t.view.SetText(fo::kLimitSell, "50");
    t.view.SetChecked(fo::kForceReduce, false);
    t.form->SaveToOrder();
    EXPECT_EQ(t.order.GetParamValue("Firm"), "FIRM01");
    // Firm was written just above but must not appear here; comparing the exact list catches it if
    // it does.
    EXPECT_EQ(t.order.DisplayList(), (std::vector<std::string>{"FirmAccount", "SecurityName", "LimitBuy", "LimitSell",
                                                               "Control", "ForceReduce"}));
    // A cleared box is written as an explicit "N", not left out of the order.
    EXPECT_EQ(t.order.GetParamValue("ForceReduce"), "N");
    EXPECT_EQ(t.order.GetDescription(), W("Устанока лимита на позиции"));
}

TEST(DerivativesLimitForms, MoneyLimitShowsTheAccountsCurrentLimit)
{
    DerivativesData data;
    CTRowSet& limits = MakeTable(
        data.services.serverTables, "FO_PORTFLIMITS",
        {{"ETC_PORTFOLIOID"}, {"ETC_ACCOUNT"}, {"ETC_CBPLIMIT"}, {"ETC_CBPLCONTROLFLAG"}, {"ETC_VMCONTROLFLAG"}});
    // Only the second account has a limit row. The form opens on SPB01, which shows the defaults
    // for an account without one, and choosing SPB02 must then replace them.
    AddRow(limits, "1",
           {{"ETC_ACCOUNT", "SPB02"},
            {"ETC_CBPLIMIT", "2500.5"},
            {"ETC_CBPLCONTROLFLAG", "Y"},
            {"ETC_VMCONTROLFLAG", "N"}});
    COrderData order(data.services);
    order.SetKind(47);
    fakes::View view;
    fakes::Host host;
    host.order = &order;
    DerivativesMoneyLimitPresenter form(view, host);
    form.InitialUpdate();
    EXPECT_EQ(view.Text(ids::kFirmAccount), "SPB01");
    EXPECT_EQ(view.Text(fo::kMoneyLimit), "") << "no row: empty limit, control cleared, margin counted";
    EXPECT_FALSE(view.Checked(fo::kLimitControl));
    EXPECT_TRUE(view.Checked(fo::kCountMargin));
    EXPECT_TRUE(view.Checked(fo::kAbsoluteValue));
    // Choosing the account loads its row: the "Y" checks limit control and the "N" clears the
    // margin box, each the opposite of the state before.
    view.Choose(form, ids::kFirmAccount, 1);
    EXPECT_EQ(view.Text(fo::kMoneyLimit), "2500.5");
    EXPECT_TRUE(view.Checked(fo::kLimitControl));
    EXPECT_FALSE(view.Checked(fo::kCountMargin));
    // Send is pressed without a separate save, so the parameters checked below were written on the
    // way to the host.
    form.OnCommand(ids::kSend);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.sent[0][1], "SET_CBPLIMIT_TRDACC");
    // The limit 2500.5 in hundredths: "2500" followed by "50".
    EXPECT_EQ(order.GetParamValue("Amount"), "250050");
    // Fixed widths without separators: the account padded with spaces to 12 characters, the amount
    // padded with zeros to 16 digits, then four one-character flags.
    EXPECT_EQ(host.sent[0][2], "SPB02       " + std::string("0000000000250050") + "YNYY");
}

TEST(DerivativesLimitForms, DeclaredMarginListsDistinctAccountsAndTheirCurrencies)
{
    DerivativesData data;
    CTRowSet& cash = MakeTable(data.services.serverTables, "FO_DMCASH",
                               {{"ETC_DMACCOUNTID"},
                                {"ETC_CURRID"},
                                {"ETC_BANKACCOUNT"},
                                {"ETC_DMACCOUNTTYPE"},
                                {"ETC_DMCASH"},
                                {"ETC_DMCASHREQUESTED"}});
    // ZB comes first and appears twice, with USD before EUR. The lists below must therefore drop
    // the repeat and sort both accounts and currencies, not follow the rows.
    AddRow(cash, "1", {{"ETC_DMACCOUNTID", "ZB"}, {"ETC_CURRID", "USD"}, {"ETC_DMCASHREQUESTED", "10"}});
    AddRow(cash, "2", {{"ETC_DMACCOUNTID", "AA"}, {"ETC_CURRID", "SUR"}, {"ETC_DMCASHREQUESTED", "7.5"}});
    AddRow(cash, "3", {{"ETC_DMACCOUNTID", "ZB"}, {"ETC_CURRID", "EUR"}, {"ETC_DMCASHREQUESTED", "20"}});
    COrderData order(data.services);
    order.SetKind(48);
    fakes::View view;
    fakes::Host host;
    host.order = &order;
    DerivativesDMCashPresenter form(view, host);
    form.InitialUpdate();
    const fakes::FakeCombo& accounts = view.combos[fo::kDmAccount];
    ASSERT_EQ(accounts.items.size(), 2u);
    EXPECT_EQ(accounts.items[0].first, "AA");
    EXPECT_EQ(view.Text(fo::kDmRequested), "7.5");
    // Position 1 is ZB. Its currencies become EUR and USD, and EUR, now first, brings the
    // requested 20 from row 3.
    view.Choose(form, fo::kDmAccount, 1);
    const fakes::FakeCombo& currencies = view.combos[fo::kCurrency];
    ASSERT_EQ(currencies.items.size(), 2u);
    EXPECT_EQ(currencies.items[0].first, "EUR");
    EXPECT_EQ(view.Text(fo::kDmRequested), "20");
    form.SaveToOrder();
    // The save takes the requested amount shown, 20, and writes it in hundredths as "2000".
    EXPECT_EQ(order.GetParamValue("Amount"), "2000");
    EXPECT_EQ(order.GetParamValue("Curr"), "EUR");
    EXPECT_EQ(order.GetDescription(), W("Изменение ДМ заявленной"));

    // A reload keeps the account and the currency the trader chose, never the lists' first.
    form.RefillLists();
    EXPECT_EQ(view.Text(fo::kDmAccount), "ZB");
    EXPECT_EQ(view.Text(fo::kCurrency), "EUR");
    EXPECT_EQ(view.Text(fo::kDmRequested), "20");
    EXPECT_EQ(view.problem, "");
    // One that left is none, named, and nothing goes until the trader chooses.
    cash.DeleteRowByKey("1");
    cash.DeleteRowByKey("3");
    form.RefillLists();
    EXPECT_EQ(view.combos[fo::kDmAccount].selection, -1);
    EXPECT_EQ(view.problem, W("Счет ZB больше не доступен"));
    EXPECT_FALSE(view.IsEnabled(ids::kSend));
    // AA is the only account left, at position 0. The choice clears the message, enables Send and
    // fills in SUR, the one currency AA has.
    view.Choose(form, fo::kDmAccount, 0);
    EXPECT_EQ(view.problem, "");
    EXPECT_TRUE(view.IsEnabled(ids::kSend));
    EXPECT_EQ(view.Text(fo::kCurrency), "SUR");

    // Without the table the form stays empty and still sends.
    DerivativesData bare;
    COrderData empty(bare.services);
    empty.SetKind(48);
    fakes::View emptyView;
    // The host is shared with the first form and now points at the other order, so only the new
    // form is driven from here on.
    host.order = &empty;
    DerivativesDMCashPresenter emptyForm(emptyView, host);
    emptyForm.InitialUpdate();
    EXPECT_EQ(emptyView.combos[fo::kDmAccount].Count(), 0);
    EXPECT_TRUE(emptyView.IsEnabled(ids::kSend));
    emptyForm.SaveToOrder();
    // An empty requested amount is still written, as "00", the same result AmountInHundredths
    // gives for empty text.
    EXPECT_EQ(empty.GetParamValue("Amount"), "00");
}

// The declared-margin form reached by a change of kind that keeps the trade
// account of the kind before, one of the derivatives market's accounts,
// which the table of declared margins does not list: a new order starts
// from the table's first account and that account's first currency, and
// the account it carried is held for the way back; an order loaded names
// the account it holds and takes none in its place.
TEST(DerivativesLimitForms, DeclaredMarginStartsANewOrderFromTheFirstAccount)
{
    for (const bool loaded : {false, true}) {
        SCOPED_TRACE(loaded ? "loaded" : "new");
        // Both passes build their own tables and order, so the loaded flag is the only difference
        // between them.
        DerivativesData data;
        CTRowSet& cash = MakeTable(data.services.serverTables, "FO_DMCASH",
                                   {{"ETC_DMACCOUNTID"}, {"ETC_CURRID"}, {"ETC_DMCASHREQUESTED"}});
        AddRow(cash, "1", {{"ETC_DMACCOUNTID", "ZB"}, {"ETC_CURRID", "USD"}, {"ETC_DMCASHREQUESTED", "10"}});
        AddRow(cash, "2", {{"ETC_DMACCOUNTID", "AA"}, {"ETC_CURRID", "SUR"}, {"ETC_DMCASHREQUESTED", "7.5"}});
        // AA has two currencies, SUR in the earlier row and EUR here. The first one by sorting is
        // EUR, which is why the new order opens with 20 and not 7.5.
        AddRow(cash, "3", {{"ETC_DMACCOUNTID", "AA"}, {"ETC_CURRID", "EUR"}, {"ETC_DMCASHREQUESTED", "20"}});
        COrderData order(data.services);
        order.SetKind(48);
        order.SetParam("FirmAccount", std::string_view("SPB01"));
        order.SetLoaded(loaded);
        fakes::View view;
        fakes::Host host;
        host.order = &order;
        DerivativesDMCashPresenter form(view, host);
        // The account is marked as a kept choice only around InitialUpdate, which plays the change
        // of kind, and the mark is cleared right after it.
        order.KeepChoices({"FirmAccount"});
        form.InitialUpdate();
        order.KeepChoices({});
        if (!loaded) {
            EXPECT_EQ(view.Text(fo::kDmAccount), "AA");
            EXPECT_EQ(view.Text(fo::kCurrency), "EUR");
            EXPECT_EQ(view.Text(fo::kDmRequested), "20");
            EXPECT_EQ(view.problem, "");
            EXPECT_TRUE(view.IsEnabled(ids::kSend));
            // No save has run, so opening the form has already replaced SPB01 in the order itself.
            // The replaced account can then be had only through the held value checked next.
            EXPECT_EQ(order.GetParamValue("FirmAccount"), "AA");
            EXPECT_EQ(order.TakeHeldForTheWayBack("FirmAccount"), std::optional<std::string>("SPB01"));
        } else {
            EXPECT_EQ(view.combos[fo::kDmAccount].selection, -1);
            // This message differs from the one for an account that left during a reload: SPB01
            // was not in this form's table to begin with.
            EXPECT_EQ(view.problem, W("Счет SPB01 не торгуется в этом виде заявки"));
            EXPECT_FALSE(view.IsEnabled(ids::kSend));
            // Nothing was put in the account's place, so nothing is held for a return to the
            // earlier kind.
            EXPECT_EQ(order.TakeHeldForTheWayBack("FirmAccount"), std::nullopt);
        }
    }
}

}  // namespace
}  // namespace kestra::orderforms

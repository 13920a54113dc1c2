// The swap forms' presenter over the real order model, the instrument
// reference set and the open instruments table kept in row sets.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/SwapOrderPresenter.h"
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
namespace s = ids::swap;

class Confirmation : public ISwapConfirmation {
public:
    std::vector<std::vector<std::string>> shown;
    bool answer = true;
    bool ConfirmSwap(const std::string& c1, const std::string& l1, const std::string& c2,
                     const std::string& l2) override
    {
        shown.push_back({c1, l1, c2, l2});
        return answer;
    }
};

struct SwapFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    Confirmation confirm;
    SwapOrderPresenter form;

    explicit SwapFixture(bool addressed, const std::string& code = "USD000TODTOM", const char* base = "30.5")
        : form(view, host, confirm, addressed)
    {
        host.order = &order;
        order.SetKind(addressed ? 43 : 42);
        CTRowSet& securities = MakeTable(services.referenceSets, "securities",
                                         {{"etc_secboard"}, {"etc_seccode"}, {"etc_shortname"}, {"etc_lotsize"}});
        const std::string key = "CETS" + code;
        CTRow& row =
            AddRow(securities, key,
                   {{"etc_secboard", "CETS"}, {"etc_seccode", code}, {"etc_shortname", code}, {"etc_lotsize", "1000"}});
        row.SetDecimals(4);
        if (base) {
            CTRowSet& table = MakeTable(services.serverTables, "SECURITIES", {{"ETC_BASEPRICE"}, {"ETC_SETTLECODE"}});
            AddRow(table, key, {{"ETC_BASEPRICE", base}, {"ETC_SETTLECODE", "Y0"}});
        }
        CTRowSet& accounts =
            MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        AddRow(accounts, "C1L01", {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", "L01"}});
        order.SetParam("SecurityKey", key);
        services.enumerations["SettleCodes"].SetEntry("T0", "");
        services.enumerations["SettleCodes"].SetEntry("Y0", "");
        services.enumerations["Firms"].SetEntry("MC0001", "Partner");
        services.enumerations["Firms"].SetEntry("TRADER100000", "Own");
    }
};

TEST(SwapOrderForm, CurrenciesFromTheInstrumentCode)
{
    for (auto [code, first, second] : {std::tuple{"USD000TODTOM", "USD", "RUB"}, {"EURUSDTODTOM", "EUR", "USD"}}) {
        SwapFixture f(false, code);
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.Text(s::kCurrency1), first);
        EXPECT_EQ(f.view.Text(s::kFinalCurrency2), second);
    }
}

// One lot of 1000 at the base rate 30.5 and the swap price -0.0123, sold
// first and bought back: both parts, and the confirmation of both.
TEST(SwapOrderForm, AmountsOfBothPartsAndTheirConfirmation)
{
    SwapFixture f(false);
    f.host.submitFlag = true;
    f.form.InitialUpdate();
    f.view.Click(f.form, ids::kBuy, true, ids::kSell);  // "&Продать/Купить"
    f.view.Type(f.form, ids::kQuantity, "1");
    f.view.Type(f.form, ids::kPrice, "-0.0123");
    EXPECT_EQ(f.view.Text(s::kFirstAmount1), "-1 000");
    EXPECT_EQ(f.view.Text(s::kFirstAmount2), "30 500");
    EXPECT_EQ(f.view.Text(s::kSecondAmount1), "1 000");
    EXPECT_EQ(f.view.Text(s::kSecondAmount2), "-30 488");
    EXPECT_EQ(f.view.Text(s::kFinalRate), "30.4877");
    EXPECT_EQ(f.view.Text(s::kBaseRate), "30.5000");

    f.confirm.answer = false;
    f.form.OnCommand(ids::kSend);
    ASSERT_EQ(f.confirm.shown.size(), 1u);
    EXPECT_EQ(f.confirm.shown[0],
              (std::vector<std::string>{W("\"Первая часть\" :"), W("к ПРОДАЖЕ 1 000 USD за RUB по курсу 30.5000"),
                                        W("\"Вторая часть\" :"), W("к ПОКУПКЕ 1 000 USD за RUB по курсу 30.4877")}));
    EXPECT_TRUE(f.host.sent.empty()) << "a cancelled confirmation sends nothing";
    f.confirm.answer = true;
    f.form.OnCommand(ids::kSend);
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.host.sent[0][1], "ORDER");
    EXPECT_EQ(f.order.GetParamValue("BuySell"), "B");
    // A swap is a limit order: its kind's type goes.
    EXPECT_EQ(f.order.SentValue("MarketLimit"), "L");
}

// A quantity or a price the form's notation refuses (lots are whole, the
// price takes the instrument's four decimals) shows no amount of either part
// and no final rate, though the number read loosely would give them: the
// form shows no figure of a value its send refuses.
TEST(SwapOrderForm, AValueTheFormRefusesShowsNoAmount)
{
    for (const auto& [quantity, price] : {std::pair{"1.0", "-0.0123"}, {"1", "-0.01230"}}) {
        SCOPED_TRACE(std::string(quantity) + " at " + price);
        SwapFixture f(false);
        f.form.InitialUpdate();
        f.view.Click(f.form, ids::kBuy, true, ids::kSell);
        f.view.Type(f.form, ids::kQuantity, quantity);
        f.view.Type(f.form, ids::kPrice, price);
        for (int id : {s::kFirstAmount1, s::kFirstAmount2, s::kSecondAmount1, s::kSecondAmount2, s::kFinalRate})
            EXPECT_EQ(f.view.Text(id), "") << id;
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    }
}

TEST(SwapOrderForm, BuyFirstIsWrittenAsSell)
{
    SwapFixture f(false);
    f.form.InitialUpdate();
    f.view.Click(f.form, ids::kSell, true, ids::kBuy);  // "&Купить/Продать"
    f.view.Type(f.form, ids::kQuantity, "2");
    f.view.Type(f.form, ids::kPrice, "0.01");
    EXPECT_EQ(f.view.Text(s::kFirstAmount1), "2 000");
    f.form.OnCommand(ids::kSend);
    EXPECT_TRUE(f.confirm.shown.empty()) << "orders are not confirmed";
    ASSERT_EQ(f.host.sent.size(), 1u);
    EXPECT_EQ(f.order.GetParamValue("BuySell"), "S");
    EXPECT_EQ(f.order.GetDescription(), W(" КУПИТЬ/ПРОДАТЬ USD000TODTOM Курс 0.01 Объем 2"));
}

// A stored side the build refuses (the text of a table's cell the swaps'
// boards relabel, "К/П", that no pre-fill made a code) checks neither
// direction and shows no amount of either part: the form names it, keeps it
// whole and sends nothing until the trader clicks one.
TEST(SwapOrderForm, ASideTheBuildRefusesIsNamedUntilTheTraderClicksOne)
{
    for (bool addressed : {false, true}) {
        SCOPED_TRACE(addressed);
        SwapFixture f(addressed);
        f.order.SetParam("BuySell", std::string_view(W("К/П")));
        f.form.InitialUpdate();
        f.view.Type(f.form, ids::kQuantity, "2");
        f.view.Type(f.form, ids::kPrice, "0.01");
        EXPECT_FALSE(f.view.Checked(ids::kBuy));
        EXPECT_FALSE(f.view.Checked(ids::kSell));
        for (int id : {s::kFirstAmount1, s::kFirstAmount2, s::kSecondAmount1, s::kSecondAmount2})
            EXPECT_EQ(f.view.Text(id), "") << id;
        EXPECT_EQ(f.view.problem, W("Недопустимое значение \"К/П\" в поле \"Операция\""));
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        EXPECT_EQ(f.order.GetParamValue("BuySell"), W("К/П")) << "kept whole";
        f.view.checks[ids::kSell] = true;
        f.form.OnUserCommand(ids::kSell);
        EXPECT_EQ(f.view.problem, "");
        EXPECT_EQ(f.view.Text(s::kFirstAmount1), "2 000");
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("BuySell"), "S");
    }
}

// Below interface 24 the base rate of an addressed swap cannot be typed, and
// the confirmation quotes the instrument's base price.
TEST(SwapOrderForm, AddressedBaseRateFromInterface24)
{
    struct Case {
        const char* version;
        bool editable;
    } cases[] = {{"23.0.0.0", false}, {"24.0.0.0", true}};
    for (const Case& c : cases) {
        SwapFixture f(true);
        f.services.session["MicexInterface"] = c.version;
        f.order.SetParam("BasePrice", std::string_view("31"));
        f.host.submitFlag = true;
        f.confirm.answer = false;
        f.form.InitialUpdate();
        // Shown, not typed: the edit stays enabled but takes no typing.
        EXPECT_TRUE(f.view.IsEnabled(s::kBaseRate)) << c.version;
        EXPECT_EQ(f.view.IsReadOnly(s::kBaseRate), !c.editable) << c.version;
        EXPECT_EQ(f.view.Text(s::kBasePrice), "30.5");
        EXPECT_EQ(f.view.Text(s::kSettleCode), "Y0") << "the instrument's settlement code";
        f.view.texts[s::kBaseRate] = "";
        f.view.Click(f.form, ids::kSell, true, ids::kBuy);
        f.view.Type(f.form, ids::kQuantity, "1");
        f.form.OnCommand(ids::kSend);
        ASSERT_EQ(f.confirm.shown.size(), 1u);
        EXPECT_EQ(f.confirm.shown[0][1], W("к ПОКУПКЕ 1 000 USD за RUB по курсу 30.5"));
    }
}

// The price takes the instrument's decimals and a sign; the addressed form's
// typed base rate the instrument's decimals; the quantity whole lots. A
// price with more decimals than the instrument has keeps "ВВОД" disabled and
// is named.
TEST(SwapOrderForm, NumberEditsFollowTheInstrument)
{
    for (bool addressed : {false, true}) {
        SCOPED_TRACE(addressed);
        SwapFixture f(addressed);
        f.services.session["MicexInterface"] = "24.0.0.0";
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.notations[ids::kQuantity], (orders::NumberNotation{0, false, 0}));
        EXPECT_EQ(f.view.notations[ids::kPrice], (orders::NumberNotation{4, true, 0}));
        if (addressed) {
            EXPECT_EQ(f.view.notations[s::kBaseRate], (orders::NumberNotation{4, false, 0}));
            f.view.Pick(f.form, s::kSettleCode, 0);
        }
        f.view.Type(f.form, ids::kQuantity, "1");
        f.view.Type(f.form, ids::kPrice, "-0.0123");
        EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
        f.view.Type(f.form, ids::kPrice, "-0.01234");
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        EXPECT_EQ(f.view.problem, W("Недопустимое значение в поле \"Цена\""));
    }
}

// An edit of the match reference of an order under confirmation makes it a
// new entry; the quantity does not.
TEST(SwapOrderForm, MatchReferenceMakesAConfirmationAnEntry)
{
    SwapFixture f(true);
    f.order.SetAction(orders::kActionConfirm);
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kQuantity, "3");
    EXPECT_EQ(f.order.GetAction(), orders::kActionConfirm);
    f.view.Type(f.form, s::kMatchRef, "REF1");
    EXPECT_EQ(f.order.GetAction(), orders::kActionEnter);
}

// An addressed swap loaded from a row, the pocket or a file names its
// partner, or none: a firm the list no longer has, and none named, are none
// and named, never the list's first firm, and nothing is sent until the
// trader chooses one. A new swap starts on the first firm.
TEST(SwapOrderForm, ALoadedAddressedSwapTakesNoFirmItDoesNotName)
{
    struct Case {
        const char* partner;
        bool loaded;
        const char* shown;
        const char* problem;
    };
    for (const Case& c :
         {Case{"", true, "", "Партнер не выбран"}, Case{"MC0099", true, "", "Партнер MC0099 больше не доступен"},
          Case{"MC0001", true, "Partner (MC0001)", ""}, Case{"", false, "Partner (MC0001)", ""}}) {
        SCOPED_TRACE(std::string(c.partner) + (c.loaded ? " loaded" : " new"));
        SwapFixture f(true);
        f.services.role = "FIRMA";
        f.host.submitFlag = true;
        f.order.SetLoaded(c.loaded);
        f.order.SetParam("FirmAccount", std::string_view("L01"));
        f.order.SetParam("Partner", std::string_view(c.partner));
        f.form.InitialUpdate();
        f.view.Type(f.form, ids::kQuantity, "1");
        f.view.Type(f.form, ids::kPrice, "-0.0123");
        EXPECT_EQ(f.view.combos[s::kPartner].selection >= 0 ? f.view.Text(s::kPartner) : "", c.shown);
        EXPECT_EQ(f.view.problem, W(c.problem));
        if (!*c.problem) continue;
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        f.form.OnCommand(ids::kSend);
        EXPECT_TRUE(f.confirm.shown.empty() && f.host.sent.empty()) << "a swap went out to a firm nobody chose";
        f.view.Pick(f.form, s::kPartner, 0);
        EXPECT_EQ(f.view.problem, "");
        f.form.OnCommand(ids::kSend);
        ASSERT_EQ(f.host.sent.size(), 1u) << (f.host.messages.empty() ? "" : f.host.messages.back());
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("Partner"), "MC0001");
    }
}

TEST(SwapOrderForm, ClientsDealWithTheirOwnFirm)
{
    SwapFixture f(true);
    f.services.role = "CLIEN";
    f.services.login = "TRADER1";
    f.order.SetParam("Partner", std::string_view("MC0001"));
    f.form.InitialUpdate();
    EXPECT_FALSE(f.view.combos[s::kPartner].enabled);
    f.view.Type(f.form, ids::kQuantity, "1");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("Partner"), "TRADER100000");
    EXPECT_EQ(f.order.GetParamValue("SettleCode"), "Y0");
}

// An addressed swap's settlement code that the dictionary lacks is none of
// the list's, named and kept as the order's until the trader chooses one,
// never a blank sent or pocketed in its place.
TEST(SwapOrderForm, ASettlementCodeTheListLacksIsNamedUntilTheTraderChoosesOne)
{
    SwapFixture f(true, "USD000TODTOM", nullptr);
    f.order.SetParam("SettleCode", std::string_view("Z9"));
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kQuantity, "1");
    f.view.Type(f.form, ids::kPrice, "-0.0123");
    EXPECT_EQ(f.view.combos[s::kSettleCode].Selection(), -1);
    EXPECT_EQ(f.view.problem, W("Код расчетов Z9 больше не доступен"));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GoneKey("SettleCode"), "Z9") << "kept as the order's";
    f.view.Pick(f.form, s::kSettleCode, 1);
    EXPECT_EQ(f.view.problem, "");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("SettleCode"), "Y0");
}

}  // namespace
}  // namespace kestra::orderforms

// The REPO forms' presenters over the real order model, with the instrument
// and basket reference sets and the dictionaries kept in row sets.
#include <gtest/gtest.h>

#include <set>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/RepoOrderPresenters.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orderforms/presenters/RefusedStoredChoices.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::MakeTable;
using test::FakeHost;
using test::FakeView;
namespace r = ids::repo;

// Stands in for the controls that the fake view has no part in and keeps the last value given to
// each, so a test drives the form and then reads here what the presenter asked for.
class RepoControls : public IRepoFormControls {
public:
    // The starting values differ from what the tests expect (0, 30 or 365 for the spin, 9 and 2
    // for the rate rule), so a presenter that never makes the call fails the check.
    int spin = -1, digits = 0, decimals = -1;
    std::set<int> readOnly;
    // The casts to void give both branches one type: insert returns a pair and erase a count,
    // which the conditional operator could not join. Setting or clearing the same control twice
    // changes nothing.
    void SetReadOnly(int id, bool on) override { on ? (void)readOnly.insert(id) : (void)readOnly.erase(id); }
    void SetSpinPosition(int days) override { spin = days; }
    void SetRateRule(int d, int dec) override
    {
        digits = d;
        decimals = dec;
    }
};

// The order of the members matters: the order is built on the services, and the form on the view,
// the host and the controls, so each must be declared before its user. The form is left unopened,
// so a test can still change the services or the order before InitialUpdate reads them.
struct BasketFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    RepoControls controls;
    RepoBasketPresenter form{view, host, controls};

    explicit BasketFixture(const char* role = "FIRMA")
    {
        services.role = role;
        host.order = &order;
        order.SetKind(24);
        CTRowSet& securities = MakeTable(services.referenceSets, "securities",
                                         {{"etc_secboard"}, {"etc_seccode"}, {"etc_shortname"}, {"etc_lotsize"}});
        // The row's key is the board code followed by the security code, FBCB + GCOLLATERAL, and
        // the SecurityKey set on the order below must equal it. The two decimals set on this row
        // are the ones ParametersAndDescription expects in the rate rule.
        AddRow(securities, "FBCBGCOLLATERAL",
               {{"etc_secboard", "FBCB"},
                {"etc_seccode", "GCOLLATERAL"},
                {"etc_shortname", "GC Bonds"},
                {"etc_lotsize", "1"}})
            .SetDecimals(2);
        CTRowSet& baskets = MakeTable(services.referenceSets, "assetinfo", {{"etc_shortname"}});
        // The order of the two rows counts, because ParametersAndDescription picks the basket by
        // its index: entry 1 has to be GCEQ.
        AddRow(baskets, "GCSU", {{"etc_shortname", "Basket OFZ"}});
        AddRow(baskets, "GCEQ", {{"etc_shortname", "Basket shares"}});
        CTRowSet& accounts =
            MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        AddRow(accounts, "C1L01", {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", "L01"}});
        order.SetParam("SecurityKey", std::string_view("FBCBGCOLLATERAL"));
        // Fill picks both of these by index 0, so each list needs at least one entry. The
        // settlement code has an empty name and is still saved as B0.
        services.enumerations["SettleCodes"].SetEntry("B0", "");
        services.enumerations["Firms"].SetEntry("MC0002", "Partner bank");
    }

    // Everything chosen and typed that sending needs.
    void Fill()
    {
        // The form must open first, since the picks below go by index into lists that have to be
        // filled by then. No basket is picked, and sending is enabled without it.
        form.InitialUpdate();
        view.Pick(form, r::kPartner, 0);
        view.Pick(form, r::kSettleCode, 0);
        view.Type(form, r::kRepoValue, "1500000.50");
        view.Type(form, r::kRate, "7.25");
        view.Type(form, r::kTerm, "14");
    }
};

// Each role gets its own fixture with the same complete input, so a disabled button can only come
// from the role. The pocket button follows the same rule as the send button.
TEST(RepoBasketForm, OnlyAFirmUserMaySend)
{
    for (const char* role : {"FIRMA", "BROKR", "CLIEN"}) {
        BasketFixture f(role);
        f.Fill();
        // The role is made a std::string because comparing two const char* would compare
        // addresses, not text.
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), std::string(role) == "FIRMA") << role;
        EXPECT_EQ(f.view.IsEnabled(ids::kPocket), std::string(role) == "FIRMA") << role;
    }
}

// A new order names no partner: the first firm of the list is chosen; the
// order's own partner when it names one, and none when the list has it not.
TEST(RepoBasketForm, ThePartnerIsTheOrdersOrElseTheFirstFirm)
{
    // The first element is spelled std::pair to fix the element type for the bare braces after it.
    // MC0009 is in no list entry, so its case expects an empty field and not the first firm, which
    // only an empty partner falls back to.
    for (auto [partner, shown] :
         {std::pair{"", "Partner bank (MC0002)"}, {"MC0003", "Second bank (MC0003)"}, {"MC0009", ""}}) {
        BasketFixture f;
        f.services.enumerations["Firms"].SetEntry("MC0003", "Second bank");
        f.order.SetParam("Partner", std::string_view(partner));
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.Text(r::kPartner), shown) << partner;
    }
}

// Fill has already put in a valid amount, so typing over it also proves that the button is worked
// out again at each edit, not just when the form opens. Zero, a negative, text and an empty field
// all block sending; 0.01 is enough.
TEST(RepoBasketForm, SendingWantsAPositiveRepoAmount)
{
    for (auto [amount, ok] : {std::pair{"0", false}, {"abc", false}, {"-5", false}, {"", false}, {"0.01", true}}) {
        BasketFixture f;
        f.Fill();
        f.view.Type(f.form, r::kRepoValue, amount);
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), ok) << amount;
    }
}

// The typed term keeps its text; the spin and the day count stay within a year.
TEST(RepoBasketForm, TermAndItsSpin)
{
    BasketFixture f;
    f.Fill();
    f.view.Type(f.form, r::kTerm, "400");
    // The limit of 365 applies to the spin alone: 400 stays in the field and is what gets saved,
    // so the form does not quietly shorten a term the trader typed.
    EXPECT_EQ(f.controls.spin, 365);
    EXPECT_EQ(f.view.Text(r::kTerm), "400");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("Term"), "400");
    // The spin's step is the fall of its position: -1 is one day more.
    f.form.OnSpinStep(-1);
    // Once the spin is used its limits reach the text too: one day more than 400 or than 365 is
    // cut to 365. Below, 2 - 1 gives 1, then 1 - 5 = -4 is raised to 0, and 0 + 3 gives 3.
    EXPECT_EQ(f.view.Text(r::kTerm), "365");
    f.view.Type(f.form, r::kTerm, "2");
    f.form.OnSpinStep(1);
    EXPECT_EQ(f.view.Text(r::kTerm), "1");
    f.form.OnSpinStep(5);
    EXPECT_EQ(f.view.Text(r::kTerm), "0");
    EXPECT_EQ(f.controls.spin, 0);
    f.form.OnSpinStep(-3);
    EXPECT_EQ(f.view.Text(r::kTerm), "3");
}

TEST(RepoBasketForm, ParametersAndDescription)
{
    BasketFixture f;
    f.Fill();
    EXPECT_EQ(f.controls.digits, 9);
    EXPECT_EQ(f.controls.decimals, 2) << "the rate takes the instrument's decimals";
    // On this form the captions run opposite to the control names: kBuy reads "sell" and kSell
    // "buy". The order is still saved with side B and described as a purchase, so the caption must
    // not be used to tell the side.
    EXPECT_EQ(f.view.Text(ids::kBuy), W("Продать"));
    EXPECT_EQ(f.view.Text(ids::kSell), W("Купить"));
    f.view.Pick(f.form, r::kBasket, 1);
    // Read before any save: picking a basket writes it to the order at once, while the fields
    // below are checked after SaveToOrder.
    EXPECT_EQ(f.order.GetParamValue("LSecCode"), "GCEQ");
    f.view.Type(f.form, r::kMatchRef, "REF1");
    f.view.Type(f.form, ids::kComment, "note");
    f.form.SaveToOrder();
    // BuySell is B though no direction was clicked, so a new order starts as a purchase. The
    // amount is kept exactly as typed, with its trailing zero.
    const std::vector<std::pair<const char*, const char*>> expected{
        {"Partner", "MC0002"}, {"BuySell", "B"},     {"RepoOrderValue", "1500000.50"},
        {"Rate", "7.25"},      {"Term", "14"},       {"SettleCode", "B0"},
        {"MatchRef", "REF1"},  {"BrokerRef", "note"}};
    for (auto [name, value] : expected)
        EXPECT_EQ(f.order.GetParamValue(name), value) << name;
    EXPECT_EQ(f.order.GetParamValue("PartnerDesc"), "Partner bank");
    EXPECT_EQ(f.order.GetDescription(), W("Адресная заявка РЕПО с корзиной КУПИТЬ GC Bonds Сумма РЕПО 1500000.50"));

    // The description is rebuilt at every save from the order's action. A change puts the order
    // number before the full text; a withdrawal keeps the number but drops the instrument and the
    // amount.
    f.order.SetAction(orders::kActionChange);
    f.order.SetParam("OrderNum", std::string_view("77"));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetDescription(),
              W("ИЗМЕНИТЬ №77: Адресная заявка РЕПО с корзиной КУПИТЬ GC Bonds Сумма РЕПО 1500000.50"));
    f.order.SetAction(orders::kActionWithdraw);
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetDescription(), W("СНЯТЬ Адресная заявка РЕПО с корзиной №77"));
}

TEST(RepoBasketForm, CounterpartyCaptionsAndWithdrawalAtOnce)
{
    BasketFixture f;
    // Set before the form opens, because the captions are checked straight after InitialUpdate.
    f.services.replaceCpBs = true;
    f.order.SetAction(orders::kActionWithdraw);
    f.order.SetParam("OrderNum", std::string_view("12"));
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Text(ids::kBuy), W("Продать/Купить"));
    EXPECT_EQ(f.view.Text(ids::kSell), W("Купить/Продать"));
    // Opening a withdrawal posts the send command exactly once, with no click and with nothing
    // filled in, so the checks that hold back a new order must not stop it.
    EXPECT_EQ(f.view.posted, std::vector<unsigned>{ids::kSend});
}

// An edit of an order under confirmation turns it into a change.
TEST(RepoBasketForm, EditingAConfirmationMakesAChange)
{
    BasketFixture f;
    f.order.SetAction(orders::kActionConfirm);
    f.order.SetParam("Term", std::string_view("30"));
    f.form.InitialUpdate();
    // Opening the form puts stored values such as the term into the controls. If that counted as
    // an edit, a confirmation would become a change merely by being looked at.
    EXPECT_EQ(f.order.GetAction(), orders::kActionConfirm) << "loading is no edit";
    EXPECT_EQ(f.controls.spin, 30);
    f.view.Type(f.form, r::kRate, "8");
    EXPECT_EQ(f.order.GetAction(), orders::kActionChange);
}

// Built like the basket fixture, with the same need for the members' order. The default role is
// CLIEN, which may send from this form though not from the basket one.
struct CcpFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    RepoControls controls;
    RepoCcpPresenter form{view, host, controls};

    // The base price and the lot are passed as text and go into the reference row unchanged, so a
    // case can try a zero or a price with three decimals.
    explicit CcpFixture(const char* basePrice = "10.125", const char* lot = "1", const char* role = "CLIEN")
    {
        services.role = role;
        host.order = &order;
        order.SetKind(22);
        CTRowSet& securities =
            MakeTable(services.referenceSets, "securities",
                      {{"etc_secboard"}, {"etc_seccode"}, {"etc_shortname"}, {"etc_lotsize"}, {"baseprice"}});
        AddRow(securities, "EQRPSU26",
               {{"etc_secboard", "EQRP"},
                {"etc_seccode", "SU26"},
                {"etc_shortname", "OFZ26"},
                {"etc_lotsize", lot},
                {"baseprice", basePrice}})
            .SetDecimals(2);
        CTRowSet& accounts =
            MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        AddRow(accounts, "C1L01", {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", "L01"}});
        order.SetParam("SecurityKey", std::string_view("EQRPSU26"));
    }
};

// The estimates from the lot and the base price, as the form shows them.
TEST(RepoCcpForm, EstimatesFromLotAndBasePrice)
{
    // A quantity gives a sum of quantity x lot x price: 2 x 1 x 10.125 = 20.25. A sum gives a
    // quantity cut down to a whole number: 1000 / 300 becomes 3, and 2999.99 / (10 x 300) becomes
    // 0, not 1. The case of 1.005 guards the rounding: as a double it lies just under the half, so
    // plain formatting would give 1.00 where 1.01 is expected. A base price of 0 or a quantity of
    // 0 leaves the estimate empty, without even the tilde.
    struct Case {
        const char* base;
        const char* lot;
        int typed;
        const char* text;
        const char* estimate;
    } cases[] = {
        {"10.125", "1", ids::kQuantity, "2", "~20.25"},
        {"300", "1", ids::kSum, "1000", "~3"},
        {"300", "10", ids::kSum, "2999.99", "~0"},
        {"0", "1", ids::kQuantity, "2", ""},
        {"0", "1", ids::kSum, "100", ""},
        {"1.005", "1", ids::kQuantity, "1", "~1.01"},
        {"10.125", "1", ids::kQuantity, "0", ""},
    };
    for (const Case& c : cases) {
        CcpFixture f(c.base, c.lot);
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.Text(ids::repo::kLot), c.lot);
        EXPECT_EQ(f.view.Text(ids::repo::kBasePrice), c.base);
        f.view.Type(f.form, c.typed, c.text);
        // The estimate appears in the field that was not typed into.
        const int other = c.typed == ids::kQuantity ? ids::kSum : ids::kQuantity;
        EXPECT_EQ(f.view.Text(other), c.estimate) << c.base << " " << c.text;
    }
}

TEST(RepoCcpForm, TheValueTypedLastIsSentAndTheOtherIsReadOnly)
{
    CcpFixture f("300");
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kSum, "1000");
    // The locked quantity holds only an estimate, here ~3 from 1000 / 300, so it must not be taken
    // for something the trader entered.
    EXPECT_TRUE(f.controls.readOnly.count(ids::kQuantity));
    EXPECT_FALSE(f.controls.readOnly.count(ids::kSum));
    f.view.Type(f.form, ids::repo::kRate, "6.5");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    // Entry type V goes with the sum as typed. The description still speaks of a volume and shows
    // the estimate with its tilde.
    EXPECT_EQ(f.order.GetParamValue("ValueEntryType"), "V");
    EXPECT_EQ(f.order.GetParamValue("Sum"), "1000");
    EXPECT_EQ(f.order.GetDescription(), W("Заявка РЕПО с ЦК КУПИТЬ OFZ26 Ставка 6.5 Объем ~3"));
    // Emptying the leading field is the way to change over: it unlocks the other one, and the next
    // save then turns the entry type from V to Q.
    f.view.Type(f.form, ids::kSum, "");
    EXPECT_FALSE(f.controls.readOnly.count(ids::kQuantity)) << "an empty sum frees the quantity";
    f.view.Type(f.form, ids::kQuantity, "4");
    EXPECT_TRUE(f.controls.readOnly.count(ids::kSum));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("ValueEntryType"), "Q");
    EXPECT_EQ(f.order.GetParamValue("Volume"), "4");
}

// A stored entry type the build refuses (neither "Q" nor "V") is neither
// edit's: the form names it as the build does, keeps it whole, and sends
// nothing until the trader types the quantity or the sum, which then leads.
TEST(RepoCcpForm, AnEntryTypeTheBuildRefusesIsNamedUntilTheTraderTypesAnAmount)
{
    for (auto [typed, given] : {std::pair{ids::kQuantity, "Q"}, {ids::kSum, "V"}}) {
        CcpFixture f("300");
        // The rate is typed while the form is being opened, so the amount is the one thing left to
        // give. The button enabled after it then shows that typing 1000 both settled the entry
        // type and completed the order.
        test::ExpectStoredEntryTypeNamedUntilTyped(
            f, "2",
            [&] {
                f.form.InitialUpdate();
                f.view.Type(f.form, ids::repo::kRate, "6.5");
            },
            typed, "1000", given);
    }
}

// A market order takes no rate and no execution condition.
TEST(RepoCcpForm, MarketOrderNeedsNoRate)
{
    CcpFixture f;
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kQuantity, "2");
    f.view.Type(f.form, ids::repo::kRate, "-");
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend)) << "a lone minus is no rate";
    // Choosing immediate execution switches off the kill-balance box while the order is still a
    // limit one, so the check after the market click is not the first reason for it to be
    // disabled.
    f.view.Click(f.form, ids::repo::kImmediate);
    EXPECT_FALSE(f.view.IsEnabled(ids::repo::kKillBalance));
    f.view.Click(f.form, ids::repo::kMarket, true, ids::repo::kLimit);
    // The lone minus that blocked sending is cleared along with the field, which leaves the
    // quantity as enough to send.
    EXPECT_EQ(f.view.Text(ids::repo::kRate), "");
    EXPECT_FALSE(f.view.IsEnabled(ids::repo::kRate));
    EXPECT_FALSE(f.view.IsEnabled(ids::repo::kImmediate));
    EXPECT_FALSE(f.view.IsEnabled(ids::repo::kKillBalance));
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("MarketLimit"), "M");
    // Immediate execution was clicked earlier, yet N is saved: a condition chosen before the
    // switch to a market order must not travel with it.
    EXPECT_EQ(f.order.GetParamValue("ImmCancel"), "N");
}

// Both conditions must hold, a role of FIRMA or BROKR and a market of 0; the last case has the
// right role and fails on the market alone.
TEST(RepoCcpForm, MarketMakerMarkByRoleAndMarket)
{
    struct Case {
        const char* role;
        const char* market;
        bool enabled;
    } cases[] = {{"FIRMA", "0", true}, {"BROKR", "0", true}, {"CLIEN", "0", false}, {"FIRMA", "2", false}};
    for (const Case& c : cases) {
        CcpFixture f("10", "1", c.role);
        f.services.session["MicexMarket"] = c.market;
        // The order carries the mark in every case, so an unchecked box shows that a stored mark
        // is not displayed to a user who may not set it.
        f.order.SetParam("MMaker", std::string_view("M"));
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.IsEnabled(ids::repo::kMarketMaker), c.enabled) << c.role << c.market;
        EXPECT_EQ(f.view.Checked(ids::repo::kMarketMaker), c.enabled) << c.role << c.market;
    }
}

// A side the build refuses, as the text of a table's cell that no pre-fill
// made a code ("К/П"), checks neither direction: the form names it as the
// build does and sends nothing until the trader clicks one, never a purchase
// in its place; the order keeps it whole meanwhile.
TEST(RepoCcpForm, ASideTheBuildRefusesIsNamedUntilTheTraderClicksOne)
{
    for (const char* stored : {"К/П", "П/К", "X"}) {
        CcpFixture f("300");
        // Quantity and rate are filled in first, so the side is all that holds sending back, and
        // the last lambda can expect the button to be enabled as soon as a sale is clicked.
        test::ExpectStoredSideNamedUntilClicked(
            f, stored,
            [&] {
                f.form.InitialUpdate();
                f.view.Type(f.form, ids::kQuantity, "2");
                f.view.Type(f.form, ids::repo::kRate, "6.5");
            },
            [&] { EXPECT_TRUE(f.view.IsEnabled(ids::kSend)); });
    }
    // The codes themselves.
    for (auto [stored, sell] : {std::pair{"S", true}, {"B", false}, {"", false}}) {
        CcpFixture f;
        f.order.SetParam("BuySell", std::string_view(stored));
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.Checked(ids::kSell), sell) << stored;
        EXPECT_EQ(f.view.Checked(ids::kBuy), !sell) << stored;
        EXPECT_EQ(f.view.problem, "") << stored;
    }
}

}  // namespace
}  // namespace kestra::orderforms

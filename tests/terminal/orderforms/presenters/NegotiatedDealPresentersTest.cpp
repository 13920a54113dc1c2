// The REPO-M and negotiated-deal forms' presenters over the real order model:
// which two of three REPO values were entered, when a deal may be sent, and
// how quantity, price and sum follow each other through the lot's value.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/NegotiatedDealPresenters.h"
#include "terminal/orders/Transactions.h"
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
namespace d = ids::deal;

// Stands in for the form's window controls: it records what the presenter sets and answers its
// question from a field, so a test can read the effects without a window.
class DealControls : public IDealFormControls {
public:
    // Days last given to the spin; -1 marks that the presenter has not set it yet.
    int spin = -1;
    // Keyed by control id; a later rule for the same id replaces the earlier one.
    std::map<int, std::pair<int, int>> rules;  // digits, decimals
    std::vector<std::string> asked;
    // The reply AskToGoOn gives. It is true by default, so a test of the refusing path must set it
    // to false before the command.
    bool answer = true;
    void SetSpinPosition(int days) override { spin = days; }
    void SetNumberRule(int id, int digits, int decimals, bool) override { rules[id] = {digits, decimals}; }
    bool AskToGoOn(const std::string& text, const std::string&) override
    {
        // The text is recorded before answering, so a refused question counts in the list as well.
        asked.push_back(text);
        return answer;
    }
};

// Every board takes every kind; instruments of the second market are of the
// negotiated-deal class.
class DealServices : public test::AllBoardsServices {
public:
    int InstrumentClass(const CTRow&) const override { return 3; }
};

// The order model, the fakes and the reference data both forms run on. Member order matters: the
// order is built over services, so services must be declared before it, and the derived fixtures
// add their presenter last, so it is built after everything it refers to and destroyed first.
struct DealFixture {
    DealServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    DealControls controls;

    DealFixture(int kind, const char* role, const char* board = "PSRP", const char* lot = "1")
    {
        services.role = role;
        // The host only points to the order, which the fixture owns and which is declared before
        // the host, so it outlives it.
        host.order = &order;
        order.SetKind(kind);
        CTRowSet& securities =
            MakeTable(services.referenceSets, "securities",
                      {{"etc_secboard"}, {"etc_seccode"}, {"etc_shortname"}, {"etc_lotsize"}, {"facevalue"}});
        // The row key is the board followed by the instrument code, so the default board gives
        // "PSRPSU26". The order's SecurityKey must be this same text, and tests that add
        // server-side rows use the same key.
        const std::string key = std::string(board) + "SU26";
        // The face value of 1000 and the two decimals are what the sum and price figures in the
        // tests below are worked out from.
        AddRow(securities, key,
               {{"etc_secboard", board},
                {"etc_seccode", "SU26"},
                {"etc_shortname", "OFZ26"},
                {"etc_lotsize", lot},
                {"facevalue", "1000"}})
            .SetDecimals(2);
        CTRowSet& accounts =
            MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        AddRow(accounts, "C1L01", {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", "L01"}});
        order.SetParam("SecurityKey", std::string_view(key));
        // B0 is the code at index 0, which the tests pick by position; adding a code that lists
        // before it would change what they choose.
        services.enumerations["SettleCodes"].SetEntry("B0", "");
        services.enumerations["SettleCodes"].SetEntry("Y1", "");
        // MC0002 is the first firm in the list and so the one a new negotiated deal starts on. The
        // other two are the firms the clearing board and client tests expect to see by name.
        services.enumerations["Firms"].SetEntry("MC0002", "Partner bank");
        services.enumerations["Firms"].SetEntry("NCC000100000", "Clearing");
        services.enumerations["Firms"].SetEntry("TRADER100000", "Own firm");
    }
};

// Adds the REPO presenter. Kind and role go into the order and services through the base
// constructor, before the presenter exists; tests change the order further and then call Fill or
// InitialUpdate.
struct RepoMFixture : DealFixture {
    RepoMPresenter form{view, host, controls};

    explicit RepoMFixture(int kind = 21, const char* role = "FIRMA") : DealFixture(kind, role) {}

    // The choices and figures every REPO-M deal needs.
    void Fill()
    {
        // InitialUpdate shows the order's state in the view, so it has to run before the pick and
        // the typing. Quantity, REPO value and discount are left alone here, as they are what the
        // tests vary.
        form.InitialUpdate();
        view.Pick(form, deal::kSettleCode, 0);
        view.Type(form, d::kTerm, "7");
        view.Type(form, d::kRate, "6.5");
    }
};

// The entry code tells which figures count as entered: "4" is amount and quantity, "5" amount and
// discount, "6" quantity and discount. Kind 23 takes a single figure: "7" is the amount, "8" the
// quantity. Figures outside the pair are shown blank.
TEST(RepoMForm, TheEnteredPairIsDerivedAndTheThirdValueBlanked)
{
    struct Case {
        int kind;
        const char* given;  // "RepoEntry" of the order
        const char *amount, *quantity, *discount;
        const char* entry;
        const char *shownAmount, *shownQuantity, *shownDiscount;
    };
    // A zero counts as not entered, even with blanks round it: " 0 " with quantity 10 and discount
    // 3 gives "6". A code already in the order wins over the figures, so "5" drops the quantity 10
    // and shows the absent discount as "0". For kind 23 an amount of 500 beats a quantity of 3.
    const Case cases[] = {
        {21, "", "1000", "10", "5", "4", "1000", "10", ""},  {21, "5", "1000", "10", "", "5", "1000", "", "0"},
        {21, "", " 0 ", "10", "3", "6", "", "10", "3"},      {21, "", "1000", "0", "", "5", "1000", "", "0"},
        {20, "", "1000", "", "2.5", "5", "1000", "", "2.5"}, {23, "", "", "10", "4", "8", "", "10", ""},
        {23, "", "500", "3", "", "7", "500", "", ""},
    };
    for (const Case& c : cases) {
        RepoMFixture f(c.kind);
        // Set only when the case names one, so that in the other cases the order has no RepoEntry
        // and the form must derive it.
        if (*c.given) f.order.SetParam("RepoEntry", std::string_view(c.given));
        // The figures go into the order before InitialUpdate, since that call is what works out
        // the pair and fills the fields.
        f.order.SetParam("RepoOrderValue", std::string_view(c.amount));
        f.order.SetParam("Volume", std::string_view(c.quantity));
        f.order.SetParam("Discount", std::string_view(c.discount));
        f.form.InitialUpdate();
        const std::string where = std::to_string(c.kind) + " " + c.amount + "/" + c.quantity + "/" + c.discount;
        EXPECT_EQ(f.form.RepoEntry(), c.entry) << where;
        EXPECT_EQ(f.view.Text(d::kRepoValue), c.shownAmount) << where;
        EXPECT_EQ(f.view.Text(ids::kQuantity), c.shownQuantity) << where;
        EXPECT_EQ(f.view.Text(d::kDiscount), c.shownDiscount) << where;
    }
}

// For kind 21 a FIRMA user may send with two of the three values, while BROKR is refused quantity
// with discount. For kind 23 one figure is enough, but not the discount alone; there BROKR must
// give the quantity when buying and the REPO value when selling.
TEST(RepoMForm, WhichValuesLetTheDealGo)
{
    struct Case {
        int kind;
        const char* role;
        const char *quantity, *amount, *discount;
        bool sell, ok;
    };
    const Case cases[] = {
        {21, "FIRMA", "10", "1000", "", false, true}, {21, "FIRMA", "10", "", "5", false, true},
        {21, "FIRMA", "", "1000", "5", false, true},  {21, "FIRMA", "", "", "5", false, false},
        {21, "BROKR", "10", "", "5", false, false},   {21, "BROKR", "10", "1000", "", false, true},
        {20, "FIRMA", "", "1000", "5", false, true},  {23, "FIRMA", "", "1000", "", true, true},
        {23, "FIRMA", "10", "", "", false, true},     {23, "FIRMA", "", "", "5", false, false},
        {23, "BROKR", "10", "", "", false, true},     {23, "BROKR", "10", "", "", true, false},
        {23, "BROKR", "", "1000", "", true, true},    {23, "BROKR", "", "1000", "", false, false},
    };
    for (const Case& c : cases) {
        RepoMFixture f(c.kind, c.role);
        f.Fill();
        // Cases without sell keep the side the form starts with, which is buying. Clicking Sell
        // names Buy as the button that loses its check.
        if (c.sell) f.view.Click(f.form, ids::kSell, true, ids::kBuy);
        // All three fields are typed, empty ones included, because a new order starts with
        // discount "0" and that would otherwise stand as one of the entered values.
        f.view.Type(f.form, ids::kQuantity, c.quantity);
        f.view.Type(f.form, d::kRepoValue, c.amount);
        f.view.Type(f.form, d::kDiscount, c.discount);
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), c.ok)
            << c.kind << " " << c.role << " " << c.quantity << "/" << c.amount << "/" << c.discount << " " << c.sell;
        // Putting the deal in the pocket is held to the same conditions as sending it.
        EXPECT_EQ(f.view.IsEnabled(ids::kPocket), c.ok);
    }
}

// Each of the three is spoiled in turn while quantity and REPO value stay valid, so the failing
// one alone decides. A term of "0" is refused like a missing one, and a lone minus is not a rate.
TEST(RepoMForm, TermRateAndSettlementCodeAreNeeded)
{
    for (auto [term, rate, ok] :
         {std::tuple{"7", "6.5", true}, {"0", "6.5", false}, {"7", "-", false}, {"7", "", false}}) {
        RepoMFixture f;
        f.Fill();
        f.view.Type(f.form, ids::kQuantity, "10");
        f.view.Type(f.form, d::kRepoValue, "1000");
        // Typed over the valid values Fill left, so Send has to go back to disabled, not merely
        // start that way.
        f.view.Type(f.form, d::kTerm, term);
        f.view.Type(f.form, d::kRate, rate);
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), ok) << term << " " << rate;
    }
    // Fill is not used here because it would pick a settlement code; the other entries are the
    // same valid ones as above.
    RepoMFixture f;
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kQuantity, "10");
    f.view.Type(f.form, d::kRepoValue, "1000");
    f.view.Type(f.form, d::kTerm, "7");
    f.view.Type(f.form, d::kRate, "6.5");
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend)) << "no settlement code chosen";
}

// The CLIEN role gets its own firm and a locked list. FIRMA gets the partner the order names and
// may change it.
TEST(RepoMForm, AClientDealsForItsOwnFirm)
{
    RepoMFixture f(21, "CLIEN");
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Text(deal::kPartner), "Own firm (TRADER100000)");
    EXPECT_FALSE(f.view.combos[deal::kPartner].enabled);
    RepoMFixture firm(21, "FIRMA");
    // The trailing blanks check that a padded code still finds its firm in the list.
    firm.order.SetParam("Partner", std::string_view("MC0002  "));
    firm.form.InitialUpdate();
    EXPECT_EQ(firm.view.Text(deal::kPartner), "Partner bank (MC0002)");
    EXPECT_TRUE(firm.view.combos[deal::kPartner].enabled);
}

// The kind list switches among the three kinds in place; the band and the
// compensation belong to kind 21 only.
TEST(RepoMForm, SwitchingTheKindInPlace)
{
    RepoMFixture f;
    f.Fill();
    f.view.Type(f.form, ids::kQuantity, "10");
    f.view.Type(f.form, d::kDiscount, "5");
    f.view.Type(f.form, d::kDiscountMin, "3");
    f.view.Type(f.form, d::kDiscountMax, "9");
    f.view.Type(f.form, d::kCompensation, "1.5");
    EXPECT_TRUE(f.view.IsEnabled(d::kDiscountMin));
    // The kind list is filled by hand, so index 1 means kind 23 and index 0 means kind 21 in the
    // picks below.
    f.view.combos[ids::kKind].items = {{"21", 21}, {"23", 23}};
    f.view.Pick(f.form, ids::kKind, 1);
    // A command to the host would mean the form asked to be replaced; for these kinds the same
    // presenter goes on with the order's kind changed.
    EXPECT_TRUE(f.host.commands.empty()) << "the form stays";
    EXPECT_EQ(f.order.GetKind(), 23);
    for (int id : {d::kCompensation, d::kDiscountMin, d::kDiscountMax}) {
        EXPECT_EQ(f.view.Text(id), "") << id;
        EXPECT_FALSE(f.view.IsEnabled(id)) << id;
    }
    // Unlike the band and the compensation, the discount is a field of kind 23 too, so what was
    // typed survives the switch.
    EXPECT_EQ(f.view.Text(d::kDiscount), "5");
    f.form.SaveToOrder();
    const orders::COrderDataItem* discount = f.order.FindItem("Discount");
    // Stops the test here when the item is missing, since the next line goes through the pointer.
    ASSERT_NE(discount, nullptr);
    EXPECT_EQ(discount->caption, W("Дисконт (%)"));
    // What only the addressed REPO order takes stays the trader's, for the
    // way back, and the kind's text carries none of it.
    EXPECT_EQ(f.order.GetParamValue("DiscountMin"), "3");
    EXPECT_EQ(f.order.GetParamValue("Compensation"), "1.5");
    EXPECT_FALSE(orders::KindCarries(23, "DiscountMin"));
    EXPECT_FALSE(orders::KindCarries(23, "Compensation"));
    // Going back refills the blanked fields from the order, which is why SaveToOrder under kind 23
    // must not erase their values.
    f.view.Pick(f.form, ids::kKind, 0);
    EXPECT_EQ(f.order.GetKind(), 21);
    EXPECT_EQ(f.view.Text(d::kDiscountMin), "3");
    EXPECT_EQ(f.view.Text(d::kDiscountMax), "9");
    EXPECT_EQ(f.view.Text(d::kCompensation), "1.5");
}

TEST(RepoMForm, BeforeInterfaceTwentyTheAddressedCcpDealHasNoDiscount)
{
    for (auto [version, enabled] : {std::pair{"19.5.0.0", false}, {"20.0.0.0", true}}) {
        RepoMFixture f(23);
        f.services.session["MicexInterface"] = version;
        f.order.SetParam("Discount", std::string_view("4"));
        // Entry "6" names the discount as an entered value. The single-figure entries of kind 23,
        // "7" and "8", show it blank, so without this line an empty field could come from the
        // entry and not from the interface version.
        f.order.SetParam("RepoEntry", std::string_view("6"));
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.IsEnabled(d::kDiscount), enabled) << version;
        EXPECT_EQ(f.view.Text(d::kDiscount), enabled ? "4" : "") << version;
    }
}

// Only a deal with all three values brings up the question. Refusing it sends nothing and leaves
// the order untouched; a further Send asks again, and agreeing lets the deal go.
TEST(RepoMForm, AllThreeValuesAskBeforeSending)
{
    RepoMFixture f;
    f.Fill();
    f.view.Type(f.form, ids::kQuantity, "10");
    f.view.Type(f.form, d::kRepoValue, "1000");
    f.view.Type(f.form, d::kDiscount, "5");
    f.controls.answer = false;
    f.form.OnCommand(ids::kSend);
    // Must be an ASSERT, as the next check reads the first element.
    ASSERT_EQ(f.controls.asked.size(), 1u);
    EXPECT_EQ(f.controls.asked[0], W("В полях 'Сумма РЕПО', 'Количество' и 'Начальный дисконт' указываются два "
                                     "параметра из трёх\r\nПродолжить отправку заявки?"));
    EXPECT_TRUE(f.host.sent.empty());
    // The typed quantity is still only in the view at this point, so the question has to come
    // before the form is saved to the order.
    EXPECT_FALSE(f.order.HasParam("Volume")) << "Cancel leaves the order unsaved";
    f.controls.answer = true;
    f.form.OnCommand(ids::kSend);
    EXPECT_EQ(f.controls.asked.size(), 2u);
    EXPECT_EQ(f.host.sent.size(), 1u);

    // Two values go without a question. A new order starts as quantity and
    // discount, the discount "0": it is emptied here.
    RepoMFixture two;
    two.Fill();
    EXPECT_EQ(two.view.Text(d::kDiscount), "0");
    two.view.Type(two.form, d::kDiscount, "");
    two.view.Type(two.form, ids::kQuantity, "10");
    two.view.Type(two.form, d::kRepoValue, "1000");
    two.form.OnCommand(ids::kSend);
    EXPECT_TRUE(two.controls.asked.empty());
    EXPECT_EQ(two.host.sent.size(), 1u);
}

// Checks what SaveToOrder writes for an addressed REPO-M sale. Amounts are stored as typed,
// "1000.50" with its last zero. PartnerDesc is not entered anywhere: it is the firm list's name
// for MC0002. B0 comes from the pick in Fill, and the discount "0" is the form's starting value.
TEST(RepoMForm, ParametersAndDescription)
{
    RepoMFixture f;
    f.order.SetParam("Partner", std::string_view("MC0002"));
    f.Fill();
    f.view.Click(f.form, ids::kSell, true, ids::kBuy);
    f.view.Type(f.form, ids::kQuantity, "10");
    f.view.Type(f.form, d::kRepoValue, "1000.50");
    f.view.Type(f.form, d::kCompensation, "1.25");
    f.view.Type(f.form, d::kDiscountMin, "2");
    f.view.Type(f.form, d::kDiscountMax, "8");
    f.view.Click(f.form, d::kBlockSecurities, true);
    f.view.Type(f.form, deal::kMatchRef, "R7");
    f.form.SaveToOrder();
    const std::vector<std::pair<const char*, const char*>> expected{{"Partner", "MC0002"},
                                                                    {"PartnerDesc", "Partner bank"},
                                                                    {"BuySell", "S"},
                                                                    {"Volume", "10"},
                                                                    {"RepoOrderValue", "1000.50"},
                                                                    {"Rate", "6.5"},
                                                                    {"Term", "7"},
                                                                    {"Compensation", "1.25"},
                                                                    {"SettleCode", "B0"},
                                                                    {"MatchRef", "R7"},
                                                                    {"Discount", "0"},
                                                                    {"DiscountMin", "2"},
                                                                    {"DiscountMax", "8"},
                                                                    {"BlockSecurities", "Y"}};
    for (auto [name, value] : expected)
        EXPECT_EQ(f.order.GetParamValue(name), value) << name;
    EXPECT_EQ(f.order.GetDescription(), W("Адресная заявка РЕПО-М ПРОДАТЬ OFZ26 Сумма РЕПО 1000.50 Объем 10"));
    // For a withdrawal the description names the order by its number, in place of side, instrument
    // and figures. The form is saved again before the text is read.
    f.order.SetAction(orders::kActionWithdraw);
    f.order.SetParam("OrderNum", std::string_view("31"));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetDescription(), W("СНЯТЬ Адресная заявка РЕПО-М №31"));
}

// The term is held to 0 through 365 days, both in the position given to the spin and in the text
// after a step.
TEST(RepoMForm, TermSpinStaysWithinAYear)
{
    RepoMFixture f;
    f.Fill();
    f.view.Type(f.form, d::kTerm, "400");
    EXPECT_EQ(f.controls.spin, 365);
    // A negative step raises the term: from 365 it would reach 366 and is held at 365.
    f.form.OnSpinStep(-1);
    EXPECT_EQ(f.view.Text(d::kTerm), "365");
    // A positive step lowers it: 365 less 400 is below zero, so the term stops at 0.
    f.form.OnSpinStep(400);
    EXPECT_EQ(f.view.Text(d::kTerm), "0");
}

// Adds the negotiated-deal presenter. Its constructor takes the board and lot before the role,
// unlike the base, so the arguments are reordered on the way; check the order when passing them by
// position.
struct DealFormFixture : DealFixture {
    NegotiatedDealPresenter form{view, host, controls};

    explicit DealFormFixture(int kind = 16, const char* board = "PSEQ", const char* lot = "1",
                             const char* role = "FIRMA")
        : DealFixture(kind, role, board, lot)
    {
    }
    // Gives the order's instrument a percent quotation and accrued interest in the server's own
    // table, which is separate from the reference set the base fills. Call it before Ready, so
    // that the form finds the row when it first loads.
    void Percent(const char* accrued)
    {
        CTRowSet& securities = MakeTable(services.serverTables, "SECURITIES", {{"ETC_QUOTEBASIS"}, {"ETC_ACCRUEDINT"}});
        AddRow(securities, order.GetParamValue("SecurityKey"), {{"ETC_QUOTEBASIS", "F"}, {"ETC_ACCRUEDINT", accrued}});
    }
    // Loads the form and picks the first settlement code, replacing whatever code it showed. Tests
    // about the code itself call InitialUpdate instead.
    void Ready()
    {
        form.InitialUpdate();
        view.Pick(form, deal::kSettleCode, 0);
    }
};

TEST(NegotiatedDealForm, PlainQuotationSum)
{
    DealFormFixture f(16, "PSEQ", "10");
    f.Ready();
    EXPECT_EQ(f.view.Text(d::kLot), "10");
    f.view.Type(f.form, ids::kPrice, "101.5");
    f.view.Type(f.form, ids::kQuantity, "3");
    // 101.5 times 3 lots of 10 is 3045, shown without decimals.
    EXPECT_EQ(f.view.Text(ids::kSum), "3045");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
}

// A bond quoted in percent of 1000 with 12.5 accrued: one lot at 99 is worth 1002.5.
TEST(NegotiatedDealForm, PercentQuotationTiesQuantityPriceAndSum)
{
    DealFormFixture f;
    f.Percent("12.5");
    f.Ready();
    f.view.Type(f.form, ids::kPrice, "99");
    f.view.Type(f.form, ids::kQuantity, "2");
    EXPECT_EQ(f.view.Text(ids::kSum), "2005");

    // A fresh form for each direction, because which field gets computed depends on what has
    // already been entered.
    DealFormFixture bySum;
    bySum.Percent("12.5");
    bySum.Ready();
    bySum.view.Type(bySum.form, ids::kSum, "5000");
    EXPECT_EQ(bySum.view.Text(ids::kQuantity), "") << "no price: nothing computed";
    bySum.view.Type(bySum.form, ids::kPrice, "99");
    // 5000 / 1002.5 is 4.98, and only whole lots count, so the quantity is rounded down to 4. The
    // typed sum came first and the price alone completes it.
    EXPECT_EQ(bySum.view.Text(ids::kQuantity), "4");

    DealFormFixture price;
    price.Percent("12.5");
    price.Ready();
    price.view.Type(price.form, ids::kSum, "2005");
    price.view.Type(price.form, ids::kQuantity, "2");
    // Worked backwards: 2005 over 2 lots is 1002.5 each, less 12.5 accrued leaves 990, which is 99
    // percent of 1000. The text has the two decimals set on the instrument's row.
    EXPECT_EQ(price.view.Text(ids::kPrice), "99.00");
}

// Kind 17 is entered by its sum alone. A price and quantity already in the order are blanked and
// their fields disabled, and the description keeps its labels for them with nothing after.
TEST(NegotiatedDealForm, AnOrderBySumHasNoPriceOrQuantity)
{
    DealFormFixture f(17);
    f.order.SetParam("Price", std::string_view("100"));
    f.order.SetParam("Volume", std::string_view("5"));
    f.Ready();
    EXPECT_EQ(f.view.Text(ids::kPrice), "");
    EXPECT_EQ(f.view.Text(ids::kQuantity), "");
    EXPECT_FALSE(f.view.IsEnabled(ids::kPrice));
    EXPECT_FALSE(f.view.IsEnabled(ids::kQuantity));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.view.Type(f.form, ids::kSum, "1234567");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    // The sum is stored with its digits grouped by threes, not as it was typed.
    EXPECT_EQ(f.order.GetParamValue("Sum"), "1 234 567");
    EXPECT_EQ(f.order.GetParamValue("Repo"), "0");
    EXPECT_EQ(f.order.GetDescription(), W("Адресная заявка по сумме КУПИТЬ OFZ26 Курс  Объем "));
}

TEST(NegotiatedDealForm, RepoBoardCarriesTheRate)
{
    for (auto [board, repo] : {std::pair{"RPMA", true}, {"PSEQ", false}}) {
        DealFormFixture f(16, board);
        f.Ready();
        EXPECT_EQ(f.view.IsEnabled(d::kRate), repo) << board;
        // Typed on both boards, though the field is disabled on PSEQ: there the order must still
        // end up without a Rate.
        f.view.Type(f.form, d::kRate, "7.5");
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("Repo"), repo ? "1" : "0") << board;
        EXPECT_EQ(f.order.HasParam("Rate"), repo) << board;
    }
}

// On this board the partner is the clearing house whatever the order names, so the MC0002 set
// below must give way. The instrument's own code Y1 is chosen over B0, the first in the list.
TEST(NegotiatedDealForm, ClearingBoardDealsAreMadeWithTheClearingHouse)
{
    DealFormFixture f(16, "OTCT");
    f.services.session["MicexMarket"] = "2";
    CTRowSet& securities = MakeTable(f.services.serverTables, "SECURITIES", {{"ETC_SETTLECODE"}});
    AddRow(securities, "OTCTSU26", {{"ETC_SETTLECODE", "Y1"}});
    f.order.SetParam("Partner", std::string_view("MC0002"));
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Text(deal::kPartner), "Clearing (NCC000100000)");
    EXPECT_EQ(f.view.Text(deal::kSettleCode), "Y1");
    EXPECT_FALSE(f.view.IsEnabled(d::kCompensation)) << "no compensation on this market";
}

// A partner the deal names that the firm list no longer has is none, named,
// and the deal waits for the trader's choice: no other firm is dealt with. A
// new deal starts on the list's first firm; a deal loaded from a row, the
// pocket or a file without a partner does not, and names it. A client deals
// with its own firm, listed or not.
TEST(NegotiatedDealForm, APartnerNoLongerListedIsNoneNotAnotherFirm)
{
    struct Case {
        const char *role, *login, *partner;
        const char* shown;
        bool sendable;
        // Rows that leave this out are new deals; with an empty partner, this flag alone separates
        // starting on the first firm from having none.
        bool loaded = false;
        const char* problem = "";
    };
    // A client's firm follows from the login: TRADER1 gives TRADER100000, and TRADER9 gives
    // TRADER900000. The latter is not in the list, so it is shown as a bare code, yet the deal may
    // still be sent.
    for (const Case& c : {Case{"FIRMA", "TRADER1", "MC0099", "", false, false, "Партнер MC0099 больше не доступен"},
                          Case{"FIRMA", "TRADER1", "NCC000100000", "Clearing (NCC000100000)", true},
                          Case{"FIRMA", "TRADER1", "", "Partner bank (MC0002)", true},
                          Case{"FIRMA", "TRADER1", "", "", false, true, "Партнер не выбран"},
                          Case{"CLIEN", "TRADER9", "MC0002", "TRADER900000", true},
                          Case{"CLIEN", "TRADER1", "MC0002", "Own firm (TRADER100000)", true}}) {
        DealFormFixture f(16, "PSEQ", "1", c.role);
        f.order.SetLoaded(c.loaded);
        // A deal loaded from the pocket names its trade account.
        if (c.loaded) f.order.SetParam("FirmAccount", std::string_view("L01"));
        f.services.login = c.login;
        f.order.SetParam("Partner", std::string_view(c.partner));
        f.Ready();
        // With settlement code, price and quantity all valid, the partner is what decides whether
        // Send is enabled.
        f.view.Type(f.form, ids::kPrice, "101.5");
        f.view.Type(f.form, ids::kQuantity, "3");
        const std::string where = std::string(c.role) + " " + c.login + " " + c.partner;
        EXPECT_EQ(f.view.Text(deal::kPartner), c.shown) << where;
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), c.sendable) << where;
        EXPECT_EQ(f.view.problem, W(c.problem)) << where;
    }
}

// The instrument's settlement code chosen when the list holds it; a code the
// list does not hold leaves the order's own choice.
TEST(NegotiatedDealForm, TheInstrumentsSettlementCodeOnlyWhenListed)
{
    // Y1 is in the list and replaces the order's B0; Z9 is not, so B0 stays.
    for (auto [instrumentCode, shown] : {std::pair{"Y1", "Y1"}, {"Z9", "B0"}}) {
        DealFormFixture f(16);
        f.services.session["MicexMarket"] = "2";
        CTRowSet& securities = MakeTable(f.services.serverTables, "SECURITIES", {{"ETC_SETTLECODE"}});
        AddRow(securities, f.order.GetParamValue("SecurityKey"), {{"ETC_SETTLECODE", instrumentCode}});
        f.order.SetParam("SettleCode", std::string_view("B0"));
        f.form.InitialUpdate();
        EXPECT_EQ(f.view.Text(deal::kSettleCode), shown) << instrumentCode;
    }
}

TEST(NegotiatedDealForm, KindsAndTheirControls)
{
    // A quote, kind 15, is addressed to nobody: partner, match reference and comment are locked,
    // and a compensation already in the order is not shown.
    DealFormFixture quote(15);
    quote.order.SetParam("Compensation", std::string_view("3"));
    quote.Ready();
    EXPECT_EQ(quote.view.Text(d::kCompensation), "");
    EXPECT_FALSE(quote.view.IsEnabled(d::kCompensation));
    EXPECT_FALSE(quote.view.combos[deal::kPartner].enabled);
    EXPECT_FALSE(quote.view.IsEnabled(deal::kMatchRef));
    EXPECT_FALSE(quote.view.IsEnabled(ids::kComment));

    DealFormFixture addressed(16);
    addressed.Ready();
    addressed.view.Type(addressed.form, ids::kPrice, "10");
    addressed.view.Type(addressed.form, ids::kQuantity, "2");
    addressed.view.Type(addressed.form, d::kCompensation, "1.5");
    EXPECT_TRUE(addressed.view.IsEnabled(d::kCompensation));
    addressed.form.SaveToOrder();
    EXPECT_EQ(addressed.order.GetParamValue("Compensation"), "1.5");
    // The sum was never typed: it is price 10 times quantity 2 with a lot of 1, and it is saved
    // along with them.
    EXPECT_EQ(addressed.order.GetParamValue("Sum"), "20");
    EXPECT_EQ(addressed.order.GetDescription(), W("Адресная заявка КУПИТЬ OFZ26 Курс 10 Объем 2"));
}

// A sum typed with a decimal comma is stored, and shown in the order's
// list, with blanks between the groups of three digits of its whole part
// only: 1000,5 as "1 000,5", never "100 0,5".
TEST(NegotiatedDealForm, TheSumIsGroupedInItsWholePartOnly)
{
    // The decimal mark is kept as typed, comma or point, and a whole part of three digits gets no
    // blank.
    for (auto [typed, stored] : {std::pair{"1000,5", "1 000,5"},
                                 {"1000.5", "1 000.5"},
                                 {"1234567,25", "1 234 567,25"},
                                 {"100,5", "100,5"},
                                 {"2000", "2 000"}}) {
        DealFormFixture f(17);
        f.Ready();
        f.view.Type(f.form, ids::kSum, typed);
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("Sum"), stored) << typed;
    }
}

// The deal forms read a stored side as the build does: one it refuses (the
// text of a table's cell that no pre-fill made a code, "К/П") checks neither
// direction, is named, kept whole, and nothing goes until the trader clicks
// one; never a purchase in its place.
TEST(DealForms, ASideTheBuildRefusesIsNamedUntilTheTraderClicksOne)
{
    for (const char* stored : {"К/П", "X"}) {
        for (int kind : {15, 16, 17}) {
            SCOPED_TRACE(kind);
            DealFormFixture f(kind);
            test::ExpectStoredSideNamedUntilClicked(f, stored, [&] { f.Ready(); });
        }
        for (int kind : {21, 23}) {
            SCOPED_TRACE(kind);
            // Gives the REPO fixture a Ready like the deal form's, so both loops hand the shared
            // check the same kind of callback.
            struct Repo : RepoMFixture {
                using RepoMFixture::RepoMFixture;
                void Ready() { Fill(); }
            } f(kind);
            test::ExpectStoredSideNamedUntilClicked(f, stored, [&] { f.Ready(); });
        }
    }
}

// A settlement code the order names that the dictionary lacks (a pocket
// entry's, an order file's) is none of the list's, never a blank in its
// place: the form names it as a code gone, keeps it as the order's, and
// nothing goes until the trader chooses one, which the order then carries.
TEST(DealForms, ASettlementCodeTheListLacksIsNamedUntilTheTraderChoosesOne)
{
    // Takes either fixture, with a callback that types the figures its form needs. It calls
    // InitialUpdate itself, because Ready and Fill would pick a code and end the very state being
    // checked.
    const auto expect = [](auto& f, const std::function<void()>& fill) {
        f.order.SetParam("SettleCode", std::string_view("Z9"));
        f.form.InitialUpdate();
        fill();
        EXPECT_EQ(f.view.combos[deal::kSettleCode].Selection(), -1);
        EXPECT_EQ(f.view.problem, W("Код расчетов Z9 больше не доступен"));
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        EXPECT_FALSE(f.form.Pocket());
        f.form.SaveToOrder();
        // Saving must not turn the missing code into an ordinary value: the order reports that
        // nothing is chosen and still remembers Z9 until a later save brings a listed code.
        EXPECT_TRUE(f.order.NothingChosen("SettleCode"));
        EXPECT_EQ(f.order.GoneKey("SettleCode"), "Z9") << "kept as the order's";
        f.view.Pick(f.form, deal::kSettleCode, 0);
        EXPECT_EQ(f.view.problem, "");
        f.form.SaveToOrder();
        EXPECT_FALSE(f.order.NothingChosen("SettleCode"));
        EXPECT_EQ(f.order.GetParamValue("SettleCode"), "B0");
    };
    for (int kind : {15, 16, 17}) {
        SCOPED_TRACE(kind);
        DealFormFixture f(kind);
        expect(f, [&f, kind] {
            // Kind 17 has its price and quantity disabled, so it is completed through the sum.
            if (kind == 17) {
                f.view.Type(f.form, ids::kSum, "1000");
                return;
            }
            f.view.Type(f.form, ids::kPrice, "101.5");
            f.view.Type(f.form, ids::kQuantity, "3");
        });
        // Picking a code was the last thing lacking here. The REPO loop has no such check, as its
        // callback types only term and rate.
        EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    }
    for (int kind : {21, 23}) {
        SCOPED_TRACE(kind);
        RepoMFixture f(kind);
        expect(f, [&f] {
            f.view.Type(f.form, d::kTerm, "7");
            f.view.Type(f.form, d::kRate, "6.5");
        });
    }
}

}  // namespace
}  // namespace kestra::orderforms

// The order parameter set, the kind and action tables, the kind offer rules
// and the account-group split.
#include <gtest/gtest.h>

#include <climits>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderSend.h"
#include "terminal/orders/Transactions.h"
#include "terminal/tables/CTColumn.h"
#include "tests/terminal/orders/CompleteOrders.h"
#include "tests/terminal/orders/OrderFixtures.h"
#include "tests/terminal/orders/SendFixtures.h"

namespace kestra::orders::test {
namespace {

// SetParam takes the value, the column and the caption as pointers, and a null one leaves that
// part of the item as it was. So a first call with a caption alone still creates the item, with an
// empty value, and a later call with a null value cannot wipe "12".
TEST(OrderData, SetParamSemantics)
{
    FakeOrderServices services;
    COrderData o(services);
    const std::string caption = W("Цена"), value = "12";
    o.SetParam("Price", nullptr, nullptr, &caption);  // a new name without a value
    ASSERT_NE(o.FindItem("Price"), nullptr);
    EXPECT_EQ(o.FindItem("Price")->value, "");
    EXPECT_EQ(o.FindItem("Price")->caption, caption);
    o.SetParam("Price", &value);
    o.SetParam("Price", nullptr);  // a null value keeps the old one
    EXPECT_EQ(o.GetParamValue("Price"), "12");
    // The column hands over its kind, width and second text, which the item keeps as valueKind,
    // width and typeText. Its caption "ETC" must lose to "own", since a form may rename a field
    // without touching the column.
    CTColumn column;
    column.SetKind(3);
    column.SetWidth(9);
    column.SetCaption("ETC");
    column.SetText2("N9");
    const std::string own = "own";
    o.SetParam("Price", nullptr, &column, &own);  // the caption given wins over the column's
    EXPECT_EQ(o.FindItem("Price")->valueKind, 3);
    EXPECT_EQ(o.FindItem("Price")->width, 9);
    EXPECT_EQ(o.FindItem("Price")->typeText, "N9");
    EXPECT_EQ(o.FindItem("Price")->caption, "own");
    // The output starts as "x" to show that a failed GetParam clears it: a caller that ignores the
    // result reads an empty text, not what the string held before.
    std::string out = "x";
    EXPECT_FALSE(o.GetParam("Missing", out));
    EXPECT_EQ(out, "");
    // Between the Begin and End calls each SetParam appends its name to the display list, even a
    // name already there, and a separator is kept as an empty entry. Setting A twice around a
    // separator therefore gives A, "", A, while B, set after the end, is a parameter but no entry
    // of the list.
    o.BeginDisplayList(true);
    o.SetParam("A", std::string_view("1"));
    o.AddDisplaySeparator();
    o.SetParam("A", std::string_view("2"));
    o.EndDisplayList();
    o.SetParam("B", std::string_view("3"));
    EXPECT_EQ(o.DisplayList(), (std::vector<std::string>{"A", "", "A"}));
}

// The account mode follows the service's account type text, and the price scale follows a session
// value, so both are checked by changing the services under the order.
TEST(OrderData, AccountModeAndPriceScale)
{
    FakeOrderServices services;
    for (auto [type, mode] : {std::pair{"FUND", 0}, {"CURR", 1}, {"FO", 2}, {"FUND+", 3}}) {
        services.accountType = type;
        EXPECT_EQ(COrderData(services).GetAccountMode(), mode) << type;
    }
    COrderData o(services);
    // With FaceValueType "3" the scale is 10 to the decimals, so 4 decimals give 10000. With "1"
    // it is 1 whatever the decimals. The order sees a changed session value through
    // UpdatePriceScale, which is why it is called again after each change.
    services.session["FaceValueType"] = "3";
    o.SetDecimals(4);
    o.SetFaceValue(1000);
    o.UpdatePriceScale();
    EXPECT_EQ(o.GetPriceScale(), 10000);
    services.session["FaceValueType"] = "1";
    o.UpdatePriceScale();
    EXPECT_EQ(o.GetPriceScale(), 1);
    // A face value of 0 does not stay 0: once the scale is updated it reads 100, which keeps a
    // later division by the face value possible.
    o.SetFaceValue(0);
    o.UpdatePriceScale();
    EXPECT_EQ(o.GetFaceValue(), 100);
    EXPECT_EQ(o.GetPriceScale(), 1);
}

// The price scale is 10 to the instrument's decimals in the session whose
// face values carry them, exactly, whatever decimals the server gives: an
// exact number scales to 10^36 (within 2^120); past it the scale is no
// number and no amount is computed with it. A face value of 5 at 12
// decimals is written 5000000000000.
TEST(OrderData, ThePriceScaleIsExactAtAnyDecimalsOrNone)
{
    // The face column is 5000000000000 divided by the scale: at 4 decimals 500000000.00, at 12
    // decimals 5.00. At 36 decimals the quotient is 5 over 10^24, which rounds to 0.00 but is
    // still a number, unlike the empty text from 37 decimals on.
    struct Case {
        int decimals;
        const char* scale;  // "": no scale
        const char* face;   // the face value in money, to 2 places
    } const cases[] = {
        {4, "10000", "500000000.00"},
        {9, "1000000000", "5000.00"},
        {10, "10000000000", "500.00"},
        {12, "1000000000000", "5.00"},
        {36, "1000000000000000000000000000000000000", "0.00"},
        {37, "", ""},
        {40, "", ""},
        {32767, "", ""},
    };
    FakeOrderServices services;
    services.session["FaceValueType"] = "3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decimals);
        // A new order for each case, so that a scale left from the case before cannot pass for the
        // answer of a case that should have none.
        COrderData o(services);
        o.SetDecimals(c.decimals);
        o.SetFaceValueText("5000000000000");
        o.UpdatePriceScale();
        // An invalid scale has no whole text to compare, hence the test of Valid first. The
        // division below needs no such guard: dividing by a scale that is no number gives a result
        // whose text is empty, which is what the last three cases expect.
        const ExactNumber scale(o.GetPriceScale());
        EXPECT_EQ(scale.Valid() ? scale.WholeText() : "", c.scale);
        const ExactNumber face = o.GetFaceValueExact() / scale;
        EXPECT_EQ(face.Text(2), c.face);
    }
}

// An instrument's decimals are a count its row holds (-32768..32767): a
// text read as a larger or smaller number leaves the decimals as they were.
TEST(OrderData, DecimalsNoRowHoldsAreNoCount)
{
    FakeOrderServices services;
    COrderData o(services);
    // The starting 4 is neither 0 nor an end of the range, so a refused value that was clamped or
    // reset instead of ignored would show.
    o.SetDecimals(4);
    // -1 and -32768 would fit a row's 16 bits and are refused all the same, because a count below
    // zero has no meaning. What is taken runs from 0 to 32767, and both ends are checked after the
    // loop.
    for (int decimals : {32768, 70000, INT_MAX, -1, -32768, -32769, INT_MIN}) {
        o.SetDecimals(decimals);
        EXPECT_EQ(o.GetDecimals(), 4) << decimals;
    }
    o.SetDecimals(32767);
    EXPECT_EQ(o.GetDecimals(), 32767);
    o.SetDecimals(0);
    EXPECT_EQ(o.GetDecimals(), 0);
}

// The exponent comes from the row's minimum step: 1000 gives -3, one for each zero, while 0 (no
// step) and 25 (no power of ten) give 0. A new order reads the row on each pass, so no exponent
// carries over.
TEST(OrderData, StepExponentFromTheInstrumentRow)
{
    FakeOrderServices services;
    CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_lotsize"}, {"facevalue"}});
    for (auto [step, exponent] : {std::pair{0, 0}, {1000, -3}, {25, 0}}) {
        CTRow& row = AddRow(securities, "TQBRSBER        ", {{"etc_lotsize", ""}, {"facevalue", "1000"}});
        row.SetMinStep(step);
        row.SetDecimals(2);
        COrderData o(services);
        o.SetSecurityInfo(row);
        EXPECT_EQ(o.GetPriceStepExponent(), exponent) << step;
        // The row's lot size cell is blank, yet the order holds a lot of 1. Volumes are divided by
        // the lot, so a blank must not turn into 0 here.
        EXPECT_EQ(o.GetLotSize(), 1);
        EXPECT_EQ(o.GetFaceValue(), 1000);
    }
}

// The figures an order holds for its instrument, side by side.
std::string FiguresOf(const COrderData& o)
{
    // Joining the figures into one text lets a single comparison cover them all, and a failure
    // prints both sets side by side. The face value is written both as an integer and as a double
    // because the order has a getter for each. A figure added to the order for its instrument
    // belongs here too, or a stale one would go unnoticed.
    return "lot " + std::to_string(o.GetLotSize()) + ", decimals " + std::to_string(o.GetDecimals()) + ", step " +
           std::to_string(o.GetPriceStepExponent()) + ", face " + std::to_string(o.GetFaceValue()) + "/" +
           std::to_string(o.GetFaceValueDouble()) + ", scale " + ExactNumber(o.GetPriceScale()).Text(0) + ", base \"" +
           o.GetBasePriceText() + "\" " + std::to_string(o.GetBasePrice()) + ", accrued " +
           std::to_string(o.GetAccruedInterest()) + ", currency \"" + o.GetCurrency() + "\"";
}

// An instrument chosen after another holds its own figures and no others:
// what its row lacks (its decimals, its face value, its base price; an
// instrument not quoted in percent has no accrued interest or currency) is
// none, as for an order that never held the instrument before.
TEST(OrderData, AnInstrumentTakenHoldsNoFigureOfTheOneBefore)
{
    FakeOrderServices services;
    // With this face value type the scale depends on the decimals, so a leftover 4 from the bond
    // would also show as a scale of 10000.
    services.session["FaceValueType"] = "3";
    // Accrued interest and currency come from the server's table, not from the reference row. The
    // bond alone has a row here, so for the three other instruments neither figure has a source.
    CTRowSet& quotes = MakeTable(services.serverTables, "SECURITIES",
                                 {{"ETC_QUOTEBASIS", 1}, {"ETC_ACCRUEDINT"}, {"ETC_CURRENCYID", 4}});
    AddRow(quotes, "TQOBSU26        ",
           {{"ETC_QUOTEBASIS", "F"}, {"ETC_ACCRUEDINT", "12.5"}, {"ETC_CURRENCYID", "USD"}});
    CTRowSet& securities =
        MakeTable(services.referenceSets, "securities", {{"etc_lotsize"}, {"facevalue"}, {"baseprice"}});
    // The row is held by reference while another row is added to the same set below, so the test
    // relies on rows keeping their address as a set grows.
    CTRow& bond =
        AddRow(securities, "TQOBSU26        ", {{"etc_lotsize", "10"}, {"facevalue", "1000"}, {"baseprice", "99.5"}});
    bond.SetDecimals(4);
    bond.SetMinStep(100);
    // Rows of instrument tables that lack some figure.
    CTRow& noDecimals =
        AddRow(securities, "TQBRGAZP        ", {{"etc_lotsize", "1"}, {"facevalue", "5"}, {"baseprice", "150.25"}});
    // This table has no columns at all for the face value and the base price, so an absent column
    // is tried as well as a row whose decimals were never set.
    CTRowSet& plain = MakeTable(services.referenceSets, "derivatives", {{"etc_lotsize"}});
    CTRow& noFaceNorBase = AddRow(plain, "FOBRKDRZ4       ", {{"etc_lotsize", "1"}});
    // Zero decimals set on purpose are a figure of the row, which the order must take in place of
    // the bond's 4. The row after this one has no decimals set and no cells filled.
    noFaceNorBase.SetDecimals(0);
    CTRow& nothing = AddRow(plain, "FOBRKDRH5       ", {});
    // The instrument chosen, as its list does.
    const auto take = [](COrderData& o, const CTRow& row) {
        o.SetValue("SecurityKey", row.GetKey());
        o.SetSecurityInfo(row);
    };
    // The expected figures are not written out but read from a second order that took the same row
    // and nothing before it. That keeps the test right if the value standing for "none" ever
    // changes.
    for (const CTRow* row : {&noDecimals, &noFaceNorBase, &nothing}) {
        COrderData alone(services);
        take(alone, *row);
        COrderData o(services);
        take(o, bond);
        // The bond's figures are checked before the switch, since an order that had taken nothing
        // from the bond would pass the comparison below without proving anything. Its step of -2
        // comes from the minimum step of 100, and its scale of 10000 from 4 decimals.
        ASSERT_EQ(FiguresOf(o),
                  "lot 10, decimals 4, step -2, face 1000/1000.000000, scale 10000, base \"99.5\" 99.500000, "
                  "accrued 12.500000, currency \"USD\"");
        take(o, *row);
        EXPECT_EQ(FiguresOf(o), FiguresOf(alone)) << row->GetKey();
    }
}

// The text depends on the kind, the side and the service's swap setting. Kind 0 names the side
// given and has no text for an unknown side. Kind 42 names both sides. Kind 23 names the opposite
// side, "Продать" for B, and with the swap setting on it names both, the opposite one first.
TEST(OrderData, DirectionTexts)
{
    FakeOrderServices services;
    COrderData o(services);
    struct Row {
        int kind;
        const char* side;
        bool swap;
        const char* text;
    };
    for (const Row& r : {Row{0, "B", false, "Купить"}, Row{0, "S", false, "Продать"}, Row{0, "X", false, ""},
                         Row{42, "B", false, "Продать/Купить"}, Row{23, "B", false, "Продать"},
                         Row{23, "B", true, "Продать/Купить"}, Row{22, "S", true, "Купить/Продать"}}) {
        // One order serves all the rows, so the setting, the kind and the side are each set anew
        // before the text is asked for. Nothing of the previous row may decide the text.
        services.replaceCpBs = r.swap;
        o.SetKind(r.kind);
        o.SetParam("BuySell", std::string_view(r.side));
        EXPECT_EQ(o.GetDirectionText(), W(r.text)) << r.kind << r.side;
    }
}

// An order remembers what it holds and leaves the rest alone: it has no Account, so the stored
// "OLD" stays. The empty IssueId is not stored, and neither is ExtId while the role is CLIEN, the
// fixture's default.
TEST(OrderData, RememberLastValuesOnlyOfPresentNames)
{
    FakeOrderServices services;
    services.lastUsed["Account"] = "OLD";
    COrderData o(services);
    o.SetParam("ExtId", std::string_view("E1"));
    o.SetParam("IssueId", std::string_view(""));
    o.SetParam("SecurityKey", std::string_view("TQBRSBER"));
    o.RememberLastValues();
    EXPECT_EQ(services.lastUsed["Account"], "OLD");
    EXPECT_EQ(services.lastUsed["SecurityKey"], "TQBRSBER");
    EXPECT_EQ(services.lastUsed.count("ExtId"), 0u);
    EXPECT_EQ(services.lastUsed.count("IssueId"), 0u);
    // The same order with the same ExtId is remembered again under another role. The role is thus
    // read at the time of the call, and it alone decides whether ExtId is kept.
    services.role = "BROKR";
    o.RememberLastValues();
    EXPECT_EQ(services.lastUsed["ExtId"], "E1");
}

// Kinds run from 0 to 48 and actions from 0 to 4. Past its end the kind table answers with an
// empty string but the action table with a null pointer, so a caller must test an action's name
// for null before making a string of it.
TEST(OrderKinds, NamesOfKindsAndActions)
{
    EXPECT_EQ(OrderKindName(0), W("заявка ММВБ"));
    // Names are compared to the last character, and the space at the end of this one belongs to
    // it.
    EXPECT_EQ(OrderKindName(4), W("портф. РЕПО с ЦК ММВБ "));
    EXPECT_EQ(OrderKindName(38), W("адресная заяка ФОРТС РЕПО"));
    EXPECT_EQ(OrderKindName(48), W("Фьючерсы-установка ДМ"));
    EXPECT_EQ(OrderKindName(49), "");
    // A kind added to the range without a name would otherwise show up as a blank entry, so the
    // whole range is walked.
    for (int k = 0; k <= 48; ++k)
        EXPECT_FALSE(OrderKindName(k).empty()) << k;
    EXPECT_EQ(std::string(OrderActionName(0)), W("Ввод"));
    EXPECT_EQ(std::string(OrderActionName(4)), W("Снятие"));
    EXPECT_EQ(OrderActionName(5), nullptr);
}

TEST(OrderKinds, OfferedActionsAreTheBuildableOnes)
{
    // Going by the action names, 0 enters an order and 4 withdraws it. Kinds 2, 19 and 46 can only
    // be entered; the others here differ in whether they take 1, 2 or 3 between those two.
    EXPECT_EQ(OfferedActions(0), (std::vector<int>{0, 1, 4}));
    EXPECT_EQ(OfferedActions(7), (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(OfferedActions(16), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(OfferedActions(18), (std::vector<int>{0, 3, 4}));
    EXPECT_EQ(OfferedActions(19), (std::vector<int>{0}));
    EXPECT_EQ(OfferedActions(2), (std::vector<int>{0}));
    EXPECT_EQ(OfferedActions(46), (std::vector<int>{0}));
    // Every offered action builds a named transaction of an order as its
    // form would fill it.
    FakeOrderServices services;
    for (int kind = 0; kind <= 48; ++kind)
        for (int action : OfferedActions(kind)) {
            // Kinds 3 and 4 are built in the GroupSplit tests, whose fixture fills the positions,
            // groups and prices they need, so a change to those two will not fail here.
            if (kind == 3 || kind == 4 || kind == 20) continue;  // need their tables
            COrderData o(services);
            // The kind and the action go in before Complete, which is handed just the order and
            // the services and so can learn from the order alone which fields to fill.
            o.SetKind(kind);
            o.SetAction(action);
            Complete(o, services);
            const TransactionBuild built = o.BuildTransaction();
            EXPECT_TRUE(built.ok) << kind << "/" << action << ": " << built.error;
        }
}

// An empty class name means that the kind has no form, as for 20 and for 49, which is past the
// last kind. The third argument opens kind 3 even with the portfolio switch off, but it does not
// open kind 5.
TEST(OrderKinds, FormClassFactoryNulls)
{
    OrderSwitches off;
    EXPECT_EQ(OrderFormClassForKind(0, off, false), "CFormOrderOrder");
    EXPECT_EQ(OrderFormClassForKind(20, off, false), "");
    EXPECT_EQ(OrderFormClassForKind(49, off, false), "");
    EXPECT_EQ(OrderFormClassForKind(3, off, false), "");
    EXPECT_EQ(OrderFormClassForKind(3, off, true), "CFormOrderGrp");
    EXPECT_EQ(OrderFormClassForKind(5, off, true), "");
    OrderSwitches on;
    // With both switches on, kinds 4 and 5 get their forms although the third argument is false,
    // so for them the switch is enough.
    on.indexOrders = on.portfolioOrders = true;
    EXPECT_EQ(OrderFormClassForKind(4, on, false), "CFormOrderGrpRepoCP");
    EXPECT_EQ(OrderFormClassForKind(5, on, false), "CFormOrderIdx");
}

// One row of the offer table: a change to make to a common starting context and the kinds that
// must come out of it. The kinds are compared as a sequence, so their order is part of the rule.
struct OfferCase {
    const char* title;
    std::function<void(KindOfferContext&)> setup;
    std::vector<int> kinds;
};

// The class keeps nothing itself; it ties the parameter type to the suite's name.
class KindOffer : public ::testing::TestWithParam<OfferCase> {};

TEST_P(KindOffer, KindsInComboOrder)
{
    // The common context is filled before the setup runs, so a case can take back what is given
    // here, as the ones that turn off accounts or negotiated deals do.
    KindOfferContext c;
    c.version = SVersion(23);
    c.accounts = true;
    c.switches.negotiatedDeals = true;
    GetParam().setup(c);
    EXPECT_EQ(OfferedKinds(c), GetParam().kinds) << GetParam().title;
}

// Tests are named by index since the titles contain spaces and commas, which a GoogleTest name may
// not have. A case inserted in the middle renames those after it; the title is printed on failure
// to tell them apart.
INSTANTIATE_TEST_SUITE_P(
    Rules, KindOffer,
    ::testing::Values(OfferCase{"client in mode 0 on 23",
                                [](KindOfferContext& c) { c.role = "CLIEN"; },
                                {0, 2, 15, 16, 21, 18, 22, 23}},
                      OfferCase{"firm with stop orders and limits",
                                [](KindOfferContext& c) {
                                    // Kinds 26 to 30 appear in this case alone, the one that sets
                                    // the currency, tags, bank account and asset flags.
                                    c.role = "FIRMA";
                                    c.rightStopOrders = true;
                                    c.currency = c.tags = c.bankAccounts = c.assetInfo = true;
                                },
                                {0, 1, 25, 2, 7, 10, 8, 9, 11, 15, 16, 17, 21, 18, 22, 23, 24, 19, 26, 27, 28, 29, 30}},
                      OfferCase{"mode 1 offers no stop, deal or limit kinds",
                                [](KindOfferContext& c) {
                                    // The right to stop orders is given here and changes nothing:
                                    // in mode 1 the mode outweighs the right.
                                    c.role = "FIRMA";
                                    c.mode = 1;
                                    c.rightStopOrders = true;
                                },
                                {0, 2}},
                      OfferCase{"broker on 19.9 gets no cancellation, firm on 20 does",
                                [](KindOfferContext& c) {
                                    // Against the client on 23, this broker lacks 22 and 23
                                    // because of the older version and gains 25.
                                    c.role = "BROKR";
                                    c.version = SVersion(19, 9);
                                },
                                {0, 25, 2, 15, 16, 21, 18}},
                      OfferCase{"firm on 15.1.9.9 gets no kind 17",
                                [](KindOfferContext& c) {
                                    // Besides 17, the kinds 19, 22, 23 and 24 are absent too, all
                                    // of which the firm on 23 above is offered.
                                    c.role = "FIRMA";
                                    c.version = SVersion(15, 1, 9, 9);
                                },
                                {0, 2, 11, 15, 16, 21, 18}},
                      OfferCase{"limited user keeps orders and deals only",
                                [](KindOfferContext& c) {
                                    // The limiting flag outweighs everything set after it. Kinds 7
                                    // to 11 are missing despite the stop order right, and the
                                    // FORTS, RTS and index switches add nothing, although their
                                    // accounts are there.
                                    c.role = "FIRMA";
                                    c.onlyConfirmTrans = true;
                                    c.rightStopOrders = true;
                                    c.switches.forts = c.fortsAccounts = true;
                                    c.switches.rts = c.rtsAccounts = true;
                                    c.switches.indexOrders = true;
                                },
                                {0, 1, 25, 2, 15, 16, 17, 21, 18, 22, 23, 24, 19}},
                      OfferCase{"mode 2 swaps and transfers, FORTS for a firm",
                                [](KindOfferContext& c) {
                                    // The list does not follow the numbers: 42 stands before 41,
                                    // 47 before 46 and 36 before 35, which is the order the combo
                                    // must show.
                                    c.role = "FIRMA";
                                    c.mode = 2;
                                    c.switches.forts = c.fortsAccounts = true;
                                    c.derivativesFirm = c.derivativesAccounts = true;
                                },
                                {0, 2, 42, 41, 16, 43, 44, 45, 47, 46, 48, 34, 36, 35, 37, 38, 39, 40}},
                      OfferCase{"no accounts: index and portfolio kinds are not offered",
                                [](KindOfferContext& c) {
                                    // Both switches are on, so only the lack of accounts can keep
                                    // kinds 3, 4 and 5 away. With negotiated deals off as well
                                    // nothing is left, not even kind 0.
                                    c.role = "BROKR";
                                    c.accounts = false;
                                    c.switches.indexOrders = c.switches.portfolioOrders = true;
                                    c.switches.negotiatedDeals = false;
                                },
                                {}},
                      OfferCase{"broker with index and portfolio switches",
                                [](KindOfferContext& c) {
                                    // The index kind 5 leads the list and the portfolio kinds 3
                                    // and 4 end it. With negotiated deals off, 15, 16, 18 and 21
                                    // are gone, which the broker on 19.9 does have.
                                    c.role = "BROKR";
                                    c.switches.indexOrders = c.switches.portfolioOrders = true;
                                    c.switches.negotiatedDeals = false;
                                },
                                {5, 0, 25, 2, 3, 4}}),
    [](const ::testing::TestParamInfo<OfferCase>& info) { return "Case" + std::to_string(info.index); });

// Here the context is drawn from the services instead of being filled by hand, which checks that
// rights held by name reach the offer rules.
TEST(OrderKinds, RightsOfTheLoginLimitTheOffer)
{
    FakeOrderServices services;
    services.role = "FIRMA";
    MakeTable(services.referenceSets, "accounts", {{"memberid"}});
    // One account is listed because a login without accounts is offered next to nothing, and kind
    // 7 would then be missing for the wrong reason.
    AddRow(*services.referenceSets["accounts"], "C1", {{"memberid", "C1"}});
    services.rights.insert("right_stop_orders");
    const std::vector<int> full = OfferedKinds(OfferContextFrom(services));
    EXPECT_NE(std::find(full.begin(), full.end(), 7), full.end());
    // The stop order right stays in the set, so it is the added right that takes kind 7 away.
    services.rights.insert("only_confirmrecv");
    const std::vector<int> limited = OfferedKinds(OfferContextFrom(services));
    EXPECT_EQ(std::find(limited.begin(), limited.end(), 7), limited.end());
}

// ---- the account-group split

struct GroupFixture {
    // A ready group order: 10 lots to buy at 100 for the clients A1 and A2. The services are
    // declared before the order because the order is built on a reference to them; members are
    // made in the order they are declared and destroyed in reverse.
    FakeOrderServices services;
    COrderData order{services};
    GroupFixture()
    {
        // A broker's tool, offered to this login.
        services.switches.portfolioOrders = true;
        CTRowSet& positions =
            MakeTable(services.serverTables, "MEMBERSPOSITIONS",
                      {{"MEMBERID"}, {"CURRCODE"}, {"ETC_SECCODE"}, {"PLANNEDPOSBUY"}, {"CURRENTPOS"}, {"ORDERBUY"}});
        // The buying positions are 100 for A1 and 300 for A2, and the group's volume is shared in
        // that proportion.
        AddRow(positions, "1",
               {{"MEMBERID", "A1"}, {"CURRCODE", "SUR"}, {"ETC_SECCODE", "EQTV"}, {"PLANNEDPOSBUY", "100"}});
        // The client and the currency are in lower case here while the group lists A2, so the
        // split works only if both are matched without regard to case.
        AddRow(positions, "2",
               {{"MEMBERID", "a2"}, {"CURRCODE", "sur"}, {"ETC_SECCODE", "EQTV"}, {"PLANNEDPOSBUY", "300"}});
        // The valuations are what a strategy's limit is a percentage of: 1 percent is 1000 for A1
        // and 500 for A2.
        CTRowSet& portfolio = MakeTable(services.serverTables, "PORTFOL", {{"MEMBERID"}, {"VALUATION"}});
        AddRow(portfolio, "A1", {{"MEMBERID", "A1"}, {"VALUATION", "100000"}});
        AddRow(portfolio, "A2", {{"MEMBERID", "A2"}, {"VALUATION", "50000"}});
        CTRowSet& securities = MakeTable(services.serverTables, "SECURITIES", {{"ETC_LAST"}});
        // The last price stands in for the order's own when the order is not a limit one.
        AddRow(securities, "TQBRSBER        ", {{"ETC_LAST", "100"}});
        // A group's clients are one text, pairs of client and trade account joined by "@" and
        // separated by commas. The trade account is what each built order starts with.
        CTRowSet& groups = MakeTable(services.referenceSets, "AccountGroups", {{"group"}, {"account"}, {"clients"}});
        AddRow(groups, "G1", {{"group", "G1"}, {"clients", "A1@T1,A2@T2"}});
        // The instrument and the clients as the session's answer lists them.
        AddRow(MakeTable(services.referenceSets, "securities", {{"etc_decimals"}}), "TQBRSBER        ",
               {{"etc_decimals", "2"}});
        ListClients(services, {{"A1", "T1"}, {"A2", "T2"}});
        order.SetKind(3);
        for (auto [n, v] :
             std::initializer_list<std::pair<const char*, const char*>>{{"AccGroup", "G1"},
                                                                        {"BuySell", "B"},
                                                                        {"MarketLimit", "L"},
                                                                        {"ImmCancel", " "},
                                                                        {"Price", "100"},
                                                                        {"Volume", "10"},
                                                                        {"MMaker", " "},
                                                                        {"SecurityKey", "TQBRSBER        "}})
            order.SetParam(n, std::string_view(v));
    }
};

std::string GroupOrder(const std::string& firm, const std::string& client, const std::string& volume)
{
    // Fields have fixed widths and no separators, so a wrong width shifts all that follows. The
    // price 100 is written 000010000 because the instrument has 2 decimals. The volume must arrive
    // already padded to 10 digits, and the closing \x01 lets several orders stand in one text.
    return ::AlignLeft(firm, 12, ' ') + "BLS P" + "TQBRSBER        " + "000010000" + volume +
           ::AlignLeft(client + "/" + client, 12, ' ') + std::string(8, ' ') + " " + std::string(10, '0') +
           std::string(16, ' ') + " " + std::string(6, ' ') + '\x01';
}

// Of 10 lots A2 gets 300/400, which is 7.5 cut to 7, and A1 gets 100/400, which is 2.5 cut to 2.
// The lot lost to rounding is given to nobody, so 9 are ordered.
TEST(GroupSplit, VolumeSharedByPositionLargestFirst)
{
    GroupFixture f;
    const TransactionBuild built = f.order.BuildTransaction();
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.name, "ORDER");
    EXPECT_EQ(built.text, GroupOrder("T2", "A2", "0000000007") + GroupOrder("T1", "A1", "0000000002"));
    // Building works through the clients on the order itself, yet the volume and the kind must
    // read as before, or a second build would share out 2 lots instead of 10. The account is left
    // at A1, the client whose order comes last.
    EXPECT_EQ(f.order.GetParamValue("Volume"), "10");
    EXPECT_EQ(f.order.GetParamValue("Account"), "A1");
    EXPECT_EQ(f.order.GetKind(), 3);
}

// No client has a position: no order is built for any, and the order that
// would send nothing is refused as one, with no warning about any client.
TEST(GroupSplit, ZeroPositionsBuildNoOrderAndSaySo)
{
    GroupFixture f;
    // The table is emptied, not removed: it is found and simply has no rows. A missing table is
    // another failure, tried further below.
    f.services.serverTables["MEMBERSPOSITIONS"]->Clear();
    const TransactionBuild built = f.order.BuildTransaction();
    EXPECT_FALSE(built.ok);
    EXPECT_EQ(built.error, W("Заявка не содержит ни одной операции"));
    EXPECT_TRUE(built.Split().empty());
    EXPECT_TRUE(f.services.warnings.empty());
}

TEST(GroupSplit, ZeroLotIsRefusedWithAJournalLine)
{
    GroupFixture f;
    // A lot set to 0 directly makes the build refuse, whereas a blank lot cell in an instrument's
    // row is read as 1.
    f.order.SetLotSize(0);
    f.order.SetParam("VolumePPortf", std::string_view("50"));
    const TransactionBuild built = f.order.BuildTransaction();
    EXPECT_FALSE(built.ok);
    EXPECT_TRUE(built.text.empty());
    // The build writes the journal line itself, with type 1, before any sender is involved. The
    // size is asserted first because the next line reads the first entry.
    ASSERT_EQ(f.services.journal.size(), 1u);
    EXPECT_EQ(f.services.journal[0].first, 1);
}

// An account group's order without a price to share the money by is
// refused once: one journal line in the words of the refusal, which say it
// was not sent, and the same words in the message; nothing goes out.
TEST(GroupSplit, ARefusalForWantOfAPriceIsOneJournalLineInItsOwnWords)
{
    GroupFixture f;
    // The order still holds the price 100, but with "M" the build asks for the last price instead.
    // Emptying SECURITIES then leaves it none to turn money into lots.
    f.order.SetParam("MarketLimit", std::string_view("M"));
    f.order.SetParam("VolumePFree", std::string_view("50"));
    f.services.serverTables["SECURITIES"]->Clear();
    FakeSend send;
    EXPECT_EQ(SendOrder(f.order, send, false), SendResult::Failed);
    EXPECT_TRUE(send.sent.empty());
    const std::string refused = W("ОШИБКА: Невозможно получить цену последней сделки. Заявка не отправлена!");
    EXPECT_EQ(send.errors, std::vector<std::string>{refused});
    EXPECT_EQ(f.services.journal, (std::vector<std::pair<int, std::string>>{{1, refused}}));
}

// A buy under a strategy's limit counts the limit in lots: without a lot
// size nothing is sent and the journal says why, even when the volume is
// given in lots.
TEST(GroupSplit, AStrategysLimitWithoutALotSizeIsRefusedWithAJournalLine)
{
    GroupFixture f;
    CTRowSet& strategies = MakeTable(f.services.referenceSets, "strategies", {{"limit"}});
    // The strategy is found by its row key, S1, as the table has no other column than the limit.
    // The limit is a percentage of the client's valuation.
    AddRow(strategies, "S1", {{"limit", "10"}});
    f.order.SetParam("Strategy", std::string_view("S1"));
    f.order.SetLotSize(0);
    const TransactionBuild built = f.order.BuildTransaction();
    EXPECT_FALSE(built.ok);
    EXPECT_TRUE(built.text.empty());
    ASSERT_EQ(f.services.journal.size(), 1u);
    EXPECT_EQ(f.services.journal[0].second, W("ОШИБКА: Размер лота инструмента не задан. Заявка не отправлена!"));
}

// Two fixtures, so that the unknown group name of the first cannot be what fails the second.
TEST(GroupSplit, MissingTablesOrGroupFail)
{
    GroupFixture f;
    f.order.SetParam("AccGroup", std::string_view("NONE"));
    EXPECT_FALSE(f.order.BuildTransaction().ok);
    GroupFixture g;
    // The table is removed, so the services answer null for it. The order has no strategy and
    // gives its volume in lots, and it is refused even so: the split needs the valuations table in
    // every case.
    g.services.serverTables.erase("PORTFOL");
    EXPECT_FALSE(g.order.BuildTransaction().ok);
}

TEST(GroupSplit, StrategyLimitCutsTheOrderWithAWarning)
{
    GroupFixture f;
    CTRowSet& strategies = MakeTable(f.services.referenceSets, "strategies", {{"limit"}});
    AddRow(strategies, "S1", {{"limit", "10"}});
    f.order.SetParam("Strategy", std::string_view("S1"));
    // A2: 10% of 50000 at 100 = 50 allowed, 7 wanted: sent. A1: 10% of 100000 = 100 lots allowed.
    // Then a tighter limit: 1% gives 5 and 10 lots; A2 asks 7 -> cut to 5.
    strategies.GetRow(0)->SetTextByName("limit", "1");
    // There is a single build, after the limit was changed to 1, so the 10 set above never takes
    // effect.
    const TransactionBuild built = f.order.BuildTransaction();
    ASSERT_TRUE(built.ok) << built.error;
    // The 2 lots cut from A2 are not passed on to A1, who stays at 2 although 10 were allowed.
    EXPECT_EQ(built.text, GroupOrder("T2", "A2", "0000000005") + GroupOrder("T1", "A1", "0000000002"));
    // The warning comes with the build, for its sender to show.
    EXPECT_TRUE(f.services.warnings.empty());
    EXPECT_EQ(built.warning,
              W("ВНИМАНИЕ: Превышение ограничения стратегии для клиента 'A2'. Отправлена заявка на 5 лотов (вместо 7 "
                "лотов)!\n"));
}

// What the strategy did to a client's order is journalled once, and only
// for an order that went: an order the signing stops sent nothing, and one
// built again after a reconnect while its warning was open is the same
// order, told once.
TEST(GroupSplit, TheJournalSaysWhatTheStrategyCutOnceAndOnlyOfAnOrderThatWent)
{
    // The journal's text is the warning's without the line break at its end.
    const std::string cut =
        W("ВНИМАНИЕ: Превышение ограничения стратегии для клиента 'A2'. Отправлена заявка на 5 лотов (вместо 7 "
          "лотов)!");
    struct Case {
        // Each case sets what the fake sender answers and whether the session changes under an
        // open warning, then states the result and how many journal lines must tell of the cut.
        const char* title;
        CommandsSent handed;
        bool reconnect;  // a new session is read while the warning is open
        SendResult result;
        std::size_t told;  // journal lines that say it
    } cases[] = {
        {"sent", CommandsSent::Sent, false, SendResult::Sent, 1},
        {"the signing failed", CommandsSent::SigningFailed, false, SendResult::Failed, 0},
        {"no connection", CommandsSent::NotConnected, false, SendResult::Failed, 0},
        {"built again after a reconnect", CommandsSent::Sent, true, SendResult::Sent, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        GroupFixture f;
        CTRowSet& strategies = MakeTable(f.services.referenceSets, "strategies", {{"limit"}});
        AddRow(strategies, "S1", {{"limit", "1"}});
        f.order.SetParam("Strategy", std::string_view("S1"));
        if (c.reconnect)
            f.services.whileWarning = [&] {
                // The two calls end the session that the order was built on, so the order has to
                // be built again. At the next hold the fake services mark the new session's answer
                // as read, which lets that second build go through. The hook is taken out before
                // it runs, so a second warning causes no second reconnect.
                f.services.referenceHold.SessionUnknown();
                f.services.referenceHold.NewSession();
            };
        FakeSend send;
        send.handed = {c.handed};
        EXPECT_EQ(SendOrder(f.order, send, false), c.result);
        // Only lines equal to the cut's text are counted, so what else a failed sending may
        // journal does not disturb the case.
        EXPECT_EQ(std::count_if(f.services.journal.begin(), f.services.journal.end(),
                                [&](const auto& line) { return line.second == cut; }),
                  static_cast<std::ptrdiff_t>(c.told));
        // Two commands go out, one for each client. The reconnect case also expects 2 and not 4,
        // which shows that the first build was dropped and not sent along with the second.
        EXPECT_EQ(send.sent.size(), c.result == SendResult::Sent ? 2u : 0u);
    }
}

TEST(GroupSplit, RepoPortfolioSellsThePositionsAtTheBasePrice)
{
    GroupFixture f;
    f.order.SetKind(4);
    // The code given here closes each built order, padded to 12 places.
    f.order.SetParam("LSecCode", std::string_view("GC1"));
    // Kind 4 of a buy takes the opposite side: the clients' security positions less their sell orders.
    CTRowSet& positions = *f.services.serverTables["MEMBERSPOSITIONS"];
    // The fixture's table lacks these columns, and they must be there before the rows below fill
    // them by name.
    positions.GetHeader().AddColumn("T0_CURRENTPOS", 12, 0, -1);
    positions.GetHeader().AddColumn("ORDERSELL", 12, 0, -1);
    // A security position carries the trade account in CURRCODE and the instrument's code in
    // ETC_SECCODE, where the cash rows have SUR and EQTV. The free position is 60 less 20 on sale,
    // so 40.
    AddRow(positions, "3",
           {{"MEMBERID", "A1"},
            {"CURRCODE", "T1"},
            {"ETC_SECCODE", "SBER"},
            {"T0_CURRENTPOS", "60"},
            {"ORDERSELL", "20"}});
    // No sell orders are given for A2, which counts as 0 and leaves all 10.
    AddRow(positions, "4", {{"MEMBERID", "A2"}, {"CURRCODE", "T2"}, {"ETC_SECCODE", "SBER"}, {"T0_CURRENTPOS", "10"}});
    // Without the instrument's row nothing is built, and the instrument is named.
    f.services.referenceSets.at("securities")->Clear();
    const TransactionBuild unlisted = f.order.BuildTransaction();
    EXPECT_FALSE(unlisted.ok);
    // The row is gone, but the order's key still tells both names, TQBR followed by SBER.
    EXPECT_EQ(unlisted.error, W("Инструмент SBER (TQBR) больше не доступен"));
    // Without a base price nothing is built either.
    CTRowSet& reference = MakeTable(f.services.referenceSets, "securities", {{"baseprice"}, {"etc_decimals"}});
    // A new set has replaced the emptied one, since that had no base price column. A blank cell is
    // no price, not a price of 0.
    AddRow(reference, "TQBRSBER        ", {{"baseprice", ""}, {"etc_decimals", "2"}});
    const TransactionBuild none = f.order.BuildTransaction();
    EXPECT_FALSE(none.ok);
    // One line after two refusals: the unlisted instrument was reported in the build's error
    // alone, and the missing base price is what reached the journal.
    ASSERT_EQ(f.services.journal.size(), 1u);
    EXPECT_EQ(f.services.journal[0].second,
              W("ОШИБКА: Невозможно определить расчетную цену РЕПО. Заявка не отправлена!"));

    // The same order is built a third time, so a refused build must leave it fit to be built again
    // once the data is there.
    reference.GetRow(0)->SetTextByName("baseprice", "100");
    const TransactionBuild built = f.order.BuildTransaction();
    ASSERT_TRUE(built.ok) << built.error;
    EXPECT_EQ(built.name, "CCP_REPO_ORDER");
    // Positions 40 (A1) and 10 (A2) share 10 lots: 8 and 2, the larger first.
    auto repo = [](const std::string& firm, const std::string& client, const std::string& volume) {
        // The volume is written twice, 10 and 16 digits wide, and the client a second time on its
        // own. The two numbers are equal in this test.
        return ::AlignLeft(firm, 12, ' ') + "BLS P " + "TQBRSBER        " + "000010000" +
               ::AlignRight(volume, 10, '0') + ::AlignLeft(client + "/" + client, 12, ' ') + std::string(8, ' ') +
               std::string(16, ' ') + std::string(12, ' ') + ::AlignLeft(client, 12, ' ') +
               ::AlignRight(volume, 16, '0') + std::string(12, ' ') + "GC1         " + '\x01';
    };
    // A1 comes first here and A2 in the plain group order, so the sequence follows the size of the
    // position and not the group's list.
    EXPECT_EQ(built.text, repo("T1", "A1", "8") + repo("T2", "A2", "2"));
    EXPECT_EQ(f.order.GetKind(), 4);
}

}  // namespace
}  // namespace kestra::orders::test

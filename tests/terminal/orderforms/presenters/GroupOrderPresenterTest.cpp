// The account-group portfolio forms' presenter over the real order model:
// the three exclusive volume modes, the arithmetic of sums and lots, the
// percentage bounds, the strategy list and the REPO form's estimates.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/GroupOrderPresenter.h"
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
namespace g = ids::grp;

// Stands in for the window's own controls: it counts the openings of the groups editor, lets a
// test change the groups while the editor is open, and remembers which edits are read-only.
class GroupControls : public IGroupFormControls {
public:
    int dialogs = 0;
    // Holds the ids that are read-only now, not a log of calls, so count(id) gives 1 or 0 however
    // often the presenter repeats a setting.
    std::set<int> readOnly;
    // What the trader does in the groups editor.
    std::function<void()> edit;
    void EditAccountGroups() override
    {
        ++dialogs;
        // A test that changes nothing leaves edit empty, and calling an empty std::function
        // throws.
        if (edit) edit();
    }
    // insert and erase return different types. The casts to void give both branches of the
    // conditional one type, without which it would not compile.
    void SetReadOnly(int id, bool on) override { on ? (void)readOnly.insert(id) : (void)readOnly.erase(id); }
};

// The presenter keeps to the view, the host and the controls given to its constructor, so form is
// declared after them. It gets no order directly: the order is reached through the host, whose
// pointer is set only in the constructor's body.
struct GroupFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    GroupControls controls;
    GroupOrderPresenter form;

    explicit GroupFixture(bool repo = false, const char* lot = "10", const char* face = "1",
                          const char* base = "98.765")
        : form(view, host, controls, repo)
    {
        host.order = &order;
        // The kind and the presenter's repo flag come from the same argument and have to agree: 4
        // with the REPO form, 3 with the plain one.
        order.SetKind(repo ? 4 : 3);
        CTRowSet& securities = MakeTable(
            services.referenceSets, "securities",
            {{"etc_secboard"}, {"etc_seccode"}, {"etc_shortname"}, {"etc_lotsize"}, {"facevalue"}, {"baseprice"}});
        AddRow(securities, "TQBRAAA",
               {{"etc_secboard", "TQBR"},
                {"etc_seccode", "AAA"},
                {"etc_shortname", "Name AAA"},
                {"etc_lotsize", lot},
                {"facevalue", face},
                {"baseprice", base}});
        CTRowSet& groups = MakeTable(services.referenceSets, "AccountGroups", {{"group"}, {"clients"}});
        AddRow(groups, "G1", {{"group", "G1"}, {"clients", "C1@L01,"}});
        AddRow(groups, "G2", {{"group", "G2"}, {"clients", "C2@L02,"}});
        CTRowSet& strategies = MakeTable(services.referenceSets, "strategies", {{"seckey"}, {"strategy"}, {"limit"}});
        // A strategy is listed only for its own instrument, so S3 of TQBRBBB must not appear. A
        // limit of 15 is shown as "Safe (15%)", while -1 is shown as no limit at all, just
        // "Growth".
        AddRow(strategies, "S1", {{"seckey", "TQBRAAA"}, {"strategy", "Growth"}, {"limit", "-1"}});
        AddRow(strategies, "S2", {{"seckey", "TQBRAAA"}, {"strategy", "Safe"}, {"limit", "15"}});
        AddRow(strategies, "S3", {{"seckey", "TQBRBBB"}, {"strategy", "Other"}, {"limit", "5"}});
        order.SetParam("SecurityKey", std::string_view("TQBRAAA"));
        // G2 is the second group on purpose for the checks: a form that fell back to the first
        // entry would show G1 and fail.
        order.SetParam("AccGroup", std::string_view("G2"));
    }
};

TEST(GroupOrderForm, PortfolioAndStrategyLists)
{
    GroupFixture f;
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Items(g::kPortfolio), (std::vector<std::string>{"G1", "G2"}));
    EXPECT_EQ(f.view.Text(g::kPortfolio), "G2");
    EXPECT_EQ(f.view.Items(g::kStrategy), (std::vector<std::string>{W("Нет стратегии"), "Growth", "Safe (15%)"}));
    EXPECT_EQ(f.order.GetParamValue("Strategy"), "");
    // Entry 0 is "no strategy" and stores an empty value, so entry 2 is "Safe", and the order gets
    // its row key S2, not the text shown.
    f.view.Pick(f.form, g::kStrategy, 2);
    EXPECT_EQ(f.order.GetParamValue("Strategy"), "S2");
    f.view.Click(f.form, g::kGroups);
    EXPECT_EQ(f.controls.dialogs, 1);
    EXPECT_EQ(f.view.Text(g::kPortfolio), "G2") << "the chosen group stays chosen";
}

// The groups editor removes the portfolio the order names: no other group
// is taken for it (another group's accounts would trade the order), the
// form names it, and the order waits; brought back, it is chosen again.
TEST(GroupOrderForm, APortfolioTheEditorRemovedIsNoneAndNamed)
{
    GroupFixture f;
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kPrice, "100");
    f.view.Type(f.form, ids::kQuantity, "5");
    ASSERT_EQ(f.view.Text(g::kPortfolio), "G2");
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    CTRowSet& groups = *f.services.ReferenceSet("AccountGroups");
    // The row goes while the editor is open, inside the click below, so the presenter meets the
    // change when the editor returns.
    f.controls.edit = [&] { groups.DeleteRowByKey("G2"); };
    f.view.Click(f.form, g::kGroups);
    EXPECT_EQ(f.view.Items(g::kPortfolio), (std::vector<std::string>{"G1"}));
    EXPECT_EQ(f.view.combos[g::kPortfolio].selection, -1);
    EXPECT_EQ(f.view.problem, W("Портфель G2 больше не доступен"));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    // The command is sent straight to the presenter, past the disabled button, to show that the
    // presenter itself refuses to send.
    f.form.OnCommand(ids::kSend);
    EXPECT_TRUE(f.host.sent.empty());

    // The same key comes back. The form must still remember G2 while nothing is selected, or it
    // could not choose it again here.
    f.controls.edit = [&] { AddRow(groups, "G2", {{"group", "G2"}, {"clients", "C2@L02,"}}); };
    f.view.Click(f.form, g::kGroups);
    EXPECT_EQ(f.view.Text(g::kPortfolio), "G2");
    EXPECT_EQ(f.view.problem, "");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
}

// The trader chooses another portfolio in place of one that left: the line
// goes and the order can go at once, with no other control touched first.
TEST(GroupOrderForm, AnotherPortfolioChosenForOneThatLeftLetsTheOrderGo)
{
    GroupFixture f;
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kPrice, "100");
    f.view.Type(f.form, ids::kQuantity, "5");
    CTRowSet& groups = *f.services.ReferenceSet("AccountGroups");
    f.controls.edit = [&] { groups.DeleteRowByKey("G2"); };
    f.view.Click(f.form, g::kGroups);
    ASSERT_EQ(f.view.problem, W("Портфель G2 больше не доступен"));
    ASSERT_FALSE(f.view.IsEnabled(ids::kSend));
    // G1 is the only entry left, at index 0. This single pick has to clear the message and enable
    // both buttons, as no later event would do it.
    f.view.Pick(f.form, g::kPortfolio, 0);
    EXPECT_EQ(f.view.problem, "");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_TRUE(f.view.IsEnabled(ids::kPocket));
}

TEST(GroupOrderForm, SumsAndLots)
{
    // The sum is price times lot size times lots: 101.5 * 10 * 3 = 3045. Backwards the lots are
    // rounded down: 3000 / 1015 is 2.96, so 2. For a price in percent the face value comes in:
    // 99.5% of 1000 * 2 = 1990. expectId only labels a failure.
    struct Case {
        const char *lot, *face;
        bool percent;
        const char *price, *typed, *text, *expectId;
        int typedId, otherId;
    } cases[] = {
        {"10", "1", false, "101.5", "3", "3045", "sum", ids::kQuantity, ids::kSum},
        {"10", "1", false, "101.5", "3000", "2", "lots", ids::kSum, ids::kQuantity},
        {"1", "1000", true, "99.5", "2", "1990", "sum", ids::kQuantity, ids::kSum},
    };
    for (const Case& c : cases) {
        GroupFixture f(false, c.lot, c.face);
        f.form.InitialUpdate();
        // The flag has to be set before the typing, because each typed value makes the form
        // compute the other side at once.
        f.order.SetQuotedInPercentFlag(c.percent);
        f.view.Type(f.form, ids::kPrice, c.price);
        f.view.Type(f.form, c.typedId, c.typed);
        EXPECT_EQ(f.view.Text(c.otherId), c.text) << c.expectId << " of " << c.typed;
    }
}

// The volume is given by lots and sum together, by a share of the free funds, or by a share of the
// portfolio. Typing in one clears the others, so an order never carries two volumes.
TEST(GroupOrderForm, TheVolumeModesExcludeEachOther)
{
    GroupFixture f;
    f.form.InitialUpdate();
    f.view.Type(f.form, ids::kPrice, "100");
    f.view.Type(f.form, ids::kQuantity, "5");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.view.Type(f.form, g::kFreeShare, "50");
    EXPECT_EQ(f.view.Text(ids::kQuantity), "");
    EXPECT_EQ(f.view.Text(ids::kSum), "");
    f.view.Type(f.form, g::kPortfolioShare, "20");
    EXPECT_EQ(f.view.Text(g::kFreeShare), "");
    f.view.Type(f.form, ids::kQuantity, "4");
    EXPECT_EQ(f.view.Text(g::kPortfolioShare), "");
    EXPECT_EQ(f.view.Text(g::kFreeShare), "");
    // A percentage counts only within (0, 100].
    f.view.Type(f.form, ids::kQuantity, "");
    for (const auto& [share, enabled] : {std::pair{"0", false}, {"100", true}, {"100.5", false}, {"0.5", true}}) {
        f.view.Type(f.form, g::kFreeShare, share);
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), enabled) << share;
    }
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("VolumePFree"), "0.5");
    EXPECT_EQ(f.order.GetParamValue("AccGroup"), "G2");
    // A percentage has no sum of its own, so the parameter must be absent, not present and empty.
    EXPECT_FALSE(f.order.HasParam("Sum"));
    EXPECT_EQ(f.order.GetDescription(), W("заявка-портф. КУПИТЬ Name AAA Курс 100 Объем 0.5% от своб. средств"));
    // Market orders carry no price and no sum.
    f.view.Click(f.form, ids::kMarket, true, ids::kLimit);
    EXPECT_FALSE(f.view.IsEnabled(ids::kPrice));
    EXPECT_EQ(f.view.Text(ids::kPrice), "");
}

TEST(GroupRepoForm, TheSideNotTypedIsAnEstimate)
{
    GroupFixture f(true);
    f.form.InitialUpdate();
    // The order is given the row's lot and base price before the pick, as the estimate needs both:
    // 98.765 * 10 * 3 = 2962.95. The tilde marks a value the form worked out and the trader did
    // not type.
    f.order.SetSecurityInfo(*f.services.referenceSets["securities"]->GetRow(0));
    f.view.Pick(f.form, ids::kSecurity, 0);
    f.view.Type(f.form, ids::kQuantity, "3");
    EXPECT_EQ(f.view.Text(ids::kSum), "~2962.95");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("ValueEntryType"), "Q");
    EXPECT_EQ(f.order.GetParamValue("Sum"), "~2962.95");
    const auto& shown = f.order.DisplayList();
    EXPECT_EQ(std::count(shown.begin(), shown.end(), "Sum"), 0) << "an estimate is not shown as typed";
    // One lot is worth 987.65, so 10000 gives 10.1 lots, shown as "~10". The typed sum now leads:
    // the quantity becomes read-only and the free share is closed until the sum is emptied.
    f.view.Type(f.form, ids::kSum, "10000");
    EXPECT_EQ(f.view.Text(ids::kQuantity), "~10");
    EXPECT_EQ(f.controls.readOnly.count(ids::kQuantity), 1u);
    EXPECT_FALSE(f.view.IsEnabled(g::kFreeShare));
    // This price does not enter the estimate: at 7.5 the quantity would be about 133, yet it is
    // still "~10" after the reload below.
    f.view.Type(f.form, ids::kPrice, "7.5");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("ValueEntryType"), "V");
    // Reopened: the typed sum leads again.
    f.form.LoadFromOrder();
    EXPECT_EQ(f.view.Text(ids::kSum), "10000");
    EXPECT_EQ(f.view.Text(ids::kQuantity), "~10");
    f.view.Type(f.form, ids::kSum, "");
    EXPECT_EQ(f.controls.readOnly.count(ids::kQuantity), 0u);
    EXPECT_TRUE(f.view.IsEnabled(g::kFreeShare));
}

// A stored entry type the build refuses (neither "Q" nor "V") is neither
// edit's: the form names it as the build does, keeps it whole, and sends
// nothing until the trader types the quantity or the sum, which then leads.
TEST(GroupRepoForm, AnEntryTypeTheBuildRefusesIsNamedUntilTheTraderTypesAnAmount)
{
    // Each way out gets a form of its own: typing the quantity has to give "Q", typing the sum
    // "V".
    for (auto [typed, given] : {std::pair{ids::kQuantity, "Q"}, {ids::kSum, "V"}}) {
        GroupFixture f(true);
        test::ExpectStoredEntryTypeNamedUntilTyped(
            f, "3",
            [&] {
                // The same order of steps as in the estimate test: the instrument's data goes into
                // the order before the instrument is picked.
                f.form.InitialUpdate();
                f.order.SetSecurityInfo(*f.services.referenceSets["securities"]->GetRow(0));
                f.view.Pick(f.form, ids::kSecurity, 0);
                f.view.Type(f.form, ids::kPrice, "7.5");
            },
            typed, "10000", given);
    }
}

// The action is set before InitialUpdate, which then posts the send command exactly once. The fake
// view only records it, so nothing is sent in this test.
TEST(GroupOrderForm, AWithdrawalIsSentAtOnce)
{
    GroupFixture f;
    f.order.SetAction(orders::kActionWithdraw);
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.posted, (std::vector<unsigned>{static_cast<unsigned>(ids::kSend)}));
}

}  // namespace
}  // namespace kestra::orderforms

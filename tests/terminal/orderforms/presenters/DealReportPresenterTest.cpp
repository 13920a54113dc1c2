// The deal report and refusal form's presenter over the real order model and
// a table of unexecuted deals: which deals are listed, what the selection
// adds up to, and what the order carries.
#include <gtest/gtest.h>

#include <set>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/DealReportPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::MakeTable;
using test::FakeHost;
using test::FakeView;
namespace rp = ids::report;

class Grid : public IDealGrid {
public:
    std::vector<std::string> titles;
    std::vector<std::vector<std::string>> rows;
    std::set<int> selected;
    bool enabled = true;
    void Reset(const std::vector<std::string>& t) override
    {
        titles = t;
        rows.clear();
        selected.clear();
    }
    void AddRow(const std::vector<std::string>& cells) override { rows.push_back(cells); }
    int RowCount() const override { return static_cast<int>(rows.size()); }
    std::string Cell(int row, int column) const override { return rows.at(row).at(column); }
    bool IsSelected(int row) const override { return selected.count(row) != 0; }
    void SetSelected(int row, bool on) override { on ? (void)selected.insert(row) : (void)selected.erase(row); }
    void ClearSelection() override { selected.clear(); }
    void EnableGrid(bool on) override { enabled = on; }
    void AutoSize() override {}
    std::vector<std::string> Numbers() const
    {
        std::vector<std::string> out;
        for (const auto& r : rows)
            out.push_back(r[0]);
        return out;
    }
};

class ReportControls : public IDealFormControls {
public:
    void SetSpinPosition(int) override {}
    void SetNumberRule(int, int, int, bool) override {}
    bool AskToGoOn(const std::string&, const std::string&) override { return true; }
};

struct Deal {
    const char *number, *quantity, *value, *status, *partner, *account, *report, *member;
};

struct ReportFixture {
    orders::test::FakeOrderServices services;
    COrderData order{services};
    FakeView view;
    FakeHost host;
    Grid grid;
    ReportControls controls;
    DealReportPresenter form{view, host, grid, controls};

    explicit ReportFixture(int kind = 18, int action = orders::kActionEnter, const std::vector<Deal>& deals = Deals())
    {
        services.role = "FIRMA";
        host.order = &order;
        order.SetKind(kind);
        order.SetAction(action);
        const char* name = action == orders::kActionConfirm    ? "RECVREPORTS"
                           : action == orders::kActionWithdraw ? "SENDREPORTS"
                                                               : "RPTRADES";
        CTRowSet& table = MakeTable(services.serverTables, name,
                                    {{"ETC_REPORTNO"},
                                     {"ETC_TRADENO"},
                                     {"ETC_TRADEDATE"},
                                     {"ETC_SECBOARD"},
                                     {"ETC_SECCODE"},
                                     {"ETC_QUANTITY"},
                                     {"ETC_VALUE"},
                                     {"ETC_STATUS"},
                                     {"ETC_ACCOUNT"},
                                     {"ETC_CPFIRMID"},
                                     {"ETC_CPACCOUNT"},
                                     {"MEMBERID"}});
        for (const Deal& d : deals)
            AddRow(table, std::string(d.report) + d.number,
                   {{"ETC_REPORTNO", d.report},
                    {"ETC_TRADENO", d.number},
                    {"ETC_TRADEDATE", "20261211"},
                    {"ETC_SECBOARD", "TQOB"},
                    {"ETC_SECCODE", "GRN02"},
                    {"ETC_QUANTITY", d.quantity},
                    {"ETC_VALUE", d.value},
                    {"ETC_STATUS", d.status},
                    {"ETC_ACCOUNT", d.account},
                    {"ETC_CPFIRMID", d.partner},
                    {"ETC_CPACCOUNT", "L02"},
                    {"MEMBERID", d.member}})
                .SetDecimals(2);
    }
    static std::vector<Deal> Deals()
    {
        return {{"701", "10", "1000.5", "U", "MC2", "L01", "", "M1"},
                {"702", "-5", "200", "O", "MC2", "L01", "", "M1"},
                {"703", "3", "300", "N", "MC2", "L01", "", "M1"},
                {"704", "7", "700", "T", "MC3", "L01", "", "M1"},
                {"705", "1", "100", "Q", "MC2", "L09", "", "M2"}};
    }
};

TEST(DealReportForm, StatusFilterAndShowAll)
{
    ReportFixture f;
    f.form.Start();
    EXPECT_EQ(f.grid.titles, (std::vector<std::string>{W("Номер"), W("Дата"), W("Кол-во"), W("Объем")}));
    EXPECT_EQ(f.view.Text(rp::kPartner), "MC2") << "the first partner";
    EXPECT_EQ(f.view.Text(rp::kSecurity), "TQOB - GRN02") << "the first instrument, not all";
    EXPECT_EQ(f.view.Items(rp::kAccount), (std::vector<std::string>{W(" (все) "), "L01", "L09"}));
    EXPECT_EQ(f.grid.Numbers(), (std::vector<std::string>{"701", "702", "705"}));
    f.form.OnCommand(rp::kShowAll);
    EXPECT_EQ(f.grid.Numbers(), (std::vector<std::string>{"701", "702", "703", "705"}));
    f.view.Pick(f.form, rp::kAccount, 2);
    EXPECT_EQ(f.grid.Numbers(), (std::vector<std::string>{"705"}));
    f.view.Pick(f.form, rp::kPartner, 1);
    EXPECT_TRUE(f.grid.Numbers().empty()) << "MC3 has no deal on L09";
    f.view.Pick(f.form, rp::kAccount, 0);
    EXPECT_EQ(f.grid.Numbers(), (std::vector<std::string>{"704"}));
}

TEST(DealReportForm, ExtraAccountHidesOtherMembers)
{
    ReportFixture f;
    f.services.extraAccount = "M2";
    f.form.Start();
    EXPECT_EQ(f.grid.Numbers(), (std::vector<std::string>{"705"}));
}

TEST(DealReportForm, TotalsAndTheListOfDeals)
{
    ReportFixture f;
    f.form.Start();
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.grid.SetSelected(0, true);
    f.grid.SetSelected(1, true);
    f.form.OnCommand(rp::kGrid);
    EXPECT_EQ(f.view.Text(rp::kTotalQuantity), "5");
    EXPECT_EQ(f.view.Text(rp::kTotalValue), "1 200.50");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_FALSE(f.view.IsEnabled(ids::kPocket));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("Reports"), "701:B,702:S");
    EXPECT_EQ(f.order.GetParamValue("TotalValue"), "1200.50");
    EXPECT_EQ(f.order.GetParamValue("TotalQty"), "5");
    EXPECT_EQ(f.order.GetParamValue("ClearingType"), " ");
    EXPECT_EQ(f.order.GetParamValue("ComplexReport"), "N");
    EXPECT_EQ(f.order.GetParamValue("SecurityKey"), "TQOBGRN02");
    EXPECT_EQ(f.order.GetParamValue("Partner"), "MC2");
    EXPECT_FALSE(f.order.HasParam("FirmAccount")) << "all accounts";
    EXPECT_EQ(f.order.GetDescription(), W("Отчёт для исполнения TQOB - GRN02 Объем 1 200.50 Количество 5"));
}

TEST(DealReportForm, ClearingTypeAndNoConfirmation)
{
    ReportFixture f;
    f.form.Start();
    EXPECT_EQ(f.view.Items(rp::kClearingType), (std::vector<std::string>{"", W("Простой"), W("Многосторонний")}));
    f.view.Pick(f.form, rp::kClearingType, 2);
    f.view.Click(f.form, rp::kNoConfirmation, true);
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("ClearingType"), "M");
    EXPECT_EQ(f.order.GetParamValue("ClearingTypeStr"), W("Многосторонний"));
    EXPECT_EQ(f.order.GetParamValue("ComplexReport"), "Y");
    EXPECT_EQ(f.order.GetParamValue("ComplexReportStr"), W("Да"));

    ReportFixture second;
    second.services.session["MicexMarket"] = "2";
    second.form.Start();
    EXPECT_EQ(second.view.Items(rp::kClearingType), std::vector<std::string>{""});
    EXPECT_FALSE(second.view.combos[rp::kClearingType].enabled);
}

TEST(DealReportForm, ConfirmationShowsTheOneReportAllSelected)
{
    std::vector<Deal> deals = ReportFixture::Deals();
    for (Deal& d : deals)
        d.report = "901";
    deals[1].report = "902";
    ReportFixture f(18, orders::kActionConfirm, deals);
    f.order.SetParam("OrderNum", std::string_view("901"));
    f.form.Start();
    EXPECT_EQ(f.grid.Numbers(), (std::vector<std::string>{"701", "705"}));
    EXPECT_EQ(f.grid.selected, (std::set<int>{0, 1}));
    EXPECT_FALSE(f.grid.enabled);
    for (int id : {rp::kSecurity, rp::kAccount, rp::kPartner, rp::kPartnerAccount})
        EXPECT_FALSE(f.view.combos[id].enabled) << id;
    EXPECT_EQ(f.view.Text(rp::kTotalQuantity), "11");
    EXPECT_EQ(f.view.Text(ids::kNumber), W("№ 901"));
    EXPECT_TRUE(f.view.IsVisible(ids::kWithdraw)) << "a report may be withdrawn";
}

// A change of the tables rebuilds the grid without losing the deals the
// user selected: a new deal comes unselected, a deal that left the table
// leaves the selection, and the totals follow.
TEST(DealReportForm, ATableChangeKeepsTheSelectedDeals)
{
    ReportFixture f;
    f.form.Start();
    ASSERT_EQ(f.grid.Numbers(), (std::vector<std::string>{"701", "702", "705"}));
    f.grid.SetSelected(0, true);
    f.grid.SetSelected(1, true);
    f.form.OnCommand(rp::kGrid);
    ASSERT_EQ(f.view.Text(rp::kTotalQuantity), "5");

    CTRowSet& deals = *f.services.serverTables.at("RPTRADES");
    AddRow(deals, "700",
           {{"ETC_TRADENO", "700"},
            {"ETC_QUANTITY", "2"},
            {"ETC_VALUE", "20"},
            {"ETC_STATUS", "U"},
            {"ETC_SECBOARD", "TQOB"},
            {"ETC_SECCODE", "GRN02"},
            {"ETC_ACCOUNT", "L01"},
            {"ETC_CPFIRMID", "MC2"}});
    f.form.RefreshDealsGrid();
    EXPECT_EQ(f.grid.Numbers(), (std::vector<std::string>{"701", "702", "705", "700"}));
    EXPECT_EQ(f.grid.selected, (std::set<int>{0, 1}));
    EXPECT_EQ(f.view.Text(rp::kTotalQuantity), "5");
    EXPECT_EQ(f.form.SelectedDeals(), (std::vector<std::string>{"701:B", "702:S"}));
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));

    deals.DeleteRow(deals.FindRowIndex("701"));
    f.form.RefreshDealsGrid();
    EXPECT_EQ(f.grid.Numbers(), (std::vector<std::string>{"702", "705", "700"}));
    EXPECT_EQ(f.grid.selected, (std::set<int>{0}));
    EXPECT_EQ(f.view.Text(rp::kTotalQuantity), "-5");
}

// A report under confirmation is shown all selected in a disabled grid; a
// change of the reports table must not leave it unsendable.
TEST(DealReportForm, AConfirmationStaysSendableAcrossATableChange)
{
    std::vector<Deal> deals = ReportFixture::Deals();
    for (Deal& d : deals)
        d.report = "901";
    ReportFixture f(18, orders::kActionConfirm, deals);
    f.order.SetParam("OrderNum", std::string_view("901"));
    f.form.Start();
    ASSERT_EQ(f.grid.selected, (std::set<int>{0, 1, 2}));
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.RefreshDealsGrid();
    EXPECT_FALSE(f.grid.enabled);
    EXPECT_EQ(f.grid.selected, (std::set<int>{0, 1, 2}));
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.form.SelectedDeals(), (std::vector<std::string>{"701:B", "702:S", "705:B"}));
}

TEST(DealReportForm, OldInterfaceTakesAtMostFourDeals)
{
    std::vector<Deal> deals;
    const char* numbers[] = {"1", "2", "3", "4", "5"};
    for (const char* n : numbers)
        deals.push_back({n, "1", "10", "U", "MC2", "L01", "", "M1"});
    for (auto [version, five] : {std::pair{"14.9.0.0", false}, {"15.0.0.0", true}}) {
        ReportFixture f(18, orders::kActionEnter, deals);
        f.services.session["MicexInterface"] = version;
        f.form.Start();
        for (int r = 0; r < 4; ++r)
            f.grid.SetSelected(r, true);
        f.form.OnCommand(rp::kGrid);
        EXPECT_TRUE(f.view.IsEnabled(ids::kSend)) << version;
        f.grid.SetSelected(4, true);
        f.form.OnCommand(rp::kGrid);
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), five) << version;
    }
}

TEST(DealReportForm, RefusalAndItsCompensation)
{
    ReportFixture old(19);
    old.services.session["MicexInterface"] = "22.0.0.0";
    old.form.Start();
    EXPECT_FALSE(old.view.IsEnabled(rp::kCompensation));
    old.form.SaveToOrder();
    EXPECT_FALSE(old.order.HasParam("CompVal"));
    EXPECT_EQ(old.order.GetDescription(), W("Отказ от исполнения сделки"));

    ReportFixture f(19);
    f.order.SetParam("CompVal", std::string_view("50"));
    f.form.Start();
    EXPECT_TRUE(f.view.IsEnabled(rp::kCompensation));
    EXPECT_EQ(f.view.Text(rp::kCompensation), "50");
    f.view.Click(f.form, rp::kReceive, true, rp::kPay);
    f.view.SetText(rp::kCompensation, "1 500.25");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("CompVal"), "1500.25");
    EXPECT_EQ(f.order.GetParamValue("CompBuySell"), "S");
    EXPECT_EQ(f.order.GetDescription(), W("Отступной за отказ от исполнения сделки: получить сумму 1 500.25"));
}

// A refusal loaded from the pocket shows the way of its compensation it
// carries ("B" pays, "S" receives) and goes with it; a refusal that carries
// none pays. One the build refuses checks neither radio, is named as the
// build names it and kept whole, and nothing goes until the trader clicks one.
TEST(DealReportForm, ARefusalShowsTheWayOfItsCompensationItCarries)
{
    struct Case {
        const char* stored;
        bool pay, receive;
        const char* saved;
        const char* named;
    };
    for (const Case& c :
         {Case{"", true, false, "B", ""}, Case{"B", true, false, "B", ""}, Case{"S", false, true, "S", ""},
          Case{"X", false, false, "X", "Недопустимое значение \"X\" в поле \"Отступное\""}}) {
        SCOPED_TRACE(c.stored);
        ReportFixture f(19);
        f.order.SetParam("CompVal", std::string_view("50"));
        if (*c.stored) f.order.SetParam("CompBuySell", std::string_view(c.stored));
        f.form.Start();
        f.grid.SetSelected(0, true);
        f.form.SelectionChanged();
        EXPECT_EQ(f.view.Checked(rp::kPay), c.pay);
        EXPECT_EQ(f.view.Checked(rp::kReceive), c.receive);
        EXPECT_EQ(f.view.problem, W(c.named));
        EXPECT_EQ(f.view.IsEnabled(ids::kSend), *c.named == '\0');
        f.form.RefillLists();
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("CompBuySell"), c.saved);
    }

    ReportFixture f(19);
    f.order.SetParam("CompVal", std::string_view("50"));
    f.order.SetParam("CompBuySell", std::string_view("X"));
    f.form.Start();
    f.grid.SetSelected(0, true);
    f.form.SelectionChanged();
    f.form.OnCommand(ids::kSend);
    EXPECT_TRUE(f.host.sent.empty());
    f.view.checks[rp::kReceive] = true;
    f.form.OnUserCommand(rp::kReceive);
    EXPECT_EQ(f.view.problem, "");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("CompBuySell"), "S");
}

// A report writes no compensation: a way stored with it that the build would
// refuse holds nothing back and stays as it is; the refusal names it.
TEST(DealReportForm, AReportIsNotHeldBackByAWayOfCompensationItDoesNotWrite)
{
    ReportFixture f(18);
    f.order.SetParam("CompBuySell", std::string_view("X"));
    f.form.Start();
    f.grid.SetSelected(0, true);
    f.form.SelectionChanged();
    EXPECT_EQ(f.view.problem, "");
    EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("CompBuySell"), "X");
    f.view.combos[ids::kKind].items = {{"18", 18}, {"19", 19}};
    f.view.Pick(f.form, ids::kKind, 1);
    EXPECT_FALSE(f.view.Checked(rp::kPay));
    EXPECT_FALSE(f.view.Checked(rp::kReceive));
    EXPECT_EQ(f.view.problem, W("Недопустимое значение \"X\" в поле \"Отступное\""));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
}

// A compensation the order brought that is no amount of the field is named
// and keeps "ВВОД" disabled until an amount is typed in its place.
TEST(DealReportForm, AMalformedCompensationIsNamed)
{
    for (const char* wrong : {"12x5", "-5", "1.234", "+3"}) {
        SCOPED_TRACE(wrong);
        ReportFixture f(19);
        f.order.SetParam("CompVal", std::string_view(wrong));
        f.form.Start();
        f.grid.SetSelected(0, true);
        f.form.SelectionChanged();
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        EXPECT_EQ(f.view.problem, WrongNumberText(W("Сумма")));
        f.view.Type(f.form, rp::kCompensation, "12.5");
        EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
        EXPECT_EQ(f.view.problem, "");
    }
}

// The report and the refusal share the form; the kind list switches in place.
TEST(DealReportForm, SwitchingBetweenReportAndRefusal)
{
    ReportFixture f;
    f.form.Start();
    f.view.Pick(f.form, rp::kClearingType, 1);
    f.view.combos[ids::kKind].items = {{"18", 18}, {"19", 19}};
    f.view.Pick(f.form, ids::kKind, 1);
    EXPECT_TRUE(f.host.commands.empty());
    EXPECT_EQ(f.order.GetKind(), 19);
    EXPECT_EQ(f.view.combos[rp::kClearingType].selection, 0);
    EXPECT_FALSE(f.view.combos[rp::kClearingType].enabled);
    EXPECT_TRUE(f.view.IsEnabled(rp::kCompensation));
    // Back to the report: the clearing type the trader chose for it, not the empty one.
    f.view.Pick(f.form, ids::kKind, 0);
    EXPECT_EQ(f.order.GetKind(), 18);
    EXPECT_EQ(f.view.Text(rp::kClearingType), W("Простой"));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("ClearingType"), "S");
}

// A report loaded from the pocket shows the clearing type it carries, never
// the empty entry in its place, and goes out with it.
TEST(DealReportForm, ALoadedReportKeepsItsClearingType)
{
    ReportFixture f;
    f.order.SetParam("ClearingType", std::string_view("M"));
    f.form.Start();
    EXPECT_EQ(f.view.Text(rp::kClearingType), W("Многосторонний"));
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("ClearingType"), "M");
}

// A stored clearing type the build refuses is none of the list's, named as
// the build names it, never the empty entry (written as a blank) in its
// place; the report keeps it until the trader chooses one, and then goes
// with his.
TEST(DealReportForm, AStoredClearingTypeTheBuildRefusesIsNamedUntilChosen)
{
    ReportFixture f;
    f.services.session["MicexMarket"] = "0";
    f.order.SetParam("ClearingType", std::string_view("X"));
    f.form.Start();
    EXPECT_EQ(f.view.combos[rp::kClearingType].selection, -1);
    EXPECT_EQ(f.view.problem, W("Недопустимое значение \"X\" в поле \"Тип клиринга\""));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_FALSE(f.form.Pocket());
    // A reload of the lists keeps it whole, and still names it.
    f.form.RefillLists();
    EXPECT_EQ(f.order.GetParamValue("ClearingType"), "X");
    EXPECT_EQ(f.view.problem, W("Недопустимое значение \"X\" в поле \"Тип клиринга\""));
    f.view.Pick(f.form, rp::kClearingType, 1);
    EXPECT_EQ(f.view.problem, "");
    f.form.SaveToOrder();
    EXPECT_EQ(f.order.GetParamValue("ClearingType"), "S");
}

// A report loaded from the pocket of a session that offered clearing types,
// opened where the list offers only the empty one: its type is none, named,
// never the empty entry (written as a blank) in its place, and nothing goes
// until the trader chooses from the list, which stays open for him; the
// refusal shows the empty type, and back to the report names it again.
TEST(DealReportForm, ALoadedClearingTypeTheSessionDoesNotOfferIsNamedUntilChosen)
{
    struct Case {
        const char* type;
        const char* named;
    };
    for (const Case& c : {Case{"S", "Тип клиринга Простой больше не доступен"},
                          Case{"M", "Тип клиринга Многосторонний больше не доступен"}}) {
        SCOPED_TRACE(c.type);
        ReportFixture f;
        f.services.session["MicexMarket"] = "2";
        f.order.SetLoaded(true);
        f.order.SetParam("Partner", std::string_view("MC2"));
        f.order.SetParam("SecurityKey", std::string_view("TQOBGRN02"));
        f.order.SetParam("ClearingType", std::string_view(c.type));
        f.form.Start();
        f.grid.SetSelected(0, true);
        f.form.OnCommand(rp::kGrid);
        EXPECT_EQ(f.view.Items(rp::kClearingType), std::vector<std::string>{""});
        EXPECT_EQ(f.view.combos[rp::kClearingType].selection, -1);
        EXPECT_TRUE(f.view.combos[rp::kClearingType].enabled);
        EXPECT_EQ(f.view.problem, W(c.named));
        EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
        f.form.OnCommand(ids::kSend);
        EXPECT_TRUE(f.host.sent.empty());

        f.view.combos[ids::kKind].items = {{"18", 18}, {"19", 19}};
        f.view.Pick(f.form, ids::kKind, 1);
        EXPECT_EQ(f.view.combos[rp::kClearingType].selection, 0);
        EXPECT_EQ(f.view.problem, "");
        f.view.Pick(f.form, ids::kKind, 0);
        EXPECT_EQ(f.view.combos[rp::kClearingType].selection, -1);
        EXPECT_EQ(f.view.problem, W(c.named));

        f.view.Pick(f.form, rp::kClearingType, 0);
        EXPECT_EQ(f.view.problem, "");
        EXPECT_FALSE(f.view.combos[rp::kClearingType].enabled);
        f.grid.SetSelected(0, true);
        f.form.OnCommand(rp::kGrid);
        EXPECT_TRUE(f.view.IsEnabled(ids::kSend));
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("ClearingType"), " ");
    }
}

// A report loaded from a row of the reports tables keeps the partner and
// instrument it names, or none: never the lists' first partner and first
// instrument, which a new report takes and the order would then carry. A
// report that names no instrument shows " (все) ", one that names no
// partner none; either that the deals no longer list is none, and named.
TEST(DealReportForm, ALoadedReportKeepsItsPartnerAndInstrumentOrNone)
{
    struct Case {
        const char* partner;
        const char* security;
        const char* partnerShown;
        const char* securityShown;
        const char* problem;
    };
    for (const Case& c :
         {Case{"", "", "", " (все) ", "Партнер не выбран"}, Case{"MC3", "TQOBGRN02", "MC3", "TQOB - GRN02", ""},
          Case{"MC9", "TQOBGRN77", "", "",
               "Инструмент GRN77 (TQOB) больше не доступен\nПартнер MC9 больше не доступен"}}) {
        SCOPED_TRACE(std::string(c.partner) + " " + c.security);
        std::vector<Deal> deals = ReportFixture::Deals();
        for (Deal& d : deals)
            d.report = "901";
        ReportFixture f(18, orders::kActionConfirm, deals);
        f.order.SetLoaded(true);
        f.order.SetParam("OrderNum", std::string_view("901"));
        f.order.SetParam("Partner", std::string_view(c.partner));
        f.order.SetParam("SecurityKey", std::string_view(c.security));
        f.form.Start();
        EXPECT_EQ(f.view.combos[rp::kPartner].selection >= 0 ? f.view.Text(rp::kPartner) : "", c.partnerShown);
        EXPECT_EQ(f.view.combos[rp::kSecurity].selection >= 0 ? f.view.Text(rp::kSecurity) : "", W(c.securityShown));
        EXPECT_EQ(f.view.problem, W(c.problem));
        f.form.SaveToOrder();
        EXPECT_EQ(f.order.GetParamValue("Partner"), *c.partnerShown ? c.partner : "");
    }
}

TEST(DealReportForm, AReportNamedByTheOrderIsSelected)
{
    ReportFixture f;
    f.order.SetParam("Reports", std::string_view("702:S"));
    f.form.Start();
    EXPECT_EQ(f.grid.selected, std::set<int>{1});
    EXPECT_EQ(f.form.SelectedDeals(), std::vector<std::string>{"702:S"});
}

}  // namespace
}  // namespace kestra::orderforms

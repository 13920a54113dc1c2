// Every form that estimates a quantity from a sum, over the real order model:
// a sum that buys a whole number of lots buys all of them, on the decimals as
// typed. Each case's quotient is whole, and each is one that binary floating
// point takes just below the whole number (33 / 1.1 as 29.999...).
#include <gtest/gtest.h>

#include <string>

#include "terminal/orderforms/presenters/DerivativesOrderPresenters.h"
#include "terminal/orderforms/presenters/GroupOrderPresenter.h"
#include "terminal/orderforms/presenters/NegotiatedDealPresenters.h"
#include "terminal/orderforms/presenters/RepoOrderPresenters.h"
#include "terminal/orderforms/presenters/RtsOrderPresenter.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::MakeTable;
using test::FakeHost;
using test::FakeView;

// The form's calls to its controls do nothing here, as the tests read the quantity from the view.
// AskToGoOn answers yes, so a question the form puts cannot hold a case up.
class NoDealControls : public IDealFormControls {
public:
    void SetSpinPosition(int) override {}
    void SetNumberRule(int, int, int, bool) override {}
    bool AskToGoOn(const std::string&, const std::string&) override { return true; }
};

class NoRepoControls : public IRepoFormControls {
public:
    void SetReadOnly(int, bool) override {}
    void SetSpinPosition(int) override {}
    void SetRateRule(int, int) override {}
};

class NoGroupControls : public IGroupFormControls {
public:
    void EditAccountGroups() override {}
    void SetReadOnly(int, bool) override {}
};

// Instruments of the second market are of the negotiated-deal class.
class DealServices : public test::AllBoardsServices {
public:
    int InstrumentClass(const CTRow&) const override { return 3; }
};

// Each value leads to one builder in QuantityOf. The two derivatives forms share a template, and
// the two group forms share a function with a flag.
enum class Form { Stock, Derivatives, DerivativesAddress, Negotiated, Rts, RepoCcp, Group, GroupRepo };

// The numbers are kept as texts because the notation itself is under test: 0.11 and 0.110 are one
// number but have to give different results.
struct Case {
    const char* name;
    Form form;
    const char *lot, *price, *sum;
    bool priceLast;  // the sum typed first, then the price
    // The text the quantity field has to show in full: a leading ~ marks an estimate, and an empty
    // text means no quantity.
    const char* quantity;
    // Set for a bond quoted in percent of its face value, with this accrued interest.
    const char* accrued = nullptr;
};

// The exchange's word that the instrument under `key` is quoted in percent.
void QuotedInPercent(orders::test::FakeOrderServices& services, const std::string& key, const char* accrued)
{
    // The basis and the accrued interest go into the server tables, apart from the reference set
    // that lists the instrument, so the key here has to be the same one the instrument is listed
    // under.
    CTRowSet& securities = MakeTable(services.serverTables, "SECURITIES", {{"ETC_QUOTEBASIS"}, {"ETC_ACCRUEDINT"}});
    AddRow(securities, key, {{"ETC_QUOTEBASIS", "F"}, {"ETC_ACCRUEDINT", accrued}});
}

// The price and the sum typed into a form, in the case's order; the
// quantity the form then shows.
template <class Presenter>
std::string Typed(FakeView& view, Presenter& form, const Case& c)
{
    // Both orders are needed because the form has to work the quantity out on whichever of the two
    // fields is filled last. After the first Type one of the two is still untyped, so the quantity
    // is read only after the second.
    if (c.priceLast) {
        view.Type(form, ids::kSum, c.sum);
        view.Type(form, ids::kPrice, c.price);
    } else {
        view.Type(form, ids::kPrice, c.price);
        view.Type(form, ids::kSum, c.sum);
    }
    return view.Text(ids::kQuantity);
}

std::string StockQuantity(const Case& c)
{
    // The services are declared first and so destroyed last, after the order and the form that are
    // built over them. The other builders keep the same order of declaration.
    orders::test::FakeOrderServices services;
    orders::test::ListSberForC1(services, c.lot);
    COrderData order{services};
    FakeView view;
    FakeHost host;
    // The form is given only the view and the host, so the order has to be set on the host before
    // the form loads.
    host.order = &order;
    order.SetKind(0);
    // This builder puts the lot size and the decimals on the order itself, before LoadFromOrder.
    // With two decimals a price of 0.11 is taken and 0.110 is refused.
    order.SetLotSize(std::stoi(c.lot));
    order.SetDecimals(2);
    StockOrderPresenter form{view, host};
    form.LoadFromOrder();
    return Typed(view, form, c);
}

// Presenter has to be constructible from a view and a host alone and to have InitialUpdate. The
// kind is passed in because it has to go with the presenter: QuantityOf pairs 44 and 45 with their
// classes.
template <class Presenter>
std::string DerivativesQuantity(const Case& c, int kind)
{
    orders::test::FakeOrderServices services;
    services.session["MicexDerivativesFirmID"] = "FIRM01";
    CTRowSet& securities =
        MakeTable(services.referenceSets, std::string(orders::kDerivativesSecuritiesSet),
                  {{"etc_secboard", 4}, {"etc_seccode", 12}, {"etc_shortname"}, {"etc_lotsize"}, {"etc_decimals"}});
    // The key is the board and the code filled with blanks to the column widths above: FOBR takes
    // 4 characters, and SIZ4 with eight blanks takes 12. The case's lot size is given only in this
    // row and not on the order, so a quantity of 30 shows that the form took the lot of 10 from
    // here.
    AddRow(securities, "FOBRSIZ4        ",
           {{"etc_secboard", "FOBR"},
            {"etc_seccode", "SIZ4"},
            {"etc_shortname", "Si-12.24"},
            {"etc_lotsize", c.lot},
            {"etc_decimals", "2"}})
        .SetMark(1);
    CTRowSet& accounts = MakeTable(services.referenceSets, std::string(orders::kDerivativesAccountsSet),
                                   {{"fo_memberid"}, {"member_account"}, {"memberid"}, {"membername"}});
    AddRow(accounts, "", {{"fo_memberid", "C1"}, {"member_account", "SPB01"}}).SetMark(1);
    services.role = "FIRMA";
    COrderData order{services};
    FakeView view;
    FakeHost host;
    host.order = &order;
    order.SetKind(kind);
    Presenter form{view, host};
    form.InitialUpdate();
    return Typed(view, form, c);
}

std::string NegotiatedQuantity(const Case& c)
{
    // DealServices reports class 3 for whatever instrument it is asked about, so the row below
    // needs no field for its class.
    DealServices services;
    services.role = "FIRMA";
    CTRowSet& securities =
        MakeTable(services.referenceSets, "securities",
                  {{"etc_secboard"}, {"etc_seccode"}, {"etc_shortname"}, {"etc_lotsize"}, {"facevalue"}});
    // The face value of 1000 matters only to a bond quoted in percent: a price of 99 is then 99 x
    // 1000 / 100 = 990 in money, and 0.7 accrued makes it 990.7. Quoted in money, a price of 0.07
    // is used as it stands.
    AddRow(securities, "PSEQSU26",
           {{"etc_secboard", "PSEQ"},
            {"etc_seccode", "SU26"},
            {"etc_shortname", "OFZ26"},
            {"etc_lotsize", c.lot},
            {"facevalue", "1000"}})
        .SetDecimals(2);
    CTRowSet& accounts = MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
    AddRow(accounts, "C1L01", {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", "L01"}});
    services.enumerations["SettleCodes"].SetEntry("B0", "");
    services.enumerations["Firms"].SetEntry("MC0002", "Partner bank");
    COrderData order{services};
    FakeView view;
    FakeHost host;
    NoDealControls controls;
    host.order = &order;
    order.SetKind(16);
    order.SetParam("SecurityKey", std::string_view("PSEQSU26"));
    // The basis has to be in the tables before the form is built and updated, so that it is there
    // for whatever the form reads at that point.
    if (c.accrued) QuotedInPercent(services, "PSEQSU26", c.accrued);
    NegotiatedDealPresenter form{view, host, controls};
    form.InitialUpdate();
    return Typed(view, form, c);
}

// An RTS lot's value is lot x price x face value / 100; the face value here is 100.
std::string RtsQuantity(const Case& c)
{
    orders::test::FakeOrderServices services;
    CTRowSet& securities = MakeTable(services.referenceSets, "rts_securities",
                                     {{"etc_seccode", 7},
                                      {"etc_boardname"},
                                      {"etc_shortname"},
                                      {"etc_lotsize"},
                                      {"facevalue"},
                                      {"issueid", 10},
                                      {"curr"},
                                      {"depo"},
                                      {"curr_price"}});
    // The column gets its kind while the set is still empty, so the row added below is stored
    // under the finished header.
    CTHeader& header = securities.GetHeader();
    header.GetColumn(header.FindColumn("issueid"))->SetKind(1);
    AddRow(securities, "0000000123",
           {{"etc_seccode", "GAZP"},
            {"etc_boardname", "RTS"},
            {"etc_shortname", "Gazprom"},
            {"etc_lotsize", c.lot},
            {"facevalue", "100"},
            {"issueid", "0000000123"},
            {"curr", "USD"},
            {"depo", "DCC"},
            {"curr_price", "USD"}});
    CTRowSet& accounts = MakeTable(services.referenceSets, "rts_accounts",
                                   {{"extid"}, {"memberid"}, {"membername"}, {"firmaccount"}, {"curr"}, {"depo"}});
    AddRow(accounts, "1",
           {{"extid", "C01"},
            {"memberid", "M1"},
            {"membername", "First"},
            {"firmaccount", "S01"},
            {"curr", "USD"},
            {"depo", "DCC"}});
    COrderData order{services};
    FakeView view;
    FakeHost host;
    host.order = &order;
    order.SetKind(13);
    // The order names the issue as 123 while the row holds 0000000123, the same number filled with
    // zeros to the column's width of ten. The form has to bring the two together to find the lot
    // size and the face value.
    order.SetParam("IssueId", std::string_view("123"));
    RtsOrderPresenter form{view, host};
    form.InitialUpdate();
    return Typed(view, form, c);
}

// The REPO forms estimate from the base price; the case's price is that.
std::string RepoCcpQuantity(const Case& c)
{
    test::AllBoardsServices services;
    services.role = "CLIEN";
    CTRowSet& securities =
        MakeTable(services.referenceSets, "securities",
                  {{"etc_secboard"}, {"etc_seccode"}, {"etc_shortname"}, {"etc_lotsize"}, {"baseprice"}});
    AddRow(securities, "EQRPSU26",
           {{"etc_secboard", "EQRP"},
            {"etc_seccode", "SU26"},
            {"etc_shortname", "OFZ26"},
            {"etc_lotsize", c.lot},
            {"baseprice", c.price}})
        .SetDecimals(2);
    CTRowSet& accounts = MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
    AddRow(accounts, "C1L01", {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", "L01"}});
    COrderData order{services};
    FakeView view;
    FakeHost host;
    NoRepoControls controls;
    host.order = &order;
    order.SetKind(22);
    order.SetParam("SecurityKey", std::string_view("EQRPSU26"));
    RepoCcpPresenter form{view, host, controls};
    form.InitialUpdate();
    // The sum is the only value typed, so priceLast has no effect on this form. For a lot of 1 at
    // 0.55, a sum of 33 shows as ~60.
    view.Type(form, ids::kSum, c.sum);
    return view.Text(ids::kQuantity);
}

std::string GroupQuantity(const Case& c, bool repo)
{
    test::AllBoardsServices services;
    CTRowSet& securities = MakeTable(
        services.referenceSets, "securities",
        {{"etc_secboard"}, {"etc_seccode"}, {"etc_shortname"}, {"etc_lotsize"}, {"facevalue"}, {"baseprice"}});
    // The base price is filled in for both group forms, but the plain one also has its price
    // typed. The face value of 1 leaves the figures as they are if it is multiplied in.
    AddRow(securities, "TQBRAAA",
           {{"etc_secboard", "TQBR"},
            {"etc_seccode", "AAA"},
            {"etc_shortname", "Name AAA"},
            {"etc_lotsize", c.lot},
            {"facevalue", "1"},
            {"baseprice", c.price}});
    CTRowSet& groups = MakeTable(services.referenceSets, "AccountGroups", {{"group"}, {"clients"}});
    // The group the order names has to be listed here. It holds a single entry, client C1 with
    // account L01, closed by a comma.
    AddRow(groups, "G1", {{"group", "G1"}, {"clients", "C1@L01,"}});
    COrderData order{services};
    FakeView view;
    FakeHost host;
    NoGroupControls controls;
    host.order = &order;
    // The kind on the order and the flag given to the presenter both come from repo, so the two
    // cannot disagree.
    order.SetKind(repo ? 4 : 3);
    order.SetParam("SecurityKey", std::string_view("TQBRAAA"));
    order.SetParam("AccGroup", std::string_view("G1"));
    GroupOrderPresenter form{view, host, controls, repo};
    form.InitialUpdate();
    // The REPO variant works from the base price already in the row, so the sum alone is typed and
    // priceLast is not looked at. The plain variant takes both values in the case's order.
    if (repo) {
        view.Type(form, ids::kSum, c.sum);
        return view.Text(ids::kQuantity);
    }
    return Typed(view, form, c);
}

std::string QuantityOf(const Case& c)
{
    // A new form needs a case here. One that fell through would return an empty text, which the
    // second test below expects and would therefore accept without a form ever being built.
    switch (c.form) {
    case Form::Stock: return StockQuantity(c);
    // The body is the same for both derivatives forms; only the presenter class and the order kind
    // differ.
    case Form::Derivatives: return DerivativesQuantity<DerivativesOrderPresenter>(c, 44);
    case Form::DerivativesAddress: return DerivativesQuantity<DerivativesAddressPresenter>(c, 45);
    case Form::Negotiated: return NegotiatedQuantity(c);
    case Form::Rts: return RtsQuantity(c);
    case Form::RepoCcp: return RepoCcpQuantity(c);
    case Form::Group: return GroupQuantity(c, false);
    case Form::GroupRepo: return GroupQuantity(c, true);
    }
    return {};
}

// The quantity is the whole number of lots the sum pays for: sum / (lot x price);
// for a bond in percent sum / (lot x (price x face value / 100 + accrued)); for
// RTS sum x 100 / (lot x price x face value); for REPO sum / (lot x base price).
TEST(QuantityFromSum, ASumThatBuysAWholeNumberOfLotsBuysThemAll)
{
    // Each pair differs only in which field is typed last and expects the same quantity. The REPO
    // forms have one case each, as they take no typed price. The percent cases add the accrued
    // interest as a last member, which is null in the others.
    const Case cases[] = {
        // 33 / (10 x 0.11) = 30
        {"stock, sum typed", Form::Stock, "10", "0.11", "33", false, "30"},
        {"stock, price typed", Form::Stock, "10", "0.11", "33", true, "30"},
        {"derivatives, sum typed", Form::Derivatives, "10", "0.11", "33", false, "30"},
        {"derivatives, price typed", Form::Derivatives, "10", "0.11", "33", true, "30"},
        {"addressed derivatives, sum typed", Form::DerivativesAddress, "10", "0.11", "33", false, "30"},
        {"addressed derivatives, price typed", Form::DerivativesAddress, "10", "0.11", "33", true, "30"},
        // 7 / (1 x 0.07) = 100
        {"negotiated, sum typed", Form::Negotiated, "1", "0.07", "7", false, "100"},
        {"negotiated, price typed", Form::Negotiated, "1", "0.07", "7", true, "100"},
        // Quoted in percent of 1000 with 0.7 accrued: a lot at 99 is worth 990.7,
        // and 2972.1 buys 3 of them.
        {"negotiated in percent, sum typed", Form::Negotiated, "1", "99", "2972.1", false, "3", "0.7"},
        {"negotiated in percent, price typed", Form::Negotiated, "1", "99", "2972.1", true, "3", "0.7"},
        // 0.35 x 100 / (1 x 0.0028 x 100) = 125
        {"RTS, sum typed", Form::Rts, "1", "0.0028", "0.35", false, "125"},
        {"RTS, price typed", Form::Rts, "1", "0.0028", "0.35", true, "125"},
        // 33 / (1 x 0.55) = 60, an estimate
        {"REPO with the central counterparty", Form::RepoCcp, "1", "0.55", "33", false, "~60"},
        // 33 / (10 x 0.11) = 30
        {"group, sum typed", Form::Group, "10", "0.11", "33", false, "30"},
        {"group, price typed", Form::Group, "10", "0.11", "33", true, "30"},
        {"group REPO", Form::GroupRepo, "10", "0.11", "33", false, "~30"},
    };
    // Each case builds its own services, order, view and form, so nothing typed in one reaches the
    // next. The trace puts the case's name into a failure message, since the comparison alone
    // would show only two quantities.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QuantityOf(c), c.quantity);
    }
}

// A price or a sum the form's own notation refuses (one decimal more than it
// takes, though the number is the same one) gives no quantity: no form shows
// a figure of a value its send refuses.
TEST(QuantityFromSum, AValueTheFormRefusesGivesNoQuantity)
{
    // The values are those of the test above with zeros added at the end, so a form that compared
    // numbers alone would still show 30 or 100. In the REPO cases the sum carries the extra zeros,
    // because their price comes from the table. With the price typed last, the refused text is the
    // one that arrives when the sum is already there; with the sum typed last, the form has to
    // remember that the price before it was refused.
    const Case cases[] = {
        {"stock, sum typed", Form::Stock, "10", "0.110", "33", false, ""},
        {"stock, price typed", Form::Stock, "10", "0.110", "33", true, ""},
        {"derivatives, sum typed", Form::Derivatives, "10", "0.110", "33", false, ""},
        {"derivatives, price typed", Form::Derivatives, "10", "0.110", "33", true, ""},
        {"addressed derivatives, sum typed", Form::DerivativesAddress, "10", "0.110", "33", false, ""},
        {"addressed derivatives, price typed", Form::DerivativesAddress, "10", "0.110", "33", true, ""},
        {"negotiated, sum typed", Form::Negotiated, "1", "0.070", "7", false, ""},
        {"negotiated, price typed", Form::Negotiated, "1", "0.070", "7", true, ""},
        {"RTS, sum typed", Form::Rts, "1", "0.002800", "0.35", false, ""},
        {"RTS, price typed", Form::Rts, "1", "0.002800", "0.35", true, ""},
        {"REPO with the central counterparty", Form::RepoCcp, "1", "0.55", "33.000", false, ""},
        {"group, sum typed", Form::Group, "10", "0.110", "33", false, ""},
        {"group, price typed", Form::Group, "10", "0.110", "33", true, ""},
        {"group REPO", Form::GroupRepo, "10", "0.11", "33.000", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text is expected rather than a zero or a quantity marked with ~, so a refused
        // value must not leave even an estimate in the field.
        EXPECT_EQ(QuantityOf(c), c.quantity);
    }
}

}  // namespace
}  // namespace kestra::orderforms

// The FORTS forms' presenters over the real order model and its transaction
// builder, with the FORTS reference tables of the data store in fixtures.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <type_traits>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FortsOrderPresenters.h"
#include "terminal/orders/Transactions.h"
#include "tests/terminal/orderforms/presenters/DerivativesFormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::MakeTable;
namespace f = ids::forts;

// The forms below derive from this struct, so the services and their tables are complete before
// the order member, which is built over them, and before a form reads its lists.
struct FortsData {
    orders::test::FakeOrderServices services;
    FortsData()
    {
        // SiRP is put in this table as well as in the multi-leg dictionary. The overlap is
        // deliberate: the plain order form has to leave it out and list two instruments, while the
        // multi-leg form lists it and nothing else.
        CTRowSet& securities = MakeTable(services.referenceSets, "forts_securities",
                                         {{"etc_secboard", 4},
                                          {"etc_boardname", 30},
                                          {"etc_seccode", 25},
                                          {"etc_shortname"},
                                          {"buy_deposit"},
                                          {"sell_deposit"}});
        // The first element is spelled as a pair because the bare braces after it give the
        // compiler no type to deduce; they are converted to the type the first one fixes.
        for (auto [code, name] : {std::pair{"SiZ4", "Si-12.24"}, {"RIZ4", "RTS-12.24"}, {"SiRP", "Si REPO"}})
            AddRow(securities, code,
                   {{"etc_secboard", "SPBFUT"},
                    {"etc_boardname", W("Фьючерсы")},
                    {"etc_seccode", code},
                    {"etc_shortname", name},
                    {"buy_deposit", "1500.5"},
                    {"sell_deposit", "1400.25"}})
                .SetMark(1);
        // The row order matters to the tests: 123 comes first, so a form that shows 456 has found
        // the stored account and has not just taken the first row.
        CTRowSet& accounts = MakeTable(services.referenceSets, "forts_accounts",
                                       {{"forts_memberid"}, {"memberid"}, {"membername"}, {"member_account", 3}});
        AddRow(accounts, "123", {{"member_account", "123"}}).SetMark(1);
        AddRow(accounts, "456", {{"member_account", "456"}}).SetMark(1);
        // The code here must match a row of forts_securities. The multi-leg form shows this
        // entry's text, not the short name "Si REPO" of the row.
        services.enumerations["FutMultiLeg"].SetEntry("SiRP", W("Си РЕПО"));
        services.enumerations["FutFirms"].SetEntry("F0001", W("Брокер-Один"));
        // A firm with an empty name: the partner list then shows the bare code "F0002", where a
        // named firm reads as its name with the code in brackets.
        services.enumerations["FutFirms"].SetEntry("F0002", "");
    }
};

template <class Presenter>
struct FortsForm : FortsData {
    // The members are built in this order and destroyed in reverse, so the presenter, declared
    // last, goes before the view and the host it was built over.
    COrderData order{services};
    fakes::View view;
    fakes::Host host;
    std::unique_ptr<Presenter> form;
    // The order gets its kind, action and parameters and the view its list and date behaviour
    // before Open, because the first update already fills the form from both. The tests that need
    // another state afterwards change it and call Open again.
    explicit FortsForm(int kind, std::initializer_list<std::pair<const char*, const char*>> params = {}, int action = 0)
    {
        host.order = &order;
        order.SetKind(kind);
        order.SetAction(action);
        for (auto [n, v] : params)
            order.SetParam(n, std::string_view(v));
        // What the forms' templates make of their lists: the addressed
        // forms' partner takes typing, and the money limit's operations are
        // the template's own entries.
        if constexpr (std::is_same_v<Presenter, FortsAddressPresenter>) view.typedLists.insert(f::kPartner);
        // The date is a picker, which holds only a date that exists.
        view.dates.insert(f::kDate);
        // Count() is read before the entry is added, so the four entries carry the data 0 to 3,
        // equal to their positions. They are added here and not in Open, since the view outlives a
        // reopened form and a second Open would list them twice.
        if constexpr (std::is_same_v<Presenter, FortsMoneyLimitPresenter>)
            for (const char* text : {"Удалить рублевый лимит", "Удалить залоговый лимит",
                                     "Удалить рублевый и залоговый лимиты", "Установить лимит"})
                view.combos[f::kOperation].AddItem(W(text), view.combos[f::kOperation].Count());
        Open();
    }
    // Puts a new presenter over the same view and host, so whatever the previous one left in the
    // controls is still there when InitialUpdate runs. The order shown is the one host.order
    // points to at that moment; a test redirects that pointer first to open the form on a
    // different order.
    void Open()
    {
        form = std::make_unique<Presenter>(view, host);
        form->InitialUpdate();
    }
    // True when both buttons are enabled. A test that expects false is therefore satisfied by one
    // disabled button, and does not say which.
    bool Ready() const { return view.IsEnabled(ids::kSend) && view.IsEnabled(ids::kPocket); }
    // A sent transaction is a list: 0 is the section ("FORTS"), 1 the transaction's name, 2 its
    // text. The result is empty when nothing was sent, so a test asserts the size of host.sent
    // first to tell that from an empty text.
    std::string SentText() const { return host.sent.empty() ? std::string() : host.sent.back().at(2); }
};

// A FORTS order text of kind 34, field by field as the exchange reads it.
std::string OrderText(const std::string& isin, const std::string& client, char type, bool buy,
                      const std::string& volume, const std::string& price)
{
    // The fields have fixed widths, so positions can be counted: instrument 0-24, client 25-27,
    // nine zeros 28-36, type 37, direction 38-47, volume 48-57, price 58-74, twenty spaces 75-94.
    // Volume "5" becomes "0000000005" and price "95000" is followed by twelve spaces. What comes
    // after position 94 differs by form, so the callers append it.
    return AlignLeft(isin, 25) + AlignRight(client, 3) + "000000000" + type + (buy ? "0000000001" : "0000000002") +
           AlignRight(volume, 10, '0') + AlignLeft(price, 17) + std::string(20, ' ');
}

TEST(FortsOrderForm, ListsPlainInstrumentsAndSendsALimitOrder)
{
    // Both stored values name the second row of their table, so a form that fell back to the first
    // instrument or the first account would fail here.
    FortsForm<FortsOrderPresenter> t(34, {{"ISIN", "RIZ4"}, {"ClientCode", "456"}});
    const fakes::FakeCombo& instruments = t.view.combos[ids::kSecurity];
    // An ASSERT, not an EXPECT, because the next line indexes the list and must not run on an
    // empty one.
    ASSERT_EQ(instruments.items.size(), 2u) << "the multi-leg instrument is not listed";
    EXPECT_EQ(instruments.items[0].first, "SiZ4 - " + W("Фьючерсы") + " - Si-12.24");
    EXPECT_EQ(instruments.selection, 1);
    EXPECT_EQ(t.view.Text(ids::kFirmAccount), "456");
    // Quantity and price are still missing, and either one is enough to keep the buttons disabled.
    EXPECT_FALSE(t.Ready());
    t.view.Click(*t.form, ids::kBuy);
    t.view.Type(*t.form, f::kQuantity, "5");
    t.view.Type(*t.form, f::kPrice, "95000");
    ASSERT_TRUE(t.Ready());
    t.form->OnCommand(ids::kSend);
    ASSERT_EQ(t.host.sent.size(), 1u);
    EXPECT_EQ(t.host.sent[0][0], "FORTS");
    EXPECT_EQ(t.host.sent[0][1], "ORDER");
    // The eight zeros stand in the place of the date, as this order has none.
    EXPECT_EQ(t.SentText(), OrderText("RIZ4", "456", '1', true, "5", "95000") + "00000000");
    EXPECT_EQ(t.order.GetDescription(),
              W("Заявка ФОРТС КУПИТЬ ") + "RIZ4 - " + W("Фьючерсы") + " - RTS-12.24" + W(" Курс 95000 Объем 5"));
    // The text form of the order type is saved with the order: with neither the counter nor the
    // fill-or-kill box checked the type is the plain one.
    EXPECT_EQ(t.order.GetParamValue("FortsTypeFix"), W("Котировочная"));
}

TEST(FortsOrderForm, TheDepositFollowsSideAndQuantity)
{
    // No side is stored and none is clicked, yet the purchase deposit is shown: a new order's form
    // opens with the buy side chosen.
    FortsForm<FortsOrderPresenter> t(34, {{"ISIN", "SiZ4"}});
    EXPECT_EQ(t.view.Text(f::kDeposit), "         1500.50") << "one contract while no quantity is entered";
    t.view.Type(*t.form, f::kQuantity, "3");
    // 3 contracts at the purchase deposit of 1500.5 give 4501.50.
    EXPECT_EQ(t.view.Text(f::kDeposit), "         4501.50");
    // The buy button is released by hand before the sell button is pressed, so that one side is on
    // when the deposit is worked out again: 3 times the sale deposit of 1400.25 is 4200.75.
    t.view.Click(*t.form, ids::kBuy, false);
    t.view.Click(*t.form, ids::kSell);
    EXPECT_EQ(t.view.Text(f::kDeposit), "         4200.75");
    // A quantity of zero counts as none entered, so the deposit goes back to that of one contract
    // and does not drop to 0.00.
    t.view.Type(*t.form, f::kQuantity, "0");
    EXPECT_EQ(t.view.Text(f::kDeposit), "         1400.25");
}

// An instrument that leaves in a reload takes its deposit with it: the form
// names it, chooses no other, and shows no "ГО".
TEST(FortsOrderForm, AnInstrumentThatLeftShowsNoDeposit)
{
    // The deposit is checked before the reload as well, so that the empty text afterwards is known
    // to be a change and not a form that showed nothing from the start.
    FortsForm<FortsOrderPresenter> t(34, {{"ISIN", "SiZ4"}, {"ClientCode", "123"}});
    ASSERT_EQ(t.view.Text(f::kDeposit), "         1500.50");
    // This is a reference to the very table the form fills from, so clearing it and adding a
    // different row is the reload. RIZ4 comes with deposits of its own: had the form moved on to
    // it, 900.00 would appear.
    CTRowSet& securities = *t.services.referenceSets["forts_securities"];
    securities.Clear();
    AddRow(securities, "RIZ4",
           {{"etc_secboard", "SPBFUT"},
            {"etc_boardname", W("Фьючерсы")},
            {"etc_seccode", "RIZ4"},
            {"etc_shortname", "RTS-12.24"},
            {"buy_deposit", "900"},
            {"sell_deposit", "800"}})
        .SetMark(1);
    // The reload gives no notice by itself in this fixture; the test asks for the refill
    // explicitly.
    t.form->RefillLists();
    // An index of -1 means no entry is selected. Position 0 would be RIZ4, an instrument the
    // trader did not choose.
    EXPECT_EQ(t.view.combos[ids::kSecurity].selection, -1);
    EXPECT_EQ(t.view.problem, W("Инструмент SiZ4 - Фьючерсы - Si-12.24 больше не доступен"));
    EXPECT_EQ(t.view.Text(f::kDeposit), "");
    // Typing a quantity makes the form work out the deposit anew. A rate remembered from the
    // vanished row would show up here as 4501.50.
    t.view.Type(*t.form, f::kQuantity, "3");
    EXPECT_EQ(t.view.Text(f::kDeposit), "");
    EXPECT_FALSE(t.Ready());
}

TEST(FortsOrderForm, AStopOrderAlwaysCarriesItsDate)
{
    // No parameters are given, so everything checked next is what the form itself supplies for
    // kind 36: the checked date box and today's date.
    FortsForm<FortsOrderPresenter> stop(36);
    EXPECT_TRUE(stop.view.Checked(f::kHasDate));
    EXPECT_EQ(stop.view.Text(f::kDate), TodayText());
    // The click does clear the box in the view; the presenter has to set it again in its handler,
    // which is why the check after it looks at the same box.
    stop.view.Click(*stop.form, f::kHasDate, false);
    EXPECT_TRUE(stop.view.Checked(f::kHasDate));
    EXPECT_TRUE(stop.view.IsEnabled(f::kStopPrice));
    stop.view.Type(*stop.form, f::kQuantity, "1");
    stop.view.Type(*stop.form, f::kPrice, "100");
    EXPECT_FALSE(stop.Ready()) << "a stop order needs its stop price";
    stop.view.Type(*stop.form, f::kStopPrice, "99");
    EXPECT_TRUE(stop.Ready());
    stop.form->SaveToOrder();
    EXPECT_EQ(stop.order.GetParamValue("StopDate"), TodayText());
    // The order was given no stop condition, so the "L" comes from the save.
    EXPECT_EQ(stop.order.GetParamValue("StopCondition"), "L");

    // The counterpart for kind 34: without a stored date the box starts clear, and the date and
    // stop price fields are disabled.
    FortsForm<FortsOrderPresenter> plain(34);
    EXPECT_FALSE(plain.view.Checked(f::kHasDate));
    EXPECT_FALSE(plain.view.IsEnabled(f::kDate));
    EXPECT_FALSE(plain.view.IsEnabled(f::kStopPrice));
    // A date written short is no date the build takes: never padded into
    // another, it is named as any date the build refuses.
    FortsForm<FortsOrderPresenter> dated(34, {{"StopDate", "2024121"}});
    EXPECT_TRUE(dated.view.Checked(f::kHasDate));
    EXPECT_EQ(dated.view.Text(f::kDate), "");
    EXPECT_EQ(dated.view.problem, W("Недопустимое значение \"2024121\" в поле \"Действует по\""));
    // Saving while the picker is empty must leave the seven-character text in the order as it was.
    // Writing the picker's empty value, or today's date, would lose what the order held and the
    // reason for the message with it.
    dated.form->SaveToOrder();
    EXPECT_EQ(dated.order.GetParamValue("StopDate"), "2024121");
    // A stored date that does not exist is the order's still: the picker
    // shows none, never today's, the form names the date and sends nothing
    // until the trader gives one.
    FortsForm<FortsOrderPresenter> bad(34, {{"StopDate", "20241399"}});
    EXPECT_TRUE(bad.view.Checked(f::kHasDate));
    EXPECT_EQ(bad.view.Text(f::kDate), "");
    EXPECT_EQ(bad.view.problem, W("Недопустимое значение \"20241399\" в поле \"Действует по\""));
    // With quantity and price filled in, the bad date is what still keeps the order from being
    // sent.
    bad.view.Type(*bad.form, f::kQuantity, "1");
    bad.view.Type(*bad.form, f::kPrice, "100");
    EXPECT_FALSE(bad.Ready());
    bad.form->SaveToOrder();
    EXPECT_EQ(bad.order.GetParamValue("StopDate"), "20241399");
    // Entering the picker changes nothing; the date the trader picks is told.
    bad.view.Enter(f::kDate);
    EXPECT_EQ(bad.view.Text(f::kDate), "");
    EXPECT_FALSE(bad.Ready());
    // A real date clears the message and enables the buttons in one step, with no other field
    // touched.
    bad.view.PickDate(*bad.form, f::kDate, "20241231");
    EXPECT_EQ(bad.view.problem, "");
    EXPECT_TRUE(bad.Ready());
}

TEST(FortsOrderForm, AnExerciseSendsNoSidePriceOrComment)
{
    // A side and a comment are stored on purpose, to show that the form of an exercise neither
    // displays the side nor passes these values on.
    FortsForm<FortsOrderPresenter> t(35, {{"ISIN", "SiZ4"}, {"BuySell", "B"}, {"BrokerRef", "x"}});
    EXPECT_FALSE(t.view.Checked(ids::kBuy));
    EXPECT_FALSE(t.view.Checked(ids::kSell));
    EXPECT_FALSE(t.view.IsVisible(f::kDeposit));
    t.view.Type(*t.form, f::kQuantity, "2");
    EXPECT_TRUE(t.Ready()) << "no price needed";
    // The form's own order was created with BuySell and BrokerRef, so their presence there would
    // prove nothing. Pointing the host at an empty order of the same kind shows exactly which
    // parameters SaveToOrder writes.
    COrderData fresh(t.services);
    fresh.SetKind(35);
    t.host.order = &fresh;
    t.form->SaveToOrder();
    // The parameters have to be absent altogether, not present with an empty value, hence HasParam
    // and not GetParamValue.
    for (const char* absent : {"BuySell", "Price", "FortsTypeFix", "BrokerRef"})
        EXPECT_FALSE(fresh.HasParam(absent)) << absent;
    EXPECT_EQ(fresh.GetParamValue("FortsType"), "1");
    EXPECT_EQ(fresh.GetParamValue("ISIN"), "SiZ4");
    // An exercise carries a date even though none was stored or entered here.
    EXPECT_TRUE(fresh.HasParam("StopDate"));
    EXPECT_EQ(fresh.GetDescription(),
              W("Заявка ФОРТС на экспирацию опционов ПРОДАТЬ SiZ4 - Фьючерсы - Si-12.24 Кол-во 2"));
}

// The exercise's side, cleared, stays cleared when the kind becomes an
// order in place: the order keeps no side it was never given.
TEST(FortsOrderForm, AnExerciseSwitchedToAnOrderHoldsNoSide)
{
    // The stored "S" is the trap: if the switch to kind 34 read the side from the order again, the
    // form would show a sale that nobody chose on it.
    FortsForm<FortsOrderPresenter> t(35, {{"ISIN", "SiZ4"}, {"BuySell", "S"}});
    // The new entry's data, 34, is the kind; AddItem returns its position, which is what Pick
    // expects.
    const int order = t.view.combos[ids::kKind].AddItem(W("заявка ФОРТС"), 34);
    t.view.Pick(*t.form, ids::kKind, order);
    ASSERT_EQ(t.order.GetKind(), 34);
    t.view.Type(*t.form, f::kQuantity, "2");
    t.view.Type(*t.form, f::kPrice, "95000");
    // Quantity and price are given, so the missing side is what blocks the order, and the message
    // names it.
    EXPECT_FALSE(t.Ready());
    EXPECT_EQ(t.view.problem, W("Не выбрано направление заявки: \"Купить\" или \"Продать\""));
    t.form->SaveToOrder();
    // The save writes the empty side over the "S" the order started with, so the old value cannot
    // come back from the order later.
    EXPECT_EQ(t.order.GetParamValue("BuySell"), "");
    t.view.Click(*t.form, ids::kSell);
    EXPECT_TRUE(t.Ready());
    EXPECT_EQ(t.view.problem, "");
    t.form->SaveToOrder();
    EXPECT_EQ(t.order.GetParamValue("BuySell"), "S");
}

TEST(FortsOrderForm, CounterAndFillOrKillExcludeEachOther)
{
    struct Case {
        const char* stored;
        bool counter, fok;
    };
    // FortsType 1 is neither box, 2 is the counter order, 3 is fill-or-kill. Each value gets a
    // form of its own, since the boxes are set from the order when the form opens.
    for (const Case& c : {Case{"1", false, false}, Case{"2", true, false}, Case{"3", false, true}}) {
        FortsForm<FortsOrderPresenter> t(34, {{"FortsType", c.stored}});
        EXPECT_EQ(t.view.Checked(f::kCounter), c.counter) << c.stored;
        EXPECT_EQ(t.view.Checked(f::kFillOrKill), c.fok) << c.stored;
    }
    FortsForm<FortsOrderPresenter> t(34);
    // Both directions are tried: fill-or-kill clears the counter box, then the counter box clears
    // fill-or-kill. The counter box is the last one left on, so the type saved is 2.
    t.view.Click(*t.form, f::kCounter);
    t.view.Click(*t.form, f::kFillOrKill);
    EXPECT_FALSE(t.view.Checked(f::kCounter));
    t.view.Click(*t.form, f::kCounter);
    EXPECT_FALSE(t.view.Checked(f::kFillOrKill));
    t.form->SaveToOrder();
    EXPECT_EQ(t.order.GetParamValue("FortsType"), "2");
    EXPECT_EQ(t.order.GetParamValue("FortsTypeFix"), W("Встречная"));
}

// A host whose confirmation the trader answers with `answer`.
struct AnsweringHost : fakes::Host {
    orders::ConfirmAnswer answer = orders::ConfirmAnswer::Ok;
    // Counts the questions put to the trader. Without it, a withdrawal that was dropped before
    // asking would look the same as one that was cancelled.
    int asked = 0;
    orders::ConfirmAnswer Confirm(COrderData&, const orders::TransactionBuild&, bool, bool) override
    {
        ++asked;
        return answer;
    }
};

// The change of an order of each FORTS form, as F4 on its row opens it.
struct FortsChange : FortsData {
    COrderData order{services};
    fakes::View view;
    AnsweringHost host;
    // Held by the base class because the presenter depends on the kind, known at run time;
    // FortsForm fixes it as a template argument.
    std::unique_ptr<FortsFormPresenter> form;
    // One set of parameters serves the four kinds tested: the stop price matters to kind 36 and
    // the partner to the addressed ones. OrderNum identifies the order being changed, and the
    // action is set before the form opens, so the form comes up as a change.
    explicit FortsChange(int kind)
    {
        host.order = &order;
        host.submitFlag = true;
        order.SetKind(kind);
        order.SetAction(orders::kActionChange);
        // The multi-leg order's instrument is a code of the multi-leg dictionary, as its form lists them.
        order.SetParam("ISIN", std::string_view(kind == 38 ? "SiRP" : "SiZ4"));
        for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"ClientCode", "123"},
                                                                                      {"BuySell", "B"},
                                                                                      {"Volume", "2"},
                                                                                      {"Price", "95000"},
                                                                                      {"StopPrice", "94000"},
                                                                                      {"Partner", "F0002"},
                                                                                      {"OrderNum", "77"}})
            order.SetParam(n, std::string_view(v));
        if (kind == 38) order.SetParam("ISIN", std::string_view("SiRP"));
        // Kinds 34 and 36 use the plain order form; 37 and 38 use the addressed one.
        if (kind <= 36)
            form = std::make_unique<FortsOrderPresenter>(view, host);
        else
            form = std::make_unique<FortsAddressPresenter>(view, host);
        form->InitialUpdate();
    }
    // The action shown, the default button's caption and whether "&СНЯТЬ" is shown.
    std::string Mode() const
    {
        // Joins three facts into one string, so that a single comparison catches a form that
        // updated one and not the others. A change reads "Изменение / ВВОД / СНЯТЬ"; a withdrawal
        // has two parts, as its separate button is hidden.
        return view.Text(ids::kAction) + " / " + view.Text(ids::kSend) +
               (view.IsVisible(ids::kWithdraw) ? W(" / СНЯТЬ") : std::string());
    }
};

// "&СНЯТЬ" on a FORTS change whose question the trader cancels sent
// nothing: the order stays the change the form shows, "ВВОД" then sends a
// change and "&СНЯТЬ" a withdrawal. A withdrawal that could not go out (the
// server unavailable) stays one, and the form shows it at once: the action
// list reads "Снятие" and the default button "СНЯТЬ", which withdraws.
TEST(FortsForms, ACancelledWithdrawalLeavesTheChangeAndARefusedOneShowsItself)
{
    // The multi-leg order has its own transaction for a change but shares the withdrawal by number
    // with kinds 34 and 37. A stop order has its own for both.
    const struct {
        int kind;
        const char* change;
        const char* withdrawal;
    } kCases[] = {{34, "CHANGE_ORDER", "WD_ORDER_BY_NUMBER"},
                  {36, "CHANGE_STOP_ORDER", "WD_STOP_ORDER"},
                  {37, "CHANGE_ORDER", "WD_ORDER_BY_NUMBER"},
                  {38, "CHANGE_MULTILEG_ORDER", "WD_ORDER_BY_NUMBER"}};
    const std::string change = W("Изменение / ВВОД / СНЯТЬ"), withdrawal = W("Снятие / СНЯТЬ");
    // Four kinds with two buttons give eight runs. Each run builds its forms anew, because a send
    // changes the order and adds to host.sent.
    for (const auto& c : kCases)
        for (int button : {ids::kSend, ids::kWithdraw}) {
            const std::string where = std::to_string(c.kind) + (button == ids::kSend ? " ВВОД" : " СНЯТЬ");
            FortsChange t(c.kind);
            ASSERT_EQ(t.Mode(), change) << where;
            // First pass: the withdrawal is asked about and cancelled. The action must be back to
            // a change before the next button is pressed; otherwise "ВВОД" would send a
            // withdrawal.
            t.host.answer = orders::ConfirmAnswer::Cancel;
            t.form->OnUserCommand(ids::kWithdraw);
            ASSERT_EQ(t.host.asked, 1) << where;
            EXPECT_EQ(t.order.GetAction(), orders::kActionChange) << where;
            EXPECT_EQ(t.Mode(), change) << where;
            t.host.answer = orders::ConfirmAnswer::Ok;
            // The second command is answered with Ok, so exactly one transaction goes out, and its
            // name tells which action the order really had.
            t.form->OnUserCommand(button);
            ASSERT_EQ(t.host.sent.size(), 1u) << where;
            EXPECT_EQ(t.host.sent[0][1], button == ids::kSend ? c.change : c.withdrawal) << where;

            FortsChange refused(c.kind);
            // Second pass, on a new form: with no login the send fails for a reason other than the
            // trader's answer, and so the withdrawal is kept and not undone.
            refused.host.loggedIn = false;
            refused.form->OnUserCommand(ids::kWithdraw);
            EXPECT_TRUE(refused.host.sent.empty()) << where;
            EXPECT_EQ(refused.order.GetAction(), orders::kActionWithdraw) << where;
            EXPECT_EQ(refused.Mode(), withdrawal) << where;
            // Searching backwards from position 0 can match at the start alone, so this checks
            // that the description begins with the word.
            EXPECT_EQ(refused.order.GetDescription().rfind(W("СНЯТЬ "), 0), 0u) << where;
            refused.host.loggedIn = true;
            // The default button is pressed, not the withdrawal button: once the form has become a
            // withdrawal, the default button must carry it out.
            refused.form->OnUserCommand(ids::kSend);
            ASSERT_EQ(refused.host.sent.size(), 1u) << where;
            EXPECT_EQ(refused.host.sent[0][1], c.withdrawal) << where;
        }
}

TEST(FortsAddressForm, AConfirmationShowsTheOtherSideOnceAcrossReloadAndPocket)
{
    // The received order is a sale, so the trader who confirms it buys. The form turns the side
    // round for display while the order stays as received.
    FortsForm<FortsAddressPresenter> t(37,
                                       {{"ISIN", "SiZ4"},
                                        {"ClientCode", "123"},
                                        {"BuySell", "S"},
                                        {"Volume", "2"},
                                        {"Price", "95000"},
                                        {"Partner", "F0002"},
                                        {"OrderNum", "55"}},
                                       orders::kActionConfirm);
    EXPECT_TRUE(t.view.Checked(ids::kBuy));
    t.form->SaveToOrder();
    // If the save wrote the displayed "B" into an order still marked as a confirmation, the next
    // opening would turn it round again and show a sale. Keeping "S" is what makes reopening
    // repeatable.
    EXPECT_EQ(t.order.GetParamValue("BuySell"), "S") << "the order keeps the side it was received with";
    t.Open();  // the form again, as after a filter change
    EXPECT_TRUE(t.view.Checked(ids::kBuy));

    std::string pocket;
    t.form->SaveToOrder();
    t.order.SaveToString(pocket);
    COrderData back(t.services);
    ASSERT_TRUE(back.LoadFromString(pocket));
    // The action has to survive the trip through the string together with the side. Restored as a
    // plain entry, the stored "S" would be shown as a sale.
    EXPECT_EQ(back.GetAction(), orders::kActionConfirm);
    // The same form fixture is now opened on the restored order; from here on the result of the
    // send is looked for in it and not in t.order.
    t.host.order = &back;
    t.Open();
    EXPECT_TRUE(t.view.Checked(ids::kBuy));
    EXPECT_FALSE(t.view.Checked(ids::kSell));

    // The confirmation goes out with the side shown.
    t.form->OnCommand(ids::kSend);
    ASSERT_EQ(t.host.sent.size(), 1u);
    EXPECT_EQ(t.host.sent[0][1], "ORDER");
    EXPECT_EQ(t.SentText(), OrderText("SiZ4", "123", '1', true, "2", "95000") + "00000000" + AlignLeft("F0002", 20));
    // Sent, it is no confirmation any more: it holds the side it went out
    // with, and the form shows that side still.
    EXPECT_EQ(back.GetAction(), orders::kActionEnter);
    EXPECT_EQ(back.GetParamValue("BuySell"), "B");
    EXPECT_TRUE(t.view.Checked(ids::kBuy));
}

// The pocket sends a stored confirmation without its form: the same side goes out.
TEST(FortsAddressForm, AConfirmationSentFromThePocketTakesTheShownSide)
{
    for (const char* received : {"S", "B"}) {
        FortsForm<FortsAddressPresenter> t(38,
                                           {{"ISIN", "SiRP"},
                                            {"ClientCode", "123"},
                                            {"BuySell", received},
                                            {"Volume", "2"},
                                            {"Price", "95000"},
                                            {"Partner", "F0002"},
                                            {"Rate", "7.5"},
                                            {"OrderNum", "55"}},
                                           orders::kActionConfirm);
        // The side expected on the form is the opposite of the one received: "S" is shown as a
        // purchase and "B" as a sale.
        const bool shownBuy = std::string(received) == "S";
        EXPECT_EQ(t.view.Checked(ids::kBuy), shownBuy) << received;
        t.form->SaveToOrder();
        std::string pocket;
        t.order.SaveToString(pocket);
        // A new order is loaded from the string and handed straight to SendOrder, with no
        // presenter involved. The side must therefore be turned round by the sending code itself,
        // not by the form.
        COrderData entry(t.services);
        ASSERT_TRUE(entry.LoadFromString(pocket));
        ASSERT_EQ(orders::SendOrder(entry, t.host.SendServices(), false), orders::SendResult::Sent);
        ASSERT_EQ(t.host.sent.size(), 1u);
        EXPECT_EQ(t.host.sent[0][1], "MULTILEG_ORDER");
        // Direction: ten characters after the instrument, client and order type.
        EXPECT_EQ(t.SentText().substr(25 + 3 + 10, 10), shownBuy ? "0000000001" : "0000000002") << received;
    }
}

TEST(FortsAddressForm, AConfirmationThatFailsToGoKeepsTheReceivedSide)
{
    FortsForm<FortsAddressPresenter> t(37,
                                       {{"ISIN", "SiZ4"},
                                        {"ClientCode", "123"},
                                        {"BuySell", "S"},
                                        {"Volume", "2"},
                                        {"Price", "95000"},
                                        {"Partner", "F0002"},
                                        {"OrderNum", "55"}},
                                       orders::kActionConfirm);
    // The failure comes after the send has begun, when the order might already have been turned
    // into an entry with the opposite side. Action and side are both checked, because restoring
    // just one would change what the form shows next.
    t.host.loggedIn = false;
    t.form->OnCommand(ids::kSend);
    EXPECT_TRUE(t.host.sent.empty());
    EXPECT_EQ(t.order.GetAction(), orders::kActionConfirm);
    EXPECT_EQ(t.order.GetParamValue("BuySell"), "S");
    EXPECT_TRUE(t.view.Checked(ids::kBuy));
}

TEST(FortsAddressForm, ATypedCounterpartyIsSentAsTyped)
{
    FortsForm<FortsAddressPresenter> t(37, {{"ISIN", "SiZ4"}, {"Volume", "1"}, {"Price", "10"}});
    const fakes::FakeCombo& partners = t.view.combos[f::kPartner];
    ASSERT_EQ(partners.items.size(), 2u);
    EXPECT_EQ(partners.items[0].first, W("Брокер-Один (F0001)"));
    EXPECT_EQ(partners.items[1].first, "F0002");
    // Nothing is preselected in the partner list, even though it has entries, so the trader has to
    // name the other side.
    EXPECT_EQ(partners.selection, -1);
    EXPECT_FALSE(t.Ready()) << "kind 37 needs a counterparty";
    // This code is in neither list entry, so the form has to take it from the typed text.
    t.view.TypeInList(*t.form, f::kPartner, "ZZ9");
    EXPECT_TRUE(t.Ready());
    t.form->SaveToOrder();
    EXPECT_EQ(t.order.GetParamValue("Partner"), "ZZ9");
    // Choosing an entry saves its code, "F0001", and not the displayed text with the name; it also
    // replaces the text typed before.
    t.view.Choose(*t.form, f::kPartner, 0);
    t.form->SaveToOrder();
    EXPECT_EQ(t.order.GetParamValue("Partner"), "F0001");
    EXPECT_EQ(t.order.GetParamValue("FortsType"), "1");
}

TEST(FortsAddressForm, MultiLegListsOnlyItsInstrumentsAndNeedsNoPartnerOrRate)
{
    // No partner and no instrument are stored. The form picks the single listed instrument by
    // itself, which is why ISIN reads "SiRP" at the end.
    FortsForm<FortsAddressPresenter> t(38, {{"Volume", "1"}, {"Price", "10"}, {"Rate", "abc"}});
    const fakes::FakeCombo& instruments = t.view.combos[ids::kSecurity];
    ASSERT_EQ(instruments.items.size(), 1u);
    EXPECT_EQ(instruments.items[0].first, W("Си РЕПО"));
    // A stored rate is shown as it is; one that is no number keeps the order
    // from going out, and the form says so.
    EXPECT_EQ(t.view.Text(f::kRate), "abc");
    EXPECT_FALSE(t.Ready());
    EXPECT_EQ(t.view.problem, WrongNumberText(W("Ставка РЕПО")));
    // An empty rate is accepted, unlike a rate that is not a number, and the message goes away
    // with the bad text.
    t.view.Type(*t.form, f::kRate, "");
    EXPECT_TRUE(t.Ready());
    EXPECT_EQ(t.view.problem, "");
    t.form->OnCommand(ids::kSend);
    ASSERT_EQ(t.host.sent.size(), 1u);
    EXPECT_EQ(t.host.sent[0][1], "MULTILEG_ORDER");
    EXPECT_EQ(t.order.GetParamValue("ISIN"), "SiRP");
    // The multi-leg order's mode is its kind's, which its text carries.
    EXPECT_EQ(t.order.SentValue("MultiLegMode"), "1");
}

TEST(FortsMoneyLimitForm, OperationIndexAndCodeDifferByNine)
{
    struct Case {
        // The stored code minus 9 is the position in the list: 9 gives 0, 11 gives 2, 12 gives 3.
        // An empty value selects position 3.
        const char* stored;
        int index;
    };
    // An operation the build refuses is none of the list's, named: never the
    // one its first digits read as, nor the default.
    for (const Case& c :
         {Case{"", 3}, Case{"9", 0}, Case{"11", 2}, Case{"12", 3}, Case{"9x", -1}, Case{"8", -1}, Case{"13", -1}}) {
        FortsForm<FortsMoneyLimitPresenter> t(39, {{"FutMoneyOper", c.stored}});
        EXPECT_EQ(t.view.combos[f::kOperation].selection, c.index) << c.stored;
        if (c.index < 0) {
            EXPECT_EQ(t.view.problem, W("Недопустимое значение \"") + c.stored + W("\" в поле \"Операция\""));
        }
    }
    FortsForm<FortsMoneyLimitPresenter> t(39, {{"ClientCode", "456"}});
    EXPECT_EQ(t.view.Text(f::kClientAccount), "456");
    EXPECT_FALSE(t.view.IsEnabled(ids::kAction));
    // The view is set directly, with no notice to the presenter, so the send itself has to read
    // the controls. Position 1 gives code 10, the one the table above leaves out.
    t.view.combos[f::kOperation].selection = 1;
    t.view.SetText(f::kAmountMoney, "1000.5");
    t.form->OnCommand(ids::kSend);
    ASSERT_EQ(t.host.sent.size(), 1u);
    EXPECT_EQ(t.host.sent[0][1], "CHANGE_CLIENT_MONEY");
    // The operation is padded to ten digits, then come the account and three amounts of 17
    // characters each. One amount is given, so the other two are 34 spaces.
    EXPECT_EQ(t.SentText(), "0000000010" + std::string("456") + AlignLeft("1000.5", 17) + std::string(34, ' '));
    EXPECT_EQ(t.order.GetDescription(), W("ФОРТС: Изменение состояния денежных лимитов по клиентскому счету"));
}

TEST(FortsCommandForms, RefuseIncompleteFormsWithTheirMessages)
{
    FortsForm<FortsMoneyLimitPresenter> money(39);
    // The table is emptied after the first opening, so the form must be opened again to come up
    // with no account to choose.
    money.services.referenceSets["forts_accounts"]->Clear();
    money.Open();
    money.form->OnCommand(ids::kSend);
    EXPECT_TRUE(money.host.sent.empty());
    EXPECT_EQ(money.services.warnings, std::vector<std::string>{W("Необходимо заполнить все поля!")});
    // Destroying the form runs the same refused save. The call to Quiet beforehand is what keeps
    // the warning from appearing a second time as the window closes.
    money.form->Quiet();
    money.form->Destroy();  // the form goes: refused again, silently
    EXPECT_EQ(money.services.warnings.size(), 1u);

    FortsForm<FortsCancelAllPresenter> all(40);
    // Neither the purchase nor the sale box is checked, so there is nothing to cancel and the
    // order must not reach the pocket either.
    all.form->OnCommand(ids::kPocket);
    EXPECT_TRUE(all.host.pocket.empty());
    EXPECT_EQ(all.services.warnings,
              std::vector<std::string>{W("Необходимо выбрать хотя бы один тип заявок для удаления!")});
    all.form->SetOnScreen(false);
    all.form->SaveToOrder();
    EXPECT_EQ(all.services.warnings.size(), 1u) << "a hidden form refuses without a message";
    // The silent refusal still has to be visible to the caller, and Saved() is how it is reported.
    EXPECT_FALSE(all.form->Saved());
}

TEST(FortsCancelAllForm, SavesTheFlagsWithTheirText)
{
    struct Case {
        // The flags are two characters, purchases first and sales second: a sale alone is "01",
        // both are "11". The market is not part of them; it decides the transaction's name.
        bool buy, sell, options;
        const char* flags;
        const char* text;
        const char* market;
    };
    for (const Case& c :
         {Case{true, false, false, "10", "покупку", "фьючерсы"}, Case{false, true, true, "01", "продажу", "опционы"},
          Case{true, true, false, "11", "покупку; продажу", "фьючерсы"}}) {
        FortsForm<FortsCancelAllPresenter> t(40);
        EXPECT_TRUE(t.view.Checked(f::kFutures));
        t.view.SetChecked(f::kBuyOrders, c.buy);
        t.view.SetChecked(f::kSellOrders, c.sell);
        t.view.SetChecked(f::kOptions, c.options);
        // The two market boxes are set as opposites by hand, since futures are checked when the
        // form opens and setting a box directly does not go through the presenter.
        t.view.SetChecked(f::kFutures, !c.options);
        t.form->OnCommand(ids::kSend);
        ASSERT_EQ(t.host.sent.size(), 1u) << c.flags;
        EXPECT_EQ(t.host.sent[0][1], c.options ? "OPT_DEL_USER_ORDERS" : "FUT_DEL_USER_ORDERS");
        EXPECT_EQ(t.SentText(), std::string(8, ' ') + c.flags);
        const orders::COrderDataItem* item = t.order.FindItem("FutDelOrdersFlagsTxt");
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->value, W(c.text));
        EXPECT_EQ(item->caption, W("Снять все ") + W(c.market) + W(" на"));
        // The flags' text is the one item the order displays; its caption carries the market, so
        // the two read together as one sentence.
        EXPECT_EQ(t.order.DisplayList(), std::vector<std::string>{"FutDelOrdersFlagsTxt"});
        // Reloaded after the send: the same market again.
        EXPECT_EQ(t.view.Checked(f::kOptions), c.options);
        EXPECT_EQ(t.view.Checked(f::kBuyOrders), c.buy);
    }
}

// A reload of the reference tables while the confirmation of a received
// addressed order is open (its dialog runs the main window's messages; the
// refill its notice asks for waits until the send is done): what goes out
// is the side the trader confirmed, for a sale and a purchase received
// alike, in the addressed and the multi-leg form, and the refill after it
// shows that side again.
struct ConfirmingHost : fakes::Host {
    // Runs inside Confirm, that is, in the middle of a send, and lets a test change the tables at
    // the moment a reload would arrive. Left empty, it is skipped.
    std::function<void()> whileConfirming;
    // Keeps the side of each question in order. Comparing the whole vector with one element checks
    // the side and also that the trader was asked once.
    std::vector<bool> confirmedBuy;
    orders::ConfirmAnswer Confirm(COrderData& order, const orders::TransactionBuild&, bool buy, bool) override
    {
        confirmedBuy.push_back(buy);
        (void)order;
        if (whileConfirming) whileConfirming();
        return orders::ConfirmAnswer::Ok;
    }
};

TEST(FortsAddressForm, AReloadWhileTheConfirmationIsOpenSendsTheSideConfirmed)
{
    for (int kind : {37, 38})
        for (const char* received : {"S", "B"}) {
            FortsData data;
            COrderData order(data.services);
            order.SetKind(kind);
            order.SetAction(orders::kActionConfirm);
            for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"ISIN", "SiZ4"},
                                                                                          {"ClientCode", "123"},
                                                                                          {"BuySell", received},
                                                                                          {"Volume", "2"},
                                                                                          {"Price", "95000"},
                                                                                          {"Partner", "F0002"},
                                                                                          {"OrderNum", "55"}})
                order.SetParam(n, std::string_view(v));
            if (kind == 38) order.SetParam("ISIN", std::string_view("SiRP"));
            fakes::View view;
            ConfirmingHost host;
            host.order = &order;
            host.submitFlag = true;
            FortsAddressPresenter form(view, host);
            form.InitialUpdate();
            const bool shownBuy = std::string(received) == "S";
            ASSERT_EQ(view.Checked(ids::kBuy), shownBuy);
            // The accounts come back in another order while the trader reads the dialog.
            host.whileConfirming = [&] {
                CTRowSet& accounts = *data.services.referenceSets["forts_accounts"];
                accounts.Clear();
                AddRow(accounts, "456", {{"member_account", "456"}}).SetMark(1);
                AddRow(accounts, "123", {{"member_account", "123"}}).SetMark(1);
            };
            form.OnCommand(ids::kSend);
            // Stands for the refill that was put off during the send. By now the order is an entry
            // holding the side sent, so the form must show it as it is and not turn it round
            // again.
            form.RefillLists();
            const std::string where = std::to_string(kind) + " " + received;
            ASSERT_EQ(host.confirmedBuy, std::vector<bool>{shownBuy}) << where;
            ASSERT_EQ(host.sent.size(), 1u) << where;
            // Direction: ten characters after the instrument, client and order type.
            EXPECT_EQ(host.sent[0][2].substr(25 + 3 + 10, 10), shownBuy ? "0000000001" : "0000000002") << where;
            EXPECT_EQ(view.Checked(ids::kBuy), shownBuy) << where;
            EXPECT_EQ(view.Text(ids::kFirmAccount), "123") << where;
        }
}

// Switched from an exercise, an order waits for its side; a reload of the
// reference tables does not choose one for the trader.
TEST(FortsOrderForm, AReloadLeavesAnOrderSwitchedFromAnExerciseWithoutASide)
{
    // Unlike the earlier switch test, no side is stored here, so the empty side after the reload
    // cannot come from a value in the order.
    FortsForm<FortsOrderPresenter> t(35, {{"ISIN", "SiZ4"}, {"ClientCode", "456"}});
    const int order = t.view.combos[ids::kKind].AddItem(W("заявка ФОРТС"), 34);
    t.view.Pick(*t.form, ids::kKind, order);
    t.view.Type(*t.form, f::kQuantity, "2");
    t.view.Type(*t.form, f::kPrice, "5100");
    ASSERT_FALSE(t.Ready());
    // The refill fills the form again, and a new order's form opens with buy chosen. That default
    // must not be applied to an order still waiting for its side.
    t.form->RefillLists();
    EXPECT_FALSE(t.view.Checked(ids::kBuy));
    EXPECT_FALSE(t.view.Checked(ids::kSell));
    EXPECT_FALSE(t.Ready());
    EXPECT_EQ(t.view.problem, W("Не выбрано направление заявки: \"Купить\" или \"Продать\""));
    EXPECT_EQ(t.view.Text(f::kQuantity), "2");
    EXPECT_EQ(t.view.Text(f::kPrice), "5100");
    // The command is given directly although the button is disabled, which checks that the send
    // refuses by itself and does not rely on the button.
    t.form->OnCommand(ids::kSend);
    EXPECT_TRUE(t.host.sent.empty());
}

// Whatever path reaches the builder, an order without a side gets no text:
// neither a purchase nor a sale goes out.
TEST(FortsTransaction, AnOrderWithoutASideIsRefusedBeforeItsTextIsBuilt)
{
    // Kind 35 is left out because an exercise carries no side.
    for (int kind : {34, 36, 37, 38}) {
        FortsData data;
        COrderData order(data.services);
        order.SetKind(kind);
        // The multi-leg order's instrument is a code of the multi-leg dictionary, as its form lists them.
        order.SetParam("ISIN", std::string_view(kind == 38 ? "SiRP" : "SiZ4"));
        // The other fields are filled for all four kinds, including those just one kind uses, so
        // that the side is the one thing missing and the error can name nothing else.
        for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"ClientCode", "123"},
                                                                                      {"FortsType", "1"},
                                                                                      {"Volume", "2"},
                                                                                      {"Price", "95000"},
                                                                                      {"StopPrice", "94000"},
                                                                                      {"StopCondition", "L"},
                                                                                      {"StopDate", "20991231"},
                                                                                      {"Partner", "F0002"}})
            order.SetParam(n, std::string_view(v));
        // A single space is tried along with the empty value: it is not empty, so a plain test for
        // emptiness would let it through.
        for (const char* side : {"", " "}) {
            order.SetParam("BuySell", std::string_view(side));
            const orders::TransactionBuild built = order.BuildTransaction();
            EXPECT_FALSE(built.ok) << kind << " [" << side << "]";
            // "0000000002" is the direction of a sale, and it is also what the volume 2 looks like
            // when padded to ten digits. Its absence shows that neither field was written.
            EXPECT_EQ(built.text.find("0000000002"), std::string::npos) << kind << ": " << built.text;
            EXPECT_EQ(built.error, W("Не выбрано направление заявки: \"Купить\" или \"Продать\"")) << kind;
        }
        // The same order with a side builds, which proves that the refusals above were due to the
        // side and nothing else.
        order.SetParam("BuySell", std::string_view("S"));
        EXPECT_TRUE(order.BuildTransaction().ok) << kind;
    }
}

// A reload that takes away the chosen account keeps the amounts just typed,
// not the ones the order last held.
TEST(FortsMoneyLimitForm, AReloadThatTakesTheAccountKeepsTheAmountsTyped)
{
    FortsForm<FortsMoneyLimitPresenter> t(39, {{"ClientCode", "456"}});
    t.view.Type(*t.form, f::kAmountMoney, "1500.5");
    t.view.Type(*t.form, f::kAmountPledge, "250");
    // After this refill the order holds 1500.5 and 250. Typing 2000 next makes the form and the
    // order differ, so the later check can tell which of them the amount came from.
    t.form->RefillLists();  // the account stays: the amounts go into the order
    ASSERT_EQ(t.view.Text(f::kClientAccount), "456");
    t.view.Type(*t.form, f::kAmountMoney, "2000");
    for (const char* operation : {"Удалить рублевый лимит", "Удалить залоговый лимит",
                                  "Удалить рублевый и залоговый лимиты", "Установить лимит"})
        t.view.combos[f::kOperation].AddItem(W(operation), 0);
    t.view.combos[f::kOperation].selection = 1;
    // Account 456 disappears and 123 remains. The form must not move to 123 by itself, as the
    // amounts were meant for another account.
    CTRowSet& accounts = *t.services.referenceSets["forts_accounts"];
    accounts.Clear();
    AddRow(accounts, "123", {{"member_account", "123"}}).SetMark(1);
    t.form->RefillLists();
    EXPECT_EQ(t.view.Text(f::kAmountMoney), "2000");
    EXPECT_EQ(t.view.Text(f::kAmountPledge), "250");
    EXPECT_EQ(t.view.combos[f::kOperation].selection, 1);
    EXPECT_EQ(t.view.combos[f::kClientAccount].selection, -1) << "no other account in its place";
    EXPECT_EQ(t.view.problem, W("Счет 456 больше не доступен"));
    EXPECT_TRUE(t.services.warnings.empty()) << "the trader asked for nothing";
    // After the trader picks an account, the send goes through with the values kept: operation 10
    // from position 1, then account 123, then 2000 and 250 in 17 characters each and an empty
    // third amount.
    t.view.Pick(*t.form, f::kClientAccount, 0);
    t.form->OnCommand(ids::kSend);
    ASSERT_EQ(t.host.sent.size(), 1u);
    EXPECT_EQ(t.SentText(),
              "0000000010" + std::string("123") + AlignLeft("2000", 17) + AlignLeft("250", 17) + std::string(17, ' '));
}

}  // namespace
}  // namespace kestra::orderforms

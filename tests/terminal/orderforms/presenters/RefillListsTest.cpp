// An open form whose reference tables reload: its lists are refilled and
// each choice is kept by its row's key; a choice whose row is gone is
// cleared and named, and nothing is sent or pocketed for it until the user
// chooses again. The stock form's presenter over the real order model.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "tests/terminal/orderforms/presenters/FormFakes.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

using orders::COrderData;
using orders::test::AddRow;
using orders::test::MakeTable;

std::string Key(const std::string& code) { return "TQBR" + code + std::string(12 - code.size(), ' '); }

struct Row {
    const char* code;
    const char* name;
    const char* lot = "1";
};
struct Client {
    const char* id;
    const char* name;
    const char* account;
};

// An order window whose confirmation runs `whileConfirming` (what the event
// loop brings while the trader reads it) and is answered with `answer`.
struct ConfirmingHost : test::FakeHost {
    std::function<void()> whileConfirming;
    orders::ConfirmAnswer answer = orders::ConfirmAnswer::Ok;
    std::vector<std::string> confirmed;  // the order's description as confirmed
    orders::ConfirmAnswer Confirm(COrderData& order, bool, bool) override
    {
        confirmed.push_back(order.GetDescription());
        if (whileConfirming) whileConfirming();
        return answer;
    }
};

struct RefillFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    test::FakeView view;
    ConfirmingHost host;
    StockOrderPresenter form{view, host};

    RefillFixture()
    {
        MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_lotsize"}});
        MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        ServeSecurities({{"AAAA", "Alpha"}, {"BBBB", "Beta"}, {"CCCC", "Gamma"}});
        ServeClients({{"C1", "First", "L01"}, {"C2", "Second", "L02"}, {"C2", "Second", "L03"}});
        host.order = &order;
        order.SetKind(0);
        form.InitialUpdate();
    }
    // The reference tables as a reload leaves them, in the server's order.
    void ServeSecurities(std::initializer_list<Row> rows)
    {
        CTRowSet& set = *services.referenceSets["securities"];
        set.Clear();
        for (const Row& r : rows)
            AddRow(set, Key(r.code), {{"etc_shortname", r.name}, {"etc_lotsize", r.lot}}).SetMark(1);
    }
    void ServeClients(std::initializer_list<Client> rows)
    {
        CTRowSet& set = *services.referenceSets["accounts"];
        set.Clear();
        for (const Client& c : rows)
            AddRow(set, std::string(c.id) + c.account,
                   {{"memberid", c.id}, {"membername", c.name}, {"firmaccount", c.account}})
                .SetMark(1);
    }
    int Entry(int list, const std::string& text) const
    {
        const std::vector<std::string> items = view.Items(list);
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i] == text) return static_cast<int>(i);
        return -1;
    }
    void Pick(int list, const std::string& text) { view.Pick(form, list, Entry(list, text)); }
    void TypeOrder()
    {
        view.Type(form, ids::kQuantity, "3");
        view.Type(form, ids::kPrice, "10.5");
    }
    // The transaction texts handed to the session.
    std::vector<std::string> Sent() const
    {
        std::vector<std::string> out;
        for (const auto& command : host.sent)
            out.push_back(command.at(2));
        return out;
    }
};

TEST(RefillLists, AChoiceIsKeptByItsKeyWhenTheReloadPutsANewRowFirst)
{
    RefillFixture f;
    f.Pick(ids::kSecurity, "Beta");
    f.Pick(ids::kClient, "C2 - Second");
    f.Pick(ids::kFirmAccount, "L03");
    f.TypeOrder();

    f.ServeSecurities({{"NEWW", "Newcomer"}, {"CCCC", "Gamma"}, {"BBBB", "Beta"}, {"AAAA", "Alpha"}});
    f.ServeClients({{"C0", "New", "L09"}, {"C2", "Second", "L03"}, {"C1", "First", "L01"}, {"C2", "Second", "L02"}});
    f.form.RefillLists();

    EXPECT_EQ(f.view.Items(ids::kSecurity), (std::vector<std::string>{"Newcomer", "Gamma", "Beta", "Alpha"}));
    EXPECT_EQ(f.view.Text(ids::kSecurity), "Beta");
    EXPECT_EQ(f.view.Text(ids::kClient), "C2 - Second");
    EXPECT_EQ(f.view.Text(ids::kFirmAccount), "L03");
    EXPECT_EQ(f.view.Text(ids::kQuantity), "3") << "what was typed stays";
    EXPECT_EQ(f.view.problem, "");
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Sent);
    ASSERT_EQ(f.Sent().size(), 1u);
    EXPECT_NE(f.Sent()[0].find(Key("BBBB")), std::string::npos) << f.Sent()[0];
    EXPECT_NE(f.Sent()[0].find("L03"), std::string::npos) << f.Sent()[0];
    EXPECT_NE(f.Sent()[0].find("C2"), std::string::npos) << f.Sent()[0];
    EXPECT_EQ(f.order.GetParamValue("SecurityName"), "Beta");
}

TEST(RefillLists, AGoneInstrumentIsClearedNamedAndNeitherSentNorPocketedUntilChosenAgain)
{
    RefillFixture f;
    f.Pick(ids::kSecurity, "Beta");
    f.TypeOrder();
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));

    f.ServeSecurities({{"NEWW", "Newcomer"}, {"AAAA", "Alpha"}, {"CCCC", "Gamma"}});
    f.form.RefillLists();
    EXPECT_EQ(f.view.combos[ids::kSecurity].selection, -1);
    EXPECT_EQ(f.view.problem, W("Инструмент Beta больше не доступен"));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_FALSE(f.view.IsEnabled(ids::kPocket));
    // Typing elsewhere does not bring the button back.
    f.view.Type(f.form, ids::kQuantity, "4");
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.view.problem, W("Инструмент Beta больше не доступен"));
    // Nor does a send that comes by another way.
    EXPECT_EQ(f.form.Send(), orders::SendResult::Failed);
    EXPECT_FALSE(f.form.Pocket());
    EXPECT_TRUE(f.Sent().empty());
    EXPECT_TRUE(f.host.pocket.empty());
    ASSERT_FALSE(f.host.messages.empty());
    EXPECT_EQ(f.host.messages.back(), W("Заявка не отправлена: Инструмент Beta больше не доступен"));

    f.Pick(ids::kSecurity, "Gamma");
    EXPECT_EQ(f.view.problem, "");
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Sent);
    ASSERT_EQ(f.Sent().size(), 1u);
    EXPECT_NE(f.Sent()[0].find(Key("CCCC")), std::string::npos) << f.Sent()[0];
}

TEST(RefillLists, AGoneClientAndItsAccountAreNamedUntilAnotherClientIsChosen)
{
    RefillFixture f;
    f.Pick(ids::kClient, "C2 - Second");
    f.Pick(ids::kFirmAccount, "L02");
    f.TypeOrder();

    f.ServeClients({{"C0", "New", "L09"}, {"C1", "First", "L01"}});
    f.form.RefillLists();
    EXPECT_EQ(f.view.combos[ids::kClient].selection, -1);
    EXPECT_EQ(f.view.problem, W("Клиент C2 - Second больше не доступен\nСчет L02 больше не доступен"));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Failed);
    EXPECT_TRUE(f.Sent().empty());

    f.Pick(ids::kClient, "C1 - First");
    EXPECT_EQ(f.view.Text(ids::kFirmAccount), "L01");
    EXPECT_EQ(f.view.problem, "");
    ASSERT_TRUE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Sent);
    ASSERT_EQ(f.Sent().size(), 1u);
    EXPECT_NE(f.Sent()[0].find("L01"), std::string::npos) << f.Sent()[0];
}

// Between the reload and the refill the list still shows the old entries: an
// entry whose row is gone, picked then, changes nothing in the order and
// sends nothing; an entry whose row moved is taken as shown.
TEST(RefillLists, AnEntryPickedBeforeTheRefillIsTakenByItsKey)
{
    RefillFixture f;
    f.TypeOrder();
    f.ServeSecurities({{"NEWW", "Newcomer"}, {"CCCC", "Gamma"}, {"AAAA", "Alpha"}});
    f.Pick(ids::kSecurity, "Gamma");
    EXPECT_EQ(f.order.GetParamValue("SecurityKey"), Key("CCCC"));
    f.Pick(ids::kSecurity, "Beta");
    EXPECT_EQ(f.order.GetParamValue("SecurityKey"), Key("CCCC"));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Failed);
    EXPECT_TRUE(f.Sent().empty());
    EXPECT_EQ(f.host.messages.back(), W("Заявка не отправлена: Инструмент Beta больше не доступен"));
}

// A refill changes the lists only: the sum typed last (the quantity follows
// it) and a price the instrument does not take stay as the trader left
// them, with the problem line that names the price.
TEST(RefillLists, WhatWasTypedStaysAsTypedValidOrNot)
{
    RefillFixture f;
    f.Pick(ids::kSecurity, "Beta");
    f.view.Type(f.form, ids::kPrice, "10.555");
    f.view.Type(f.form, ids::kSum, "1000");
    ASSERT_EQ(f.view.Text(ids::kQuantity), "94");
    ASSERT_EQ(f.view.problem, W("Недопустимое значение в поле \"Цена\""));
    const std::map<int, std::string> texts = f.view.texts;
    const std::map<int, bool> checks = f.view.checks;

    f.ServeSecurities({{"NEWW", "Newcomer"}, {"CCCC", "Gamma"}, {"BBBB", "Beta"}, {"AAAA", "Alpha"}});
    f.form.RefillLists();
    EXPECT_EQ(f.view.texts, texts);
    EXPECT_EQ(f.view.checks, checks);
    EXPECT_EQ(f.view.Text(ids::kSecurity), "Beta");
    EXPECT_EQ(f.view.problem, W("Недопустимое значение в поле \"Цена\""));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
}

// The order sent after a refill that kept every choice is the order the
// same form sends without it.
TEST(RefillLists, AfterARefillThatKeptEveryChoiceTheSameOrderGoesOut)
{
    const auto fill = [](RefillFixture& f) {
        f.Pick(ids::kSecurity, "Beta");
        f.Pick(ids::kClient, "C2 - Second");
        f.Pick(ids::kFirmAccount, "L03");
        f.view.Type(f.form, ids::kPrice, "10.5");
        f.view.Type(f.form, ids::kSum, "1000");
    };
    RefillFixture plain, refilled;
    fill(plain);
    fill(refilled);
    refilled.ServeSecurities({{"NEWW", "Newcomer"}, {"CCCC", "Gamma"}, {"BBBB", "Beta"}, {"AAAA", "Alpha"}});
    refilled.ServeClients({{"C0", "New", "L09"}, {"C2", "Second", "L03"}, {"C1", "First", "L01"}});
    refilled.form.RefillLists();
    ASSERT_EQ(plain.form.Send(), orders::SendResult::Sent);
    ASSERT_EQ(refilled.form.Send(), orders::SendResult::Sent);
    EXPECT_EQ(refilled.host.sent, plain.host.sent);
    EXPECT_EQ(refilled.view.texts, plain.view.texts);
}

// A choice whose row is gone is "nothing chosen" in the order itself: a
// change of kind, in the same form or by another form on the order, chooses
// no list's first entry in its place and shows no instrument's lot, and
// nothing goes out until the trader chooses; then the new choice does.
TEST(RefillLists, AGoneChoiceStaysUnchosenAcrossAChangeOfKind)
{
    RefillFixture f;
    f.ServeSecurities({{"AAAA", "Alpha", "10"}, {"BBBB", "Beta", "5"}, {"CCCC", "Gamma", "10"}});
    f.form.RefillLists();
    f.Pick(ids::kSecurity, "Beta");
    f.Pick(ids::kClient, "C2 - Second");
    f.Pick(ids::kFirmAccount, "L03");
    f.TypeOrder();
    ASSERT_EQ(f.view.Text(ids::kLotSize), W("Размер лота: 5"));
    ASSERT_EQ(f.view.Text(ids::kTotalPieces), W("= 15 (шт)"));

    f.ServeSecurities({{"NEWW", "Newcomer", "10"}, {"AAAA", "Alpha", "10"}, {"CCCC", "Gamma", "10"}});
    f.ServeClients({{"C0", "New", "L09"}, {"C1", "First", "L01"}});
    f.form.RefillLists();
    const std::string named = W("Инструмент Beta больше не доступен\nКлиент C2 - Second больше не доступен\n"
                                "Счет L03 больше не доступен");
    const auto nothingChosen = [&](test::FakeView& view, const std::string& where) {
        for (int list : {ids::kSecurity, ids::kClient, ids::kFirmAccount})
            EXPECT_EQ(view.combos[list].selection, -1) << where << ": list " << list;
        for (const char* param : {"SecurityKey", "Account", "FirmAccount"})
            EXPECT_EQ(f.order.GetParamValue(param), "") << where << ": " << param;
        EXPECT_EQ(view.problem, named) << where;
    };
    nothingChosen(f.view, "the refill");
    EXPECT_EQ(f.view.Text(ids::kLotSize), "");
    EXPECT_EQ(f.view.Text(ids::kTotalPieces), "");
    EXPECT_EQ(f.view.Text(ids::kQuantity), "3");
    EXPECT_EQ(f.view.Text(ids::kPrice), "10.5");

    test::FakeCombo& kinds = f.view.combos[ids::kKind];
    kinds.Clear();
    kinds.AddItem("stop", 7);
    f.view.Pick(f.form, ids::kKind, 0);
    ASSERT_EQ(f.order.GetKind(), 7);
    nothingChosen(f.view, "the stop order");
    EXPECT_EQ(f.view.Text(ids::kLotSize), "");
    f.view.Type(f.form, ids::kStopPrice, "10");
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    EXPECT_EQ(f.form.Send(), orders::SendResult::Failed);

    // The window replaces the form by the fast one on the same order.
    f.form.Destroy();
    f.order.SetKind(2);
    f.order.FillFromTableRow(nullptr, true);
    test::FakeView fastView;
    FastOrderPresenter fast(fastView, f.host);
    fast.InitialUpdate();
    nothingChosen(fastView, "the fast form");
    EXPECT_EQ(fastView.Text(ids::kFastLot), "");
    fastView.Type(fast, ids::kQuantity, "3");
    EXPECT_FALSE(fastView.IsEnabled(ids::kBuyMarket));
    fast.OnCommand(ids::kBuyMarket);
    EXPECT_TRUE(f.Sent().empty());

    const auto pick = [&](int list, const std::string& text) {
        const std::vector<std::string> items = fastView.Items(list);
        const auto at = std::find(items.begin(), items.end(), text);
        ASSERT_NE(at, items.end()) << text;
        fastView.Pick(fast, list, static_cast<int>(at - items.begin()));
    };
    pick(ids::kSecurity, "Gamma");
    pick(ids::kClient, "C1 - First");
    EXPECT_EQ(fastView.Text(ids::kFirmAccount), "L01");
    EXPECT_EQ(fastView.problem, "");
    ASSERT_TRUE(fastView.IsEnabled(ids::kBuyMarket));
    fast.OnCommand(ids::kBuyMarket);
    ASSERT_EQ(f.Sent().size(), 1u);
    EXPECT_NE(f.Sent()[0].find(Key("CCCC")), std::string::npos) << f.Sent()[0];
    EXPECT_NE(f.Sent()[0].find("L01"), std::string::npos) << f.Sent()[0];
}

// A reload while the confirmation is open leaves the order under
// confirmation alone: what goes out is what was confirmed; a row gone by
// then is refused by name when the send looks it up.
TEST(RefillLists, AReloadWhileTheConfirmationIsOpenWaitsForTheSend)
{
    test::AllBoardsServices services;
    MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_lotsize"}});
    MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
    const auto serve = [&](std::initializer_list<Row> rows) {
        CTRowSet& set = *services.referenceSets["securities"];
        set.Clear();
        for (const Row& r : rows)
            AddRow(set, Key(r.code), {{"etc_shortname", r.name}, {"etc_lotsize", r.lot}}).SetMark(1);
    };
    serve({{"AAAA", "Alpha"}, {"BBBB", "Beta"}});
    AddRow(*services.referenceSets["accounts"], "C1L01",
           {{"memberid", "C1"}, {"membername", "First"}, {"firmaccount", "L01"}})
        .SetMark(1);
    COrderData order(services);
    order.SetKind(0);
    test::FakeView view;
    ConfirmingHost host;
    host.order = &order;
    host.submitFlag = true;
    StockOrderPresenter form(view, host);
    form.InitialUpdate();
    view.Pick(form, ids::kSecurity, 1);
    view.Type(form, ids::kQuantity, "3");
    view.Type(form, ids::kPrice, "10.5");
    std::string description;
    host.whileConfirming = [&] {
        description = order.GetDescription();
        serve({{"NEWW", "Newcomer"}, {"BBBB", "Beta"}, {"AAAA", "Alpha"}});
        form.RefillLists();
        EXPECT_EQ(order.GetDescription(), description) << "the order under confirmation was rewritten";
        EXPECT_EQ(view.Items(ids::kSecurity), (std::vector<std::string>{"Alpha", "Beta"}))
            << "the lists wait for the send";
    };
    ASSERT_EQ(form.Send(), orders::SendResult::Sent);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_NE(host.sent[0][2].find(Key("BBBB")), std::string::npos) << host.sent[0][2];
    EXPECT_EQ(host.sent[0][3], description);
    EXPECT_EQ(view.Items(ids::kSecurity), (std::vector<std::string>{"Newcomer", "Beta", "Alpha"}))
        << "refilled once the send returned";
    EXPECT_EQ(view.Text(ids::kSecurity), "Beta");

    // The row leaves while the dialog is open: nothing goes out, and the form names it after.
    host.whileConfirming = [&] {
        serve({{"NEWW", "Newcomer"}, {"AAAA", "Alpha"}});
        form.RefillLists();
    };
    ASSERT_EQ(form.Send(), orders::SendResult::Failed);
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.messages.back(), W("Заявка не отправлена: Инструмент Beta больше не доступен"));
    EXPECT_EQ(view.problem, W("Инструмент Beta больше не доступен"));
}

// The form opened to change order 17 of Beta, as a table's change command
// shows it.
void OpenToChange(RefillFixture& f)
{
    for (auto [name, value] : std::initializer_list<std::pair<const char*, std::string>>{{"SecurityKey", Key("BBBB")},
                                                                                         {"Account", "C2"},
                                                                                         {"FirmAccount", "L03"},
                                                                                         {"BuySell", "B"},
                                                                                         {"Volume", "3"},
                                                                                         {"Price", "10.5"},
                                                                                         {"OrderNum", "17"}})
        f.order.SetParam(name, std::string_view(value));
    f.order.SetAction(orders::kActionChange);
    f.form.LoadFromOrder();
}

// The order's action as the form shows it, the caption of "ВВОД", and the
// controls the form hides: its mode, which follows the action.
std::string ModeOf(const test::FakeView& view)
{
    std::string mode = "action \"" + view.Text(ids::kAction) + "\", send \"" + view.Text(ids::kSend) + "\", hidden";
    for (int id : view.hidden)
        mode += " " + std::to_string(id);
    return mode + (view.IsEnabled(ids::kKind) ? ", kinds offered" : "");
}

// A withdrawal asked for and cancelled while the reference tables reloaded
// (the refill came while its question was open) leaves the change form as
// it was: the order's action, the action shown, "ВВОД" and "&СНЯТЬ" with
// their captions, and what is shown. "ВВОД" then sends the change and
// "&СНЯТЬ" the withdrawal, and nothing else goes out.
TEST(RefillLists, AWithdrawalCancelledWhileTheListsReloadLeavesTheChangeFormAsItWas)
{
    const struct {
        int button;
        const char* sent;
    } kCases[] = {{ids::kSend, "CHANGE_ORDER"}, {ids::kWithdraw, "WD_ORDER_BY_NUMBER"}};
    for (const auto& c : kCases) {
        RefillFixture f;
        OpenToChange(f);
        const std::string before = ModeOf(f.view);
        ASSERT_EQ(f.view.Text(ids::kSend), W("ВВОД"));
        ASSERT_TRUE(f.view.IsVisible(ids::kWithdraw));

        f.host.submitFlag = true;  // orders are confirmed
        f.host.answer = orders::ConfirmAnswer::Cancel;
        f.host.whileConfirming = [&] {
            f.ServeSecurities({{"NEWW", "Newcomer"}, {"BBBB", "Beta"}, {"AAAA", "Alpha"}});
            f.form.RefillLists();
        };
        f.form.OnUserCommand(ids::kWithdraw);
        ASSERT_EQ(f.host.confirmed.size(), 1u);
        EXPECT_EQ(f.order.GetAction(), orders::kActionChange);
        EXPECT_EQ(ModeOf(f.view), before);
        EXPECT_EQ(f.view.Items(ids::kSecurity), (std::vector<std::string>{"Newcomer", "Beta", "Alpha"}))
            << "the lists are refilled once the withdrawal is done";
        EXPECT_TRUE(f.host.sent.empty());

        f.host.answer = orders::ConfirmAnswer::Ok;
        f.host.whileConfirming = {};
        f.form.OnUserCommand(c.button);
        ASSERT_EQ(f.host.sent.size(), 1u) << c.sent;
        EXPECT_EQ(f.host.sent[0].at(1), c.sent);
    }
}

// A refill puts back what was entered and computes again what follows from
// it with the instrument's figures as reloaded: its lot went from 10 to 100.
// Quantity and price typed: the sum follows them (lot x price x quantity).
// The sum typed last: it stays, and the quantity follows it.
TEST(RefillLists, WhatTheFormComputesFollowsTheFiguresReloaded)
{
    const struct {
        std::vector<std::pair<int, const char*>> typed;
        const char* quantity;
        const char* sum;
        const char* pieces;
    } kCases[] = {
        {{{ids::kPrice, "144"}, {ids::kQuantity, "10"}}, "10", "144000", "= 1 000 (шт)"},
        {{{ids::kQuantity, "10"}, {ids::kPrice, "144"}}, "10", "144000", "= 1 000 (шт)"},
        {{{ids::kPrice, "144"}, {ids::kSum, "14400"}}, "1", "14400", "= 100 (шт)"},
    };
    for (const auto& c : kCases) {
        RefillFixture f;
        f.ServeSecurities({{"AAAA", "Alpha", "10"}, {"BBBB", "Beta", "10"}});
        f.form.RefillLists();
        f.Pick(ids::kSecurity, "Beta");
        for (auto [id, text] : c.typed)
            f.view.Type(f.form, id, text);
        const std::string where = "last typed " + std::to_string(c.typed.back().first);
        ASSERT_EQ(f.view.Text(ids::kSum), "14400") << where;
        ASSERT_EQ(f.view.Text(ids::kQuantity), "10") << where;

        f.ServeSecurities({{"AAAA", "Alpha", "10"}, {"BBBB", "Beta", "100"}});
        f.form.RefillLists();
        EXPECT_EQ(f.view.Text(ids::kLotSize), W("Размер лота: 100")) << where;
        EXPECT_EQ(f.view.Text(ids::kPrice), "144") << where;
        EXPECT_EQ(f.view.Text(ids::kQuantity), c.quantity) << where;
        EXPECT_EQ(f.view.Text(ids::kSum), c.sum) << where;
        EXPECT_EQ(f.view.Text(ids::kTotalPieces), W(c.pieces)) << where;
    }
}

}  // namespace
}  // namespace kestra::orderforms

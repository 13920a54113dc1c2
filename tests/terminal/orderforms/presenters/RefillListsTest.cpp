// An open form whose reference tables reload: its lists are refilled and
// each choice is kept by its row's key; a choice whose row is gone is
// cleared and named, and nothing is sent or pocketed for it until the user
// chooses again; what a form computes from an instrument's figures follows
// the figures reloaded. The stock form's presenter, and one of each family
// that computes from an instrument's figures, over the real order model.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/DerivativesOrderPresenters.h"
#include "terminal/orderforms/presenters/FastOrderPresenter.h"
#include "terminal/orderforms/presenters/GrainOrderPresenter.h"
#include "terminal/orderforms/presenters/GroupOrderPresenter.h"
#include "terminal/orderforms/presenters/RepoOrderPresenters.h"
#include "terminal/orderforms/presenters/StockOrderPresenter.h"
#include "terminal/orderforms/presenters/SwapOrderPresenter.h"
#include "terminal/orderforms/presenters/TransferPresenter.h"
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
    orders::ConfirmAnswer Confirm(COrderData& order, const orders::TransactionBuild&, bool, bool) override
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

// A refill changes the lists only: the sum typed last and a price the
// instrument does not take (which gives the sum no quantity) stay as the
// trader left them, with the problem line that names the price.
TEST(RefillLists, WhatWasTypedStaysAsTypedValidOrNot)
{
    RefillFixture f;
    f.Pick(ids::kSecurity, "Beta");
    f.view.Type(f.form, ids::kPrice, "10.555");
    f.view.Type(f.form, ids::kSum, "1000");
    ASSERT_EQ(f.view.Text(ids::kQuantity), "");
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

// The reference tables were reloaded while the trader had a list or a menu
// open: the refill that waits for them (`refillDue`) runs before the
// trader's next command on the form, which then acts on the lists it
// leaves. "В карман >>" puts nothing into the pocket for an instrument that
// left; a kind chosen in place names the client and account that left and
// takes no other for them; an entry chosen in a list is the one held.
TEST(RefillLists, ACommandOnTheFormRunsTheRefillThatWaitsFirst)
{
    RefillFixture f;
    f.services.rights.insert("right_stop_orders");  // the kind list offers the stop order
    f.Pick(ids::kSecurity, "Beta");
    f.Pick(ids::kClient, "C2 - Second");
    f.Pick(ids::kFirmAccount, "L03");
    f.TypeOrder();
    ASSERT_TRUE(f.view.IsEnabled(ids::kPocket));
    const auto reloaded = [&](const std::function<void()>& serve) {
        serve();
        f.services.refillDue = [&f] { f.form.RefillLists(); };
    };

    reloaded([&] { f.ServeSecurities({{"AAAA", "Alpha"}, {"CCCC", "Gamma"}}); });
    f.form.OnUserCommand(ids::kPocket);
    EXPECT_EQ(f.services.commandRefills, 1);
    EXPECT_TRUE(f.host.pocket.empty());
    EXPECT_EQ(f.view.combos[ids::kSecurity].selection, -1);
    EXPECT_EQ(f.view.problem, W("Инструмент Beta больше не доступен"));

    reloaded([&] { f.ServeClients({{"C1", "First", "L01"}}); });
    orders::FillKindCombo(f.order, f.view.combos[ids::kKind]);
    const std::vector<std::pair<std::string, int>>& kinds = f.view.combos[ids::kKind].items;
    const auto stop = std::find_if(kinds.begin(), kinds.end(), [](const auto& item) { return item.second == 7; });
    ASSERT_NE(stop, kinds.end());
    f.view.Pick(f.form, ids::kKind, static_cast<int>(stop - kinds.begin()));
    EXPECT_EQ(f.services.commandRefills, 2);
    ASSERT_EQ(f.order.GetKind(), 7);
    for (int list : {ids::kSecurity, ids::kClient, ids::kFirmAccount})
        EXPECT_EQ(f.view.combos[list].selection, -1) << "list " << list;
    EXPECT_EQ(f.view.problem, W("Инструмент Beta больше не доступен\nКлиент C2 - Second больше не доступен\n"
                                "Счет L03 больше не доступен"));
    f.view.Type(f.form, ids::kStopPrice, "10");
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.form.OnUserCommand(ids::kSend);
    EXPECT_TRUE(f.Sent().empty());

    // Gamma is listed where Alpha was before the reload: the entry chosen is
    // Gamma's, whatever its place.
    reloaded([&] { f.ServeSecurities({{"NEWW", "Newcomer"}, {"CCCC", "Gamma"}, {"AAAA", "Alpha"}}); });
    f.view.combos[ids::kSecurity].selection = 1;
    f.form.OnUserCommand(ids::kSecurity);
    EXPECT_EQ(f.services.commandRefills, 3);
    EXPECT_EQ(f.view.Text(ids::kSecurity), "Gamma");
    EXPECT_EQ(f.order.GetParamValue("SecurityKey"), Key("CCCC"));
}

// An order loaded into the form (from the pocket or a file) whose rows left
// the tables since: each list finds the order's choice by its key, and for
// one that left it chooses nothing and the form names it; no other entry is
// taken in its place, and nothing goes out until the trader chooses.
TEST(RefillLists, AnOrderWhoseRowsLeftComesWithNothingChosenInTheirPlace)
{
    test::AllBoardsServices services;
    MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_lotsize"}});
    MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
    AddRow(*services.referenceSets["securities"], Key("AAAA"), {{"etc_shortname", "Alpha"}, {"etc_lotsize", "10"}})
        .SetMark(1);
    AddRow(*services.referenceSets["accounts"], "C1L01",
           {{"memberid", "C1"}, {"membername", "First"}, {"firmaccount", "L01"}})
        .SetMark(1);
    COrderData order(services);
    order.SetKind(0);
    for (auto [name, value] : std::initializer_list<std::pair<const char*, std::string>>{{"SecurityKey", Key("BBBB")},
                                                                                         {"SecurityName", "Beta"},
                                                                                         {"Account", "C2"},
                                                                                         {"AccountName", "C2 - Second"},
                                                                                         {"FirmAccount", "L03"},
                                                                                         {"BuySell", "B"},
                                                                                         {"Volume", "3"},
                                                                                         {"Price", "10.5"}})
        order.SetParam(name, std::string_view(value));
    test::FakeView view;
    ConfirmingHost host;
    host.order = &order;
    StockOrderPresenter form(view, host);
    form.InitialUpdate();
    for (int list : {ids::kSecurity, ids::kClient, ids::kFirmAccount})
        EXPECT_EQ(view.combos[list].selection, -1) << "list " << list;
    for (const char* param : {"SecurityKey", "Account", "FirmAccount"})
        EXPECT_EQ(order.GetParamValue(param), "") << param;
    EXPECT_EQ(view.problem, W("Инструмент Beta больше не доступен\nКлиент C2 - Second больше не доступен\n"
                              "Счет L03 больше не доступен"));
    EXPECT_EQ(view.Text(ids::kLotSize), "") << "no instrument's lot";
    EXPECT_FALSE(view.IsEnabled(ids::kSend));
    form.OnUserCommand(ids::kSend);
    EXPECT_TRUE(host.sent.empty());

    view.Pick(form, ids::kSecurity, 0);
    view.Pick(form, ids::kClient, 0);
    EXPECT_EQ(view.problem, "");
    ASSERT_TRUE(view.IsEnabled(ids::kSend));
    form.OnUserCommand(ids::kSend);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_NE(host.sent[0][2].find(Key("AAAA")), std::string::npos) << host.sent[0][2];
    EXPECT_NE(host.sent[0][2].find("L01"), std::string::npos) << host.sent[0][2];
}

// A reload while the confirmation is open (its refill waits until the send
// is done, as the program runs it) leaves the order under confirmation
// alone: what goes out is what was confirmed; a row gone by then is refused
// by name when the send looks it up, and the refill after it names it.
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
    };
    ASSERT_EQ(form.Send(), orders::SendResult::Sent);
    form.RefillLists();
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_NE(host.sent[0][2].find(Key("BBBB")), std::string::npos) << host.sent[0][2];
    EXPECT_EQ(host.sent[0][3], description);
    EXPECT_EQ(view.Items(ids::kSecurity), (std::vector<std::string>{"Newcomer", "Beta", "Alpha"}))
        << "refilled once the send returned";
    EXPECT_EQ(view.Text(ids::kSecurity), "Beta");

    // The row leaves while the dialog is open: nothing goes out, and the form names it after.
    host.whileConfirming = [&] { serve({{"NEWW", "Newcomer"}, {"AAAA", "Alpha"}}); };
    ASSERT_EQ(form.Send(), orders::SendResult::Failed);
    form.RefillLists();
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
// (the refill runs once its question is done) leaves the change form as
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
        };
        f.form.OnUserCommand(ids::kWithdraw);
        // The refill the reload's notice asked for, once the trader is done.
        f.form.RefillLists();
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

// A transfer between two trade accounts of one client: the accounts, two
// pairs and one without a pair, and the money.
struct TransferFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    test::FakeView view;
    test::FakeHost host;
    AccountTransferPresenter form{view, host};

    TransferFixture()
    {
        host.order = &order;
        order.SetKind(25);
        MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"membername"}, {"firmaccount"}});
        ServeAccounts({"L01+00000F00", "L01-00000F00", "L02+00000F00", "L02-00000F00", "L03+00000F00"});
        CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_shortname"}, {"etc_lotsize"}});
        AddRow(securities, "TRANRUB         ", {{"etc_shortname", "RUB"}, {"etc_lotsize", "1"}});
        AddRow(securities, "TRANUSD         ", {{"etc_shortname", "USD"}, {"etc_lotsize", "1"}});
        form.InitialUpdate();
    }
    // The client's accounts as a reload leaves them, in the server's order.
    void ServeAccounts(std::initializer_list<const char*> accounts)
    {
        CTRowSet& set = *services.referenceSets["accounts"];
        set.Clear();
        for (const char* account : accounts)
            AddRow(set, std::string("C1") + account,
                   {{"memberid", "C1"}, {"membername", "Client"}, {"firmaccount", account}});
    }
    void Pick(int list, const std::string& text)
    {
        const std::vector<std::string> items = view.Items(list);
        const auto at = std::find(items.begin(), items.end(), text);
        ASSERT_NE(at, items.end()) << text;
        view.Pick(form, list, static_cast<int>(at - items.begin()));
    }
};

// A transfer loaded into the form (from the pocket or a file) whose credited
// account left the table since: the list chooses none in its place, the
// form names it, and nothing goes out until the trader chooses.
TEST(RefillLists, ATransferWhoseCreditedAccountLeftComesWithNoneInItsPlace)
{
    namespace t = ids::transfer;
    TransferFixture f;
    f.order.SetParam("FirmAccount", std::string_view("L01+00000F00"));
    f.order.SetParam("CPAccount", std::string_view("L07-00000F00"));
    f.order.SetParam("Volume", std::string_view("100"));
    f.order.SetParam("RelAcc", std::string_view("D"));  // any two accounts, not a pair's
    f.form.InitialUpdate();
    EXPECT_EQ(f.view.Text(ids::kFirmAccount), "L01+00000F00");
    EXPECT_EQ(f.view.combos[t::kCredit].selection, -1);
    EXPECT_EQ(f.view.problem, W("Счет L07-00000F00 больше не доступен"));
    EXPECT_FALSE(f.view.IsEnabled(ids::kSend));
    f.Pick(t::kCredit, "L02-00000F00");
    EXPECT_EQ(f.view.problem, "");
}

// A refill of the transfer form keeps both accounts as the trader chose
// them, by their keys, and the paired-accounts box as the trader left it:
// whether the accounts are paired is the trader's to decide, when choosing
// the instrument or an account, never the reload's. With dollars (which
// check the box when chosen) the trader clears the box and takes two
// accounts of different pairs; or keeps it, and takes an account that has
// no pair, which leaves the other where it was.
TEST(RefillLists, TheTransferKeepsBothAccountsAndThePairedBoxAsTheTraderLeftThem)
{
    namespace t = ids::transfer;
    const struct {
        bool paired;
        std::vector<std::pair<int, const char*>> picks;  // in the trader's order
        const char* debit;
        const char* credit;
    } kCases[] = {
        {false, {{ids::kFirmAccount, "L01+00000F00"}, {t::kCredit, "L02-00000F00"}}, "L01+00000F00", "L02-00000F00"},
        {true, {{t::kCredit, "L02-00000F00"}, {ids::kFirmAccount, "L03+00000F00"}}, "L03+00000F00", "L02-00000F00"},
    };
    for (const auto& c : kCases) {
        const std::string where = std::string(c.debit) + " to " + c.credit + (c.paired ? ", paired" : "");
        const auto fill = [&](TransferFixture& f) {
            f.Pick(ids::kSecurity, "USD");
            ASSERT_TRUE(f.view.Checked(t::kPaired)) << where;
            if (!c.paired) f.view.Click(f.form, t::kPaired, false);
            for (auto [list, account] : c.picks)
                f.Pick(list, account);
            f.view.Type(f.form, ids::kQuantity, "100");
            f.view.Click(f.form, t::kRemainder);
            ASSERT_EQ(f.view.Text(ids::kFirmAccount), c.debit) << where;
            ASSERT_EQ(f.view.Text(t::kCredit), c.credit) << where;
        };
        TransferFixture plain, refilled;
        fill(plain);
        fill(refilled);
        if (::testing::Test::HasFatalFailure()) return;

        refilled.ServeAccounts(
            {"L09+00000F00", "L03+00000F00", "L02-00000F00", "L02+00000F00", "L01-00000F00", "L01+00000F00"});
        refilled.form.RefillLists();
        test::FakeView& view = refilled.view;
        EXPECT_EQ(view.Items(ids::kFirmAccount).front(), "L09+00000F00") << where << ": the lists were not refilled";
        EXPECT_EQ(view.Text(ids::kSecurity), "USD") << where;
        EXPECT_EQ(view.Text(ids::kFirmAccount), c.debit) << where;
        EXPECT_EQ(view.Text(t::kCredit), c.credit) << where;
        EXPECT_EQ(view.Checked(t::kPaired), c.paired) << where;
        EXPECT_TRUE(view.Checked(t::kRemainder)) << where;
        EXPECT_EQ(view.Text(ids::kQuantity), "100") << where;
        EXPECT_EQ(view.problem, "") << where;
        // The same transfer goes out as without the reload.
        ASSERT_EQ(plain.form.Send(), orders::SendResult::Sent) << where;
        ASSERT_EQ(refilled.form.Send(), orders::SendResult::Sent) << where;
        EXPECT_EQ(refilled.host.sent, plain.host.sent) << where;
    }
}

// A transfer of positions shows each position's code beside its list: after
// a refill the code of the position still there, and none for one that left
// (it is nothing chosen and named), never the code the form showed before.
TEST(RefillLists, ThePositionTransferShowsTheCodesOfThePositionsAsTheyAreNow)
{
    namespace t = ids::transfer;
    test::AllBoardsServices services;
    COrderData order{services};
    test::FakeView view;
    test::FakeHost host;
    PositionTransferPresenter form{view, host};
    host.order = &order;
    order.SetKind(41);
    const auto serve = [&](std::initializer_list<const char*> positions) {
        CTRowSet& set = MakeTable(services.referenceSets, "accounts", {{"etc_type"}, {"firmaccount"}});
        set.Clear();
        for (const char* position : positions)
            AddRow(set, std::string("C") + position, {{"etc_type", "C"}, {"firmaccount", position}});
    };
    serve({"PS0000000001", "PS0000000002", "PS0000000003"});
    form.InitialUpdate();
    const auto pick = [&](int list, const std::string& text) {
        const std::vector<std::string> items = view.Items(list);
        const auto at = std::find(items.begin(), items.end(), text);
        ASSERT_NE(at, items.end()) << text;
        view.Pick(form, list, static_cast<int>(at - items.begin()));
    };
    pick(ids::kFirmAccount, "PS0000000001");
    pick(t::kToPosition, "PS0000000002");
    ASSERT_EQ(view.Text(t::kFromCode), "PS0000000001");
    ASSERT_EQ(view.Text(t::kToCode), "PS0000000002");

    serve({"PS0000000003", "PS0000000002"});
    form.RefillLists();
    EXPECT_EQ(view.Text(ids::kFirmAccount), "");
    EXPECT_EQ(view.Text(t::kFromCode), "") << "the position that left shows no code";
    EXPECT_EQ(view.Text(t::kToPosition), "PS0000000002");
    EXPECT_EQ(view.Text(t::kToCode), "PS0000000002");
}

// The parts of the REPO, group and swap forms beyond the common controls:
// nothing the refill's figures depend on.
struct FamilyControls : IRepoFormControls, IGroupFormControls, ISwapConfirmation {
    void SetSpinPosition(int) override {}
    void SetRateRule(int, int) override {}
    void SetReadOnly(int, bool) override {}
    void EditAccountGroups() override {}
    bool ConfirmSwap(const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        return true;
    }
};

// A form family: an order kind it serves and its presenter.
struct Family {
    const char* name;
    int kind;
    std::function<std::unique_ptr<OrderFormPresenter>(test::FakeView&, test::FakeHost&, FamilyControls&)> make;
};

template <class Presenter, class... Args>
Family Of(const char* name, int kind, Args... args)
{
    return {name, kind, [=](test::FakeView& view, test::FakeHost& host, FamilyControls& controls) {
                if constexpr (std::is_constructible_v<Presenter, test::FakeView&, test::FakeHost&, FamilyControls&,
                                                      Args...>)
                    return std::unique_ptr<OrderFormPresenter>(
                        std::make_unique<Presenter>(view, host, controls, args...));
                else
                    return std::unique_ptr<OrderFormPresenter>(std::make_unique<Presenter>(view, host, args...));
            }};
}

const Family kStock = Of<StockOrderPresenter>("stock", 0);
const Family kRepoCcp = Of<RepoCcpPresenter>("REPO with the central counterparty", 22);
const Family kGroup = Of<GroupOrderPresenter>("group", 3, false);
const Family kGroupRepo = Of<GroupOrderPresenter>("group REPO with the central counterparty", 4, true);
const Family kSwap = Of<SwapOrderPresenter>("swap", 42, false);
const Family kDerivativesAddressed = Of<DerivativesAddressPresenter>("derivatives addressed", 45);
const Family kGrain = Of<GrainOrderPresenter>("grain", 31);

// A form of the family over one instrument, Beta (base price 144), whose lot
// a reload changes, and one client.
struct FiguresFixture {
    test::AllBoardsServices services;
    COrderData order{services};
    test::FakeView view;
    test::FakeHost host;
    FamilyControls controls;
    std::unique_ptr<OrderFormPresenter> form;
    std::string securities;

    explicit FiguresFixture(const Family& family) : securities(orders::SecurityListSet(family.kind))
    {
        services.role = "FIRMA";
        MakeTable(services.referenceSets, securities,
                  {{"etc_seccode"}, {"etc_shortname"}, {"etc_lotsize"}, {"baseprice"}});
        ServeLot("10");
        const orders::ClientListTable clients = orders::ClientListOf(family.kind);
        CTRowSet& accounts =
            MakeTable(services.referenceSets, std::string(clients.set),
                      {{std::string(clients.idColumn)}, {"membername"}, {std::string(clients.accountColumn)}});
        AddRow(accounts, "C1L01",
               {{std::string(clients.idColumn), "C1"},
                {"membername", "First"},
                {std::string(clients.accountColumn), "L01"}})
            .SetMark(1);
        host.order = &order;
        order.SetKind(family.kind);
        form = family.make(view, host, controls);
        form->InitialUpdate();
        const orders::IOrderCombo& instruments = view.combos[ids::kSecurity];
        for (int i = 0; i < instruments.Count(); ++i)
            if (instruments.ItemKey(i) == Key("BBBB")) view.Pick(*form, ids::kSecurity, i);
    }
    // The instruments as a reload leaves them, Beta's lot `lot`.
    void ServeLot(const char* lot)
    {
        CTRowSet& set = *services.referenceSets[securities];
        set.Clear();
        for (auto [code, name] : {std::pair{"AAAA", "Alpha"}, {"BBBB", "Beta"}})
            AddRow(set, Key(code),
                   {{"etc_seccode", code}, {"etc_shortname", name}, {"etc_lotsize", lot}, {"baseprice", "144"}})
                .SetMark(1);
    }
};

// A refill puts back what was entered and computes again what follows from
// it with the instrument's figures as reloaded: its lot went from 10 to 100.
// What the trader typed last stays, and what the form computes follows it
// as it did when it was typed, in each family by its own rule:
// - stock, group and derivatives addressed: the sum is lot x price x
//   quantity, the quantity of a typed sum is what that sum buys;
// - REPO with the central counterparty, alone or for a group: the sum is
//   estimated as lot x base price x quantity ("~" and two decimals), the
//   quantity of a typed sum as whole lots;
// - swap: the first currency moves by quantity x lot, the second by that
//   many times the rate (the base rate plus the price: 0 + 2);
// - grain: the sum is lot x lots x price, the lot shown in tonnes.
TEST(RefillLists, WhatTheFormComputesFollowsTheFiguresReloaded)
{
    namespace r = ids::repo;
    namespace g = ids::grp;
    namespace sw = ids::swap;
    namespace gn = ids::grain;
    using Texts = std::vector<std::pair<int, const char*>>;
    // Ten lots of 100 at 144.
    const Texts stockTenLots = {
        {ids::kLotSize, "Размер лота: 100"}, {ids::kSum, "144000"}, {ids::kTotalPieces, "= 1 000 (шт)"}};
    const struct {
        const Family& family;
        Texts typed;
        Texts before;  // lot 10
        Texts after;   // lot 100, besides what was typed
    } kCases[] = {
        {kStock, {{ids::kPrice, "144"}, {ids::kQuantity, "10"}}, {{ids::kSum, "14400"}}, stockTenLots},
        {kStock, {{ids::kQuantity, "10"}, {ids::kPrice, "144"}}, {{ids::kSum, "14400"}}, stockTenLots},
        {kStock,
         {{ids::kPrice, "144"}, {ids::kSum, "14400"}},
         {{ids::kQuantity, "10"}},
         {{ids::kLotSize, "Размер лота: 100"}, {ids::kQuantity, "1"}, {ids::kTotalPieces, "= 100 (шт)"}}},
        {kRepoCcp,
         {{ids::kQuantity, "10"}},
         {{r::kLot, "10"}, {r::kBasePrice, "144"}, {ids::kSum, "~14400.00"}},
         {{r::kLot, "100"}, {r::kBasePrice, "144"}, {ids::kSum, "~144000.00"}}},
        {kRepoCcp, {{ids::kSum, "14400"}}, {{ids::kQuantity, "~10"}}, {{r::kLot, "100"}, {ids::kQuantity, "~1"}}},
        {kGroup,
         {{ids::kPrice, "144"}, {ids::kQuantity, "10"}},
         {{g::kLot, "10"}, {ids::kSum, "14400"}},
         {{g::kLot, "100"}, {ids::kSum, "144000"}}},
        {kGroup,
         {{ids::kPrice, "144"}, {ids::kSum, "14400"}},
         {{ids::kQuantity, "10"}},
         {{g::kLot, "100"}, {ids::kQuantity, "1"}}},
        {kGroupRepo,
         {{ids::kQuantity, "10"}},
         {{g::kLot, "10"}, {g::kBasePrice, "144"}, {ids::kSum, "~14400.00"}},
         {{g::kLot, "100"}, {g::kBasePrice, "144"}, {ids::kSum, "~144000.00"}}},
        {kGroupRepo, {{ids::kSum, "14400"}}, {{ids::kQuantity, "~10"}}, {{g::kLot, "100"}, {ids::kQuantity, "~1"}}},
        {kSwap,
         {{ids::kQuantity, "10"}, {ids::kPrice, "2"}},
         {{sw::kLot, "10"}, {sw::kFirstAmount1, "-100"}, {sw::kSecondAmount1, "100"}, {sw::kSecondAmount2, "-200"}},
         {{sw::kLot, "100"},
          {sw::kFirstAmount1, "-1 000"},
          {sw::kSecondAmount1, "1 000"},
          {sw::kSecondAmount2, "-2 000"}}},
        {kDerivativesAddressed,
         {{ids::kPrice, "144"}, {ids::kQuantity, "10"}},
         {{ids::fo::kLotSize, "10"}, {ids::kSum, "14400"}},
         {{ids::fo::kLotSize, "100"}, {ids::kSum, "144000"}}},
        {kDerivativesAddressed,
         {{ids::kPrice, "144"}, {ids::kSum, "14400"}},
         {{ids::kQuantity, "10"}},
         {{ids::fo::kLotSize, "100"}, {ids::kQuantity, "1"}}},
        {kGrain,
         {{gn::kPrice, "144"}, {gn::kLots, "10"}},
         {{gn::kLot, "10 тонн"}, {gn::kSum, "14400"}},
         {{gn::kLot, "100 тонн"}, {gn::kSum, "144000"}}},
    };
    for (const auto& c : kCases) {
        FiguresFixture f(c.family);
        for (auto [id, text] : c.typed)
            f.view.Type(*f.form, id, text);
        const std::string where = std::string(c.family.name) + ", last typed " + std::to_string(c.typed.back().first);
        ASSERT_EQ(f.view.Text(ids::kSecurity), "Beta") << where;
        for (auto [id, text] : c.before)
            ASSERT_EQ(f.view.Text(id), W(text)) << where << ": " << id << " with lot 10";

        f.ServeLot("100");
        f.form->RefillLists();
        EXPECT_EQ(f.view.Text(ids::kSecurity), "Beta") << where;
        for (auto [id, text] : c.typed)
            EXPECT_EQ(f.view.Text(id), text) << where << ": " << id << " as typed";
        for (auto [id, text] : c.after)
            EXPECT_EQ(f.view.Text(id), W(text)) << where << ": " << id << " with lot 100";
    }
}

}  // namespace
}  // namespace kestra::orderforms

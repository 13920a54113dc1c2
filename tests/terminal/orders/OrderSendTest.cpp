// Sending an order through fakes of the session, the dialogs and the risk
// plug-in built beside this test: what goes out, in which order, and what
// stops it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/Cp1251.h"
#include "terminal/core/RiskPlugin.h"
#include "terminal/orders/OrderPocket.h"
#include "terminal/orders/OrderSend.h"
#include "tests/terminal/orders/OrderFixtures.h"
#include "tests/terminal/orders/SendFixtures.h"

namespace kestra::orders::test {
namespace {

std::filesystem::path PluginFile()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libtest_orders_calcrisks.so";
}

const std::string kKey = "TQBRSBER        ";

void Fill(COrderData& o, int kind = 0)
{
    o.SetKind(kind);
    for (auto [n, v] : std::initializer_list<std::pair<const char*, const char*>>{{"FirmAccount", "L01"},
                                                                                  {"BuySell", "B"},
                                                                                  {"MarketLimit", "L"},
                                                                                  {"ImmCancel", " "},
                                                                                  {"Price", "100"},
                                                                                  {"Volume", "5"},
                                                                                  {"Account", "C1"},
                                                                                  {"MMaker", " "},
                                                                                  {"OrderNum", "77"},
                                                                                  {"OldVolume", "5"}})
        o.SetParam(n, std::string_view(v));
    o.SetParam("SecurityKey", kKey);
    o.SetDescription("buy");
}

// An index basket of three constituents, each listed among the instruments:
// three ORDER transactions.
void Basket(COrderData& o, FakeOrderServices& services)
{
    services.switches.indexOrders = true;
    CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_decimals"}});
    for (const char* key : {"TQBRGAZP        ", "TQBRLKOH        ", "TQBRSBER        "})
        AddRow(securities, key, {{"etc_decimals", "2"}});
    ListClients(services, {{"C1", "L01"}});
    Fill(o, 5);
    o.SetParam("IdxTable", std::string("TQBRGAZP        \x01"
                                       "10\x01"
                                       "3\x01"
                                       "0\x01"
                                       "5\x01"
                                       "150\x02"
                                       "TQBRLKOH        \x01"
                                       "5\x01"
                                       "1\x01"
                                       "0\x01"
                                       "2\x01"
                                       "99.5\x02"
                                       "TQBRSBER        \x01"
                                       "5\x01"
                                       "2\x01"
                                       "0\x01"
                                       "2\x01"
                                       "100\x02"));
}

// One part of each command the send handed on, in turn.
std::vector<std::string> EachSent(const FakeSend& s, std::size_t part)
{
    std::vector<std::string> out;
    for (const auto& c : s.sent)
        out.push_back(c.at(part));
    return out;
}
// The transactions' references (their orders' descriptions).
std::vector<std::string> References(const FakeSend& s) { return EachSent(s, 3); }
// The transactions' names.
std::vector<std::string> Names(const FakeSend& s) { return EachSent(s, 1); }

TEST(SendOrder, NotLoggedInSaysSoUnlessOrdersAreDelayed)
{
    FakeOrderServices services;
    ListSberForC1(services);
    FakeSend send;
    send.loggedIn = false;
    COrderData o(services);
    Fill(o);
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Failed);
    EXPECT_EQ(send.infos, (std::vector<std::string>{W("Невозможно подать заявку.\nСервер недоступен.")}));
    EXPECT_TRUE(send.sent.empty());
    send.delayed = true;
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Sent);
    EXPECT_EQ(send.sent.size(), 1u);
}

TEST(SendOrder, OneTransactionCarriesTheBareDescription)
{
    FakeOrderServices services;
    ListSberForC1(services);
    FakeSend send;
    COrderData o(services);
    Fill(o);
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Sent);
    ASSERT_EQ(send.sent.size(), 1u);
    EXPECT_EQ(send.sent[0][0], "order");
    EXPECT_EQ(send.sent[0][1], "ORDER");
    EXPECT_EQ(send.sent[0][2].substr(0, 12), "L01         ");
    EXPECT_EQ(send.sent[0][3], "buy");
    EXPECT_EQ(send.confirms, 0);
    EXPECT_EQ(services.lastUsed["SecurityKey"], kKey);
}

TEST(SendOrder, TransactionsOfOneOrderAreNumbered)
{
    FakeOrderServices services;
    FakeSend send;
    COrderData o(services);
    Basket(o, services);
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
    EXPECT_EQ(References(send), (std::vector<std::string>{W("buy (№1)"), W("buy (№2)"), W("buy (№3)")}));
    EXPECT_NE(send.sent[0][2].find("TQBRGAZP"), std::string::npos);
    EXPECT_NE(send.sent[2][2].find("TQBRSBER"), std::string::npos);
}

TEST(SendOrder, ConfirmationDecides)
{
    FakeOrderServices services;
    ListSberForC1(services);
    FakeSend send;
    send.submit = true;
    COrderData o(services);
    Fill(o);
    send.confirmAnswer = ConfirmAnswer::Cancel;
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Cancelled);
    EXPECT_TRUE(send.sent.empty());
    // Not asked when the caller sends unconfirmed, unless the order is validated.
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
    EXPECT_EQ(send.confirms, 1);
    o.SetValidatedMark(true);
    send.confirmAnswer = ConfirmAnswer::Reject;
    send.sent.clear();
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
    ASSERT_EQ(send.sent.size(), 1u);
    EXPECT_EQ(send.sent[0][0], "confirm_order");
    EXPECT_EQ(send.sent[0][1], "WD_ORDER_BY_NUMBER");
    EXPECT_EQ(o.GetAction(), kActionEnter);
}

TEST(SendOrder, ChangeSplitsWhereOnlyConfirmationsAreAllowed)
{
    FakeOrderServices services;
    ListSberForC1(services);
    services.rights.insert("only_confirmtrans");
    FakeSend send;
    COrderData o(services);
    Fill(o);
    o.SetAction(kActionChange);
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
    ASSERT_EQ(send.sent.size(), 2u);
    EXPECT_EQ(send.sent[0][0], "order");
    EXPECT_EQ(send.sent[0][1], "WD_ORDER_BY_NUMBER");
    EXPECT_EQ(send.sent[1][0], "confirm_order");
    EXPECT_EQ(send.sent[1][1], "ORDER");
    EXPECT_EQ(o.GetAction(), kActionEnter);

    send.sent.clear();
    o.SetAction(kActionChange);
    o.SetNoSplitMark(true);
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
    ASSERT_EQ(send.sent.size(), 1u);
    EXPECT_EQ(send.sent[0][1], "CHANGE_ORDER");
}

// A change where only confirmations are allowed goes as a withdrawal and a
// new entry. Whatever refuses the entry after the confirmation refuses it
// before the withdrawal goes: nothing is withdrawn, the trader reads why, and
// the order stays the change it was, which goes whole once it can.
TEST(SendOrder, ASplitChangeWhoseNewOrderIsRefusedWithdrawsNothing)
{
    struct Case {
        const char* title;
        const char* param;
        const char* value;
        bool sessionAfresh;  // the server's session begins afresh while the confirmation is open
        std::string refused;
    } cases[] = {
        {"a price with a decimal too many", "Price", "100.555", false,
         W("Заявка не отправлена: Недопустимое значение \"100.555\" в поле \"Цена\"")},
        {"an instrument the answer lacks", "SecurityKey", "TQBRXB01        ", false,
         W("Заявка не отправлена: Инструмент XB01 (TQBR) больше не доступен")},
        {"a session begun afresh during the confirmation", nullptr, nullptr, true,
         W("Заявка не отправлена: списки обновляются, повторите попытку")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        ListSberForC1(services);
        services.rights.insert("only_confirmtrans");
        FakeSend send;
        send.submit = true;
        COrderData o(services);
        Fill(o);
        o.SetAction(kActionChange);
        const std::string kept = c.param ? o.GetParamValue(c.param) : std::string();
        if (c.param) o.SetParam(c.param, std::string_view(c.value));
        if (c.sessionAfresh) send.whileConfirming = [&] { services.answerUnread = true; };

        EXPECT_EQ(SendOrder(o, send, true), SendResult::Failed);
        EXPECT_EQ(Names(send), std::vector<std::string>{}) << "the old order was withdrawn";
        EXPECT_EQ(send.errors, std::vector<std::string>{c.refused});
        ASSERT_FALSE(services.journal.empty());
        EXPECT_EQ(services.journal.back().second, c.refused);
        EXPECT_EQ(o.GetAction(), kActionChange);
        EXPECT_FALSE(o.HasConfirmMark());

        // Once it can go, the change goes as both.
        if (c.param) o.SetParam(c.param, kept);
        send.whileConfirming = nullptr;
        services.answerUnread = false;
        EXPECT_EQ(SendOrder(o, send, true), SendResult::Sent);
        EXPECT_EQ(Names(send), (std::vector<std::string>{"WD_ORDER_BY_NUMBER", "ORDER"}));
    }
}

// What cannot go only once the withdrawal went (the new order's signing, the
// connection) says that the old order is withdrawn and the new one not sent.
// The order is that new entry then: a second send enters it alone. When the
// withdrawal itself cannot go, nothing went and the order stays a change.
TEST(SendOrder, ASplitChangeWhoseNewOrderCannotGoAfterTheWithdrawalSaysTheOldOneIsWithdrawn)
{
    const std::string unavailable = W("Невозможно подать заявку.\nСервер недоступен.");
    struct Case {
        const char* title;
        std::vector<CommandsSent> handed;  // the withdrawal's, then the entry's
        std::vector<std::string> sent;
        std::vector<std::string> errors, infos;
        int action;  // the order's after the send
    } cases[] = {
        {"the new order's signing fails",
         {CommandsSent::Sent, CommandsSent::SigningFailed},
         {"WD_ORDER_BY_NUMBER"},
         {W("Заявка №77 снята, новая заявка не отправлена: не удалось подписать заявку")},
         {},
         kActionEnter},
        {"the connection is gone for the new order",
         {CommandsSent::Sent, CommandsSent::NotConnected},
         {"WD_ORDER_BY_NUMBER"},
         {W("Заявка №77 снята, новая заявка не отправлена: сервер недоступен")},
         {},
         kActionEnter},
        {"the withdrawal's signing fails",
         {CommandsSent::SigningFailed},
         {},
         {W("Заявка не отправлена: не удалось подписать заявку")},
         {},
         kActionChange},
        {"the connection is gone for the withdrawal",
         {CommandsSent::NotConnected},
         {},
         {},
         {unavailable},
         kActionChange},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        ListSberForC1(services);
        services.rights.insert("only_confirmtrans");
        FakeSend send;
        send.handed = c.handed;
        COrderData o(services);
        Fill(o);
        o.SetAction(kActionChange);
        EXPECT_EQ(SendOrder(o, send, false), SendResult::Failed);
        EXPECT_EQ(Names(send), c.sent);
        EXPECT_EQ(send.errors, c.errors);
        EXPECT_EQ(send.infos, c.infos);
        if (!c.errors.empty() && c.errors.front().starts_with(W("Заявка №77 снята"))) {
            ASSERT_FALSE(services.journal.empty());
            EXPECT_EQ(services.journal.back().second, c.errors.front());
        }
        EXPECT_EQ(o.GetAction(), c.action);

        send.sent.clear();
        EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
        const std::vector<std::string> again = c.action == kActionEnter
                                                   ? std::vector<std::string>{"ORDER"}
                                                   : std::vector<std::string>{"WD_ORDER_BY_NUMBER", "ORDER"};
        EXPECT_EQ(Names(send), again);
        EXPECT_EQ(send.sent.back()[0], "confirm_order");
    }
}

// The session hands an order's transactions on together, signing each as it
// frames it. When they do not go (a signing failed, there is no connection)
// nothing went: the send says "not sent", the order keeps its action and
// nothing is remembered as last used. A failed signing is told in the send's
// one box, with what the signing said; no connection is told as at the start
// of a send.
TEST(SendOrder, AnOrderWhoseCommandsDoNotGoIsNotSent)
{
    const std::string notSigned = W("Заявка не отправлена: не удалось подписать заявку");
    struct Case {
        const char* title;
        bool basket;
        int action;
        CommandsSent handed;
        std::vector<std::string> infos;
        std::vector<std::string> errors;
    } cases[] = {
        {"a signing fails", false, kActionEnter, CommandsSent::SigningFailed, {}, {notSigned}},
        {"a change's signing fails", false, kActionChange, CommandsSent::SigningFailed, {}, {notSigned}},
        {"a basket's signing fails", true, kActionEnter, CommandsSent::SigningFailed, {}, {notSigned}},
        {"no connection",
         false,
         kActionEnter,
         CommandsSent::NotConnected,
         {W("Невозможно подать заявку.\nСервер недоступен.")},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        ListSberForC1(services);
        FakeSend send;
        send.handed = {c.handed};
        COrderData o(services);
        if (c.basket)
            Basket(o, services);
        else
            Fill(o);
        o.SetAction(c.action);
        EXPECT_EQ(SendOrder(o, send, false), SendResult::Failed);
        EXPECT_TRUE(send.sent.empty());
        EXPECT_EQ(send.errors, c.errors);
        EXPECT_EQ(send.signingBoxes, c.errors);
        EXPECT_EQ(send.infos, c.infos);
        EXPECT_EQ(o.GetAction(), c.action);
        EXPECT_TRUE(services.lastUsed.empty()) << "nothing sent, nothing remembered";
        // The next try goes whole.
        EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
        EXPECT_EQ(send.sent.size(), c.basket ? 3u : 1u);
    }
}

// A failed signing is part of the send's outcome: its one box says that
// the order was not sent (or that the old order of a change was withdrawn
// and the new one not sent), then what the signing said, the cause and that
// signing is now off. While that box stands unanswered, a send asks
// nothing, builds nothing, hands nothing on and says nothing more.
TEST(SendOrder, AFailedSigningIsToldInTheSendsOneBoxAndHoldsEverySendUntilItIsAnswered)
{
    const std::string told = W("Невозможно подписать заявку.\nОшибка 0x6d: Секретный ключ не соответствует "
                               "сертификату.\nОшибка при отправке подписанной заявки. Подпись заявок отключена");
    struct Case {
        const char* title;
        bool split;
        std::vector<CommandsSent> handed;
        std::vector<std::string> box;
    } cases[] = {
        {"an order",
         false,
         {CommandsSent::SigningFailed},
         {W("Заявка не отправлена: не удалось подписать заявку\n") + told}},
        {"a change's new order after its withdrawal",
         true,
         {CommandsSent::Sent, CommandsSent::SigningFailed},
         {W("Заявка №77 снята, новая заявка не отправлена: не удалось подписать заявку\n") + told}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        ListSberForC1(services);
        if (c.split) services.rights.insert("only_confirmtrans");
        FakeSend send;
        send.handed = c.handed;
        send.signingTold = told;
        COrderData o(services);
        Fill(o);
        if (c.split) o.SetAction(kActionChange);
        EXPECT_EQ(SendOrder(o, send, false), SendResult::Failed);
        EXPECT_EQ(send.signingBoxes, c.box);
        EXPECT_EQ(send.errors, c.box) << "another box";
        EXPECT_TRUE(send.infos.empty());
    }

    // Held: confirmed by the settings, yet not even asked.
    FakeOrderServices services;
    ListSberForC1(services);
    FakeSend send;
    send.submit = true;
    send.held = true;
    COrderData o(services);
    Fill(o);
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Failed);
    EXPECT_EQ(send.confirms, 0);
    EXPECT_TRUE(send.handedFor.empty()) << "commands were handed on";
    EXPECT_TRUE(send.errors.empty() && send.infos.empty()) << "a box came";
    EXPECT_TRUE(services.journal.empty());
    send.held = false;
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Sent);
    EXPECT_EQ(send.confirms, 1);
    EXPECT_EQ(send.sent.size(), 1u);
}

TEST(SendOrder, UnbuildableOrderSendsNothingAndSaysSo)
{
    FakeOrderServices services;
    FakeSend send;
    COrderData o(services);
    Fill(o);
    o.SetParam("BrokerRef", std::string("a\x01"
                                        "b"));
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Failed);
    EXPECT_TRUE(send.sent.empty());
    ASSERT_EQ(send.errors.size(), 1u);
    EXPECT_EQ(send.errors[0].rfind(W("Заявка не отправлена"), 0), 0u);
    ASSERT_EQ(services.journal.size(), 1u);
    EXPECT_EQ(services.journal[0].second, send.errors[0]);
}

// An index basket that makes no order (no instrument in it, or not one lot
// for any) is refused, confirmed or not, with why: in a message and in the
// journal. Nothing goes out.
TEST(SendOrder, AnIndexBasketThatMakesNoOrderIsRefusedSayingWhy)
{
    struct Case {
        std::string basket;
        const char* why;
    } cases[] = {
        {"", "В индексной заявке нет ни одного инструмента"},
        {std::string("TQBRGAZP        \x01"
                     "10\x01"
                     "0\x01"
                     "0\x01"
                     "5\x01"
                     "150\x02"
                     "TQBRSBER        \x01"
                     "5\x01"
                     "1\x01"
                     "-1\x01"
                     "2\x01"
                     "100\x02"),
         "По всем инструментам индексной заявки количество лотов равно нулю"},
    };
    for (const Case& c : cases) {
        for (const bool confirm : {true, false}) {
            FakeOrderServices services;
            FakeSend send;
            send.submit = true;
            COrderData o(services);
            Basket(o, services);
            o.SetParam("IdxTable", c.basket);
            EXPECT_EQ(SendOrder(o, send, confirm), SendResult::Failed) << c.why;
            EXPECT_TRUE(send.sent.empty()) << c.why;
            const std::string refused = W("Заявка не отправлена: ") + W(c.why);
            EXPECT_EQ(send.errors, std::vector<std::string>{refused});
            EXPECT_EQ(services.journal, (std::vector<std::pair<int, std::string>>{{1, refused}}));
        }
    }
}

// An order made from rows of the reference tables goes out only while they
// are there: a row that left (the tables were reloaded, before the send or
// while the confirmation was open) sends nothing, and the user is told which.
// A withdrawal names its order by number and goes whatever the rows.
TEST(SendOrder, NothingGoesOutForARowThatLeftItsTable)
{
    FakeOrderServices services;
    CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_shortname"}});
    AddRow(securities, kKey, {{"etc_shortname", "SBER"}});
    CTRowSet& accounts = MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"firmaccount"}});
    AddRow(accounts, "C1L01", {{"memberid", "C1"}, {"firmaccount", "L01"}});
    FakeSend send;
    send.submit = true;
    COrderData o(services);
    Fill(o);
    o.SetChosenRows({{"securities", "", kKey, W("Инструмент"), W("Сбербанк - Акции")},
                     {"accounts", "memberid", "C1", W("Клиент"), W("C1 - Первый")},
                     {"accounts", "firmaccount", "L01", W("Счет"), "L01"}});
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Sent);
    ASSERT_EQ(send.sent.size(), 1u);

    // The client's row goes while the confirmation is open.
    send.whileConfirming = [&] { accounts.Clear(); };
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Failed);
    EXPECT_EQ(send.sent.size(), 1u);
    ASSERT_EQ(send.errors.size(), 1u);
    EXPECT_EQ(send.errors[0], W("Заявка не отправлена: Клиент C1 - Первый больше не доступен"));
    ASSERT_EQ(services.journal.size(), 1u);
    EXPECT_EQ(services.journal[0].second, send.errors[0]);

    // Gone before the send: not even the confirmation is shown.
    send.whileConfirming = nullptr;
    securities.Clear();
    const int confirms = send.confirms;
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Failed);
    EXPECT_EQ(send.confirms, confirms);
    EXPECT_EQ(send.errors.back(), W("Заявка не отправлена: Инструмент Сбербанк - Акции больше не доступен"));
    EXPECT_EQ(send.sent.size(), 1u);

    // Another row with the instrument's place but not its key is no stand-in.
    AddRow(securities, "TQBRGAZP        ", {{"etc_shortname", "GAZP"}});
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Failed);
    EXPECT_EQ(send.sent.size(), 1u);

    o.SetAction(kActionWithdraw);
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
    ASSERT_EQ(send.sent.size(), 2u);
    EXPECT_EQ(send.sent[1][1], "WD_ORDER_BY_NUMBER");
}

// A reconnect loads the reference tables again: it clears them, then reads
// them back. A send in between waits for the load under the tables' hold and
// goes once its rows are back. Until the new session's answer is read no row
// can be told gone from one coming back: the send says that the lists are
// being updated and names no row gone (before the confirmation and after it
// alike).
TEST(SendOrder, ARowComingBackInAReloadIsNeitherNamedGoneNorRefused)
{
    FakeOrderServices services;
    CTRowSet& securities = MakeTable(services.referenceSets, "securities", {{"etc_shortname"}});
    CTRowSet& accounts = MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"firmaccount"}});
    const auto load = [&] {
        securities.Clear();
        accounts.Clear();
        AddRow(securities, "TQBRGAZP        ", {{"etc_shortname", "GAZP"}});
        AddRow(securities, kKey, {{"etc_shortname", "SBER"}});
        AddRow(accounts, "C1L01", {{"memberid", "C1"}, {"firmaccount", "L01"}});
        services.referenceReloading = false;
    };
    const auto clear = [&] {
        securities.Clear();
        accounts.Clear();
        services.referenceReloading = true;
    };
    load();
    FakeSend send;
    send.submit = true;
    COrderData o(services);
    Fill(o);
    o.SetChosenRows({{"securities", "", kKey, W("Инструмент"), W("Сбербанк - Акции")},
                     {"accounts", "memberid", "C1", W("Клиент"), W("C1 - Первый")},
                     {"accounts", "firmaccount", "L01", W("Счет"), "L01"}});

    // The load ends while the send waits for it.
    clear();
    services.whileWaiting = load;
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Sent);
    EXPECT_EQ(send.sent.size(), 1u);
    EXPECT_EQ(send.errors, std::vector<std::string>{});

    // The answer is still to be read, before the confirmation: nothing is
    // confirmed or sent, and no row is named.
    const std::string updating = W("Заявка не отправлена: списки обновляются, повторите попытку");
    services.whileWaiting = nullptr;
    clear();
    const int confirms = send.confirms;
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Failed);
    EXPECT_EQ(send.confirms, confirms);
    EXPECT_EQ(send.errors, std::vector<std::string>{updating});
    // And while the confirmation is open.
    load();
    send.whileConfirming = clear;
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Failed);
    EXPECT_EQ(send.errors, (std::vector<std::string>{updating, updating}));
    EXPECT_EQ(send.sent.size(), 1u);
    ASSERT_EQ(services.journal.size(), 2u);
    EXPECT_EQ(services.journal[1].second, updating);

    // Once loaded, a row that is not back is named gone.
    send.whileConfirming = nullptr;
    load();
    accounts.Clear();
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Failed);
    EXPECT_EQ(send.errors.back(), W("Заявка не отправлена: Клиент C1 - Первый больше не доступен"));
}

// After a reconnect to a session the server began afresh, the sets still
// hold the old session's rows until the new answer is read. No order is
// built from them, whatever sends it and whether or not its rows are found
// there: the send says the lists are being updated, asks nothing and sends
// nothing; a change sends not even its withdrawal. A withdrawal by order
// number needs no row and goes at once. Once the answer is read, each goes.
TEST(SendOrder, EverySourceWaitsForTheCurrentSessionsAnswerButAWithdrawal)
{
    struct Case {
        const char* source;
        int action;
        bool chosenRows;  // made on a form, which chose its rows
        bool heldBack;
    } cases[] = {
        {"a form's entry", kActionEnter, true, true},
        {"a pocket entry", kActionEnter, false, true},
        {"a table row's price change", kActionChange, true, true},
        {"a change sent as a withdrawal and an entry", kActionChange, false, true},
        {"a withdrawal from a table row", kActionWithdraw, false, false},
        {"a form's withdrawal", kActionWithdraw, true, false},
    };
    const std::string updating = W("Заявка не отправлена: списки обновляются, повторите попытку");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        FakeOrderServices services;
        AddRow(MakeTable(services.referenceSets, "securities", {{"etc_shortname"}}), kKey, {{"etc_shortname", "SBER"}});
        AddRow(MakeTable(services.referenceSets, "accounts", {{"memberid"}, {"firmaccount"}}), "C1L01",
               {{"memberid", "C1"}, {"firmaccount", "L01"}});
        if (std::string_view(c.source).find("withdrawal and") != std::string_view::npos)
            services.rights.insert("only_confirmtrans");
        services.answerUnread = true;
        FakeSend send;
        send.submit = true;
        COrderData o(services);
        Fill(o);
        o.SetAction(c.action);
        if (c.chosenRows)
            o.SetChosenRows({{"securities", "", kKey, W("Инструмент"), W("Сбербанк - Акции")},
                             {"accounts", "memberid", "C1", W("Клиент"), W("C1 - Первый")}});
        const SendResult result = SendOrder(o, send, true);
        if (!c.heldBack) {
            EXPECT_EQ(result, SendResult::Sent);
            ASSERT_EQ(send.sent.size(), 1u);
            EXPECT_EQ(send.sent[0][1], "WD_ORDER_BY_NUMBER");
            continue;
        }
        EXPECT_EQ(result, SendResult::Failed);
        EXPECT_EQ(send.sent.size(), 0u) << "sent from the old session's rows";
        EXPECT_EQ(send.confirms, 0);
        EXPECT_EQ(send.errors, std::vector<std::string>{updating});
        EXPECT_EQ(o.GetAction(), c.action) << "the order is kept as it was";

        services.answerUnread = false;
        EXPECT_EQ(SendOrder(o, send, true), SendResult::Sent);
        EXPECT_FALSE(send.sent.empty());
    }
}

TEST(RiskPlugin, RecordsReachTheDialogAndARefusalSkipsOnlyItsTransaction)
{
    auto plugin = RiskPlugin::Load(PluginFile(), "CalcRisks");
    ASSERT_NE(plugin, nullptr);
    RiskCheck risk(plugin->GetEntry());
    FakeOrderServices services;
    FakeSend send;
    send.submit = true;
    send.risk = &risk;
    send.riskAnswers = {false, true, true};
    COrderData o(services);
    Basket(o, services);
    EXPECT_EQ(SendOrder(o, send, true), SendResult::Sent);
    EXPECT_EQ(References(send), (std::vector<std::string>{W("buy (№2)"), W("buy (№3)")}));
    ASSERT_EQ(send.riskSeen.size(), 3u);
    const RiskAnswer& a = send.riskSeen[0];
    EXPECT_EQ(a.code, 2);
    EXPECT_EQ(a.error, "");
    ASSERT_EQ(a.records.size(), 2u);
    EXPECT_EQ(a.records[0].name, "position");
    EXPECT_EQ(a.records[0].limit, 100.0);
    EXPECT_EQ(a.records[0].actual, 150.5);
    EXPECT_EQ(a.records[0].excess, 50.5);
    EXPECT_EQ(a.records[1].name, "money");
    EXPECT_EQ(a.records[1].excess, 200.0);

    // Consulted only while orders are confirmed.
    send.sent.clear();
    send.riskSeen.clear();
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
    EXPECT_TRUE(send.riskSeen.empty());
    EXPECT_EQ(send.sent.size(), 3u);
}

// The risk dialog declines some of an order's transactions: the rest go.
// It declines every one: nothing went, so the send comes to the user's no
// (the form keeps the order as typed) and the journal says the order was
// not sent. A change that goes as a withdrawal first has sent that.
TEST(RiskPlugin, DecliningEveryTransactionSendsNothingAndSaysSo)
{
    auto plugin = RiskPlugin::Load(PluginFile(), "CalcRisks");
    ASSERT_NE(plugin, nullptr);
    RiskCheck risk(plugin->GetEntry());
    const std::string notSent = W("Заявка не отправлена: отменена при проверке рисков");
    struct Case {
        const char* title;
        bool basket;
        bool changeSplit;  // a change where only confirmations are allowed
        std::vector<bool> answers;
        SendResult result;
        std::vector<std::string> names;  // the transactions sent
        std::string journalled;          // the journal's last line; empty: none of a refusal
    } cases[] = {
        {"one of three declined", true, false, {true, false, true}, SendResult::Sent, {"ORDER", "ORDER"}, ""},
        {"all three declined", true, false, {false, false, false}, SendResult::Cancelled, {}, notSent},
        {"the one declined", false, false, {false}, SendResult::Cancelled, {}, notSent},
        // The old order is withdrawn: the window stays with the new order as
        // typed, an entry (its change was the withdrawal and this entry).
        {"the new order of a split change declined",
         false,
         true,
         {false},
         SendResult::Cancelled,
         {"WD_ORDER_BY_NUMBER"},
         W("Заявка №77 снята, новая заявка не отправлена: отменена при проверке рисков")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        ListSberForC1(services);
        FakeSend send;
        send.submit = true;
        send.risk = &risk;
        send.riskAnswers = c.answers;
        COrderData o(services);
        if (c.basket)
            Basket(o, services);
        else
            Fill(o);
        if (c.changeSplit) {
            services.rights.insert("only_confirmtrans");
            o.SetAction(kActionChange);
        }
        const int action = o.GetAction();
        EXPECT_EQ(SendOrder(o, send, true), c.result);
        std::vector<std::string> names;
        for (const auto& command : send.sent)
            names.push_back(command.at(1));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(send.errors, std::vector<std::string>{});
        const std::string last = services.journal.empty() ? std::string() : services.journal.back().second;
        EXPECT_EQ(last, c.journalled);
        if (c.result == SendResult::Cancelled) {
            EXPECT_EQ(o.GetAction(), c.changeSplit ? kActionEnter : action);
            if (!c.changeSplit) {
                EXPECT_TRUE(services.lastUsed.empty()) << "nothing sent, nothing remembered";
            }
        }
        if (!c.changeSplit) continue;
        // Sent again, the new order goes alone: the old one is not withdrawn twice.
        send.sent.clear();
        send.riskAnswers = {true};
        EXPECT_EQ(SendOrder(o, send, true), SendResult::Sent);
        names.clear();
        for (const auto& command : send.sent)
            names.push_back(command.at(1));
        EXPECT_EQ(names, std::vector<std::string>{"ORDER"});
    }
}

TEST(RiskPlugin, FailureNeedsAnExplicitSend)
{
    auto plugin = RiskPlugin::Load(PluginFile(), "CalcRisks");
    ASSERT_NE(plugin, nullptr);
    RiskCheck risk(plugin->GetEntry());
    struct Row {
        const char* note;
        bool asked;  // the dialog is shown
        bool error;
    };
    const Row rows[] = {{"RISKFAIL", true, true}, {"RISKBAD", true, true}, {"RISKNONE", false, false}};
    for (const Row& r : rows) {
        FakeOrderServices services;
        ListSberForC1(services);
        FakeSend send;
        send.submit = true;
        send.risk = &risk;
        send.riskAnswers = {false};
        COrderData o(services);
        Fill(o);
        o.SetParam("BrokerRef", std::string_view(r.note));
        // Refused in the dialog: nothing goes, as the user said no; no
        // dialog: the transaction goes.
        EXPECT_EQ(SendOrder(o, send, true), r.asked ? SendResult::Cancelled : SendResult::Sent) << r.note;
        EXPECT_EQ(send.riskSeen.size(), r.asked ? 1u : 0u) << r.note;
        EXPECT_EQ(send.sent.size(), r.asked ? 0u : 1u) << r.note;
        if (r.asked) {
            EXPECT_EQ(!send.riskSeen[0].error.empty(), r.error) << r.note;
        }
    }
}

// The risk dialog is open when the connection drops and the terminal comes
// back: the transactions were built from rows the server's session may no
// longer list. Once the trader says "Отправить", only what the current
// session's whole answer builds goes out. While the server has not said
// which session it serves, or its new session's answer is still to be read,
// nothing goes and the send says that the lists are being updated; a row
// the new session's answer lacks is named as a send before the
// confirmation names it. The server names the same session again, or a new
// session's answer gives the same transactions: they go as checked, asked
// about once. A new answer that writes the order otherwise (the instrument's
// decimals changed) has the new transaction checked in turn. A withdrawal by
// number goes whatever the session; a change sent as a withdrawal first has
// withdrawn the old order and says so.
TEST(RiskPlugin, AReconnectWhileTheDialogIsOpenSendsOnlyWhatTheCurrentAnswerBuilds)
{
    auto plugin = RiskPlugin::Load(PluginFile(), "CalcRisks");
    ASSERT_NE(plugin, nullptr);
    RiskCheck risk(plugin->GetEntry());
    const std::string updating = W("списки обновляются, повторите попытку");
    const auto sessionUnknown = [](FakeOrderServices& s) { s.referenceHold.SessionUnknown(); };
    // A new session whose answer has been read, the rows as `change` leaves them.
    const auto newSessionRead = [](FakeOrderServices& s, const std::function<void()>& change) {
        s.referenceHold.SessionUnknown();
        s.referenceHold.NewSession();
        if (change) change();
        s.referenceHold.AnswerRead(s.referenceHold.Session());
    };
    struct Case {
        const char* title;
        int action;
        bool changeSplit;  // a change where only confirmations are allowed
        std::function<void(FakeOrderServices&)> meanwhile;
        SendResult result;
        std::vector<std::string> names;  // the transactions sent
        std::string error;               // the box; empty: none
        std::size_t asked;               // risk dialogs shown
    } cases[] = {
        {"the server has not named its session",
         kActionEnter,
         false,
         sessionUnknown,
         SendResult::Failed,
         {},
         W("Заявка не отправлена: ") + updating,
         1},
        {"the server named the same session again",
         kActionEnter,
         false,
         [](FakeOrderServices& s) {
             s.referenceHold.SessionUnknown();
             s.referenceHold.SessionKnown();
         },
         SendResult::Sent,
         {"ORDER"},
         "",
         1},
        {"a new session whose answer is still to be read",
         kActionEnter,
         false,
         [](FakeOrderServices& s) {
             s.referenceHold.SessionUnknown();
             s.answerUnread = true;
         },
         SendResult::Failed,
         {},
         W("Заявка не отправлена: ") + updating,
         1},
        {"a new session whose answer lacks the client",
         kActionEnter,
         false,
         [&](FakeOrderServices& s) { newSessionRead(s, [&] { s.ReferenceSet("accounts")->Clear(); }); },
         SendResult::Failed,
         {},
         W("Заявка не отправлена: Клиент C1 - Первый больше не доступен"),
         1},
        {"a new session whose answer lists every row",
         kActionEnter,
         false,
         [&](FakeOrderServices& s) { newSessionRead(s, nullptr); },
         SendResult::Sent,
         {"ORDER"},
         "",
         1},
        {"a new session whose instrument has three decimals",
         kActionEnter,
         false,
         [&](FakeOrderServices& s) {
             newSessionRead(s, [&] {
                 CTRowSet* securities = s.ReferenceSet("securities");
                 securities->GetRow(securities->FindRowIndex(kKey))->SetTextByName("etc_decimals", "3");
             });
         },
         SendResult::Sent,
         {"ORDER"},
         "",
         2},
        {"a withdrawal by number",
         kActionWithdraw,
         false,
         sessionUnknown,
         SendResult::Sent,
         {"WD_ORDER_BY_NUMBER"},
         "",
         1},
        {"a change sent as a withdrawal and a new order",
         kActionChange,
         true,
         sessionUnknown,
         SendResult::Failed,
         {"WD_ORDER_BY_NUMBER"},
         W("Заявка №77 снята, новая заявка не отправлена: ") + updating,
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        ListSberForC1(services);
        if (c.changeSplit) services.rights.insert("only_confirmtrans");
        FakeSend send;
        send.submit = true;
        send.risk = &risk;
        COrderData o(services);
        Fill(o);
        o.SetAction(c.action);
        o.SetChosenRows({{"securities", "", kKey, W("Инструмент"), W("Сбербанк - Акции")},
                         {"accounts", "memberid", "C1", W("Клиент"), W("C1 - Первый")}});
        send.whileRiskChecking = [&] { c.meanwhile(services); };

        EXPECT_EQ(SendOrder(o, send, true), c.result);
        std::vector<std::string> names;
        for (const auto& command : send.sent)
            names.push_back(command.at(1));
        EXPECT_EQ(names, c.names);
        EXPECT_EQ(send.errors, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
        if (!c.error.empty()) {
            ASSERT_FALSE(services.journal.empty());
            EXPECT_EQ(services.journal.back().second, c.error);
        }
        ASSERT_EQ(send.riskTexts.size(), c.asked);
        if (c.result == SendResult::Sent) {
            EXPECT_EQ(send.sent.back().at(2), send.riskTexts.back()) << "sent what the risk check did not see";
        }
        if (c.asked > 1) {
            EXPECT_NE(send.riskTexts[1], send.riskTexts[0]);
        }
        if (c.result == SendResult::Failed) {
            // The order stays to be sent again: a change whose old order is
            // withdrawn as the new order alone.
            EXPECT_EQ(o.GetAction(), c.changeSplit ? kActionEnter : c.action);
            EXPECT_EQ(o.GetParamValue("Volume"), "5");
        }
    }
}

TEST(PutToPocket, CopiesAreIndependentAndDescribed)
{
    FakeOrderServices services;
    FakeSend send;
    COrderData o(services);
    Fill(o);
    ASSERT_TRUE(PutToPocket(o, send));
    ASSERT_TRUE(PutToPocket(o, send));
    ASSERT_EQ(send.pocket.size(), 2u);
    COrderData back(services);
    ASSERT_TRUE(back.LoadFromString(send.pocket[0]));
    EXPECT_EQ(back.GetDescription(), W(" КУПИТЬ ") + kKey + W(" Курс 100 Объем 5"));
    EXPECT_EQ(o.GetDescription(), "buy");
    // Kinds the pocket text cannot hold stay out.
    o.SetKind(2);
    EXPECT_FALSE(PutToPocket(o, send));
    EXPECT_EQ(send.pocket.size(), 2u);
}

TEST(HiddenQuantity, AllowedByKindModeAndInterface)
{
    struct Row {
        int kind;
        const char* mode;
        const char* version;
        bool allowed;
    };
    const Row rows[] = {{0, "0", "15.0.0.0", true},  {2, "0", "23.0.0.0", true},  {1, "0", "23.0.0.0", false},
                        {0, "0", "14.9.9.9", false}, {0, "2", "15.0.9.9", false}, {0, "2", "15.1.0.0", true},
                        {0, "1", "23.0.0.0", false}, {7, "2", "23.0.0.0", false}};
    for (const Row& r : rows) {
        FakeOrderServices services;
        services.session["MicexMarket"] = r.mode;
        services.session["MicexInterface"] = r.version;
        COrderData o(services);
        o.SetKind(r.kind);
        EXPECT_EQ(o.IsHiddenQuantityAllowed(), r.allowed) << r.kind << " " << r.mode << " " << r.version;
    }
}

}  // namespace
}  // namespace kestra::orders::test

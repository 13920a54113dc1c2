// One action of the trader that sends several orders, through fakes of the
// session and the boxes: it goes on only while the means of sending hold
// (the signing, the connection it began on, a session whose answer is
// read); an order refused for its own content stops only itself; one box
// says how many went and how many stayed. And the commands of one send go
// on the connection whose session the send checked.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderSend.h"
#include "tests/terminal/orders/OrderFixtures.h"
#include "tests/terminal/orders/SendFixtures.h"

namespace kestra::orders::test {
namespace {

const std::string kSberOfSeveral = "TQBRSBER        ";

// The client's limit buy of SBER at 100, of `volume` lots.
void SberBuy(COrderData& o, const std::string& volume, const std::string& price = "100")
{
    o.SetKind(0);
    for (auto [n, v] : std::initializer_list<std::pair<const char*, std::string>>{{"FirmAccount", "L01"},
                                                                                  {"BuySell", "B"},
                                                                                  {"MarketLimit", "L"},
                                                                                  {"ImmCancel", " "},
                                                                                  {"Price", price},
                                                                                  {"Volume", volume},
                                                                                  {"Account", "C1"},
                                                                                  {"MMaker", " "}})
        o.SetParam(n, std::string_view(v));
    o.SetParam("SecurityKey", kSberOfSeveral);
    o.SetDescription("buy " + volume);
}

// The volumes of the orders the session was handed, in turn.
std::vector<std::string> VolumesHanded(const FakeSend& send)
{
    std::vector<std::string> out;
    for (const auto& command : send.sent) {
        const std::string& reference = command.at(3);
        out.push_back(reference.substr(reference.find(' ') + 1));
    }
    return out;
}

const std::string kServerUnavailable = W("Невозможно подать заявку.\nСервер недоступен.");
const std::string kListsUpdating = W("Заявка не отправлена: списки обновляются, повторите попытку");
const std::string kSigningFailedText = W("Заявка не отправлена: не удалось подписать заявку");

// Three orders of one action, 1, 2 and 3 lots; what becomes of the means of
// sending, or of the second order, just before the second goes.
TEST(SeveralOrdersSend, GoesOnOnlyWhileTheMeansOfSendingHold)
{
    struct Case {
        const char* title;
        // Done just before the second order goes.
        std::function<void(FakeSend&, FakeOrderServices&, COrderData& second)> meanwhile;
        std::vector<CommandsSent> handed;  // the session's answers to each hand-over
        std::vector<std::string> sent;     // volumes
        std::size_t handedOn;              // orders handed to the session
        bool stopped;
        std::string box;  // the one box, after its first line
        bool error;
    } cases[] = {
        {"the first order's signing fails",
         nullptr,
         {CommandsSent::SigningFailed},
         {},
         1,
         true,
         kSigningFailedText,
         true},
        {"the second order's signing fails",
         nullptr,
         {CommandsSent::Sent, CommandsSent::SigningFailed},
         {"1"},
         2,
         true,
         kSigningFailedText,
         true},
        {"the connection is lost after the first",
         [](FakeSend& send, FakeOrderServices&, COrderData&) { send.connection = 0; },
         {},
         {"1"},
         1,
         true,
         kServerUnavailable,
         true},
        {"another connection came up after the first",
         [](FakeSend& send, FakeOrderServices&, COrderData&) { send.connection = 2; },
         {},
         {"1"},
         1,
         true,
         kServerUnavailable,
         true},
        // The third waits for the answer's rows as the second did: untried.
        {"the session is not known after the first",
         [](FakeSend&, FakeOrderServices& services, COrderData&) { services.answerUnread = true; },
         {},
         {"1"},
         1,
         false,
         kListsUpdating,
         true},
        {"the second carries a value its field does not take",
         [](FakeSend&, FakeOrderServices&, COrderData& second) { second.SetParam("Price", "100.005"); },
         {},
         {"1", "3"},
         2,
         false,
         W("Заявка не отправлена: Недопустимое значение \"100.005\" в поле \"Цена\""),
         true},
        {"the second's instrument left the session's answer",
         [](FakeSend&, FakeOrderServices&, COrderData& second) {
             second.SetParam("SecurityKey", std::string_view("TQBRGONE        "));
         },
         {},
         {"1", "3"},
         2,
         false,
         W("Заявка не отправлена: Инструмент GONE (TQBR) больше не доступен"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        ListSberForC1(services);
        FakeSend send;
        send.handed = c.handed;
        std::vector<std::unique_ptr<COrderData>> orders;
        for (const char* volume : {"1", "2", "3"}) {
            orders.push_back(std::make_unique<COrderData>(services));
            SberBuy(*orders.back(), volume);
        }
        SeveralOrdersSend several(send);
        std::vector<SendResult> results;
        for (std::size_t i = 0; i < orders.size(); ++i) {
            if (i == 1 && c.meanwhile) c.meanwhile(send, services, *orders[i]);
            results.push_back(several.Send(*orders[i]));
        }
        EXPECT_EQ(VolumesHanded(send), c.sent);
        EXPECT_EQ(several.Stopped(), c.stopped);
        EXPECT_EQ(several.Sent(), static_cast<int>(c.sent.size()));
        EXPECT_EQ(several.Goes(*orders[2]), !c.stopped && c.box.find(W("списки")) == std::string::npos);
        // Nothing was handed for an order after the stop, and what went, went
        // on the connection the action began on.
        for (std::uint64_t connection : send.handedFor)
            EXPECT_EQ(connection, 1u);
        EXPECT_EQ(send.handedFor.size(), c.handedOn);
        if (c.stopped) {
            EXPECT_EQ(results.back(), SendResult::Failed) << "an order after the stop went";
        }
        EXPECT_TRUE(send.errors.empty() && send.infos.empty()) << "a box before the action was over";

        several.Tell(3, OrdersSentText(several.Sent(), 3 - several.Sent()));
        const std::string first = FormatStr(W("Отправлено заявок: %d, не отправлено: %d.").c_str(),
                                            static_cast<int>(c.sent.size()), 3 - static_cast<int>(c.sent.size()));
        const std::vector<std::string> one{first + "\n" + c.box};
        EXPECT_EQ(c.error ? send.errors : send.infos, one);
        EXPECT_TRUE((c.error ? send.infos : send.errors).empty());
    }
}

// A failed signing stops the action, and the action's one box carries what
// the signing said (the cause, and that signing is now off) after the
// count: shown as a signing's box, so that orders are held until the trader
// has closed it. A run of one order shows its send's own box, the same
// notice. An action that ends without telling still shows it. While a
// notice stands, an action hands nothing on and says nothing.
TEST(SeveralOrdersSend, AFailedSigningIsToldInTheActionsOneBoxAndAHeldActionSendsNothing)
{
    const std::string told = W("Невозможно подписать заявку.\nОшибка 0x68: Неверный пароль.\nОшибка при отправке "
                               "подписанной заявки. Подпись заявок отключена");
    struct Case {
        const char* title;
        std::size_t orders;
        std::vector<CommandsSent> handed;
        bool held;
        bool told;  // the action tells its box
        std::vector<std::string> boxes;
    } cases[] = {
        {"the first of three fails",
         3,
         {CommandsSent::SigningFailed},
         false,
         true,
         {W("Отправлено заявок: 0, не отправлено: 3.\n") + kSigningFailedText + "\n" + told}},
        {"the second of three fails",
         3,
         {CommandsSent::Sent, CommandsSent::SigningFailed},
         false,
         true,
         {W("Отправлено заявок: 1, не отправлено: 2.\n") + kSigningFailedText + "\n" + told}},
        {"a run of one", 1, {CommandsSent::SigningFailed}, false, true, {kSigningFailedText + "\n" + told}},
        {"the action ends without telling",
         3,
         {CommandsSent::SigningFailed},
         false,
         false,
         {kSigningFailedText + "\n" + told}},
        {"a notice stands", 3, {}, true, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        FakeOrderServices services;
        ListSberForC1(services);
        FakeSend send;
        send.handed = c.handed;
        send.signingTold = told;
        send.held = c.held;
        std::vector<std::unique_ptr<COrderData>> orders;
        {
            SeveralOrdersSend several(send);
            for (std::size_t i = 0; i < c.orders; ++i) {
                orders.push_back(std::make_unique<COrderData>(services));
                SberBuy(*orders.back(), std::to_string(i + 1));
                several.Send(*orders.back());
            }
            EXPECT_TRUE(several.Stopped());
            EXPECT_TRUE(send.errors.empty()) << "a box before the action was over";
            if (c.told)
                several.Tell(c.orders, OrdersSentText(several.Sent(), static_cast<int>(c.orders) - several.Sent()));
        }
        EXPECT_EQ(send.signingBoxes, c.boxes);
        EXPECT_EQ(send.errors, c.boxes) << "another box";
        EXPECT_TRUE(send.infos.empty());
        if (c.held) {
            EXPECT_TRUE(send.handedFor.empty()) << "an order was handed on";
            EXPECT_TRUE(services.journal.empty());
        }
    }
}

// A session whose answer is still to be read stops the orders of the action
// that need its rows, at the first of them; a withdrawal by number needs
// none, and goes at once after it.
TEST(SeveralOrdersSend, ASessionNotYetKnownHoldsBackTheOrdersThatNeedItButAWithdrawalGoes)
{
    FakeOrderServices services;
    ListSberForC1(services);
    services.answerUnread = true;
    FakeSend send;
    COrderData first(services), second(services), withdrawal(services);
    SberBuy(first, "1");
    SberBuy(second, "2");
    SberBuy(withdrawal, "3");
    withdrawal.SetAction(kActionWithdraw);
    withdrawal.SetParam("OrderNum", std::string_view("77"));
    SeveralOrdersSend several(send);
    EXPECT_EQ(several.Send(first), SendResult::Failed);
    EXPECT_FALSE(several.Goes(second));
    EXPECT_EQ(several.Send(second), SendResult::Failed);
    EXPECT_TRUE(several.Goes(withdrawal));
    EXPECT_EQ(several.Send(withdrawal), SendResult::Sent);
    ASSERT_EQ(send.sent.size(), 1u);
    EXPECT_EQ(send.sent[0][1], "WD_ORDER_BY_NUMBER");
    EXPECT_EQ(several.NotSent(), 1) << "the second was tried";
    EXPECT_EQ(services.journal.size(), 1u) << "the second was tried";
    several.Tell(3, PocketExecutedText(1, 2));
    EXPECT_EQ(send.errors,
              std::vector<std::string>{W("Выполнено операций: 1, осталось в кармане: 2.\n") + kListsUpdating});
}

// An action whose orders all went tells nothing; one of a single order tells
// what its send tells, as that send would alone.
TEST(SeveralOrdersSend, TellsNothingWhenAllWentAndAsASingleSendForOneOrder)
{
    FakeOrderServices services;
    ListSberForC1(services);
    FakeSend send;
    {
        SeveralOrdersSend several(send);
        for (const char* volume : {"1", "2"}) {
            COrderData o(services);
            SberBuy(o, volume);
            EXPECT_EQ(several.Send(o), SendResult::Sent);
        }
        several.Tell(2, OrdersSentText(several.Sent(), 0));
        EXPECT_TRUE(send.errors.empty());
        EXPECT_TRUE(send.infos.empty());
    }
    {
        SeveralOrdersSend several(send);
        COrderData o(services);
        SberBuy(o, "1", "100.005");
        EXPECT_EQ(several.Send(o), SendResult::Failed);
        several.Tell(1, PocketExecutedText(0, 1));
        EXPECT_EQ(send.errors, std::vector<std::string>{
                                   W("Заявка не отправлена: Недопустимое значение \"100.005\" в поле \"Цена\"")});
    }
    {
        send.errors.clear();
        send.connection = 0;
        SeveralOrdersSend several(send);
        COrderData o(services);
        SberBuy(o, "1");
        EXPECT_EQ(several.Send(o), SendResult::Failed);
        several.Tell(1, PocketExecutedText(0, 1));
        EXPECT_EQ(send.infos, std::vector<std::string>{kServerUnavailable});
        EXPECT_TRUE(send.errors.empty());
    }
}

// The pocket's box says how many entries were executed and how many stayed in it.
TEST(SeveralOrdersSend, ThePocketsBoxCountsTheEntries)
{
    EXPECT_EQ(PocketExecutedText(1, 2), W("Выполнено операций: 1, осталось в кармане: 2."));
    EXPECT_EQ(OrdersSentText(0, 3), W("Отправлено заявок: 0, не отправлено: 3."));
}

// An order's commands are handed on for the connection up when the send
// asked whether the answer it was built from is the current session's, and
// for none when no connection is up: a connection that comes up later, to
// a session no answer has named, carries none of them. A reconnect while
// the risk dialog is open is asked about after it.
TEST(SendOrder, TheCommandsGoOnTheConnectionWhoseSessionWasChecked)
{
    FakeOrderServices services;
    ListSberForC1(services);
    FakeSend send;
    send.connection = 7;
    COrderData o(services);
    SberBuy(o, "5");
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
    EXPECT_EQ(send.handedFor, std::vector<std::uint64_t>{7});

    send.connection = 0;
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Failed);
    EXPECT_EQ(send.handedFor, std::vector<std::uint64_t>{7}) << "handed on with no connection up";
    EXPECT_EQ(send.infos, std::vector<std::string>{kServerUnavailable});
}

// A change sent as a withdrawal and a new order: the withdrawal goes
// described as the withdrawal of the order by its number, so that the
// journal's line of its answer says what went; the new order keeps the
// change's description.
TEST(SendOrder, TheWithdrawalOfASplitChangeIsDescribedAsAWithdrawal)
{
    FakeOrderServices services;
    ListSberForC1(services);
    services.rights.insert("only_confirmtrans");
    FakeSend send;
    COrderData o(services);
    SberBuy(o, "5");
    o.SetParam("OrderNum", std::string_view("77"));
    o.SetParam("OldVolume", std::string_view("5"));
    o.SetAction(kActionChange);
    o.SetDescription(W("ИЗМЕНИТЬ №77:  КУПИТЬ SBER Курс 100 Объем 5"));
    EXPECT_EQ(SendOrder(o, send, false), SendResult::Sent);
    ASSERT_EQ(send.sent.size(), 2u);
    EXPECT_EQ(send.sent[0][1], "WD_ORDER_BY_NUMBER");
    EXPECT_EQ(send.sent[0][3], W("СНЯТЬ  №77"));
    EXPECT_EQ(send.sent[1][1], "ORDER");
    EXPECT_EQ(send.sent[1][3], W("ИЗМЕНИТЬ №77:  КУПИТЬ SBER Курс 100 Объем 5"));
    EXPECT_EQ(o.GetDescription(), W("ИЗМЕНИТЬ №77:  КУПИТЬ SBER Курс 100 Объем 5"));
}

}  // namespace
}  // namespace kestra::orders::test

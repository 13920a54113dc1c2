// Commands sent over a loopback link and paired with their answers by order:
// completion exactly once, failure of a connection's commands when it ends
// (and of no later one), late answers after a timed-out wait, commands that
// cannot go out, and orders whose signing failed.
#include "terminal/core/PendingCommands.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/Cp1251.h"
#include "platform/net/SocketErrors.h"
#include "terminal/core/Base64.h"
#include "terminal/core/MessageProSigner.h"
#include "terminal/core/SignerStore.h"
#include "testing/LoopbackServer.h"
#include "tests/terminal/core/NetCmdFakes.h"
#include "tests/terminal/core/OrionTestPeer.h"

using namespace kestra;
using namespace kestra::testing;
using namespace std::chrono_literals;
using kestra::test::FakeServices;
using kestra::test::PeerFrameReader;
using kestra::test::RecordingCmd;
using kestra::test::SendFrame;
using kestra::test::WaitFor;

namespace {

// What the session's notify thread does: every frame completes the oldest
// command of its connection; a closed connection fails its commands.
class SessionNotify : public CROrionNotifyThread {
public:
    std::atomic<CPendingCommands*> pending{nullptr};
    std::atomic<int> closedEvents{0};

protected:
    void OnReceived() override { pending.load()->Deliver(TakeFrames()); }
    void OnClosed(int, std::uint64_t generation) override
    {
        pending.load()->Deliver(TakeFrames());
        pending.load()->FailThrough(generation);
        ++closedEvents;
    }
};

std::shared_ptr<RecordingCmd> Cmd(unsigned code, std::vector<std::string> args = {})
{
    auto c = std::make_shared<RecordingCmd>(code);
    for (auto& a : args)
        c->AddArg(std::move(a));
    return c;
}

// The payloads a peer received, shared with the test.
class Received {
public:
    void Add(std::string payload)
    {
        std::lock_guard lock(mutex_);
        payloads_.push_back(std::move(payload));
    }
    std::vector<std::string> Get()
    {
        std::lock_guard lock(mutex_);
        return payloads_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> payloads_;
};

struct Session {
    FakeServices services;
    SessionNotify* notify;
    std::unique_ptr<CROrionLink> link;
    std::unique_ptr<CPendingCommands> pending;

    explicit Session(OrderSigningServices* signing = nullptr)
    {
        auto n = std::make_unique<SessionNotify>();
        notify = n.get();
        link = std::make_unique<CROrionLink>(std::move(n));
        pending = std::make_unique<CPendingCommands>(*link, services.Get(), signing);
        notify->pending = pending.get();
    }
    ~Session()
    {
        link.reset();  // the notify thread ends before the list it delivers to
        pending.reset();
    }
};

// Answers every command with "re:" and its text; the first answer is large.
void AnswerEach(int fd, Received& received)
{
    PeerFrameReader reader(fd);
    std::string payload;
    for (int i = 0; reader.Next(payload); ++i) {
        received.Add(payload);
        SendFrame(fd, (i == 0 ? std::string(5000, '#') : std::string()) + "re:" + payload);
    }
}

}  // namespace

TEST(PendingCommands, AnswersPairWithCommandsInTheOrderSent)
{
    Received received;
    LoopbackFunctionServer peer([&](int fd) { AnswerEach(fd, received); });
    ASSERT_TRUE(peer.Start());
    Session s;
    ASSERT_TRUE(s.link->Connect("127.0.0.1", peer.Port(), 10s));
    std::vector<std::shared_ptr<RecordingCmd>> commands;
    for (int i = 0; i < 5; ++i) {
        commands.push_back(Cmd(netcmd::kRefreshPeriod, {std::to_string(i)}));
        EXPECT_EQ(s.pending->Send(commands.back()), CPendingCommands::SendResult::Queued);
        EXPECT_EQ(commands.back()->GetGeneration(), 1u);
    }
    // A command leaves the list before it is completed: what is checked is
    // each completion, not the list.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(WaitFor([&] { return commands[i]->Completions() > 0; })) << i;
    EXPECT_EQ(s.pending->Count(), 0u);
    for (int i = 0; i < 5; ++i) {
        const std::string expected = (i == 0 ? std::string(5000, '#') : std::string()) + "re:t" + std::to_string(i);
        EXPECT_EQ(commands[i]->Answers(), std::vector<std::string>{expected}) << i;
        EXPECT_EQ(commands[i]->GetOwner(), nullptr);
    }
}

TEST(PendingCommands, CommandsStillPendingWhenTheConnectionEndsFailOnceAndOnlyOnce)
{
    LoopbackFunctionServer peer([&](int fd) {
        PeerFrameReader reader(fd);
        std::string payload;
        for (int i = 0; i < 3 && reader.Next(payload); ++i) {}
        SendFrame(fd, "OKK");  // answers the first, then hangs up
    });
    ASSERT_TRUE(peer.Start());
    Session s;
    ASSERT_TRUE(s.link->Connect("127.0.0.1", peer.Port(), 10s));
    auto order = Cmd(netcmd::kOrder, {"B", "ORDER", "T1"});
    auto message = Cmd(netcmd::kMessage, {"bob", "hi"});
    auto poll = Cmd(netcmd::kPoll);
    for (const auto& c : {order, message, poll})
        ASSERT_EQ(s.pending->Send(c), CPendingCommands::SendResult::Queued);
    ASSERT_TRUE(WaitFor([&] { return s.notify->closedEvents.load() >= 1; }));
    ASSERT_TRUE(WaitFor([&] { return s.pending->Count() == 0; }));

    // Whatever else ends the session later finds nothing to fail again.
    EXPECT_EQ(s.pending->FailThrough(1), 0u);
    EXPECT_EQ(s.pending->FailAll(), 0u);
    EXPECT_EQ(s.link->GetState(), OrionLinkState::Closed);
    EXPECT_EQ(order->Answers(), std::vector<std::string>{"OKK"});
    EXPECT_EQ(message->Answers(), std::vector<std::string>{"<none>"});
    EXPECT_EQ(poll->Answers(), std::vector<std::string>{"<none>"});
    const std::vector<std::pair<int, std::string>> journal = {
        {1, W("Отправлено: ") + "T1"},
        {2, W("ВОЗМОЖНО, СООБЩЕНИЕ НЕ ДОСТАВЛЕНО: ") + "hi"},
    };
    EXPECT_EQ(s.services.journal.Records(), journal);
    EXPECT_EQ(s.services.store.updates, std::vector<std::string>{"<none>"});
}

TEST(PendingCommands, ACommandSentAfterAReconnectIsNeverFailedByTheOldConnection)
{
    std::atomic<bool> answerSecond{false};
    Received received;
    LoopbackFunctionServer peer([&](int fd) {
        PeerFrameReader reader(fd);
        std::string payload;
        while (reader.Next(payload)) {
            received.Add(payload);
            if (payload == "t2" && WaitFor([&] { return answerSecond.load(); })) SendFrame(fd, "second");
        }
    });
    ASSERT_TRUE(peer.Start());
    Session s;
    ASSERT_TRUE(s.link->Connect("127.0.0.1", peer.Port(), 10s));
    auto first = Cmd(netcmd::kRefreshPeriod, {"1"});
    ASSERT_EQ(s.pending->Send(first), CPendingCommands::SendResult::Queued);
    ASSERT_TRUE(WaitFor([&] { return received.Get().size() == 1; }));

    // A new login disconnects and fails what went out on the old connection.
    const std::uint64_t ended = s.link->Disconnect();
    EXPECT_EQ(ended, 1u);
    EXPECT_EQ(s.pending->FailThrough(ended), 1u);
    EXPECT_EQ(first->Answers(), std::vector<std::string>{"<none>"});
    ASSERT_TRUE(s.link->Connect("127.0.0.1", peer.Port(), 10s));
    auto second = Cmd(netcmd::kRefreshPeriod, {"2"});
    ASSERT_EQ(s.pending->Send(second), CPendingCommands::SendResult::Queued);
    EXPECT_EQ(second->GetGeneration(), 2u);

    // The old connection's late frame and closed event touch nothing of the new one.
    s.link->GetNotifyThread().AddFrame(CROrionReq::Create(), ended);
    s.link->GetNotifyThread().PostEvent(kNotifyClosed, platform::net::WSAECONNRESET, ended);
    ASSERT_TRUE(WaitFor([&] { return s.notify->closedEvents.load() == 1; }));
    EXPECT_EQ(s.pending->Count(), 1u);
    EXPECT_EQ(second->Completions(), 0);

    answerSecond = true;
    ASSERT_TRUE(WaitFor([&] { return second->Completions() == 1; }));
    EXPECT_EQ(second->Answers(), std::vector<std::string>{"second"});
    EXPECT_EQ(first->Completions(), 1);
}

TEST(PendingCommands, ACommandForAConnectionThatEndedGoesNotOutOnTheNextOne)
{
    Received received;
    LoopbackFunctionServer peer([&](int fd) { AnswerEach(fd, received); });
    ASSERT_TRUE(peer.Start());
    Session s;
    ASSERT_TRUE(s.link->Connect("127.0.0.1", peer.Port(), 10s));
    const std::uint64_t first = s.link->GetGeneration();
    auto onFirst = Cmd(netcmd::kRefreshPeriod, {"1"});
    ASSERT_EQ(s.pending->Send(onFirst, first), CPendingCommands::SendResult::Queued);
    ASSERT_TRUE(WaitFor([&] { return onFirst->Completions() == 1; }));
    EXPECT_EQ(onFirst->Answers(), std::vector<std::string>{std::string(5000, '#') + "re:t1"});

    s.pending->FailThrough(s.link->Disconnect());
    ASSERT_TRUE(s.link->Connect("127.0.0.1", peer.Port(), 10s));
    ASSERT_NE(s.link->GetGeneration(), first);
    // Completed at once, without answer, as on a connection that ended.
    auto late = Cmd(netcmd::kRefreshPeriod, {"2"});
    EXPECT_EQ(s.pending->Send(late, first), CPendingCommands::SendResult::NotConnected);
    EXPECT_EQ(late->Answers(), std::vector<std::string>{"<none>"});
    EXPECT_EQ(late->GetGeneration(), 0u);
    // On the connection up now, and on whichever is up, commands go out.
    auto onSecond = Cmd(netcmd::kRefreshPeriod, {"3"});
    ASSERT_EQ(s.pending->Send(onSecond, s.link->GetGeneration()), CPendingCommands::SendResult::Queued);
    auto anyConnection = Cmd(netcmd::kRefreshPeriod, {"4"});
    ASSERT_EQ(s.pending->Send(anyConnection), CPendingCommands::SendResult::Queued);
    ASSERT_TRUE(WaitFor([&] { return anyConnection->Completions() == 1; }));
    EXPECT_EQ(received.Get(), (std::vector<std::string>{"t1", "t3", "t4"}));
}

TEST(PendingCommands, ATimedOutWaitLeavesTheCommandPendingForItsLateAnswer)
{
    // The first command is answered only once the second has arrived.
    LoopbackFunctionServer peer([&](int fd) {
        PeerFrameReader reader(fd);
        std::string a, b;
        if (reader.Next(a) && reader.Next(b)) {
            SendFrame(fd, "late:" + a);
            SendFrame(fd, "own:" + b);
        }
        RecvAll(fd);
    });
    ASSERT_TRUE(peer.Start());
    Session s;
    ASSERT_TRUE(s.link->Connect("127.0.0.1", peer.Port(), 10s));
    auto first = Cmd(netcmd::kStoredSettings, {"a"});
    EXPECT_FALSE(s.pending->SendAndWait(first, 20ms));
    EXPECT_TRUE(first->IsAutoDelete());
    EXPECT_EQ(s.pending->Count(), 1u);
    EXPECT_EQ(first->GetOwner(), s.pending.get());
    // A command waiting in a pending list cannot be sent again.
    EXPECT_EQ(s.pending->Send(first), CPendingCommands::SendResult::AlreadyPending);

    auto second = Cmd(netcmd::kStoredSettings, {"b"});
    EXPECT_TRUE(s.pending->SendAndWait(second, -1ms));
    EXPECT_FALSE(second->IsAutoDelete());  // the waiter keeps it
    EXPECT_EQ(second->Answers(), std::vector<std::string>{"own:gb"});
    EXPECT_EQ(first->Answers(), std::vector<std::string>{"late:ga"});
    EXPECT_EQ(s.pending->Count(), 0u);
}

TEST(PendingCommands, WithoutAConnectionCommandsCompleteAtOnceWithoutAnswer)
{
    Session s;
    auto order = Cmd(netcmd::kOrder, {"S", "ORDER", "T9"});
    EXPECT_EQ(s.pending->Send(order), CPendingCommands::SendResult::NotConnected);
    EXPECT_EQ(order->Answers(), std::vector<std::string>{"<none>"});
    EXPECT_EQ(s.services.journal.Records(),
              (std::vector<std::pair<int, std::string>>{{1, W("СОСТОЯНИЕ НЕ ОПРЕДЕЛЕНО: ") + "T9"}}));
    auto waited = Cmd(netcmd::kPoll);
    EXPECT_TRUE(s.pending->SendAndWait(waited, 10s));
    EXPECT_EQ(waited->Answers(), std::vector<std::string>{"<none>"});
    EXPECT_EQ(s.pending->Count(), 0u);
}

namespace {

class PendingSwitches : public SigningSwitches {
public:
    bool MessageProSigningOn() const override { return true; }
    bool SignTransOn() const override { return false; }
    void SwitchSignTransOff() override {}
};
class SilentUi : public SigningUi {
public:
    void ShowError(const std::string&) override {}
    void ShowMessage(const std::string&) override {}
};
class NoSigner : public CertificateSigner {
public:
    int Sign(std::string_view, std::string&) override { return 1; }
};

// A peer that answers every command, and the order signing a session sends
// through: the switches and the second method's signer are the test's.
template <class Switches, class Signer>
struct SignedSends {
    Received received;
    LoopbackFunctionServer peer{[this](int fd) { AnswerEach(fd, received); }};
    OrderNumberCounter number;
    Switches switches;
    CMessageProSigner messagePro{MessageProEnvironment{}};
    Signer certificates;
    FakeServices signingSide;
    SilentUi ui;
    OrderSigningServices signing{number, switches, messagePro, certificates, signingSide.journal, ui};
};

}  // namespace

TEST(PendingCommands, AnOrderWhoseSigningFailsSendsNothingAndCompletesWithoutAnswer)
{
    // The first signing method is on, but has no key: signing fails.
    SignedSends<PendingSwitches, NoSigner> f;
    ASSERT_TRUE(f.peer.Start());
    Session s(&f.signing);
    ASSERT_TRUE(s.link->Connect("127.0.0.1", f.peer.Port(), 10s));

    auto order = Cmd(netcmd::kOrder, {"B", "ORDER", "T5"});
    EXPECT_EQ(s.pending->Send(order), CPendingCommands::SendResult::SigningFailed);
    EXPECT_TRUE(order->IsSigningRefused());
    EXPECT_EQ(order->Answers(), std::vector<std::string>{"<none>"});
    EXPECT_EQ(f.signingSide.journal.Records(),
              (std::vector<std::pair<int, std::string>>{{1, OrderNotSentJournalText("T5")}}));
    EXPECT_TRUE(s.services.journal.Records().empty());  // no "state unknown" line
    EXPECT_EQ(s.services.settings.boosts, 0);

    // The next command is the first thing the server sees, and gets its own answer.
    auto poll = Cmd(netcmd::kPoll);
    EXPECT_TRUE(s.pending->SendAndWait(poll, 10s));
    EXPECT_EQ(f.received.Get(), std::vector<std::string>{"x"});
    EXPECT_EQ(poll->Answers(), std::vector<std::string>{std::string(5000, '#') + "re:x"});
}

namespace {

// The second method's switch, as the settings store keeps it.
class CertificateSwitches : public SigningSwitches {
public:
    bool signTrans = true;
    bool MessageProSigningOn() const override { return false; }
    bool SignTransOn() const override { return signTrans; }
    void SwitchSignTransOff() override { signTrans = false; }
};
// "Signs" the first `good` texts it is given (the signature is the signed
// text itself, so that what went out can be read back), then fails.
class CountingSigner : public CertificateSigner {
public:
    int good = 0;
    int calls = 0;
    int Sign(std::string_view data, std::string& der) override
    {
        if (++calls > good) return 166;
        der.assign(data);
        return 0;
    }
};

std::string SignedOrder(int number, const std::string& text)
{
    std::string data = std::to_string(number);
    data = std::string(6 - data.size(), '0') + data + "ORDER" + std::string(19, ' ') + text;
    return "ob" + std::string(kSignedPrefix) + EncodeBase64(data);
}

}  // namespace

// The transactions of one order go together or not at all. The second's
// signing fails: none goes (the first, signed, neither), the third is not
// signed (the failure switched signing off) nor sent unsigned, and only the
// failed signing has a journal line: the others went nowhere, which is no
// unknown state. Signed again, all three go, in order, with nothing between.
// Without a connection none goes and none is signed.
TEST(PendingCommands, OrdersSentTogetherGoAllOrNone)
{
    SignedSends<CertificateSwitches, CountingSigner> f;
    f.certificates.good = 1;
    ASSERT_TRUE(f.peer.Start());
    {
        Session s(&f.signing);
        ASSERT_TRUE(s.link->Connect("127.0.0.1", f.peer.Port(), 10s));
        std::vector<std::shared_ptr<RecordingCmd>> orders;
        for (const char* text : {"T1", "T2", "T3"})
            orders.push_back(Cmd(netcmd::kOrder, {"B", "ORDER", text}));
        EXPECT_EQ(s.pending->SendTogether({orders.begin(), orders.end()}), CPendingCommands::SendResult::SigningFailed);
        for (const auto& order : orders) {
            EXPECT_EQ(order->Answers(), std::vector<std::string>{"<none>"});
            EXPECT_EQ(order->GetOwner(), nullptr);
        }
        EXPECT_TRUE(orders[0]->WasNotSent());
        EXPECT_TRUE(orders[1]->IsSigningRefused());
        EXPECT_TRUE(orders[2]->WasNotSent());
        EXPECT_EQ(f.certificates.calls, 2);
        EXPECT_EQ(f.number.Current(), 2);
        EXPECT_EQ(f.signingSide.journal.Records(),
                  (std::vector<std::pair<int, std::string>>{{2, W("Ошибка при подписывании. Подписывание отключено!")},
                                                            {1, OrderNotSentJournalText("T2")}}));
        EXPECT_TRUE(s.services.journal.Records().empty()) << "a line of a state not known";
        EXPECT_EQ(s.services.settings.boosts, 0);

        f.switches.signTrans = true;
        f.certificates.good = 100;
        orders.clear();
        for (const char* text : {"T4", "T5", "T6"})
            orders.push_back(Cmd(netcmd::kOrder, {"B", "ORDER", text}));
        EXPECT_EQ(s.pending->SendTogether({orders.begin(), orders.end()}), CPendingCommands::SendResult::Queued);
        ASSERT_TRUE(WaitFor([&] { return s.pending->Count() == 0; }));
        EXPECT_EQ(f.received.Get(),
                  (std::vector<std::string>{SignedOrder(3, "T4"), SignedOrder(4, "T5"), SignedOrder(5, "T6")}));
        for (const auto& order : orders)
            EXPECT_FALSE(order->WasNotSent());
    }

    Session unconnected(&f.signing);
    const int calls = f.certificates.calls;
    std::vector<std::shared_ptr<CNetCmd>> orders{Cmd(netcmd::kOrder, {"B", "ORDER", "T7"}),
                                                 Cmd(netcmd::kOrder, {"B", "ORDER", "T8"})};
    EXPECT_EQ(unconnected.pending->SendTogether(orders), CPendingCommands::SendResult::NotConnected);
    EXPECT_EQ(f.certificates.calls, calls);
    for (const auto& order : orders)
        EXPECT_TRUE(order->WasNotSent());
    EXPECT_TRUE(unconnected.services.journal.Records().empty());
}

// The transactions of one order sent for the connection whose session the
// send checked: once that connection has ended and another is up, none of
// them goes out on the new one, none is signed, and each is completed at
// once, not sent. For the connection up, they go.
TEST(PendingCommands, OrdersSentTogetherForAConnectionThatEndedGoNotOutOnTheNextOne)
{
    SignedSends<CertificateSwitches, CountingSigner> f;
    f.certificates.good = 100;
    ASSERT_TRUE(f.peer.Start());
    Session s(&f.signing);
    ASSERT_TRUE(s.link->Connect("127.0.0.1", f.peer.Port(), 10s));
    const std::uint64_t checked = s.link->GetGeneration();
    s.pending->FailThrough(s.link->Disconnect());
    ASSERT_TRUE(s.link->Connect("127.0.0.1", f.peer.Port(), 10s));
    ASSERT_NE(s.link->GetGeneration(), checked);

    std::vector<std::shared_ptr<CNetCmd>> late{Cmd(netcmd::kOrder, {"B", "ORDER", "T1"}),
                                               Cmd(netcmd::kOrder, {"B", "ORDER", "T2"})};
    EXPECT_EQ(s.pending->SendTogether(late, checked), CPendingCommands::SendResult::NotConnected);
    EXPECT_EQ(f.certificates.calls, 0) << "an order that cannot go was signed";
    for (const auto& order : late) {
        EXPECT_TRUE(order->WasNotSent());
        EXPECT_EQ(order->GetOwner(), nullptr);
    }

    std::vector<std::shared_ptr<CNetCmd>> now{Cmd(netcmd::kOrder, {"B", "ORDER", "T3"})};
    EXPECT_EQ(s.pending->SendTogether(now, s.link->GetGeneration()), CPendingCommands::SendResult::Queued);
    ASSERT_TRUE(WaitFor([&] { return s.pending->Count() == 0; }));
    EXPECT_EQ(f.received.Get(), std::vector<std::string>{SignedOrder(1, "T3")});
}

TEST(PendingCommands, JsonRequestsGetTheirAnswerThroughTheReplySlot)
{
    LoopbackFunctionServer peer([&](int fd) {
        PeerFrameReader reader(fd);
        std::string payload;
        while (reader.Next(payload))
            SendFrame(fd, payload.rfind("j", 0) == 0 ? "j{\"ok\":1}" : "OKK");
    });
    ASSERT_TRUE(peer.Start());
    Session s;
    ASSERT_TRUE(s.link->Connect("127.0.0.1", peer.Port(), 10s));
    Json::Value request;
    request["msg"] = "system_info";
    const JsonAnswer answer = RequestJson(*s.pending, request, 10s);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ((*answer)["ok"].asInt(), 1);

    s.link->Disconnect();
    EXPECT_EQ(RequestJson(*s.pending, request, 10s), nullptr);  // completed without answer at once
}

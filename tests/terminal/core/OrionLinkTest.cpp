// The Orion link over loopback: connect outcomes and time-outs, frames both
// ways through the socket and notify threads, the idle writer, user
// disconnect against peer close, totals across connections, and the proxy.
#include "terminal/core/OrionLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <sys/socket.h>

#include "platform/net/SocketErrors.h"
#include "testing/BlockingSocket.h"
#include "testing/LoopbackServer.h"
#include "testing/ProxyDouble.h"
#include "tests/terminal/core/OrionTestPeer.h"

using namespace kestra;
using namespace kestra::testing;
using namespace std::chrono_literals;
using kestra::test::PeerFrameReader;
using kestra::test::WaitFor;
namespace net = kestra::platform::net;

namespace {

// Records every event the link hands to its notify thread.
class Recorder : public CROrionNotifyThread {
public:
    // Equality covers kind, error and generation, so a test can compare a whole event with a
    // literal. The generation numbers the connection attempts of one link, starting at 1.
    struct Event {
        std::string kind;  // "connected", "closed"
        int error = 0;
        std::uint64_t generation = 0;
        bool operator==(const Event&) const = default;
    };

    // Cleared: frames stay waiting in the notify thread's list.
    std::atomic<bool> takeFrames{true};

    // Returns a copy made under the lock, so the test thread can walk it while the notify thread
    // goes on adding events.
    std::vector<Event> Events()
    {
        std::lock_guard lock(mutex_);
        return events_;
    }
    std::vector<std::string> Payloads()
    {
        std::lock_guard lock(mutex_);
        return payloads_;
    }
    // Counts calls of OnReceived, not frames. It rises even while takeFrames is cleared, which
    // lets a test wait for frames it deliberately leaves in the list.
    int FrameEvents()
    {
        std::lock_guard lock(mutex_);
        return frameEvents_;
    }
    // Counts on the copy from Events(). Taking mutex_ here as well would deadlock, since Events()
    // locks it and std::mutex is not recursive.
    std::size_t ClosedCount()
    {
        std::size_t n = 0;
        for (const Event& e : Events())
            n += e.kind == "closed" ? 1 : 0;
        return n;
    }

protected:
    // Frames arrive still packed, so each has to be unpacked before View() gives its payload. The
    // payload is copied into a string because the frame goes away at the end of the call.
    void OnReceived() override
    {
        std::vector<ReceivedFrame> frames;
        if (takeFrames) frames = TakeFrames();
        std::lock_guard lock(mutex_);
        ++frameEvents_;
        for (ReceivedFrame& f : frames) {
            EXPECT_TRUE(f.frame->Unpack());
            payloads_.emplace_back(f.frame->View());
        }
    }
    void OnConnected(std::uint64_t generation) override
    {
        std::lock_guard lock(mutex_);
        events_.push_back({"connected", 0, generation});
    }
    void OnClosed(int error, std::uint64_t generation) override
    {
        std::lock_guard lock(mutex_);
        events_.push_back({"closed", error, generation});
    }

private:
    std::mutex mutex_;  // guards the three fields below
    std::vector<Event> events_;
    std::vector<std::string> payloads_;
    int frameEvents_ = 0;
};

// The link takes ownership of the recorder. The raw pointer is saved before the move and is valid
// only as long as the link lives.
struct LinkRig {
    Recorder* recorder;
    std::unique_ptr<CROrionLink> link;

    LinkRig()
    {
        auto r = std::make_unique<Recorder>();
        recorder = r.get();
        link = std::make_unique<CROrionLink>(std::move(r));
    }
    // Makes a fresh frame for each send, because a frame can be packed only once and sending packs
    // it.
    OrionReqPtr Frame(std::string_view payload)
    {
        auto f = CROrionReq::Create();
        f->Append(payload);
        return f;
    }
};

// Size of a payload on the wire with the default packing. Short payloads go plain, so "abc" takes
// 5 bytes: flags, a one-byte length and three characters.
std::int64_t WireSize(std::string_view payload) { return static_cast<std::int64_t>(PackOrionFrame(payload).size()); }

}  // namespace

// With a zero time-out, true means only that the attempt was started. The refusal arrives later as
// a closed event, and its generation of 1 shows that an attempt that fails takes a number too.
TEST(OrionLink, ConnectWithoutTimeoutReturnsAtOnceAndReportsTheFailureLater)
{
    LinkRig rig;
    EXPECT_TRUE(rig.link->Connect("127.0.0.1", test::RefusedPort(), 0ms));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->ClosedCount() == 1; }));
    EXPECT_EQ(rig.recorder->Events().front(), (Recorder::Event{"closed", net::WSAECONNREFUSED, 1}));
    EXPECT_EQ(rig.link->GetState(), OrionLinkState::Closed);
}

TEST(OrionLink, RefusedConnectLeavesStateClosedAndReportsTheError)
{
    LinkRig rig;
    EXPECT_FALSE(rig.link->Connect("127.0.0.1", test::RefusedPort(), 10s));
    EXPECT_EQ(rig.link->GetState(), OrionLinkState::Closed);
    EXPECT_FALSE(rig.link->IsConnected());
    // Read without waiting: by the time Connect returns false after a refusal, the closed event
    // has already been delivered.
    EXPECT_EQ(rig.recorder->Events(), (std::vector<Recorder::Event>{{"closed", net::WSAECONNREFUSED, 1}}));
}

TEST(OrionLink, DisconnectOfAnIdleLinkIsPromptAndStaysIdle)
{
    LinkRig rig;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(rig.link->Disconnect(), 0u);
    EXPECT_LT(std::chrono::steady_clock::now() - start, kOrionDisconnectWait);  // both threads acknowledged
    EXPECT_EQ(rig.link->GetState(), OrionLinkState::Idle);
    EXPECT_TRUE(rig.recorder->Events().empty());
}

TEST(OrionLink, FramesEchoBackAndTotalsAccumulateOverReconnections)
{
    LoopbackEchoPeer echo;
    ASSERT_TRUE(echo.Start());
    LinkRig rig;
    // The context belongs to the link, not to one connection, so this reference stays usable
    // across the reconnect below.
    const CROrionLinkContext& context = rig.link->GetContext();
    EXPECT_FALSE(context.GetLastSendTime());
    EXPECT_FALSE(context.GetLastReceiveTime());

    ASSERT_TRUE(rig.link->Connect("127.0.0.1", echo.Port(), 10s));
    EXPECT_EQ(rig.link->GetGeneration(), 1u);
    const std::string big(5000, 'b');  // compressed on the way
    rig.link->Send(rig.Frame("abc"));
    auto packedBig = rig.Frame(big);
    // Compression and checksum are set by hand so that the frame matches PackOrionFrame(big, true,
    // true), from which the expected byte total is computed.
    packedBig->SetCompress(true);
    packedBig->SetChecksum(true);
    rig.link->Send(packedBig);
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->Payloads().size() == 2; }));
    EXPECT_EQ(rig.recorder->Payloads(), (std::vector<std::string>{"abc", big}));
    const std::int64_t firstRound = WireSize("abc") + static_cast<std::int64_t>(PackOrionFrame(big, true, true).size());
    // The peer echoes the same bytes, so received and sent totals must both equal firstRound.
    // Payloads having arrived is not taken as proof that the total is up to date, so the total is
    // waited for separately.
    ASSERT_TRUE(WaitFor([&] { return context.GetBytesReceived() == firstRound; }));
    EXPECT_EQ(context.GetBytesSent(), firstRound);
    ASSERT_TRUE(context.GetLastSendTime());
    ASSERT_TRUE(context.GetLastReceiveTime());

    // Connecting again drops the old connection without a closed event.
    ASSERT_TRUE(rig.link->Connect("127.0.0.1", echo.Port(), 10s));
    EXPECT_EQ(rig.link->GetGeneration(), 2u);
    rig.link->Send(rig.Frame("x"));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->Payloads().size() == 3; }));
    // The total goes on from firstRound instead of restarting at 0 with the second connection.
    ASSERT_TRUE(WaitFor([&] { return context.GetBytesReceived() == firstRound + WireSize("x"); }));
    EXPECT_EQ(context.GetBytesSent(), firstRound + WireSize("x"));
    EXPECT_EQ(rig.recorder->Events(), (std::vector<Recorder::Event>{{"connected", 0, 1}, {"connected", 0, 2}}));
}

// A frame that does not pack is refused, not put on the wire: here one that
// was sent already.
TEST(OrionLink, AFrameThatDoesNotPackIsRefused)
{
    LoopbackEchoPeer echo;
    ASSERT_TRUE(echo.Start());
    LinkRig rig;
    ASSERT_TRUE(rig.link->Connect("127.0.0.1", echo.Port(), 10s));
    auto frame = rig.Frame("once");
    // The first send packs the frame. Packing works once only, so both later attempts with the
    // same frame fail, and the callback that would report a queued frame is not called.
    ASSERT_TRUE(rig.link->Send(frame));
    EXPECT_FALSE(rig.link->Send(frame));
    bool called = false;
    EXPECT_FALSE(rig.link->SendIfConnected(frame, [&](std::uint64_t) { called = true; }));
    EXPECT_FALSE(called);
    ASSERT_TRUE(rig.link->Send(rig.Frame("next")));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->Payloads().size() == 2; }));
    // With "next" directly behind "once", a second copy of the refused frame would have shown up
    // between them.
    EXPECT_EQ(rig.recorder->Payloads(), (std::vector<std::string>{"once", "next"}));
}

TEST(OrionLink, IdleWriterWakesWhenAFrameIsQueued)
{
    LoopbackEchoPeer echo;
    ASSERT_TRUE(echo.Start());
    LinkRig rig;
    ASSERT_TRUE(rig.link->Connect("127.0.0.1", echo.Port(), 10s));
    // The connection's first write notification finds nothing to send.
    ASSERT_TRUE(WaitFor([&] { return rig.link->GetContext().IsWriterIdle(); }));
    // The writer has to be idle before this send. Otherwise the connection's first write
    // notification could pick the frame up, and the wake-up would go untested. Sending from
    // another thread also shows that the caller need not be the thread that connected.
    std::thread sender([&] { rig.link->Send(rig.Frame("wake")); });
    sender.join();
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->Payloads().size() == 1; }));
    EXPECT_EQ(rig.recorder->Payloads().front(), "wake");
    // The writer must go back to idle after the frame, or a later send would not find it waiting
    // to be woken.
    ASSERT_TRUE(WaitFor([&] { return rig.link->GetContext().IsWriterIdle(); }));
}

// Send does not need a connection: the frame is queued and counted. Disconnect empties the queue
// even though no connection was ever made.
TEST(OrionLink, FrameQueuedWhileDisconnectedWaitsForTheNextDisconnect)
{
    LinkRig rig;
    rig.link->Send(rig.Frame("early"));
    EXPECT_EQ(rig.link->GetContext().GetSendQueueLength(), 1u);
    rig.link->Disconnect();
    EXPECT_EQ(rig.link->GetContext().GetSendQueueLength(), 0u);
}

TEST(OrionLink, UserDisconnectDropsPendingSendsAndWaitingFramesWithoutClosedEvent)
{
    // The peer sends two frames and never reads: the client's writer stalls
    // behind a big frame with more frames queued.
    std::atomic<bool> release{false};
    // The peer holds the connection open until release is set; hanging up earlier would end the
    // connection from its side. The flag is declared before the server, so it outlives the
    // function that reads it.
    LoopbackFunctionServer peer([&](int fd) {
        // A small receive buffer limits how much the kernel takes in for a peer that does not
        // read, so the client's big frame gets stuck.
        const int small = 4096;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        SendAll(fd, PackOrionFrame("one") + PackOrionFrame("two"));
        WaitFor([&] { return release.load(); });
    });
    ASSERT_TRUE(peer.Start());
    LinkRig rig;
    rig.recorder->takeFrames = false;
    ASSERT_TRUE(rig.link->Connect("127.0.0.1", peer.Port(), 10s));
    // Both frames must be in the notify thread's list before the disconnect, or the check that
    // they were dropped would prove nothing.
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->FrameEvents() == 2; }));

    // At 9,000,000 bytes the frame is under the 10,000,000-byte frame limit but too big to
    // disappear into the socket buffers.
    auto huge = CROrionReq::Create();
    huge->Append(std::string(9'000'000, 'h'));
    rig.link->Send(huge);
    for (int i = 0; i < 3; ++i)
        rig.link->Send(rig.Frame("queued"));
    // A queue length of 3 means that the writer has already taken the big frame and the three
    // small ones wait behind it.
    ASSERT_TRUE(WaitFor([&] { return rig.link->GetContext().GetSendQueueLength() == 3; }));
    const std::int64_t sentBefore = rig.link->GetContext().GetBytesSent();

    EXPECT_EQ(rig.link->Disconnect(), 1u);
    EXPECT_EQ(rig.link->GetState(), OrionLinkState::Idle);
    EXPECT_EQ(rig.link->GetContext().GetSendQueueLength(), 0u);
    EXPECT_TRUE(rig.recorder->TakeFrames().empty());  // deleted, never handed on
    release = true;
    // Fewer bytes had been sent than the big frame holds, so the disconnect really did cut it off
    // midway.
    EXPECT_LT(sentBefore, static_cast<std::int64_t>(huge->GetCount()));
    EXPECT_EQ(rig.recorder->Events(), (std::vector<Recorder::Event>{{"connected", 0, 1}}));
}

TEST(OrionLink, PeerCloseEndsTheConnectionWithAClosedEventAfterItsFrames)
{
    // The peer answers the client's first frame and hangs up.
    LoopbackFunctionServer peer([&](int fd) {
        std::string payload;
        if (PeerFrameReader(fd).Next(payload)) SendAll(fd, PackOrionFrame("last words"));
    });
    ASSERT_TRUE(peer.Start());
    LinkRig rig;
    ASSERT_TRUE(rig.link->Connect("127.0.0.1", peer.Port(), 10s));
    rig.link->Send(rig.Frame("bye"));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->ClosedCount() >= 1; }));
    EXPECT_EQ(rig.link->GetState(), OrionLinkState::Closed);
    // Checked straight after the closed event without another wait, so the frame has to be handed
    // over before the closing is reported.
    EXPECT_EQ(rig.recorder->Payloads(), std::vector<std::string>{"last words"});
    for (const Recorder::Event& e : rig.recorder->Events())
        EXPECT_EQ(e.generation, 1u);
}

// A peer that ends its stream is let go at once: the link closes its end as
// soon as it sees the end, not with the next connect (a server that drops
// the session would otherwise find the connection half-open meanwhile).
TEST(OrionLink, APeerThatEndsItsStreamIsLetGoAtOnce)
{
    // Set on the server's thread and polled by the test, hence atomic.
    std::atomic<bool> letGo{false};
    LoopbackFunctionServer peer([&](int fd) {
        std::string payload;
        if (!PeerFrameReader(fd).Next(payload)) return;
        ::shutdown(fd, SHUT_WR);
        // Only the peer's sending side is shut down, so it can still watch the client. A recv
        // result of 0 is the client closing its end; an error or a stray byte would leave letGo
        // unset.
        char byte = 0;
        if (::recv(fd, &byte, 1, 0) == 0) letGo = true;
    });
    ASSERT_TRUE(peer.Start());
    LinkRig rig;
    ASSERT_TRUE(rig.link->Connect("127.0.0.1", peer.Port(), 10s));
    rig.link->Send(rig.Frame("bye"));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->ClosedCount() >= 1; }));
    EXPECT_TRUE(WaitFor([&] { return letGo.load(); }));
}

TEST(OrionLink, FrameOverTheLimitClosesWithCodeOne)
{
    LoopbackFunctionServer peer([&](int fd) {
        std::string payload;
        // Only the five header bytes are sent: flags 0x03 for a four-byte length, then the length
        // low byte first. The refusal therefore rests on the announced length alone. The explicit
        // size of 5 keeps the final zero byte, at which a plain literal would end.
        if (PeerFrameReader(fd).Next(payload))
            SendAll(fd, std::string("\x03\x81\x96\x98\x00", 5));  // length 10,000,001
        // Reading on keeps the peer from hanging up first, so the closed event comes from the
        // link's own refusal.
        RecvAll(fd);
    });
    ASSERT_TRUE(peer.Start());
    LinkRig rig;
    ASSERT_TRUE(rig.link->Connect("127.0.0.1", peer.Port(), 10s));
    rig.link->Send(rig.Frame("go"));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->ClosedCount() >= 1; }));
    // Index 0 is the connected event, since the connection was good until the oversized header
    // arrived.
    EXPECT_EQ(rig.recorder->Events().at(1), (Recorder::Event{"closed", CROrionSocket::kFrameTooLarge, 1}));
}

TEST(OrionLink, ConnectsThroughTheProxyLayer)
{
    LoopbackEchoPeer echo;
    ASSERT_TRUE(echo.Start());
    ProxyDouble proxy(ProxyKind::Socks5);
    ASSERT_TRUE(proxy.Start());
    LinkRig rig;
    // The proxy has to be set before Connect. The echo alone would not prove that it was used,
    // which is why the handshakes are counted below.
    rig.link->GetProxyLayer().SetProxy(kestra::ProxyType::Socks5, "127.0.0.1", proxy.Port());
    ASSERT_TRUE(rig.link->Connect("127.0.0.1", echo.Port(), 10s));
    rig.link->Send(rig.Frame("via proxy"));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->Payloads().size() == 1; }));
    EXPECT_EQ(rig.recorder->Payloads().front(), "via proxy");
    EXPECT_EQ(proxy.Handshakes().size(), 1u);
}

TEST(OrionLink, AConnectStillPendingWhenItsTimeRunsOutReturnsFalseAndGoesOnInTheBackground)
{
    LoopbackEchoPeer echo;
    ASSERT_TRUE(echo.Start());
    // A proxy that hangs in the handshake.
    LoopbackFunctionServer proxy(Swallow);
    ASSERT_TRUE(proxy.Start());
    LinkRig rig;
    rig.link->GetProxyLayer().SetProxy(kestra::ProxyType::Socks5, "127.0.0.1", proxy.Port());
    // False here means not connected within 200 ms, not failed. The attempt is not cancelled, so
    // the caller can still get a connected or closed event for it.
    EXPECT_FALSE(rig.link->Connect("127.0.0.1", echo.Port(), 200ms));
    // Nothing ended the attempt: the link is still connecting.
    EXPECT_EQ(rig.link->GetState(), OrionLinkState::Connecting);
    EXPECT_FALSE(rig.link->IsConnected());
    EXPECT_EQ(rig.recorder->ClosedCount(), 0);
    // The proxy hangs up: the attempt ends as a closed connection.
    proxy.Stop();
    // The background attempt ends in the same way as a refused one: one closed event and the
    // Closed state.
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->ClosedCount() == 1; }));
    EXPECT_EQ(rig.link->GetState(), OrionLinkState::Closed);
}

// The frame is refused both before the first connection and after a disconnect, and is not kept
// for later. The callback runs only for the frame that was queued and receives that connection's
// generation, so one entry of 1 is expected.
TEST(OrionLink, SendIfConnectedQueuesOnlyOnALiveConnection)
{
    LoopbackEchoPeer echo;
    ASSERT_TRUE(echo.Start());
    LinkRig rig;
    std::vector<std::uint64_t> generations;
    const auto note = [&](std::uint64_t g) { generations.push_back(g); };
    EXPECT_FALSE(rig.link->SendIfConnected(rig.Frame("no"), note));
    ASSERT_TRUE(rig.link->Connect("127.0.0.1", echo.Port(), 10s));
    EXPECT_TRUE(rig.link->SendIfConnected(rig.Frame("yes"), note));
    ASSERT_TRUE(WaitFor([&] { return rig.recorder->Payloads().size() == 1; }));
    rig.link->Disconnect();
    EXPECT_FALSE(rig.link->SendIfConnected(rig.Frame("no"), note));
    EXPECT_EQ(generations, std::vector<std::uint64_t>{1});
    EXPECT_EQ(rig.recorder->Payloads(), std::vector<std::string>{"yes"});
}

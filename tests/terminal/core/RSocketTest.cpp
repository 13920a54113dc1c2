/*
 * Runs sockets and their layers over real loopback connections and over notifications posted by
 * hand. Creating a socket ties it to the reactor of its thread, and the handlers are called while
 * that reactor runs. A test therefore starts an operation, pumps until a condition holds and
 * compares the log of handler calls. Several tests pump once more first, so that an unwanted event
 * would show. Error numbers are the Winsock ones, although the helpers call POSIX functions
 * directly.
 */
#include "terminal/core/RSocket.h"

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/ThreadMessageLoop.h"
#include "terminal/core/SocketLayer.h"

using namespace kestra;
using namespace kestra::platform::net;
using namespace std::chrono_literals;
using LayerState = CRSocketLayer::LayerState;

namespace {

using Log = std::vector<std::string>;

// A socket that writes every handler call into a shared log.
class RecSocket : public CRSocket {
public:
    RecSocket(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    ~RecSocket() override = default;

    void OnConnect(int error) override { Note("connect", error); }
    void OnSend(int error) override { Note("send", error); }
    void OnAccept(int error) override
    {
        Note("accept", error);
        if (onAccept) onAccept();
    }
    void OnClose(int error) override { Note("close", error); }
    void OnReceive(int error) override
    {
        Note("receive", error);
        if (!readOnReceive) return;
        char buffer[256];
        const int n = Receive(buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
    }
    int OnLayerCallback(CRSocketLayer*, int type, std::intptr_t value1, std::intptr_t value2) override
    {
        if (type == CRSocketLayer::kCallbackStateChange)
            states.emplace_back(static_cast<int>(value1), static_cast<int>(value2));
        return 0;
    }

    bool Has(const std::string& what) const
    {
        // Compares whole lines, so the error number counts too: "send 0" does not match a send
        // event with an error.
        for (const auto& line : log_)
            if (line == name_ + " " + what) return true;
        return false;
    }

    std::string received;
    bool readOnReceive = true;
    std::function<void()> onAccept;
    std::vector<std::pair<int, int>> states;

private:
    void Note(const char* what, int error) { log_.push_back(name_ + " " + what + " " + std::to_string(error)); }
    std::string name_;
    Log& log_;
};

// A layer that passes everything through and notes what reaches it.
class PassLayer : public CRSocketLayer {
public:
    explicit PassLayer(Log* log = nullptr) : log_(log) {}
    void OnReceive(int error) override
    {
        if (log_) log_->push_back("layer receive " + std::to_string(error));
        if (handOnLater) {
            // Takes the data itself and tells the socket later, as a
            // protocol layer does.
            char buffer[256];
            const int n = Receive(buffer, sizeof buffer, 0);
            if (n > 0) held.append(buffer, static_cast<std::size_t>(n));
            // The bytes are already in held, so the socket may find nothing left to read when this
            // event reaches it; RecSocket appends only if n is above 0.
            TriggerEvent(FD_READ, 0, true);
            return;
        }
        CRSocketLayer::OnReceive(error);
    }
    bool handOnLater = false;
    std::string held;

private:
    Log* log_;
};

template <class F>
bool PumpSocketUntil(F done)
{
    // Bounds a test whose event never comes. The condition is checked before the clock, so a
    // result from the last pass still counts.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        SocketReactor::RunOnThisThread(50ms);
    }
    return true;
}

unsigned LocalPort(int handle)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(handle, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

// A loopback port nobody listens on.
unsigned ClosedPort()
{
    // Bound to port 0, the socket gets a free port from the system; it never listens, so a connect
    // to that port is refused.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    const unsigned port = LocalPort(s);
    ::close(s);
    return port;
}

bool WaitReadable(int handle)
{
    // Waits in poll() and not in the reactor, so the data has arrived while its notification is
    // still undelivered.
    pollfd p{handle, POLLIN, 0};
    return ::poll(&p, 1, 10000) == 1;
}

// A listening socket that accepts one connection into `server`.
struct Listener {
    Log& log;
    RecSocket socket{"listener", log};
    RecSocket server{"server", log};
    unsigned port = 0;
    bool accepted = false;

    explicit Listener(Log& l) : log(l)
    {
        // Accepts from inside the accept event, so accepted turns true during pumping. The lambda
        // keeps this, so a Listener must stay where it was built.
        socket.onAccept = [this] { accepted = socket.Accept(server); };
        EXPECT_TRUE(socket.Create(0, SOCK_STREAM, FD_ALL_EVENTS, "127.0.0.1"));
        EXPECT_TRUE(socket.Listen());
        port = LocalPort(socket.GetSocketHandle());
    }
};

// A client with a pass-through layer and a listener to connect to.
struct LayeredClient {
    // The client gets a log of its own, because lines from the listener and server could fall
    // anywhere between its calls; clientLog can then be compared as an exact sequence.
    Log log;
    Listener listener{log};
    Log clientLog;
    RecSocket client{"client", clientLog};
    PassLayer layer;
    LayeredClient() { client.AddLayer(&layer); }
};

}  // namespace

TEST(RSocket, LoopbackConversationThroughALayerInTheSystemsOrder)
{
    LayeredClient fixture;
    // The names bind by position and must follow the member order of LayeredClient.
    auto& [log, listener, clientLog, client, layer] = fixture;
    EXPECT_EQ(layer.GetOwner(), &client);

    ASSERT_TRUE(client.Create());
    EXPECT_EQ(layer.GetLayerState(), LayerState::Unconnected);
    EXPECT_FALSE(client.Create());
    EXPECT_EQ(LastSocketError(), WSAEALREADY);
    char byte = 0;
    EXPECT_EQ(client.Send("x", 1), SOCKET_ERROR);
    EXPECT_EQ(LastSocketError(), WSAENOTCONN);

    // False with WSAEWOULDBLOCK means under way, not failed; the result comes later through
    // OnConnect.
    EXPECT_FALSE(client.Connect("127.0.0.1", listener.port));
    EXPECT_EQ(LastSocketError(), WSAEWOULDBLOCK);
    EXPECT_EQ(layer.GetLayerState(), LayerState::Connecting);

    // Waits for both ends, since the client can be connected before the listener has accepted, and
    // server cannot send until then.
    ASSERT_TRUE(PumpSocketUntil([&] { return listener.accepted && client.Has("send 0"); }));
    EXPECT_EQ(layer.GetLayerState(), LayerState::Connected);
    sockaddr_in peer{};
    socklen_t peerLen = sizeof peer;
    ASSERT_TRUE(client.GetPeerName(reinterpret_cast<sockaddr*>(&peer), &peerLen));
    EXPECT_EQ(ntohs(peer.sin_port), listener.port);

    ASSERT_EQ(listener.server.Send("ping", 4), 4);
    ASSERT_TRUE(PumpSocketUntil([&] { return client.received == "ping"; }));
    ASSERT_EQ(client.Send("pong", 4), 4);
    ASSERT_TRUE(PumpSocketUntil([&] { return listener.server.received == "pong"; }));

    listener.server.Close();
    ASSERT_TRUE(PumpSocketUntil([&] { return client.Has("close 0"); }));
    EXPECT_EQ(client.Receive(&byte, 1), 0) << "end of stream";

    // There is one receive, for "ping", and none for the end of the stream, which shows up as the
    // close event.
    EXPECT_EQ(clientLog, (Log{"client connect 0", "client send 0", "client receive 0", "client close 0"}));
    EXPECT_EQ(layer.GetLayerState(), LayerState::Closed);

    client.Close();
    EXPECT_EQ(client.GetSocketHandle(), INVALID_SOCKET);
    EXPECT_EQ(layer.GetOwner(), &client) << "layers stay attached after Close";
    // Each pair is new state, old state, so each second number repeats the first of the pair
    // before: Unconnected, Connecting, Connected, Closed and, after Close(), NoSocket.
    EXPECT_EQ(client.states, (std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {4, 2}, {5, 4}, {0, 5}}));
}

TEST(RSocket, RefusedConnectReportsTheErrorThroughTheConnectEvent)
{
    for (const bool withLayer : {false, true}) {
        SCOPED_TRACE(withLayer ? "with a layer" : "without layers");
        Log log;
        RecSocket client("client", log);
        PassLayer layer;
        if (withLayer) client.AddLayer(&layer);
        ASSERT_TRUE(client.Create());
        EXPECT_FALSE(client.Connect("127.0.0.1", ClosedPort()));
        EXPECT_EQ(LastSocketError(), WSAEWOULDBLOCK);
        ASSERT_TRUE(PumpSocketUntil([&] { return !log.empty(); }));
        // One more pass without waiting, so that a send or close event after the failed connect
        // would be in the log. The 10061 expected there is WSAECONNREFUSED.
        SocketReactor::RunOnThisThread(0ms);
        EXPECT_EQ(log, Log{"client connect 10061"});
        if (withLayer) {
            EXPECT_EQ(layer.GetLayerState(), LayerState::Aborted);
            EXPECT_EQ(layer.GetCriticalError(), WSAECONNREFUSED);
        }
    }
}

TEST(RSocket, UnresolvableHostFailsWithInvalidArgument)
{
    Log log;
    RecSocket client("client", log);
    ASSERT_TRUE(client.Create());
    // The .invalid domain is reserved and does not resolve. The failure comes back from Connect()
    // itself, not through an event.
    EXPECT_FALSE(client.Connect("no-such-host.invalid", 80));
    EXPECT_EQ(LastSocketError(), WSAEINVAL);
}

TEST(RSocket, StaleNotificationForAClosedHandleIsIgnored)
{
    Log log;
    RecSocket socket("s", log);
    ASSERT_TRUE(socket.Create());
    const int oldHandle = socket.GetSocketHandle();
    // The first value names the handle the notification is meant for, which lets a late one be
    // told apart once the socket has a new handle.
    ASSERT_TRUE(socket.PostNotification(static_cast<std::uintptr_t>(oldHandle), MakeSelectReply(FD_READ, 0)));
    socket.Close();
    // Keep the old number taken so the new socket gets another one.
    const int placeholder = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    // open() hands out the lowest free descriptor, here the one just closed. Without the
    // placeholder the new socket could get the same number and the old notification would look
    // current.
    ASSERT_EQ(placeholder, oldHandle);
    ASSERT_TRUE(socket.Create());
    const int newHandle = socket.GetSocketHandle();
    ASSERT_NE(newHandle, oldHandle);
    // The outdated notification is posted ahead of the current one; if it were delivered, "receive
    // 0" would stand before "send 0".
    socket.PostNotification(static_cast<std::uintptr_t>(oldHandle), MakeSelectReply(FD_READ, 0));
    socket.PostNotification(static_cast<std::uintptr_t>(newHandle), MakeSelectReply(FD_WRITE, 0));
    ASSERT_TRUE(PumpSocketUntil([&] { return !log.empty(); }));
    SocketReactor::RunOnThisThread(0ms);
    EXPECT_EQ(log, Log{"s send 0"});
    ::close(placeholder);
}

TEST(RSocket, LayerEventsForTheSocketNeedTheEventInItsMaskSystemEventsDoNot)
{
    struct Case {
        bool fromLayer;
        unsigned mask;
        bool delivered;
    };
    // A layer's FD_READ arrives only if the mask contains it, as rows one and two show; the
    // system's arrives in row three although the mask lacks it.
    const Case cases[] = {
        {true, FD_READ | FD_CLOSE, true},
        {true, FD_CONNECT | FD_CLOSE, false},
        {false, FD_CONNECT | FD_CLOSE, true},
    };
    for (const Case& c : cases) {
        Log log;
        RecSocket socket("s", log);
        ASSERT_TRUE(socket.Create(0, SOCK_STREAM, c.mask));
        // 0 with FD_LAYER_EVENT marks the event as a layer's, the socket handle as the system's.
        const std::uintptr_t wparam = c.fromLayer ? 0 : static_cast<std::uintptr_t>(socket.GetSocketHandle());
        const unsigned event = c.fromLayer ? (FD_READ | FD_LAYER_EVENT) : FD_READ;
        socket.readOnReceive = false;
        socket.PostNotification(wparam, MakeSelectReply(event, 0));
        // The close serves as an end mark: once it is logged, the read posted before it has been
        // delivered or dropped, so a missing "receive 0" is final.
        socket.PostNotification(static_cast<std::uintptr_t>(socket.GetSocketHandle()), MakeSelectReply(FD_CLOSE, 0));
        ASSERT_TRUE(PumpSocketUntil([&] { return socket.Has("close 0"); }));
        EXPECT_EQ(socket.Has("receive 0"), c.delivered) << c.fromLayer << " " << c.mask;
    }
}

TEST(RSocket, CriticalErrorLatchHoldsUntilClose)
{
    LayeredClient fixture;
    auto& [log, listener, clientLog, client, layer] = fixture;
    ASSERT_TRUE(client.Create());
    client.Connect("127.0.0.1", listener.port);
    ASSERT_TRUE(PumpSocketUntil([&] { return client.Has("send 0"); }));
    clientLog.clear();

    const auto handle = static_cast<std::uintptr_t>(client.GetSocketHandle());
    // The error in the first notification is passed on once and then held; the three after it
    // carry no error but are dropped all the same. Send() below fails with the held error too.
    client.PostNotification(handle, MakeSelectReply(FD_READ, WSAECONNRESET));
    client.PostNotification(handle, MakeSelectReply(FD_READ, 0));
    client.PostNotification(handle, MakeSelectReply(FD_CLOSE, 0));
    client.PostNotification(handle, MakeSelectReply(FD_WRITE, 0));
    SocketReactor::RunOnThisThread(0ms);
    SocketReactor::RunOnThisThread(0ms);
    EXPECT_EQ(clientLog, Log{"client receive 10054"});
    EXPECT_EQ(layer.GetLayerState(), LayerState::Aborted);
    EXPECT_EQ(layer.GetCriticalError(), WSAECONNRESET);
    EXPECT_EQ(client.Send("x", 1), SOCKET_ERROR);
    EXPECT_EQ(LastSocketError(), WSAECONNRESET);

    client.Close();
    // Close() resets the latch but leaves the layer attached, so the next connection runs through
    // it again. clientLog was emptied earlier, so "connect 0" can only come from that one.
    EXPECT_EQ(layer.GetCriticalError(), 0);
    EXPECT_EQ(layer.GetLayerState(), LayerState::NoSocket);
    listener.accepted = false;
    ASSERT_TRUE(client.Create());
    client.Connect("127.0.0.1", listener.port);
    ASSERT_TRUE(PumpSocketUntil([&] { return client.Has("connect 0"); })) << "events flow again after Close";
}

TEST(RSocket, LayerTriggeredEventArrivesAfterPendingNetworkEvents)
{
    Log log;
    Listener first(log);
    Listener second(log);
    Log order;
    RecSocket a("a", order);
    RecSocket b("b", order);
    PassLayer layer(&order);
    layer.handOnLater = true;
    a.AddLayer(&layer);
    ASSERT_TRUE(a.Create());
    ASSERT_TRUE(b.Create());
    ASSERT_LT(a.GetSlot(), b.GetSlot());
    a.Connect("127.0.0.1", first.port);
    b.Connect("127.0.0.1", second.port);
    ASSERT_TRUE(
        PumpSocketUntil([&] { return a.Has("send 0") && b.Has("send 0") && first.accepted && second.accepted; }));
    order.clear();

    // Both sockets have data before the reactor looks: their two read
    // notifications are pending together.
    ASSERT_EQ(first.server.Send("A", 1), 1);
    ASSERT_EQ(second.server.Send("B", 1), 1);
    ASSERT_TRUE(WaitReadable(a.GetSocketHandle()));
    ASSERT_TRUE(WaitReadable(b.GetSocketHandle()));
    ASSERT_TRUE(PumpSocketUntil([&] { return order.size() >= 3; }));
    // The layer takes "A" and triggers its event, but the notification for b is already pending
    // and goes first. Delivered at once, the event would put a before b.
    EXPECT_EQ(order, (Log{"layer receive 0", "b receive 0", "a receive 0"}));
    EXPECT_EQ(layer.held, "A");
    EXPECT_EQ(b.received, "B");
}

TEST(RSocket, ANotificationPostedFromAnotherThreadArrivesAsFromTheNetwork)
{
    Log log;
    Listener listener(log);
    Log clientLog;
    RecSocket client("client", clientLog);
    ASSERT_TRUE(client.Create());
    client.Connect("127.0.0.1", listener.port);
    ASSERT_TRUE(PumpSocketUntil([&] { return client.Has("send 0"); }));
    clientLog.clear();
    // Joined before pumping, so the post is complete and the two threads do not use client at the
    // same time. OnSend then runs on this thread, which pumps.
    std::thread requester([&] {
        client.PostNotification(static_cast<std::uintptr_t>(client.GetSocketHandle()), MakeSelectReply(FD_WRITE, 0));
    });
    requester.join();
    ASSERT_TRUE(PumpSocketUntil([&] { return !clientLog.empty(); }));
    EXPECT_EQ(clientLog, Log{"client send 0"});
}

TEST(RSocket, FirstSocketOfAThreadCreatesItsReactorAndTheLastDestroysIt)
{
    // A new thread starts without a reactor, whatever earlier tests did on the main one. A failing
    // ASSERT leaves just the lambda, so join() still runs.
    std::thread([] {
        Log log;
        EXPECT_EQ(SocketReactor::ForThisThread(), nullptr);
        auto first = std::make_unique<RecSocket>("1", log);
        auto second = std::make_unique<RecSocket>("2", log);
        EXPECT_EQ(SocketReactor::ForThisThread(), nullptr) << "a socket object alone takes nothing";
        ASSERT_TRUE(first->Create());
        SocketReactor* reactor = SocketReactor::ForThisThread();
        ASSERT_NE(reactor, nullptr);
        ASSERT_TRUE(second->Create());
        EXPECT_EQ(SocketReactor::ForThisThread(), reactor);
        EXPECT_EQ(second->GetSlot(), first->GetSlot() + 1);
        // The reactor is still in use by second, so it must survive this.
        first.reset();
        EXPECT_EQ(SocketReactor::ForThisThread(), reactor);
        second.reset();
        EXPECT_EQ(SocketReactor::ForThisThread(), nullptr);
    }).join();
}

TEST(RSocket, CreateFailsWhenTheThreadsTableIsFull)
{
    std::thread([] {
        struct NullSink : SocketNotifySink {
            void OnSocketNotification(std::uintptr_t, std::intptr_t) override {}
        } sink;
        // The test holds the reactor itself, so the table can be filled before a CRSocket exists.
        // One sink may take many slots; a negative result means full.
        SocketReactor& reactor = SocketReactor::AcquireForThisThread();
        while (reactor.AddSocket(&sink) >= 0) {}
        Log log;
        RecSocket socket("s", log);
        EXPECT_FALSE(socket.Create());
        EXPECT_EQ(LastSocketError(), WSANOTINITIALISED);
        EXPECT_EQ(socket.GetSocketHandle(), INVALID_SOCKET);
        // Frees one slot, which the retry then gets; it also shows that a failed Create() leaves
        // the socket usable.
        reactor.RemoveSocket(0);
        EXPECT_TRUE(socket.Create());
        EXPECT_EQ(socket.GetSlot(), 0);
        socket.Close();
        SocketReactor::ReleaseForThisThread();
    }).join();
}

TEST(RSocket, AThreadMessageLoopServesTheThreadsSocketsWhileItWaits)
{
    // The listener is a plain socket: the system completes the handshake.
    const int listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listening, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(listening, 1), 0);
    const unsigned port = LocalPort(listening);

    struct Connecting : CRSocket {
        platform::ThreadMessageLoop* loop = nullptr;
        int result = -1;
        void OnConnect(int error) override
        {
            // Runs inside loop.Run(), which proves that the waiting loop serves sockets; Quit(1)
            // then ends it with a code unlike the initial -1.
            result = error;
            loop->Quit(1);
        }
    };
    std::atomic<int> result{-1};
    std::atomic<int> exitCode{-1};
    std::atomic<platform::ThreadMessageLoop*> started{nullptr};
    std::thread socketThread([&] {
        platform::ThreadMessageLoop loop;
        std::unique_ptr<Connecting> socket;
        // The socket is created in the handler because its reactor belongs to the thread that
        // calls Create(), and that has to be the loop's thread.
        loop.SetHandler(platform::WM_USER + 2, [&](platform::Message&) {
            socket = std::make_unique<Connecting>();
            socket->loop = &loop;
            socket->Create();
            socket->Connect("127.0.0.1", port);
        });
        // Set after the handler, because the main thread posts as soon as it sees the pointer.
        started = &loop;
        exitCode = loop.Run();
        // -2 means the handler never ran, -1 that no connect event came, and 0 that the connect
        // succeeded.
        result = socket ? socket->result : -2;
        // Destroyed on its own thread while loop still exists; as the thread's last socket it
        // takes the reactor with it.
        socket.reset();
        EXPECT_EQ(SocketReactor::ForThisThread(), nullptr);
    });
    while (!started.load())
        std::this_thread::yield();
    platform::Message connect;
    connect.id = platform::WM_USER + 2;
    started.load()->Post(std::move(connect));
    socketThread.join();
    EXPECT_EQ(exitCode.load(), 1);
    EXPECT_EQ(result.load(), 0);
    ::close(listening);
}

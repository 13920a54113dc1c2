// The Orion socket over loopback: frames read and written through the socket
// reactor, directly and through each proxy double, and the proxy layer's
// outcomes as the socket above sees them.
#include "terminal/core/OrionSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <random>
#include <thread>

#include "platform/net/SocketErrors.h"
#include "platform/net/SocketReactor.h"
#include "terminal/core/AsyncProxySocketLayer.h"
#include "terminal/core/Base64.h"
#include "testing/ProxyDouble.h"

using namespace kestra;
using namespace kestra::testing;
using namespace std::chrono_literals;
namespace net = kestra::platform::net;

namespace {

// Records what the socket reports and hands it the frames a test has queued. It has no lock: the
// reactor runs on the test's own thread, so the callbacks and the checks take turns.
class FakeContext : public IOrionSocketContext {
public:
    void SetSocket(CROrionSocket* s) override { socket = s; }
    OrionReqPtr NewReceiveFrame() override { return CROrionReq::Create(); }
    void FrameReceived(OrionReqPtr frame, bool discard) override
    {
        (discard ? discarded : received).push_back(std::move(frame));
    }
    // Null tells the socket that nothing is left to send; a frame handed out leaves the queue and
    // comes back through FrameSent.
    OrionReqPtr NextToSend() override
    {
        if (toSend.empty()) return nullptr;
        auto f = toSend.front();
        toSend.pop_front();
        return f;
    }
    void FrameSent(OrionReqPtr frame, bool aborted) override
    {
        (aborted ? abortedFrames : sent).push_back(std::move(frame));
    }
    void AddReceived(std::size_t n) override
    {
        bytesIn += n;
        ++receiveCalls;
    }
    void AddSent(std::size_t n) override
    {
        bytesOut += n;
        ++sendCalls;
    }
    void Reset(int code) override { resets.push_back(code); }
    void OnConnected() override { connected = true; }
    void OnClosed(int e) override { closed = e; }
    void OnError(int e) override { error = e; }

    CROrionSocket* socket = nullptr;
    std::deque<OrionReqPtr> toSend;
    std::vector<OrionReqPtr> received, discarded, sent, abortedFrames;
    std::size_t bytesIn = 0, bytesOut = 0, receiveCalls = 0, sendCalls = 0;
    std::vector<int> resets;
    bool connected = false;
    // Empty until the event comes: a close with code 0 is still a value, so conditions such as
    // "closed || error" test for the event and not for its code.
    std::optional<int> closed, error;
};

// Keeps the layers' reports, which the Orion socket itself ignores.
class ReportingSocket : public CROrionSocket {
public:
    using CROrionSocket::CROrionSocket;
    // Keeps a null text as an empty string, so that reports and texts stay the same length, then
    // passes everything on to the base class, whose behaviour is unchanged.
    int OnLayerCallback(CRSocketLayer* layer, int type, std::intptr_t v1, std::intptr_t v2) override
    {
        if (type == CRSocketLayer::kCallbackLayerReport) {
            reports.push_back(static_cast<int>(v1));
            texts.push_back(v2 ? reinterpret_cast<const char*>(v2) : "");
        }
        return CROrionSocket::OnLayerCallback(layer, type, v1, v2);
    }
    std::vector<int> reports;
    std::vector<std::string> texts;
};

// Runs the reactor in slices of 20 ms on the calling thread, and the socket's callbacks with it,
// until the condition holds. The deadline is tested between slices, so a condition that never
// holds gives false after about 20 seconds rather than hanging the test.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        net::SocketReactor::RunOnThisThread(20ms);
    }
    return true;
}

// Only dotted addresses resolve: names go to the proxy without a DNS query.
bool DottedOnly(std::string_view host, std::uint32_t& address)
{
    in_addr a{};
    if (!net::ParseDottedAddress(host, a)) return false;
    // The resolver hands back the address in host byte order, while in_addr holds network order.
    address = ntohl(a.s_addr);
    return true;
}

// Both flags are set before Pack, which builds the bytes for the wire; GetCount on the result then
// gives the wire size that the byte counters are compared with.
OrionReqPtr Packed(const std::string& payload, bool compress)
{
    auto f = CROrionReq::Create();
    f->Append(payload);
    f->SetCompress(compress);
    f->SetChecksum(compress);
    f->Pack();
    return f;
}

std::string RandomBytes(std::size_t n)
{
    std::mt19937 rng(7);
    std::string s(n, '\0');
    for (auto& c : s)
        c = static_cast<char>(rng());
    return s;
}

// A socket (with an optional proxy layer) connected to the port, the reactor
// pumped until the connect is settled.
struct Client {
    FakeContext context;
    CAsyncProxySocketLayer layer;
    std::optional<ReportingSocket> socket;

    explicit Client(bool withLayer = false)
    {
        layer.SetResolver(DottedOnly);
        socket.emplace(&context);
        if (withLayer) socket->AddLayer(&layer);
    }
    // The socket was given pointers to the context and the layer, so it has to go before them.
    ~Client() { socket.reset(); }

    // True means settled, not connected: a refused connect also ends the wait, by setting error.
    // Callers look at the context for the outcome; false is left for a socket that could not be
    // created or a timeout.
    bool Connect(std::string_view host, std::uint16_t port)
    {
        if (!socket->Create()) return false;
        socket->Connect(host, port);
        return PumpUntil([&] { return context.connected || context.error; });
    }
};

}  // namespace

// While the proxy's handshake is under way the layer neither sends nor reads
// the caller's bytes: both would block, and the socket is not yet connected.
TEST(OrionSocket, TheProxyLayerWouldBlockWhileItsHandshakeIsUnderWay)
{
    LoopbackFunctionServer proxy(Swallow);
    ASSERT_TRUE(proxy.Start());
    Client client(true);
    client.layer.SetProxy(kestra::ProxyType::Socks5, "127.0.0.1", proxy.Port());
    ASSERT_TRUE(client.socket->Create());
    client.socket->Connect("127.0.0.1", 9);
    ASSERT_TRUE(PumpUntil([&] { return proxy.Accepted() == 1; }));
    // The proxy may have accepted before the client has seen its own connect finish; one more turn
    // of the reactor lets the layer handle that event.
    net::SocketReactor::RunOnThisThread(20ms);
    char byte = 'x';
    // The layer is called directly, past the socket above it. The error code belongs to the last
    // failed call, so it is read before the next one.
    EXPECT_EQ(client.layer.Send(&byte, 1, 0), net::SOCKET_ERROR);
    EXPECT_EQ(net::LastSocketError(), net::WSAEWOULDBLOCK);
    EXPECT_EQ(client.layer.Receive(&byte, 1, 0), net::SOCKET_ERROR);
    EXPECT_EQ(net::LastSocketError(), net::WSAEWOULDBLOCK);
    EXPECT_FALSE(client.context.connected);
    EXPECT_FALSE(client.context.error);
}

TEST(OrionSocket, FramesThroughEachProxyToTheEchoPeer)
{
    LoopbackEchoPeer echo;
    ASSERT_TRUE(echo.Start());
    ProxyScript plain;
    plain.bytewise = true;
    ProxyScript credentials = plain;
    // 60 characters of user name, with ":secret" 67 bytes, make 92 characters of Base64 in the
    // HTTP header looked for at the end.
    credentials.user = std::string(60, 'u');
    credentials.password = "secret";
    ProxyDouble socks4(ProxyKind::Socks4, plain), socks5(ProxyKind::Socks5, credentials),
        http(ProxyKind::Http, credentials);
    for (auto* p : {&socks4, &socks5, &http})
        ASSERT_TRUE(p->Start());

    // "direct" has no layer at all, "no proxy" has one with no proxy set. In the cases with
    // "orion.test" the client's resolver refuses the name, so they succeed only if the name itself
    // travels to the proxy.
    struct Case {
        const char* name;
        bool layer;
        ProxySettings settings;
        std::string host;
    } cases[] = {
        {"direct", false, {}, "127.0.0.1"},
        {"no proxy", true, {}, "127.0.0.1"},
        {"SOCKS4", true, {kestra::ProxyType::Socks4, "127.0.0.1", socks4.Port(), {}, {}, false}, "127.0.0.1"},
        {"SOCKS4A", true, {kestra::ProxyType::Socks4a, "127.0.0.1", socks4.Port(), {}, {}, false}, "orion.test"},
        {"SOCKS5",
         true,
         {kestra::ProxyType::Socks5, "127.0.0.1", socks5.Port(), credentials.user, "secret", true},
         "127.0.0.1"},
        {"SOCKS5 name",
         true,
         {kestra::ProxyType::Socks5, "127.0.0.1", socks5.Port(), credentials.user, "secret", true},
         "orion.test"},
        {"HTTP",
         true,
         {kestra::ProxyType::Http11, "127.0.0.1", http.Port(), credentials.user, "secret", true},
         "127.0.0.1"},
        {"HTTP name",
         true,
         {kestra::ProxyType::Http11, "127.0.0.1", http.Port(), credentials.user, "secret", true},
         "orion.test"},
    };
    // An empty frame, small ones, a length beyond 16 bits (70000 is over 65535) and a body far
    // larger than the send buffer set below.
    const std::vector<std::pair<std::string, bool>> payloads = {
        {"", true},
        {"abc", false},
        {std::string(300, 'q'), true},
        {std::string(70000, 'z'), false},
        {RandomBytes(2'000'000), false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(c.layer);
        client.layer.SetProxy(&c.settings);
        ASSERT_TRUE(client.Connect(c.host, echo.Port()));
        ASSERT_TRUE(client.context.connected);
        EXPECT_EQ(client.layer.GetOperation(), 0);
        if (c.settings.type != kestra::ProxyType::None && c.host == "127.0.0.1") {
            sockaddr_in peer{};
            socklen_t len = sizeof peer;
            ASSERT_TRUE(client.socket->GetPeerName(reinterpret_cast<sockaddr*>(&peer), &len));
            EXPECT_EQ(ntohs(peer.sin_port), echo.Port());  // the target, not the proxy
        }

        // A small send buffer: the big frame cannot go out in one call.
        const int sendBuffer = 16384;
        ASSERT_EQ(::setsockopt(client.socket->GetSocketHandle(), SOL_SOCKET, SO_SNDBUF, &sendBuffer, sizeof sendBuffer),
                  0);
        std::size_t wire = 0;
        for (const auto& [payload, compress] : payloads) {
            client.context.toSend.push_back(Packed(payload, compress));
            wire += client.context.toSend.back()->GetCount();
        }
        // The request comes from a thread other than the reactor's. It is joined before the
        // reactor is pumped again, so the two threads never use the context at the same time.
        std::thread other([&] { EXPECT_TRUE(client.socket->RequestSend()); });
        other.join();
        ASSERT_TRUE(
            PumpUntil([&] { return client.context.received.size() == payloads.size() || client.context.error; }));
        ASSERT_FALSE(client.context.error);
        EXPECT_EQ(client.context.sent.size(), payloads.size());
        EXPECT_GT(client.context.sendCalls, payloads.size());  // partial sends resumed where they stopped
        // Both totals equal the packed frames exactly, so the bytes of the proxy's handshake are
        // in neither.
        EXPECT_EQ(client.context.bytesOut, wire);
        EXPECT_EQ(client.context.bytesIn, wire);
        for (std::size_t i = 0; i < payloads.size(); ++i) {
            ASSERT_TRUE(client.context.received[i]->Unpack());
            EXPECT_TRUE(client.context.received[i]->View() == payloads[i].first) << i;
        }
    }
    // The proxy saw only its handshake; the rest was the echo peer's.
    EXPECT_EQ(socks4.Handshakes().size(), 2u);
    EXPECT_NE(http.Handshakes().front().find("\r\nProxy-Authorization: Basic " +
                                             EncodeBase64(credentials.user + ":secret") + "\r\n"),
              std::string::npos);
}

TEST(OrionSocket, FramesArrivingByteByByteAreAssembledExactly)
{
    const std::string stream = PackOrionFrame("abc", false, true) + PackOrionFrame(std::string(300, 'k'), true, true) +
                               PackOrionFrame("", false, false) + PackOrionFrame("x", false, false);
    LoopbackFunctionServer peer([&](int fd) {
        SendBytewise(fd, stream);
        // The peer reads on rather than returning: a peer function that returns hangs up, which
        // could end the connection before the frames are checked.
        RecvAll(fd);
    });
    ASSERT_TRUE(peer.Start());
    Client client;
    ASSERT_TRUE(client.Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(PumpUntil([&] { return client.context.received.size() == 4 || client.context.error; }));
    const std::string expected[] = {"abc", std::string(300, 'k'), "", "x"};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(client.context.received[i]->Unpack());
        EXPECT_EQ(client.context.received[i]->View(), expected[i]);
    }
}

// The first two frames take three receives each, the empty frame "00" has no length byte and takes
// one, and "01 00" takes two: 3 + 3 + 1 + 2 = 9. A tenth could mean that the socket tried to read
// a body of no bytes.
TEST(OrionSocket, OneReceivePerStepAndEmptyFramesNeedNoMore)
{
    // Two frames in one segment, then the two forms of an empty frame.
    const std::string segment = std::string("\x01\x01x\x01\x01y", 6) + std::string("\x00\x01\x00", 3);
    LoopbackFunctionServer peer([&](int fd) {
        SendAll(fd, segment);
        RecvAll(fd);
    });
    ASSERT_TRUE(peer.Start());
    Client client;
    ASSERT_TRUE(client.Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(PumpUntil([&] { return client.context.received.size() == 4 || client.context.error; }));
    // Flags, length and body of each full frame; the flags byte of "00"; flags and length of "01 00".
    EXPECT_EQ(client.context.receiveCalls, 9u);
    const std::string expected[] = {"x", "y", "", ""};
    for (int i = 0; i < 4; ++i) {
        ASSERT_TRUE(client.context.received[i]->Unpack());
        EXPECT_EQ(client.context.received[i]->View(), expected[i]);
    }
}

TEST(OrionSocket, MaxFrameAcceptedOneByteMoreClosesWithCode1)
{
    // The four length bytes are little-endian: 80 96 98 00 is 0x00989680, or 10,000,000, and 81 in
    // the first place makes 10,000,001. The string's size is passed because the last byte is zero
    // and would end a plain literal.
    const std::string atLimit = std::string("\x03\x80\x96\x98\x00", 5) + std::string(10'000'000, 'm');
    // Only 64 bytes of the body follow, so the refusal has to come from the length alone.
    const std::string overLimit = std::string("\x03\x81\x96\x98\x00", 5) + std::string(64, 'm');
    for (const auto* wire : {&atLimit, &overLimit}) {
        LoopbackFunctionServer peer([&](int fd) {
            SendAll(fd, *wire);
            RecvAll(fd);
        });
        ASSERT_TRUE(peer.Start());
        Client client;
        ASSERT_TRUE(client.Connect("127.0.0.1", peer.Port()));
        ASSERT_TRUE(PumpUntil([&] { return !client.context.received.empty() || client.context.error; }));
        if (wire == &atLimit) {
            ASSERT_EQ(client.context.received.size(), 1u);
            ASSERT_TRUE(client.context.received[0]->Unpack());
            EXPECT_EQ(client.context.received[0]->GetCount(), 10'000'000u);
        } else {
            EXPECT_EQ(client.context.error, CROrionSocket::kFrameTooLarge);
            EXPECT_TRUE(client.context.received.empty());
            EXPECT_EQ(client.socket->GetSocketHandle(), net::INVALID_SOCKET);
        }
    }
}

TEST(OrionSocket, PeerClosingMidFrameEndsTheConnectionAndTheHalfFrameIsDiscarded)
{
    LoopbackFunctionServer peer([](int fd) {
        // The frame announces five bytes and sends two. The literal is in two pieces because
        // "\x05ab" would be read as one hex escape.
        SendAll(fd, std::string("\x01\x05"
                                "ab",
                                4));
    });
    ASSERT_TRUE(peer.Start());
    Client client;
    ASSERT_TRUE(client.Connect("127.0.0.1", peer.Port()));
    ASSERT_TRUE(PumpUntil([&] { return client.context.closed || client.context.error; }));
    // A read notification first: the receive returns 0; the close notification first: its code.
    if (client.context.error) {
        EXPECT_EQ(*client.context.error, net::WSAECONNRESET);
    } else {
        EXPECT_EQ(*client.context.closed, 0);
    }
    EXPECT_TRUE(client.context.received.empty());
    // The half-read frame must have come through FrameReceived as discarded by the end of this
    // call, exactly once, and the code given here must reach Reset.
    client.socket->ResetStreams(5);
    EXPECT_EQ(client.context.discarded.size(), 1u);
    EXPECT_EQ(client.context.resets.back(), 5);
}

TEST(OrionSocket, ProxyFailuresBecomeFailedConnects)
{
    ProxyScript wantsPassword;
    wantsPassword.user = std::string("u");
    wantsPassword.password = std::string("p");
    ProxyDouble socks5(ProxyKind::Socks5, wantsPassword), http(ProxyKind::Http, wantsPassword);
    ProxyScript notHttp;
    notHttp.reply = std::string("SSH-2.0-x\r\n");
    ProxyDouble fake(ProxyKind::Http, notHttp);
    for (auto* p : {&socks5, &http, &fake})
        ASSERT_TRUE(p->Start());
    std::uint16_t closedPort = 0;
    // The port refuses connections as long as this descriptor is held, so it has to outlive the
    // cases below.
    const Fd held = RefusingLoopback(&closedPort);

    // When the proxy was reached but the negotiation failed, the error is WSAECONNABORTED; with no
    // proxy listening, it is the refusal itself, WSAECONNREFUSED. The report tells apart what the
    // error code does not, such as an unsupported method and a wrong password.
    struct Case {
        const char* name;
        ProxySettings settings;
        int error;
        std::vector<int> reports;
        std::string text;
    } cases[] = {
        {"SOCKS5 0xFF",
         {kestra::ProxyType::Socks5, "127.0.0.1", socks5.Port(), {}, {}, false},
         net::WSAECONNABORTED,
         {kProxyUnsupportedMethod},
         ""},
        {"SOCKS5 refused",
         {kestra::ProxyType::Socks5, "127.0.0.1", socks5.Port(), "u", "x", true},
         net::WSAECONNABORTED,
         {kProxyAuthRefused},
         ""},
        {"HTTP 407",
         {kestra::ProxyType::Http11, "127.0.0.1", http.Port(), {}, {}, false},
         net::WSAECONNABORTED,
         {kProxyRequestFailed},
         "HTTP/1.1 407 Proxy Authentication Required"},
        {"not HTTP",
         {kestra::ProxyType::Http11, "127.0.0.1", fake.Port(), {}, {}, false},
         net::WSAECONNABORTED,
         {kProxyRequestFailed},
         "No valid HTTP reponse"},
        {"no proxy there",
         {kestra::ProxyType::Socks5, "127.0.0.1", closedPort, {}, {}, false},
         net::WSAECONNREFUSED,
         {kProxyCannotReach},
         ""},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(true);
        client.layer.SetProxy(&c.settings);
        ASSERT_TRUE(client.Connect("127.0.0.1", 9));
        EXPECT_FALSE(client.context.connected);
        EXPECT_EQ(client.context.error, c.error);
        // Compared as a whole list, so a second report for the same failure would fail the test.
        EXPECT_EQ(client.socket->reports, c.reports);
        if (!c.text.empty()) {
            EXPECT_EQ(client.socket->texts.front(), c.text);
        }
    }
}

// A SOCKS4 request has room for an IPv4 address only, and the resolver refuses the name. Connect
// therefore fails at once, before any traffic: the reactor is never pumped and nothing has to
// listen on port 1080.
TEST(OrionSocket, Socks4NeedsALocallyResolvedTarget)
{
    Client client(true);
    client.layer.SetProxy(kestra::ProxyType::Socks4, "127.0.0.1", 1080);
    ASSERT_TRUE(client.socket->Create());
    EXPECT_FALSE(client.socket->Connect("orion.test", 1911));
    EXPECT_EQ(net::LastSocketError(), net::WSAEINVAL);
    EXPECT_EQ(client.socket->reports, std::vector<int>{kProxyUnresolvable});
}

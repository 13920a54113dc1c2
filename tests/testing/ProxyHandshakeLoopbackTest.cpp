// The proxy handshakes driven over blocking loopback sockets against the proxy
// doubles, with Orion frames echoed back through them afterwards.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include "terminal/core/OrionReq.h"
#include "terminal/core/ProxyHandshake.h"
#include "testing/ProxyDouble.h"

using namespace kestra;
using namespace kestra::testing;
using Outcome = CProxyHandshake::Outcome;

namespace {

// An empty user leaves authentication off, and a password given with it is dropped.
ProxySettings Settings(ProxyType type, std::uint16_t port, std::string user = {}, std::string password = {})
{
    ProxySettings s;
    s.type = type;
    s.host = "127.0.0.1";
    s.port = port;
    if (!user.empty()) {
        s.user = std::move(user);
        s.password = std::move(password);
        s.useAuthentication = true;
    }
    return s;
}

// Runs the handshake the way the proxy layer does: one receive of at most
// Want() bytes per turn.
Outcome Handshake(int fd, CProxyHandshake& h)
{
    Outcome o = h.Start();
    for (;;) {
        // After a send the outcome is set to More, so the same turn goes on to receive. Connected
        // and Failed leave the loop at the check below.
        if (o == Outcome::Send) {
            if (!SendAll(fd, h.ToSend())) return Outcome::Failed;
            o = Outcome::More;
        }
        if (o != Outcome::More) return o;
        char buf[64];
        // Want() caps the read so that bytes after the handshake stay in the socket for the
        // frames. The 64-byte buffer only splits longer replies over several turns.
        const ssize_t n = ::recv(fd, buf, std::min(sizeof buf, h.Want()), 0);
        // A closed or failing socket ends the run as Failed without h being told.
        if (n <= 0) return Outcome::Failed;
        o = h.Feed(buf, static_cast<std::size_t>(n));
    }
}

void ExpectFramesEchoed(int fd)
{
    // The sizes cross the limits of common length fields: an empty payload, a short one, 300 above
    // one byte's 255, and 70000 above the 65535 of two bytes.
    const std::vector<std::string> payloads = {"", "abc", std::string(300, 'q'), std::string(70000, 'z')};
    std::string wire;
    for (const auto& p : payloads)
        wire += PackOrionFrame(p);
    // All frames go out before the first read, so their echo, over 70000 bytes, has to wait in the
    // sockets and relays on the way until the loop below takes it.
    ASSERT_TRUE(SendAll(fd, wire));
    COrionFrameReader reader;
    std::vector<OrionReqPtr> frames;
    std::string chunk;
    while (frames.size() < payloads.size()) {
        // Feeding one byte at a time splits the frames at each possible place, inside the headers
        // as well as the payloads.
        ASSERT_TRUE(RecvExact(fd, 1, &chunk));
        ASSERT_TRUE(reader.Feed(chunk.data(), chunk.size(), frames));
    }
    for (std::size_t i = 0; i < payloads.size(); ++i) {
        // Unpack comes before View, and the frames must arrive in the order they were sent.
        ASSERT_TRUE(frames[i]->Unpack());
        EXPECT_EQ(frames[i]->View(), payloads[i]);
    }
}

}  // namespace

TEST(ProxyHandshakeLoopback, FramesThroughEveryProxyKind)
{
    LoopbackEchoPeer echo;
    ASSERT_TRUE(echo.Start());
    ProxyScript bytewise;
    bytewise.bytewise = true;
    ProxyScript credentials = bytewise;
    credentials.user = std::string(60, 'u');  // long enough to need more than one Base64 line
    // User, colon and password are 60 + 1 + 6 = 67 bytes, which make 92 Base64 characters; a MIME
    // line holds 76.
    credentials.password = "secret";
    ProxyDouble socks4(ProxyKind::Socks4, bytewise), socks5(ProxyKind::Socks5, credentials),
        http(ProxyKind::Http, credentials);
    ProxyScript named = bytewise;
    named.socks5BoundName = std::string(20, 'n');
    ProxyDouble socks5Named(ProxyKind::Socks5, named);
    for (auto* p : {&socks4, &socks5, &http, &socks5Named})
        ASSERT_TRUE(p->Start());

    const ProxyTarget byAddress{0x7F000001, echo.Port(), ""};
    const ProxyTarget byName{0, echo.Port(), "echo.test"};
    // The cases hold plain pointers to the doubles above, which therefore have to outlive the
    // loop.
    struct Case {
        ProxyDouble* proxy;
        ProxySettings settings;
        ProxyTarget target;
    } cases[] = {
        {&socks4, Settings(ProxyType::Socks4, socks4.Port()), byAddress},
        {&socks4, Settings(ProxyType::Socks4a, socks4.Port()), byName},
        {&socks5, Settings(ProxyType::Socks5, socks5.Port(), credentials.user, "secret"), byAddress},
        {&socks5, Settings(ProxyType::Socks5, socks5.Port(), credentials.user, "secret"), byName},
        {&socks5Named, Settings(ProxyType::Socks5, socks5Named.Port()), byName},
        {&http, Settings(ProxyType::Http11, http.Port(), credentials.user, "secret"), byAddress},
        {&http, Settings(ProxyType::Http11, http.Port(), credentials.user, "secret"), byName},
    };
    for (auto& c : cases) {
        Fd fd = ConnectLoopback(c.proxy->Port());
        ASSERT_TRUE(fd);
        // The handshake object keeps the progress of one connection, so each case makes a new one
        // along with its socket.
        CProxyHandshake h(c.settings, c.target);
        ASSERT_EQ(Handshake(fd.Get(), h), Outcome::Connected)
            << static_cast<int>(c.settings.type) << " " << c.target.name;
        ExpectFramesEchoed(fd.Get());
    }
}

TEST(ProxyHandshakeLoopback, RefusalsBecomeReports)
{
    ProxyScript refuse;
    refuse.reply = std::string("\x05\x02\x00\x01\0\0\0\0\0\0", 10);
    ProxyScript wantsPassword;
    wantsPassword.user = std::string("u");
    wantsPassword.password = std::string("p");
    ProxyScript http407;
    // Only the user is set here, and the client of this case has no credentials, so the proxy asks
    // for them with 407.
    http407.user = std::string("u");
    ProxyDouble socks5Refuses(ProxyKind::Socks5, refuse), socks5Password(ProxyKind::Socks5, wantsPassword),
        httpPassword(ProxyKind::Http, http407);
    ProxyScript socks4Refuse;
    socks4Refuse.reply = std::string("\x00\x5B\0\0\0\0\0\0", 8);
    ProxyDouble socks4Refuses(ProxyKind::Socks4, socks4Refuse);
    for (auto* p : {&socks5Refuses, &socks5Password, &httpPassword, &socks4Refuses})
        ASSERT_TRUE(p->Start());

    // Each case ends in a refusal, so nothing has to listen on port 9.
    const ProxyTarget target{0x7F000001, 9, ""};
    // The settings carry port 0 because the test opens the socket itself with the double's own
    // port; the handshake only talks over it. A text is expected just for HTTP, where it is the
    // status line of the reply without its line end.
    struct Case {
        ProxyDouble* proxy;
        ProxySettings settings;
        int report;
        std::string text;
    } cases[] = {
        {&socks5Refuses, Settings(ProxyType::Socks5, 0), kProxyRequestFailed, ""},
        {&socks5Password, Settings(ProxyType::Socks5, 0), kProxyUnsupportedMethod, ""},  // answers 0xFF
        {&socks5Password, Settings(ProxyType::Socks5, 0, "u", "wrong"), kProxyAuthRefused, ""},
        {&httpPassword, Settings(ProxyType::Http11, 0), kProxyRequestFailed,
         "HTTP/1.1 407 Proxy Authentication Required"},
        {&socks4Refuses, Settings(ProxyType::Socks4, 0), kProxyRequestFailed, ""},
    };
    for (auto& c : cases) {
        Fd fd = ConnectLoopback(c.proxy->Port());
        CProxyHandshake h(c.settings, target);
        EXPECT_EQ(Handshake(fd.Get(), h), Outcome::Failed);
        EXPECT_EQ(h.Report(), c.report);
        EXPECT_EQ(h.Text(), c.text);
    }
}

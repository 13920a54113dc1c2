/*
 * Runs the SOCKS5 and HTTP CONNECT client handshakes against scripted peers and checks the bytes
 * sent, the result fields and the trace lines. One function plays a script on a background thread,
 * over a socketpair for tests that call a handshake directly, or behind a loopback listener for
 * tests that go through ConnectProxy. The client runs on the test thread. The two threads share
 * the received bytes without a lock, so a test reads them through Received(), which joins the
 * thread first.
 */
#include "zivozarivid/Proxy.h"

#include "platform/Cp1251.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <vector>

using namespace kestra::zivozarivid;
using namespace std::chrono_literals;

namespace {

constexpr auto kTimeout = 5000ms;

// One exchange of a scripted proxy: read this many bytes (or, with 0, up to a
// blank line), then answer with these pieces, each written on its own.
struct Step {
    // Must match what the client sends at this point: a larger number leaves both sides waiting, a
    // smaller one leaves the remainder to the next step.
    std::size_t expect;
    std::vector<Bytes> answer;
};

// Takes ints so that character literals, values above 127 and int variables can share one list
// without narrowing errors; each is cut to its low eight bits.
Bytes B(std::initializer_list<int> v)
{
    Bytes b;
    for (int x : v)
        b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

// The terminating zero of a literal is not included: B("proxy.test") is ten bytes.
Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

Bytes Cat(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Plays the proxy's side of the script on fd; keeps what the client sent.
void PlayProxy(int fd, const std::vector<Step>& script, Bytes* received)
{
    for (const Step& step : script) {
        Bytes got;
        std::uint8_t c;
        // The size test comes first because end() - 4 is only valid once four bytes are there.
        while (step.expect ? got.size() < step.expect
                           : (got.size() < 4 || !std::equal(got.end() - 4, got.end(), "\r\n\r\n"))) {
            // Reading single bytes keeps the step from swallowing input that belongs to the next
            // one. If the client closes early the script stops here, and the bytes of the
            // unfinished step are not recorded.
            if (recv(fd, &c, 1, 0) != 1) return;
            got.push_back(c);
        }
        received->insert(received->end(), got.begin(), got.end());
        // MSG_NOSIGNAL turns a write to a client that has gone into an error return, which ends
        // the script, instead of a SIGPIPE that would kill the test process.
        for (const Bytes& piece : step.answer)
            if (send(fd, piece.data(), piece.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(piece.size())) return;
    }
}

// A client socket joined to a scripted proxy, which ends its side of the
// connection after the script unless told to stay silent.
class ScriptedProxy {
public:
    explicit ScriptedProxy(std::vector<Step> script, bool hangUp = true) : script_(std::move(script))
    {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        client_ = fds[0];
        proxy_ = fds[1];
        // Started last, once the descriptors it uses are set. It captures this, which holds
        // because the thread member and the declared destructor leave the class neither copyable
        // nor movable.
        thread_ = std::thread([this, hangUp] {
            PlayProxy(proxy_, script_, &received_);
            // Ends only the sending direction: the client reads the remaining answers and then end
            // of stream. The descriptor itself is closed in Finish(), after the join.
            if (hangUp) shutdown(proxy_, SHUT_WR);
        });
    }
    ~ScriptedProxy()
    {
        Finish();
        close(client_);
    }
    // The descriptor stays owned by this object; tests must not close it.
    int fd() const { return client_; }
    // What the client sent; waits for the script to end.
    const Bytes& Received()
    {
        Finish();
        return received_;
    }
    // True when nothing of the proxy's answers is left unread.
    bool Drained()
    {
        Finish();
        std::uint8_t c;
        // Does not block, but takes a byte if one is there, so a false result changes what a
        // second call would see. Zero means end of stream and EAGAIN means nothing is queued; both
        // count as drained.
        const ssize_t n = recv(client_, &c, 1, MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno == EAGAIN);
    }

private:
    // Can be called repeatedly, since the join and the close each happen once; Received(),
    // Drained() and the destructor all rely on that. The close follows the join so that the thread
    // never works on a descriptor number that has been released.
    void Finish()
    {
        if (thread_.joinable()) {
            shutdown(proxy_, SHUT_RDWR);  // unblocks a proxy still waiting for bytes
            thread_.join();
        }
        if (proxy_ >= 0) {
            close(proxy_);
            proxy_ = -1;
        }
    }

    std::vector<Step> script_;
    int client_ = -1;
    int proxy_ = -1;
    Bytes received_;
    std::thread thread_;
};

// The expected bytes and texts repeat these values: the server address and port in kConnect, the
// id 7 in the error texts, the login and password in the credential messages. The login is filled
// in even without auth, so the flag alone decides whether it is used.
ProxyParams Params(bool auth = false)
{
    ProxyParams p;
    p.ConId = 7;
    p.ServerIP = "10.0.0.5";
    p.ServerPort = 8000;
    p.ProxyType = kProxySocks5;
    p.ProxyIP = "127.0.0.1";
    p.ProxyPort = 1080;
    p.ProxyAuth = auth;
    p.ProxyLogin = "user";
    p.ProxyPassword = "pw";
    return p;
}

// Version 5, command 1 (connect), a reserved zero, address type 1 (IPv4), four address bytes, then
// the port with its high byte first: 0x1F40 is 31 * 256 + 64 = 8000.
const Bytes kConnect = B({5, 1, 0, 1, 10, 0, 0, 5, 0x1F, 0x40});
// The second byte is the reply code, 0 for success; the rest has the same ten-byte IPv4 layout as
// the request.
const Bytes kGranted = B({5, 0, 0, 1, 127, 0, 0, 1, 0x1F, 0x40});

struct Traced {
    std::vector<std::string> lines;
    // The returned function points back at this object, so the Traced must outlive the handshake
    // that uses it.
    NetTrace sink()
    {
        return [this](const std::string& s) { lines.push_back(s); };
    }
};

}  // namespace

TEST(Proxy, Socks5WithoutAuthenticationSendsGreetingThenConnect)
{
    ScriptedProxy proxy({{3, {B({5, 0})}}, {10, {kGranted}}});
    Traced t;
    const ProxyResult r = Socks5Handshake(proxy.fd(), Params(), kTimeout, t.sink());
    EXPECT_TRUE(r.Ok()) << r.LastError;
    EXPECT_EQ(proxy.Received(), Cat(B({5, 1, 0}), kConnect));
    EXPECT_EQ(t.lines, std::vector<std::string>{W("Socks5, Соединение через прокси установлено.")});
    EXPECT_TRUE(proxy.Drained());
}

TEST(Proxy, Socks5WithCredentialsSendsThemAfterMethodTwo)
{
    // The greeting grows to four bytes because it offers two methods, 2 and 0. The credentials
    // take nine: a version byte, length 4, "user", length 2, "pw", so 1 + 1 + 4 + 1 + 2.
    ScriptedProxy proxy({{4, {B({5, 2})}}, {9, {B({1, 0})}}, {10, {kGranted}}});
    const ProxyResult r = Socks5Handshake(proxy.fd(), Params(true), kTimeout, {});
    EXPECT_TRUE(r.Ok()) << r.LastError;
    EXPECT_EQ(proxy.Received(), Cat(Cat(B({5, 2, 2, 0}), B({1, 4, 'u', 's', 'e', 'r', 2, 'p', 'w'})), kConnect));
}

TEST(Proxy, Socks5AddressTypeThreeReplyIsConsumedWhole)
{
    // A ten-byte name: five bytes first, then the name and the port.
    const Bytes reply = Cat(B({5, 0, 0, 3, 10}), Cat(B("proxy.test"), B({0x1F, 0x40})));
    // The reply is 5 + 10 + 2 = 17 bytes, cut after the seventh, inside the name, so the client
    // has to cope with a name that arrives in parts. Any byte left unread would look like the
    // first data from the server.
    ScriptedProxy proxy(
        {{3, {B({5, 0})}}, {10, {Bytes(reply.begin(), reply.begin() + 7), Bytes(reply.begin() + 7, reply.end())}}});
    const ProxyResult r = Socks5Handshake(proxy.fd(), Params(), kTimeout, {});
    EXPECT_TRUE(r.Ok()) << r.LastError;
    EXPECT_TRUE(proxy.Drained());
}

TEST(Proxy, Socks5IPv6ReplyIsConsumedWhole)
{
    // Four header bytes plus 18 for a 16-byte address and a port make 22, so a client that assumed
    // the ten-byte IPv4 form would leave 12 behind.
    ScriptedProxy proxy({{3, {B({5, 0})}}, {10, {Cat(B({5, 0, 0, 4}), Bytes(18, 0))}}});
    EXPECT_TRUE(Socks5Handshake(proxy.fd(), Params(), kTimeout, {}).Ok());
    EXPECT_TRUE(proxy.Drained());
}

TEST(Proxy, Socks5ReplyCodeTexts)
{
    const std::pair<int, const char*> table[] = {
        {1, "Socks5, Error: general SOCKS server failure."},
        {2, "Socks5, Error: connection not allowed by ruleset."},
        {3, "Socks5, Error: Network unreachable."},
        {4, "Socks5, Error: Host unreachable."},
        {5, "Socks5, Error: Connection refused."},
        {6, "Socks5, Error: TTL expired."},
        {7, "Socks5, Error: Command not supported."},
        {8, "Socks5, Error: Address type not supported."},
        {9, "Socks5, Error: to X'FF' unassigned."},
        {10, "Socks5, Error: General Failure or Failed to connect destination server."},
        {-1, "Socks5, Error: General Failure or Failed to connect destination server."},
    };
    for (auto [code, text] : table)
        EXPECT_EQ(Socks5ReplyText(code), text) << code;
    EXPECT_EQ(Socks5ReplyText(0), W("Socks5, Соединение через прокси установлено."));

    // A refusal on the wire: code 0x85 is a negative signed byte.
    for (int wire : {5, 0x85}) {
        ScriptedProxy proxy({{3, {B({5, 0})}}, {10, {B({5, wire, 0, 1, 0, 0, 0, 0, 0, 0})}}});
        Traced t;
        const ProxyResult r = Socks5Handshake(proxy.fd(), Params(), kTimeout, t.sink());
        EXPECT_EQ(r.Error, ProxyError::Refused);
        // 0x85 is 133, which as a signed byte is 133 - 256 = -123; 5 stays 5.
        EXPECT_EQ(r.ReplyCode, static_cast<std::int8_t>(wire));
        EXPECT_EQ(t.lines, std::vector<std::string>{Socks5ReplyText(r.ReplyCode)});
        EXPECT_EQ(r.LastError, Socks5ReplyText(r.ReplyCode));
    }
}

TEST(Proxy, Socks5FailuresAndTheirTraceLines)
{
    struct Case {
        const char* name;
        bool auth;
        std::vector<Step> script;
        ProxyError error;
        std::string text;
    };
    // Each script ends at the reply that should fail, after which the proxy hangs up. The half
    // reply depends on that: one byte arrives and then the stream ends, giving recv_ret=1 without
    // waiting for the timeout.
    const Case cases[] = {
        {"method two without settings",
         false,
         {{3, {B({5, 2})}}},
         ProxyError::NoCredentials,
         W("Socks5, Error: Нет настроек авторизации. Con.Id = 7")},
        {"no acceptable method",
         true,
         {{4, {B({5, 255})}}},
         ProxyError::AuthRequired,
         "Socks5, Error: Auth Required. Con.Id = 7"},
        {"unknown method",
         false,
         {{3, {B({5, 3})}}},
         ProxyError::UnknownMethod,
         W("Socks5, Error: Неизвестный метод. Метод = 3. Con.Id = 7")},
        {"not socks5",
         false,
         {{3, {B({4, 0})}}},
         ProxyError::BadVersion,
         W("Socks5, Error: Соединение через socks5 не поддерживается, Ответ = 4. Con.Id = 7")},
        {"half a method reply",
         false,
         {{3, {B({5})}}},
         ProxyError::ShortReply,
         "Socks5, Error: recv_ret=1. Con.Id = 7"},
        {"credentials refused",
         true,
         {{4, {B({5, 2})}}, {9, {B({1, 1})}}},
         ProxyError::AuthFailed,
         W("Socks5, Error: Авторизация не пройдена. Con.Id = 7")},
        {"garbled connect reply",
         false,
         {{3, {B({5, 0})}}, {10, {B({7, 0, 0, 1, 0})}}},
         ProxyError::BadReply,
         W("Socks5, Ошибка в ответе. Con.Id = 7")},
        {"unknown address type",
         false,
         {{3, {B({5, 0})}}, {10, {B({5, 0, 0, 9, 0})}}},
         ProxyError::AddressType,
         W("Socks5, Error: Неизвестный тип адреса.")},
    };
    for (const Case& c : cases) {
        ScriptedProxy proxy(c.script);
        Traced t;
        const ProxyResult r = Socks5Handshake(proxy.fd(), Params(c.auth), kTimeout, t.sink());
        EXPECT_EQ(r.Error, c.error) << c.name;
        EXPECT_EQ(r.LastError, c.text) << c.name;
        // Only the last trace line is compared, so earlier ones are allowed. The empty check keeps
        // back() off an empty vector, so a missing trace shows up as a failed comparison.
        EXPECT_EQ(t.lines.empty() ? "" : t.lines.back(), c.text) << c.name;
    }
}

TEST(Proxy, Socks5ProxyClosingOrSilentFailsTheReceive)
{
    {
        ScriptedProxy proxy({Step{3, {}}});  // reads the greeting, answers nothing, then closes
        const ProxyResult r = Socks5Handshake(proxy.fd(), Params(), kTimeout, {});
        EXPECT_EQ(r.Error, ProxyError::Receive);
        // rfind with position 0 is a prefix test; whatever follows the newline is left unchecked.
        EXPECT_EQ(r.LastError.rfind("Socks5, recv == SOCKET_ERROR. Con.Id = 7\n", 0), 0u) << r.LastError;
    }
    {
        ScriptedProxy proxy({Step{3, {}}}, false);  // reads the greeting and stays silent
        // With no hang-up, only the timeout can end the receive, hence 30ms in place of the usual
        // five seconds.
        const ProxyResult r = Socks5Handshake(proxy.fd(), Params(), 30ms, {});
        EXPECT_EQ(r.Error, ProxyError::Receive);
    }
}

TEST(Proxy, Socks5RefusesOverlongCredentials)
{
    ProxyParams p = Params(true);
    // SOCKS5 sends each length in a single byte, so 255 is the longest that fits and 256 would
    // wrap to 0.
    p.ProxyLogin.assign(256, 'x');
    ScriptedProxy proxy({{4, {B({5, 2})}}});
    const ProxyResult r = Socks5Handshake(proxy.fd(), p, kTimeout, {});
    EXPECT_EQ(r.Error, ProxyError::CredentialsTooLong);
    EXPECT_EQ(proxy.Received(), B({5, 2, 2, 0}));  // nothing truncated went out
    // The limit itself is still accepted, in both fields at once.
    EXPECT_FALSE(Socks5Credentials(std::string(255, 'a'), std::string(255, 'b')) == std::nullopt);
}

TEST(Proxy, HttpConnectRequestTexts)
{
    ProxyParams p = Params();
    EXPECT_EQ(HttpConnectRequest(p), "CONNECT 10.0.0.5:8000 HTTP/1.1\r\nHost: 10.0.0.5:8000\r\n\r\n");
    p.ProxyAuth = true;
    // The last header value is the Base64 form of "user:pw".
    EXPECT_EQ(HttpConnectRequest(p), "CONNECT 10.0.0.5:8000 HTTP/1.1\r\nHost: 10.0.0.5:8000\r\n"
                                     "Proxy-Authorization: Basic dXNlcjpwdw==\r\n\r\n");
    // Long credentials stay on one line.
    p.ProxyLogin.assign(100, 'l');
    const std::string text = HttpConnectRequest(p);
    // Request line, Host, Proxy-Authorization and the closing blank line make four. The 103 bytes
    // of credentials become 140 Base64 characters, enough for an encoder that wraps its output to
    // add a fifth.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\r'), 4);
}

TEST(Proxy, HttpStatusDecidesTheHandshake)
{
    struct Case {
        const char* reply;
        bool ok;
    };
    // The status must be exactly 200 in its own place: a missing reason phrase is fine, while a
    // 200 later in the line, a longer number starting with 200, or a line not starting with HTTP
    // is refused.
    const Case cases[] = {
        {"HTTP/1.0 200 Connection established\r\n\r\n", true},
        {"HTTP/1.1 200 OK\r\nProxy-Agent: x\r\n\r\n", true},
        {"HTTP/1.1 200\r\n\r\n", true},
        {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n", false},
        {"HTTP/1.1 407 Not 200 OK\r\n\r\n", false},
        {"HTTP/1.1 2000 Odd\r\n\r\n", false},
        {"SSH-2.0 200 \r\n\r\n", false},
    };
    for (const Case& c : cases) {
        // The request length varies with the credentials, so the step reads up to the blank line
        // instead of counting.
        ScriptedProxy proxy({{0, {B(c.reply)}}});
        Traced t;
        const ProxyResult r = HttpHandshake(proxy.fd(), Params(true), kTimeout, t.sink());
        EXPECT_EQ(r.Ok(), c.ok) << c.reply;
        if (!c.ok) {
            EXPECT_EQ(r.Error, ProxyError::HttpStatus) << c.reply;
        }
        // Unlike the SOCKS5 handshake, this one is expected to trace nothing, whether it succeeds
        // or fails.
        EXPECT_TRUE(t.lines.empty());
    }
}

TEST(Proxy, HttpStatusLineInPieces)
{
    // The first cut falls inside the status code, so a decision made on the first piece alone
    // would see 20 instead of 200.
    ScriptedProxy proxy({{0, {B("HTTP/1.0 20"), B("0 Connection established\r\n"), B("\r\n")}}});
    const ProxyResult r = HttpHandshake(proxy.fd(), Params(), kTimeout, {});
    EXPECT_TRUE(r.Ok()) << r.LastError;
    EXPECT_EQ(proxy.Received(), B(HttpConnectRequest(Params())));
}

TEST(Proxy, HttpRefusesAServerAddressThatWouldBreakTheRequest)
{
    ProxyParams p = Params();
    // The line break would end the request line early and turn the remainder into a header, so the
    // handshake must report BadTarget.
    p.ServerIP = "10.0.0.5\r\nX-Evil: 1";
    ScriptedProxy proxy(std::vector<Step>{});
    const ProxyResult r = HttpHandshake(proxy.fd(), p, kTimeout, {});
    EXPECT_EQ(r.Error, ProxyError::BadTarget);
    EXPECT_TRUE(proxy.Received().empty());
}

namespace {

// A loopback listener that plays the script on the one connection it accepts.
class LoopbackProxy {
public:
    explicit LoopbackProxy(std::vector<Step> script) : script_(std::move(script))
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        EXPECT_EQ(listen(listener_, 1), 0);
        socklen_t len = sizeof sa;
        // The zeroed address asked for port 0, so the system picked a free one, and this reads it
        // back. The socket is already listening before the thread starts, so a client may connect
        // as soon as the constructor returns.
        getsockname(listener_, reinterpret_cast<sockaddr*>(&sa), &len);
        port_ = ntohs(sa.sin_port);
        thread_ = std::thread([this] {
            const int fd = accept(listener_, nullptr, nullptr);
            // Reached when the destructor shuts the listener down before a client has come.
            if (fd < 0) return;
            PlayProxy(fd, script_, &received_);
            close(fd);
        });
    }
    ~LoopbackProxy()
    {
        shutdown(listener_, SHUT_RDWR);  // wakes an accept still waiting
        if (thread_.joinable()) thread_.join();
        close(listener_);
    }
    int port() const { return port_; }
    // What the client sent; waits for the script to end.
    const Bytes& Received()
    {
        // Unlike ScriptedProxy, nothing here unblocks the thread, so call this only after a client
        // has connected and sent all that the script expects.
        if (thread_.joinable()) thread_.join();
        return received_;
    }

private:
    std::vector<Step> script_;
    int listener_ = -1;
    int port_ = 0;
    Bytes received_;
    std::thread thread_;
};

// Declare it after the LoopbackProxy in a test: it is then closed first, which ends a script still
// waiting for bytes and lets the proxy's destructor join.
struct Socket {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    ~Socket() { close(fd); }
};

}  // namespace

TEST(Proxy, ConnectProxyReachesTheProxyByKind)
{
    {
        LoopbackProxy proxy({{3, {B({5, 0})}}, {10, {kGranted}}});
        ProxyParams p = Params();
        p.ProxyPort = proxy.port();
        p.ProxyIP = "localhost";  // a name is resolved like an address
        Socket s;
        const ProxyResult r = ConnectProxy(s.fd, p, kTimeout, {});
        EXPECT_TRUE(r.Ok()) << r.LastError;
        EXPECT_EQ(proxy.Received(), Cat(B({5, 1, 0}), kConnect));
    }
    {
        LoopbackProxy proxy({{0, {B("HTTP/1.0 200 Connection established\r\n\r\n")}}});
        ProxyParams p = Params();
        p.ProxyType = kProxyHttp;
        p.ProxyPort = proxy.port();
        Socket s;
        const ProxyResult r = ConnectProxy(s.fd, p, kTimeout, {});
        EXPECT_TRUE(r.Ok()) << r.LastError;
        EXPECT_EQ(proxy.Received(), B(HttpConnectRequest(p)));
    }
    {
        // No proxy is started here, because a type that is neither SOCKS5 nor HTTP should give
        // UnknownType and not a connect failure.
        ProxyParams p = Params();
        p.ProxyType = 3;
        Socket s;
        EXPECT_EQ(ConnectProxy(s.fd, p, kTimeout, {}).Error, ProxyError::UnknownType);
    }
}

TEST(Proxy, UnreachableProxyLogsTheConnectFailure)
{
    int port = 0;
    {
        // A port that was just free: nobody listens there now.
        Socket probe;
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // An assertion that stops the test, since without a bound port the rest would check
        // nothing useful. The probe never listens and is closed at the end of this block.
        ASSERT_EQ(bind(probe.fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
        socklen_t len = sizeof sa;
        getsockname(probe.fd, reinterpret_cast<sockaddr*>(&sa), &len);
        port = ntohs(sa.sin_port);
    }
    for (std::int32_t type : {kProxySocks5, kProxyHttp}) {
        ProxyParams p = Params();
        p.ProxyType = type;
        p.ProxyPort = port;
        Socket s;
        Traced t;
        const ProxyResult r = ConnectProxy(s.fd, p, kTimeout, t.sink());
        EXPECT_EQ(r.Error, ProxyError::Connect);
        // Both kinds share this text apart from the prefix, and it names the proxy's host and
        // port, not the server's.
        const std::string head = std::string(type == kProxySocks5 ? "Socks5" : "Http") +
                                 ", connect == SOCKET_ERROR Con->Id=7 host=127.0.0.1 port=" + std::to_string(port) +
                                 "\n";
        EXPECT_EQ(r.LastError.rfind(head, 0), 0u) << r.LastError;
        // The connect failure is traced once, with the same full text as LastError, including the
        // part after the newline.
        EXPECT_EQ(t.lines, std::vector<std::string>{r.LastError});
    }
}

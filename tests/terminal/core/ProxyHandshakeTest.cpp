/*
 * Tests the proxy handshake as a plain byte exchange, without a socket. A test calls Start(),
 * compares the request to be sent, feeds a server reply and checks the outcome and report. Replies
 * pass through FeedInPieces, which cuts them into small reads, so the result must be the same
 * however the network splits the data. Bytes after the reply belong to the connection behind the
 * proxy and must stay unread.
 */
#include "terminal/core/ProxyHandshake.h"

#include <gtest/gtest.h>

#include "terminal/core/Base64.h"

using namespace kestra;
using Outcome = CProxyHandshake::Outcome;

namespace {

// Either credential alone turns authentication on. The flag is read from s, because the parameters
// have been moved from by then.
ProxySettings Settings(ProxyType type, std::optional<std::string> user = std::nullopt,
                       std::optional<std::string> password = std::nullopt)
{
    ProxySettings s;
    s.type = type;
    s.host = "proxy";
    s.port = 1080;
    s.user = std::move(user);
    s.password = std::move(password);
    s.useAuthentication = s.user.has_value() || s.password.has_value();
    return s;
}

// Port 1911 is 0x0777, sent as 0x07, 0x77. Address 0 means the name is not resolved; an empty name
// means the address is all there is.
const ProxyTarget kByAddress{0x0A000102, 1911, ""};  // 10.0.1.2
const ProxyTarget kByName{0, 1911, "orion.example"};
const ProxyTarget kResolvedName{0x0A000102, 1911, "orion.example"};

// Keeps zero bytes, at which a string literal turned into std::string would end, and takes values
// such as 0xFF.
std::string B(std::initializer_list<int> bytes)
{
    std::string s;
    for (int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

// Feeds the reply the way the layer reads it: never more than Want() at a
// time, and at most `piece` bytes per read. Returns the last outcome; the
// bytes not taken stay in *rest.
Outcome FeedInPieces(CProxyHandshake& h, std::string reply, std::size_t piece, std::string* rest = nullptr)
{
    Outcome last = Outcome::More;
    while (!reply.empty() && h.Want() != 0) {
        // With piece at least 1, n is too, because the loop condition rules out an empty reply and
        // a zero Want(), so the loop ends.
        const std::size_t n = std::min({h.Want(), piece, reply.size()});
        last = h.Feed(reply.data(), n);
        reply.erase(0, n);
        if (last != Outcome::More) break;
    }
    if (rest) *rest = reply;
    return last;
}

}  // namespace

TEST(ProxyHandshake, TypeWords)
{
    EXPECT_EQ(ProxyTypeFromWord("SOCKS4"), ProxyType::Socks4);
    EXPECT_EQ(ProxyTypeFromWord("SOCKS4A"), ProxyType::Socks4a);
    EXPECT_EQ(ProxyTypeFromWord("SOCKS5"), ProxyType::Socks5);
    EXPECT_EQ(ProxyTypeFromWord("HTTP11"), ProxyType::Http11);
    EXPECT_EQ(ProxyTypeFromWord("socks5"), ProxyType::None);
    EXPECT_EQ(ProxyTypeFromWord(""), ProxyType::None);
}

TEST(ProxyHandshake, FirstRequestBytes)
{
    const std::string creds = EncodeBase64("ivan:secret");
    struct Case {
        ProxySettings settings;
        ProxyTarget target;
        std::string bytes;
    } cases[] = {
        {Settings(ProxyType::Socks4), kByAddress, B({4, 1, 0x07, 0x77, 10, 0, 1, 2, 0})},
        {Settings(ProxyType::Socks4a), kByAddress, B({4, 1, 0x07, 0x77, 10, 0, 1, 2, 0})},
        {Settings(ProxyType::Socks4a), kByName, B({4, 1, 0x07, 0x77, 0, 0, 0, 1, 0}) + "orion.example" + B({0})},
        {Settings(ProxyType::Socks5), kByAddress, B({5, 1, 0})},
        {Settings(ProxyType::Socks5, "ivan", "secret"), kByAddress, B({5, 2, 2, 0})},
        {Settings(ProxyType::Http11), kByAddress, "CONNECT 10.0.1.2:1911 HTTP/1.1\r\nHost: 10.0.1.2:1911\r\n\r\n"},
        {Settings(ProxyType::Http11), kResolvedName,
         "CONNECT orion.example:1911 HTTP/1.1\r\nHost: orion.example:1911\r\n\r\n"},
        {Settings(ProxyType::Http11, "ivan", "secret"), kByName,
         "CONNECT orion.example:1911 HTTP/1.1\r\nHost: orion.example:1911\r\nAuthorization: Basic " + creds +
             "\r\nProxy-Authorization: Basic " + creds + "\r\n\r\n"},
        // An absent password counts as empty.
        {Settings(ProxyType::Http11, "ivan"), kByAddress,
         "CONNECT 10.0.1.2:1911 HTTP/1.1\r\nHost: 10.0.1.2:1911\r\nAuthorization: Basic " + EncodeBase64("ivan:") +
             "\r\nProxy-Authorization: Basic " + EncodeBase64("ivan:") + "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        CProxyHandshake h(c.settings, c.target);
        ASSERT_EQ(h.Start(), Outcome::Send) << c.bytes;
        EXPECT_EQ(h.ToSend(), c.bytes);
        EXPECT_EQ(h.Step(), 1);
    }
}

TEST(ProxyHandshake, Socks4NeedsAResolvedTarget)
{
    // SOCKS4 has no field for a name, so with address 0 Start() itself fails.
    CProxyHandshake h(Settings(ProxyType::Socks4), kByName);
    EXPECT_EQ(h.Start(), Outcome::Failed);
    EXPECT_EQ(h.Report(), kProxyUnresolvable);
}

// Success needs 0 in the first byte and 0x5A in the second; the third row has the 0x5A but fails
// on its first byte.
TEST(ProxyHandshake, Socks4Replies)
{
    struct Case {
        std::string reply;
        Outcome outcome;
    } cases[] = {
        {B({0, 0x5A, 0, 0, 0, 0, 0, 0}), Outcome::Connected},
        {B({0, 0x5B, 0, 0, 0, 0, 0, 0}), Outcome::Failed},
        {B({4, 0x5A, 0, 0, 0, 0, 0, 0}), Outcome::Failed},
    };
    for (const auto& c : cases)
        for (std::size_t piece : {1, 3, 8}) {
            CProxyHandshake h(Settings(ProxyType::Socks4a), kByName);
            h.Start();
            EXPECT_EQ(FeedInPieces(h, c.reply, piece), c.outcome);
            EXPECT_EQ(h.Report(), c.outcome == Outcome::Failed ? kProxyRequestFailed : 0);
        }
}

// Method 0 leads straight to the connect request even when credentials were offered; method 2
// leads to the user/password message, each string behind its length. Choosing 2 without
// credentials has its own report, while 0xFF and a method not offered share one.
TEST(ProxyHandshake, Socks5MethodOutcomes)
{
    const std::string connectByAddress = B({5, 1, 0, 1, 10, 0, 1, 2, 0x07, 0x77});
    struct Case {
        bool credentials;
        std::string reply;
        Outcome outcome;
        int report;
        std::string next;
    } cases[] = {
        {false, B({5, 0}), Outcome::Send, 0, connectByAddress},
        {true, B({5, 0}), Outcome::Send, 0, connectByAddress},
        {true, B({5, 2}), Outcome::Send, 0, B({1, 4}) + "ivan" + B({6}) + "secret"},
        {false, B({5, 2}), Outcome::Failed, kProxyNoCredentials, ""},
        {false, B({5, 0xFF}), Outcome::Failed, kProxyUnsupportedMethod, ""},
        {true, B({5, 1}), Outcome::Failed, kProxyUnsupportedMethod, ""},
        {false, B({4, 0}), Outcome::Failed, kProxyRequestFailed, ""},
    };
    for (const auto& c : cases) {
        CProxyHandshake h(c.credentials ? Settings(ProxyType::Socks5, "ivan", "secret") : Settings(ProxyType::Socks5),
                          kByAddress);
        h.Start();
        EXPECT_EQ(FeedInPieces(h, c.reply, 1), c.outcome);
        EXPECT_EQ(h.Report(), c.report);
        if (c.outcome == Outcome::Send) {
            EXPECT_EQ(h.ToSend(), c.next);
        }
    }
}

TEST(ProxyHandshake, Socks5AuthenticationAndConnectByName)
{
    CProxyHandshake h(Settings(ProxyType::Socks5, "ivan", "secret"), kByName);
    h.Start();
    ASSERT_EQ(FeedInPieces(h, B({5, 2}), 2), Outcome::Send);
    EXPECT_EQ(h.Step(), 2);
    ASSERT_EQ(FeedInPieces(h, B({1, 0}), 2), Outcome::Send);
    EXPECT_EQ(h.Step(), 3);
    // Address type 3 means a name, sent behind its length: orion.example is 13 characters. The
    // port comes last, high byte first.
    EXPECT_EQ(h.ToSend(), B({5, 1, 0, 3, 13}) + "orion.example" + B({0x07, 0x77}));

    CProxyHandshake refused(Settings(ProxyType::Socks5, "ivan", "wrong"), kByName);
    refused.Start();
    FeedInPieces(refused, B({5, 2}), 2);
    EXPECT_EQ(FeedInPieces(refused, B({1, 1}), 2), Outcome::Failed);
    EXPECT_EQ(refused.Report(), kProxyAuthRefused);
}

// The length depends on the address type: 4 header bytes, address and 2 port bytes give 4+4+2=10
// for IPv4 and 4+16+2=22 for IPv6; a name adds its length byte, 4+1+20+2=27. Stopping early would
// leave proxy bytes in front of the server's data.
TEST(ProxyHandshake, Socks5ConnectReplyLengthsInPieces)
{
    const std::string name20(20, 'n');
    struct Case {
        std::string reply;
        std::size_t length;
        Outcome outcome;
    } cases[] = {
        {B({5, 0, 0, 1, 127, 0, 0, 1, 0x12, 0x34}), 10, Outcome::Connected},
        {B({5, 0, 0, 3, 20}) + name20 + B({0x12, 0x34}), 27, Outcome::Connected},
        {B({5, 0, 0, 4}) + std::string(16, '\x01') + B({0x12, 0x34}), 22, Outcome::Connected},
        {B({5, 5, 0, 1, 0, 0, 0, 0, 0, 0}), 5, Outcome::Failed},
        {B({4, 0, 0, 1, 0, 0, 0, 0, 0, 0}), 5, Outcome::Failed},
    };
    for (const auto& c : cases)
        for (std::size_t piece : {1, 4, 64}) {
            CProxyHandshake h(Settings(ProxyType::Socks5), kByAddress);
            h.Start();
            FeedInPieces(h, B({5, 0}), 2);
            // The longest input is 27+6=33 bytes, so a piece of 64 never limits a read and Want()
            // has to stop it.
            std::string rest;
            // The server's first bytes follow the reply: they must stay unread.
            EXPECT_EQ(FeedInPieces(h, c.reply.substr(0, c.length) + "SERVER", piece, &rest), c.outcome) << c.length;
            if (c.outcome == Outcome::Connected) {
                EXPECT_EQ(rest, "SERVER") << c.length << " " << piece;
            } else {
                EXPECT_EQ(h.Report(), kProxyRequestFailed);
            }
        }
}

// An HTTP reply does not announce its length, so the handshake must find the empty line after the
// headers without reading past it. On failure Text() is the status line, or a fixed text if the
// reply is not HTTP.
TEST(ProxyHandshake, HttpReplies)
{
    struct Case {
        std::string reply;
        Outcome outcome;
        std::string text;
    } cases[] = {
        {"HTTP/1.1 200 Connection established\r\n\r\n", Outcome::Connected, ""},
        {"HTTP/1.0 200 OK\r\nProxy-Agent: x\r\n\r\n", Outcome::Connected, ""},
        {"HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n", Outcome::Failed,
         "HTTP/1.1 407 Proxy Authentication Required"},
        {"HTTP/1.1\r\n\r\n", Outcome::Failed, "HTTP/1.1"},
        {"SSH-2.0-OpenSSH\r\n", Outcome::Failed, std::string(kNoValidHttpReply)},
        {"HTTX/1.1 200 OK\r\n\r\n", Outcome::Failed, std::string(kNoValidHttpReply)},
    };
    for (const auto& c : cases)
        for (std::size_t piece : {1, 8, 100}) {
            CProxyHandshake h(Settings(ProxyType::Http11), kByAddress);
            h.Start();
            std::string rest;
            EXPECT_EQ(FeedInPieces(h, c.reply + "SERVER", piece, &rest), c.outcome) << c.reply;
            EXPECT_EQ(h.Text(), c.text);
            if (c.outcome == Outcome::Connected) {
                EXPECT_EQ(rest, "SERVER");
            } else {
                EXPECT_EQ(h.Report(), kProxyRequestFailed);
            }
        }
}

TEST(ProxyHandshake, LongCredentialsStayOnOneHeaderLine)
{
    const std::string user(60, 'u'), password(60, 'p');
    CProxyHandshake h(Settings(ProxyType::Http11, user, password), kByAddress);
    ASSERT_EQ(h.Start(), Outcome::Send);
    // 121 bytes encode to 41 groups of 4, or 164 characters. If EncodeBase64 broke long output
    // into lines, creds would hold the same breaks and the search could still match; the line
    // count below would catch it.
    const std::string creds = EncodeBase64(user + ":" + password);
    ASSERT_GT(creds.size(), 72u);
    EXPECT_NE(h.ToSend().find("\r\nProxy-Authorization: Basic " + creds + "\r\n\r\n"), std::string::npos);
    // Five lines: request, Host, two credentials, the empty line.
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = h.ToSend().find("\r\n", at)) != std::string::npos; at += 2)
        ++lines;
    EXPECT_EQ(lines, 5u);
}

TEST(ProxyHandshake, NamesThatWouldBreakTheRequestAreRefused)
{
    // With address 0 the name has to go into the request, where its line break would end the Host
    // line and start another header.
    for (auto type : {ProxyType::Socks4a, ProxyType::Socks5, ProxyType::Http11}) {
        CProxyHandshake h(Settings(type), {0, 1911, "host\r\nX-Injected: 1"});
        EXPECT_EQ(h.Start(), Outcome::Failed);
        EXPECT_EQ(h.Report(), kProxyRequestFailed);
    }
    // SOCKS5 gives the name's length in one byte, so 255 is the limit and 256 would wrap to 0.
    CProxyHandshake tooLong(Settings(ProxyType::Socks5), {0, 1911, std::string(256, 'a')});
    EXPECT_EQ(tooLong.Start(), Outcome::Failed);
}

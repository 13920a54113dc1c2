/*
 * Drives the proxy double with requests written out byte by byte, so that its replies are checked
 * without the client's own handshake code. A test starts an echo peer and a proxy of one kind,
 * connects to the proxy, sends a request and compares the reply. Where the proxy grants the
 * request, the same socket then has to carry text to the echo peer and back. Handshake replies
 * must be read to their exact length first, or leftover bytes would be taken for the echo.
 * Refusals are instead read until the proxy closes the connection.
 */
#include "testing/ProxyDouble.h"

#include <gtest/gtest.h>

#include "terminal/core/Base64.h"

using namespace kestra::testing;

namespace {

// Gives the port as two bytes, high byte first, as the SOCKS requests carry it: 1911 is 0x0777 and
// becomes 07 77.
std::string Port(std::uint16_t p) { return {static_cast<char>(p >> 8), static_cast<char>(p & 0xFF)}; }

// The length is passed because the address holds zero bytes; without it the string would end after
// 7F. The same holds for the other literals here that are given a length.
const std::string kLoopback("\x7F\x00\x00\x01", 4);

// After the handshake the proxy relays to the echo peer.
void ExpectEcho(int fd)
{
    // The text is 17 characters long, which is the count read back below. A failed ASSERT leaves
    // only this function, and the calling test goes on.
    ASSERT_TRUE(SendAll(fd, "through the proxy"));
    std::string back;
    ASSERT_TRUE(RecvExact(fd, 17, &back));
    EXPECT_EQ(back, "through the proxy");
}

// A script with a few fields changed.
template <typename F>
ProxyScript Script(F change)
{
    ProxyScript s;
    change(s);
    return s;
}

struct Doubles {
    // The constructor uses EXPECT because ASSERT contains a return statement that a constructor
    // does not allow.
    LoopbackEchoPeer echo;
    Doubles() { EXPECT_TRUE(echo.Start()); }
};

}  // namespace

TEST(LoopbackEchoPeer, EchoesEveryConnection)
{
    Doubles d;
    for (int i = 0; i < 2; ++i) {
        Fd fd = ConnectLoopback(d.echo.Port());
        ASSERT_TRUE(fd);
        ExpectEcho(fd.Get());
    }
    EXPECT_EQ(d.echo.Accepted(), 2);
}

TEST(ProxyDouble, Socks4ByAddressAndSocks4aByName)
{
    Doubles d;
    ProxyDouble proxy(ProxyKind::Socks4);
    ASSERT_TRUE(proxy.Start());
    // A SOCKS4 request is version 4, command 1 for connect, port, address, and a user id ended by
    // a zero byte; here the id is empty.
    const std::string byAddress = std::string("\x04\x01", 2) + Port(d.echo.Port()) + kLoopback + std::string(1, '\0');
    const std::string byName = std::string("\x04\x01", 2) + Port(d.echo.Port()) + std::string("\0\0\0\x01\0", 5) +
                               "echo.test" + std::string(1, '\0');
    for (const auto& request : {byAddress, byName}) {
        Fd fd = ConnectLoopback(proxy.Port());
        ASSERT_TRUE(SendAll(fd.Get(), request));
        std::string reply;
        // All 8 bytes are taken off the socket though only the first two are compared; 5A in the
        // second means granted.
        ASSERT_TRUE(RecvExact(fd.Get(), 8, &reply));
        EXPECT_EQ(reply.substr(0, 2), std::string("\x00\x5A", 2));
        ExpectEcho(fd.Get());
    }
    // The double records each handshake as the raw request, in the order of the connections and
    // without the echoed text.
    EXPECT_EQ(proxy.Handshakes(), (std::vector<std::string>{byAddress, byName}));
}

TEST(ProxyDouble, Socks5WithPasswordAndBoundName)
{
    Doubles d;
    ProxyScript script;
    script.user = "ivan";
    script.password = "secret";
    script.socks5BoundName = std::string(20, 'n');
    script.bytewise = true;
    ProxyDouble proxy(ProxyKind::Socks5, script);
    ASSERT_TRUE(proxy.Start());
    Fd fd = ConnectLoopback(proxy.Port());
    std::string reply;
    // The client offers two methods, password (02) and none (00). With a user in the script the
    // double has to pick 02.
    ASSERT_TRUE(SendAll(fd.Get(), std::string("\x05\x02\x02\x00", 4)));
    ASSERT_TRUE(RecvExact(fd.Get(), 2, &reply));
    EXPECT_EQ(reply, "\x05\x02");
    ASSERT_TRUE(SendAll(fd.Get(), std::string("\x01\x04ivan\x06secret")));
    ASSERT_TRUE(RecvExact(fd.Get(), 2, &reply));
    EXPECT_EQ(reply, std::string("\x01\x00", 2));
    // The host name is a literal of its own because its first letters are hex digits: written
    // straight after \x09 they would be read as part of that escape.
    ASSERT_TRUE(SendAll(fd.Get(), std::string("\x05\x01\x00\x03\x09", 5) + "echo.test" + Port(d.echo.Port())));
    // The reply is 4 bytes of header, 1 of name length, 20 of name and 2 of port, 27 in all. The
    // length shows up below as 0x14.
    ASSERT_TRUE(RecvExact(fd.Get(), 27, &reply));
    EXPECT_EQ(reply.substr(0, 5), std::string("\x05\x00\x00\x03\x14", 5));
    ExpectEcho(fd.Get());
}

TEST(ProxyDouble, Socks5Refusals)
{
    Doubles d;
    // Reading until the close proves that nothing follows the method reply. The second case is the
    // reverse of the first: the double wants a password and the client offers only "none". The
    // third sends back the scripted method 01 although the client never offered it.
    struct Case {
        ProxyScript script;
        std::string greeting, methodReply;
    } cases[] = {
        {{}, std::string("\x05\x01\x02", 3), "\x05\xFF"},  // offers only a password it has not got
        {Script([](auto& s) { s.user = "u"; }), std::string("\x05\x01\x00", 3), "\x05\xFF"},
        {Script([](auto& s) { s.socks5Method = 0x01; }), std::string("\x05\x01\x00", 3), "\x05\x01"},
    };
    for (const auto& c : cases) {
        ProxyDouble proxy(ProxyKind::Socks5, c.script);
        ASSERT_TRUE(proxy.Start());
        Fd fd = ConnectLoopback(proxy.Port());
        ASSERT_TRUE(SendAll(fd.Get(), c.greeting));
        EXPECT_EQ(RecvAll(fd.Get()), c.methodReply);
    }

    ProxyDouble wrongPassword(ProxyKind::Socks5, Script([](auto& s) {
                                  s.user = "u";
                                  s.password = "p";
                              }));
    ASSERT_TRUE(wrongPassword.Start());
    Fd fd = ConnectLoopback(wrongPassword.Port());
    // Greeting and login go out in one send, 3 and 5 bytes, so the double must take them apart
    // itself. Its answers arrive joined too: method 02 chosen, then login status 01, where any
    // value but zero is a failure.
    ASSERT_TRUE(SendAll(fd.Get(), std::string("\x05\x01\x02\x01\x01u\x01x", 8)));
    EXPECT_EQ(RecvAll(fd.Get()), std::string("\x05\x02\x01\x01", 4));

    ProxyDouble refused(ProxyKind::Socks5,
                        Script([](auto& s) { s.reply = std::string("\x05\x02\x00\x01\0\0\0\0\0\0", 10); }));
    ASSERT_TRUE(refused.Start());
    fd = ConnectLoopback(refused.Port());
    ASSERT_TRUE(SendAll(fd.Get(), std::string("\x05\x01\x00\x05\x01\x00\x01", 7) + kLoopback + Port(d.echo.Port())));
    // Twelve bytes are the 2 of the method reply and the 10 of the scripted refusal, whose second
    // byte 02 stands in place of the 00 for success.
    EXPECT_EQ(RecvAll(fd.Get()), std::string("\x05\x00\x05\x02\x00\x01\0\0\0\0\0\0", 12));
}

TEST(ProxyDouble, HttpConnectWithBasicCredentials)
{
    Doubles d;
    ProxyDouble proxy(ProxyKind::Http, Script([](auto& s) {
                          s.user = "ivan";
                          s.password = "secret";
                      }));
    ASSERT_TRUE(proxy.Start());
    const std::string target = "127.0.0.1:" + std::to_string(d.echo.Port());
    const std::string head = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";

    Fd fd = ConnectLoopback(proxy.Port());
    ASSERT_TRUE(SendAll(fd.Get(), head + "\r\n"));
    EXPECT_EQ(RecvAll(fd.Get()).substr(0, 13), "HTTP/1.1 407 ");

    // RecvAll has read the first connection to its end, so the attempt with credentials needs a
    // new one.
    fd = ConnectLoopback(proxy.Port());
    const std::string creds = kestra::EncodeBase64("ivan:secret");
    ASSERT_TRUE(SendAll(fd.Get(), head + "Proxy-Authorization: Basic " + creds + "\r\n\r\n"));
    std::string reply;
    // Reading stops at the blank line that ends the HTTP header, and the tunnel's data begins
    // right after it.
    ASSERT_TRUE(RecvUntil(fd.Get(), "\r\n\r\n", &reply));
    EXPECT_EQ(reply, "HTTP/1.1 200 Connection established\r\nProxy-Agent: double\r\n\r\n");
    ExpectEcho(fd.Get());
}

TEST(ProxyDouble, ScriptedHttpReplyAndUnreachableTarget)
{
    ProxyDouble scripted(ProxyKind::Http, Script([](auto& s) {
                             s.reply = "HTTP/1.0 403 Forbidden\r\n\r\n";
                             s.bytewise = true;
                         }));
    ASSERT_TRUE(scripted.Start());
    Fd fd = ConnectLoopback(scripted.Port());
    ASSERT_TRUE(SendAll(fd.Get(), "CONNECT a:1 HTTP/1.1\r\nHost: a:1\r\n\r\n"));
    EXPECT_EQ(RecvAll(fd.Get()), "HTTP/1.0 403 Forbidden\r\n\r\n");

    // A port nobody listens on: the proxies answer their refusal.
    std::uint16_t closed = 0;
    // Held in a variable so that it lives to the end of the test; an ignored result would be
    // destroyed at once.
    const Fd held = RefusingLoopback(&closed);
    ProxyDouble socks4(ProxyKind::Socks4);
    ASSERT_TRUE(socks4.Start());
    fd = ConnectLoopback(socks4.Port());
    ASSERT_TRUE(SendAll(fd.Get(), std::string("\x04\x01", 2) + Port(closed) + kLoopback + std::string(1, '\0')));
    EXPECT_EQ(RecvAll(fd.Get()).substr(0, 2), std::string("\x00\x5B", 2));
}

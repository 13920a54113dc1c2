// Proxy doubles for tests: SOCKS4/4A, SOCKS5 and HTTP CONNECT on loopback.
// After a good handshake they connect to the requested target (any name is
// taken to mean 127.0.0.1) and relay bytes both ways. Replies can be scripted:
// refusals, other methods, replies written a byte at a time.
#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testing/LoopbackServer.h"

namespace kestra::testing {

enum class ProxyKind { Socks4, Socks5, Http };

struct ProxyScript {
    // Credentials the proxy asks for (SOCKS5 username/password, HTTP Basic);
    // none asked for when user is empty.
    std::string user;
    std::string password;
    // SOCKS5: method answered to the greeting instead of the proxy's own choice.
    std::optional<std::uint8_t> socks5Method;
    // SOCKS5: answer to the username/password request instead of 01 00 / 01 01.
    std::optional<std::string> socks5AuthReply;
    // SOCKS5: the connect reply names the bound address by this host name
    // (address type 3) instead of an IPv4 address.
    std::string socks5BoundName;
    // Bytes sent instead of the good reply to the connect request; the
    // connection is then closed.
    std::optional<std::string> reply;
    // HTTP: the reply sent to a good request (status line, headers, empty line).
    std::string httpReply = "HTTP/1.1 200 Connection established\r\nProxy-Agent: double\r\n\r\n";
    // Each reply byte goes out in a segment of its own.
    bool bytewise = false;
};

class ProxyDouble : public LoopbackServer {
public:
    explicit ProxyDouble(ProxyKind kind, ProxyScript script = {}) : kind_(kind), script_(std::move(script)) {}
    ~ProxyDouble() override { Stop(); }

    // The bytes each connection's client sent during its handshake, in
    // connection order (everything read before relaying began).
    std::vector<std::string> Handshakes() const;

protected:
    void Serve(int fd) override;

private:
    struct Target {
        std::uint32_t address = 0;  // host byte order
        std::uint16_t port = 0;
    };
    // Each runs one handshake, collecting the client's bytes in seen, and
    // returns the connection to the target, or none after a refusal.
    Fd Socks4(int fd, std::string& seen);
    Fd Socks5(int fd, std::string& seen);
    Fd Http(int fd, std::string& seen);
    bool Reply(int fd, const std::string& bytes) const;
    void Record(std::string seen);

    const ProxyKind kind_;
    const ProxyScript script_;
    mutable std::mutex handshakesMutex_;  // guards handshakes_
    std::vector<std::string> handshakes_;
};

}  // namespace kestra::testing

// The proxy handshakes (SOCKS4, SOCKS4A, SOCKS5, HTTP/1.1 CONNECT) as a byte-in,
// byte-out state machine: the proxy socket layer sends what it produces and
// feeds it what the proxy answers, never reading past the proxy's reply.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestra {

enum class ProxyType : int { None = 0, Socks4 = 1, Socks4a = 2, Socks5 = 3, Http11 = 4 };

// The network profile's words "SOCKS4", "SOCKS4A", "SOCKS5", "HTTP11"; anything else is None.
ProxyType ProxyTypeFromWord(std::string_view word);

struct ProxySettings {
    ProxyType type = ProxyType::None;
    std::string host;
    int port = 0;
    std::optional<std::string> user;
    std::optional<std::string> password;
    bool useAuthentication = false;
};

// Codes of the layer's reports about a handshake.
enum ProxyReport : int {
    kProxyCannotReach = 1,
    kProxyRequestFailed = 2,
    kProxyUnsupportedMethod = 4,
    kProxyAuthRefused = 5,
    kProxyNoCredentials = 6,
    kProxyUnresolvable = 7,
    kProxyListening = 8,
};

// The text of a reply that does not start like an HTTP reply.
inline constexpr std::string_view kNoValidHttpReply = "No valid HTTP reponse";

// Where the connection is to go through the proxy.
struct ProxyTarget {
    std::uint32_t address = 0;  // IPv4 in host byte order; 0 when not resolved locally
    std::uint16_t port = 0;     // host byte order
    std::string name;           // host name, or empty
};

class CProxyHandshake {
public:
    enum class Outcome {
        More,       // read again (Want() bytes at most)
        Send,       // send ToSend(), then read again
        Connected,  // the proxy connected: the stream now belongs to the target
        Failed,     // Report() and Text() say why
    };

    CProxyHandshake(const ProxySettings& settings, ProxyTarget target);

    // The first request: Send with its bytes, or Failed.
    Outcome Start();
    // Bytes the handshake reads next at most: never more than the proxy's reply holds.
    std::size_t Want() const;
    // Takes received bytes (at most Want()).
    Outcome Feed(const void* data, std::size_t n);

    const std::string& ToSend() const { return send_; }
    int Report() const { return report_; }
    const std::string& Text() const { return text_; }
    // Handshake step: 0 none, 1 first request sent, SOCKS5 2 authenticating, 3 connecting.
    int Step() const { return step_; }

private:
    Outcome Fail(int report, std::string text = {});
    Outcome SendNext(std::string bytes, int step);
    std::string Socks5Connect() const;
    Outcome FeedSocks4();
    Outcome FeedSocks5();
    Outcome FeedHttp();

    ProxySettings settings_;
    ProxyTarget target_;
    std::string reply_;       // the reply being collected
    std::size_t needed_ = 0;  // bytes the current SOCKS reply needs in all
    std::string send_;
    int step_ = 0;
    int report_ = 0;
    std::string text_;
    bool finished_ = false;
};

}  // namespace kestra

// Reaching the archive server through a proxy: the SOCKS5 handshake (with or
// without user and password) and HTTP CONNECT (with or without Basic
// credentials), run on a blocking stream socket before any frame is sent.
#pragma once
#include "zivozarivid/Packdata.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace kestra::zivozarivid {

inline constexpr std::int32_t kProxySocks5 = 1;
inline constexpr std::int32_t kProxyHttp = 2;

// Lets the owner of a socket stop a connect that has not begun: the connect
// begins under the lock, and only while stop is not set. An owner that sets
// stop, then shuts the socket down under the same lock, knows that no
// connect begins after that, and that one begun before is cut.
struct ConnectStop {
    std::mutex& Lock;
    const std::atomic<bool>& Stop;
};

// What a handshake reads of the connection's direction.
struct ProxyParams {
    std::int32_t ConId = 0;  // connection id, for the trace
    std::string ServerIP;    // the archive server (dotted address or host name)
    std::int32_t ServerPort = 0;
    std::int32_t ProxyType = 0;  // kProxySocks5 or kProxyHttp
    std::string ProxyIP;         // the proxy (dotted address or host name)
    std::int32_t ProxyPort = 0;
    bool ProxyAuth = false;
    std::string ProxyLogin;
    std::string ProxyPassword;
    const ConnectStop* Stop = nullptr;  // for the connect to the proxy; none: it always begins
};

enum class ProxyError {
    None,
    Connect,  // the proxy could not be reached
    Send,
    Receive,       // an error, the end of the connection or the time-out while reading
    ShortReply,    // the proxy closed in the middle of a reply
    BadVersion,    // not a SOCKS5 proxy
    AuthRequired,  // no offered method is acceptable to the proxy
    UnknownMethod,
    NoCredentials,       // the proxy asks for user and password and none are set
    CredentialsTooLong,  // a login or password above 255 bytes
    AuthFailed,
    BadReply,
    Refused,  // a non-zero SOCKS5 reply code (in ReplyCode)
    AddressType,
    BadTarget,    // the server address cannot be put in the request
    HttpStatus,   // the HTTP proxy did not answer 200
    UnknownType,  // a proxy type other than SOCKS5 and HTTP
};

struct ProxyResult {
    ProxyError Error = ProxyError::None;
    int ReplyCode = 0;      // SOCKS5 reply code, as a signed byte
    std::string LastError;  // what went wrong, for the run log; empty on success
    bool Ok() const { return Error == ProxyError::None; }
};

// Receives each trace line for "net.log".
using NetTrace = std::function<void(const std::string&)>;

// The trace text of a SOCKS5 connect reply code (0 is success).
std::string Socks5ReplyText(int code);

// Messages the client sends.
Bytes Socks5Greeting(bool auth);
// nullopt when the login or the password is longer than 255 bytes.
std::optional<Bytes> Socks5Credentials(std::string_view login, std::string_view password);
Bytes Socks5ConnectRequest(const std::array<std::uint8_t, 4>& address, std::int32_t port);
std::string HttpConnectRequest(const ProxyParams& params);

// The IPv4 address of a dotted text or a host name.
std::optional<std::array<std::uint8_t, 4>> ResolveIPv4(const std::string& host);
// Connects the blocking socket to host:port (low 16 bits of port) within the
// time-out; on failure *error holds the system's message. With stop given,
// the connect does not begin once stop is set. Memory the system refuses
// the connect throws std::bad_alloc (see ThrowIfNoMemory in Failure.h), as
// it does in the handshakes below.
bool ConnectTcp(int fd, const std::string& host, std::int32_t port, std::chrono::milliseconds timeout,
                std::string* error, const ConnectStop* stop = nullptr);

// Handshakes over a socket already connected to the proxy. Every read waits
// at most the time-out. The caller closes the socket after a failure.
ProxyResult Socks5Handshake(int fd, const ProxyParams& params, std::chrono::milliseconds timeout,
                            const NetTrace& trace);
ProxyResult HttpHandshake(int fd, const ProxyParams& params, std::chrono::milliseconds timeout, const NetTrace& trace);

// Connect the socket to the proxy, then run the handshake.
ProxyResult ConnectSocks5(int fd, const ProxyParams& params, std::chrono::milliseconds timeout, const NetTrace& trace);
ProxyResult ConnectHttp(int fd, const ProxyParams& params, std::chrono::milliseconds timeout, const NetTrace& trace);
// ConnectSocks5 or ConnectHttp by the proxy type; UnknownType (and the socket
// left unconnected) for any other type.
ProxyResult ConnectProxy(int fd, const ProxyParams& params, std::chrono::milliseconds timeout, const NetTrace& trace);

}  // namespace kestra::zivozarivid

/*
 * Plays the proxy's side of three handshakes, then becomes a plain byte pipe. Serve picks the
 * handshake by kind, records what the client sent whether or not it was accepted, and relays only
 * if a target connection came back. Within a handshake the client's request is read in full before
 * a scripted reply or a connection attempt, so that a scripted refusal still leaves the request on
 * record. Reads take no byte beyond the handshake, which leaves early payload for the relay.
 */
#include "testing/ProxyDouble.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdlib>

#include "terminal/core/Base64.h"

namespace kestra::testing {

namespace {

// char may be signed: without the cast 0x90 could become -112 and spoil the shifts that build
// ports and addresses.
std::uint8_t Byte(const std::string& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// The local port of a connected socket, in host byte order.
std::uint16_t LocalPort(int fd)
{
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len);
    return ntohs(sa.sin_port);
}

// High byte first, as on the wire: 8080 is 0x1F90 and gives 1F 90.
std::string PortBytes(std::uint16_t port) { return {static_cast<char>(port >> 8), static_cast<char>(port & 0xFF)}; }

}  // namespace

std::vector<std::string> ProxyDouble::Handshakes() const
{
    // Connection threads append while a test reads, so the list is copied under the lock.
    std::lock_guard lock(handshakesMutex_);
    return handshakes_;
}

void ProxyDouble::Record(std::string seen)
{
    std::lock_guard lock(handshakesMutex_);
    handshakes_.push_back(std::move(seen));
}

bool ProxyDouble::Reply(int fd, const std::string& bytes) const
{
    return script_.bytewise ? SendBytewise(fd, bytes) : SendAll(fd, bytes);
}

void ProxyDouble::Serve(int fd)
{
    std::string seen;
    Fd upstream;
    switch (kind_) {
    case ProxyKind::Socks4: upstream = Socks4(fd, seen); break;
    case ProxyKind::Socks5: upstream = Socks5(fd, seen); break;
    case ProxyKind::Http: upstream = Http(fd, seen); break;
    }
    Record(std::move(seen));
    if (!upstream) return;
    Track(upstream.Get());
    Relay(fd, upstream.Get());
    // Must precede the closing of upstream at the end of this scope, or Stop could cut a reused
    // descriptor number.
    Forget(upstream.Get());
}

Fd ProxyDouble::Socks4(int fd, std::string& seen)
{
    std::string part;
    // The fixed part: version, command, two port bytes, four address bytes. The user id follows,
    // ended by a zero byte.
    if (!RecvExact(fd, 8, &part)) return Fd();
    seen = part;
    if (!RecvUntil(fd, std::string_view("\0", 1), &part)) return Fd();
    seen += part;
    Target target;
    // Port bytes 1F 90 give 0x1F << 8 | 0x90 = 8080.
    target.port = static_cast<std::uint16_t>(Byte(seen, 2) << 8 | Byte(seen, 3));
    target.address =
        static_cast<std::uint32_t>(Byte(seen, 4)) << 24 | Byte(seen, 5) << 16 | Byte(seen, 6) << 8 | Byte(seen, 7);
    if (target.address != 0 && target.address <= 0xFF) {  // 0.0.0.x: a host name follows
        if (!RecvUntil(fd, std::string_view("\0", 1), &part)) return Fd();
        seen += part;
        target.address = INADDR_LOOPBACK;
    }
    if (script_.reply) {
        Reply(fd, *script_.reply);
        return Fd();
    }
    Fd upstream = Byte(seen, 0) == 4 && Byte(seen, 1) == 1 ? ConnectIpv4(target.address, target.port) : Fd();
    if (!upstream) {
        // 5B refuses and 5A below grants. The explicit length is needed, as a string built from
        // the literal alone would end at its first zero byte.
        Reply(fd, std::string("\x00\x5B\0\0\0\0\0\0", 8));
        return Fd();
    }
    // A grant echoes the six port and address bytes of the request.
    if (!Reply(fd, std::string("\x00\x5A", 2) + seen.substr(2, 6))) return Fd();
    return upstream;
}

Fd ProxyDouble::Socks5(int fd, std::string& seen)
{
    std::string part;
    if (!RecvExact(fd, 2, &part)) return Fd();
    seen = part;
    // The method count is passed by value before part is cleared for reuse; a count of 0 reads
    // nothing and leaves no method offered.
    if (!RecvExact(fd, Byte(part, 1), &part)) return Fd();
    seen += part;
    const bool offersNone = part.find('\x00') != std::string::npos;
    const bool offersPassword = part.find('\x02') != std::string::npos;
    // FF means no acceptable method. A scripted method wins, then a configured user demands the
    // password method, and only without a user will "no authentication" do.
    std::uint8_t method = 0xFF;
    if (script_.socks5Method)
        method = *script_.socks5Method;
    else if (!script_.user.empty())
        method = offersPassword ? 0x02 : 0xFF;
    else if (offersNone)
        method = 0x00;
    if (!Reply(fd, std::string{'\x05', static_cast<char>(method)}) || (method != 0x00 && method != 0x02)) return Fd();

    if (method == 0x02) {
        std::string user, password;
        if (!RecvExact(fd, 2, &part)) return Fd();
        seen += part;
        if (!RecvExact(fd, Byte(part, 1), &user) || !RecvExact(fd, 1, &part)) return Fd();
        seen += user + part;
        if (!RecvExact(fd, Byte(part, 0), &password)) return Fd();
        seen += password;
        const bool good = user == script_.user && password == script_.password;
        // A scripted answer changes what the client is told, not the check: wrong credentials end
        // the handshake even after a scripted success, and a nonzero status ends it even for right
        // ones.
        const std::string answer = script_.socks5AuthReply.value_or(good ? std::string("\x01\x00", 2) : "\x01\x01");
        if (!Reply(fd, answer) || !good || answer[1] != 0) return Fd();
    }

    if (!RecvExact(fd, 4, &part)) return Fd();
    seen += part;
    Target target;
    const std::uint8_t command = Byte(part, 1);
    const std::uint8_t type = Byte(part, 3);
    if (type == 0x01) {
        if (!RecvExact(fd, 4, &part)) return Fd();
        seen += part;
        target.address =
            static_cast<std::uint32_t>(Byte(part, 0)) << 24 | Byte(part, 1) << 16 | Byte(part, 2) << 8 | Byte(part, 3);
    } else if (type == 0x03) {
        if (!RecvExact(fd, 1, &part)) return Fd();
        seen += part;
        if (!RecvExact(fd, Byte(part, 0), &part)) return Fd();
        seen += part;
        target.address = INADDR_LOOPBACK;
    } else {
        // Status 08 is "address type not supported"; IPv6 (type 4) ends up here.
        Reply(fd, std::string("\x05\x08\x00\x01\0\0\0\0\0\0", 10));
        return Fd();
    }
    if (!RecvExact(fd, 2, &part)) return Fd();
    seen += part;
    target.port = static_cast<std::uint16_t>(Byte(part, 0) << 8 | Byte(part, 1));

    if (script_.reply) {
        Reply(fd, *script_.reply);
        return Fd();
    }
    // Only CONNECT is served; other commands share the refusal of a failed connection.
    Fd upstream = command == 0x01 ? ConnectIpv4(target.address, target.port) : Fd();
    if (!upstream) {
        Reply(fd, std::string("\x05\x05\x00\x01\0\0\0\0\0\0", 10));
        return Fd();
    }
    std::string answer("\x05\x00\x00", 3);
    // The length of a bound name travels in one byte, so it can be at most 255.
    if (script_.socks5BoundName.empty())
        answer += std::string("\x01\x7F\x00\x00\x01", 5);
    else
        answer += '\x03' + std::string(1, static_cast<char>(script_.socks5BoundName.size())) + script_.socks5BoundName;
    // The port reported is that of the proxy's own end of the connection to the target.
    answer += PortBytes(LocalPort(upstream.Get()));
    if (!Reply(fd, answer)) return Fd();
    return upstream;
}

Fd ProxyDouble::Http(int fd, std::string& seen)
{
    if (!RecvUntil(fd, "\r\n\r\n", &seen)) return Fd();
    Target target;
    // "CONNECT host:port HTTP/1.1"
    const std::size_t lineEnd = seen.find("\r\n");
    const std::string line = seen.substr(0, lineEnd);
    const std::size_t hostStart = line.find(' ');
    const std::size_t hostEnd = line.find(' ', hostStart + 1);
    const std::size_t colon = line.rfind(':', hostEnd);
    if (line.compare(0, 8, "CONNECT ") != 0 || hostEnd == std::string::npos || colon == std::string::npos ||
        colon < hostStart) {
        Reply(fd, "HTTP/1.1 400 Bad Request\r\n\r\n");
        return Fd();
    }
    const std::string host = line.substr(hostStart + 1, colon - hostStart - 1);
    target.port =
        static_cast<std::uint16_t>(std::strtoul(line.substr(colon + 1, hostEnd - colon - 1).c_str(), nullptr, 10));
    in_addr a{};
    // Anything but a dotted IPv4 address counts as a name and is not looked up.
    target.address = ::inet_pton(AF_INET, host.c_str(), &a) == 1 ? ntohl(a.s_addr) : INADDR_LOOPBACK;

    if (!script_.user.empty()) {
        // The line breaks on both sides make the match cover a whole header line; the comparison
        // is exact, letter case included.
        const std::string want =
            "\r\nProxy-Authorization: Basic " + EncodeBase64(script_.user + ":" + script_.password) + "\r\n";
        if (seen.find(want) == std::string::npos) {
            Reply(fd,
                  "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"double\"\r\n\r\n");
            return Fd();
        }
    }
    // Comes after the credentials check, so a client that fails it gets the 407 rather than the
    // scripted reply.
    if (script_.reply) {
        Reply(fd, *script_.reply);
        return Fd();
    }
    Fd upstream = ConnectIpv4(target.address, target.port);
    if (!upstream) {
        Reply(fd, "HTTP/1.1 502 Bad Gateway\r\n\r\n");
        return Fd();
    }
    if (!Reply(fd, script_.httpReply)) return Fd();
    return upstream;
}

}  // namespace kestra::testing

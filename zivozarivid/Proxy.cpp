/*
 * Connects a socket to a proxy and asks it for a tunnel to the archive server. ConnectProxy picks
 * SOCKS5 or HTTP by the type; both go through ConnectThen, which runs ConnectTcp and then the
 * handshake on the same descriptor. The handshakes send with SendAll and wait with poll against a
 * deadline, so a silent proxy cannot hold them for ever. Failures come back as a ProxyResult with
 * a text for the log, while memory refused leaves as std::bad_alloc. The descriptor stays the
 * caller's: it is not closed here, even on failure.
 */
#include "zivozarivid/Proxy.h"

#include "platform/Base64.h"
#include "platform/Cp1251.h"
#include "zivozarivid/Failure.h"
#include "zivozarivid/Logger.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace kestra::zivozarivid {

namespace {

using Clock = std::chrono::steady_clock;

// Milliseconds left until the deadline, for poll.
int MsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline already past gives 0, so poll still looks once without waiting; the upper bound
    // keeps the value within an int.
    return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, 1'000'000'000));
}

// Waits until fd is ready for events; 0 when ready, else the error number.
int Wait(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = poll(&p, 1, MsLeft(deadline));
        // An error or a hang-up on the socket counts as ready too; the call that follows finds out
        // which it was.
        if (rc > 0) return 0;
        if (rc == 0) return ETIMEDOUT;
        // After a signal the loop works out the time left anew, so interruptions do not push the
        // deadline back.
        if (errno != EINTR) return errno;
    }
}

// Success is a full count with error 0; a caller that reads must test the count, since a close
// sets no error.
struct IoResult {
    std::size_t count = 0;  // bytes moved
    int error = 0;          // 0 with a short count: the peer closed the connection
};

IoResult SendAll(int fd, const void* data, std::size_t size, Clock::time_point deadline)
{
    IoResult r;
    const auto* p = static_cast<const char*>(data);
    while (r.count < size) {
        // One deadline covers the whole message, however many pieces the socket takes it in.
        if ((r.error = Wait(fd, POLLOUT, deadline)) != 0) return r;
        // MSG_NOSIGNAL makes a closed peer an EPIPE error here instead of a SIGPIPE, which by
        // default ends the process.
        const ssize_t n = send(fd, p + r.count, size - r.count, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            ThrowIfNoMemory(errno);
            r.error = errno;
            return r;
        }
        r.count += static_cast<std::size_t>(n);
    }
    return r;
}

// Reads exactly size bytes unless the peer closes, fails or the deadline passes.
IoResult ReadExact(int fd, std::uint8_t* data, std::size_t size, Clock::time_point deadline)
{
    IoResult r;
    while (r.count < size) {
        if ((r.error = Wait(fd, POLLIN, deadline)) != 0) return r;
        const ssize_t n = recv(fd, data + r.count, size - r.count, 0);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            ThrowIfNoMemory(errno);
            r.error = errno;
            return r;
        }
        // The peer closed: the short count goes back with error 0, and what was read so far stays
        // in data.
        if (n == 0) return r;
        r.count += static_cast<std::size_t>(n);
    }
    return r;
}

// The message for a read that brought nothing: the system's, or the peer's close.
std::string ReadFailure(const IoResult& r) { return SystemMessage(r.error ? r.error : ECONNRESET); }

// Builds a failure, traced when trace lines are wanted for it.
ProxyResult Fail(ProxyError error, std::string text, const NetTrace& trace, bool traced = true)
{
    // Traced first, because the next line moves the text away.
    if (traced && trace) trace(text);
    return ProxyResult{error, 0, std::move(text)};
}

// A host text that can stand in a request line: no blanks or control bytes.
bool PrintableHost(std::string_view host)
{
    if (host.empty()) return false;
    // Compared as unsigned, so that bytes from 0x80 up are not negative and taken for control
    // bytes.
    for (char c : host)
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7F) return false;
    return true;
}

std::string ConId(const ProxyParams& p) { return ". Con.Id = " + std::to_string(p.ConId); }

// The status line of an HTTP reply says 200.
bool StatusIs200(std::string_view reply)
{
    // Without a line end, find gives npos and the whole reply is taken as the line.
    const std::string_view line = reply.substr(0, reply.find("\r\n"));
    if (line.substr(0, 5) != "HTTP/") return false;
    std::size_t at = line.find(' ');
    if (at == std::string_view::npos) return false;
    while (at < line.size() && line[at] == ' ')
        ++at;
    const std::string_view rest = line.substr(at);
    // The code must stand alone: "200 OK" and a bare "200" pass, "2001" does not.
    return rest.substr(0, 3) == "200" && (rest.size() == 3 || rest[3] == ' ');
}

}  // namespace

std::string Socks5ReplyText(int code)
{
    // The handshake passes the reply byte as a signed number, so bytes from 0x80 up arrive
    // negative and get the default text.
    switch (code) {
    case 0: return W("Socks5, Соединение через прокси установлено.");
    case 1: return "Socks5, Error: general SOCKS server failure.";
    case 2: return "Socks5, Error: connection not allowed by ruleset.";
    case 3: return "Socks5, Error: Network unreachable.";
    case 4: return "Socks5, Error: Host unreachable.";
    case 5: return "Socks5, Error: Connection refused.";
    case 6: return "Socks5, Error: TTL expired.";
    case 7: return "Socks5, Error: Command not supported.";
    case 8: return "Socks5, Error: Address type not supported.";
    case 9: return "Socks5, Error: to X'FF' unassigned.";
    default: return "Socks5, Error: General Failure or Failed to connect destination server.";
    }
}

// Version, number of methods, then the methods: 2 is login and password, 0 is no login. With auth
// both are offered and the proxy chooses.
Bytes Socks5Greeting(bool auth) { return auth ? Bytes{5, 2, 2, 0} : Bytes{5, 1, 0}; }

std::optional<Bytes> Socks5Credentials(std::string_view login, std::string_view password)
{
    // Each length travels in one byte, where 256 would wrap to 0, so a longer text is refused
    // rather than cut.
    if (login.size() > 255 || password.size() > 255) return std::nullopt;
    // The leading 1 is the version of the login exchange, not that of SOCKS.
    Bytes b{1, static_cast<std::uint8_t>(login.size())};
    b.insert(b.end(), login.begin(), login.end());
    b.push_back(static_cast<std::uint8_t>(password.size()));
    b.insert(b.end(), password.begin(), password.end());
    return b;
}

Bytes Socks5ConnectRequest(const std::array<std::uint8_t, 4>& address, std::int32_t port)
{
    // The port goes high byte first: 443 is sent as 01 BB. The bytes before the address say
    // version 5, connect, reserved, IPv4.
    const auto p = static_cast<std::uint16_t>(port);
    return {5,
            1,
            0,
            1,
            address[0],
            address[1],
            address[2],
            address[3],
            static_cast<std::uint8_t>(p >> 8),
            static_cast<std::uint8_t>(p & 0xFF)};
}

std::string HttpConnectRequest(const ProxyParams& params)
{
    // ServerIP goes in unchanged, so it must have passed PrintableHost, as HttpHandshake sees to
    // before calling.
    const std::string target = params.ServerIP + ":" + std::to_string(params.ServerPort);
    std::string text = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n";
    if (params.ProxyAuth)
        text += "Proxy-Authorization: Basic " + platform::EncodeBase64(params.ProxyLogin + ":" + params.ProxyPassword) +
                "\r\n";
    // The empty line ends the request; without it the proxy would go on waiting for headers.
    return text + "\r\n";
}

std::optional<std::array<std::uint8_t, 4>> ResolveIPv4(const std::string& host)
{
    in_addr a{};
    if (inet_pton(AF_INET, host.c_str(), &a) != 1) {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (host.empty()) return std::nullopt;
        const int rc = getaddrinfo(host.c_str(), nullptr, &hints, &found);
        // Memory refused is the program's failure, not the name's.
        if (rc == EAI_MEMORY || (rc == EAI_SYSTEM && errno == ENOMEM)) throw std::bad_alloc();
        if (rc != 0 || !found) return std::nullopt;
        // Frees the list on leaving the block, after the address has been copied out of its first
        // entry.
        const std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, freeaddrinfo);
        a = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    }
    std::array<std::uint8_t, 4> out;
    std::memcpy(out.data(), &a.s_addr, 4);
    return out;
}

bool ConnectTcp(int fd, const std::string& host, std::int32_t port, std::chrono::milliseconds timeout,
                std::string* error, const ConnectStop* stop)
{
    // The lookup comes before the time-out starts to count, so a slow resolver adds its own time.
    const auto address = ResolveIPv4(host);
    if (!address) {
        if (error) *error = SystemMessage(EHOSTUNREACH);
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    std::memcpy(&sa.sin_addr.s_addr, address->data(), 4);

    // Connect without blocking so that a silent address fails at the time-out,
    // then give the socket back its blocking mode.
    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
        if (error) *error = SystemMessage(errno);
        return false;
    }
    int err = 0;
    // Without blocking, the connect begins at once: under the owner's lock
    // it cannot begin after the owner has stopped it.
    const auto begin = [&] { return connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0 ? 0 : errno; };
    if (stop) {
        std::lock_guard guard(stop->Lock);
        // A stop becomes ECANCELED, which skips the wait below and ends as an ordinary failed
        // connect.
        err = stop->Stop.load() ? ECANCELED : begin();
    } else {
        err = begin();
    }
    // An interrupted connect goes on in the background just as one in progress does, so it is
    // waited for and not called again.
    if (err == EINPROGRESS || err == EINTR) {
        err = Wait(fd, POLLOUT, Clock::now() + timeout);
        if (err == 0) {
            socklen_t len = sizeof err;
            // Writable only says that the attempt has ended; SO_ERROR says how, with 0 for
            // connected.
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
    }
    // Done on success and failure alike, and before the next line can throw.
    fcntl(fd, F_SETFL, flags);
    ThrowIfNoMemory(err);
    if (err != 0 && error) *error = SystemMessage(err);
    return err == 0;
}

ProxyResult Socks5Handshake(int fd, const ProxyParams& params, std::chrono::milliseconds timeout, const NetTrace& trace)
{
    const auto recvFailed = [&](const IoResult& r) {
        return Fail(ProxyError::Receive, "Socks5, recv == SOCKET_ERROR" + ConId(params) + "\n" + ReadFailure(r), trace);
    };
    const auto sendMessage = [&](const Bytes& b, ProxyResult* failure) {
        const IoResult r = SendAll(fd, b.data(), b.size(), Clock::now() + timeout);
        // SendAll returns error 0 only when every byte has gone, so the count needs no test.
        if (r.error == 0) return true;
        *failure = Fail(ProxyError::Send, "send(...) == SOCKET_ERROR " + SystemMessage(r.error), trace);
        return false;
    };
    ProxyResult failure;

    // Method choice.
    if (!sendMessage(Socks5Greeting(params.ProxyAuth), &failure)) return failure;
    // Room for the longest connect reply: 5 bytes, then a name of 255 and a port of 2, makes 262.
    std::uint8_t reply[262];
    IoResult r = ReadExact(fd, reply, 2, Clock::now() + timeout);
    // Nothing at all is a receive failure with the system's reason; a single byte is a short
    // reply, told apart below.
    if (r.count == 0) return recvFailed(r);
    if (r.count != 2)
        return Fail(ProxyError::ShortReply,
                    "Socks5, Error: recv_ret=" + std::to_string(static_cast<long long>(r.count)) + ConId(params),
                    trace);
    if (reply[0] != 5)
        return Fail(ProxyError::BadVersion,
                    W("Socks5, Error: Соединение через socks5 не поддерживается, Ответ = ") + std::to_string(reply[0]) +
                        ConId(params),
                    trace);
    switch (reply[1]) {
    case 0: break;
    case 2: {
        // The proxy may name this method although the greeting did not offer it; without
        // credentials there is nothing to send.
        if (!params.ProxyAuth)
            return Fail(ProxyError::NoCredentials, W("Socks5, Error: Нет настроек авторизации") + ConId(params), trace);
        const auto credentials = Socks5Credentials(params.ProxyLogin, params.ProxyPassword);
        if (!credentials)
            return Fail(ProxyError::CredentialsTooLong,
                        W("Socks5, Error: Логин или пароль прокси длиннее 255 байт") + ConId(params), trace);
        if (!sendMessage(*credentials, &failure)) return failure;
        r = ReadExact(fd, reply, 2, Clock::now() + timeout);
        // Only the status byte is judged, with 0 for accepted; a close or a time-out here also
        // counts as a failed login.
        if (r.count != 2 || reply[1] != 0)
            return Fail(ProxyError::AuthFailed, W("Socks5, Error: Авторизация не пройдена") + ConId(params), trace);
        break;
    }
    // 255 is the proxy's answer that none of the offered methods will do.
    case 255: return Fail(ProxyError::AuthRequired, "Socks5, Error: Auth Required" + ConId(params), trace);
    default:
        return Fail(ProxyError::UnknownMethod,
                    W("Socks5, Error: Неизвестный метод. Метод = ") + std::to_string(reply[1]) + ConId(params), trace);
    }

    // Connect request for the archive server.
    const auto address = ResolveIPv4(params.ServerIP);
    // The request carries an IPv4 address, not a name, so the server's name is resolved on this
    // side, not by the proxy.
    if (!address)
        return Fail(ProxyError::BadTarget,
                    W("Socks5, Error: Не удалось определить адрес сервера ") + params.ServerIP + ConId(params), trace);
    if (!sendMessage(Socks5ConnectRequest(*address, params.ServerPort), &failure)) return failure;
    // Five bytes reach just past the address type to the first address byte, or a name's length,
    // from which the rest is worked out.
    r = ReadExact(fd, reply, 5, Clock::now() + timeout);
    if (r.count == 0) return recvFailed(r);
    // This needs only the first byte, so it comes before the test for all five: a wrong version is
    // reported as such even in a short reply.
    if (reply[0] != 5 && reply[0] != 0)
        return Fail(ProxyError::BadReply, W("Socks5, Ошибка в ответе") + ConId(params), trace);
    if (r.count != 5) return recvFailed(r);
    const int code = static_cast<std::int8_t>(reply[1]);
    if (trace) trace(Socks5ReplyText(code));
    if (code != 0) {
        // Built without Fail, which would trace the text a second time; it also carries the
        // proxy's code to the caller.
        ProxyResult refused{ProxyError::Refused, code, Socks5ReplyText(code)};
        return refused;
    }

    // The rest of the reply (bound address and port, unused) is read whole so
    // that the first frame starts clean.
    std::size_t rest = 0;
    // reply[4] is already read. IPv4 leaves 3 address bytes and 2 of port, 5 in all; IPv6 leaves
    // 15 and 2, 17. For a name reply[4] is its length, so 10 leaves 12.
    switch (reply[3]) {
    case 1: rest = 5; break;
    case 3: rest = reply[4] + 2u; break;
    case 4: rest = 17; break;
    default: return Fail(ProxyError::AddressType, W("Socks5, Error: Неизвестный тип адреса."), trace);
    }
    r = ReadExact(fd, reply + 5, rest, Clock::now() + timeout);
    if (r.count != rest) return recvFailed(r);
    return {};
}

ProxyResult HttpHandshake(int fd, const ProxyParams& params, std::chrono::milliseconds timeout, const NetTrace& trace)
{
    // The server's address goes into the request line as it is: nothing that
    // could end the line or add a header may pass.
    if (!PrintableHost(params.ServerIP))
        return Fail(ProxyError::BadTarget, W("Http, Error: Недопустимый адрес сервера") + ConId(params), trace);
    const std::string request = HttpConnectRequest(params);
    const IoResult sent = SendAll(fd, request.data(), request.size(), Clock::now() + timeout);
    if (sent.error != 0)
        return Fail(ProxyError::Send,
                    "Http, send == SOCKET_ERROR Con->Id=" + std::to_string(params.ConId) + " host=" + params.ProxyIP +
                        " port=" + std::to_string(params.ProxyPort) + "\n" + SystemMessage(sent.error),
                    trace);

    // Read the reply head (up to its blank line, at most 2048 bytes); the
    // server never speaks first, so nothing of its own is lost.
    constexpr std::size_t kMaxReply = 2048;
    std::string head;
    // One deadline for the whole head, so a proxy sending a byte at a time cannot stretch the
    // wait.
    const Clock::time_point deadline = Clock::now() + timeout;
    while (head.size() < kMaxReply && head.find("\r\n\r\n") == std::string::npos) {
        char chunk[kMaxReply];
        // A time-out or a poll error only ends the reading; what has arrived is judged below.
        if (Wait(fd, POLLIN, deadline) != 0) break;
        // Asks for no more than the room left: with 2000 bytes held it reads at most 48, so head
        // never passes 2048.
        const ssize_t n = recv(fd, chunk, kMaxReply - head.size(), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) ThrowIfNoMemory(errno);
        if (n <= 0) break;
        head.append(chunk, static_cast<std::size_t>(n));
    }
    if (head.empty())
        return Fail(ProxyError::Receive,
                    "Http, recv == SOCKET_ERROR Con->Id=" + std::to_string(params.ConId) + " host=" + params.ProxyIP +
                        " port=" + std::to_string(params.ProxyPort),
                    trace, false);
    // A head cut short by a close, a time-out or the size limit is still judged by its first line.
    if (!StatusIs200(head))
        return Fail(ProxyError::HttpStatus, "Http, Error: " + head.substr(0, head.find("\r\n")), trace, false);
    return {};
}

namespace {

using Handshake = ProxyResult (*)(int, const ProxyParams&, std::chrono::milliseconds, const NetTrace&);

// Connects the socket to the proxy and runs the handshake; name heads the failure line.
ProxyResult ConnectThen(const char* name, Handshake handshake, int fd, const ProxyParams& params,
                        std::chrono::milliseconds timeout, const NetTrace& trace)
{
    std::string error;
    if (!ConnectTcp(fd, params.ProxyIP, params.ProxyPort, timeout, &error, params.Stop))
        return Fail(ProxyError::Connect,
                    std::string(name) + ", connect == SOCKET_ERROR Con->Id=" + std::to_string(params.ConId) +
                        " host=" + params.ProxyIP + " port=" + std::to_string(params.ProxyPort) + "\n" + error,
                    trace);
    // The handshake gets the full time-out again, and renews it for its steps, so the whole call
    // can last several times that long.
    return handshake(fd, params, timeout, trace);
}

}  // namespace

ProxyResult ConnectSocks5(int fd, const ProxyParams& params, std::chrono::milliseconds timeout, const NetTrace& trace)
{
    return ConnectThen("Socks5", Socks5Handshake, fd, params, timeout, trace);
}

ProxyResult ConnectHttp(int fd, const ProxyParams& params, std::chrono::milliseconds timeout, const NetTrace& trace)
{
    return ConnectThen("Http", HttpHandshake, fd, params, timeout, trace);
}

ProxyResult ConnectProxy(int fd, const ProxyParams& params, std::chrono::milliseconds timeout, const NetTrace& trace)
{
    // An unknown type fails before the socket is touched, and its text is returned without being
    // traced.
    switch (params.ProxyType) {
    case kProxySocks5: return ConnectSocks5(fd, params, timeout, trace);
    case kProxyHttp: return ConnectHttp(fd, params, timeout, trace);
    default:
        return Fail(ProxyError::UnknownType, W("Неизвестный тип прокси: ") + std::to_string(params.ProxyType), trace,
                    false);
    }
}

}  // namespace kestra::zivozarivid

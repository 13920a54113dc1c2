/*
 * Wraps blocking IPv4 TCP calls so that callers get an owned descriptor or a success flag instead
 * of errno. Sockets come from connecting or from binding to loopback; a failed step yields an
 * empty Fd, and the half-made socket is closed as it leaves scope. The send and receive loops
 * borrow a raw descriptor, carry on after partial transfers and EINTR, and stop at end of stream
 * or another error.
 */
#include "testing/BlockingSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace kestra::testing {

// Without the self check, moving an Fd onto itself would close the very socket it is to keep.
Fd& Fd::operator=(Fd&& o) noexcept
{
    if (this != &o) {
        Close();
        fd_ = o.Release();
    }
    return *this;
}

int Fd::Release()
{
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::Close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

Fd ConnectIpv4(std::uint32_t address, std::uint16_t port)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fd;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(port);
    sa.sin_addr.s_addr = htonl(address);
    int rc;
    do
        rc = ::connect(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) return Fd();
    // Small writes leave at once instead of waiting to be merged, which SendBytewise needs for its
    // one-byte segments.
    const int one = 1;
    ::setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

Fd ConnectLoopback(std::uint16_t port) { return ConnectIpv4(INADDR_LOOPBACK, port); }

namespace {

// A socket bound to 127.0.0.1 at the port in *port (an ephemeral one when it
// is 0), listening or not; the port in *port.
Fd BindLoopback(std::uint16_t* port, bool listening)
{
    Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return fd;
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    sa.sin_port = htons(*port);
    // Also on a port the system picks: a double stopped and started again on
    // that port must not wait for the connections it had to time out.
    const int one = 1;
    ::setsockopt(fd.Get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    socklen_t len = sizeof sa;
    // getsockname comes last because the system's choice for port 0 exists only after bind; on
    // failure *port keeps its old value.
    if (::bind(fd.Get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
        (listening && ::listen(fd.Get(), 64) != 0) ||
        ::getsockname(fd.Get(), reinterpret_cast<sockaddr*>(&sa), &len) != 0)
        return Fd();
    *port = ntohs(sa.sin_port);
    return fd;
}

}  // namespace

Fd ListenLoopback(std::uint16_t* port) { return BindLoopback(port, true); }

Fd RefusingLoopback(std::uint16_t* port)
{
    *port = 0;
    return BindLoopback(port, false);
}

bool SendAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error; otherwise SIGPIPE could end
        // the process.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool SendBytewise(int fd, std::string_view bytes)
{
    for (char c : bytes)
        if (!SendAll(fd, std::string_view(&c, 1))) return false;
    return true;
}

bool RecvExact(int fd, std::size_t n, std::string* out)
{
    out->clear();
    char buf[4096];
    while (out->size() < n) {
        // Asks for no more than is still missing, so later bytes stay in the socket: for n = 5000,
        // at most 4096 first, then 904 if that came whole.
        const ssize_t got = ::recv(fd, buf, std::min(sizeof buf, n - out->size()), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out->append(buf, static_cast<std::size_t>(got));
    }
    return true;
}

bool RecvUntil(int fd, std::string_view delimiter, std::string* out)
{
    out->clear();
    while (out->size() < delimiter.size() ||
           out->compare(out->size() - delimiter.size(), delimiter.size(), delimiter) != 0) {
        // Read singly, because a larger read could swallow bytes after the delimiter that the next
        // reader needs.
        char c;
        const ssize_t got = ::recv(fd, &c, 1, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out->push_back(c);
    }
    return true;
}

std::string RecvAll(int fd)
{
    std::string out;
    char buf[4096];
    for (;;) {
        const ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return out;
        out.append(buf, static_cast<std::size_t>(got));
    }
}

}  // namespace kestra::testing

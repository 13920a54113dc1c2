/*
 * Wraps the system's socket calls so that each failure leaves a translated error number in a
 * per-thread variable, much as errno works. Sockets are created and accepted non-blocking, so a
 * call that cannot finish reports WSAEWOULDBLOCK and the caller goes on when a notification
 * arrives. For that, the calls tell the thread's SocketReactor what was attempted, which arms the
 * matching notification again. On a thread without a reactor the calls work the same but arm
 * nothing.
 */
#include "platform/net/SocketCalls.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <string>
#include <unistd.h>

#include "platform/net/SocketErrors.h"
#include "platform/net/SocketReactor.h"

namespace kestra::platform::net {

namespace {

thread_local int tlLastSocketError = 0;

int FailWithErrno()
{
    // errno must be read before any other library call can change it, so this has to come straight
    // after the failed call.
    SetLastSocketError(SocketErrorFromErrno(errno));
    return SOCKET_ERROR;
}

bool FailedWithErrno()
{
    FailWithErrno();
    return false;
}

SocketReactor* Reactor() { return SocketReactor::ForThisThread(); }

}  // namespace

int LastSocketError() { return tlLastSocketError; }
void SetLastSocketError(int error) { tlLastSocketError = error; }

bool ParseDottedAddress(std::string_view text, in_addr& address)
{
    if (text.empty() || text.size() > 15) return false;
    // inet_pton needs a zero-ended string, which a string_view does not promise.
    const std::string copy(text);
    return ::inet_pton(AF_INET, copy.c_str(), &address) == 1;
}

bool ResolveHost(std::string_view host, in_addr& address)
{
    if (ParseDottedAddress(host, address)) return true;
    // c_str() would end the name at an embedded zero and a different, shorter name would be looked
    // up.
    if (host.empty() || host.find('\0') != std::string_view::npos) {
        SetLastSocketError(WSAEINVAL);
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string name(host);
    // The look-up blocks the calling thread until it has an answer, unlike the socket calls here.
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) {
        SetLastSocketError(WSAEINVAL);
        return false;
    }
    // The first address found is taken. The hints ask for AF_INET, which is what makes the cast to
    // sockaddr_in valid.
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

int SysSocket(int type)
{
    const int handle = ::socket(AF_INET, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (handle < 0) return FailWithErrno();
    return handle;
}

bool SysBind(int handle, unsigned port, std::string_view address)
{
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    sa.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!address.empty() && !ParseDottedAddress(address, sa.sin_addr)) {
        SetLastSocketError(WSAEINVAL);
        return false;
    }
    if (::bind(handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) != 0) return FailedWithErrno();
    return true;
}

bool SysConnect(int handle, const sockaddr* address, socklen_t length)
{
    // An interrupted connect goes on in the background just like one in progress, so EINTR is no
    // failure here.
    if (::connect(handle, address, length) != 0 && errno != EINPROGRESS && errno != EINTR) return FailedWithErrno();
    // Finished or not, the outcome is reported through the connect notification.
    if (auto* r = Reactor()) r->NoteConnecting(handle);
    // False is returned even for a connect that finished at once, so callers must test for
    // WSAEWOULDBLOCK to tell a started connect from a failed one.
    SetLastSocketError(WSAEWOULDBLOCK);
    return false;
}

bool SysConnectHost(int handle, std::string_view host, unsigned port)
{
    sockaddr_in sa{};
    if (!ResolveHost(host, sa.sin_addr)) return false;
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<std::uint16_t>(port));
    return SysConnect(handle, reinterpret_cast<const sockaddr*>(&sa), sizeof sa);
}

int SysSend(int handle, const void* data, int length, int flags)
{
    if (length < 0) {
        SetLastSocketError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    // MSG_NOSIGNAL makes a send on a broken connection fail with EPIPE, which reads as
    // WSAECONNRESET, instead of raising SIGPIPE. The count returned may be less than length.
    const ssize_t sent =
        ::send(handle, data, static_cast<size_t>(length), (flags & (MSG_OOB | MSG_DONTROUTE)) | MSG_NOSIGNAL);
    if (sent < 0) {
        // The write notification is armed only when the send buffer is full; while sends succeed
        // there is nothing to wait for.
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            if (auto* r = Reactor()) r->NoteSendBlocked(handle);
        return FailWithErrno();
    }
    return static_cast<int>(sent);
}

int SysRecv(int handle, void* buffer, int size, int flags)
{
    // Arming comes before the receive and does not depend on its result. Data left unread, or
    // merely peeked at, is therefore announced again.
    if (auto* r = Reactor()) r->NoteReceiveCalled(handle, (flags & MSG_OOB) != 0);
    if (size < 0) {
        SetLastSocketError(WSAEINVAL);
        return SOCKET_ERROR;
    }
    const ssize_t got = ::recv(handle, buffer, static_cast<size_t>(size), flags & (MSG_OOB | MSG_PEEK));
    if (got < 0) return FailWithErrno();
    return static_cast<int>(got);
}

bool SysListen(int handle, int backlog)
{
    if (::listen(handle, backlog) != 0) return FailedWithErrno();
    if (auto* r = Reactor()) r->NoteListening(handle);
    return true;
}

int SysAccept(int handle, sockaddr* address, socklen_t* length)
{
    // One accept takes one connection; arming here lets the next waiting one be announced.
    if (auto* r = Reactor()) r->NoteAcceptCalled(handle);
    const int accepted = ::accept4(handle, address, length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted < 0) return FailWithErrno();
    return accepted;
}

bool SysShutdown(int handle, int how)
{
    if (::shutdown(handle, how) != 0) return FailedWithErrno();
    return true;
}

bool SysGetPeerName(int handle, sockaddr* address, socklen_t* length)
{
    if (::getpeername(handle, address, length) != 0) return FailedWithErrno();
    return true;
}

void SysClose(int handle)
{
    // Closing does not end the reactor's watch on the handle; RemoveSocket does, or an AsyncSelect
    // of the slot with another handle.
    if (handle >= 0) ::close(handle);
}

}  // namespace kestra::platform::net

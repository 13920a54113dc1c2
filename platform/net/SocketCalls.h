// Thin non-blocking IPv4 socket calls in the manner the socket classes expect:
// failures return -1 (or false) and leave a socket error number (see
// SocketErrors.h) as the calling thread's last socket error. The calls also
// re-enable the thread's reactor notifications the way the classes rely on:
// a receive re-enables the read notification, a send that would block the
// write notification, an accept the accept notification.
#pragma once
#include <netinet/in.h>
#include <string_view>
#include <sys/socket.h>

namespace kestra::platform::net {

inline constexpr int INVALID_SOCKET = -1;
inline constexpr int SOCKET_ERROR = -1;

// The calling thread's last socket error.
int LastSocketError();
void SetLastSocketError(int error);

// Keeps the thread's last socket error across a call-out.
class LastSocketErrorKeeper {
public:
    LastSocketErrorKeeper() : saved_(LastSocketError()) {}
    ~LastSocketErrorKeeper() { SetLastSocketError(saved_); }
    LastSocketErrorKeeper(const LastSocketErrorKeeper&) = delete;
    LastSocketErrorKeeper& operator=(const LastSocketErrorKeeper&) = delete;

private:
    int saved_;
};

// Parses "a.b.c.d" only (no names, no short forms).
bool ParseDottedAddress(std::string_view text, in_addr& address);
// A dotted address, else an IPv4 name look-up. False (WSAEINVAL) when the
// name cannot be resolved.
bool ResolveHost(std::string_view host, in_addr& address);

// A new non-blocking Internet socket of the type (SOCK_STREAM...), or INVALID_SOCKET.
int SysSocket(int type);
// Binds to the port on the dotted address, or on any address when the text is
// empty. An invalid text fails with WSAEINVAL.
bool SysBind(int handle, unsigned port, std::string_view address);
// Starts a connect. A started connect fails with WSAEWOULDBLOCK and its outcome
// arrives as the connect notification, also when the system finished it at once.
bool SysConnect(int handle, const sockaddr* address, socklen_t length);
// SysConnect to a dotted address or a resolved host name (unresolvable: WSAEINVAL).
bool SysConnectHost(int handle, std::string_view host, unsigned port);
int SysSend(int handle, const void* data, int length, int flags);
// Bytes read, 0 at the end of the stream, SOCKET_ERROR on failure.
int SysRecv(int handle, void* buffer, int size, int flags);
bool SysListen(int handle, int backlog);
// The new non-blocking handle, or INVALID_SOCKET.
int SysAccept(int handle, sockaddr* address, socklen_t* length);
bool SysShutdown(int handle, int how);
bool SysGetPeerName(int handle, sockaddr* address, socklen_t* length);
void SysClose(int handle);

}  // namespace kestra::platform::net

/*
 * Puts a proxy handshake between the raw connection and the socket above. Connect stores the
 * target, sets operation_ to 1 and connects to the proxy; OnConnect then starts the handshake, and
 * OnReceive feeds it replies until it wants another request sent, succeeds or fails. Meanwhile
 * Send and Receive from above answer WSAEWOULDBLOCK, while the handshake's own bytes go through
 * the CRSocketLayer methods directly. Succeed and Fail both raise the connect notification the
 * socket above waits for and return operation_ to 0.
 */
#include "terminal/core/AsyncProxySocketLayer.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

#include "platform/net/SocketCalls.h"
#include "platform/net/SocketErrors.h"
#include "platform/net/SocketReactor.h"
#include "terminal/core/RSocket.h"

namespace kestra {

namespace net = platform::net;

CAsyncProxySocketLayer::CAsyncProxySocketLayer()
    : resolver_([](std::string_view host, std::uint32_t& address) {
          in_addr a{};
          if (!net::ResolveHost(host, a)) return false;
          // The resolved address comes in network byte order; target_ keeps host order, and
          // GetPeerName converts it back.
          address = ntohl(a.s_addr);
          return true;
      })
{
}

void CAsyncProxySocketLayer::SetProxy(ProxyType type, std::string_view host, int port)
{
    settings_ = ProxySettings{type, std::string(host), port, std::nullopt, std::nullopt, false};
}

void CAsyncProxySocketLayer::SetProxy(ProxyType type, std::string_view host, int port, std::optional<std::string> user,
                                      std::optional<std::string> password)
{
    settings_ = ProxySettings{type, std::string(host), port, std::move(user), std::move(password), true};
}

void CAsyncProxySocketLayer::SetProxy(const ProxySettings* settings)
{
    settings_ = settings ? *settings : ProxySettings{};
}

int CAsyncProxySocketLayer::Send(const void* data, int length, int flags)
{
    // Bytes sent now would land in the middle of the handshake. WSAEWOULDBLOCK makes the caller
    // wait for the write notification that Succeed raises.
    if (operation_ != 0) {
        net::SetLastSocketError(net::WSAEWOULDBLOCK);
        return net::SOCKET_ERROR;
    }
    return CRSocketLayer::Send(data, length, flags);
}

int CAsyncProxySocketLayer::Receive(void* buffer, int size, int flags)
{
    // A read now would take the proxy's reply away from the handshake.
    if (operation_ != 0) {
        net::SetLastSocketError(net::WSAEWOULDBLOCK);
        return net::SOCKET_ERROR;
    }
    return CRSocketLayer::Receive(buffer, size, flags);
}

bool CAsyncProxySocketLayer::Connect(std::string_view host, unsigned port)
{
    if (!HasProxy()) return CRSocketLayer::Connect(host, port);
    ProxyTarget target;
    target.port = static_cast<std::uint16_t>(port);
    target.name = std::string(host);
    if (!resolver_(host, target.address)) {
        // Only SOCKS4 needs the address; the others hand the name to the proxy.
        if (settings_.type == ProxyType::Socks4) {
            Report(kProxyUnresolvable, {});
            net::SetLastSocketError(net::WSAEINVAL);
            return false;
        }
        // Zero marks a target known by name only; GetPeerName then answers WSAENOTCONN, having no
        // address to give.
        target.address = 0;
    }
    return ConnectProxy(std::move(target));
}

bool CAsyncProxySocketLayer::Connect(const sockaddr* address, socklen_t length)
{
    if (!HasProxy()) return CRSocketLayer::Connect(address, length);
    // Only IPv4 addresses are taken. The target made from one has an empty name, so the handshake
    // has just the number to work with.
    if (!address || length < static_cast<socklen_t>(sizeof(sockaddr_in)) || address->sa_family != AF_INET) {
        net::SetLastSocketError(net::WSAEINVAL);
        return false;
    }
    const auto* in = reinterpret_cast<const sockaddr_in*>(address);
    return ConnectProxy(ProxyTarget{ntohl(in->sin_addr.s_addr), ntohs(in->sin_port), {}});
}

bool CAsyncProxySocketLayer::ConnectProxy(ProxyTarget target)
{
    target_ = std::move(target);
    handshake_.reset();
    // Set before the connect starts, because OnConnect drops notifications while this is 0.
    operation_ = 1;
    const bool ok = CRSocketLayer::Connect(settings_.host, static_cast<unsigned>(settings_.port));
    // WSAEWOULDBLOCK is the normal start of a non-blocking connect and no failure; only other
    // errors end the attempt at once.
    if (!ok && net::LastSocketError() != net::WSAEWOULDBLOCK) {
        // The report runs a callback that may touch the last socket error; the caller must still
        // find the connect's own error.
        net::LastSocketErrorKeeper keep;
        operation_ = 0;
        Report(kProxyCannotReach, {});
        return false;
    }
    // The connect is never complete here: the socket above learns the outcome
    // from its connect notification once the handshake is over.
    net::SetLastSocketError(net::WSAEWOULDBLOCK);
    return false;
}

void CAsyncProxySocketLayer::OnConnect(int error)
{
    if (!HasProxy()) {
        CRSocketLayer::OnConnect(error);
        return;
    }
    // With a proxy set but no operation running, there is no handshake to start and the
    // notification is dropped.
    if (operation_ == 0) return;
    if (error) {
        Report(kProxyCannotReach, {});
        TriggerEvent(net::FD_CONNECT, error, true);
        handshake_.reset();
        operation_ = 0;
        return;
    }
    // A repeated connect notification must not restart a handshake already under way.
    if (handshake_) return;
    handshake_.emplace(settings_, target_);
    if (handshake_->Start() == CProxyHandshake::Outcome::Failed) {
        Fail(handshake_->Report(), net::WSAECONNABORTED, handshake_->Text());
        return;
    }
    SendRequest();
}

bool CAsyncProxySocketLayer::SendRequest()
{
    const std::string& bytes = handshake_->ToSend();
    const int sent = CRSocketLayer::Send(bytes.data(), static_cast<int>(bytes.size()), 0);
    if (sent == static_cast<int>(bytes.size())) return true;
    // A request goes out whole or the handshake is over.
    int error = net::WSAECONNABORTED;
    // A partial send leaves no error of its own, and WSAEWOULDBLOCK would not tell the socket
    // above that the connect failed, so both are passed on as WSAECONNABORTED.
    if (sent < 0 && net::LastSocketError() != net::WSAEWOULDBLOCK) error = net::LastSocketError();
    Fail(kProxyRequestFailed, error);
    return false;
}

void CAsyncProxySocketLayer::OnReceive(int error)
{
    if (operation_ == 0 || error) {
        CRSocketLayer::OnReceive(error);
        return;
    }
    // Until the handshake has started and expects bytes, nothing is read and they stay in the
    // socket.
    if (!handshake_ || handshake_->Want() == 0) return;
    char buffer[256];
    // Never reads more than the handshake wants: if it wants 8 bytes and 20 have arrived, the
    // other 12 stay for the socket above. A want of 1000 is cut to the 256 of the buffer.
    const int want = static_cast<int>(std::min(sizeof buffer, handshake_->Want()));
    const int got = CRSocketLayer::Receive(buffer, want, 0);
    if (got < 0) {
        // WSAEWOULDBLOCK only means that no bytes are there yet; the handshake goes on with the
        // next notification.
        if (net::LastSocketError() != net::WSAEWOULDBLOCK) Fail(kProxyRequestFailed, net::LastSocketError());
        return;
    }
    if (got == 0) {  // the proxy hung up in the middle of its reply
        Fail(kProxyRequestFailed, net::WSAECONNABORTED);
        return;
    }
    switch (handshake_->Feed(buffer, static_cast<std::size_t>(got))) {
    case CProxyHandshake::Outcome::More: break;
    case CProxyHandshake::Outcome::Send: SendRequest(); break;
    case CProxyHandshake::Outcome::Connected: Succeed(); break;
    case CProxyHandshake::Outcome::Failed: Fail(handshake_->Report(), net::WSAECONNABORTED, handshake_->Text()); break;
    }
}

void CAsyncProxySocketLayer::Succeed()
{
    // The state is cleared before the events, or a socket that sends or reads in answer to them
    // would still get WSAEWOULDBLOCK.
    handshake_.reset();
    operation_ = 0;
    TriggerEvent(net::FD_CONNECT, 0, true);
    // Peer data may already have arrived behind the proxy's last reply, and a Send held back
    // earlier waits for a write notification, so both are raised here.
    TriggerEvent(net::FD_READ, 0, true);
    TriggerEvent(net::FD_WRITE, 0, true);
}

void CAsyncProxySocketLayer::Fail(int report, int error, const std::string& text)
{
    // The text may belong to handshake_, so it is reported before the reset destroys it.
    Report(report, text);
    TriggerEvent(net::FD_CONNECT, error, true);
    handshake_.reset();
    operation_ = 0;
}

void CAsyncProxySocketLayer::Report(int code, const std::string& text)
{
    // The callback gets a bare pointer, good only while the caller's string lives; an empty text
    // goes as 0.
    DoLayerCallback(kCallbackLayerReport, code, text.empty() ? 0 : reinterpret_cast<std::intptr_t>(text.c_str()));
}

bool CAsyncProxySocketLayer::Listen(int backlog)
{
    if (!HasProxy()) return CRSocketLayer::Listen(backlog);
    // The terminal never listens through a proxy.
    net::SetLastSocketError(net::WSAEOPNOTSUPP);
    return false;
}

bool CAsyncProxySocketLayer::Accept(CRSocket& newSocket, sockaddr* address, socklen_t* length)
{
    if (!HasProxy()) return CRSocketLayer::Accept(newSocket, address, length);
    net::SetLastSocketError(net::WSAEOPNOTSUPP);
    return false;
}

bool CAsyncProxySocketLayer::GetPeerName(sockaddr* address, socklen_t* length)
{
    if (!HasProxy()) return CRSocketLayer::GetPeerName(address, length);
    if (!GetOwner() || GetOwner()->GetSocketHandle() == net::INVALID_SOCKET) {
        net::SetLastSocketError(net::WSAENOTSOCK);
        return false;
    }
    // The address given is the target's, not the proxy's, and only once the handshake is over and
    // both its address and port are known.
    if (GetLayerState() != LayerState::Connected || operation_ != 0 || target_.address == 0 || target_.port == 0) {
        net::SetLastSocketError(net::WSAENOTCONN);
        return false;
    }
    if (!address || !length || *length < static_cast<socklen_t>(sizeof(sockaddr_in))) {
        net::SetLastSocketError(net::WSAEFAULT);
        return false;
    }
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(target_.port);
    sa.sin_addr.s_addr = htonl(target_.address);
    std::memcpy(address, &sa, sizeof sa);
    *length = sizeof sa;
    return true;
}

void CAsyncProxySocketLayer::Close()
{
    // Closing in mid-handshake drops it without a report or connect notification from this layer.
    handshake_.reset();
    operation_ = 0;
    CRSocketLayer::Close();
}

}  // namespace kestra

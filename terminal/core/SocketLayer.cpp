/*
 * Moves calls and events along a doubly linked chain of layers: next_ leads towards the network,
 * prev_ towards the socket's user, and a layer without next_ works on the owner's handle. Incoming
 * events enter at CallEvent, which updates the state and runs a handler; the base handlers climb
 * further through PassUp. TriggerEvent instead posts an event through the owner for later
 * delivery. Each layer keeps its own state and critical error, which decide whether transfers are
 * allowed and whether events are dropped.
 */
#include "terminal/core/SocketLayer.h"

#include "terminal/core/RSocket.h"

namespace kestra {

namespace net = platform::net;

// Only this layer's own pointers are cleared. The neighbours still point here, so whoever detaches
// it must relink them. Afterwards calls that need the owner fail with WSAENOTSOCK, and state
// changes are no longer reported.
int CRSocketLayer::Detach()
{
    owner_ = nullptr;
    prev_ = nullptr;
    next_ = nullptr;
    return 0;
}

bool CRSocketLayer::CheckCanTransfer()
{
    // The recorded error is put back as the thread's last error, so every later transfer fails
    // with the original cause.
    if (criticalError_ != 0) {
        net::SetLastSocketError(criticalError_);
        return false;
    }
    switch (state_) {
    case LayerState::NoSocket: net::SetLastSocketError(net::WSAENOTSOCK); return false;
    case LayerState::Unconnected:
    case LayerState::Connecting:
    case LayerState::Listening: net::SetLastSocketError(net::WSAENOTCONN); return false;
    // Connected passes, and so do Closed and Aborted when no critical error is recorded.
    default: break;
    }
    // The transfer methods use owner_ unchecked when there is no next layer; this test is what
    // makes that valid.
    if (!owner_ && !next_) {
        net::SetLastSocketError(net::WSAENOTSOCK);
        return false;
    }
    return true;
}

bool CRSocketLayer::ShutDown(int how)
{
    if (!CheckCanTransfer()) return false;
    if (next_) return next_->ShutDown(how);
    return net::SysShutdown(owner_->GetSocketHandle(), how);
}

int CRSocketLayer::Send(const void* data, int length, int flags)
{
    if (!CheckCanTransfer()) return net::SOCKET_ERROR;
    if (next_) return next_->Send(data, length, flags);
    return net::SysSend(owner_->GetSocketHandle(), data, length, flags);
}

int CRSocketLayer::Receive(void* buffer, int size, int flags)
{
    if (!CheckCanTransfer()) return net::SOCKET_ERROR;
    if (next_) return next_->Receive(buffer, size, flags);
    return net::SysRecv(owner_->GetSocketHandle(), buffer, size, flags);
}

// The member pointers name virtual functions, so the call still reaches an override in a derived
// layer or socket. The event mask is consulted only at the top of the chain; layers in between get
// every event passed up.
void CRSocketLayer::PassUp(void (CRSocketLayer::*layerHandler)(int), void (CRSocket::*socketHandler)(int),
                           unsigned event, int error)
{
    if (prev_)
        (prev_->*layerHandler)(error);
    else if (owner_ && (owner_->GetEventMask() & event))
        (owner_->*socketHandler)(error);
}

void CRSocketLayer::OnSend(int error) { PassUp(&CRSocketLayer::OnSend, &CRSocket::OnSend, net::FD_WRITE, error); }
void CRSocketLayer::OnReceive(int error)
{
    PassUp(&CRSocketLayer::OnReceive, &CRSocket::OnReceive, net::FD_READ, error);
}
void CRSocketLayer::OnConnect(int error)
{
    PassUp(&CRSocketLayer::OnConnect, &CRSocket::OnConnect, net::FD_CONNECT, error);
}
void CRSocketLayer::OnClose(int error) { PassUp(&CRSocketLayer::OnClose, &CRSocket::OnClose, net::FD_CLOSE, error); }
void CRSocketLayer::OnAccept(int error)
{
    PassUp(&CRSocketLayer::OnAccept, &CRSocket::OnAccept, net::FD_ACCEPT, error);
}

bool CRSocketLayer::Listen(int backlog)
{
    bool ok = false;
    if (next_)
        ok = next_->Listen(backlog);
    else if (owner_)
        ok = net::SysListen(owner_->GetSocketHandle(), backlog);
    else
        net::SetLastSocketError(net::WSAENOTSOCK);
    // Set only after success, because CallEvent accepts FD_ACCEPT in the Listening state alone.
    if (ok) SetLayerState(LayerState::Listening);
    return ok;
}

bool CRSocketLayer::GetPeerName(sockaddr* address, socklen_t* length)
{
    if (next_) return next_->GetPeerName(address, length);
    if (!owner_) {
        net::SetLastSocketError(net::WSAENOTSOCK);
        return false;
    }
    return net::SysGetPeerName(owner_->GetSocketHandle(), address, length);
}

bool CRSocketLayer::Connect(std::string_view host, unsigned port)
{
    bool ok = false;
    if (next_) {
        ok = next_->Connect(host, port);
    } else if (!owner_) {
        net::SetLastSocketError(net::WSAENOTSOCK);
        return false;
    } else {
        ok = net::SysConnectHost(owner_->GetSocketHandle(), host, port);
    }
    // Even an immediate success goes to Connecting, not Connected: CallEvent handles FD_CONNECT
    // only in that state, and that event completes the change. WSAEWOULDBLOCK means the attempt is
    // under way, though the caller still gets false. The error survives the state callback, so a
    // layer above can make the same test.
    if (ok || net::LastSocketError() == net::WSAEWOULDBLOCK) SetLayerState(LayerState::Connecting);
    return ok;
}

bool CRSocketLayer::Connect(const sockaddr* address, socklen_t length)
{
    bool ok = false;
    if (next_) {
        ok = next_->Connect(address, length);
    } else if (!owner_) {
        net::SetLastSocketError(net::WSAENOTSOCK);
        return false;
    } else {
        ok = net::SysConnect(owner_->GetSocketHandle(), address, length);
    }
    if (ok || net::LastSocketError() == net::WSAEWOULDBLOCK) SetLayerState(LayerState::Connecting);
    return ok;
}

void CRSocketLayer::Close()
{
    // Cleared before the state change, so the owner's callback already sees no error and a reused
    // layer starts able to take events again. The owner's handle is not closed here.
    criticalError_ = 0;
    SetLayerState(LayerState::NoSocket);
    if (next_) next_->Close();
}

bool CRSocketLayer::Accept(CRSocket& newSocket, sockaddr* address, socklen_t* length)
{
    if (next_) return next_->Accept(newSocket, address, length);
    if (!owner_) {
        net::SetLastSocketError(net::WSAENOTSOCK);
        return false;
    }
    return owner_->AcceptHandle(newSocket, address, length);
}

bool CRSocketLayer::Create(unsigned port, int type, unsigned events, std::string_view address)
{
    bool ok = false;
    if (next_)
        ok = next_->Create(port, type, events, address);
    else if (owner_)
        ok = owner_->CreateHandle(port, type, events, address);
    else
        net::SetLastSocketError(net::WSAENOTSOCK);
    if (ok) SetLayerState(LayerState::Unconnected);
    return ok;
}

void CRSocketLayer::CallEvent(unsigned event, int error)
{
    // The first error wins: once one is recorded, later events are dropped until Close clears it.
    if (criticalError_ != 0) return;
    // Stored before the state is examined, so an error sticks even when no handler runs. An
    // FD_READ with error 5 while Connecting calls nothing, yet the FD_CONNECT after it is dropped.
    criticalError_ = error;
    switch (event) {
    case net::FD_READ:
    case net::FD_FORCED_READ:
        if (state_ == LayerState::Connected) {
            // The state changes before the handler runs, so the handler, and anything it calls,
            // sees the new one.
            if (error) SetLayerState(LayerState::Aborted);
            OnReceive(error);
        }
        break;
    case net::FD_WRITE:
        if (state_ == LayerState::Connected) {
            if (error) SetLayerState(LayerState::Aborted);
            OnSend(error);
        }
        break;
    case net::FD_CONNECT:
        if (state_ == LayerState::Connecting) {
            SetLayerState(error ? LayerState::Aborted : LayerState::Connected);
            OnConnect(error);
        }
        break;
    case net::FD_ACCEPT:
        if (state_ == LayerState::Listening) {
            SetLayerState(error ? LayerState::Aborted : LayerState::Connected);
            OnAccept(error);
        }
        break;
    case net::FD_CLOSE:
        // Closed matches no case here, so a second FD_CLOSE does not reach the handler again.
        if (state_ == LayerState::Connected) {
            SetLayerState(error ? LayerState::Aborted : LayerState::Closed);
            OnClose(error);
        }
        break;
    default: break;
    }
}

void CRSocketLayer::SetLayerState(LayerState state)
{
    if (state == state_) return;
    const LayerState old = state_;
    // Assigned before the callback, so an owner that queries the layer from inside it gets the new
    // state.
    state_ = state;
    DoLayerCallback(kCallbackStateChange, static_cast<std::intptr_t>(state), static_cast<std::intptr_t>(old));
}

int CRSocketLayer::DoLayerCallback(int type, std::intptr_t value1, std::intptr_t value2)
{
    if (!owner_) return 0;
    // Socket calls made by the owner's callback could overwrite the last error, which Connect and
    // its callers still read afterwards.
    net::LastSocketErrorKeeper keep;
    return owner_->OnLayerCallback(this, type, value1, value2);
}

void CRSocketLayer::TriggerEvent(unsigned event, int error, bool upwards)
{
    if (!owner_ || owner_->GetSocketHandle() == net::INVALID_SOCKET) return;
    // A failed connect or a close marks this layer at once, while the event itself is delivered
    // later. A successful FD_CONNECT leaves the state alone here.
    if (event == net::FD_CONNECT && error) {
        SetLayerState(LayerState::Aborted);
        criticalError_ = error;
    } else if (event == net::FD_CLOSE) {
        SetLayerState(error ? LayerState::Aborted : LayerState::Closed);
        if (error) criticalError_ = error;
    }
    // At the top of the chain prev_ is null, so an upward event carries target 0, which stands for
    // the socket itself.
    const std::uintptr_t target =
        upwards ? reinterpret_cast<std::uintptr_t>(prev_) : reinterpret_cast<std::uintptr_t>(this);
    owner_->PostNotification(target, net::MakeSelectReply(event | net::FD_LAYER_EVENT, error));
}

}  // namespace kestra

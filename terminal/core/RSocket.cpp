/*
 * Joins a system socket, a slot in the creating thread's reactor and an optional chain of layers.
 * User calls enter the chain at firstLayer_, while network events enter at lastLayer_; without
 * layers both go straight between the system calls and the virtual handlers. Create or Attach
 * registers the handle, and CloseHandle undoes that while keeping the layers and the reactor, so
 * the socket can be created again. Queued notifications can outlive the handle or layer they were
 * meant for, so OnSocketNotification checks both before it calls anything.
 */
#include "terminal/core/RSocket.h"

#include "terminal/core/SocketLayer.h"

namespace kestra {

namespace net = platform::net;

CRSocket::~CRSocket()
{
    if (firstLayer_) firstLayer_->Close();
    CloseHandle();
    // The layers may outlive this socket (a link keeps its proxy layer for
    // the next socket): they must not point back here.
    RemoveAllLayers();
    // Comes last because CloseHandle still needs the reactor to free the slot. It pairs with the
    // single acquire in Reactor() and acts on the calling thread, hence the rule that the socket
    // dies on the thread that created it.
    if (threadData_.load()) net::SocketReactor::ReleaseForThisThread();
}

int CRSocket::OnLayerCallback(CRSocketLayer*, int, std::intptr_t, std::intptr_t) { return 0; }

net::SocketReactor& CRSocket::Reactor()
{
    // Acquired at first use and kept through Close, so creating the socket again takes no second
    // acquire and the one release in the destructor balances it.
    if (!threadData_.load()) threadData_.store(&net::SocketReactor::AcquireForThisThread());
    return *threadData_.load();
}

void CRSocket::CloseHandle()
{
    const int handle = handle_.load();
    // Makes a second close harmless: the destructor may follow an explicit Close.
    if (handle == net::INVALID_SOCKET) return;
    // Unregistered before the system close: once closed, the number may be given to another
    // socket, which the reactor would then take for this one.
    if (auto* reactor = threadData_.load(); reactor && slot_.load() >= 0) reactor->RemoveSocket(slot_.load());
    slot_.store(-1);
    handle_.store(net::INVALID_SOCKET);
    net::SysClose(handle);
}

void CRSocket::Close()
{
    if (firstLayer_) firstLayer_->Close();
    CloseHandle();
}

bool CRSocket::Attach(int handle)
{
    // On failure the handle is neither stored nor closed; it stays the caller's, and CreateHandle
    // and AcceptHandle close it themselves.
    const int slot = Reactor().AddSocket(this);
    if (slot < 0) {
        net::SetLastSocketError(net::WSANOTINITIALISED);
        return false;
    }
    handle_.store(handle);
    slot_.store(slot);
    return true;
}

bool CRSocket::CreateHandle(unsigned port, int type, unsigned events, std::string_view address)
{
    const int handle = net::SysSocket(type);
    if (handle == net::INVALID_SOCKET) return false;
    if (!Attach(handle)) {
        net::SysClose(handle);
        return false;
    }
    if (!AsyncSelect(events) || !Bind(port, address)) {
        // Close makes socket calls of its own; the keeper is there so that the caller still finds
        // the error of the failed select or bind.
        net::LastSocketErrorKeeper keep;
        Close();
        return false;
    }
    return true;
}

bool CRSocket::Create(unsigned port, int type, unsigned events, std::string_view address)
{
    if (handle_.load() != net::INVALID_SOCKET) {
        net::SetLastSocketError(net::WSAEALREADY);
        return false;
    }
    // Ties the socket to this thread's reactor before a layer gets control, whichever path then
    // makes the handle.
    Reactor();
    if (firstLayer_) return firstLayer_->Create(port, type, events, address);
    return CreateHandle(port, type, events, address);
}

bool CRSocket::AsyncSelect(unsigned events)
{
    // Stored before the handle is checked, so the mask is kept even when the call fails for want
    // of a socket. With layers it no longer limits what is watched, but OnSocketNotification
    // applies it to what the layers pass up.
    eventMask_ = events;
    const int handle = handle_.load();
    if (handle == net::INVALID_SOCKET) {
        net::SetLastSocketError(net::WSAENOTSOCK);
        return false;
    }
    // Layers need every event, whatever the user asked for.
    if (!Reactor().AsyncSelect(slot_.load(), handle, firstLayer_ ? net::FD_ALL_EVENTS : events)) {
        net::SetLastSocketError(net::WSAENOTSOCK);
        return false;
    }
    return true;
}

// Goes to the system directly even when there are layers, unlike Connect, Send and the other calls
// below.
bool CRSocket::Bind(unsigned port, std::string_view address) { return net::SysBind(handle_.load(), port, address); }

bool CRSocket::Connect(std::string_view host, unsigned port)
{
    // The layer nearest the user takes the call, and what reaches the network is then up to the
    // chain.
    if (firstLayer_) return firstLayer_->Connect(host, port);
    return net::SysConnectHost(handle_.load(), host, port);
}

bool CRSocket::Connect(const sockaddr* address, socklen_t length)
{
    if (firstLayer_) return firstLayer_->Connect(address, length);
    return net::SysConnect(handle_.load(), address, length);
}

int CRSocket::Send(const void* data, int length, int flags)
{
    if (firstLayer_) return firstLayer_->Send(data, length, flags);
    return net::SysSend(handle_.load(), data, length, flags);
}

int CRSocket::Receive(void* buffer, int size, int flags)
{
    if (firstLayer_) return firstLayer_->Receive(buffer, size, flags);
    return net::SysRecv(handle_.load(), buffer, size, flags);
}

bool CRSocket::Listen(int backlog)
{
    if (firstLayer_) return firstLayer_->Listen(backlog);
    return net::SysListen(handle_.load(), backlog);
}

bool CRSocket::AcceptHandle(CRSocket& newSocket, sockaddr* address, socklen_t* length)
{
    const int handle = net::SysAccept(handle_.load(), address, length);
    if (handle == net::INVALID_SOCKET) return false;
    // Registers with the accepting thread's reactor, unless newSocket already has one from earlier
    // use.
    if (!newSocket.Attach(handle)) {
        net::SysClose(handle);
        return false;
    }
    // An accepted socket is watched for the events of the listening one.
    return newSocket.AsyncSelect(eventMask_);
}

bool CRSocket::Accept(CRSocket& newSocket, sockaddr* address, socklen_t* length)
{
    if (firstLayer_) return firstLayer_->Accept(newSocket, address, length);
    return AcceptHandle(newSocket, address, length);
}

bool CRSocket::ShutDown(int how)
{
    if (firstLayer_) return firstLayer_->ShutDown(how);
    return net::SysShutdown(handle_.load(), how);
}

bool CRSocket::GetPeerName(sockaddr* address, socklen_t* length)
{
    if (firstLayer_) return firstLayer_->GetPeerName(address, length);
    return net::SysGetPeerName(handle_.load(), address, length);
}

void CRSocket::AddLayer(CRSocketLayer* layer)
{
    // Adding A and then B gives the chain A, B: user calls enter at A, network events at B. Events
    // already selected are not changed here; AsyncSelect takes the chain into account at its next
    // call.
    if (!layer) return;
    layer->owner_ = this;
    layer->prev_ = lastLayer_;
    layer->next_ = nullptr;
    if (lastLayer_)
        lastLayer_->next_ = layer;
    else
        firstLayer_ = layer;
    lastLayer_ = layer;
}

void CRSocket::RemoveAllLayers()
{
    for (CRSocketLayer* layer = firstLayer_; layer;) {
        // Read before Detach, which may clear the layer's links.
        CRSocketLayer* next = layer->next_;
        layer->Detach();
        layer = next;
    }
    firstLayer_ = lastLayer_ = nullptr;
}

bool CRSocket::PostNotification(std::uintptr_t wparam, std::intptr_t lparam) const
{
    // Each atomic is read once into a local, so the values tested are the values used even if the
    // owning thread closes the socket meanwhile.
    auto* reactor = threadData_.load();
    const int slot = slot_.load();
    if (!reactor || slot < 0) return false;
    return reactor->Post(slot, wparam, lparam);
}

bool CRSocket::HasLayer(std::uintptr_t layer) const
{
    // Compares addresses only and never follows the one passed in, which may belong to a layer
    // that no longer exists.
    for (CRSocketLayer* l = firstLayer_; l; l = l->next_)
        if (reinterpret_cast<std::uintptr_t>(l) == layer) return true;
    return false;
}

void CRSocket::Dispatch(unsigned event, int error)
{
    switch (event) {
    case net::FD_READ:
    // A forced read reaches the user as an ordinary OnReceive.
    case net::FD_FORCED_READ: OnReceive(error); break;
    case net::FD_WRITE: OnSend(error); break;
    case net::FD_ACCEPT: OnAccept(error); break;
    case net::FD_CONNECT: OnConnect(error); break;
    case net::FD_CLOSE: OnClose(error); break;
    default: break;
    }
}

void CRSocket::OnSocketNotification(std::uintptr_t wparam, std::intptr_t lparam)
{
    unsigned event = net::SelectEvent(lparam);
    const int error = net::SelectError(lparam);
    // FD_LAYER_EVENT marks notifications posted by layers. There wparam is the layer to call, or 0
    // for the user's handlers; without the flag it is the handle.
    if (event & net::FD_LAYER_EVENT) {
        event &= ~net::FD_LAYER_EVENT;
        if (wparam != 0) {
            // Only a layer still in this socket's chain is called.
            if (HasLayer(wparam)) reinterpret_cast<CRSocketLayer*>(wparam)->CallEvent(event, error);
            return;
        }
        // The user's mask knows no forced read, so that one counts as FD_READ. With a mask of
        // FD_READ alone, a forced read is delivered and a layer's FD_WRITE is dropped.
        const unsigned wanted = event == net::FD_FORCED_READ ? net::FD_READ : event;
        if (eventMask_ & wanted) Dispatch(event, error);
        return;
    }
    // A notification for a handle closed since it was queued.
    const int handle = handle_.load();
    // If handle 7 was closed and the socket created again as 9, an event still queued for 7 is
    // dropped here instead of reaching the new connection.
    if (handle == net::INVALID_SOCKET || wparam != static_cast<std::uintptr_t>(handle)) return;
    // The mask is not tested on this path: without layers the reactor was given the user's own
    // events, and with them the layers must see everything.
    if (lastLayer_)
        lastLayer_->CallEvent(event, error);
    else
        Dispatch(event, error);
}

}  // namespace kestra

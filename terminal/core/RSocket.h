// The non-blocking TCP socket of the terminal. Its network events arrive as
// calls of its virtual handlers (OnConnect, OnReceive, OnSend, OnClose,
// OnAccept) on the thread that created it, through the thread's socket
// reactor; layers added with AddLayer sit between it and the network.
// Failures return false (or -1) and leave the thread's last socket error
// (LastSocketError, numbers as in platform/net/SocketErrors.h).
#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>
#include <sys/socket.h>

#include "platform/net/SocketCalls.h"
#include "platform/net/SocketErrors.h"
#include "platform/net/SocketReactor.h"

namespace kestra {

class CRSocketLayer;

class CRSocket : private platform::net::SocketNotifySink {
public:
    CRSocket() = default;
    // Closes the socket; must run on the thread that created it.
    virtual ~CRSocket();
    CRSocket(const CRSocket&) = delete;
    CRSocket& operator=(const CRSocket&) = delete;

    // Reports of the layers (state changes, layer-specific codes).
    virtual int OnLayerCallback(CRSocketLayer* layer, int type, std::intptr_t value1, std::intptr_t value2);
    virtual void OnClose(int error) {}
    virtual void OnAccept(int error) {}
    virtual void OnConnect(int error) {}
    virtual void OnSend(int error) {}
    virtual void OnReceive(int error) {}
    // The first layer's Close, then the handle is closed and unregistered.
    // Layers stay attached; the socket can be created again.
    virtual void Close();

    // A new socket of the Internet family (WSAEALREADY when one exists),
    // selected for the events and bound to the port and dotted address (any
    // when empty).
    bool Create(unsigned port = 0, int type = SOCK_STREAM, unsigned events = platform::net::FD_ALL_EVENTS,
                std::string_view address = {});
    // The events the user wants; with layers all events are watched.
    bool AsyncSelect(unsigned events = platform::net::FD_ALL_EVENTS);
    bool Bind(unsigned port, std::string_view address = {});
    // True on immediate success; false otherwise, WSAEWOULDBLOCK being the
    // normal case (the outcome arrives as OnConnect).
    bool Connect(std::string_view host, unsigned port);
    bool Connect(const sockaddr* address, socklen_t length);
    int Send(const void* data, int length, int flags = 0);
    int Receive(void* buffer, int size, int flags = 0);
    bool Listen(int backlog = 5);
    // Accepts into newSocket, which gets this socket's events.
    bool Accept(CRSocket& newSocket, sockaddr* address = nullptr, socklen_t* length = nullptr);
    bool ShutDown(int how = SHUT_WR);
    bool GetPeerName(sockaddr* address, socklen_t* length);
    // Takes an open handle and registers it with the thread's reactor.
    bool Attach(int handle);

    // Appends the layer at the network end of the chain (not owned; it must
    // outlive its use by this socket).
    void AddLayer(CRSocketLayer* layer);
    // Detaches every layer.
    void RemoveAllLayers();

    // Queues a notification for this socket as the network would (wparam the
    // handle) or as a layer does (FD_LAYER_EVENT in the event); callable from
    // any thread while the socket lives. False without a registered handle.
    bool PostNotification(std::uintptr_t wparam, std::intptr_t lparam) const;

    int GetSocketHandle() const { return handle_.load(); }
    unsigned GetEventMask() const { return eventMask_; }
    int GetSlot() const { return slot_.load(); }
    CRSocketLayer* GetFirstLayer() const { return firstLayer_; }
    CRSocketLayer* GetLastLayer() const { return lastLayer_; }

private:
    friend class CRSocketLayer;
    // The system part of Create and Accept, shared with the layer nearest the network.
    bool CreateHandle(unsigned port, int type, unsigned events, std::string_view address);
    bool AcceptHandle(CRSocket& newSocket, sockaddr* address, socklen_t* length);
    void OnSocketNotification(std::uintptr_t wparam, std::intptr_t lparam) override;
    void Dispatch(unsigned event, int error);
    bool HasLayer(std::uintptr_t layer) const;
    platform::net::SocketReactor& Reactor();
    void CloseHandle();

    unsigned eventMask_ = 0;
    // Slot, reactor and handle are read by PostNotification on other threads.
    std::atomic<int> slot_{-1};
    std::atomic<platform::net::SocketReactor*> threadData_{nullptr};
    std::atomic<int> handle_{platform::net::INVALID_SOCKET};
    CRSocketLayer* firstLayer_ = nullptr;
    CRSocketLayer* lastLayer_ = nullptr;
};

}  // namespace kestra

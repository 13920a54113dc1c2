// A layer between a socket and the network: the socket's own calls go down
// the chain of layers to the system and the network's notifications come up
// through it, so a layer can run a protocol of its own (a proxy handshake) on
// the raw connection before the socket's user sees it. The base layer passes
// everything through and keeps the layer state and the critical error.
#pragma once
#include <cstdint>
#include <string_view>
#include <sys/socket.h>

namespace kestra {

class CRSocket;

class CRSocketLayer {
public:
    enum class LayerState : int {
        NoSocket = 0,
        Unconnected = 1,
        Connecting = 2,
        Listening = 3,
        Connected = 4,
        Closed = 5,
        Aborted = 6,
    };
    // OnLayerCallback types: a state change (value 1 the new state, value 2
    // the old one), and reports of a layer's own.
    static constexpr int kCallbackStateChange = 0;
    static constexpr int kCallbackLayerReport = 1;

    CRSocketLayer() = default;
    virtual ~CRSocketLayer() = default;
    CRSocketLayer(const CRSocketLayer&) = delete;
    CRSocketLayer& operator=(const CRSocketLayer&) = delete;

    // Forgets the owner and both neighbours.
    virtual int Detach();
    virtual void Hook() {}
    virtual bool ShutDown(int how);
    // Bytes sent, or -1 with the thread's last socket error.
    virtual int Send(const void* data, int length, int flags);
    // Bytes read, 0 at the end of the stream, or -1 with the thread's last socket error.
    virtual int Receive(void* buffer, int size, int flags);
    // Notifications travelling upwards: to the previous layer, or to the
    // owner when it asked for the event.
    virtual void OnSend(int error);
    virtual void OnReceive(int error);
    virtual void OnConnect(int error);
    virtual void OnClose(int error);
    virtual void OnAccept(int error);
    virtual bool Listen(int backlog);
    virtual bool GetPeerName(sockaddr* address, socklen_t* length);
    // A dotted address or a host name (unresolvable: WSAEINVAL). Started
    // connects fail with WSAEWOULDBLOCK; the outcome arrives as OnConnect.
    virtual bool Connect(std::string_view host, unsigned port);
    virtual bool Connect(const sockaddr* address, socklen_t length);
    virtual void Close();
    virtual bool Accept(CRSocket& newSocket, sockaddr* address, socklen_t* length);
    virtual bool Create(unsigned port, int type, unsigned events, std::string_view address);

    // A notification arriving at this layer: dropped while a critical error
    // is recorded; else the event's error becomes the critical error, the
    // state follows the event and the matching On... handler runs.
    void CallEvent(unsigned event, int error);

    LayerState GetLayerState() const { return state_; }
    int GetCriticalError() const { return criticalError_; }
    CRSocket* GetOwner() const { return owner_; }
    CRSocketLayer* GetPrevLayer() const { return prev_; }
    CRSocketLayer* GetNextLayer() const { return next_; }

protected:
    // Changes the state; a real change is reported to the owner's OnLayerCallback.
    void SetLayerState(LayerState state);
    // Reports to the owner's OnLayerCallback (this layer, type, values),
    // keeping the thread's last socket error.
    int DoLayerCallback(int type, std::intptr_t value1, std::intptr_t value2);
    // Hands an event on later, in order with the network's own notifications:
    // upwards to the previous layer (or the socket itself), or to this layer.
    void TriggerEvent(unsigned event, int error, bool upwards);

private:
    friend class CRSocket;
    bool CheckCanTransfer();
    // To the previous layer's handler, or to the owner's when it asked for the event.
    void PassUp(void (CRSocketLayer::*layerHandler)(int), void (CRSocket::*socketHandler)(int), unsigned event,
                int error);

    CRSocket* owner_ = nullptr;
    int criticalError_ = 0;
    LayerState state_ = LayerState::NoSocket;
    CRSocketLayer* prev_ = nullptr;
    CRSocketLayer* next_ = nullptr;
};

}  // namespace kestra

// The asynchronous socket of the Orion link: reads frames off the stream
// byte-exactly and writes queued frames out, both incrementally, driven only
// by socket notifications. Frames come from and go back to its context.
#pragma once
#include <cstddef>
#include <cstdint>

#include "terminal/core/OrionReq.h"
#include "terminal/core/RSocket.h"

namespace kestra {

class CROrionSocket;

// What the Orion socket needs of its context (the link's queues and counters).
// Called on the socket's thread.
class IOrionSocketContext {
public:
    virtual void SetSocket(CROrionSocket* socket) = 0;
    // An empty frame to read the next frame into, or none to stop reading.
    virtual OrionReqPtr NewReceiveFrame() = 0;
    // A frame read whole (state received), or a half-read one given back as discarded.
    virtual void FrameReceived(OrionReqPtr frame, bool discarded) = 0;
    // The next packed frame to write, or none when the queue is empty.
    virtual OrionReqPtr NextToSend() = 0;
    // A frame written whole, or a half-written one given back as aborted.
    virtual void FrameSent(OrionReqPtr frame, bool aborted) = 0;
    virtual void AddReceived(std::size_t bytes) = 0;
    virtual void AddSent(std::size_t bytes) = 0;
    virtual void Reset(int code) = 0;
    virtual void OnConnected() = 0;
    // The peer closed the connection (the close notification's code).
    virtual void OnClosed(int error) = 0;
    // The connection failed and the socket closed itself.
    virtual void OnError(int error) = 0;

protected:
    ~IOrionSocketContext() = default;
};

class CROrionSocket : public CRSocket {
public:
    // Close code of a frame whose length field exceeds the maximum.
    static constexpr int kFrameTooLarge = 1;

    explicit CROrionSocket(IOrionSocketContext* context);
    ~CROrionSocket() override;

    // Gives back the frames in hand (discarded, aborted), resets the context
    // with the code and starts reading at a frame's first byte.
    void ResetStreams(int code);
    // Ask, from any thread, for a write or read notification as the network
    // would send it. False when the socket has no handle.
    bool RequestSend() const;
    bool RequestReceive() const;

    std::uint32_t GetMaxFrame() const { return maxFrame_; }

    void OnClose(int error) override;
    void OnConnect(int error) override;
    void OnSend(int error) override;
    void OnReceive(int error) override;
    // Closes the socket, then tells the context.
    virtual void OnError(int error);

private:
    // After a send or receive: false when bytes moved; otherwise ends the
    // turn, failing the connection unless the call only would have blocked.
    bool EndsTurn(int transferred);

    const std::uint32_t maxFrame_ = kOrionMaxFrame;
    IOrionSocketContext* context_;
    OrionReqPtr sendFrame_;
    std::size_t sent_ = 0;
    COrionFrameReader reader_{kOrionMaxFrame};
};

}  // namespace kestra

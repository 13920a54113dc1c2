// The link context between the Orion socket and the link's users: the send
// queue, the traffic totals and times, the socket it owns, and (in the link's
// own context) the connection state and generation that every frame and event
// of a connection carries.
#pragma once
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "terminal/core/OrionSocket.h"

namespace kestra {

class CRSocketLayer;
class CROrionNotifyThread;

// The link's connection state.
enum class OrionLinkState : int {
    Idle = 0,        // created, and after every disconnect
    Connecting = 1,  // a connect is pending
    Connected = 2,
    Closed = 3,  // the connect failed, the connection was lost or a frame refused
};

class CROrionContext : public IOrionSocketContext {
public:
    using Clock = std::chrono::steady_clock;

    CROrionContext();
    virtual ~CROrionContext();
    CROrionContext(const CROrionContext&) = delete;
    CROrionContext& operator=(const CROrionContext&) = delete;

    // The socket's side; socket thread.
    void SetSocket(CROrionSocket* socket) override;
    OrionReqPtr NewReceiveFrame() override;
    void FrameReceived(OrionReqPtr frame, bool discarded) override;
    OrionReqPtr NextToSend() override;
    void FrameSent(OrionReqPtr frame, bool aborted) override;
    void AddReceived(std::size_t bytes) override;
    void AddSent(std::size_t bytes) override;
    // Clears the wake flags; a non-zero code also clears the totals and times.
    void Reset(int code) override;
    void OnConnected() override {}
    void OnClosed(int error) override;
    void OnError(int error) override;

    // Socket thread: a new socket owned by the context with the layer
    // attached (none: no layer); destroying it drops any half-read or
    // half-written frame.
    CROrionSocket& CreateSocket(CRSocketLayer* layer);
    void DestroySocket();
    // The current socket; socket thread only.
    CROrionSocket* GetSocket() const;

    // Any thread. Queues a packed frame for the writer, waking it when it went idle.
    void QueueSend(OrionReqPtr frame, bool atFront = false);
    // Drops every queued outgoing frame.
    void ClearQueues();
    void ResetCounters();

    // Totals since the context was created (they accumulate over connections).
    std::int64_t GetBytesReceived() const;
    std::int64_t GetBytesSent() const;
    // When bytes last came or went; none since the totals were reset.
    std::optional<Clock::time_point> GetLastReceiveTime() const;
    std::optional<Clock::time_point> GetLastSendTime() const;
    bool IsWriterIdle() const;
    std::size_t GetSendQueueLength() const;

protected:
    // A frame read whole, handed upwards outside the context lock. The base drops it.
    virtual void OnFrame(OrionReqPtr frame) {}
    // Queues under a lock the caller holds.
    void QueueSendLocked(OrionReqPtr frame, bool atFront);

    // Guards every field of the context and those of the link context.
    // Only message posting happens under it; no frame is handed upwards while
    // it is held.
    mutable std::mutex mutex_;

private:
    std::deque<OrionReqPtr> sendQueue_;
    std::unique_ptr<CROrionSocket> ownedSocket_;
    CROrionSocket* socket_ = nullptr;
    bool writerIdle_ = false;
    std::optional<Clock::time_point> lastReceive_;
    std::optional<Clock::time_point> lastSend_;
    std::int64_t bytesSent_ = 0;
    std::int64_t bytesReceived_ = 0;
};

// The link's context: connection state and generation, and the hand-over of
// frames and connection events to the notify thread.
class CROrionLinkContext final : public CROrionContext {
public:
    explicit CROrionLinkContext(CROrionNotifyThread& notify);

    OrionLinkState GetState() const { return state_.load(); }
    // Back to idle (after a disconnect).
    void ResetState();
    // The connection now under way or last made; 0 before the first.
    std::uint64_t GetGeneration() const;

    // Socket thread, when a connection starts: drops frames queued for an
    // earlier connection and numbers the new one.
    std::uint64_t BeginConnection();
    // Socket thread: the connect is pending.
    void SetConnecting();
    // Socket thread, at a user's disconnect: no frame may be queued any more.
    void EndConnection();

    // Queues a packed frame only while connected, calling `queued` with the
    // connection's generation before the context lock is released, so what
    // the caller records keeps the order of the send queue. False (nothing
    // queued, nothing called) when not connected, or when `only` names
    // another connection than the current one (0: any connection will do).
    bool QueueIfConnected(OrionReqPtr frame, const std::function<void(std::uint64_t generation)>& queued,
                          std::uint64_t only = 0);
    // The same for frames that go together: all are queued, in order, under
    // one hold of the context lock, then `queued` is called once; or none is.
    bool QueueAllIfConnected(std::vector<OrionReqPtr> frames,
                             const std::function<void(std::uint64_t generation)>& queued, std::uint64_t only = 0);

    void OnConnected() override;
    void OnClosed(int error) override;
    void OnError(int error) override;

protected:
    void OnFrame(OrionReqPtr frame) override;

private:
    // State 3 and the closed event with the code.
    void Closed(int error);

    CROrionNotifyThread& notify_;
    // Written under the context lock, so a sender that saw "connected" has
    // queued its frame before the closed event is posted.
    std::atomic<OrionLinkState> state_{OrionLinkState::Idle};
    std::uint64_t generation_ = 0;
};

}  // namespace kestra

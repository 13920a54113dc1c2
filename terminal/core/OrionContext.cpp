/*
 * Keeps what sender threads and the socket thread share: outgoing frames, byte totals and times,
 * the socket, and the connection's state and number. Senders queue packed frames, and the socket's
 * writer pulls them with NextToSend. In the other direction, finished frames and connection events
 * pass through the virtual handlers to the notify thread, tagged with the generation. One
 * non-recursive mutex guards the fields, so a method that locks it must not be called while it is
 * held; QueueSendLocked is for callers that already hold it.
 */
#include "terminal/core/OrionContext.h"

#include "terminal/core/OrionLink.h"

namespace kestra {

CROrionContext::CROrionContext() { Reset(1); }

CROrionContext::~CROrionContext()
{
    DestroySocket();
    ClearQueues();
}

void CROrionContext::SetSocket(CROrionSocket* socket)
{
    std::lock_guard lock(mutex_);
    socket_ = socket;
}

CROrionSocket* CROrionContext::GetSocket() const
{
    std::lock_guard lock(mutex_);
    return socket_;
}

CROrionSocket& CROrionContext::CreateSocket(CRSocketLayer* layer)
{
    auto socket = std::make_unique<CROrionSocket>(this);
    if (layer) socket->AddLayer(layer);
    CROrionSocket& result = *socket;
    std::lock_guard lock(mutex_);
    // DisconnectSocket destroys the old socket first: assigning over a live one would run its
    // destructor with mutex_ held.
    ownedSocket_ = std::move(socket);
    return result;
}

void CROrionContext::DestroySocket()
{
    std::unique_ptr<CROrionSocket> socket;
    {
        std::lock_guard lock(mutex_);
        socket_ = nullptr;  // no other thread reaches it from now on
        socket = std::move(ownedSocket_);
    }
    // Outside the lock: the socket gives its half-done frames back to us.
    socket.reset();
}

OrionReqPtr CROrionContext::NewReceiveFrame() { return CROrionReq::Create(); }

void CROrionContext::FrameReceived(OrionReqPtr frame, bool discarded)
{
    if (discarded || !frame) return;
    // No receive limit: every frame is handed on as soon as it is complete.
    OnFrame(std::move(frame));
}

OrionReqPtr CROrionContext::NextToSend()
{
    std::lock_guard lock(mutex_);
    if (sendQueue_.empty()) {
        // Set under the same lock that found the queue empty, so a frame queued just afterwards
        // sees the flag and wakes the writer. Set after unlocking, the flag could miss that frame
        // and leave it waiting.
        writerIdle_ = true;
        return nullptr;
    }
    OrionReqPtr frame = std::move(sendQueue_.front());
    sendQueue_.pop_front();
    return frame;
}

void CROrionContext::FrameSent(OrionReqPtr frame, bool /*aborted*/)
{
    // The queue's reference goes with the frame.
    frame.reset();
}

void CROrionContext::AddReceived(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    bytesReceived_ += static_cast<std::int64_t>(bytes);
    lastReceive_ = Clock::now();
}

void CROrionContext::AddSent(std::size_t bytes)
{
    std::lock_guard lock(mutex_);
    bytesSent_ += static_cast<std::int64_t>(bytes);
    lastSend_ = Clock::now();
}

// The constructor passes 1; a disconnect passes 0, so the totals run on over connections.
void CROrionContext::Reset(int code)
{
    {
        std::lock_guard lock(mutex_);
        writerIdle_ = false;
    }
    if (code != 0) ResetCounters();
}

void CROrionContext::ResetCounters()
{
    std::lock_guard lock(mutex_);
    bytesSent_ = bytesReceived_ = 0;
    lastSend_.reset();
    lastReceive_.reset();
}

void CROrionContext::OnClosed(int /*error*/)
{
    if (CROrionSocket* socket = GetSocket()) socket->ResetStreams(0);
}

void CROrionContext::OnError(int /*error*/)
{
    if (CROrionSocket* socket = GetSocket()) {
        socket->Close();
        socket->ResetStreams(0);
    }
}

void CROrionContext::QueueSend(OrionReqPtr frame, bool atFront)
{
    std::lock_guard lock(mutex_);
    QueueSendLocked(std::move(frame), atFront);
}

void CROrionContext::QueueSendLocked(OrionReqPtr frame, bool atFront)
{
    if (atFront)
        sendQueue_.push_front(std::move(frame));
    else
        sendQueue_.push_back(std::move(frame));
    // Only the first frame after an idle spell asks for a send; the writer finds later ones when
    // it comes back for more.
    if (writerIdle_) {
        writerIdle_ = false;
        if (socket_) socket_->RequestSend();
    }
}

void CROrionContext::ClearQueues()
{
    // Declared before the lock, so the frames are freed after mutex_ is released.
    std::deque<OrionReqPtr> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(sendQueue_);
}

std::int64_t CROrionContext::GetBytesReceived() const
{
    std::lock_guard lock(mutex_);
    return bytesReceived_;
}

std::int64_t CROrionContext::GetBytesSent() const
{
    std::lock_guard lock(mutex_);
    return bytesSent_;
}

std::optional<CROrionContext::Clock::time_point> CROrionContext::GetLastReceiveTime() const
{
    std::lock_guard lock(mutex_);
    return lastReceive_;
}

std::optional<CROrionContext::Clock::time_point> CROrionContext::GetLastSendTime() const
{
    std::lock_guard lock(mutex_);
    return lastSend_;
}

bool CROrionContext::IsWriterIdle() const
{
    std::lock_guard lock(mutex_);
    return writerIdle_;
}

std::size_t CROrionContext::GetSendQueueLength() const
{
    std::lock_guard lock(mutex_);
    return sendQueue_.size();
}

// The link context.

CROrionLinkContext::CROrionLinkContext(CROrionNotifyThread& notify) : notify_(notify) {}

void CROrionLinkContext::ResetState()
{
    std::lock_guard lock(mutex_);
    state_.store(OrionLinkState::Idle);
}

std::uint64_t CROrionLinkContext::GetGeneration() const
{
    std::lock_guard lock(mutex_);
    return generation_;
}

std::uint64_t CROrionLinkContext::BeginConnection()
{
    // Takes mutex_ itself, so it must come before the lock below.
    ClearQueues();
    std::lock_guard lock(mutex_);
    // The first connection gets 1, which leaves 0 free to mean none or any.
    return ++generation_;
}

void CROrionLinkContext::SetConnecting()
{
    std::lock_guard lock(mutex_);
    state_.store(OrionLinkState::Connecting);
}

void CROrionLinkContext::EndConnection()
{
    std::lock_guard lock(mutex_);
    state_.store(OrionLinkState::Idle);
}

// The state test, the push and the callback share one hold of the lock that Closed also needs. A
// closed event for this connection is therefore posted only after the callback has recorded the
// frame. With generation 4 current, an `only` of 3 is refused while 0 and 4 pass. The callback
// must not call a locking method of this context, or it deadlocks.
bool CROrionLinkContext::QueueIfConnected(OrionReqPtr frame,
                                          const std::function<void(std::uint64_t generation)>& queued,
                                          std::uint64_t only)
{
    std::lock_guard lock(mutex_);
    if (state_.load() != OrionLinkState::Connected) return false;
    if (only != 0 && only != generation_) return false;
    QueueSendLocked(std::move(frame), false);
    if (queued) queued(generation_);
    return true;
}

bool CROrionLinkContext::QueueAllIfConnected(std::vector<OrionReqPtr> frames,
                                             const std::function<void(std::uint64_t generation)>& queued,
                                             std::uint64_t only)
{
    std::lock_guard lock(mutex_);
    if (state_.load() != OrionLinkState::Connected) return false;
    if (only != 0 && only != generation_) return false;
    // The writer is woken at most once for the whole batch, since it cannot go idle again while
    // the lock is held. An empty list still calls `queued` and returns true.
    for (OrionReqPtr& frame : frames)
        QueueSendLocked(std::move(frame), false);
    if (queued) queued(generation_);
    return true;
}

void CROrionLinkContext::OnConnected()
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        state_.store(OrionLinkState::Connected);
        generation = generation_;
    }
    notify_.PostEvent(kNotifyConnected, 0, generation);
}

// The state changes before the event is posted, so a handler that sends in reply is refused unless
// a newer connection is up.
void CROrionLinkContext::Closed(int error)
{
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(mutex_);
        state_.store(OrionLinkState::Closed);
        generation = generation_;
    }
    notify_.PostEvent(kNotifyClosed, error, generation);
}

void CROrionLinkContext::OnClosed(int error)
{
    CROrionContext::OnClosed(error);
    Closed(error);
}

// ConnectToTarget also calls this when a connect fails at once, so that failure gives the same
// closed event as a lost connection.
void CROrionLinkContext::OnError(int error)
{
    CROrionContext::OnError(error);
    Closed(error);
}

void CROrionLinkContext::OnFrame(OrionReqPtr frame)
{
    // Frames come only from the socket thread, which alone changes the generation.
    notify_.AddFrame(std::move(frame), GetGeneration());
}

}  // namespace kestra

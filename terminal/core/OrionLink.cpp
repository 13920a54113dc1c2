/*
 * Runs one connection with two threads: a socket thread that connects, disconnects and does the
 * network work, and a notify thread that runs the user's handlers. Connect and Disconnect pass
 * requests to the socket thread as messages and, where they need the outcome, block on an event
 * that one of the threads sets. Received frames go into a locked list with one message each, and
 * connection events carry their generation. Connect begins with a disconnect, and mutex_ lets only
 * one of the two run at a time. Sends skip mutex_ and go straight to the context's queue.
 */
#include "terminal/core/OrionLink.h"
#include "terminal/core/Log.h"

#include "platform/net/SocketErrors.h"

namespace kestra {

namespace net = platform::net;

namespace {

// The connection a link event belongs to.
struct GenerationPayload final : platform::MessagePayload {
    explicit GenerationPayload(std::uint64_t g) : generation(g) {}
    std::uint64_t generation;
};

// A message loop refuses a message only once it has quit, so there is
// nothing to retry: the message is dropped with the thread.
bool PostTo(platform::ThreadMessageLoop& loop, unsigned id, std::uintptr_t wparam, std::intptr_t lparam,
            std::unique_ptr<platform::MessagePayload> payload = nullptr)
{
    platform::Message message;
    message.id = id;
    message.wparam = wparam;
    message.lparam = lparam;
    message.payload = std::move(payload);
    return loop.Post(std::move(message));
}

// 0 stands for no payload; BeginConnection numbers from 1, so no connection has it.
std::uint64_t GenerationOf(const platform::Message& message)
{
    const auto* payload = dynamic_cast<const GenerationPayload*>(message.payload.get());
    return payload ? payload->generation : 0;
}

// A handler's failure must not end the thread that delivers every later event.
template <class F>
void Guarded(F&& handler)
{
    try {
        handler();
    } catch (...) {
        LogSwallowedException("link event handler");
    }
}

}  // namespace

// Notify thread.

CROrionNotifyThread::CROrionNotifyThread() = default;

CROrionNotifyThread::~CROrionNotifyThread() { Stop(); }

void CROrionNotifyThread::Start(CROrionLink* link)
{
    // The link and the handler are set before the thread starts, since its first message may need
    // both.
    link_ = link;
    loop_.SetHandler(kOrionNotifyMessage, [this](platform::Message& m) { Dispatch(m); });
    thread_ = std::thread([this] { loop_.Run(); });
}

// May be called twice: ~CROrionLink stops the thread while the derived handlers still exist, and
// the destructor's later call finds nothing to join.
void CROrionNotifyThread::Stop()
{
    if (!thread_.joinable()) return;
    loop_.Quit();
    thread_.join();
}

std::vector<ReceivedFrame> CROrionNotifyThread::TakeFrames()
{
    std::lock_guard lock(framesMutex_);
    std::vector<ReceivedFrame> frames(std::make_move_iterator(frames_.begin()), std::make_move_iterator(frames_.end()));
    frames_.clear();
    return frames;
}

void CROrionNotifyThread::AddFrame(OrionReqPtr frame, std::uint64_t generation)
{
    {
        std::lock_guard lock(framesMutex_);
        frames_.push_back({std::move(frame), generation});
    }
    // The frame is in the list before its event is posted, so the event cannot run ahead of it.
    PostEvent(kNotifyFrames, 0, generation);
}

void CROrionNotifyThread::PostEvent(std::uintptr_t event, int error, std::uint64_t generation)
{
    PostTo(loop_, kOrionNotifyMessage, event, error, std::make_unique<GenerationPayload>(generation));
}

void CROrionNotifyThread::Dispatch(platform::Message& message)
{
    switch (message.wparam) {
    case kNotifyFrames: Guarded([&] { OnReceived(); }); break;
    case kNotifyConnected:
        Guarded([&] { OnConnected(GenerationOf(message)); });
        // Set only after the handler has returned, so a Connect woken by it finds OnConnected
        // already done. Guarded lets this line run even when the handler throws.
        link_->connectEvent_.Set();
        break;
    case kNotifyClosed:
        Guarded([&] { OnClosed(static_cast<int>(message.lparam), GenerationOf(message)); });
        link_->connectEvent_.Set();
        break;
    case kNotifyDrop: {
        std::deque<ReceivedFrame> dropped;
        {
            std::lock_guard lock(framesMutex_);
            dropped.swap(frames_);
        }
        link_->ackEvent_.Set();
        break;
    }
    default: break;
    }
}

// Socket thread.

CROrionThread::CROrionThread(CROrionLink& link) : link_(link) {}

CROrionThread::~CROrionThread() { Stop(); }

void CROrionThread::Start()
{
    loop_.SetHandler(kOrionSocketMessage, [this](platform::Message& m) { Dispatch(m); });
    thread_ = std::thread([this] { Run(); });
}

void CROrionThread::Stop()
{
    if (!thread_.joinable()) return;
    loop_.Quit();
    thread_.join();
}

bool CROrionThread::Post(std::uintptr_t request) { return PostTo(loop_, kOrionSocketMessage, request, 0); }

void CROrionThread::SetTarget(std::string_view host, int port)
{
    std::lock_guard lock(targetMutex_);
    host_.assign(host);
    port_ = port;
}

void CROrionThread::Run()
{
    // The socket lives on this thread: its notifications are served by this
    // thread's loop while it waits for messages.
    link_.context_->CreateSocket(link_.proxyLayer_.get());
    loop_.Run();
    link_.context_->DestroySocket();
}

void CROrionThread::Dispatch(platform::Message& message)
{
    if (message.wparam == kSocketConnect)
        ConnectToTarget();
    else if (message.wparam == kSocketDisconnect)
        DisconnectSocket();
}

void CROrionThread::ConnectToTarget()
{
    CROrionLinkContext& context = *link_.context_;
    CROrionSocket* socket = context.GetSocket();
    if (!socket) socket = &context.CreateSocket(link_.proxyLayer_.get());
    if (socket->GetSocketHandle() != net::INVALID_SOCKET) socket->Close();
    socket->ResetStreams(0);
    // Numbered before the connect starts, so the events of this attempt, even an immediate
    // failure, carry the new generation.
    context.BeginConnection();

    std::string host;
    int port = 0;
    {
        std::lock_guard lock(targetMutex_);
        host = host_;
        port = port_;
    }
    // A failed create shows as the connect's error.
    socket->Create();
    if (socket->Connect(host, static_cast<unsigned>(port))) {
        context.OnConnected();
        return;
    }
    // Read straight after Connect, before another socket call can replace it.
    const int error = net::LastSocketError();
    if (error == net::WSAEWOULDBLOCK)
        context.SetConnecting();  // the outcome arrives as the socket's connect notification
    else
        context.OnError(error);
}

// The state goes idle first, so QueueIfConnected refuses new frames before the queue is cleared.
// Reset(0) clears the idle-writer flag for the new socket but keeps the totals. The
// acknowledgement comes last, when a fresh socket is ready for the next connect.
void CROrionThread::DisconnectSocket()
{
    CROrionLinkContext& context = *link_.context_;
    context.EndConnection();
    context.DestroySocket();
    context.ClearQueues();
    context.Reset(0);
    context.CreateSocket(link_.proxyLayer_.get());
    link_.ackEvent_.Set();
}

// The link.

CROrionLink::CROrionLink(std::unique_ptr<CROrionNotifyThread> notify)
    : proxyLayer_(std::make_unique<CAsyncProxySocketLayer>()), notify_(std::move(notify)),
      context_(std::make_unique<CROrionLinkContext>(*notify_)), socketThread_(std::make_unique<CROrionThread>(*this))
{
    // Both threads start here, when every member they use exists; the notify thread goes first
    // because the socket thread's events are posted to it.
    notify_->Start(this);
    socketThread_->Start();
}

CROrionLink::~CROrionLink()
{
    // Run destroys the socket on its own thread before this join returns, so the socket thread
    // posts nothing more once the notify thread is stopped.
    socketThread_->Stop();
    notify_->Stop();
}

// With a timeout of 3000 ms, a refusal after 200 ms returns false at about 200 ms: a closed event
// ends the wait too, which is why the state is checked at the end. A negative timeout counts as
// zero.
bool CROrionLink::Connect(std::string_view host, int port, std::chrono::milliseconds timeout, WaitCanceller* cancel)
{
    std::lock_guard lock(mutex_);
    DisconnectLocked();
    socketThread_->SetTarget(host, port);
    const bool wait = timeout.count() > 0;
    if (!wait) {
        if (cancel && cancel->Cancelled()) return false;
        socketThread_->Post(kSocketConnect);
        return true;
    }
    // Cleared after the disconnect and before the request: an earlier outcome must not end this
    // wait, and a quick new one must not be wiped.
    connectEvent_.Reset();
    // A cancel that came first starts no attempt; one that comes later ends the wait.
    if (cancel && !cancel->Arm(connectEvent_)) return false;
    socketThread_->Post(kSocketConnect);
    const bool came = connectEvent_.Wait(timeout);
    if (cancel) cancel->Disarm(connectEvent_);
    if (!came || (cancel && cancel->Cancelled())) return false;  // the attempt goes on in the background
    return IsConnected();
}

std::uint64_t CROrionLink::Disconnect()
{
    std::lock_guard lock(mutex_);
    return DisconnectLocked();
}

// The socket thread goes first so that the old connection adds no frame behind the drop request.
// Each wait is skipped when its loop has quit, and otherwise lasts at most 5000 ms. Do not get
// here from a handler: the notify thread could not serve the drop message, and the second wait
// would run its full time.
std::uint64_t CROrionLink::DisconnectLocked()
{
    // After the wait the disconnect goes on regardless of the acknowledgements.
    ackEvent_.Reset();
    if (socketThread_->Post(kSocketDisconnect)) ackEvent_.Wait(kOrionDisconnectWait);
    ackEvent_.Reset();
    if (PostTo(notify_->loop_, kOrionNotifyMessage, kNotifyDrop, 0)) ackEvent_.Wait(kOrionDisconnectWait);
    ackEvent_.Reset();
    context_->ResetState();
    // Disconnecting leaves the number as it is: ending connection 3 returns 3, and the next
    // attempt becomes 4.
    return context_->GetGeneration();
}

bool CROrionLink::Send(OrionReqPtr frame)
{
    // A frame that will not pack (sent before, or too long for its header)
    // would put bytes on the wire that the server cannot read.
    if (!frame->Pack()) return false;
    context_->QueueSend(std::move(frame));
    return true;
}

bool CROrionLink::SendIfConnected(OrionReqPtr frame, const std::function<void(std::uint64_t generation)>& queued,
                                  std::uint64_t only)
{
    // Packing comes before the context lock is taken, which keeps that hold short.
    if (!frame->Pack()) return false;
    return context_->QueueIfConnected(std::move(frame), queued, only);
}

bool CROrionLink::SendAllIfConnected(std::vector<OrionReqPtr> frames,
                                     const std::function<void(std::uint64_t generation)>& queued, std::uint64_t only)
{
    // All are packed before any is queued, so when the third frame fails the first two are not
    // sent alone.
    for (const OrionReqPtr& frame : frames)
        if (!frame->Pack()) return false;
    return context_->QueueAllIfConnected(std::move(frames), queued, only);
}

}  // namespace kestra

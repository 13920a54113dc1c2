// The client end of the Orion link: one TCP connection to the trading server,
// optionally through a proxy, run by a socket thread of its own, with a notify
// thread that receives every finished frame and every connection event, in
// order, and runs the link user's handlers there.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/Messages.h"
#include "platform/ThreadMessageLoop.h"
#include "terminal/core/AsyncProxySocketLayer.h"
#include "terminal/core/Events.h"
#include "terminal/core/OrionContext.h"

namespace kestra {

class CROrionLink;

// Thread message to the socket thread; wparam kSocketConnect or kSocketDisconnect.
inline constexpr unsigned kOrionSocketMessage = platform::WM_USER + 2;
inline constexpr std::uintptr_t kSocketConnect = 0;
inline constexpr std::uintptr_t kSocketDisconnect = 1;

// Thread message to the notify thread; wparam one of the events below, lparam
// the error code of kNotifyClosed.
inline constexpr unsigned kOrionNotifyMessage = platform::WM_USER + 3;
inline constexpr std::uintptr_t kNotifyFrames = 0;
inline constexpr std::uintptr_t kNotifyConnected = 1;
inline constexpr std::uintptr_t kNotifyClosed = 2;
inline constexpr std::uintptr_t kNotifyDrop = 3;

// How long a disconnect waits for each thread's acknowledgement.
inline constexpr std::chrono::milliseconds kOrionDisconnectWait{5000};

// A frame read whole, with the connection it arrived on.
struct ReceivedFrame {
    OrionReqPtr frame;
    std::uint64_t generation = 0;
};

// The notify thread. The link's user derives from it, overrides the
// handlers and passes the object to the link, which runs it.
class CROrionNotifyThread {
public:
    CROrionNotifyThread();
    virtual ~CROrionNotifyThread();
    CROrionNotifyThread(const CROrionNotifyThread&) = delete;
    CROrionNotifyThread& operator=(const CROrionNotifyThread&) = delete;

    // Takes every waiting frame, oldest first. A handler that takes them all
    // may find the list empty at a later frames event.
    std::vector<ReceivedFrame> TakeFrames();
    CROrionLink* GetLink() const { return link_; }
    bool IsNotifyThread() const { return loop_.IsOwningThread(); }

    // Any thread: appends a frame and posts the frames event.
    void AddFrame(OrionReqPtr frame, std::uint64_t generation);
    // Any thread: posts a connection event of that connection.
    void PostEvent(std::uintptr_t event, int error, std::uint64_t generation);

protected:
    // Frames are waiting (TakeFrames).
    virtual void OnReceived() {}
    // The connection of that generation is up.
    virtual void OnConnected(std::uint64_t generation) {}
    // The connection (or the attempt) of that generation ended with the code:
    // a socket error number, WSAECONNRESET when the stream ended, 1 for a
    // refused frame.
    virtual void OnClosed(int error, std::uint64_t generation) {}

private:
    friend class CROrionLink;
    void Start(CROrionLink* link);
    // Ends the thread and waits for it.
    void Stop();
    void Dispatch(platform::Message& message);

    CROrionLink* link_ = nullptr;
    platform::ThreadMessageLoop loop_;
    std::thread thread_;
    std::mutex framesMutex_;  // guards frames_
    std::deque<ReceivedFrame> frames_;
};

// The socket thread: owns the link's socket and does all network input and
// output; its message loop also serves the socket.
class CROrionThread {
public:
    explicit CROrionThread(CROrionLink& link);
    ~CROrionThread();
    CROrionThread(const CROrionThread&) = delete;
    CROrionThread& operator=(const CROrionThread&) = delete;

    void Start();
    void Stop();
    // Any thread.
    bool Post(std::uintptr_t request);
    void SetTarget(std::string_view host, int port);

private:
    void Run();
    void Dispatch(platform::Message& message);
    void ConnectToTarget();
    void DisconnectSocket();

    CROrionLink& link_;
    platform::ThreadMessageLoop loop_;
    std::thread thread_;
    std::mutex targetMutex_;  // guards host_ and port_
    std::string host_;
    int port_ = 0;
};

class CROrionLink {
public:
    // Starts the notify thread and then the socket thread. No connection exists yet.
    explicit CROrionLink(std::unique_ptr<CROrionNotifyThread> notify);
    // Ends the socket thread, then the notify thread (the handlers' objects
    // must outlive the link), then drops the socket and the queues.
    ~CROrionLink();
    CROrionLink(const CROrionLink&) = delete;
    CROrionLink& operator=(const CROrionLink&) = delete;

    // Disconnects, then connects to the host and port. With a timeout, waits
    // for the outcome and returns whether connected; when the time runs out
    // it returns false and the attempt goes on. Without one (zero) it only
    // starts the attempt and returns true; the outcome arrives as an event.
    // A cancel of `cancel` ends the wait at once, false, wherever it lands
    // (before the attempt starts, none starts).
    bool Connect(std::string_view host, int port, std::chrono::milliseconds timeout, WaitCanceller* cancel = nullptr);
    // Drops the connection, the queued frames and the frames waiting on the
    // notify thread; raises no closed event; leaves the state idle. Returns the
    // generation of the connection it ended: every command sent on it or
    // before can be failed.
    std::uint64_t Disconnect();

    // Packs the frame on the caller's thread and queues it, whatever the state.
    // False when the frame does not pack (nothing queued).
    bool Send(OrionReqPtr frame);
    // Packs the frame, then queues it only while connected, calling `queued`
    // with the connection's generation under the context lock (keep it short:
    // record the command, take no other lock than a pending list's). False
    // when the frame does not pack or the link is not connected (nothing
    // queued or called), or is connected on another connection than `only`
    // (0: any connection will do).
    bool SendIfConnected(OrionReqPtr frame, const std::function<void(std::uint64_t generation)>& queued,
                         std::uint64_t only = 0);
    // Frames that go together: each is packed, then all are queued while
    // connected, in order and with no other frame between them, and `queued`
    // is called once, as above. False, nothing queued or called, when one
    // does not pack or the link is not connected, or is connected on another
    // connection than `only` (0: any connection will do).
    bool SendAllIfConnected(std::vector<OrionReqPtr> frames,
                            const std::function<void(std::uint64_t generation)>& queued, std::uint64_t only = 0);

    bool IsConnected() const { return context_->GetState() == OrionLinkState::Connected; }
    OrionLinkState GetState() const { return context_->GetState(); }
    std::uint64_t GetGeneration() const { return context_->GetGeneration(); }

    CAsyncProxySocketLayer& GetProxyLayer() { return *proxyLayer_; }
    CROrionLinkContext& GetContext() { return *context_; }
    const CROrionLinkContext& GetContext() const { return *context_; }
    CROrionNotifyThread& GetNotifyThread() { return *notify_; }

private:
    friend class CROrionNotifyThread;
    friend class CROrionThread;
    std::uint64_t DisconnectLocked();

    std::mutex mutex_;  // serialises Connect and Disconnect; held through Connect's wait
    AutoResetEvent ackEvent_;
    AutoResetEvent connectEvent_;
    std::unique_ptr<CAsyncProxySocketLayer> proxyLayer_;
    std::unique_ptr<CROrionNotifyThread> notify_;
    std::unique_ptr<CROrionLinkContext> context_;
    std::unique_ptr<CROrionThread> socketThread_;
};

}  // namespace kestra

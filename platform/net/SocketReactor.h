// The per-thread delivery of socket notifications. Every thread that holds
// sockets has one reactor: it watches the sockets' handles with poll(2) and
// delivers their network events (read, write, out-of-band, accept, connect,
// close) as numbered notifications, in order, to the socket objects on that
// thread. Notifications posted from any thread (a layer handing an event up,
// another thread asking for a write) join the same queue behind the network
// events already waiting. The first socket of a thread creates the reactor and
// the last one destroys it.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/Messages.h"

namespace kestra::platform::net {

// Notification kinds, in the low word of a notification's lparam.
inline constexpr unsigned FD_READ = 0x01;
inline constexpr unsigned FD_WRITE = 0x02;
inline constexpr unsigned FD_OOB = 0x04;
inline constexpr unsigned FD_ACCEPT = 0x08;
inline constexpr unsigned FD_CONNECT = 0x10;
inline constexpr unsigned FD_CLOSE = 0x20;
inline constexpr unsigned FD_ALL_EVENTS = FD_READ | FD_WRITE | FD_OOB | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
// A read asked for explicitly rather than announced by the network.
inline constexpr unsigned FD_FORCED_READ = 0x4000;
// Set on notifications a socket layer generated.
inline constexpr unsigned FD_LAYER_EVENT = 0x8000;

// lparam of a notification: the event in the low word, the error in the high word.
constexpr std::intptr_t MakeSelectReply(unsigned event, int error)
{
    return static_cast<std::intptr_t>((event & 0xFFFFu) | ((static_cast<unsigned>(error) & 0xFFFFu) << 16));
}
constexpr unsigned SelectEvent(std::intptr_t lparam) { return static_cast<unsigned>(lparam) & 0xFFFFu; }
constexpr int SelectError(std::intptr_t lparam)
{
    return static_cast<int>((static_cast<unsigned>(lparam) >> 16) & 0xFFFFu);
}

// Receives the notifications of one slot, on the reactor's thread.
class SocketNotifySink {
public:
    // wparam: the socket handle for network events; whatever the poster chose otherwise.
    virtual void OnSocketNotification(std::uintptr_t wparam, std::intptr_t lparam) = 0;

protected:
    ~SocketNotifySink() = default;
};

class SocketReactor {
public:
    static constexpr int kInitialSlots = 256;
    static constexpr int kSlotGrowth = 512;
    static constexpr int kMaxSockets = 48123;
    // The notification number of a slot (slot 0 is WM_USER+5).
    static constexpr unsigned MessageOfSlot(int slot) { return WM_USER + 5 + static_cast<unsigned>(slot); }

    // The calling thread's reactor, created on first use; each call counts one user.
    static SocketReactor& AcquireForThisThread();
    // Drops one user of the calling thread's reactor; the last one destroys it
    // (after the current delivery, when called from inside one).
    static void ReleaseForThisThread();
    // The calling thread's reactor, or null.
    static SocketReactor* ForThisThread();

    // Waits up to the timeout (negative: no limit) for network events,
    // posted notifications or extraFd becoming readable, then delivers the
    // notifications that are waiting. Without a reactor on this thread it only
    // waits for extraFd. True when extraFd is readable.
    static bool RunOnThisThread(std::chrono::milliseconds timeout, int extraFd = -1);

    SocketReactor(const SocketReactor&) = delete;
    SocketReactor& operator=(const SocketReactor&) = delete;
    ~SocketReactor();

    // Registers a sink; the slot, or -1 when kMaxSockets are registered.
    int AddSocket(SocketNotifySink* sink);
    // Unregisters the slot (and stops watching its handle); returns the old sink.
    SocketNotifySink* RemoveSocket(int slot);
    int SocketCount() const { return socketCount_; }
    int TableSize() const { return static_cast<int>(table_.size()); }

    // Watches the handle for the events of the mask and delivers them to the
    // slot's sink with the handle as wparam. A new mask replaces the old one.
    bool AsyncSelect(int slot, int handle, unsigned events);

    // Queues a notification for the slot; callable from any thread while the
    // reactor exists. It is delivered after everything queued before it.
    bool Post(int slot, std::uintptr_t wparam, std::intptr_t lparam);

    // Called by the socket calls, on this thread, to re-enable notifications.
    void NoteConnecting(int handle);
    void NoteListening(int handle);
    void NoteReceiveCalled(int handle, bool outOfBand);
    void NoteSendBlocked(int handle);
    void NoteAcceptCalled(int handle);

private:
    enum class Phase { Idle, Connecting, Connected, Listening, Finished };
    struct Watch {
        int slot = -1;
        unsigned mask = 0;
        Phase phase = Phase::Idle;
        bool readArmed = true;
        bool writeArmed = true;
        bool oobArmed = true;
        bool acceptArmed = true;
        // The peer hung up while a read notification was still outstanding.
        bool hangUpSeen = false;
    };
    struct Slot {
        SocketNotifySink* sink = nullptr;
        int handle = -1;
    };
    struct Item {
        int slot;
        std::uintptr_t wparam;
        std::intptr_t lparam;
    };

    SocketReactor();
    bool RunOnce(int timeoutMs, int extraFd);
    short PollEventsFor(const Watch& w) const;
    void Collect(int handle, Watch& w, short revents, std::vector<Item>& out);
    Watch* Find(int handle);
    void Wake();

    // Touched on the owning thread only.
    std::vector<Slot> table_;
    int socketCount_ = 0;
    int hint_ = 0;
    std::unordered_map<int, Watch> watches_;
    int users_ = 0;
    int depth_ = 0;

    int wakeFd_ = -1;
    std::mutex queueMutex_;  // guards queue_
    std::deque<Item> queue_;
};

}  // namespace kestra::platform::net

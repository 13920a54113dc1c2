/*
 * Watches one thread's sockets with poll and turns what it reports into notifications for the
 * registered sinks. AddSocket gives a sink a slot, AsyncSelect ties a handle and an event mask to
 * that slot, and the Note calls record what the thread last tried on the handle. RunOnce polls the
 * armed handles, lets Collect queue the resulting items and then delivers the queue, looking up
 * each sink by slot. The mutex covers the queue alone; the slot table and the watches are used
 * without a lock and so belong to the reactor's thread.
 */
#include "platform/net/SocketReactor.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdexcept>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/net/SocketErrors.h"

namespace kestra::platform::net {

namespace {

// Exists while the thread has users of it, and past the last release until a running delivery has
// ended.
thread_local std::unique_ptr<SocketReactor> tlReactor;

int ToPollTimeout(std::chrono::milliseconds timeout)
{
    // poll takes any negative timeout as "no limit". Longer waits than an int can hold are capped,
    // so 3,000,000,000 ms becomes 2,147,483,647.
    if (timeout.count() < 0) return -1;
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(timeout.count(), INT_MAX));
}

// The error a connect ended with, or a failed connection's error.
int PendingError(int handle)
{
    // Reading SO_ERROR also clears it in the system, so the result must be used the first time.
    int err = 0;
    socklen_t len = sizeof err;
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
    return SocketErrorFromErrno(err);
}

bool IsListening(int handle)
{
    int on = 0;
    socklen_t len = sizeof on;
    return ::getsockopt(handle, SOL_SOCKET, SO_ACCEPTCONN, &on, &len) == 0 && on != 0;
}

bool IsConnected(int handle)
{
    sockaddr_storage sa{};
    socklen_t len = sizeof sa;
    return ::getpeername(handle, reinterpret_cast<sockaddr*>(&sa), &len) == 0;
}

// Leaves the delivery depth also when a handler throws.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};

}  // namespace

SocketReactor& SocketReactor::AcquireForThisThread()
{
    if (!tlReactor) tlReactor.reset(new SocketReactor());
    ++tlReactor->users_;
    return *tlReactor;
}

void SocketReactor::ReleaseForThisThread()
{
    if (!tlReactor || tlReactor->users_ == 0) return;
    // Each acquire needs one release. A release from inside a handler must not destroy the reactor
    // whose RunOnce is still on the stack; RunOnThisThread destroys it afterwards.
    if (--tlReactor->users_ == 0 && tlReactor->depth_ == 0) tlReactor.reset();
}

SocketReactor* SocketReactor::ForThisThread() { return tlReactor.get(); }

bool SocketReactor::RunOnThisThread(std::chrono::milliseconds timeout, int extraFd)
{
    SocketReactor* reactor = tlReactor.get();
    if (!reactor) {
        // Without a reactor there are no sockets to serve, and this is a plain wait on extraFd, or
        // a sleep when extraFd is negative.
        pollfd pfd{extraFd, POLLIN, 0};
        const int n = ::poll(&pfd, extraFd >= 0 ? 1 : 0, ToPollTimeout(timeout));
        return n > 0 && pfd.revents != 0;
    }
    const bool ready = reactor->RunOnce(ToPollTimeout(timeout), extraFd);
    // The last socket went away during the delivery: the reactor goes now.
    if (reactor->users_ == 0 && reactor->depth_ == 0 && tlReactor.get() == reactor) tlReactor.reset();
    return ready;
}

SocketReactor::SocketReactor() : table_(kInitialSlots)
{
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::runtime_error("CRSocketHelperWnd::CRSocketHelperWnd() failed");
}

SocketReactor::~SocketReactor() { ::close(wakeFd_); }

int SocketReactor::AddSocket(SocketNotifySink* sink)
{
    if (socketCount_ >= kMaxSockets) return -1;
    const int size = TableSize();
    // The table grows only when every slot is taken, and hint_ then points at the first new slot.
    // The cap keeps the last step from passing kMaxSockets.
    if (socketCount_ == size) {
        table_.resize(static_cast<std::size_t>(std::min(size + kSlotGrowth, kMaxSockets)));
        hint_ = size;
    }
    auto take = [&](int slot) {
        table_[static_cast<std::size_t>(slot)] = Slot{sink, -1};
        hint_ = slot + 1;
        ++socketCount_;
        return slot;
    };
    // The search starts behind the slot given out last and wraps around: with hint_ 5 and 8 slots
    // it tries 5, 6, 7, then 0 to 4. A freed slot is thus not taken again at once while items for
    // it may still be queued.
    for (int i = hint_; i < TableSize(); ++i)
        if (!table_[static_cast<std::size_t>(i)].sink) return take(i);
    for (int i = 0; i < hint_ && i < TableSize(); ++i)
        if (!table_[static_cast<std::size_t>(i)].sink) return take(i);
    return -1;
}

SocketNotifySink* SocketReactor::RemoveSocket(int slot)
{
    if (slot < 0 || slot >= TableSize()) return nullptr;
    Slot& entry = table_[static_cast<std::size_t>(slot)];
    SocketNotifySink* old = entry.sink;
    // Another slot may have taken over the handle through AsyncSelect; its watch must stay, hence
    // the comparison. A slot without a handle holds -1, which is never a key of watches_.
    if (auto it = watches_.find(entry.handle); it != watches_.end() && it->second.slot == slot) watches_.erase(it);
    if (old) --socketCount_;
    entry = Slot{};
    return old;
}

bool SocketReactor::AsyncSelect(int slot, int handle, unsigned events)
{
    if (slot < 0 || slot >= TableSize() || !table_[static_cast<std::size_t>(slot)].sink || handle < 0) return false;
    const int flags = ::fcntl(handle, F_GETFL);
    if (flags < 0 || ::fcntl(handle, F_SETFL, flags | O_NONBLOCK) != 0) {
        return false;
    }
    Slot& entry = table_[static_cast<std::size_t>(slot)];
    // A slot watches one handle at a time, so the watch on its former handle ends here.
    if (entry.handle != handle) {
        if (auto it = watches_.find(entry.handle); it != watches_.end() && it->second.slot == slot) watches_.erase(it);
        entry.handle = handle;
    }
    auto [it, added] = watches_.try_emplace(handle);
    Watch& w = it->second;
    // A new watch, or one taken over from another slot, starts afresh with its phase asked from
    // the system, so an accepted socket starts as Connected. Selecting again from the same slot
    // changes the mask and keeps the phase and what is armed.
    if (added || w.slot != slot) {
        w = Watch{};
        w.phase = IsListening(handle) ? Phase::Listening : IsConnected(handle) ? Phase::Connected : Phase::Idle;
    }
    w.slot = slot;
    w.mask = events;
    return true;
}

bool SocketReactor::Post(int slot, std::uintptr_t wparam, std::intptr_t lparam)
{
    {
        // The item is queued before the wake, so the woken thread finds it. The slot is not
        // checked until delivery.
        std::lock_guard lock(queueMutex_);
        queue_.push_back(Item{slot, wparam, lparam});
    }
    Wake();
    return true;
}

void SocketReactor::Wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
}

SocketReactor::Watch* SocketReactor::Find(int handle)
{
    auto it = watches_.find(handle);
    return it == watches_.end() ? nullptr : &it->second;
}

void SocketReactor::NoteConnecting(int handle)
{
    if (Watch* w = Find(handle)) {
        // Slot and mask are carried over; all other state, such as a hang-up seen earlier on the
        // handle, starts again for the new connect.
        const int slot = w->slot;
        const unsigned mask = w->mask;
        *w = Watch{};
        w->slot = slot;
        w->mask = mask;
        w->phase = Phase::Connecting;
    }
}

void SocketReactor::NoteListening(int handle)
{
    if (Watch* w = Find(handle)) {
        w->phase = Phase::Listening;
        w->acceptArmed = true;
    }
}

void SocketReactor::NoteReceiveCalled(int handle, bool outOfBand)
{
    if (Watch* w = Find(handle)) {
        if (outOfBand)
            w->oobArmed = true;
        else
            w->readArmed = true;
    }
}

void SocketReactor::NoteSendBlocked(int handle)
{
    if (Watch* w = Find(handle)) w->writeArmed = true;
}

void SocketReactor::NoteAcceptCalled(int handle)
{
    if (Watch* w = Find(handle)) w->acceptArmed = true;
}

short SocketReactor::PollEventsFor(const Watch& w) const
{
    // Read events are left out while unarmed. poll reports a condition for as long as it lasts, so
    // unread data would otherwise end every wait at once.
    const short read = w.readArmed ? short(POLLIN | POLLRDHUP) : short(0);
    switch (w.phase) {
    case Phase::Connecting: return short(POLLOUT | read);
    case Phase::Connected:
        // poll reports a hang-up even when no events are asked for, so the handle is left out
        // altogether (-1) until a receive arms reading again. A result of 0, by contrast, keeps it
        // polled for errors and hang-ups.
        if (!w.readArmed && w.hangUpSeen) return -1;
        return short(read | (w.writeArmed ? POLLOUT : 0) | (w.oobArmed ? POLLPRI : 0));
    case Phase::Listening: return w.acceptArmed ? short(POLLIN) : short(-1);
    case Phase::Idle:
    case Phase::Finished: break;
    }
    return -1;
}

// Turns what poll reported for one handle into notifications, the way the
// system announces them: a finished connect as connect then write; data as one
// read notification until the next receive; the end of the stream (after the
// data) or a broken connection as close; nothing more after close.
void SocketReactor::Collect(int handle, Watch& w, short revents, std::vector<Item>& out)
{
    // An event outside the mask is dropped, not saved for later, while the change of phase or
    // arming around it still takes place.
    auto emit = [&](unsigned event, int error) {
        if (w.mask & event)
            out.push_back(Item{w.slot, static_cast<std::uintptr_t>(handle), MakeSelectReply(event, error)});
    };
    auto collectRead = [&] {
        char byte = 0;
        // Peeking at one byte tells data from the end of the stream and leaves the byte for the
        // real receive. If nothing is there after all (EAGAIN or EINTR), reading stays armed and
        // no notification is made.
        const ssize_t n = ::recv(handle, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (n > 0) {
            w.readArmed = false;
            emit(FD_READ, 0);
        } else if (n == 0) {
            w.phase = Phase::Finished;
            emit(FD_CLOSE, 0);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            w.phase = Phase::Finished;
            emit(FD_CLOSE, SocketErrorFromErrno(errno));
        }
    };
    const short readable = POLLIN | POLLRDHUP | POLLHUP;
    switch (w.phase) {
    case Phase::Connecting: {
        // poll can return for incoming data alone; the connect is settled only by writability, an
        // error or a hang-up.
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
        int err = PendingError(handle);
        // No pending error does not prove a connection, so having a peer address is required as
        // well.
        if (err == 0 && !IsConnected(handle)) err = WSAENOTCONN;
        if (err != 0) {
            w.phase = Phase::Finished;
            emit(FD_CONNECT, err);
            return;
        }
        w.phase = Phase::Connected;
        emit(FD_CONNECT, 0);
        // The first write notification comes with the connect. Later ones need a send that would
        // block, which arms them through NoteSendBlocked.
        w.writeArmed = false;
        emit(FD_WRITE, 0);
        // Data may have arrived in the same round; it is announced last, so the sink hears of the
        // connection first.
        if (w.readArmed && (revents & readable)) collectRead();
        return;
    }
    case Phase::Connected:
        if (revents & POLLERR) {
            // When no error is pending any more, the other events are still looked at below.
            if (const int err = PendingError(handle); err != 0) {
                w.phase = Phase::Finished;
                emit(FD_CLOSE, err);
                return;
            }
        }
        if (w.writeArmed && (revents & POLLOUT)) {
            w.writeArmed = false;
            emit(FD_WRITE, 0);
        }
        if (w.oobArmed && (revents & POLLPRI)) {
            w.oobArmed = false;
            emit(FD_OOB, 0);
        }
        // With reading unarmed the sink has been told of data it has not fetched yet, so a hang-up
        // is just remembered. Its next receive arms reading, and collectRead reports the close
        // once the data is used up.
        if (w.readArmed && (revents & readable))
            collectRead();
        else if (!w.readArmed && (revents & POLLHUP))
            w.hangUpSeen = true;
        return;
    case Phase::Listening:
        if (w.acceptArmed && (revents & POLLIN)) {
            w.acceptArmed = false;
            emit(FD_ACCEPT, 0);
        }
        return;
    case Phase::Idle:
    case Phase::Finished: return;
    }
}

bool SocketReactor::RunOnce(int timeoutMs, int extraFd)
{
    DepthGuard depth(depth_);

    struct Polled {
        int slot;
        int handle;
        short events;
    };
    std::vector<Polled> polled;
    polled.reserve(watches_.size());
    // The handles are copied out with their events, because handlers called further down may
    // change watches_.
    for (const auto& [handle, w] : watches_)
        if (const short events = PollEventsFor(w); events >= 0) polled.push_back(Polled{w.slot, handle, events});
    // Sockets are served in slot order, as the system would number them.
    std::sort(polled.begin(), polled.end(), [](const Polled& a, const Polled& b) { return a.slot < b.slot; });

    std::vector<pollfd> fds;
    fds.reserve(polled.size() + 2);
    fds.push_back(pollfd{wakeFd_, POLLIN, 0});
    const std::size_t extraIndex = fds.size();
    if (extraFd >= 0) fds.push_back(pollfd{extraFd, POLLIN, 0});
    // Sockets begin at index 1, behind wakeFd_, or at index 2 when extraFd is polled too.
    const std::size_t firstWatch = fds.size();
    for (const Polled& p : polled)
        fds.push_back(pollfd{p.handle, p.events, 0});

    {
        std::lock_guard lock(queueMutex_);
        // Items left by the last round must not wait for a socket to stir. An item posted after
        // this check writes to wakeFd_ and ends the poll.
        if (!queue_.empty()) timeoutMs = 0;
    }
    const int n = ::poll(fds.data(), fds.size(), timeoutMs);
    bool extraReady = false;
    if (n > 0) {
        if (fds[0].revents) {
            std::uint64_t count = 0;
            [[maybe_unused]] const ssize_t r = ::read(wakeFd_, &count, sizeof count);
        }
        // extraFd is reported but not read; emptying it is up to the caller, as
        // ThreadMessageLoop::Wait does.
        if (extraFd >= 0 && fds[extraIndex].revents) extraReady = true;
        std::vector<Item> found;
        // No handler runs in this loop, so the watches stay in place while Collect fills found.
        // The results join the queue behind items posted earlier.
        for (std::size_t i = firstWatch; i < fds.size(); ++i)
            if (fds[i].revents)
                if (Watch* w = Find(fds[i].fd)) Collect(fds[i].fd, *w, fds[i].revents, found);
        if (!found.empty()) {
            std::lock_guard lock(queueMutex_);
            queue_.insert(queue_.end(), found.begin(), found.end());
        }
    }

    // Deliver what is waiting now. What the handlers post meanwhile waits for
    // the next round, behind everything queued before it.
    std::size_t waiting = 0;
    {
        std::lock_guard lock(queueMutex_);
        waiting = queue_.size();
    }
    while (waiting-- > 0) {
        Item item{};
        {
            std::lock_guard lock(queueMutex_);
            // A handler that runs the reactor again can use up items counted above.
            if (queue_.empty()) break;
            item = queue_.front();
            queue_.pop_front();
        }
        // Post accepts any slot number, so the range is tested here.
        if (item.slot < 0 || item.slot >= TableSize()) continue;
        // The sink is looked up at delivery, so items still queued for a removed socket are
        // dropped while its slot is empty. The mutex is free during the call, which lets a handler
        // post.
        if (SocketNotifySink* sink = table_[static_cast<std::size_t>(item.slot)].sink)
            sink->OnSocketNotification(item.wparam, item.lparam);
    }
    return extraReady;
}

}  // namespace kestra::platform::net

/*
 * Queues messages under a mutex and delivers them on the thread that runs the loop. Post adds to
 * the queue and then writes to an eventfd, which ends the poll that Wait sits in; Run alternates
 * between delivering and waiting until WM_QUIT comes up. Handlers are looked up and called without
 * the mutex, which is why they belong to the owning thread alone.
 */
#include "platform/ThreadMessageLoop.h"

#include <stdexcept>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/net/SocketReactor.h"

namespace kestra::platform {

ThreadMessageLoop::ThreadMessageLoop() : owner_(std::this_thread::get_id())
{
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0) throw std::runtime_error("cannot create a message loop");
}

ThreadMessageLoop::~ThreadMessageLoop() { ::close(wakeFd_); }

bool ThreadMessageLoop::Post(Message message)
{
    {
        std::lock_guard lock(queueMutex_);
        // quit_ is set under the same mutex, so no message can enter the queue after WM_QUIT has
        // emptied it.
        if (quit_.load()) return false;
        queue_.push_back(std::move(message));
    }
    // The write follows the push, so a woken loop finds the message. If the loop is not waiting
    // yet, the eventfd keeps the count and the next wait ends at once.
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
    return true;
}

bool ThreadMessageLoop::IsOwningThread() const { return owner_.load() == std::this_thread::get_id(); }

void ThreadMessageLoop::SetHandler(unsigned id, Handler handler)
{
    if (handler)
        handlers_[id] = std::move(handler);
    else
        handlers_.erase(id);
}

void ThreadMessageLoop::SetDispatch(Handler handler) { dispatch_ = std::move(handler); }

void ThreadMessageLoop::Quit(int code)
{
    Message quit;
    quit.id = WM_QUIT;
    // A negative code survives the trip: -1 becomes the largest uintptr_t and DeliverQueued casts
    // it back to -1.
    quit.wparam = static_cast<std::uintptr_t>(code);
    Post(std::move(quit));
}

// Delivers the messages queued now; false when WM_QUIT was among them (the
// messages behind it are dropped).
bool ThreadMessageLoop::DeliverQueued()
{
    // The count is taken once, so messages that handlers post meanwhile wait for the next round
    // and sockets get their turn in between.
    std::size_t waiting = 0;
    {
        std::lock_guard lock(queueMutex_);
        waiting = queue_.size();
    }
    while (waiting-- > 0) {
        Message message;
        {
            std::lock_guard lock(queueMutex_);
            // A handler may have run the loop itself and emptied the queue.
            if (queue_.empty()) break;
            message = std::move(queue_.front());
            queue_.pop_front();
            if (message.id == WM_QUIT) {
                quit_.store(true);
                exitCode_ = static_cast<int>(message.wparam);
                queue_.clear();
                return false;
            }
        }
        if (auto it = handlers_.find(message.id); it != handlers_.end()) {
            // A copy, so a handler may replace or remove itself.
            Handler handler = it->second;
            // The mutex is free here, so a handler can call Post or Quit. The payload, unless the
            // handler moved it out, is freed at the end of this pass.
            handler(message);
        } else if (dispatch_) {
            Handler handler = dispatch_;
            handler(message);
        }
    }
    return true;
}

void ThreadMessageLoop::Wait(std::chrono::milliseconds timeout)
{
    net::SocketReactor::RunOnThisThread(timeout, wakeFd_);
    std::uint64_t count = 0;
    // One read resets the count however many posts it stands for, and fails at once when there was
    // none, as the descriptor is non-blocking.
    [[maybe_unused]] const ssize_t n = ::read(wakeFd_, &count, sizeof count);
}

int ThreadMessageLoop::Run()
{
    owner_.store(std::this_thread::get_id());
    while (DeliverQueued())
        Wait(std::chrono::milliseconds(-1));
    return exitCode_;
}

bool ThreadMessageLoop::RunFor(std::chrono::milliseconds timeout)
{
    owner_.store(std::this_thread::get_id());
    if (quit_.load()) return false;
    bool pending = false;
    {
        std::lock_guard lock(queueMutex_);
        pending = !queue_.empty();
    }
    // With messages already queued the wait is skipped and the wake count stays set, so a later
    // wait may end early with nothing to deliver.
    if (!pending) Wait(timeout);
    return DeliverQueued();
}

}  // namespace kestra::platform

#include "terminal/core/Events.h"

namespace kestra {

bool SignalEvent::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return signalled_; })) return false;
    if (autoReset_) signalled_ = false;
    return true;
}

bool SignalEvent::Wait()
{
    std::unique_lock lock(mutex_);
    cv_.wait(lock, [this] { return signalled_; });
    if (autoReset_) signalled_ = false;
    return true;
}

void SignalEvent::Set()
{
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    // One waiter takes an auto-reset signal; a manual one releases all.
    if (autoReset_)
        cv_.notify_one();
    else
        cv_.notify_all();
}

void SignalEvent::Reset()
{
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

}  // namespace kestra

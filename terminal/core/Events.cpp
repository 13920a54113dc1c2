/*
 * Blocks threads on a mutex-guarded flag and lets another thread end such waits. A canceller keeps
 * pointers to the events being waited on, and its cancel sets them through the same call a normal
 * signal uses. Its cancelled flag then tells the two causes apart.
 */
#include "terminal/core/Events.h"

#include <algorithm>

namespace kestra {

bool SignalEvent::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // The predicate sees a signal set before the wait began and ignores spurious wake-ups.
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

bool WaitCanceller::Wait(Event& event, std::chrono::milliseconds timeout)
{
    if (!Arm(event)) return false;
    const bool signalled = event.Wait(timeout);
    Disarm(event);
    // A cancel also sets the event, so a successful wait counts only if the flag is still down.
    return signalled && !Cancelled();
}

bool WaitCanceller::Arm(Event& event)
{
    std::lock_guard lock(mutex_);
    if (cancelled_) return false;
    armed_.push_back(&event);
    ++armings_;
    return true;
}

WaitCanceller::Armings WaitCanceller::Count() const
{
    std::lock_guard lock(mutex_);
    return {armings_, armed_.size()};
}

void WaitCanceller::Disarm(Event& event)
{
    std::lock_guard lock(mutex_);
    // Removes one entry only, so an event armed by two waits stays armed for the other.
    if (const auto it = std::find(armed_.begin(), armed_.end(), &event); it != armed_.end()) armed_.erase(it);
}

void WaitCanceller::Cancel()
{
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    // Setting under the lock makes Disarm wait, so a pointer in the list is not used here once its
    // Disarm has returned.
    for (Event* event : armed_)
        event->Set();
}

void WaitCanceller::Clear()
{
    std::lock_guard lock(mutex_);
    cancelled_ = false;
}

bool WaitCanceller::Cancelled() const
{
    std::lock_guard lock(mutex_);
    return cancelled_;
}

}  // namespace kestra

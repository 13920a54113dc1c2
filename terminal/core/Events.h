// Events threads wait on: an auto-reset event releases one waiter per signal,
// a manual-reset event releases every waiter until it is reset.
#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace kestra {

class Event {
public:
    virtual ~Event() = default;
    // True only when the event was signalled within the time.
    virtual bool Wait(std::chrono::milliseconds timeout) = 0;
    // Waits without limit; true once signalled.
    virtual bool Wait() = 0;
    virtual void Set() = 0;
    virtual void Reset() = 0;
};

// The one implementation of both event kinds: a flag under a mutex with a
// condition variable. Created non-signalled.
class SignalEvent : public Event {
public:
    SignalEvent(const SignalEvent&) = delete;
    SignalEvent& operator=(const SignalEvent&) = delete;
    bool Wait(std::chrono::milliseconds timeout) override;
    bool Wait() override;
    void Set() override;
    void Reset() override;

protected:
    explicit SignalEvent(bool autoReset) : autoReset_(autoReset) {}

private:
    const bool autoReset_;
    std::mutex mutex_;  // guards signalled_
    std::condition_variable cv_;
    bool signalled_ = false;
};

// A signal releases exactly one waiter (or the next one to wait) and resets itself.
class AutoResetEvent final : public SignalEvent {
public:
    AutoResetEvent() : SignalEvent(true) {}
};

// Once set, every wait succeeds until Reset.
class ManualResetEvent final : public SignalEvent {
public:
    ManualResetEvent() : SignalEvent(false) {}
};

// Waits another thread can end at once, wherever it lands: a waiting
// thread arms the event it waits on (or waits through `Wait`), and `Cancel`
// sets every armed event and refuses every later arming until `Clear`. A
// cancel that lands just before a wait starts is not lost: the arming sees
// it. The cancelling thread takes only this object's lock and the events'.
class WaitCanceller {
public:
    // Waits for the event up to the time; false when the time ran out or
    // the wait was cancelled (then the event may be set by the cancel).
    bool Wait(Event& event, std::chrono::milliseconds timeout);
    // The event is set by a cancel from now on; false, nothing armed, once
    // cancelled.
    bool Arm(Event& event);
    void Disarm(Event& event);
    void Cancel();
    void Clear();
    bool Cancelled() const;
    // What a cancel would meet now: how many waits have been armed so far,
    // and how many are armed at this moment.
    struct Armings {
        std::uint64_t armed = 0;
        std::size_t waiting = 0;
    };
    Armings Count() const;

private:
    mutable std::mutex mutex_;  // guards armed_, cancelled_, armings_; taken before an event's own
    std::vector<Event*> armed_;
    bool cancelled_ = false;
    std::uint64_t armings_ = 0;
};

}  // namespace kestra

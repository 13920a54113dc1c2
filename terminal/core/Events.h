// Events threads wait on: an auto-reset event releases one waiter per signal,
// a manual-reset event releases every waiter until it is reset.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>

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

// The two kinds differ only in whether a successful wait resets the signal.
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

// Created non-signalled. A signal releases exactly one waiter (or the next one
// to wait) and resets itself.
class AutoResetEvent final : public SignalEvent {
public:
    AutoResetEvent() : SignalEvent(true) {}
};

// Created non-signalled. Once set, every wait succeeds until Reset.
class ManualResetEvent final : public SignalEvent {
public:
    ManualResetEvent() : SignalEvent(false) {}
};

}  // namespace kestra

// JSON requests over the server session: waiting for the answer, or having
// a reply handler called later on the user-interface thread by a JsonTask
// that can be cancelled. A late answer still completes its own command, so
// the answer pairing of the session stays intact.
#pragma once
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <json/value.h>

#include "terminal/core/Tasks.h"

namespace kestra {

using JsonAnswer = std::shared_ptr<const Json::Value>;

// No time limit for a wait.
inline constexpr std::chrono::milliseconds kJsonNoLimit{-1};

// Where a code-17 command's completion meets whoever waits for it. The
// command and the waiter share it, so neither outlives the other's use.
class JsonReplySlot {
public:
    // The command's completion: its parsed answer, or none (no answer, the
    // connection ended). Only the first call counts.
    void Complete(JsonAnswer answer);
    // Waits until completed or abandoned, at most `wait` (negative: no
    // limit). True when completed.
    bool Wait(std::chrono::milliseconds wait);
    // Wakes the waiter without an answer (the request was cancelled).
    void Abandon();
    bool IsComplete() const;
    JsonAnswer Answer() const;

private:
    mutable std::mutex mutex_;  // guards the three fields below
    std::condition_variable changed_;
    bool complete_ = false;
    bool abandoned_ = false;
    JsonAnswer answer_;
};

// The session's side: what it must do with a JSON request.
class JsonCommandSender {
public:
    virtual ~JsonCommandSender() = default;
    // Sends `document` as a command of code 17 and keeps it pending like any
    // command; its completion calls slot->Complete exactly once, with the
    // answer or with none, even when nobody waits any more. False when the
    // command could not be sent (no completion will come).
    virtual bool SendJsonCommand(const Json::Value& document, std::shared_ptr<JsonReplySlot> slot) = 0;
};

// The user-interface thread's execution context.
class UiExecutor {
public:
    virtual ~UiExecutor() = default;
    virtual void Post(std::function<void()> work) = 0;
};

using JsonReplyHandler = std::function<void(JsonAnswer)>;

// The reply of one asynchronous JSON request, run on the UI thread: a task
// whose Execute calls the handler with the answer.
class JsonTask final : public Task {
public:
    JsonTask(std::shared_ptr<JsonReplySlot> slot, JsonReplyHandler handler, std::chrono::milliseconds wait);

    // The handler will not be called (unless it is already running), and
    // the waiting side stops waiting.
    void Cancel() override;
    // Calls the handler with the answer; nothing without a handler.
    void Execute() override;

    JsonAnswer Answer() const;
    std::chrono::milliseconds WaitTime() const { return wait_; }
    const std::shared_ptr<JsonReplySlot>& Slot() const { return slot_; }

    // The waiting side: the answer when the wait ended; false when the task
    // was cancelled meanwhile (it is then not to be posted).
    bool TakeAnswerAndQueue(JsonAnswer answer);

private:
    const std::shared_ptr<JsonReplySlot> slot_;
    const JsonReplyHandler handler_;
    const std::chrono::milliseconds wait_;
    mutable std::mutex mutex_;  // guards answer_
    JsonAnswer answer_;
};

// Sends a document and waits for its answer; none (null) when it did not
// come within `wait` or the command could not be sent.
JsonAnswer RequestJson(JsonCommandSender& sender, const Json::Value& document,
                       std::chrono::milliseconds wait = kJsonNoLimit);

// Asynchronous requests of one session: each request with a handler gets a
// waiting thread that posts its task to the UI context when the answer has
// come or the wait has ended. The destructor wakes and joins the waiters.
class JsonRequester {
public:
    JsonRequester(JsonCommandSender& sender, UiExecutor& ui);
    ~JsonRequester();
    JsonRequester(const JsonRequester&) = delete;
    JsonRequester& operator=(const JsonRequester&) = delete;

    // Without a handler: sends and forgets, returns null and starts no
    // thread. With one: returns the task, which the caller may cancel.
    std::shared_ptr<JsonTask> RequestJsonAsync(const Json::Value& document, JsonReplyHandler handler,
                                               std::chrono::milliseconds wait);
    // Waiters not yet finished.
    std::size_t PendingWaiters();

private:
    struct Waiter {
        std::shared_ptr<JsonTask> task;
        std::thread thread;
        std::shared_ptr<bool> finished;
    };
    void ReapFinished();

    JsonCommandSender& sender_;
    UiExecutor& ui_;
    std::mutex mutex_;  // guards waiters_ and stopping_
    std::vector<Waiter> waiters_;
    bool stopping_ = false;
};

// Sends the dump file as "crash_report", waiting at most 30 s for the
// (ignored) answer, and deletes the file afterwards when asked to. False
// when the file cannot be read.
bool SendCrashReport(JsonCommandSender& sender, const std::filesystem::path& dumpFile, bool deleteAfter);

}  // namespace kestra

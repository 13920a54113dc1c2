// A unit of work that runs at most once, with a state other threads may read
// or cancel, and the interface of the contexts that run such units.
#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "terminal/core/SmartPtr.h"

namespace kestra {

enum class TaskState : int {
    New = 0,
    Queued = 1,
    Running = 2,
    Done = 3,
    Cancelled = 4,
    Failed = 5,
};

class Task {
public:
    Task() = default;
    virtual ~Task() = default;
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    // Runs Execute unless the task already ran, runs, was cancelled or failed.
    // True when Execute ran to the end and nothing changed the state meanwhile.
    // An exception from Execute marks the task failed and goes on to the caller.
    virtual bool Run();
    virtual void SetState(TaskState state);

    TaskState GetState() const;
    // Stops a task that has not finished: it will not run, or, when running,
    // ends cancelled. A finished or failed task keeps its state.
    virtual void Cancel();
    // A new task becomes queued; any other state stays.
    void MarkQueued();

protected:
    virtual void Execute() = 0;

private:
    mutable std::mutex lock_;  // guards state_
    TaskState state_ = TaskState::New;
};

// Runs tasks somewhere else (on a given thread).
class ExecutionContext {
public:
    virtual ~ExecutionContext() = default;
    // Queues the task and returns at once.
    virtual void Post(SmartPtr<Task> task) = 0;
    // Queues the task and returns once the context has run it.
    virtual void Send(SmartPtr<Task> task) = 0;
};

// The text with every apostrophe replaced by a double quote.
std::string SingleToDoubleQuotes(std::string_view text);

}  // namespace kestra

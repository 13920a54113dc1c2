/*
 * Carries a task through its states, holding the lock for each read or change. Run claims the
 * task, calls Execute with the lock released so that other threads can query or cancel it
 * meanwhile, then records the result. SetState stores its argument unchecked, unlike Cancel and
 * MarkQueued.
 */
#include "terminal/core/Tasks.h"

namespace kestra {

bool Task::Run()
{
    {
        std::lock_guard guard(lock_);
        // Check and claim share one lock, so of two threads calling Run together one gets false.
        if (state_ != TaskState::New && state_ != TaskState::Queued) return false;
        state_ = TaskState::Running;
    }
    try {
        Execute();
    } catch (...) {
        SetState(TaskState::Failed);
        throw;
    }
    std::lock_guard guard(lock_);
    // A Cancel during Execute wins: the state stays Cancelled although Execute finished.
    if (state_ != TaskState::Running) return false;
    state_ = TaskState::Done;
    return true;
}

void Task::SetState(TaskState state)
{
    std::lock_guard guard(lock_);
    state_ = state;
}

TaskState Task::GetState() const
{
    std::lock_guard guard(lock_);
    return state_;
}

void Task::Cancel()
{
    std::lock_guard guard(lock_);
    if (state_ == TaskState::New || state_ == TaskState::Queued || state_ == TaskState::Running)
        state_ = TaskState::Cancelled;
}

void Task::MarkQueued()
{
    std::lock_guard guard(lock_);
    if (state_ == TaskState::New) state_ = TaskState::Queued;
}

std::string SingleToDoubleQuotes(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c == '\'') c = '"';
    return out;
}

}  // namespace kestra

// Runs tasks on the thread that owns a message target (a window, a thread's
// message loop): Post queues a task and posts the context's message number to
// the target; the target's owner hands that message back to OnMessage, which
// runs at most three tasks per delivery and posts itself again while tasks
// remain, so a burst of tasks does not starve the target's other messages.
#pragma once
#include <deque>
#include <memory>
#include <mutex>

#include "platform/Messages.h"
#include "terminal/core/Events.h"
#include "terminal/core/Tasks.h"

namespace kestra {

class WndContext final : public ExecutionContext {
public:
    static constexpr unsigned kDefaultMessage = platform::WM_USER + 256;
    static constexpr int kTasksPerDelivery = 3;

    // The target must outlive the context. Its owner routes `message` to
    // OnMessage and stops doing so before the context is destroyed.
    explicit WndContext(platform::MessageTarget& target, unsigned message = kDefaultMessage);
    // On the target's thread: cancels and releases the tasks still queued.
    ~WndContext() override;
    WndContext(const WndContext&) = delete;
    WndContext& operator=(const WndContext&) = delete;

    void Post(SmartPtr<Task> task) override;
    // On the target's thread the queue runs before Send returns; from another
    // thread Send waits until the target's thread has taken this task from the
    // queue (run or dropped), or the context has gone, or the target refused
    // the message.
    void Send(SmartPtr<Task> task) override;

    // The target's thread, on delivery of `message`.
    void OnMessage();

    unsigned message() const { return message_; }
    std::size_t QueuedCount() const;

private:
    struct Entry {
        SmartPtr<Task> task;
        // Set once the task has left the queue, for a waiting Send.
        std::shared_ptr<ManualResetEvent> taken;
    };
    bool Enqueue(Entry entry);
    bool PostMessage();
    void RunQueued();

    platform::MessageTarget& target_;
    const unsigned message_;
    mutable std::mutex lock_;  // guards queue_; a task's own lock is taken inside it
    std::deque<Entry> queue_;
};

}  // namespace kestra

/*
 * Carries tasks over to the thread that owns the message target. Post and Send put entries on one
 * locked queue and wake the target with a message. RunQueued takes entries from the front and runs
 * each with the lock released, so a task can itself queue more.
 */
#include "terminal/core/WndContext.h"

namespace kestra {

WndContext::WndContext(platform::MessageTarget& target, unsigned message) : target_(target), message_(message) {}

WndContext::~WndContext()
{
    // Declared outside the locked block so that the entries, with their task references, are
    // destroyed after the mutex is unlocked.
    std::deque<Entry> dropped;
    {
        std::lock_guard guard(lock_);
        for (Entry& e : queue_)
            e.task->Cancel();
        dropped.swap(queue_);
    }
    for (Entry& e : dropped)
        if (e.taken) e.taken->Set();
}

std::size_t WndContext::QueuedCount() const
{
    std::lock_guard guard(lock_);
    return queue_.size();
}

bool WndContext::Enqueue(Entry entry)
{
    if (!entry.task) return false;
    std::lock_guard guard(lock_);
    entry.task->MarkQueued();
    queue_.push_back(std::move(entry));
    return true;
}

bool WndContext::PostMessage()
{
    platform::Message m;
    m.id = message_;
    return target_.Post(std::move(m));
}

void WndContext::Post(SmartPtr<Task> task)
{
    if (Enqueue(Entry{std::move(task), nullptr})) PostMessage();
}

void WndContext::Send(SmartPtr<Task> task)
{
    if (target_.IsOwningThread()) {
        if (Enqueue(Entry{std::move(task), nullptr})) RunQueued();
        return;
    }
    auto taken = std::make_shared<ManualResetEvent>();
    if (!Enqueue(Entry{std::move(task), taken})) return;
    if (!PostMessage()) return;
    taken->Wait();
}

void WndContext::OnMessage() { RunQueued(); }

void WndContext::RunQueued()
{
    std::unique_lock guard(lock_);
    int completed = 0;
    while (!queue_.empty()) {
        if (completed == kTasksPerDelivery) {
            guard.unlock();
            PostMessage();
            return;
        }
        Entry entry = std::move(queue_.front());
        queue_.pop_front();
        guard.unlock();

        // Whatever happens in the task, a waiting Send is released and the
        // tasks behind it are not stranded.
        struct Finish {
            WndContext& context;
            Entry& entry;
            bool ok = false;
            ~Finish()
            {
                if (entry.taken) entry.taken->Set();
                if (!ok && context.QueuedCount() > 0) context.PostMessage();
            }
        } finish{*this, entry};
        const bool ran = entry.task->Run();
        // Must come before the relock: finish is destroyed at the end of the pass with lock_ held,
        // and QueuedCount would then lock the same mutex again.
        finish.ok = true;
        entry.task.Release();

        guard.lock();
        // A Run that returns false uses up no slot: if the first of four queued tasks does so, all
        // four leave the queue in one delivery.
        if (ran) ++completed;
    }
}

}  // namespace kestra

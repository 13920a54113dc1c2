#include "terminal/core/JsonTask.h"

#include <algorithm>

#include "terminal/core/JsonDocs.h"

namespace kestra {

void JsonReplySlot::Complete(JsonAnswer answer)
{
    {
        std::lock_guard lock(mutex_);
        if (complete_) return;
        complete_ = true;
        answer_ = std::move(answer);
    }
    changed_.notify_all();
}

bool JsonReplySlot::Wait(std::chrono::milliseconds wait)
{
    std::unique_lock lock(mutex_);
    const auto done = [this] { return complete_ || abandoned_; };
    if (wait.count() < 0)
        changed_.wait(lock, done);
    else
        changed_.wait_for(lock, wait, done);
    return complete_;
}

void JsonReplySlot::Abandon()
{
    {
        std::lock_guard lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
}

bool JsonReplySlot::IsComplete() const
{
    std::lock_guard lock(mutex_);
    return complete_;
}

JsonAnswer JsonReplySlot::Answer() const
{
    std::lock_guard lock(mutex_);
    return answer_;
}

JsonTask::JsonTask(std::shared_ptr<JsonReplySlot> slot, JsonReplyHandler handler, std::chrono::milliseconds wait)
    : slot_(std::move(slot)), handler_(std::move(handler)), wait_(wait)
{
}

void JsonTask::Cancel()
{
    Task::Cancel();
    if (slot_) slot_->Abandon();
}

void JsonTask::Execute()
{
    if (handler_) handler_(Answer());
}

JsonAnswer JsonTask::Answer() const
{
    std::lock_guard lock(mutex_);
    return answer_;
}

bool JsonTask::TakeAnswerAndQueue(JsonAnswer answer)
{
    {
        std::lock_guard lock(mutex_);
        answer_ = std::move(answer);
    }
    MarkQueued();
    return GetState() == TaskState::Queued;
}

JsonAnswer RequestJson(JsonCommandSender& sender, const Json::Value& document, std::chrono::milliseconds wait)
{
    auto slot = std::make_shared<JsonReplySlot>();
    if (!sender.SendJsonCommand(document, slot)) return nullptr;
    // When the wait ends first, the command stays pending and its late
    // answer completes the slot that nobody reads any more.
    slot->Wait(wait);
    return slot->Answer();
}

JsonRequester::JsonRequester(JsonCommandSender& sender, UiExecutor& ui) : sender_(sender), ui_(ui) {}

JsonRequester::~JsonRequester()
{
    std::vector<Waiter> waiters;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        waiters.swap(waiters_);
    }
    for (Waiter& w : waiters) {
        w.task->Slot()->Abandon();
        w.thread.join();
    }
}

std::shared_ptr<JsonTask> JsonRequester::RequestJsonAsync(const Json::Value& document, JsonReplyHandler handler,
                                                          std::chrono::milliseconds wait)
{
    auto slot = std::make_shared<JsonReplySlot>();
    if (!handler) {
        sender_.SendJsonCommand(document, slot);
        return nullptr;
    }
    auto task = std::make_shared<JsonTask>(slot, std::move(handler), wait);
    if (!sender_.SendJsonCommand(document, slot))
        slot->Complete(nullptr);  // the handler still hears that no answer came
    ReapFinished();
    auto finished = std::make_shared<bool>(false);
    std::lock_guard lock(mutex_);
    Waiter waiter{task, {}, finished};
    waiter.thread = std::thread([task, finished, this] {
        task->Slot()->Wait(task->WaitTime());
        bool post = false;
        {
            std::lock_guard lock(mutex_);
            // A requester going away (end of the session) posts nothing more.
            post = !stopping_ && task->TakeAnswerAndQueue(task->Slot()->Answer());
        }
        // Posted with no lock held: a context that runs the handler at once
        // may have it make another request. The destructor joins this thread
        // before the context can go. A handler that throws leaves its task
        // failed, and the context that runs it reports the exception.
        if (post) ui_.Post([task] { task->Run(); });
        std::lock_guard lock(mutex_);
        *finished = true;
    });
    waiters_.push_back(std::move(waiter));
    return task;
}

void JsonRequester::ReapFinished()
{
    std::vector<Waiter> done;
    {
        std::lock_guard lock(mutex_);
        auto it = std::partition(waiters_.begin(), waiters_.end(), [](const Waiter& w) { return !*w.finished; });
        std::move(it, waiters_.end(), std::back_inserter(done));
        waiters_.erase(it, waiters_.end());
    }
    for (Waiter& w : done)
        w.thread.join();
}

std::size_t JsonRequester::PendingWaiters()
{
    ReapFinished();
    std::lock_guard lock(mutex_);
    return waiters_.size();
}

bool SendCrashReport(JsonCommandSender& sender, const std::filesystem::path& dumpFile, bool deleteAfter)
{
    const std::optional<Json::Value> report = ReadCrashReport(dumpFile);
    if (!report) return false;
    RequestJson(sender, *report, std::chrono::milliseconds(30000));
    if (deleteAfter) {
        std::error_code ec;
        std::filesystem::remove(dumpFile, ec);
    }
    return true;
}

}  // namespace kestra

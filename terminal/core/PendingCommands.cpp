#include "terminal/core/PendingCommands.h"

#include <algorithm>

namespace kestra {

CPendingCommands::CPendingCommands(CROrionLink& link, NetCmdServices services, OrderSigningServices* signing)
    : link_(link), services_(services), signing_(signing)
{
}

CPendingCommands::~CPendingCommands() { FailAll(); }

CPendingCommands::SendResult CPendingCommands::Send(const CommandPtr& command, std::uint64_t connection)
{
    if (command->owner_.load()) return SendResult::AlreadyPending;
    // No signing (and no dialogs) for an order that cannot go out anyway.
    if (!link_.IsConnected()) {
        Finish(command, nullptr);
        return SendResult::NotConnected;
    }
    if (command->ComposeOrderText(signing_) == OrderTextKind::SigningFailed) {
        Finish(command, nullptr);
        return SendResult::SigningFailed;
    }
    bool refused = false;
    const auto record = [&](std::uint64_t generation) { refused = !Record(command, generation); };
    const bool queued = link_.SendIfConnected(command->BuildRequest(), record, connection);
    if (queued && !refused) return SendResult::Queued;
    Finish(command, nullptr);
    return SendResult::NotConnected;
}

CPendingCommands::SendResult CPendingCommands::SendTogether(const std::vector<CommandPtr>& commands,
                                                            std::uint64_t connection)
{
    for (const CommandPtr& command : commands)
        if (command->owner_.load()) return SendResult::AlreadyPending;
    const auto noneWent = [&](SendResult why) {
        for (const CommandPtr& command : commands) {
            command->notSent_ = true;
            Finish(command, nullptr);
        }
        return why;
    };
    // No signing (and no dialogs) for orders that cannot go out anyway.
    if (!link_.IsConnected() || (connection != 0 && link_.GetGeneration() != connection))
        return noneWent(SendResult::NotConnected);
    // A failed signing may switch signing off: the orders after it are not
    // signed, nor sent unsigned.
    for (const CommandPtr& command : commands)
        if (command->ComposeOrderText(signing_) == OrderTextKind::SigningFailed)
            return noneWent(SendResult::SigningFailed);
    std::vector<OrionReqPtr> frames;
    frames.reserve(commands.size());
    for (const CommandPtr& command : commands)
        frames.push_back(command->BuildRequest());
    std::vector<CommandPtr> refused;
    const auto record = [&](std::uint64_t generation) {
        for (const CommandPtr& command : commands)
            if (!Record(command, generation)) refused.push_back(command);
    };
    if (!link_.SendAllIfConnected(std::move(frames), record, connection)) return noneWent(SendResult::NotConnected);
    // Given up as they went (the session abandoned): those it did not take
    // complete here, those it took complete with it.
    for (const CommandPtr& command : refused)
        Finish(command, nullptr);
    return refused.empty() ? SendResult::Queued : SendResult::NotConnected;
}

bool CPendingCommands::Record(const CommandPtr& command, std::uint64_t generation)
{
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    command->generation_.store(generation);
    command->owner_.store(this);
    entries_.push_back({command, generation});
    return true;
}

void CPendingCommands::Close()
{
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    FailAll();
}

bool CPendingCommands::SendAndWait(const CommandPtr& command, std::chrono::milliseconds wait, WaitCanceller* cancel)
{
    auto event = std::make_shared<ManualResetEvent>();
    // Armed before the send: a cancel from here on ends the wait.
    if (cancel && !cancel->Arm(*event)) return false;
    command->SetAutoDelete(false);
    command->SetWaitEvent(event);
    if (Send(command) == SendResult::AlreadyPending) {
        command->SetWaitEvent(nullptr);
        if (cancel) cancel->Disarm(*event);
        return false;
    }
    bool completed = wait.count() < 0 ? event->Wait() : event->Wait(wait);
    if (cancel) {
        cancel->Disarm(*event);
        // A cancelled wait has no outcome, whatever set the event.
        if (cancel->Cancelled()) completed = false;
    }
    command->SetWaitEvent(nullptr);
    // Late: the command stays pending for its answer and goes with it.
    if (!completed) command->SetAutoDelete(true);
    return completed;
}

template <class Test>
CPendingCommands::CommandPtr CPendingCommands::TakeFirst(Test test)
{
    std::lock_guard lock(mutex_);
    const auto it = std::find_if(entries_.begin(), entries_.end(), test);
    if (it == entries_.end()) return nullptr;
    CommandPtr command = std::move(it->command);
    entries_.erase(it);
    command->owner_.store(nullptr);
    return command;
}

void CPendingCommands::Finish(const CommandPtr& command, OrionReqPtr answer)
{
    command->Complete(std::move(answer), services_);
}

bool CPendingCommands::CompleteOldest(OrionReqPtr frame, std::uint64_t generation)
{
    const CommandPtr command = TakeFirst([generation](const Entry& e) { return e.generation == generation; });
    if (!command) return false;  // nothing asked for it: the frame is dropped
    Finish(command, std::move(frame));
    return true;
}

std::size_t CPendingCommands::Deliver(std::vector<ReceivedFrame> frames)
{
    std::size_t completed = 0;
    for (ReceivedFrame& f : frames)
        completed += CompleteOldest(std::move(f.frame), f.generation) ? 1 : 0;
    return completed;
}

std::size_t CPendingCommands::FailThrough(std::uint64_t generation)
{
    std::size_t failed = 0;
    while (const CommandPtr command = TakeFirst([generation](const Entry& e) { return e.generation <= generation; })) {
        Finish(command, nullptr);
        ++failed;
    }
    return failed;
}

std::size_t CPendingCommands::FailAll()
{
    std::size_t failed = 0;
    while (const CommandPtr command = TakeFirst([](const Entry&) { return true; })) {
        Finish(command, nullptr);
        ++failed;
    }
    return failed;
}

std::size_t CPendingCommands::Count() const
{
    std::lock_guard lock(mutex_);
    return entries_.size();
}

bool CPendingCommands::SendJsonCommand(const Json::Value& document, std::shared_ptr<JsonReplySlot> slot)
{
    auto command = std::make_shared<CNetCmd>(document);
    command->SetReplySlot(std::move(slot));
    Send(command);  // queued, or completed at once: the slot hears either way
    return true;
}

}  // namespace kestra

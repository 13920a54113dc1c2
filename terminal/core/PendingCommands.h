// The server session's commands waiting for their answers. Answers carry no
// identifier: each answer frame completes the oldest command sent on the
// connection it came from. Every command is completed exactly once, with its
// answer or without one when its connection ended, and never under a lock.
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "terminal/core/JsonTask.h"
#include "terminal/core/NetCmd.h"
#include "terminal/core/OrionLink.h"

namespace kestra {

class CPendingCommands final : public JsonCommandSender {
public:
    using CommandPtr = std::shared_ptr<CNetCmd>;

    enum class SendResult {
        Queued,          // pending until its answer or the end of its connection
        NotConnected,    // completed at once without answer
        SigningFailed,   // an order whose signing failed: nothing sent, completed without answer
        AlreadyPending,  // still waiting in a pending list: refused, nothing done
    };

    // The link and the services must outlive the list; the signing services
    // (none: orders go unsigned) sign order commands.
    CPendingCommands(CROrionLink& link, NetCmdServices services, OrderSigningServices* signing = nullptr);
    // Fails whatever is still pending.
    ~CPendingCommands() override;
    CPendingCommands(const CPendingCommands&) = delete;
    CPendingCommands& operator=(const CPendingCommands&) = delete;

    // Any thread. Signs an order first (it may show dialogs, so before any
    // lock), then, while the link is connected, queues the command's frame
    // and records the command, both under the link context's lock, so the
    // pending order is the order of the send queue. Otherwise the command is
    // completed at once on this thread, without answer. The caller must not
    // hold its session lock: a local completion runs the answer handler.
    // With `connection` (a generation) the command goes out on that
    // connection only: on any other it is completed at once, without answer.
    SendResult Send(const CommandPtr& command, std::uint64_t connection = 0);
    // Commands that go together or not at all (the transactions of one
    // order): the orders among them are signed first, in order, stopping at
    // the first whose signing fails; then, while the link is connected, all
    // are queued with nothing between them and recorded. When one cannot go
    // none goes: each is completed at once on this thread without answer,
    // marked not sent (the failed signing has told its own), and the result
    // says why. AlreadyPending when one of them is still pending. With
    // `connection` (a generation) they go out on that connection only: on
    // any other none goes, and none is signed when another is up already.
    SendResult SendTogether(const std::vector<CommandPtr>& commands, std::uint64_t connection = 0);
    // Sends and waits up to the time (negative: no limit) for the command's
    // completion, with or without answer. A command not completed in time
    // stays pending, its delete-after-answer set, so that its late answer
    // still pairs with it. True when completed. A cancel of `cancel` ends
    // the wait as the time would, wherever it lands.
    bool SendAndWait(const CommandPtr& command, std::chrono::milliseconds wait, WaitCanceller* cancel = nullptr);

    // Notify thread: completes the oldest command sent on that connection
    // with the frame. False, the frame dropped, when none is pending.
    bool CompleteOldest(OrionReqPtr frame, std::uint64_t generation);
    // The same for every frame taken from the notify thread, in order;
    // returns how many completed a command.
    std::size_t Deliver(std::vector<ReceivedFrame> frames);
    // Completes without answer every command sent on a connection up to and
    // including that generation (the connection ended); later ones stay.
    std::size_t FailThrough(std::uint64_t generation);
    // Completes every pending command without answer.
    std::size_t FailAll();
    // Any thread. The session is given up: every pending command completes
    // now without answer, and every one sent later at once.
    void Close();
    std::size_t Count() const;

    // JsonCommandSender: a code-17 command whose completion completes the slot.
    bool SendJsonCommand(const Json::Value& document, std::shared_ptr<JsonReplySlot> slot) override;

    const NetCmdServices& GetServices() const { return services_; }

private:
    struct Entry {
        CommandPtr command;
        std::uint64_t generation;
    };
    // Takes the oldest command matching the test out of the list; none when none does.
    template <class Test>
    CommandPtr TakeFirst(Test test);
    void Finish(const CommandPtr& command, OrionReqPtr answer);
    // Records the command as sent on that connection (under the link
    // context's lock); false, recording nothing, once the list is closed.
    bool Record(const CommandPtr& command, std::uint64_t generation);

    CROrionLink& link_;
    const NetCmdServices services_;
    OrderSigningServices* const signing_;
    // Comes after the link context's lock; nothing is completed while it is held.
    mutable std::mutex mutex_;  // guards entries_, closed_
    std::deque<Entry> entries_;
    bool closed_ = false;
};

}  // namespace kestra

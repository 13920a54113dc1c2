// A plain message loop for a thread of our own (no window): other threads post
// numbered messages to it and the loop delivers them in order on its thread,
// to a handler registered for the message number or to one catch-all
// handler. When the thread holds sockets, the loop also serves their
// notifications while it waits.
#pragma once
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "platform/Messages.h"

namespace kestra::platform {

// Ends a message loop; its wparam is the loop's exit code.
inline constexpr unsigned WM_QUIT = 0x0012;

class ThreadMessageLoop final : public MessageTarget {
public:
    using Handler = std::function<void(Message&)>;

    // The loop belongs to the constructing thread until a thread runs it.
    ThreadMessageLoop();
    ~ThreadMessageLoop() override;
    ThreadMessageLoop(const ThreadMessageLoop&) = delete;
    ThreadMessageLoop& operator=(const ThreadMessageLoop&) = delete;

    // Any thread. False once the loop has delivered WM_QUIT.
    bool Post(Message message) override;
    bool IsOwningThread() const override;

    // On the owning thread (or before the loop runs). An empty handler removes it.
    void SetHandler(unsigned id, Handler handler);
    // Receives every message without a handler of its own.
    void SetDispatch(Handler handler);

    // Makes the calling thread the owner and delivers messages until WM_QUIT;
    // returns its wparam.
    int Run();
    // Makes the calling thread the owner, waits up to the timeout for a
    // message (serving socket notifications meanwhile) and delivers what is
    // queued. False once WM_QUIT has been delivered.
    bool RunFor(std::chrono::milliseconds timeout);
    // Posts WM_QUIT with the code.
    void Quit(int code = 0);
    bool HasQuit() const { return quit_.load(); }

private:
    bool DeliverQueued();
    void Wait(std::chrono::milliseconds timeout);

    int wakeFd_ = -1;
    std::atomic<std::thread::id> owner_;
    std::atomic<bool> quit_{false};
    int exitCode_ = 0;
    std::mutex queueMutex_;  // guards queue_
    std::deque<Message> queue_;
    // Owning thread only.
    std::unordered_map<unsigned, Handler> handlers_;
    Handler dispatch_;
};

}  // namespace kestra::platform

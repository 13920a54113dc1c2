// Numbered messages posted across threads: our stand-in for posting window and
// thread messages. A target (a window of the window layer, a thread's message
// loop) queues them and delivers them, in order, on its own thread.
#pragma once
#include <cstdint>
#include <memory>

namespace kestra::platform {

// The first private message number; the system's messages are WM_USER + n.
inline constexpr unsigned WM_USER = 0x0400;

// Data a message owns. It is freed with the message, also when the target
// is gone and the message is dropped.
class MessagePayload {
public:
    virtual ~MessagePayload() = default;
};

struct Message {
    unsigned id = 0;
    std::uintptr_t wparam = 0;
    std::intptr_t lparam = 0;
    std::unique_ptr<MessagePayload> payload;
};

class MessageTarget {
public:
    virtual ~MessageTarget() = default;
    // Queues the message for delivery on the target's thread. False when the
    // target no longer accepts messages (the message is then freed).
    virtual bool Post(Message message) = 0;
    // True on the thread that delivers this target's messages.
    virtual bool IsOwningThread() const = 0;
};

}  // namespace kestra::platform

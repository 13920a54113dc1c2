#include "platform/ui/MessageSink.h"

#include "platform/ui/Failures.h"

#include <QCoreApplication>
#include <QEvent>
#include <mutex>
#include <thread>

namespace kestra::ui {
namespace {

const QEvent::Type kMessageEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The Qt event carrying one message. Destroying an undelivered event (Qt
// discards the pending events of a destroyed receiver) frees the payload.
class MessageEvent : public QEvent {
public:
    explicit MessageEvent(Message m) : QEvent(kMessageEvent), message(std::move(m)) {}
    Message message;
};

}  // namespace

// Shared between the sink and its targets. `mutex` guards `sink`: the sink
// clears it under the mutex before it dies, so no post can reach a receiver
// that is being destroyed.
struct MessageSink::State : platform::MessageTarget {
    std::mutex mutex;
    MessageSink* sink = nullptr;
    std::thread::id owner;

    bool Post(Message message) override
    {
        std::lock_guard lock(mutex);
        if (!sink) return false;
        // postEvent is thread-safe and takes ownership of the event.
        QCoreApplication::postEvent(sink, new MessageEvent(std::move(message)));
        return true;
    }
    bool IsOwningThread() const override { return std::this_thread::get_id() == owner; }
};

MessageSink::MessageSink(QObject* parent) : QObject(parent), state_(std::make_shared<State>())
{
    state_->sink = this;
    state_->owner = std::this_thread::get_id();
}

MessageSink::~MessageSink()
{
    std::lock_guard lock(state_->mutex);
    state_->sink = nullptr;
    // Events already queued are destroyed by QObject's destructor, which
    // frees their payloads.
}

std::shared_ptr<platform::MessageTarget> MessageSink::Target() const { return state_; }

void MessageSink::On(unsigned id, Handler handler) { handlers_[id] = std::move(handler); }

void MessageSink::OnOther(Handler handler) { other_ = std::move(handler); }

void MessageSink::Send(Message& message)
{
    auto it = handlers_.find(message.id);
    if (it != handlers_.end() && it->second)
        it->second(message);
    else if (other_)
        other_(message);
}

const Message* MessageSink::MessageOf(const QEvent* e)
{
    return e && e->type() == kMessageEvent ? &static_cast<const MessageEvent*>(e)->message : nullptr;
}

bool MessageSink::event(QEvent* e)
{
    if (e->type() != kMessageEvent) return QObject::event(e);
    Message& message = static_cast<MessageEvent*>(e)->message;
    RunGuarded({DispatchPoint::Kind::Message, message.id}, [&] { Send(message); });
    return true;
}

}  // namespace kestra::ui

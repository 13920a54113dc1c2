// Numbered messages for a window: a MessageSink lives inside a window (as a
// child QObject) and hands out a MessageTarget that any thread may post to.
// Messages are delivered in order as Qt events on the window's thread; once
// the window is gone, posts are refused and their payloads freed.
#pragma once
#include "platform/Messages.h"
#include <QObject>
#include <functional>
#include <map>
#include <memory>

namespace kestra::ui {

using platform::Message;

class MessageSink : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(Message&)>;

    // `parent` is the window whose lifetime the sink shares (may be null).
    explicit MessageSink(QObject* parent = nullptr);
    ~MessageSink() override;

    // The target other threads post to. It outlives the sink: after the sink
    // is destroyed its Post returns false and frees the message.
    std::shared_ptr<platform::MessageTarget> Target() const;

    // Handler for one message number; replaces an earlier one.
    void On(unsigned id, Handler handler);
    // Handler for numbers without their own handler.
    void OnOther(Handler handler);

    // Delivers a message now, on the calling (owning) thread.
    void Send(Message& message);

    // The message a sink's posted event carries; null for any other event.
    // What an event filter sees of the messages that reach a window.
    static const Message* MessageOf(const QEvent* e);

protected:
    bool event(QEvent* e) override;

private:
    struct State;
    std::shared_ptr<State> state_;
    std::map<unsigned, Handler> handlers_;
    Handler other_;
};

}  // namespace kestra::ui

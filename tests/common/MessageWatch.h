// What a window test sees of the numbered messages that reach a window: an
// event filter on the application that, for as long as it lives, counts the
// messages of one number posted to a window's message sink and keeps the
// last one's parameters. A message is counted as the sink is handed it,
// just before the window's handler runs; a wait that returns from the event
// loop finds that handler done (work it leaves for the top may still wait:
// ui::WorkWaiting). Made before the window, it sees the window's first
// message too. Window thread only.
#pragma once
#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <cstdint>
#include <functional>
#include <utility>

#include "platform/ui/MessageSink.h"

namespace kestra::test {

class MessageWatch : public QObject {
public:
    // Whether a message of the number, posted to `window`, is one to count.
    using Counts = std::function<bool(const QObject& window, const platform::Message& message)>;

    MessageWatch(unsigned id, Counts counts) : id_(id), counts_(std::move(counts))
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~MessageWatch() override
    {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
    }
    MessageWatch(const MessageWatch&) = delete;
    MessageWatch& operator=(const MessageWatch&) = delete;

    // The messages counted so far.
    unsigned Count() const { return count_; }
    // The last one's parameters (0 before the first).
    std::uintptr_t LastW() const { return lastW_; }
    std::intptr_t LastL() const { return lastL_; }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        const platform::Message* message = ui::MessageSink::MessageOf(event);
        if (message && message->id == id_ && receiver->parent() && counts_(*receiver->parent(), *message)) {
            ++count_;
            lastW_ = message->wparam;
            lastL_ = message->lparam;
        }
        return false;
    }

private:
    unsigned id_;
    Counts counts_;
    unsigned count_ = 0;
    std::uintptr_t lastW_ = 0;
    std::intptr_t lastL_ = 0;
};

}  // namespace kestra::test

// An exception stops at the window layer's dispatch: a command handler, a
// posted message or task and any other event handler run under a guard that
// writes what was thrown to the log with the command, message or event
// number, hands the same text to the program's failure sink (the main
// frame's message line) and lets the event loop go on. Exceptions never
// cross Qt's own code, which is not written to let them through.
#pragma once
#include <QApplication>
#include <functional>
#include <string>
#include <string_view>

namespace kestra::ui {

// What was being dispatched when an exception came.
struct DispatchPoint {
    enum class Kind { Command, Message, Event };
    Kind kind = Kind::Event;
    unsigned id = 0;
};

// The user's text for a failure (Windows-1251): what was dispatched and what
// was thrown.
std::string FailureText(DispatchPoint where, std::string_view what);

// Inside a catch block: logs the exception in flight and tells the sink.
// Never throws.
void ReportDispatchFailure(DispatchPoint where) noexcept;

// Runs the work; an exception from it is reported and goes no further.
// True when the work ran to its end.
template <class Work>
bool RunGuarded(DispatchPoint where, Work&& work) noexcept
{
    try {
        work();
        return true;
    } catch (...) {
        ReportDispatchFailure(where);
        return false;
    }
}

// Where failure texts go while it lives: every live sink is told, the
// latest first; without one they are only logged.
class ScopedFailureSink {
public:
    using Sink = std::function<void(const std::string& text)>;
    explicit ScopedFailureSink(Sink sink);
    ~ScopedFailureSink();
    ScopedFailureSink(const ScopedFailureSink&) = delete;
    ScopedFailureSink& operator=(const ScopedFailureSink&) = delete;

private:
    Sink sink_;
};

// The program's Qt application: every event delivered on the window thread
// is guarded, so a handler that throws (a button's slot, a timer, a paint)
// costs its event, not the program.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace kestra::ui

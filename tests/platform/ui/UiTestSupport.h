// Helpers shared by the window-layer tests.
#pragma once
#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>

namespace kestra::ui::test {

// Runs the event loop until `done` holds or the time runs out.
template <class F>
bool WaitFor(F done, std::chrono::milliseconds limit = std::chrono::milliseconds(5000))
{
    auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// The bound of a wait for the window system's answer (a window shown,
// activated, placed, framed) in the tests on an X server: a window manager
// on a busy machine may take seconds.
inline constexpr int kWindowSystemWaitMs = 20000;

inline void FlushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Handles what is queued now and what handling it queues in turn (the
// repaint a notice asks for, the layout a resize brings), waiting for no time.
inline void Drain()
{
    for (int i = 0; i < 2; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

}  // namespace kestra::ui::test

// Termination and interrupt signals (SIGTERM, SIGINT) end the terminal the
// way closing its main window does: the signal handler only writes a byte,
// and the UI thread, reading it, runs the close action, and runs it again
// each period until the event loop ends (a dialog the action cancelled may
// bring up another one before the window can close).
#pragma once
#include <chrono>
#include <functional>

#include <QObject>

class QSocketNotifier;
class QTimer;

namespace kestra::shell {

class CloseOnSignal : public QObject {
public:
    // One at a time; the previous handlers come back when it goes.
    explicit CloseOnSignal(std::function<void()> close,
                           std::chrono::milliseconds period = std::chrono::milliseconds(200),
                           QObject* parent = nullptr);
    ~CloseOnSignal() override;
    CloseOnSignal(const CloseOnSignal&) = delete;
    CloseOnSignal& operator=(const CloseOnSignal&) = delete;

    bool IsInstalled() const { return notifier_ != nullptr; }

private:
    void OnReadable();

    std::function<void()> close_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* repeat_ = nullptr;
};

}  // namespace kestra::shell

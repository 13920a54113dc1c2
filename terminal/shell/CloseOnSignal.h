// Termination and interrupt signals (SIGTERM, SIGINT) end the terminal the
// way closing its main window does: the signal handler only writes a byte,
// and the UI thread, reading it, runs the close action.
#pragma once
#include <functional>

#include <QObject>

class QSocketNotifier;

namespace kestra::shell {

class CloseOnSignal : public QObject {
public:
    // One at a time; the previous handlers come back when it goes.
    explicit CloseOnSignal(std::function<void()> close, QObject* parent = nullptr);
    ~CloseOnSignal() override;
    CloseOnSignal(const CloseOnSignal&) = delete;
    CloseOnSignal& operator=(const CloseOnSignal&) = delete;

    bool IsInstalled() const { return notifier_ != nullptr; }

private:
    void OnReadable();

    std::function<void()> close_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace kestra::shell

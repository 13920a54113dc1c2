// The window system's close of a top-level window (its close button), handed
// to the program before the toolkit sees it: the toolkit drops the close of a
// window that a modal window blocks (a dialog or a box of it is up), and
// holds it back with the trader's input while an event loop runs that takes
// none (a wait that must not let him act meanwhile). Only on the X window
// system; elsewhere nothing is handed.
#pragma once
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

namespace kestra::ui {

class SystemCloseWatcher final : public QAbstractNativeEventFilter {
public:
    // `close` runs, once the current event is handled, in place of the
    // toolkit's own close, for each close the window system asks of `window`.
    SystemCloseWatcher(QWidget& window, std::function<void()> close);
    ~SystemCloseWatcher() override;
    SystemCloseWatcher(const SystemCloseWatcher&) = delete;
    SystemCloseWatcher& operator=(const SystemCloseWatcher&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QPointer<QWidget> window_;
    std::function<void()> close_;
    std::uint32_t protocols_ = 0;     // the atom WM_PROTOCOLS
    std::uint32_t deleteWindow_ = 0;  // the atom WM_DELETE_WINDOW
    bool installed_ = false;
};

}  // namespace kestra::ui

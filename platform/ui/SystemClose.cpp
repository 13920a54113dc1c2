/*
 * Picks the window manager's request to close one window out of the raw X events and runs a
 * callback instead. The constructor looks up the two atoms that mark such a request and installs
 * the filter only when it has both; the destructor takes it out again. The filter itself only
 * queues the callback, which runs later from the event loop.
 */
#include "platform/ui/SystemClose.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace kestra::ui {

#if QT_CONFIG(xcb)
namespace {

xcb_connection_t* Connection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// Waits for the server's answer; 0 when none comes, on which the constructor installs nothing.
std::uint32_t Atom(xcb_connection_t* connection, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : 0;
}

}  // namespace
#endif

SystemCloseWatcher::SystemCloseWatcher(QWidget& window, std::function<void()> close)
    : window_(&window), close_(std::move(close))
{
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = Connection();
    if (!connection) return;
    protocols_ = Atom(connection, "WM_PROTOCOLS");
    deleteWindow_ = Atom(connection, "WM_DELETE_WINDOW");
    if (!protocols_ || !deleteWindow_) return;
    QCoreApplication::instance()->installNativeEventFilter(this);
    installed_ = true;
#endif
}

SystemCloseWatcher::~SystemCloseWatcher()
{
    // The application object may be gone before the watcher is.
    if (installed_ && QCoreApplication::instance()) QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool SystemCloseWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
#if QT_CONFIG(xcb)
    if (eventType != "xcb_generic_event_t" || !window_) return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event made by SendEvent, as a window manager's messages are: 0xA1 &
    // 0x7f gives 0x21, a client message.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) return false;
    const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
    if (client->format != 32 || client->type != protocols_ || client->data.data32[0] != deleteWindow_) return false;
    // Unlike winId(), internalWinId() does not create a native window just for the comparison.
    if (client->window != window_->internalWinId()) return false;
    // A timer, not input: it runs in any event loop, the one of a wait that
    // takes no input too.
    QTimer::singleShot(0, window_, [close = close_] { close(); });
    // The queued call has its own copy of close_, so it can outlive the watcher, but it is dropped
    // if the window goes first.
    return true;
#else
    (void)eventType;
    (void)message;
    return false;
#endif
}

}  // namespace kestra::ui

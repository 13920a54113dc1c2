#include "platform/ui/WindowPolicy.h"

#include "platform/ui/Document.h"
#include "platform/ui/Form.h"
#include "platform/ui/TradersWindow.h"
#include <QAbstractNativeEventFilter>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTextDocument>
#include <QVariant>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace kestra::ui {
namespace {

// The pane a label belongs to: its controls are the ones its access key
// may reach.
QWidget* PaneOf(QWidget& widget)
{
    for (QWidget* w = widget.parentWidget(); w; w = w->parentWidget())
        if (w->isWindow() || qobject_cast<QDialog*>(w) || qobject_cast<Form*>(w) || qobject_cast<View*>(w) ||
            qobject_cast<QMdiSubWindow*>(w))
            return w;
    return nullptr;
}

QWidget* NextFocusable(QLabel& label)
{
    QWidget* pane = PaneOf(label);
    if (!pane) return nullptr;
    // The controls made after the label, up to the end of its pane.
    for (QWidget* w = label.nextInFocusChain(); w && w != &label && w != pane && pane->isAncestorOf(w);
         w = w->nextInFocusChain())
        if (!qobject_cast<QLabel*>(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) return w;
    return nullptr;
}

bool IsPlacedWindow(const QWidget& w)
{
    if (!w.isWindow()) return false;
    switch (w.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool: break;
    default: return false;  // pop-ups, tool tips and the like place themselves
    }
    // A dialog the program did not place is centred on its parent and kept
    // on the screen by the toolkit when it shows.
    if (qobject_cast<const QDialog*>(&w) && !w.testAttribute(Qt::WA_Moved)) return false;
    return true;
}

// The window a top-level window that goes hands the keyboard back to: the
// one it stood over. Pop-ups, tool tips and the like never had it.
QWidget* KeyboardHeirOf(const QWidget& w)
{
    if (!w.isWindow() || !w.windowHandle()) return nullptr;
    switch (w.windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool: break;
    default: return nullptr;
    }
    QWidget* heir = w.parentWidget() ? w.parentWidget()->window() : nullptr;
    if (!heir || !heir->isVisible() || heir->isMinimized() || !heir->isEnabled()) return nullptr;
    return heir;
}

// The window went with the keyboard: it had it, as the toolkit knows or as
// the trader's press on it gave it (the toolkit hears of that from the
// window system only later, and the press's release may close the window
// before it has), and the window system, asked once the window is gone,
// has given it to no window (not to another program's, where the trader
// may have gone meanwhile).
bool WentWithTheKeyboard(const QWidget& w, const QWidget* pressed)
{
    const bool had = QGuiApplication::focusWindow() == w.windowHandle() || pressed == &w;
    if (!had) return false;
    switch (WhereTheKeyboardIs(&w)) {
    case SystemKeyboard::Nobody: return true;
    case SystemKeyboard::Unknown: return QGuiApplication::focusWindow() == w.windowHandle();
    case SystemKeyboard::Program:
    case SystemKeyboard::Elsewhere: break;
    }
    return false;
}

// A control whose value a turn of the wheel changes: a list or its edit, a
// spin box, a date or time edit, a slider, the tabs that choose a page. A
// scroll bar only scrolls.
bool WheelSetsValue(const QObject& object)
{
    if (qobject_cast<const QComboBox*>(&object) || qobject_cast<const QAbstractSpinBox*>(&object) ||
        qobject_cast<const QTabBar*>(&object))
        return true;
    return qobject_cast<const QAbstractSlider*>(&object) && !qobject_cast<const QScrollBar*>(&object);
}

// The keyboard is in the control (in its own edit, for a list one types into).
bool HasKeyboard(const QWidget& control)
{
    if (control.hasFocus()) return true;
    const QWidget* focus = QApplication::focusWidget();
    return focus && control.isAncestorOf(focus);
}

// A widget the toolkit lets the wheel bring the keyboard to (its lists and
// spin boxes) takes it by a click or Tab only.
void KeepKeyboardFromWheel(QWidget& widget)
{
    if ((widget.focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) widget.setFocusPolicy(Qt::StrongFocus);
}

// The window system tells a window's frame, state and place as it gets to
// them, after the program has placed the window. What the policy learns of
// a top-level window is kept on its window-system window: the frame its
// normal place was last fitted with, the frame it has while it shows
// normally, and the state the window system last told.
constexpr const char* kFittedWith = "kestraFittedWith";
constexpr const char* kNormalFrame = "kestraNormalFrame";
constexpr const char* kToldStates = "kestraToldStates";
constexpr const char* kRestored = "kestraRestored";
constexpr const char* kAskedStates = "kestraAskedStates";

std::optional<QMargins> KeptFrame(const QWidget& window, const char* name)
{
    const QWindow* handle = window.windowHandle();
    const QVariant value = handle ? handle->property(name) : QVariant();
    if (!value.isValid()) return std::nullopt;
    return value.value<QMargins>();
}

void KeepFrame(const QWidget& window, const char* name, const QMargins& frame)
{
    if (QWindow* handle = window.windowHandle()) handle->setProperty(name, QVariant::fromValue(frame));
}

bool Frameless(const QWidget& window) { return window.windowFlags().testFlag(Qt::FramelessWindowHint); }

// The program's own full screen: a window without a frame over the whole
// of its screen (panels included), or one the window system shows so.
bool CoversItsScreen(const QWidget& window)
{
    if (window.isFullScreen()) return true;
    const QScreen* screen = window.screen();
    return Frameless(window) && screen && window.geometry() == screen->geometry();
}

// The window shows normally (not maximised, minimised or full screen), as
// the program has it and as the window system last told; a window of which
// the window system has told no state yet shows as the program asked.
bool ShowsNormally(const QWidget& window)
{
    if (!window.isVisible() || window.isMaximized() || window.isMinimized() || window.isFullScreen()) return false;
    const QWindow* handle = window.windowHandle();
    if (!handle) return true;
    const QVariant told = handle->property(kToldStates);
    const Qt::WindowStates states = told.isValid() ? Qt::WindowStates::fromInt(told.toInt()) : handle->windowStates();
    // What was last asked for, by the program or by the trader through the
    // window manager: the window manager may pass through the normal state
    // on its way into the one asked for.
    const Qt::WindowStates asked = Qt::WindowStates::fromInt(handle->property(kAskedStates).toInt());
    return !((states | asked) & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
}

// The frame the window system puts around the window now, as it last
// reported it: nothing before a window manager has framed the window, and
// nothing around a window made without one.
QMargins ReportedFrame(const QWidget& window)
{
    if (Frameless(window)) return {};
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

// The frame the window has while it shows normally: as reported now when it
// does, else as last reported while it did (a maximised window's frame is
// another one); nothing while the window manager has not framed it yet.
QMargins FrameMargins(const QWidget& window)
{
    if (Frameless(window)) return {};
    if (ShowsNormally(window)) {
        const QMargins frame = ReportedFrame(window);
        KeepFrame(window, kNormalFrame, frame);
        return frame;
    }
    return KeptFrame(window, kNormalFrame).value_or(QMargins());
}

// The window went back from maximised, minimised or full screen to its
// normal place, which the window manager gives it back as it kept it: that
// place is fitted once the window shows there.
void MarkRestored(QWidget& window)
{
    if (QWindow* handle = window.windowHandle()) handle->setProperty(kRestored, true);
}

// The window system has told something of a placed window (its frame, its
// state, its place): when the window shows normally on the screen and its
// frame is not the one its place was fitted with (the window manager framed
// it after the program placed it), or it has just been given back its
// normal place, the place is fitted again with the frame as it is now.
void FitAgainIfTheFrameChanged(QWidget& window)
{
    if (!IsPlacedWindow(window) || !ShowsNormally(window) || CoversItsScreen(window)) return;
    const QWindow* handle = window.windowHandle();
    // A window the window manager has not shown yet is still on its way
    // into the state the program asked for.
    if (!handle || !handle->isExposed()) return;
    if (handle->property(kRestored).toBool() ||
        FrameMargins(window) != KeptFrame(window, kFittedWith).value_or(QMargins()))
        KeepOnScreen(window);
}

// The window manager reported the window's frame anew, with or without a
// new place (maximised, it takes the frame off its sides and bottom, a
// moment after it has placed the window): the window's frame, as the
// toolkit shows it (frameGeometry()), is taken from the report, and a
// window that shows normally is fitted again when the frame is new.
void TakeTheFrameReport(QWidget& window)
{
    if (QWindow* handle = window.windowHandle()) {
        // The toolkit reads a window's frame anew when the window moves.
        QMoveEvent moved(handle->position(), handle->position());
        QCoreApplication::sendEvent(handle, &moved);
    }
    FitAgainIfTheFrameChanged(window);
}

// The top-level window of the program whose window-system window is `id`.
QWidget* TopLevelWithId(WId id)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (const QWindow* handle = w->windowHandle(); handle && handle->handle() && handle->winId() == id) return w;
    return nullptr;
}

class Policy : public QObject, public QAbstractNativeEventFilter {
public:
    explicit Policy(QObject* parent) : QObject(parent)
    {
#if QT_CONFIG(xcb)
        auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (xcb_connection_t* connection = x11 ? x11->connection() : nullptr) {
            static constexpr char kName[] = "_NET_FRAME_EXTENTS";
            std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
                xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr),
                &std::free);
            if (reply) frameAtom_ = reply->atom;
        }
        if (frameAtom_) QCoreApplication::instance()->installNativeEventFilter(this);
#endif
    }
    ~Policy() override
    {
        if (frameAtom_) QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    // The window manager's report of a window's frame: the window is looked
    // at once the toolkit has taken the report in (it reads the frame anew
    // then), after this event.
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
#if QT_CONFIG(xcb)
        if (type != "xcb_generic_event_t" || !message) return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & ~0x80) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->atom != frameAtom_) return false;
        if (QWidget* w = TopLevelWithId(change->window)) {
            QMetaObject::invokeMethod(
                this,
                [window = QPointer<QWidget>(w)] {
                    if (window) TakeTheFrameReport(*window);
                },
                Qt::QueuedConnection);
        }
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
#endif
        return false;
    }

    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
            if (auto* label = qobject_cast<QLabel*>(object)) ApplyLabelMnemonic(*label);
            if (object->isWidgetType()) KeepKeyboardFromWheel(*static_cast<QWidget*>(object));
            break;
        case QEvent::Wheel:
            // A control the pointer merely passes over while the wheel turns
            // the form's pane, a dialog's list or a page keeps its value: the
            // turn goes on to what it stands in, as if the control were not
            // there.
            if (object->isWidgetType() && WheelSetsValue(*object) && !HasKeyboard(*static_cast<QWidget*>(object))) {
                event->ignore();
                return true;
            }
            break;
        case QEvent::MouseButtonPress:
            // The trader's press in a window gives it the keyboard.
            if (object->isWidgetType() && event->spontaneous()) pressed_ = static_cast<QWidget*>(object)->window();
            break;
        case QEvent::Show:
            if (object->isWidgetType()) {
                auto* w = static_cast<QWidget*>(object);
                if (IsPlacedWindow(*w)) KeepOnScreen(*w);
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The window system placed the window: it may have framed it too.
            if (object->isWidgetType() && event->spontaneous()) {
                auto* w = static_cast<QWidget*>(object);
                if (w->isWindow()) FitAgainIfTheFrameChanged(*w);
            }
            break;
        case QEvent::Expose:
            // The window manager put the window on the screen: it has framed it.
            if (object->isWindowType() && event->spontaneous()) {
                if (QWidget* w = TopLevelWithId(static_cast<QWindow*>(object)->winId())) FitAgainIfTheFrameChanged(*w);
            }
            break;
        case QEvent::WindowStateChange:
            if (object->isWidgetType() && static_cast<QWidget*>(object)->isWindow()) {
                // Back at the normal place, by the program or by the window manager.
                auto* w = static_cast<QWidget*>(object);
                if (QWindow* handle = w->windowHandle(); handle && !event->spontaneous())
                    handle->setProperty(kAskedStates, (w->windowState() & ~Qt::WindowActive).toInt());
                const Qt::WindowStates other = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
                if ((static_cast<QWindowStateChangeEvent*>(event)->oldState() & other) && !(w->windowState() & other))
                    MarkRestored(*w);
            }
            if (!event->spontaneous()) break;
            if (object->isWindowType()) {
                // The state the window system tells, which the program's own
                // requests change only once it has acted on them; a window the
                // program already shows so is looked at now, one whose state
                // follows is looked at when it has followed (below).
                auto* handle = static_cast<QWindow*>(object);
                handle->setProperty(kToldStates, handle->windowStates().toInt());
                // A change the window manager makes to a window on the screen
                // is the trader's own (its title bar, its keys); one while it
                // puts the window there is on its way to what was asked.
                if (handle->isExposed()) handle->setProperty(kAskedStates, handle->windowStates().toInt());
                if (QWidget* w = TopLevelWithId(handle->winId())) FitAgainIfTheFrameChanged(*w);
            } else if (object->isWidgetType()) {
                auto* w = static_cast<QWidget*>(object);
                if (w->isWindow()) FitAgainIfTheFrameChanged(*w);
            }
            break;
        case QEvent::Hide:
            if (object->isWidgetType()) {
                const auto& w = *static_cast<QWidget*>(object);
                if (QWidget* heir = KeyboardHeirOf(w); heir && WentWithTheKeyboard(w, pressed_)) heir->activateWindow();
            }
            break;
        default: break;
        }
        return false;
    }

private:
    QPointer<QWidget> pressed_;  // the window of the trader's latest press
    unsigned frameAtom_ = 0;     // the window manager's property that reports a window's frame
};

}  // namespace

QString StripMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

void ApplyLabelMnemonic(QLabel& label)
{
    if (label.buddy()) return;
    const QString text = label.text();
    if (!text.contains(QLatin1Char('&'))) return;
    if (label.textFormat() == Qt::RichText || label.textFormat() == Qt::MarkdownText) return;
    if (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(text)) return;
    if (QWidget* next = NextFocusable(label)) {
        label.setBuddy(next);
        return;
    }
    label.setText(StripMnemonics(text));
}

bool ShowsFramedAsAsked(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (!window.isVisible() || !handle || !handle->isExposed()) return false;
    if (!Frameless(window) && ReportedFrame(window).isNull()) return false;
    const QVariant told = handle->property(kToldStates);
    const Qt::WindowStates states = told.isValid() ? Qt::WindowStates::fromInt(told.toInt()) : handle->windowStates();
    const Qt::WindowStates asked = Qt::WindowStates::fromInt(handle->property(kAskedStates).toInt());
    const Qt::WindowStates kinds = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;
    return (states & kinds) == (asked & kinds);
}

QRect PlaceOnScreen(const QWidget& window, const QRect& normal)
{
    QScreen* screen = QGuiApplication::screenAt(normal.center());
    if (!screen) screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen || !normal.isValid()) return normal;
    const QRect room = screen->availableGeometry();
    if (room.isEmpty()) return normal;
    const QMargins extra = FrameMargins(window);
    KeepFrame(window, kFittedWith, extra);
    QSize size = normal.size().boundedTo(
        QSize(room.width() - extra.left() - extra.right(), room.height() - extra.top() - extra.bottom()));
    size = size.expandedTo(window.minimumSize());
    QRect frame(normal.topLeft() - QPoint(extra.left(), extra.top()),
                QSize(size.width() + extra.left() + extra.right(), size.height() + extra.top() + extra.bottom()));
    frame.moveLeft(std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() + 1 - frame.width())));
    frame.moveTop(std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() + 1 - frame.height())));
    return QRect(frame.topLeft() + QPoint(extra.left(), extra.top()), size);
}

void KeepOnScreen(QWidget& window)
{
    // A full-screen or maximised window covers what the system gives it: it
    // was given its normal place on the screen before it took that state
    // (PlaceOnScreen), and a window manager restores it there.
    // The program's own full screen covers the whole screen.
    if (window.isMaximized() || CoversItsScreen(window)) return;
    if (QWindow* handle = window.windowHandle()) handle->setProperty(kRestored, QVariant());
    const QRect inner = window.geometry();
    const QRect want = PlaceOnScreen(window, inner);
    if (want != inner) window.setGeometry(want);
}

void InstallWindowPolicy(QObject& owner)
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(new Policy(&owner));
}

}  // namespace kestra::ui

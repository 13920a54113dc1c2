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
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>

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
// a top-level window is kept on its window-system window: the frame the
// window manager last reported, the frame its normal place was last fitted
// with, the frame it has while it shows normally, and the state the window
// system last told.
constexpr const char* kFrameRead = "kestraFrameRead";
constexpr const char* kReportedFrame = "kestraReportedFrame";
constexpr const char* kFittedWith = "kestraFittedWith";
constexpr const char* kNormalFrame = "kestraNormalFrame";
constexpr const char* kToldStates = "kestraToldStates";
constexpr const char* kRestored = "kestraRestored";
constexpr const char* kAskedStates = "kestraAskedStates";
constexpr const char* kPlaceAsked = "kestraPlaceAsked";

constexpr Qt::WindowStates kOtherStates = Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen;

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
    return !((states | asked) & kOtherStates);
}

#if QT_CONFIG(xcb)
xcb_connection_t* XConnection()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// The window manager's property that reports a window's frame.
xcb_atom_t FrameAtom(xcb_connection_t* connection)
{
    static xcb_connection_t* of = nullptr;
    static xcb_atom_t atom = XCB_ATOM_NONE;
    if (connection && connection != of) {
        static constexpr char kName[] = "_NET_FRAME_EXTENTS";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, sizeof kName - 1, kName), nullptr),
            &std::free);
        atom = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
        of = connection;
    }
    return atom;
}
#endif

// The frame the window manager reports around the window now, read from
// its report (_NET_FRAME_EXTENTS): none before it has framed the window,
// and none without a window manager. Never worked out from the window's
// size, which may be a resize still on its way. A window system other than
// X frames the window itself as it makes it: its frame is its own word.
std::optional<QMargins> ReadFrameReport(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (!handle || !handle->handle()) return std::nullopt;
#if QT_CONFIG(xcb)
    xcb_connection_t* connection = XConnection();
    if (!connection) return handle->frameMargins();
    const xcb_atom_t atom = FrameAtom(connection);
    if (atom == XCB_ATOM_NONE) return std::nullopt;
    const auto id = static_cast<xcb_window_t>(handle->winId());
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, xcb_get_property(connection, 0, id, atom, XCB_ATOM_CARDINAL, 0, 4), nullptr),
        &std::free);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) != 16) return std::nullopt;
    const auto* sides = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // Left, right, top, bottom; a side wider than any screen is no frame's.
    const auto side = [](std::uint32_t n) { return n > 4096 ? 0 : static_cast<int>(n); };
    return QMargins(side(sides[0]), side(sides[2]), side(sides[1]), side(sides[3]));
#else
    return handle->frameMargins();
#endif
}

// Where the X server has the window now (its inside, in screen
// coordinates): the window manager's own answer, which the toolkit's idea
// of the window may not have caught up with, or may already hold a request
// of the program's still on its way. The toolkit's idea where the server
// cannot be asked. `onScreen` tells whether the window is mapped there.
QRect PlaceOnTheServer(const QWidget& window, bool* onScreen = nullptr)
{
    if (onScreen) *onScreen = window.windowHandle() && window.windowHandle()->isExposed();
#if QT_CONFIG(xcb)
    const QWindow* handle = window.windowHandle();
    xcb_connection_t* connection = XConnection();
    if (handle && handle->handle() && connection) {
        const auto id = static_cast<xcb_window_t>(handle->winId());
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> size(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr), &std::free);
        std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> at(
            xcb_translate_coordinates_reply(connection, xcb_translate_coordinates(connection, id, root, 0, 0), nullptr),
            &std::free);
        if (onScreen) {
            std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
                xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr),
                &std::free);
            if (attributes) *onScreen = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        }
        if (size && at) return QRect(at->dst_x, at->dst_y, size->width, size->height);
    }
#endif
    return window.geometry();
}

// Asks the window system to put the window on the screen again: a window
// manager may take off one the program shows, by itself or when it gets a
// withdrawal and a new show of the window out of turn.
void MapOnTheServer(const QWidget& window)
{
#if QT_CONFIG(xcb)
    const QWindow* handle = window.windowHandle();
    xcb_connection_t* connection = XConnection();
    if (!handle || !handle->handle() || !connection) return;
    xcb_map_window(connection, static_cast<xcb_window_t>(handle->winId()));
    xcb_flush(connection);
#else
    Q_UNUSED(window);
#endif
}

#if QT_CONFIG(xcb)
xcb_atom_t AtomNamed(xcb_connection_t* connection, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr),
        &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}
#endif

// Asks the window manager once more for a state the program has the window
// in already (iconic or maximised), for which the toolkit sends nothing but
// by taking the window out of it first.
void AskStateOfTheServer(const QWidget& window, Qt::WindowState state)
{
#if QT_CONFIG(xcb)
    const QWindow* handle = window.windowHandle();
    xcb_connection_t* connection = XConnection();
    if (!handle || !handle->handle() || !connection) return;
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(handle->winId());
    if (state == Qt::WindowMinimized) {
        message.type = AtomNamed(connection, "WM_CHANGE_STATE");
        message.data.data32[0] = 3;  // iconic
    } else {
        message.type = AtomNamed(connection, "_NET_WM_STATE");
        message.data.data32[0] = 1;  // added
        message.data.data32[1] = AtomNamed(connection, "_NET_WM_STATE_MAXIMIZED_HORZ");
        message.data.data32[2] = AtomNamed(connection, "_NET_WM_STATE_MAXIMIZED_VERT");
        message.data.data32[3] = 1;  // by a program
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(state);
#endif
}

// Asks the window system for the window's place as a whole. The toolkit
// sends nothing where its idea of the place is that one already, and sends
// a move with its own idea of the size: neither need be what the window
// system has.
void AskTheServer(const QWidget& window, const QRect& place)
{
#if QT_CONFIG(xcb)
    const QWindow* handle = window.windowHandle();
    xcb_connection_t* connection = XConnection();
    if (!handle || !handle->handle() || !connection || !place.isValid()) return;
    const std::uint32_t values[] = {static_cast<std::uint32_t>(place.x()), static_cast<std::uint32_t>(place.y()),
                                    static_cast<std::uint32_t>(place.width()),
                                    static_cast<std::uint32_t>(place.height())};
    xcb_configure_window(connection, static_cast<xcb_window_t>(handle->winId()),
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection);
#else
    Q_UNUSED(window);
    Q_UNUSED(place);
#endif
}

// The toolkit's idea of the window catches up with the window system's
// last report of it, which it takes in only when that differs from the
// report before (a window manager that puts a window back where it was, or
// answers a request with the place it had, leaves the toolkit with the
// place asked for). Events of the policy's own, which place nothing.
void CatchUp(QWidget& window, const QRect& shown)
{
    QWindow* handle = window.windowHandle();
    if (!handle || handle->geometry() != shown || window.geometry() == shown) return;
    QMoveEvent moved(shown.topLeft(), window.pos());
    QCoreApplication::sendEvent(handle, &moved);
    QResizeEvent resized(shown.size(), window.size());
    QCoreApplication::sendEvent(handle, &resized);
}

// Reads the window manager's report anew (it reported the frame again).
void TakeFrameReport(const QWidget& window)
{
    QWindow* handle = window.windowHandle();
    if (!handle) return;
    const std::optional<QMargins> frame = ReadFrameReport(window);
    handle->setProperty(kFrameRead, true);
    handle->setProperty(kReportedFrame, frame ? QVariant::fromValue(*frame) : QVariant());
}

// The window manager has reported a frame around the window.
bool FrameReported(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    if (!handle) return false;
    if (!handle->property(kFrameRead).toBool()) TakeFrameReport(window);
    return handle->property(kReportedFrame).isValid();
}

// The frame the window system puts around the window now, as the window
// manager last reported it: nothing before it has framed the window, and
// nothing around a window made without one.
QMargins ReportedFrame(const QWidget& window)
{
    if (Frameless(window) || !FrameReported(window)) return {};
    return window.windowHandle()->property(kReportedFrame).value<QMargins>();
}

// The frame the window has while it shows normally: as reported now when it
// does (read anew: the report of it may still be on its way to the program,
// and the one taken last may be the frame of the state it came back from),
// else as last reported while it did (a maximised window's frame is another
// one); nothing while the window manager has not framed it yet.
QMargins FrameMargins(const QWidget& window)
{
    if (Frameless(window)) return {};
    if (ShowsNormally(window)) {
        TakeFrameReport(window);
        const QMargins frame = ReportedFrame(window);
        KeepFrame(window, kNormalFrame, frame);
        return frame;
    }
    return KeptFrame(window, kNormalFrame).value_or(QMargins());
}

// `normal` moved, and shrunk when larger, so that it and `frame` around it
// lie inside the available area of its screen.
QRect FitToRoom(const QWidget& window, const QRect& normal, const QMargins& frame)
{
    QScreen* screen = QGuiApplication::screenAt(normal.center());
    if (!screen) screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen || !normal.isValid()) return normal;
    const QRect room = screen->availableGeometry();
    if (room.isEmpty()) return normal;
    QSize size = normal.size().boundedTo(
        QSize(room.width() - frame.left() - frame.right(), room.height() - frame.top() - frame.bottom()));
    size = size.expandedTo(window.minimumSize());
    QRect outer(normal.topLeft() - QPoint(frame.left(), frame.top()),
                QSize(size.width() + frame.left() + frame.right(), size.height() + frame.top() + frame.bottom()));
    outer.moveLeft(std::clamp(outer.left(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
    outer.moveTop(std::clamp(outer.top(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
    return QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), size);
}

// The state the window system last told of the window (maximised,
// minimised, full screen or none of them); nothing before it has told one.
std::optional<Qt::WindowStates> ToldStates(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    const QVariant told = handle ? handle->property(kToldStates) : QVariant();
    if (!told.isValid()) return std::nullopt;
    return Qt::WindowStates::fromInt(told.toInt()) & kOtherStates;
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

// What the program asked of a top-level window's place and state
// (AskPlace), kept as a child of the window: while it stands, the window
// manager's own answers are answered by asking again; a window asked
// maximised or minimised keeps it, the normal place it is to go back to,
// until it shows normally.
class AskedPlace final : public QObject {
public:
    static constexpr const char* kName = "kestraAskedPlace";
    // Answers the window manager's own places and states at most this often.
    static constexpr int kMostAnswers = 6;

    AskedPlace(QWidget& window, const QRect& normal, Qt::WindowState state)
        : QObject(&window), normal_(normal), state_(state)
    {
        setObjectName(QLatin1String(kName));
        ++standingCount;
        ++liveCount;
    }
    ~AskedPlace() override
    {
        if (standing_) --standingCount;
        --liveCount;
    }
    AskedPlace(const AskedPlace&) = delete;
    AskedPlace& operator=(const AskedPlace&) = delete;

    const QRect& Normal() const { return normal_; }
    Qt::WindowState State() const { return state_; }
    bool Standing() const { return standing_; }
    // The asked-for state is given up for the normal one (the window went
    // back to its normal place), where it stands again.
    void BecomeNormal()
    {
        state_ = Qt::WindowNoState;
        if (!standing_) ++standingCount;
        standing_ = true;
        answers_ = 0;
        answered_.reset();
    }
    void StopStanding()
    {
        if (standing_) --standingCount;
        standing_ = false;
    }
    // What the window system shows, when it is not what was last answered:
    // a new answer of its own. Counted; false once too many came.
    bool NewAnswer(const QRect& place, bool onScreen, bool exposed, std::optional<Qt::WindowStates> told,
                   Qt::WindowStates now, const QRect& want)
    {
        const Shown shown{
            place, onScreen, exposed, told ? static_cast<int>(told->toInt()) : -1, static_cast<int>(now.toInt()), want};
        if (answered_ == shown) return false;
        answered_ = shown;
        return true;
    }
    bool AnswersLeft() { return ++answers_ <= kMostAnswers; }

    bool asking = false;  // the program is asking now: the window's events are its own
    bool queued = false;  // the window system's latest news wait to be looked at

    // Asked places that stand, and all that are kept, in every window.
    static inline int standingCount = 0;
    static inline int liveCount = 0;

private:
    QRect normal_;
    Qt::WindowState state_;
    bool standing_ = true;
    int answers_ = 0;
    // What the window system showed when last answered: the place, whether
    // the window was on the screen and whether the toolkit had heard so
    // (the window manager taking it off later is news), the state it told
    // (-1: none yet), the state the toolkit has, and where the window was to
    // be then (a frame reported since moves that).
    struct Shown {
        QRect place;
        bool onScreen = false;
        bool exposed = false;
        int told = -1;
        int now = 0;
        QRect want;
        bool operator==(const Shown&) const = default;
    };
    std::optional<Shown> answered_;
};

AskedPlace* AskedOf(const QWidget& window)
{
    return window.findChild<AskedPlace*>(QLatin1String(AskedPlace::kName), Qt::FindDirectChildrenOnly);
}

// Where the window is asked to be now: the place asked for brought onto this
// screen, with the frame the window manager reports when it is asked to show
// normally (a window asked maximised or minimised shows no normal frame to
// fit with); a window without a frame asked for its whole screen covers it.
QRect WantedPlace(const QWidget& window, const AskedPlace& asked)
{
    if (Frameless(window)) {
        const QScreen* screen = QGuiApplication::screenAt(asked.Normal().center());
        if (screen && screen->geometry() == asked.Normal()) return asked.Normal();
    }
    if (asked.State() == Qt::WindowNoState) return PlaceOnScreen(window, asked.Normal());
    return FitToRoom(window, asked.Normal(), {});
}

// The window manager shows the window as it was asked: in that state,
// framed, at that place when it is to show normally, over the room the
// screen gives windows when maximised. Never without a window manager,
// which tells no state and frames nothing. A window not minimised is on
// the screen as the X server has it (`onScreen`): the toolkit may not have
// heard yet that a show of the window was taken off it (a window made
// frameless is shown anew, and a window manager that gets to the
// withdrawal late takes it off after its show).
bool ShownAsAsked(const QWidget& window, const AskedPlace& asked, const QRect& shown, bool onScreen)
{
    const QWindow* handle = window.windowHandle();
    const std::optional<Qt::WindowStates> told = ToldStates(window);
    if (!handle || !window.isVisible() || !told || *told != Qt::WindowStates(asked.State())) return false;
    // An iconic window has no place on the screen: the window manager has
    // taken it off (a window it passes through the iconic state while it
    // adopts it is still on the screen).
    if (asked.State() == Qt::WindowMinimized) return !handle->isExposed();
    if (!onScreen || !handle->isExposed() || (!Frameless(window) && !FrameReported(window))) return false;
    if (asked.State() == Qt::WindowMaximized) {
        // Told maximised before it has been given the room: not there yet.
        const QScreen* screen = window.screen();
        return screen && shown.marginsAdded(ReportedFrame(window)) == screen->availableGeometry() &&
               window.geometry() == shown;
    }
    return shown == WantedPlace(window, asked) && window.geometry() == shown;
}

// Gives the window the asked place and state where the window system shows
// another (`shown`, and the state it told); true when something had to be
// asked.
bool Ask(QWidget& window, AskedPlace& asked, const QRect& shown)
{
    const QRect want = WantedPlace(window, asked);
    const Qt::WindowStates now = window.windowState() & kOtherStates;
    const Qt::WindowStates others = window.windowState() & ~kOtherStates;
    const Qt::WindowStates told = ToldStates(window).value_or(now);
    if (asked.State() == Qt::WindowNoState && !now && !told && shown == want) return false;
    if (asked.State() != Qt::WindowNoState && now == asked.State()) {
        // A window the program has in the asked state already stays in it:
        // taken out of it and back, it would send the window manager a
        // second round of changes (the toolkit shows an iconic window again
        // on the way) while it may still be acting on the first, and its
        // late answer to them would come as the trader's own hand once the
        // window had settled. Its normal place is given when it shows
        // normally (Answer); a window manager that has not told the state
        // yet is asked for it again.
        if (told == asked.State()) return false;
        AskStateOfTheServer(window, asked.State());
        return true;
    }
    const bool wasAsking = std::exchange(asked.asking, true);
    if (now) {
        if (window.isVisible())
            window.showNormal();
        else
            window.setWindowState(others);
    }
    if (window.geometry() != want) window.setGeometry(want);
    if (shown != want) AskTheServer(window, want);
    if (asked.State() == Qt::WindowMaximized)
        window.showMaximized();
    else if (asked.State() == Qt::WindowMinimized)
        window.showMinimized();
    asked.asking = wasAsking;
    return true;
}

// The asked place stands no more: what the window shows from now on is the
// trader's (a window asked to show normally has no other place to keep).
void StopStanding(QWidget& window, AskedPlace& asked)
{
    if (!asked.Standing()) return;
    asked.StopStanding();
    if (asked.State() == Qt::WindowNoState) delete &asked;
    QEvent settled(PlaceSettledEvent());
    QCoreApplication::sendEvent(&window, &settled);
}

// The window system told something of a window with an asked place.
void Answer(QWidget& window)
{
    AskedPlace* asked = AskedOf(window);
    if (!asked || asked->asking) return;
    if (!asked->Standing()) {
        // Maximised or minimised as asked: once the window shows normally
        // (by the trader's hand) it goes to the normal place asked for.
        const Qt::WindowStates told = ToldStates(window).value_or(window.windowState() & kOtherStates);
        if (!window.isVisible() || (window.windowState() & kOtherStates) || (told & kOtherStates)) return;
        asked->BecomeNormal();
    }
    bool onScreen = false;
    const QRect shown = PlaceOnTheServer(window, &onScreen);
    {
        const bool wasAsking = std::exchange(asked->asking, true);
        CatchUp(window, shown);
        asked->asking = wasAsking;
    }
    if (ShownAsAsked(window, *asked, shown, onScreen)) {
        StopStanding(window, *asked);
        return;
    }
    const std::optional<Qt::WindowStates> told = ToldStates(window);
    const bool exposed = window.windowHandle() && window.windowHandle()->isExposed();
    if (!asked->NewAnswer(shown, onScreen, exposed, told, window.windowState() & kOtherStates,
                          WantedPlace(window, *asked)))
        return;
    bool asks = Ask(window, *asked, shown);
    // Shown by the program, not on the screen, and kept iconic by nobody.
    if (!onScreen && window.isVisible() && !(window.windowState() & Qt::WindowMinimized) &&
        !(told.value_or(Qt::WindowNoState) & Qt::WindowMinimized)) {
        MapOnTheServer(window);
        asks = true;
    }
    if (asks && !asked->AnswersLeft()) StopStanding(window, *asked);
}

// Looks at the window once the toolkit has taken in all the window system
// told of it so far.
void AnswerSoon(QWidget& window)
{
    AskedPlace* asked = AskedOf(window);
    if (!asked || asked->queued) return;
    asked->queued = true;
    QMetaObject::invokeMethod(
        asked,
        [asked, w = QPointer<QWidget>(&window)] {
            asked->queued = false;
            if (w) Answer(*w);
        },
        Qt::QueuedConnection);
}

// The window system told something of a top-level window: its asked place
// is answered, or, without one, its place is fitted to its frame.
void LookAgain(QWidget& window)
{
    if (AskedOf(window))
        AnswerSoon(window);
    else
        FitAgainIfTheFrameChanged(window);
}

// The window manager reported the window's frame anew, with or without a
// new place (maximised, it takes the frame off its sides and bottom, a
// moment after it has placed the window): the window's frame, as the
// toolkit shows it (frameGeometry()), is taken from the report, and the
// window is looked at again.
void TakeTheFrameReport(QWidget& window)
{
    TakeFrameReport(window);
    if (QWindow* handle = window.windowHandle()) {
        // The toolkit reads a window's frame anew when the window moves: a
        // move of the policy's own, which places nothing.
        AskedPlace* asked = AskedOf(window);
        const bool wasAsking = asked && std::exchange(asked->asking, true);
        QMoveEvent moved(handle->position(), handle->position());
        QCoreApplication::sendEvent(handle, &moved);
        if (asked) asked->asking = wasAsking;
    }
    LookAgain(window);
}

// The trader's own key or button in the program: every asked place that
// still stands gives way to his hand.
void TradersHand()
{
    if (AskedPlace::standingCount == 0) return;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (AskedPlace* asked = AskedOf(*w); asked && asked->Standing()) StopStanding(*w, *asked);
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
        if (xcb_connection_t* connection = XConnection()) frameAtom_ = FrameAtom(connection);
        if (frameAtom_ != XCB_ATOM_NONE) QCoreApplication::instance()->installNativeEventFilter(this);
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
        if ((event->response_type & ~0x80) == XCB_CONFIGURE_NOTIFY && AskedPlace::liveCount > 0) {
            // The window system's answer to a place asked for: the toolkit
            // tells of it only when it differs from what it heard before,
            // not when it is the place the program asked for itself.
            const auto* configured = static_cast<const xcb_configure_notify_event_t*>(message);
            if (QWidget* w = TopLevelWithId(configured->window); w && AskedOf(*w)) AnswerSoon(*w);
            return false;
        }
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
        case QEvent::NonClientAreaMouseButtonPress:
            if (object->isWidgetType() && event->spontaneous()) {
                // The trader's press in a window gives it the keyboard.
                if (event->type() == QEvent::MouseButtonPress) pressed_ = static_cast<QWidget*>(object)->window();
                TradersHand();
            }
            break;
        case QEvent::KeyPress:
            if (object->isWidgetType() && event->spontaneous()) TradersHand();
            break;
        case QEvent::Show:
            if (object->isWidgetType()) {
                auto* w = static_cast<QWidget*>(object);
                if (AskedOf(*w))
                    AnswerSoon(*w);
                else if (IsPlacedWindow(*w))
                    KeepOnScreen(*w);
            }
            break;
        case QEvent::Move:
        case QEvent::Resize:
            if (!object->isWidgetType() || !static_cast<QWidget*>(object)->isWindow()) break;
            if (event->spontaneous()) {
                // The window system placed the window: it may have framed it too.
                LookAgain(*static_cast<QWidget*>(object));
            } else if (auto* w = static_cast<QWidget*>(object); AskedPlace* asked = AskedOf(*w)) {
                // The program places the window elsewhere itself: what it
                // asked before stands no more.
                if (asked->Standing() && !asked->asking && w->geometry() != WantedPlace(*w, *asked))
                    StopStanding(*w, *asked);
            }
            break;
        case QEvent::Expose:
            // The window manager put the window on the screen: it has framed it.
            if (object->isWindowType() && event->spontaneous()) {
                if (QWidget* w = TopLevelWithId(static_cast<QWindow*>(object)->winId())) LookAgain(*w);
            }
            break;
        case QEvent::WindowStateChange:
            if (object->isWidgetType() && static_cast<QWidget*>(object)->isWindow()) {
                // Back at the normal place, by the program or by the window manager.
                auto* w = static_cast<QWidget*>(object);
                if (QWindow* handle = w->windowHandle(); handle && !event->spontaneous())
                    handle->setProperty(kAskedStates, (w->windowState() & ~Qt::WindowActive).toInt());
                if ((static_cast<QWindowStateChangeEvent*>(event)->oldState() & kOtherStates) &&
                    !(w->windowState() & kOtherStates))
                    MarkRestored(*w);
                // The program changes the state itself (the trader's command):
                // what it asked before stands no more; a window it puts back
                // to its normal place goes to the one asked for.
                if (AskedPlace* asked = AskedOf(*w); asked && !asked->asking && !event->spontaneous()) {
                    if (asked->State() != Qt::WindowNoState && !(w->windowState() & kOtherStates)) {
                        asked->BecomeNormal();
                    } else {
                        StopStanding(*w, *asked);
                    }
                    AnswerSoon(*w);
                }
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
                if (QWidget* w = TopLevelWithId(handle->winId())) LookAgain(*w);
            } else if (object->isWidgetType()) {
                auto* w = static_cast<QWidget*>(object);
                if (w->isWindow()) LookAgain(*w);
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

QRect PlaceOnScreen(const QWidget& window, const QRect& normal)
{
    const QMargins frame = FrameMargins(window);
    KeepFrame(window, kFittedWith, frame);
    return FitToRoom(window, normal, frame);
}

void KeepOnScreen(QWidget& window)
{
    // A full-screen or maximised window covers what the system gives it: it
    // was given its normal place on the screen before it took that state
    // (PlaceOnScreen), and a window manager restores it there.
    // The program's own full screen covers the whole screen. A place the
    // program asked for is kept as it was asked (AskPlace).
    if (window.isMaximized() || CoversItsScreen(window) || AskedOf(window)) return;
    if (QWindow* handle = window.windowHandle()) handle->setProperty(kRestored, QVariant());
    // Where the window system has a window on the screen: the toolkit's
    // idea may lag behind. One on its way there is where the program put it.
    const QWindow* handle = window.windowHandle();
    const QRect inner = handle && handle->isExposed() ? PlaceOnTheServer(window) : window.geometry();
    CatchUp(window, inner);
    const QRect want = PlaceOnScreen(window, inner);
    // A place asked for before, still on its way, would land after this one.
    const QVariant asked = handle ? handle->property(kPlaceAsked) : QVariant();
    if (want == inner && (!asked.isValid() || asked.toRect() == want)) return;
    window.setGeometry(want);
    AskTheServer(window, want);
    if (QWindow* h = window.windowHandle()) h->setProperty(kPlaceAsked, want);
}

void AskPlace(QWidget& window, const QRect& normal, Qt::WindowState state)
{
    if (state != Qt::WindowMaximized && state != Qt::WindowMinimized) state = Qt::WindowNoState;
    AskedPlace* asked = AskedOf(window);
    // The same asked again while it stands is on its way already.
    if (asked && asked->Standing() && asked->Normal() == normal && asked->State() == state) return;
    delete asked;
    asked = new AskedPlace(window, normal, state);
    Ask(window, *asked, PlaceOnTheServer(window));
}

QRect NormalPlace(const QWidget& window)
{
    if (const AskedPlace* asked = AskedOf(window)) return WantedPlace(window, *asked);
    if (window.isMaximized() || window.isMinimized()) return FitToRoom(window, window.normalGeometry(), {});
    return window.normalGeometry();
}

bool PlaceSettled(const QWidget& window)
{
    const AskedPlace* asked = AskedOf(window);
    return !asked || !asked->Standing();
}

QEvent::Type PlaceSettledEvent()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void InstallWindowPolicy(QObject& owner)
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(new Policy(&owner));
}

}  // namespace kestra::ui

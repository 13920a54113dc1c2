#include "platform/ui/WindowPolicy.h"

#include "platform/ui/Document.h"
#include "platform/ui/Form.h"
#include "platform/ui/TradersWindow.h"
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTextDocument>
#include <QWindow>
#include <algorithm>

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

class Policy : public QObject {
public:
    explicit Policy(QObject* parent) : QObject(parent) {}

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

namespace {

// The frame the window system adds around the window (nothing without a
// window manager): as it stands while the window shows normally, else as
// the window system last gave it.
QMargins FrameMargins(const QWidget& window)
{
    if (window.isVisible() && !window.isMaximized() && !window.isMinimized() && !window.isFullScreen()) {
        const QRect frame = window.frameGeometry();
        const QRect inner = window.geometry();
        return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                frame.bottom() - inner.bottom()};
    }
    const QWindow* handle = window.windowHandle();
    return handle ? handle->frameMargins() : QMargins();
}

}  // namespace

QRect PlaceOnScreen(const QWidget& window, const QRect& normal)
{
    QScreen* screen = QGuiApplication::screenAt(normal.center());
    if (!screen) screen = window.screen();
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen || !normal.isValid()) return normal;
    const QRect room = screen->availableGeometry();
    if (room.isEmpty()) return normal;
    const QMargins extra = FrameMargins(window);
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
    if (window.isFullScreen() || window.isMaximized()) return;
    const QRect inner = window.geometry();
    const QRect want = PlaceOnScreen(window, inner);
    if (want.size() != inner.size()) window.resize(want.size());
    if (want.topLeft() != inner.topLeft()) {
        const QMargins extra = FrameMargins(window);
        window.move(want.topLeft() - QPoint(extra.left(), extra.top()));
    }
}

void InstallWindowPolicy(QObject& owner)
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(new Policy(&owner));
}

}  // namespace kestra::ui

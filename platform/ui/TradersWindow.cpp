#include "platform/ui/TradersWindow.h"

#include "platform/ui/Application.h"
#include "platform/ui/Frames.h"
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdlib>
#include <memory>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace kestra::ui {

QWidget* TradersWindow()
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    // A box that stands aside is read, not worked in, and goes with what
    // stands over it: the window it stands over.
    while (active && qobject_cast<QMessageBox*>(active) && !active->isModal() && active->parentWidget())
        active = active->parentWidget()->window();
    if (active) return active;
    Application* app = Application::Current();
    MainFrame* main = app ? app->GetMainWnd() : nullptr;
    return main && main->isVisible() ? main : nullptr;
}

QWidget* ParentOrTradersWindow(QWidget* asked) { return asked ? asked : TradersWindow(); }

void GiveTradersWindowAsParent(QWidget& dialog)
{
    if (dialog.parentWidget() || dialog.isVisible()) return;
    QWidget* parent = TradersWindow();
    if (!parent || parent == &dialog) return;
    // As a window of its own over the parent: the flags say so, or the
    // dialog would become a part of its parent.
    dialog.setParent(parent, dialog.windowFlags());
}

SystemKeyboard WhereTheKeyboardIs(const QWidget* going)
{
#if QT_CONFIG(xcb)
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return SystemKeyboard::Unknown;
    // On the program's own connection: the window system answers after it
    // has done what the program asked before (a window unmapped).
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> reply(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    if (!reply) return SystemKeyboard::Unknown;
    const xcb_window_t focus = reply->focus;
    if (focus == XCB_NONE) return SystemKeyboard::Nobody;
    // The keys go to the window under the pointer: it may be anyone's.
    if (focus == XCB_INPUT_FOCUS_POINTER_ROOT) return SystemKeyboard::Elsewhere;
    for (auto screens = xcb_setup_roots_iterator(xcb_get_setup(connection)); screens.rem; xcb_screen_next(&screens))
        if (screens.data->root == focus) return SystemKeyboard::Nobody;
    if (going && going->internalWinId() == focus) return SystemKeyboard::Nobody;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->internalWinId() == focus) return SystemKeyboard::Program;
    return SystemKeyboard::Elsewhere;
#else
    (void)going;
    return SystemKeyboard::Unknown;
#endif
}

}  // namespace kestra::ui

// The window the trader works in, as the one parent of every dialog and box
// the program shows without naming one: the window system keeps a dialog
// above its parent, and the keyboard goes back to the parent when the
// dialog goes (WindowPolicy.h). And where the window system has the
// keyboard, asked of the window system itself: the toolkit learns of a
// change of the keyboard's window only when the window system's notice of
// it has come, which may be after the program has acted on a click or a key
// of the trader's.
#pragma once

class QWidget;

namespace kestra::ui {

// The modal dialog the trader answers, else the active window, else the
// main window once it shows; null before the main window shows.
QWidget* TradersWindow();

// `asked`, or the trader's window when none is named.
QWidget* ParentOrTradersWindow(QWidget* asked);

// A dialog or box made without a parent gets the trader's window as its
// parent before it shows; one with a parent keeps it.
void GiveTradersWindowAsParent(QWidget& dialog);

// Where the window system's keyboard is now, once the window system has
// done everything the program asked of it so far (the hiding of a window
// among it).
enum class SystemKeyboard {
    Unknown,    // no window system to ask (the offscreen platform)
    Nobody,     // no window has it: the one that had it went
    Program,    // a window of this program has it
    Elsewhere,  // another program's window, or the window under the pointer
};
// `going`: a window of the program that is going; the keyboard still in it
// is the keyboard of nobody.
SystemKeyboard WhereTheKeyboardIs(const QWidget* going = nullptr);

}  // namespace kestra::ui

// Keys as a keyboard delivers them, for the window tests: to the window the
// window system has made active, which hands them to an open pop-up or to
// its focus widget (for an editable combo box, the box and not its edit).
// Sending a key to a chosen widget skips that routing and can reach a
// widget no keyboard reaches.
#pragma once
#include <QApplication>
#include <QString>
#include <QTest>
#include <QWidget>

namespace kestra::ui::test {

// Makes `control`'s window active and gives `control` the focus; returns the
// widget keys then go to, or null when the window could not be activated.
inline QWidget* KeyboardFocus(QWidget& control)
{
    QWidget* window = control.window();
    if (!window->isVisible()) window->show();
    QApplication::setActiveWindow(window);
    if (!QTest::qWaitForWindowActive(window)) return nullptr;
    control.setFocus(Qt::OtherFocusReason);
    return QApplication::focusWidget();
}

// One key event, sent where the keyboard is at its moment: to an open
// pop-up, else through the window system to the active window, which hands
// it to its focus widget. (Not to the window system's focus window: the
// offscreen platform leaves it on a pop-up that has closed.)
inline void SendKey(QTest::KeyAction action, Qt::Key key, const QString& text,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (QWidget* popup = QApplication::activePopupWidget()) {
        QTest::sendKeyEvent(action, popup->focusWidget() ? popup->focusWidget() : popup, key, text, modifiers);
        return;
    }
    // With no active window (the key's press closed the last one) the key
    // reaches no widget of the program.
    if (QWidget* active = QApplication::activeWindow(); active && active->windowHandle())
        QTest::sendKeyEvent(action, active->windowHandle(), key, text, modifiers);
}

// One key pressed and released, each sent where the keyboard is then: a
// press that closes a pop-up sends its release to the window under it.
inline void PressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const char ascii = QTest::keyToAscii(key);
    const QString text = ascii ? QString(QChar::fromLatin1(ascii)) : QString();
    SendKey(QTest::Press, key, text, modifiers);
    SendKey(QTest::Release, key, text, modifiers);
}

// Text typed character by character (any alphabet).
inline void TypeText(const QString& text)
{
    for (QChar c : text) {
        const QChar up = c.toUpper();
        const Qt::Key key = up.unicode() < 0x80 ? static_cast<Qt::Key>(up.unicode()) : Qt::Key_unknown;
        SendKey(QTest::Press, key, QString(c));
        SendKey(QTest::Release, key, QString(c));
    }
}

}  // namespace kestra::ui::test

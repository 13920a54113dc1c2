// Typing into a form as a trader's hands do it: a click puts the keyboard
// focus into a control, and every key goes to whatever widget then has the
// focus, not to a control picked by the test.
#pragma once
#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <string_view>

#include "platform/Cp1251.h"

namespace kestra::orderforms {

// Clicks the edit `id` of `form`, selects what it holds (Ctrl+A) and types
// `cp1251Text` key by key into the focus widget. False when the click did
// not put the focus into that edit.
inline bool TypeAtFocus(QWidget& form, int id, std::string_view cp1251Text)
{
    auto* edit = form.findChild<QLineEdit*>(QString::number(id));
    if (!edit) return false;
    QApplication::setActiveWindow(form.window());
    QTest::mouseClick(edit, Qt::LeftButton);
    if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; })) return false;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    for (QChar c : QString::fromStdString(cp1251::ToUtf8(cp1251Text))) {
        const QChar up = c.toUpper();
        const auto key = static_cast<Qt::Key>(up.unicode() < 0x80 ? up.unicode() : 0);
        QTest::sendKeyEvent(QTest::KeyAction::Click, QApplication::focusWidget(), key, c, Qt::NoModifier);
    }
    return true;
}

}  // namespace kestra::orderforms

// The wheel as a mouse delivers it, for the window tests: to the widget
// under the pointer, which hands on a turn it ignores to the widget it
// stands in, up to its window. Sending the event to a chosen widget would
// skip that handing on.
#pragma once
#include <QApplication>
#include <QWheelEvent>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

namespace kestra::ui::test {

// `notches` turns of the wheel (positive away from the trader) with the
// pointer over the middle of `control`.
inline void TurnWheel(QWidget& control, int notches)
{
    QWidget* window = control.window();
    const QPoint at = control.mapTo(window, control.rect().center());
    QWidget* under = window->childAt(at);
    if (!under) under = window;
    const QPointF local = under->mapFrom(window, at);
    QWheelEvent wheel(local, window->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::instance()->notify(under, &wheel);
}

}  // namespace kestra::ui::test

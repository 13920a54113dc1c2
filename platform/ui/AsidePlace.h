// Where a box that an event brings stands: over the main window, hiding
// nothing of the window the trader works in where there is room for it,
// else none of that window's fields, else not the field he types in. Plain
// geometry in screen coordinates; the message box service gathers it.
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace kestra::ui {

struct AsideSurroundings {
    QRect over;                 // the main window
    QRect screen;               // the available area of its screen (empty: not known)
    QRect worked;               // the window the trader works in (empty: none)
    std::vector<QRect> fields;  // the fields of that window
    QRect focus;                // the field that has his keys (empty: none)
};

// The top-left corner of a box of size `box`.
QPoint AsideBoxPlace(QSize box, const AsideSurroundings& around);

}  // namespace kestra::ui

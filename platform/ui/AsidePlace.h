// Where a box that an event brings stands: over the main window, hiding
// nothing of the window the trader works in where there is room for it,
// else none of that window's fields, else not the field he types in and as
// little of the others as it can. The
// same rule places a child window the trader opens from another (a
// preview from its form) in the child window area. Plain geometry in
// screen coordinates, and what of the windows is on the screen.
#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

class QMdiSubWindow;
class QWidget;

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

// The part of `w` on the screen (screen coordinates): what its parents show
// of it, up to its window. A field scrolled out of a pane's view, or a
// window partly out of the child window area, lies there in part or not at
// all; a hidden widget nowhere.
QRect OnScreen(const QWidget& w);
// The fields of `window` the trader types in or clicks (edits, lists,
// buttons), each as far as it is on the screen; none out of sight.
std::vector<QRect> FieldsOnScreen(const QWidget& window);

// Moves `window`, just opened in the child window area by the trader from
// `from` (another child window of the area), to where it hides nothing of
// `from`, else none of its fields, else not the field that has his keys;
// it stays inside the area. A window already placed so stays where it is.
void PlaceAside(QMdiSubWindow& window, const QMdiSubWindow& from);

}  // namespace kestra::ui

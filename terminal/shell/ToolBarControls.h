// Controls hosted on tool bars: the bars' font and putting a control in
// place of a bar item that only marks where it goes.
#pragma once
#include <QFont>

class QToolBar;
class QWidget;

namespace kestra::ui {
class ActionRegistry;
}

namespace kestra::shell {

// "Tahoma" of that pixel height, normal weight, a sans-serif family.
QFont BarControlFont(int pixelHeight);

// Puts `control` where the bar's item `id` is and removes the item; appends
// it when the bar has no such item.
void PlaceOverItem(QToolBar& bar, const ui::ActionRegistry* actions, unsigned id, QWidget* control);

}  // namespace kestra::shell

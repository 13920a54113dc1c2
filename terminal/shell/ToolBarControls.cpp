/*
 * Gives widgets on tool bars their font and their place.
 */
#include "terminal/shell/ToolBarControls.h"

#include "platform/ui/MenuBuilder.h"
#include <QAction>
#include <QToolBar>

namespace kestra::shell {

QFont BarControlFont(int pixelHeight)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelHeight);
    font.setWeight(QFont::Normal);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void PlaceOverItem(QToolBar& bar, const ui::ActionRegistry* actions, unsigned id, QWidget* control)
{
    QAction* item = actions ? actions->Find(id) : nullptr;
    // The registry may know an action that this bar does not hold, so both are checked.
    if (item && bar.actions().contains(item)) {
        // The widget goes in before the item, so the item must still be on the bar; removed first,
        // it would no longer mark the place.
        bar.insertWidget(item, control);
        bar.removeAction(item);
    } else {
        bar.addWidget(control);
    }
}

}  // namespace kestra::shell

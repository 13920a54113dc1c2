/*
 * Turns a menu description into a QMenu, refreshes its items and shows it for a choice. The
 * command id travels as a property on each command's action: AddItems writes it, UpdatePopupMenu
 * reads it back to ask for the item's current state, and the Qt runner reads the chosen command
 * from it.
 */
#include "platform/ui/PopupMenu.h"

#include "platform/Cp1251.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtConvert.h"
#include <QAction>
#include <QMenu>
#include <QPoint>

namespace kestra::ui {
namespace {

// A menu shows the text after a tab as the item's key.
std::string ShownText(std::string_view text)
{
    const MenuText t = SplitMenuText(text);
    return t.shortcut.empty() ? t.label : t.label + "\t" + t.shortcut;
}

void AddItems(QMenu& menu, const MenuDef& def)
{
    for (const MenuItem& item : def) {
        if (item.separator) {
            menu.addSeparator();
        } else if (item.IsPopup()) {
            QMenu* sub = menu.addMenu(Q(SplitMenuText(item.text).label));
            AddItems(*sub, item.children);
        } else {
            auto* a = new QAction(Q(ShownText(item.text)), &menu);
            a->setProperty("kestraCommandId", item.id);
            a->setEnabled(!item.grayed);
            // Checkable only when checked, and set before the mark, since Qt ignores a check on an
            // action that is not checkable.
            a->setCheckable(item.checked);
            a->setChecked(item.checked);
            menu.addAction(a);
        }
    }
}

}  // namespace

void BuildPopupMenu(QMenu& menu, const MenuDef& def)
{
    menu.clear();
    AddItems(menu, def);
}

void UpdatePopupMenu(QMenu& menu, const MenuUpdate& update)
{
    for (QAction* a : menu.actions()) {
        if (a->menu()) {
            UpdatePopupMenu(*a->menu(), update);
            continue;
        }
        unsigned id = CommandIdOf(a);
        // Separators carry no id, so the callback is not asked about them.
        if (!id) continue;
        CmdUI ui = update(id);
        a->setEnabled(ui.enabled);
        // Without a value here, the mark set from the description stays.
        if (ui.checked) {
            a->setCheckable(true);
            a->setChecked(*ui.checked);
        }
        if (ui.text) a->setText(Q(ShownText(*ui.text)));
    }
}

unsigned TrackPopupMenu(const MenuDef& def, const QPoint& globalPos, QWidget* owner, const MenuUpdate& update)
{
    QMenu menu(owner);
    BuildPopupMenu(menu, def);
    if (update) UpdatePopupMenu(menu, update);
    return ModalRunner::Modal(menu, globalPos);
}

}  // namespace kestra::ui

// Pop-up menus with their own item state. Unlike the main menu and tool bars
// (which share one action per command, see MenuBuilder.h), a pop-up made here
// owns its actions: the text, check mark and grey state of an item belong to
// this menu alone, even when another menu shows the same command id.
//
//     ui::MenuDef def = {ui::MenuItem::Command(ID_COPY, "Копировать"), ...};
//     unsigned id = ui::TrackPopupMenu(def, QCursor::pos(), this,
//                                      [&](unsigned c) { return frame.UpdateCommand(c); });
//     if (id) frame.ExecuteCommand(id);
//
// Tracking runs through the current ModalRunner, so tests answer it with
// DialogScript::AnswerMenu and inspect the items it showed.
#pragma once
#include "platform/ui/Commands.h"
#include "platform/ui/MenuDef.h"
#include <functional>

class QMenu;
class QPoint;
class QWidget;

namespace kestra::ui {

// The state of one command in one menu, from the command chain's rules.
using MenuUpdate = std::function<CmdUI(unsigned id)>;

// Fills `menu` (cleared first) with actions of its own: states as the
// description gives them.
void BuildPopupMenu(QMenu& menu, const MenuDef& def);
// Applies `update` to every command item of `menu` (sub-menus included).
void UpdatePopupMenu(QMenu& menu, const MenuUpdate& update);
// Builds the pop-up, brings it up to date (when `update` is given), shows it
// at `globalPos` and returns the command chosen, 0 when dismissed. The
// command is not run: the caller routes it.
unsigned TrackPopupMenu(const MenuDef& def, const QPoint& globalPos, QWidget* owner = nullptr,
                        const MenuUpdate& update = {});

}  // namespace kestra::ui

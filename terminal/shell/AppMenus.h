// The terminal's menus and tool bars as descriptions (main menu 128, the
// document menu 129, the administration menu 392, the table, chart and
// new-order pop-ups, the four tool bars of the main frame), their trimming
// by role, rights and market parameters, and the menu edit helpers. Plain
// data and functions: building Qt menus from them is the window layer's job.
#pragma once
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/MenuDef.h"
#include "terminal/shell/AppCommandRules.h"

namespace kestra::shell {

ui::MenuDef MainMenu();            // 128
ui::MenuDef DocumentMenu();        // 129
ui::MenuDef AdministrationMenu();  // the first sub-menu of 392
ui::MenuDef TablePopupMenu();      // "TABLEPOPUP", first sub-menu
ui::MenuDef ChartPopupMenu();      // "POPUP_CHART", first sub-menu
ui::MenuDef NewStopOrderPopup();   // "NEW_STOP_ORDER_POPUP", first sub-menu

// The keys of the main frame and the document windows, written as the menus
// write them, each with its command. Registered once on the main frame: a
// key reaches the active window's command chain whatever menus were shown.
ui::AcceleratorTable MainFrameAccelerators();

// Main (128), charts (131), instrument search (386), alerts (400).
std::array<ui::ToolBarDef, 4> MainFrameToolBars();

// The caption the administration pop-up is inserted under ("&A" is Latin).
std::string AdministrationCaption();
inline constexpr std::size_t kAdministrationPosition = 6;

// Removes the item after the item with that command (not after the last item).
inline bool RemoveItemAfterCommand(ui::MenuDef& menu, unsigned id) { return ui::RemoveItemAfter(menu, id); }
// Position of the first item with that text (first 255 characters), or -1.
int FindMenuItemByText(const ui::MenuDef& menu, std::string_view text);
// Removes the item with that text; with `withSeparator` also a separator right before it.
bool RemoveMenuItemByText(ui::MenuDef& menu, std::string_view text, bool withSeparator);

// Trims one menu (a main or document menu) for the user of the context.
void ApplyRightsToMenu(ui::MenuDef& menu, const CommandContext& ctx);
// The same for every menu of the list.
void ApplyRightsToMenus(const std::vector<ui::MenuDef*>& menus, const CommandContext& ctx);

// The table window's pop-up for a table; `isSpectatorTable` says whether
// alert rules may watch it (null: none may).
ui::MenuDef CreateTablePopupMenu(std::string_view table, const CommandContext& ctx,
                                 const std::function<bool(std::string_view)>& isSpectatorTable);
ui::MenuDef CreateChartPopupMenu(const CommandContext& ctx);

}  // namespace kestra::shell

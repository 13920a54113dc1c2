// Menus and tool bars as data: a tree of items (command id, Windows-1251 text
// with "&" mnemonics and an optional "\t"-separated shortcut, children for a
// pop-up) and the edits the windows make to them. Building Qt menus from a
// description is in MenuBuilder.h; the edits here are plain functions.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::ui {

struct MenuItem {
    unsigned id = 0;   // 0 for pop-ups and separators
    std::string text;  // Windows-1251
    bool separator = false;
    bool grayed = false;
    bool checked = false;
    std::vector<MenuItem> children;  // non-empty (or popup) for a pop-up

    bool popup = false;

    static MenuItem Command(unsigned id, std::string text)
    {
        MenuItem m;
        m.id = id;
        m.text = std::move(text);
        return m;
    }
    static MenuItem Separator()
    {
        MenuItem m;
        m.separator = true;
        return m;
    }
    static MenuItem Popup(std::string text, std::vector<MenuItem> children)
    {
        MenuItem m;
        m.text = std::move(text);
        m.children = std::move(children);
        m.popup = true;
        return m;
    }
    bool IsPopup() const { return popup || !children.empty(); }
};

// A menu bar or a pop-up menu's items.
using MenuDef = std::vector<MenuItem>;

// The item with command `id`, searching pop-ups depth first; null if none.
MenuItem* FindCommand(MenuDef& menu, unsigned id);
const MenuItem* FindCommand(const MenuDef& menu, unsigned id);
// Removes every item with command `id` (in pop-ups too); the count removed.
int RemoveCommand(MenuDef& menu, unsigned id);
// Removes the item that follows command `id` in the same menu.
bool RemoveItemAfter(MenuDef& menu, unsigned id);
// Inserts at `position` of the top level (clamped to the end).
void InsertItem(MenuDef& menu, std::size_t position, MenuItem item);
// Index of the first top-level item whose text equals `text` (case and "&"
// as written); none when absent. Texts are compared on their first 255 bytes.
std::optional<std::size_t> FindText(const MenuDef& menu, std::string_view text);
// Removes the top-level item with that text and a separator right before it.
bool RemoveText(MenuDef& menu, std::string_view text);
// Sets the grayed / checked mark of every item with command `id`.
int SetGrayed(MenuDef& menu, unsigned id, bool grayed);
int SetChecked(MenuDef& menu, unsigned id, bool checked);
// Every command id of the menu, depth first (separators and pop-ups skipped).
std::vector<unsigned> CommandIds(const MenuDef& menu);

// "&Открыть...\tCtrl+O" -> label "&Открыть..." and shortcut "Ctrl+O".
struct MenuText {
    std::string label;
    std::string shortcut;
};
MenuText SplitMenuText(std::string_view text);

// A key with its modifiers, as an accelerator text names it.
struct KeyChord {
    bool ctrl = false;
    bool alt = false;
    bool shift = false;
    std::string key;  // "O", "F8", "Del": letters upper-cased
    bool operator==(const KeyChord&) const = default;
};
// Reads an accelerator text the way menus write it: modifiers and the key
// joined by "+", blanks around the parts allowed ("Ctrl + O", "Ctrl+F2",
// "F8", "Ctrl+Alt+Shift+O"); modifier names in any case. Nullopt for a text
// that names no key, a modifier twice or an unknown key.
std::optional<KeyChord> ParseKeyText(std::string_view text);
// The chord written without blanks, modifiers in the order Ctrl, Alt,
// Shift: "Ctrl+O".
std::string KeyText(const KeyChord& chord);

// One key of an accelerator table: the text that names it and its command.
struct Accelerator {
    std::string keys;
    unsigned id = 0;
};
using AcceleratorTable = std::vector<Accelerator>;

// A tool bar: command ids in order, 0 for a separator.
struct ToolBarDef {
    std::string name;  // Windows-1251 title
    std::vector<unsigned> ids;
};

}  // namespace kestra::ui

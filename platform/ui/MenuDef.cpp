/*
 * Searches and edits menu descriptions as plain data, before any Qt menu is made from them, and
 * reads and writes key texts. Lookups by id go through the whole tree and match neither separators
 * nor pop-ups, while lookups by text and insertion stay on the level given. ParseKeyText and
 * KeyText are a pair: the first reads loosely written keys into a KeyChord, the second writes the
 * chord in one fixed form.
 */
#include "platform/ui/MenuDef.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace kestra::ui {
namespace {

// Texts that agree in their first 255 bytes count as the same.
constexpr std::size_t kMaxTextCompare = 255;

// Depth first in menu order, ending at the first match. Menu and Item are separate parameters so
// that one body serves both the const and the non-const FindCommand.
template <class Menu, class Item>
Item* FindIn(Menu& menu, unsigned id)
{
    for (auto& item : menu) {
        if (!item.separator && !item.IsPopup() && item.id == id) return &item;
        if (auto* found = FindIn<Menu, Item>(item.children, id)) return found;
    }
    return nullptr;
}

// Unlike FindIn it goes on after a match, since a command may stand in several menus; the result
// is the number of items changed, 0 when the id is absent.
template <class F>
int ForEachCommand(MenuDef& menu, unsigned id, F f)
{
    int n = 0;
    for (auto& item : menu) {
        if (!item.separator && !item.IsPopup() && item.id == id) {
            f(item);
            ++n;
        }
        n += ForEachCommand(item.children, id, f);
    }
    return n;
}

std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// Changes a-z alone, whatever the locale; Windows-1251 letters pass through as they are.
std::string UpperAscii(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The key names an accelerator may use besides letters, digits and F1-F24.
std::optional<std::string> NamedKey(std::string_view upper)
{
    static const std::pair<std::string_view, std::string_view> kNames[] = {
        {"DEL", "Del"},   {"DELETE", "Del"},    {"INS", "Ins"},     {"INSERT", "Ins"},
        {"ESC", "Esc"},   {"ESCAPE", "Esc"},    {"ENTER", "Enter"}, {"RETURN", "Return"},
        {"TAB", "Tab"},   {"SPACE", "Space"},   {"HOME", "Home"},   {"END", "End"},
        {"PGUP", "PgUp"}, {"PGDOWN", "PgDown"}, {"PGDN", "PgDown"}, {"BACKSPACE", "Backspace"},
    };
    for (auto [name, key] : kNames)
        if (upper == name) return std::string(key);
    return std::nullopt;
}

// Case, "&" and the key after a tab all count in the comparison.
bool SameText(std::string_view a, std::string_view b)
{
    return a.substr(0, kMaxTextCompare) == b.substr(0, kMaxTextCompare);
}

}  // namespace

MenuItem* FindCommand(MenuDef& menu, unsigned id) { return FindIn<MenuDef, MenuItem>(menu, id); }

const MenuItem* FindCommand(const MenuDef& menu, unsigned id)
{
    return FindIn<const MenuDef, const MenuItem>(menu, id);
}

int RemoveCommand(MenuDef& menu, unsigned id)
{
    int n = 0;
    for (auto& item : menu)
        n += RemoveCommand(item.children, id);
    auto end = std::remove_if(menu.begin(), menu.end(),
                              [&](const MenuItem& m) { return !m.separator && !m.IsPopup() && m.id == id; });
    // Counted before the erase, which makes the iterator invalid.
    n += static_cast<int>(menu.end() - end);
    menu.erase(end, menu.end());
    return n;
}

bool RemoveItemAfter(MenuDef& menu, unsigned id)
{
    for (std::size_t i = 0; i < menu.size(); ++i) {
        auto& item = menu[i];
        if (!item.separator && !item.IsPopup() && item.id == id) {
            // With the command last in its own menu there is nothing to remove on that level. A
            // false from a sub-menu lets the outer loop go on to the items after it.
            if (i + 1 >= menu.size()) return false;
            menu.erase(menu.begin() + static_cast<std::ptrdiff_t>(i + 1));
            return true;
        }
        if (RemoveItemAfter(item.children, id)) return true;
    }
    return false;
}

void InsertItem(MenuDef& menu, std::size_t position, MenuItem item)
{
    // A position past the end appends: 9 in a menu of 4 items becomes 4.
    position = std::min(position, menu.size());
    menu.insert(menu.begin() + static_cast<std::ptrdiff_t>(position), std::move(item));
}

std::optional<std::size_t> FindText(const MenuDef& menu, std::string_view text)
{
    for (std::size_t i = 0; i < menu.size(); ++i)
        if (!menu[i].separator && SameText(menu[i].text, text)) return i;
    return std::nullopt;
}

bool RemoveText(MenuDef& menu, std::string_view text)
{
    auto at = FindText(menu, text);
    if (!at) return false;
    std::size_t first = *at;
    // A separator directly before the item goes with it, so that none is left dangling: for an
    // item at 2 with a separator at 1, the range erased is 1 up to but not including 3.
    if (first > 0 && menu[first - 1].separator) --first;
    menu.erase(menu.begin() + static_cast<std::ptrdiff_t>(first), menu.begin() + static_cast<std::ptrdiff_t>(*at + 1));
    return true;
}

int SetGrayed(MenuDef& menu, unsigned id, bool grayed)
{
    return ForEachCommand(menu, id, [&](MenuItem& m) { m.grayed = grayed; });
}

int SetChecked(MenuDef& menu, unsigned id, bool checked)
{
    return ForEachCommand(menu, id, [&](MenuItem& m) { m.checked = checked; });
}

// Ids come in menu order, and an id used twice is listed twice.
std::vector<unsigned> CommandIds(const MenuDef& menu)
{
    std::vector<unsigned> ids;
    for (auto& item : menu) {
        if (!item.separator && !item.IsPopup()) ids.push_back(item.id);
        auto sub = CommandIds(item.children);
        ids.insert(ids.end(), sub.begin(), sub.end());
    }
    return ids;
}

MenuText SplitMenuText(std::string_view text)
{
    // Splits at the first tab; a text without one has an empty shortcut.
    auto tab = text.find('\t');
    if (tab == std::string_view::npos) return {std::string(text), {}};
    return {std::string(text.substr(0, tab)), std::string(text.substr(tab + 1))};
}

std::optional<KeyChord> ParseKeyText(std::string_view text)
{
    KeyChord chord;
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t plus = text.find('+', start);
        // At the last part plus is npos, and substr cuts the huge length down to the rest of the
        // text. At least one part is pushed even for empty text, so parts.back() below is valid.
        parts.push_back(UpperAscii(TrimBlanks(text.substr(start, plus - start))));
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }
    const std::string key = parts.back();
    parts.pop_back();
    for (const std::string& modifier : parts) {
        bool* flag = modifier == "CTRL"    ? &chord.ctrl
                     : modifier == "ALT"   ? &chord.alt
                     : modifier == "SHIFT" ? &chord.shift
                                           : nullptr;
        // An unknown or repeated modifier spoils the whole text: "Ctrl+Ctrl+A" is refused, and so
        // is "Ctrl++", whose middle part is empty.
        if (!flag || *flag) return std::nullopt;
        *flag = true;
    }
    if (key.size() == 1 && ((key[0] >= 'A' && key[0] <= 'Z') || (key[0] >= '0' && key[0] <= '9'))) {
        chord.key = key;
        return chord;
    }
    if (key.size() >= 2 && key.size() <= 3 && key[0] == 'F' &&
        key.find_first_not_of("0123456789", 1) == std::string::npos) {
        // At most two digits get here, so stoi can't fail or overflow. "F5" and "F24" pass; "F25"
        // and "F05" don't.
        const int number = std::stoi(key.substr(1));
        if (number < 1 || number > 24 || key[1] == '0') return std::nullopt;
        chord.key = key;
        return chord;
    }
    if (auto named = NamedKey(key)) {
        chord.key = *named;
        return chord;
    }
    return std::nullopt;
}

// The modifiers come in a fixed order however they were typed: "shift + ctrl + a" is parsed and
// written back as "Ctrl+Shift+A".
std::string KeyText(const KeyChord& chord)
{
    std::string text;
    if (chord.ctrl) text += "Ctrl+";
    if (chord.alt) text += "Alt+";
    if (chord.shift) text += "Shift+";
    return text + chord.key;
}

}  // namespace kestra::ui

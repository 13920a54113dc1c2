#include "platform/ui/MenuDef.h"

#include <algorithm>

namespace kestra::ui {
namespace {

constexpr std::size_t kMaxTextCompare = 255;

template <class Menu, class Item>
Item* FindIn(Menu& menu, unsigned id)
{
    for (auto& item : menu) {
        if (!item.separator && !item.IsPopup() && item.id == id) return &item;
        if (auto* found = FindIn<Menu, Item>(item.children, id)) return found;
    }
    return nullptr;
}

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
    n += static_cast<int>(menu.end() - end);
    menu.erase(end, menu.end());
    return n;
}

bool RemoveItemAfter(MenuDef& menu, unsigned id)
{
    for (std::size_t i = 0; i < menu.size(); ++i) {
        auto& item = menu[i];
        if (!item.separator && !item.IsPopup() && item.id == id) {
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
    auto tab = text.find('\t');
    if (tab == std::string_view::npos) return {std::string(text), {}};
    return {std::string(text.substr(0, tab)), std::string(text.substr(tab + 1))};
}

}  // namespace kestra::ui

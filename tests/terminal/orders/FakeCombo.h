// The stand-in for an order form's list that the tests of the lists' rules
// and of the form presenters use.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "terminal/orders/OrderCombos.h"

namespace kestra::orders::test {

// A list as the form's real list behaves (the contract test of the lists
// holds the two to the same cases): filled, it holds no choice until one is
// chosen; a position it does not have chooses nothing.
class FakeCombo : public IOrderCombo {
public:
    std::vector<std::pair<std::string, int>> items;
    std::vector<std::string> keys;
    int selection = -1;
    bool enabled = true, shown = true;
    // What is typed into a list that takes typing; cleared with the list.
    std::string typed;
    using IOrderCombo::AddItem;
    void Clear() override
    {
        items.clear();
        keys.clear();
        selection = -1;
        typed.clear();
    }
    int AddItem(const std::string& text, int data, const std::string& key) override
    {
        items.emplace_back(text, data);
        keys.push_back(key);
        return static_cast<int>(items.size()) - 1;
    }
    int Count() const override { return static_cast<int>(items.size()); }
    int ItemData(int index) const override { return items.at(index).second; }
    std::string ItemKey(int index) const override { return keys.at(index); }
    std::string ItemText(int index) const override { return items.at(index).first; }
    int Selection() const override { return selection; }
    void Select(int index) override { selection = index >= 0 && index < Count() ? index : -1; }
    void Enable(bool on) override { enabled = on; }
    void Show(bool on) override { shown = on; }
    bool IsShown() const override { return shown; }
};

}  // namespace kestra::orders::test

// A form of numbered controls kept in maps, and an order window that records
// what it is asked to send, for the presenters of the order forms.
#pragma once
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "tests/terminal/orders/FakeCombo.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms::test {

using orders::COrderData;

// Every board takes every order kind.
class AllBoardsServices : public orders::test::FakeOrderServices {
public:
    int BoardMarketFlags(std::string_view) const override { return 0xffff; }
};

using orders::test::FakeCombo;

class FakeView : public IOrderFormView, public orders::IOrderText {
public:
    std::map<int, std::string> texts;
    std::map<int, bool> checks;
    std::set<int> disabled, hidden, readOnly;
    std::map<int, FakeCombo> combos;
    std::vector<unsigned> posted;
    int focus = 0;
    // The control the form put the keyboard focus on.
    int focusSet = 0;

    // The lists that take typing, as a form makes some of its lists.
    std::set<int> typedLists;

    // A list shows its chosen entry; one that takes typing, with none
    // chosen, the text typed into it; another shows nothing.
    std::string Text(int id) const override
    {
        auto c = combos.find(id);
        if (c != combos.end() && c->second.selection >= 0)
            return c->second.items[static_cast<std::size_t>(c->second.selection)].first;
        if (c != combos.end()) return typedLists.count(id) != 0 ? c->second.typed : std::string();
        auto it = texts.find(id);
        return it == texts.end() ? std::string() : it->second;
    }
    // A list that takes no typing shows no text written to it; one that
    // takes typing shows it until it is filled again. An edit or a picker
    // shows none of a text it does not hold whole, as the form's own do.
    void SetText(int id, const std::string& text) override
    {
        if (typedLists.count(id) != 0)
            combos[id].typed = text;
        else if (combos.count(id) == 0)
            texts[id] = Holds(id, text) ? text : std::string();
    }
    // The edits with a length (`limits`, as the form gives its edits), the
    // date pickers ("YYYYMMDD") and time pickers ("HHMMSS"); a control
    // without a limit holds any text.
    std::map<int, int> limits;
    std::set<int> dates, times;
    bool Holds(int id, const std::string& text) const override
    {
        if (const auto limit = limits.find(id); limit != limits.end())
            return text.size() <= static_cast<std::size_t>(limit->second);
        if (dates.count(id) != 0) return text.empty() || orders::IsDateText(text);
        if (times.count(id) != 0) return text.empty() || orders::IsTimeText(text);
        return true;
    }
    int TextLimit(int id) const override
    {
        const auto limit = limits.find(id);
        return limit != limits.end() ? limit->second : 0;
    }
    bool Checked(int id) const override
    {
        auto it = checks.find(id);
        return it != checks.end() && it->second;
    }
    void SetChecked(int id, bool on) override { checks[id] = on; }
    void Enable(int id, bool on) override { on ? (void)disabled.erase(id) : (void)disabled.insert(id); }
    bool IsEnabled(int id) const override { return disabled.count(id) == 0; }
    void Show(int id, bool on) override { on ? (void)hidden.erase(id) : (void)hidden.insert(id); }
    bool IsVisible(int id) const override { return hidden.count(id) == 0; }
    void SetReadOnly(int id, bool on) override { on ? (void)readOnly.insert(id) : (void)readOnly.erase(id); }
    bool IsReadOnly(int id) const override { return readOnly.count(id) != 0; }
    int Focused() const override { return focus; }
    void SetFocus(int id) override { focusSet = id; }
    void MoveButton(int, int, int) override {}
    orders::IOrderCombo& Combo(int id) override { return combos[id]; }
    orders::IOrderText& ClientCodeEdit() override { return *this; }
    void SetText(const std::string& text) override { SetText(ids::kClientCode, text); }
    void Show(bool on) override { Show(ids::kClientCode, on); }
    void PostToSelf(unsigned id) override { posted.push_back(id); }
    void SetNotation(int id, const orders::NumberNotation& notation) override { notations[id] = notation; }
    void ShowProblem(const std::string& text) override { problem = text; }
    FormEntries Entries(const std::vector<int>& except) const override
    {
        FormEntries entries{texts, checks, {}};
        // A list without entries of its own (the form's template fills it) is no list here.
        for (const auto& [id, combo] : combos) {
            if (std::find(except.begin(), except.end(), id) != except.end()) continue;
            if (!combo.items.empty())
                entries.lists[id] = combo.selection >= 0 && combo.selection < combo.Count()
                                        ? combo.items[static_cast<std::size_t>(combo.selection)].first
                                        : std::string();
            // A list that takes typing: the text typed, which may name no entry.
            if (typedLists.count(id) != 0) entries.texts[id] = Text(id);
        }
        return entries;
    }
    void RestoreEntries(const FormEntries& entries) override
    {
        for (const auto& [id, text] : entries.texts)
            if (typedLists.count(id) == 0) texts[id] = text;
        for (const auto& [id, on] : entries.checks)
            checks[id] = on;
        for (const auto& [id, text] : entries.lists) {
            FakeCombo& combo = combos[id];
            const auto at = std::find_if(combo.items.begin(), combo.items.end(),
                                         [&](const auto& item) { return item.first == text; });
            if (at != combo.items.end())
                combo.selection = static_cast<int>(at - combo.items.begin());
            else if (text.empty())
                combo.selection = -1;
        }
        for (int id : typedLists)
            if (auto typed = entries.texts.find(id); typed != entries.texts.end()) combos[id].typed = typed->second;
    }
    std::map<int, orders::NumberNotation> notations;
    std::string problem;

    // The user types into an edit that has the focus (no more than it holds).
    void Type(OrderFormPresenter& form, int id, const std::string& text)
    {
        focus = id;
        if (typedLists.count(id) != 0)
            combos[id].typed = text;
        else
            texts[id] = text.substr(0, TextLimit(id) > 0 ? static_cast<std::size_t>(TextLimit(id)) : text.size());
        form.OnUserText(id);
        focus = 0;
    }
    // The user tabs or clicks into a control: as the form's own controls,
    // nothing changes (a picker that shows none shows none still) and the
    // form is told nothing.
    void Enter(int id) { focus = id; }
    // The user picks a date or time in a picker (a day of its calendar, a
    // step of its arrows): it shows the value, and the form is told, as the
    // form's own pickers tell it, the value it showed before too.
    void PickDate(OrderFormPresenter& form, int id, const std::string& value)
    {
        texts[id] = value;
        form.OnUserText(id);
    }
    // The user picks an entry of a list.
    void Pick(OrderFormPresenter& form, int id, int index)
    {
        combos[id].selection = index;
        form.OnUserCommand(id);
    }
    // The user checks or clears a box, or clicks one radio of a pair.
    void Click(OrderFormPresenter& form, int id, bool on = true, int other = 0)
    {
        checks[id] = on;
        if (other) checks[other] = !on;
        form.OnCommand(id);
    }
    std::vector<std::string> Items(int id) const
    {
        std::vector<std::string> out;
        auto it = combos.find(id);
        if (it != combos.end())
            for (const auto& item : it->second.items)
                out.push_back(item.first);
        return out;
    }
};

class FakeHost : public IOrderFormHost,
                 public orders::OrderSendServices,
                 public orders::IOrderConfirmation,
                 public orders::IRiskConfirmation,
                 public orders::IOrderWindowCommands {
public:
    COrderData* order = nullptr;
    std::vector<std::vector<std::string>> sent;
    std::vector<std::string> pocket, messages;
    std::vector<std::pair<unsigned, unsigned>> commands;
    int closes = 0;
    int cancels = 0;                  // Esc closed the window
    int hidden = 0;                   // hidden for the send of a validated order
    std::vector<std::string> opened;  // addresses the form asked to open
    bool loggedIn = true;

    COrderData* Order() override { return order; }
    orders::OrderSendServices& SendServices() override { return *this; }
    orders::IOrderWindowCommands& WindowCommands() override { return *this; }
    void HideWindow() override { ++hidden; }
    void CloseAfterSend() override { ++closes; }
    void Close() override { ++cancels; }
    std::string tariffsLink;
    std::string TariffsLink() const override { return tariffsLink; }
    bool OpenAddress(const std::string& address) override
    {
        opened.push_back(address);
        return true;
    }
    bool IsLoggedIn() const override { return loggedIn; }
    bool DelayedOrders() const override { return false; }
    bool submitFlag = false;
    bool SubmitFlag() const override { return submitFlag; }
    bool AutoCloseOrder() const override { return true; }
    const orders::RiskCheck* Risk() const override { return nullptr; }
    orders::IOrderConfirmation& Confirmation() override { return *this; }
    orders::IRiskConfirmation& RiskConfirmation() override { return *this; }
    std::uint64_t Connection() const override { return 1; }
    orders::CommandsSent SendOrderCommands(std::vector<std::vector<std::string>> commands, std::uint64_t) override
    {
        for (std::vector<std::string>& args : commands)
            sent.push_back(std::move(args));
        return orders::CommandsSent::Sent;
    }
    bool SendingHeld() const override { return false; }
    std::string SigningTold() override { return {}; }
    void ShowSigningFailure(const std::string& text) override { messages.push_back(text); }
    void ShowInformation(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { messages.push_back(text); }
    void AppendToPocket(const std::string& text) override { pocket.push_back(text); }
    orders::ConfirmAnswer Confirm(COrderData&, const orders::TransactionBuild&, bool, bool) override
    {
        return orders::ConfirmAnswer::Ok;
    }
    bool ConfirmRisks(const std::string&, const std::string&, const orders::RiskAnswer&) override { return true; }
    void PostCommand(unsigned id, unsigned argument) override { commands.emplace_back(id, argument); }
};

}  // namespace kestra::orderforms::test

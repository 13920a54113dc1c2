#include "terminal/orderforms/presenters/OrderFormPresenter.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/FieldCaptions.h"
#include "terminal/orders/KindForces.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"

namespace kestra::orderforms {

using orders::COrderData;
using orders::SendResult;

namespace {

// The edit "Ссылка" (a deal's match reference), of one number in every form that has it.
constexpr int kMatchReference = 1331;

}  // namespace

void OrderFormPresenter::InitialUpdate()
{
    const FormTraits traits = Traits();
    // The kind the window opened the form for is one it is made for.
    if (Order()) m_formKind = Order()->GetKind();
    {
        // The form's lists are filled from one answer, as a refill's are.
        std::optional<tables::ReferenceReading> reading;
        if (Order()) reading.emplace(Order()->Services().HoldReferenceSets(true));
        LoadFromOrder();
        TakeGoneFromOrder();
        NoteUntouched();
    }
    m_view.SetFocus(traits.initialFocus);
    // The link keeps its caption and is there only with an address to open.
    m_view.Show(ids::kTariffs, !m_host.TariffsLink().empty());
    if (traits.sendsMarkedAtOnce && Order() && Order()->HasValidatedMark()) Send();
}

namespace {

std::string HeldForKind(std::string_view param, int kind) { return std::string(param) + "@" + std::to_string(kind); }

}  // namespace

void OrderFormPresenter::HoldForThisKind(std::string_view param, std::string value)
{
    if (COrderData* order = Order()) order->HoldForTheWayBack(HeldForKind(param, order->GetKind()), std::move(value));
}

std::optional<std::string> OrderFormPresenter::TakeHeldForThisKind(std::string_view param)
{
    COrderData* order = Order();
    return order ? order->TakeHeldForTheWayBack(HeldForKind(param, order->GetKind())) : std::nullopt;
}

void OrderFormPresenter::Destroy()
{
    // Every form hands on what it holds as it leaves the window: a change of
    // kind keeps the values typed, for the next kind's form and the way back.
    if (Order()) SaveForm();
}

orders::COrderData* OrderFormPresenter::PrepareTestOrders()
{
    COrderData* order = Order();
    if (!order || !Traits().testOrders) return nullptr;
    // The test orders are the form's order as the form sends it: a choice
    // that is gone, or a value a control could not take, is no order's, and
    // the generator does not open on it; the trader reads why, as ВВОД says.
    if (HeldBack()) {
        const std::string held = GoneChoicesText();
        orders::RefuseToSend(*order, m_host.SendServices(), held.substr(0, held.find('\n')));
        return nullptr;
    }
    SaveForm();
    // Each of its sends looks the form's choices up again, as ВВОД's does.
    order->SetChosenRows(ChosenRows());
    if (order->GetParamValue("Volume").empty()) order->SetValue("Volume", "1");
    return order;
}

void OrderFormPresenter::OnCommand(int id)
{
    switch (id) {
    case ids::kAction:
        if (Order()) orders::OnActionSelected(*Order(), m_view.Combo(ids::kAction));
        OnActionChanged();
        UpdateControls();
        break;
    case ids::kKind: OnKindChanged(); break;
    case ids::kSend: Send(); break;
    case ids::kWithdraw: Withdraw(); break;
    case ids::kPocket: Pocket(); break;
    case ids::kTariffs:
        if (const std::string link = m_host.TariffsLink(); !link.empty()) m_host.OpenAddress(link);
        break;
    case ids::kCancelCommand:
        if (Traits().closesOnCancel) m_host.Close();
        break;
    default: break;
    }
}

void OrderFormPresenter::OnActionChanged()
{
    COrderData* order = Order();
    if (!order) return;
    int action = order->GetAction();
    m_view.Show(ids::kNumber, action != 0);
    m_view.Show(ids::kWithdraw, order->HasValidatedMark() || (action >= 1 && action <= 3));
    if (!order->HasValidatedMark())
        m_view.SetText(ids::kSend, action == orders::kActionWithdraw ? W("СНЯТЬ") : W("ВВОД"));
    m_view.Enable(ids::kKind, action == 0);
}

void OrderFormPresenter::OnKindChanged()
{
    COrderData* order = Order();
    if (!order) return;
    orders::IOrderCombo& combo = m_view.Combo(ids::kKind);
    int sel = combo.Selection();
    if (sel < 0) return;
    int kind = combo.ItemData(sel);
    if (kind == order->GetKind()) return;
    if (TakesInPlace(kind)) {
        // The kind's lists are filled from one answer.
        const tables::ReferenceReading reading = order->Services().HoldReferenceSets(true);
        // The choices made stay the trader's: one the new kind's list does
        // not offer is none, named as the entry the list showed, never that
        // list's first entry.
        std::vector<std::string> kept;
        std::map<std::string, std::string> shown;
        for (const RowList& list : RowLists()) {
            const orders::IOrderCombo& combo = m_view.Combo(list.id);
            if (list.param.empty() || orders::ChosenKey(combo).empty()) continue;
            kept.push_back(list.param);
            shown[list.param] = combo.ItemText(combo.Selection());
        }
        // What the trader gave at the kind before is the order's, whatever
        // the new kind shows in its place, for the way back.
        SaveForm();
        order->SetKind(kind);
        order->NameAsItsKindDoes();
        order->KeepChoices(kept);
        ApplyKindLayout(true);
        order->KeepChoices({});
        for (const auto& [param, text] : shown)
            if (const std::string* entry = order->GoneEntry(param); entry && *entry != text)
                order->SetNothingChosen(param, text, order->GoneKey(param));
        UpdateControls();
        TakeGoneFromOrder();
        NoteUntouched();
        return;
    }
    orders::OnKindSelected(*order, combo, m_host.WindowCommands());
}

bool OrderFormPresenter::TakesInPlace(int kind) const
{
    if (!ServesInPlace(kind) || !Order()) return false;
    // A kind of the form's own family it shows as its own; a kind of
    // another family only when the form shows every field the kind's text
    // can carry: otherwise the kind's own form serves it, and the value this
    // form has no control for waits in the order for the way back.
    if (m_formKind < 0) return true;
    const std::string own = orders::OrderFormClassForKind(m_formKind, Order()->Services());
    return orders::OrderFormClassForKind(kind, Order()->Services()) == own ||
           orders::KindFieldsWithin(kind, m_formKind);
}

SendResult OrderFormPresenter::SendSaved()
{
    COrderData* order = Order();
    if (!order) return SendResult::Failed;
    order->SetChosenRows(ChosenRows());
    return orders::SendOrder(*order, m_host.SendServices(), true);
}

SendResult OrderFormPresenter::Send()
{
    COrderData* order = Order();
    if (!order) return SendResult::Failed;
    // A choice that is gone goes nowhere, whatever asks for the send (a code
    // list's choice among them, which no reference row stands for), nor does
    // a value a control could not take; a withdrawal names its order by
    // number and goes.
    if (order->GetAction() != orders::kActionWithdraw && HeldBack()) {
        const std::string held = GoneChoicesText();
        return orders::RefuseToSend(*order, m_host.SendServices(), held.substr(0, held.find('\n')));
    }
    SaveForm();
    const bool validated = Traits().hidesForMarked && order->HasValidatedMark();
    if (validated) m_host.HideWindow();
    const int action = order->GetAction();
    SendResult result = SendSaved();
    // A change sent as a withdrawal and an entry whose entry did not go is
    // that entry now: the form shows it, with buttons that say so.
    if (result != SendResult::Sent && Order() && Order()->GetAction() != action &&
        Order()->GetAction() == orders::kActionEnter) {
        orders::FillActionCombo(*Order(), m_view.Combo(ids::kAction));
        OnActionChanged();
        UpdateControls();
    }
    if (result == SendResult::Sent) {
        LoadFromOrder();
        TakeGoneFromOrder();
        NoteUntouched();
        m_host.CloseAfterSend();
    } else if (validated) {
        m_host.CloseAfterSend();
    }
    return result;
}

SendResult OrderFormPresenter::Withdraw()
{
    COrderData* order = Order();
    if (!order) return SendResult::Failed;
    int before = order->GetAction();
    order->SetAction(orders::kActionWithdraw);
    if (order->HasValidatedMark()) order->SetConfirmMark(true);
    SendResult result = Send();
    // Send saves the form, which keeps the action the order holds.
    if (result != SendResult::Sent && Order()) Order()->SetAction(before);
    return result;
}

SendResult OrderFormPresenter::WithdrawKeepingRefused()
{
    COrderData* order = Order();
    if (!order) return SendResult::Failed;
    const int before = order->GetAction();
    order->SetAction(orders::kActionWithdraw);
    const SendResult result = Send();
    if (result == SendResult::Sent || !Order()) return result;
    if (result == SendResult::Cancelled) {
        // The question was cancelled: nothing was sent, and the order is
        // what the form shows, with buttons that do what they say.
        Order()->SetAction(before);
        return result;
    }
    // A withdrawal that could not go out stays one, and the form says so at
    // once: the action list reads "Снятие" and the default button "СНЯТЬ".
    orders::FillActionCombo(*Order(), m_view.Combo(ids::kAction));
    OnActionChanged();
    UpdateControls();
    return result;
}

bool OrderFormPresenter::Pocket()
{
    // A choice that is gone goes nowhere, the pocket included.
    if (!Order() || !GoneChoicesText().empty()) return false;
    SaveForm();
    return orders::PutToPocket(*Order(), m_host.SendServices());
}

std::vector<RowList> OrderFormPresenter::RowLists() const
{
    const int kind = Order() ? Order()->GetKind() : 0;
    const orders::ClientListTable clients = orders::ClientListOf(kind);
    return {
        {ids::kSecurity, std::string(orders::SecurityListSet(kind)), {}, W("Инструмент"), "SecurityKey"},
        {ids::kClient, std::string(clients.set), std::string(clients.idColumn), W("Клиент"), "Account"},
        {ids::kFirmAccount, std::string(clients.set), std::string(clients.accountColumn), W("Счет"), "FirmAccount"}};
}

std::vector<orders::ChosenRowRef> OrderFormPresenter::ChosenRows() const
{
    std::vector<orders::ChosenRowRef> chosen;
    for (const RowList& list : RowLists()) {
        const orders::IOrderCombo& combo = m_view.Combo(list.id);
        if (!combo.IsShown()) continue;
        if (const GoneChoice* gone = FindGone(list.id)) {
            chosen.push_back({list.set, list.column, gone->key, list.caption, gone->shown});
            continue;
        }
        const int sel = combo.Selection();
        const std::string key = orders::ChosenKey(combo);
        if (!key.empty()) chosen.push_back({list.set, list.column, key, list.caption, combo.ItemText(sel)});
    }
    return chosen;
}

void OrderFormPresenter::OnUserCommand(int id)
{
    // The command acts on the lists of the newest reference load: a refill
    // that waits runs first. A send button that a choice gone since holds
    // off does nothing; the form names why.
    if (id != static_cast<int>(ids::kCancelCommand) && BringToNewestLoad(id)) {
        const std::vector<int> buttons = SendButtons();
        if (std::find(buttons.begin(), buttons.end(), id) != buttons.end() && !m_view.IsEnabled(id)) return;
    }
    // His click or choice in the controls of a flag not taken gives it.
    if (m_untaken.Release(id)) m_guard.Apply();
    // His choice in a list: no value held for the way back stands for it.
    if (COrderData* order = Order()) {
        std::vector<RowList> lists = RowLists();
        for (RowList& list : CodeLists())
            lists.push_back(std::move(list));
        for (const RowList& list : lists)
            if (list.id == id && !list.param.empty()) order->DropHeldForTheWayBack(list.param);
    }
    const bool gone = !m_gone.empty();
    OnCommand(id);
    if (!gone) return;
    ForgetChosenAgain();
    m_guard.Apply();
}

bool OrderFormPresenter::BringToNewestLoad(int id)
{
    COrderData* order = Order();
    if (!order) return false;
    // The kind or action the trader chose, which a refill shows again as the
    // order holds it; a list's entry chosen is held by its key by the refill.
    std::optional<int> chosen;
    if (id == ids::kKind || id == ids::kAction) {
        const orders::IOrderCombo& combo = m_view.Combo(id);
        if (const int sel = combo.Selection(); sel >= 0 && sel < combo.Count()) chosen = combo.ItemData(sel);
    }
    const unsigned refills = m_refills;
    order->Services().RefillBeforeCommand();
    if (m_refills == refills) return false;
    if (chosen) {
        orders::IOrderCombo& combo = m_view.Combo(id);
        for (int i = 0; i < combo.Count(); ++i)
            if (combo.ItemData(i) == *chosen) combo.Select(i);
    }
    return true;
}

void OrderFormPresenter::RefillLists()
{
    // A form whose lists hold codes, not rows, has nothing to refill.
    if (!Order() || RowLists().empty()) return;
    ++m_refills;
    COrderData& order = *Order();
    // The lists are refilled from one answer: no reload clears the tables
    // while they are read.
    const orders::ReferenceAnswer answer(order.Services());
    // The choices as the lists hold them now, by key; a choice gone at an
    // earlier refill and not made again stays gone. A hidden list (a firm's
    // staff member types the client) still decides what the lists after it
    // hold, so its choice is kept too, but it is never named.
    const std::vector<RowList> lists = RowLists();
    std::vector<int> listIds;
    m_held.clear();
    for (const RowList& list : lists) {
        listIds.push_back(list.id);
        const orders::IOrderCombo& combo = m_view.Combo(list.id);
        // An entry the trader has just chosen in a list whose choice was gone
        // (the refill runs before that choice acts) is the choice held.
        const std::string key = orders::ChosenKey(combo);
        if (const GoneChoice* gone = FindGone(list.id); gone && key.empty()) {
            m_held.push_back({*gone, true, true});
            continue;
        }
        if (key.empty()) continue;
        m_held.push_back({{list, key, combo.ItemText(combo.Selection())},
                          combo.IsShown(),
                          answer.Row(list.set, list.column, key) == orders::RowState::Gone});
    }
    // What the trader entered stays as it was: the reload shows the order,
    // which cannot hold everything a form can (a side not chosen yet, a
    // value that does not fit, a value refused with a choice that is gone).
    // The action and the kind are the order's, and the form's mode (its
    // buttons, their captions, what is shown) follows them: the reload shows
    // them as the order holds them, and nothing puts back a list's text alone.
    std::vector<int> kept = listIds;
    kept.insert(kept.end(), {ids::kAction, ids::kKind});
    const FormEntries entries = m_view.Entries(kept);
    m_refilling = true;
    ReloadLists();
    m_gone.clear();
    // A client the trader has just chosen in a list that was open through
    // the reload brings the client's own trade accounts: the account held
    // was the client's before, not gone.
    bool clientChosenAnew = false;
    for (const Held& h : m_held) {
        orders::IOrderCombo& combo = m_view.Combo(h.choice.list.id);
        const int at = orders::FindItemByKey(combo, h.choice.key);
        if (at >= 0 && combo.Selection() != at) {
            combo.Select(at);
            OnCommand(h.choice.list.id);
            if (h.choice.list.id == ids::kClient) clientChosenAnew = true;
        }
        if (at >= 0 && !h.choice.list.param.empty()) {
            // A row back in its table is the choice again.
            order.ChoiceMade(h.choice.list.param);
        } else if (at < 0 && h.choice.list.id == ids::kFirmAccount && clientChosenAnew && !h.gone) {
            continue;
        } else if (at < 0 && h.shown) {
            combo.Select(-1);
            GoneChoice gone = h.choice;
            // Looked up when it was held, in this one answer.
            gone.state = h.gone ? orders::RowState::Gone : orders::RowState::There;
            m_gone.push_back(gone);
            const std::string& param = h.choice.list.param;
            if (!param.empty() && !order.NothingChosen(param))
                order.SetNothingChosen(param, h.choice.shown, h.choice.key);
        }
    }
    m_held.clear();
    m_refilling = false;
    m_view.RestoreEntries(entries);
    // What the form computed from an instrument's figures (a lot, a sum,
    // pieces) follows the figures reloaded, from the values put back.
    if (!FindGone(ids::kSecurity)) DeriveAgain();
    UpdateControls();
    // A choice the order held whose list held none (the fill found its row
    // gone) is named too.
    TakeGoneFromOrder();
    // What the refill put back, and a choice the trader made in a list as it
    // ran, are his: the order holds them before the form's own are noted.
    m_savingAside = true;
    SaveForm();
    m_savingAside = false;
    NoteUntouched();
}

void OrderFormPresenter::RunTypedAgain(const std::map<int, std::function<void()>>& byEdit,
                                       const std::function<void()>& none) const
{
    const auto typed = byEdit.find(m_typed);
    const std::function<void()>& handler = typed != byEdit.end() ? typed->second : none;
    if (handler) handler();
}

void OrderFormPresenter::ForgetGoneChoices()
{
    COrderData* order = Order();
    if (!order) return;
    for (const Held& h : m_held)
        if (h.gone && h.shown && !h.choice.list.param.empty())
            order->SetNothingChosen(h.choice.list.param, h.choice.shown, h.choice.key);
}

void OrderFormPresenter::TakeGoneFromOrder()
{
    const COrderData* order = Order();
    if (!order) return;
    const orders::ReferenceAnswer answer(order->Services());
    // A list that holds a choice again (its code back) names nothing.
    ForgetChosenAgain();
    std::vector<RowList> lists = RowLists();
    const std::size_t rowLists = lists.size();
    for (RowList& list : CodeLists())
        lists.push_back(std::move(list));
    for (std::size_t i = 0; i < lists.size(); ++i) {
        const RowList& list = lists[i];
        if (list.param.empty() || FindGone(list.id)) continue;
        const std::string* shown = order->GoneEntry(list.param);
        const orders::IOrderCombo& combo = m_view.Combo(list.id);
        if (!shown || !combo.IsShown() || combo.Selection() >= 0) continue;
        const std::string key = order->GoneKey(list.param);
        // A code is gone with its list's entry; a row may be there still,
        // only not for the order's kind: in the list of another market (an
        // instrument, a client or a trade account that a change of kind
        // keeps for the way back), which is no row gone.
        orders::RowState state = i < rowLists ? answer.Row(list.set, list.column, key) : orders::RowState::Gone;
        if (state == orders::RowState::Gone) state = orders::RowOfAnyMarket(answer, list.param, key);
        m_gone.push_back({list, key, *shown, state});
    }
    m_guard.Apply();
}

void OrderFormPresenter::SettleCode(int id, std::string_view param, const std::string& code)
{
    COrderData& order = *Order();
    orders::IOrderCombo& combo = m_view.Combo(id);
    const bool held = order.NothingChosen(param);
    const std::string key = held ? order.GoneKey(param) : code;
    if (const int at = orders::FindItemByKey(combo, key); at >= 0) {
        combo.Select(at);
        // A code back in its list is the choice again.
        if (held) order.ChoiceMade(param);
        return;
    }
    combo.Select(-1);
    if (held) return;
    if (key.empty() && orders::TakesFirstEntry(order, param)) {
        orders::SettleKey(combo, {});
        return;
    }
    order.SetNothingChosen(param, key, key);
}

void OrderFormPresenter::SettleStoredCode(int id, std::string_view param)
{
    const COrderData& order = *Order();
    const std::string code = TrimRight(order.GetParamValue(param));
    if (!code.empty() || order.NothingChosen(param)) SettleCode(id, param, code);
}

const OrderFormPresenter::GoneChoice* OrderFormPresenter::FindGone(int id) const
{
    for (const GoneChoice& gone : m_gone)
        if (gone.list.id == id) return &gone;
    return nullptr;
}

void OrderFormPresenter::ForgetChosenAgain()
{
    std::erase_if(m_gone, [this](const GoneChoice& gone) {
        if (m_view.Combo(gone.list.id).Selection() < 0) return false;
        if (COrderData* order = Order(); order && !gone.list.param.empty()) order->ChoiceMade(gone.list.param);
        return true;
    });
}

std::string OrderFormPresenter::GoneText(const GoneChoice& gone)
{
    if (gone.key.empty()) return orders::NotFoundText(gone.list.caption, gone.shown);
    if (gone.state == orders::RowState::There) return orders::NotOfferedText(gone.list.caption, gone.shown);
    return orders::RowRefusal(gone.state, gone.list.caption, gone.shown);
}

std::string OrderFormPresenter::GoneChoicesText() const
{
    std::string text;
    for (const GoneChoice& gone : m_gone) {
        if (!text.empty()) text += "\n";
        text += GoneText(gone);
    }
    for (int id : ShownUntaken()) {
        if (!text.empty()) text += "\n";
        text += m_untaken.Named(id, ControlCaption(id));
    }
    const int kind = Order() ? Order()->GetKind() : 0;
    // A flag is named as the transaction's build reads it.
    for (const UntakenValues::Shared& flag : ShownHeldFlags()) {
        if (!text.empty()) text += "\n";
        text += orders::CarriedValueRefusal(kind, flag.name, flag.value);
    }
    return text;
}

std::vector<UntakenValues::Shared> OrderFormPresenter::ShownHeldFlags() const
{
    std::vector<UntakenValues::Shared> shown = m_untaken.SharedValues();
    const int kind = Order() ? Order()->GetKind() : 0;
    // A flag the kind neither writes nor reads (a stop condition on a plain
    // order) holds nothing: it is kept whole for a kind that writes it.
    std::erase_if(shown, [this, kind](const UntakenValues::Shared& flag) {
        return !orders::KindCarries(kind, flag.name) ||
               std::none_of(flag.ids.begin(), flag.ids.end(), [this](int id) { return m_view.IsVisible(id); });
    });
    return shown;
}

void OrderFormPresenter::SaveForm()
{
    std::optional<COrderData> before;
    if (const COrderData* order = Order(); order && !m_noting) before.emplace(*order);
    SaveToOrder();
    // What the form could not take goes back whole, never what its controls
    // show in its place.
    if (COrderData* order = Order())
        for (const UntakenValues::Shared& flag : m_untaken.SharedValues())
            order->SetValue(flag.name, flag.value);
    if (before && Order()) KeepWhatWasGiven(*before);
}

void OrderFormPresenter::ShowOrder()
{
    LoadFromOrder();
    NoteUntouched();
}

void OrderFormPresenter::DisableWhatTheKindLacks()
{
    for (const ControlField& c : ControlFields())
        if (!KindTakesControl(c.id)) m_view.Enable(c.id, false);
}

void OrderFormPresenter::NoteUntouched()
{
    COrderData* order = Order();
    if (!order) return;
    // The form has just shown the order for its kind: what the kind's text
    // does not carry is offered by no control, however the form came to it.
    DisableWhatTheKindLacks();
    // A trial save, put back at once: the order is left as it was.
    const COrderData saved(*order);
    m_noting = true;
    SaveForm();
    m_noting = false;
    m_untouched.clear();
    for (const auto& [name, item] : order->Params())
        m_untouched.emplace(name, item.value);
    order->RestoreFrom(saved);
    // What the order holds as given for this kind is what the form shows.
    m_givenNotShown.clear();
    const int kind = order->GetKind();
    const std::set<std::string> lists = ListParams();
    for (const auto& [name, item] : order->Params()) {
        if (lists.count(name)) continue;
        // A field the form writes otherwise than the order holds it, where
        // what it writes is not what goes.
        const auto shown = m_untouched.find(name);
        if (shown == m_untouched.end() || orders::SameFieldValue(kind, name, shown->second, item.value) ||
            orders::SameFieldValue(kind, name, shown->second, order->SentValue(name)))
            continue;
        if ((order->GivenFor(name) & orders::FieldKinds(kind, name) & (std::uint64_t{1} << kind)) != 0)
            m_givenNotShown.push_back(name + " \"" + shown->second + "\", where the order holds \"" + item.value +
                                      "\"");
    }
}

bool OrderFormPresenter::Given(std::string_view param) const
{
    const COrderData* order = Order();
    return order && (order->GivenFor(param) & (std::uint64_t{1} << order->GetKind())) != 0;
}

bool OrderFormPresenter::KindTakesControl(int id) const
{
    const COrderData* order = Order();
    if (!order) return true;
    for (const ControlField& c : ControlFields())
        if (c.id == id) return orders::KindCarries(order->GetKind(), c.param);
    return true;
}

std::set<std::string> OrderFormPresenter::ListParams() const
{
    std::set<std::string> params;
    for (const RowList& list : RowLists())
        if (!list.param.empty()) params.insert(list.param);
    for (const RowList& list : CodeLists())
        if (!list.param.empty()) params.insert(list.param);
    return params;
}

void OrderFormPresenter::KeepWhatWasGiven(const COrderData& before)
{
    COrderData& o = *Order();
    const int kind = o.GetKind();
    const std::uint64_t own = std::uint64_t{1} << kind;
    // A list's choice is settled by the list, as the trader left it or as
    // the choice gone or not offered is named (ChosenKey, SettleCode).
    const std::set<std::string> lists = ListParams();
    std::vector<std::string> dropped;
    for (const auto& [name, item] : o.Params()) {
        if (!orders::IsFieldOfAnyText(name) || lists.count(name)) continue;
        const std::uint64_t field = orders::FieldKinds(kind, name);
        bool forced = orders::KindForces(o, name);
        const orders::COrderDataItem* was = before.FindItem(name);
        if (!was || was->value != item.value) {
            const auto untouched = m_untouched.find(name);
            const bool changed = untouched == m_untouched.end() || untouched->second != item.value;
            // The value the kind gives where the order holds none (a stop's
            // date), shown untouched, is the kind's, not the trader's.
            if (was && !changed && orders::ForcedValue(before, name) == item.value) forced = true;
            if (!was && forced) {
                dropped.push_back(name);
                continue;
            }
            // A value the trader gave stays, for a kind whose text has the
            // field, or for the way back where this kind's text has none;
            // nor does a field the kind's text needs, shown empty, take the
            // place of one he gave for another kind's.
            const std::uint64_t given = before.GivenFor(name);
            const bool emptied = orders::EmptyValue(item.value) && orders::FieldNeedsValue(kind, name);
            if (was && (forced || (!changed && (((field == 0 || emptied) && given != 0) || (given & own) != 0)))) {
                o.PutBackValue(name, was->value);
                continue;
            }
        }
        // A value the kind's text needs that is left empty is none given.
        if (field != 0 && !forced && !(orders::EmptyValue(item.value) && orders::FieldNeedsValue(kind, name)))
            o.MarkGiven(name, field);
    }
    for (const std::string& name : dropped)
        o.DropParam(name);
}

std::optional<std::string> OrderFormPresenter::StoredFlag(std::string_view param, std::initializer_list<int> ids)
{
    COrderData* order = Order();
    const std::string value = order ? order->GetParamValue(param) : std::string();
    const bool held = m_untaken.Holds(param);
    const bool taken = orders::CarriedValueRefusal(order ? order->GetKind() : 0, param, value).empty();
    m_untaken.Give(std::string(param), ids, value, taken);
    if (held || !taken) m_guard.Apply();
    if (!taken) return std::nullopt;
    return value;
}

void OrderFormPresenter::KindGivesFlag(std::string_view param)
{
    if (m_untaken.Release(param)) m_guard.Apply();
}

std::vector<int> OrderFormPresenter::ShownUntaken() const
{
    std::vector<int> shown;
    // A figure the form shows and takes no typing into (one it computes)
    // leaves the trader nothing to give: it shows none, and holds nothing back.
    for (int id : m_untaken.Controls())
        if (m_view.IsVisible(id) && !m_view.IsReadOnly(id)) shown.push_back(id);
    return shown;
}

std::string OrderFormPresenter::ControlCaption(int id) const
{
    for (const NumberField& field : m_numbers)
        if (field.id == id) return field.caption;
    switch (id) {
    case ids::kClientCode: return W("Клиент");
    case ids::kQuantity: return W("Количество");
    case ids::kPrice: return W("Цена");
    case ids::kSum: return W("Сумма");
    case ids::kComment: return W("Примечание");
    case kMatchReference: return W("Ссылка");
    default: return {};
    }
}

void OrderFormPresenter::KeepClientCodeFor(bool takes)
{
    if (!takes) {
        if (std::string code = m_view.Text(ids::kClientCode); !code.empty()) m_clientCodeAside = std::move(code);
        m_view.SetText(ids::kClientCode, "");
        return;
    }
    if (m_clientCodeAside.empty()) return;
    if (m_view.Text(ids::kClientCode).empty()) m_view.SetText(ids::kClientCode, m_clientCodeAside);
    m_clientCodeAside.clear();
}

void OrderFormPresenter::OnUserText(int id)
{
    // What the trader types is what the control gives: the value it could
    // not take is no longer the order's.
    const bool untaken = m_untaken.Release(id);
    OnTextChanged(id);
    if (untaken) m_guard.Apply();
}

std::string OrderFormPresenter::GuardedView::Text(int id) const
{
    return m_owner.m_untaken.ValueOr(id, m_inner.Text(id));
}

void OrderFormPresenter::GuardedView::SetText(int id, const std::string& text)
{
    const bool held = m_inner.Holds(id, text);
    m_inner.SetText(id, held ? text : std::string());
    // A control showing a flag not taken (a radio given its caption) keeps it.
    const bool was = m_owner.m_untaken.HoldsOwn(id);
    m_owner.m_untaken.Give(id, text, held, m_inner.TextLimit(id));
    if (held)
        m_owner.m_opened.erase(id);
    else
        m_owner.m_opened.insert(id);
    // The send buttons and the problem line follow.
    if (was || !held) Apply();
}

void OrderFormPresenter::GuardedView::Enable(int id, bool on)
{
    const std::vector<int> buttons = m_owner.SendButtons();
    if (std::find(buttons.begin(), buttons.end(), id) == buttons.end()) {
        // A list whose choice is gone takes a choice, from its only entry too.
        const COrderData* order = m_owner.Order();
        if (m_owner.FindGone(id) && order && order->GetAction() == orders::kActionEnter)
            on = m_inner.Combo(id).Count() > 0;
        // A control whose field the kind's text does not carry gives nothing.
        if (on && !m_owner.KindTakesControl(id)) on = false;
        // A control that could not take its value takes the trader's.
        if (m_owner.m_opened.count(id) != 0 || m_owner.m_untaken.Holds(id)) on = true;
        m_inner.Enable(id, on);
        return;
    }
    m_wanted[id] = on;
    m_inner.Enable(id, on && !m_owner.HeldBack());
    // The problem line follows the button it explains.
    if (id == ids::kSend) ShowProblem(m_problem);
}

void OrderFormPresenter::GuardedView::ShowProblem(const std::string& text)
{
    m_problem = text;
    const std::string gone = m_owner.GoneChoicesText();
    m_inner.ShowProblem(gone.empty() ? text : gone);
}

void OrderFormPresenter::GuardedView::PostToSelf(unsigned id)
{
    // A refill shows the order again; what the order was opened for (a
    // withdrawal sent at once) was done when it was shown first.
    if (!m_owner.m_refilling) m_inner.PostToSelf(id);
}

void OrderFormPresenter::GuardedView::Apply()
{
    const COrderData* order = m_owner.Order();
    for (const GoneChoice& gone : m_owner.m_gone)
        if (order && order->GetAction() == orders::kActionEnter)
            m_inner.Enable(gone.list.id, m_inner.Combo(gone.list.id).Count() > 0);
    for (int id : m_owner.m_opened)
        m_inner.Enable(id, true);
    for (const UntakenValues::Shared& flag : m_owner.m_untaken.SharedValues())
        for (int id : flag.ids)
            m_inner.Enable(id, true);
    for (int id : m_owner.SendButtons()) {
        const auto wanted = m_wanted.find(id);
        const bool on = wanted != m_wanted.end() ? wanted->second : m_inner.IsEnabled(id);
        m_wanted[id] = on;
        m_inner.Enable(id, on && !m_owner.HeldBack());
    }
    ShowProblem(m_problem);
}

void SaveOrderHead(IOrderFormView& view, COrderData& order, bool firmConfirmRule)
{
    orders::OrderServices& services = order.Services();
    if (firmConfirmRule && !order.HasValidatedMark() && services.UserRole() == "FIRMA" &&
        order.GetAction() != orders::kActionWithdraw)
        order.SetConfirmMark(services.HasUserRight("only_confirmtrans"));
    const bool codeVisible = view.IsVisible(ids::kClientCode);
    if (codeVisible) order.SetValue("Account", view.Text(ids::kClientCode));
    order.BeginDisplayList(true);
    if (order.GetAction() != orders::kActionEnter) {
        order.SetParam("OrderNum", nullptr);
        order.AddDisplaySeparator();
    }
    std::string client =
        view.IsVisible(ids::kClient) && !codeVisible ? view.Text(ids::kClient) : order.GetParamValue("Account");
    std::string clientCaption = W("Клиент");
    order.SetParam("AccountName", &client, nullptr, &clientCaption);
    // The trade account goes in the text of every order that has one: the
    // confirmation names it, under its column's caption or, where the
    // order holds it from no column (a kind whose table names none), its own.
    const orders::COrderDataItem* account = order.FindItem("FirmAccount");
    if (account && account->caption.empty() && !account->value.empty()) {
        const std::string caption = orders::FieldCaption(order.GetKind(), "FirmAccount");
        order.SetParam("FirmAccount", nullptr, nullptr, &caption);
    } else {
        order.SetParam("FirmAccount", nullptr);
    }
    std::string security = view.Text(ids::kSecurity);
    std::string securityCaption = W("Инструмент");
    order.SetParam("SecurityName", &security, nullptr, &securityCaption);
}

void OrderFormPresenter::SaveCommonHead(bool firmConfirmRule)
{
    SaveOrderHead(m_view, *Order(), firmConfirmRule);
    Order()->AddDisplaySeparator();
}

bool OrderFormPresenter::OnAccountChoice(int id)
{
    if (id == ids::kClient)
        orders::FillFirmAccountCombo(*Order(), m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount), true);
    else if (id == ids::kFirmAccount)
        orders::OnFirmAccountSelected(*Order(), m_view.Combo(ids::kFirmAccount));
    else
        return false;
    UpdateControls();
    return true;
}

void OrderFormPresenter::SaveCommonTail()
{
    COrderData& order = *Order();
    order.AddDisplaySeparator();
    std::string comment = m_view.Text(ids::kComment);
    order.SetParam("BrokerRef", &comment);
    order.EndDisplayList();
}

void OrderFormPresenter::ConfirmationBecomesChange()
{
    COrderData* order = Order();
    if (!order || m_loading || order->GetAction() != orders::kActionConfirm) return;
    order->SetAction(orders::kActionChange);
    orders::FillActionCombo(*order, m_view.Combo(ids::kAction));
    OnActionChanged();
}

void OrderFormPresenter::DefineNumber(int id, const char* utf8Caption, orders::NumberNotation notation)
{
    m_view.SetNotation(id, notation);
    for (NumberField& field : m_numbers) {
        if (field.id != id) continue;
        field.notation = notation;
        field.caption = W(utf8Caption);
        return;
    }
    m_numbers.push_back({id, W(utf8Caption), notation});
}

std::optional<ExactNumber> OrderFormPresenter::NumberOf(int id) const
{
    // Digit groups are how the forms show sums; they are no part of the number.
    std::string text = m_view.Text(id);
    text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
    if (text.empty()) return ExactNumber(0);
    // An estimate ("~3") is shown, never a number given.
    if (text[0] == '~') return std::nullopt;
    const auto field =
        std::find_if(m_numbers.begin(), m_numbers.end(), [id](const NumberField& f) { return f.id == id; });
    const bool fits = field != m_numbers.end() ? orders::FitsNotation(text, field->notation) : IsNumberText(text);
    return fits ? std::optional<ExactNumber>(ExactNumber::Parse(text)) : std::nullopt;
}

bool OrderFormPresenter::NumbersTaken(std::initializer_list<int> ids) const
{
    return std::all_of(ids.begin(), ids.end(), [this](int id) { return NumberOf(id).has_value(); });
}

bool OrderFormPresenter::NumbersFit()
{
    for (const NumberField& field : m_numbers) {
        if (!m_view.IsEnabled(field.id) || !m_view.IsVisible(field.id)) continue;
        // An estimate ("~3") is shown, never sent as typed.
        std::string text = m_view.Text(field.id);
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        if ((!text.empty() && text[0] == '~') || NumberOf(field.id)) continue;
        m_view.ShowProblem(WrongNumberText(field.caption));
        return false;
    }
    m_view.ShowProblem({});
    return true;
}

bool IsNumberText(const std::string& text)
{
    return text.empty() || orders::FitsNotation(text, {std::numeric_limits<int>::max(), false, 0});
}

std::string WrongNumberText(const std::string& caption)
{
    return FormatStr(W("Недопустимое значение в поле \"%s\"").c_str(), caption.c_str());
}

std::string ActionPrefix(const COrderData& order, bool execution)
{
    switch (order.GetAction()) {
    case orders::kActionChange: return W("ИЗМЕНИТЬ №") + order.GetParamValue("OrderNum") + ": ";
    case orders::kActionExecute:
        return execution ? W("ИСПОЛНИТЬ №") + order.GetParamValue("OrderNum") + ": " : std::string();
    default: return {};
    }
}

std::string OrderFormPresenter::DescriptionPrefix() const { return ActionPrefix(*Order(), true); }

}  // namespace kestra::orderforms

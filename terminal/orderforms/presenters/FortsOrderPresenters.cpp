/*
 * Fills the order forms of the FORTS kinds from the order and writes them back: plain, exercise
 * and stop orders, address and multi-leg orders, and two command forms, money limits and mass
 * cancellation. A load puts the stored texts on the controls, rebuilds the lists from the
 * reference tables or dictionaries and settles a stored choice that may have left them. Commands
 * and text changes then recompute what is enabled, and a save writes the controls, the display
 * list and the description. The presenters keep the chosen instrument and account codes as
 * members, so these must follow every selection before a save.
 */
#include "terminal/orderforms/presenters/FortsOrderPresenters.h"

#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "platform/Cp1251.h"
#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormFields.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace f = ids::forts;

namespace {

using fields::Chosen;
using fields::Positive;

// These names serve both to fetch the tables and to tell RowLists which table stands behind a
// combo, so the two uses have to stay the same text.
constexpr std::string_view kSecurities = "forts_securities";
constexpr std::string_view kAccounts = "forts_accounts";

// A missing column reads as empty text, so a caller that must tell "no column" from "empty cell"
// checks the header first. The text is copied, so it may be used after the rows lock is released.
std::string Cell(const CTRow& row, std::string_view column)
{
    const std::string* text = row.GetTextByName(column);
    return text ? *text : std::string();
}

// The row behind the combo's selected entry, found by the entry's key.
const CTRow* ChosenRow(orders::IOrderCombo& combo, const CTRowSet& rows) { return orders::ChosenRow(combo, &rows); }

// Lists the marked FORTS instruments that are not multi-leg ones, each as
// its code, board name and short name, and selects the ISIN's entry, else
// the first. The ISIN is first brought to the code column's own form.
void FillFortsInstruments(COrderData& order, orders::IOrderCombo& combo, std::string& isin)
{
    // Cleared before the table is asked for: when there is no table the list is left empty, not
    // full of entries from an earlier load.
    combo.Clear();
    orders::OrderServices& s = order.Services();
    CTRowSet* rows = s.ReferenceSet(kSecurities);
    if (!rows) return;
    // Instruments of this dictionary are skipped below; the multi-leg form lists them from the
    // dictionary itself. Without the dictionary nothing is skipped.
    const CEnumData* legs = s.Enumeration("FutMultiLeg");
    const orders::ReferenceAnswer answer(s);
    std::lock_guard lock(rows->GetRowsLock());
    const CTHeader& header = rows->GetHeader();
    if (const int code = header.FindColumn("etc_seccode"); code >= 0 && !isin.empty())
        header.GetColumn(code)->FormatValue(isin, true, 0);
    // The row's own key, which the ISIN names without its blanks.
    std::string key = isin;
    // The row's key is looked for before the mark and multi-leg tests, so an instrument that is in
    // the table but not offered in the list still hands its full key to the choice settled below.
    for (int i = 0; i < rows->GetCount(); ++i) {
        const CTRow& row = *rows->GetRow(i);
        if (key == isin && TrimRight(row.GetKey()) == TrimRight(isin)) key = row.GetKey();
        if (!row.GetMark()) continue;
        if (legs && legs->FindText(TrimRight(row.GetKey()))) continue;
        std::string text;
        for (const char* column : {"etc_seccode", "etc_boardname", "etc_shortname"}) {
            const std::string* part = row.GetTextByName(column);
            if (!part) continue;
            if (!text.empty()) text += " - ";
            text += *part;
        }
        // The entry carries the row's key, not its index, because ChosenRow finds the row by that
        // key later, when the table may have been reloaded. Keys are compared without trailing
        // blanks, as a stored code may lack those the column pads with.
        const int index = combo.AddItem(text, 0, row.GetKey());
        if (TrimRight(row.GetKey()) == TrimRight(isin)) combo.Select(index);
    }
    // An instrument that left the table is no reason to take another.
    const orders::RowState state = isin.empty() ? orders::RowState::There : answer.Row(kSecurities, {}, key);
    // An empty ISIN counts as There: a new order has lost nothing. Otherwise the table's answer
    // for the key decides, together with the text the order last showed, which SaveToOrder keeps
    // in "ISINFix".
    orders::SettleChoice(order, "ISIN", key, state, orders::ShownChoice(order, "ISINFix", TrimRight(isin)), combo);
    // The code is the caller's member: left standing, it would be saved again as the order's ISIN
    // although no entry is chosen.
    if (order.NothingChosen("ISIN")) isin.clear();
}

// The entry of a dictionary as the counterparty and instrument lists show it.
std::string EntryText(const std::string& code, const std::string& name, bool withCode)
{
    // A code without a name stands for itself. Code "X1" named "Name" gives "Name (X1)" with the
    // code asked for, else "Name".
    if (name.empty()) return code;
    return withCode ? name + " (" + code + ")" : name;
}

// Fills a combo from a dictionary (item data: the index into `codes`) and
// selects the entry of `select`; none selected when `select` is not listed.
void FillDictionary(orders::IOrderCombo& combo, const CEnumData& map, std::vector<std::string>& codes, bool withCode,
                    const std::string& select)
{
    // The item data is the place of the code in `codes`: after the first push the size is 1 and
    // the entry gets 0. Combo and vector must therefore be cleared together by the caller before a
    // refill, or the indexes and the entries drift apart.
    for (const auto& [code, name] : map.GetEntries()) {
        codes.push_back(code);
        const int index = combo.AddItem(EntryText(code, name, withCode), static_cast<int>(codes.size()) - 1);
        if (code == select) combo.Select(index);
    }
}

// Turns the selected entry back into its code by the index FillDictionary stored. Null means
// nothing is selected or the index lies outside the vector. The pointer is into `codes`, so it
// holds only until that vector is refilled.
const std::string* ChosenCode(orders::IOrderCombo& combo, const std::vector<std::string>& codes)
{
    const int sel = combo.Selection();
    if (sel < 0) return nullptr;
    const int index = combo.ItemData(sel);
    return index >= 0 && index < static_cast<int>(codes.size()) ? &codes[static_cast<std::size_t>(index)] : nullptr;
}

// The date controls from a stored "StopDate": the check set and the date
// shown when there is one, else today's date and the check as `unset`.
void LoadDate(IOrderFormView& view, const std::string& stored, bool unset)
{
    // Any stored text that is not blank sets the check, even one the picker cannot show, so a date
    // that was given is not taken for none. A stop order passes `unset` as true and an address
    // order as false.
    view.SetChecked(f::kHasDate, Trim(stored).empty() ? unset : true);
    view.SetText(f::kDate, DateToShow(stored));
}

std::string SideWord(bool buy) { return buy ? W("КУПИТЬ") : W("ПРОДАТЬ"); }

}  // namespace

// ---------------------------------------------------------------- shared

std::string FortsFormPresenter::ControlCaption(int id) const
{
    // Gives the date picker its own name; the other controls keep the caption the base class
    // finds.
    return id == f::kDate ? W("Действует по") : OrderFormPresenter::ControlCaption(id);
}

// Ties each list to its table, to the caption a message uses and to the order field holding the
// choice. A form with other combos must override this, as the money-limit form does.
std::vector<RowList> FortsFormPresenter::RowLists() const
{
    return {{ids::kSecurity, std::string(kSecurities), {}, W("Инструмент"), "ISIN"},
            {ids::kFirmAccount, std::string(kAccounts), {}, W("Счет"), "ClientCode"}};
}

// Lists the marked accounts by their member_account text while each entry carries the row's key.
// Without the table or that column the list stays empty and m_clientCode is left as it was, since
// nothing can then be said about the account.
void FortsFormPresenter::FillAccounts()
{
    orders::IOrderCombo& combo = m_view.Combo(ids::kFirmAccount);
    combo.Clear();
    CTRowSet* rows = Order()->Services().ReferenceSet(kAccounts);
    if (!rows) return;
    const orders::ReferenceAnswer answer(Order()->Services());
    std::lock_guard lock(rows->GetRowsLock());
    if (rows->GetHeader().FindColumn("member_account") < 0) return;
    // The account code is not the row's key, so the question names the column to search. An empty
    // code counts as There, because no account was chosen that could have left.
    const orders::RowState state =
        m_clientCode.empty() ? orders::RowState::There : answer.Row(kAccounts, "member_account", m_clientCode);
    for (int i = 0; i < rows->GetCount(); ++i) {
        const CTRow& row = *rows->GetRow(i);
        const std::string account = Cell(row, "member_account");
        if (!row.GetMark()) continue;
        const int index = combo.AddItem(account, 0, row.GetKey());
        if (account == m_clientCode) combo.Select(index);
    }
    // An account that left the table is no reason to take another.
    orders::SettleChoice(*Order(), "ClientCode", m_clientCode, state, m_clientCode, combo);
    // Keeps a later save from writing back an account that the list no longer shows as chosen.
    if (Order()->NothingChosen("ClientCode")) m_clientCode.clear();
}

// Brings m_clientCode in line with the combo; this member, not the combo's text, is what the saves
// write as "ClientCode". When no row is found the earlier code stays.
void FortsFormPresenter::OnAccountChosen()
{
    CTRowSet* rows = Order()->Services().ReferenceSet(kAccounts);
    if (!rows) return;
    std::lock_guard lock(rows->GetRowsLock());
    if (const CTRow* row = ChosenRow(m_view.Combo(ids::kFirmAccount), *rows))
        m_clientCode = Cell(*row, "member_account");
}

// ---------------------------------------------------------------- kinds 34-36

void FortsOrderPresenter::OnCommand(int id)
{
    // The controls can send commands while the form holds no order, and the handlers below use the
    // order without a further test.
    if (!Order()) return;
    switch (id) {
    case ids::kSecurity:
        OnInstrumentChosen();
        UpdateControls();
        break;
    case ids::kFirmAccount:
        OnAccountChosen();
        UpdateControls();
        break;
    case ids::kBuy:
    case ids::kSell: UpdateControls(); break;
    case f::kCounter:
        // Counter and fill-or-kill exclude each other, but both may be off, which the save writes
        // as type 1. So setting one clears the other, and clearing one leaves the other alone.
        if (m_view.Checked(f::kCounter)) m_view.SetChecked(f::kFillOrKill, false);
        break;
    case f::kFillOrKill:
        if (m_view.Checked(f::kFillOrKill)) m_view.SetChecked(f::kCounter, false);
        break;
    case f::kHasDate:
        // A stop order always carries its date.
        if (Order() && Order()->GetKind() == 36) m_view.SetChecked(f::kHasDate, true);
        m_view.Enable(f::kDate, m_view.Checked(f::kHasDate));
        break;
    case ids::kWithdraw: WithdrawKeepingRefused(); break;
    default: FortsFormPresenter::OnCommand(id); break;
    }
}

// Names the order field behind each control. Two buttons of one choice share a field, as do the
// date's check and its picker.
std::vector<OrderFormPresenter::ControlField> FortsOrderPresenter::ControlFields() const
{
    return {{ids::kBuy, "BuySell"},
            {ids::kSell, "BuySell"},
            {f::kQuantity, "Volume"},
            {f::kPrice, "Price"},
            {f::kCounter, "FortsType"},
            {f::kFillOrKill, "FortsType"},
            {f::kStopGreater, "StopCondition"},
            {f::kStopLess, "StopCondition"},
            {f::kStopPrice, "StopPrice"},
            {f::kHasDate, "StopDate"},
            {f::kDate, "StopDate"},
            {ids::kComment, "BrokerRef"}};
}

// Only these three numbers decide whether the order can be sent or change the deposit shown; other
// texts need no update.
void FortsOrderPresenter::OnTextChanged(int id)
{
    if (!Order()) return;
    if (id == f::kQuantity || id == f::kPrice || id == f::kStopPrice) UpdateControls();
}

// Takes the key of the chosen row as the order's instrument and copies that row's deposits into
// the order, where UpdateControls reads them. It must therefore run before UpdateControls whenever
// the instrument changes, or the deposit shown would be the previous one's.
void FortsOrderPresenter::OnInstrumentChosen()
{
    COrderData& o = *Order();
    CTRowSet* rows = o.Services().ReferenceSet(kSecurities);
    // Without the table the deposits already in the order stay; they are emptied only when the
    // table is there and the choice finds no row in it.
    if (!rows) return;
    std::lock_guard lock(rows->GetRowsLock());
    if (const CTRow* row = ChosenRow(m_view.Combo(ids::kSecurity), *rows)) {
        m_isin = row->GetKey();
        o.SetDepositsFromSecurity(*row);
    } else {
        // No instrument chosen (one that left among them): no deposit is the order's.
        o.SetValue("BuyDeposit", "");
        o.SetValue("SellDeposit", "");
    }
}

void FortsOrderPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    const int kind = o.GetKind();
    // A stored flag the build refuses checks none of its choices, named.
    const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
    // A refused flag comes back as no value and leaves both buttons off. Any other text than "S"
    // checks Buy.
    m_view.SetChecked(ids::kBuy, side && *side != "S");
    m_view.SetChecked(ids::kSell, side && *side == "S");
    // Type "2" is the counter order and "3" fill-or-kill; anything else, a refused flag included,
    // leaves both checks off.
    const std::string type = StoredFlag("FortsType", {f::kCounter, f::kFillOrKill}).value_or("");
    m_view.SetChecked(f::kCounter, type == "2");
    m_view.SetChecked(f::kFillOrKill, type == "3");
    m_view.SetText(ids::kNumber, W("№ ") + o.GetParamValue("OrderNum"));
    m_view.SetText(f::kStopPrice, o.GetParamValue("StopPrice"));
    m_view.Combo(f::kStopReference).Select(0);
    const std::optional<std::string> condition = StoredFlag("StopCondition", {f::kStopGreater, f::kStopLess});
    m_view.SetChecked(f::kStopGreater, condition && *condition == "G");
    m_view.SetChecked(f::kStopLess, condition && *condition != "G");
    LoadDate(m_view, o.GetParamValue("StopDate"), kind == 36);
    // A stop order without a date of its own shows the one its kind gives it.
    m_dateForced = kind == 36 && Trim(o.GetParamValue("StopDate")).empty();
    m_view.SetText(f::kPrice, o.GetParamValue("Price"));
    m_view.SetText(f::kQuantity, o.GetParamValue("Volume"));
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));
    // A choice gone is none, whatever a kind's defaults wrote there since.
    m_isin = o.NothingChosen("ISIN") ? std::string() : o.GetParamValue("ISIN");
    // Both codes must be read before the lists are filled, because the fills select the entry by
    // them and may clear them.
    m_clientCode = o.NothingChosen("ClientCode") ? std::string() : o.GetParamValue("ClientCode");
    FillFortsInstruments(o, m_view.Combo(ids::kSecurity), m_isin);
    FillAccounts();
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    // The fills may have settled on another entry or on none, so both handlers are run here to
    // bring the codes and the deposits in line with the lists before the controls are updated.
    OnInstrumentChosen();
    OnAccountChosen();
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    OnActionChanged();
    // False says that this is a load and not a change of kind: the side and price just set from
    // the order are not to be restored a second time.
    ApplyKindLayout(false);
    UpdateControls();
    m_loading = false;
    // An order opened for withdrawal is sent without a click. The command is posted as the last
    // step, after the lists, layout and controls are complete, because the send saves the form as
    // it stands.
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
}

// Sets which controls a kind uses and carries values across a change of kind. Kind 35 blanks the
// side and price on the form only; the order keeps them, and a later change to another kind brings
// them back from there.
void FortsOrderPresenter::ApplyKindLayout(bool changed)
{
    const int kind = Order()->GetKind();
    const bool exercise = kind == 35, stop = kind == 36;
    for (int id : {ids::kBuy, ids::kSell, f::kPrice, f::kCounter, f::kFillOrKill, ids::kComment})
        m_view.Enable(id, !exercise);
    m_view.Show(f::kDeposit, !exercise);
    m_view.Show(f::kDepositLabel, !exercise);
    // An exercise has no side and no price: the trader's stay the order's,
    // never sent, for the kind he comes back to.
    COrderData& o = *Order();
    if (exercise) {
        m_view.SetText(f::kPrice, "");
        m_view.SetChecked(ids::kBuy, false);
        m_view.SetChecked(ids::kSell, false);
    } else if (changed) {
        // A side the trader gave (at this kind or another); an order he gave
        // none keeps none.
        if (!m_view.Checked(ids::kBuy) && !m_view.Checked(ids::kSell) && o.GivenFor("BuySell") != 0) {
            // Here only an exact "B" or "S" checks a button, so a side that is empty or refused
            // leaves both off and UpdateControls asks for one.
            const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
            m_view.SetChecked(ids::kBuy, side && *side == "B");
            m_view.SetChecked(ids::kSell, side && *side == "S");
        }
        // Refilled only when blank, as after kind 35, so a price typed at another kind survives
        // the change.
        if (NoBlanks(m_view.Text(f::kPrice)).empty()) m_view.SetText(f::kPrice, o.GetParamValue("Price"));
    }
    for (int id : {f::kStopPrice, f::kStopGreater, f::kStopLess})
        m_view.Enable(id, stop);
    m_view.Enable(f::kStopReference, false);
    // A stop order always carries its date; the trader's choice of none is
    // his again at the kind he comes back to.
    if (stop) {
        // Remembers that the check was off before the stop kind set it. Going from 34 with no date
        // to 36 and back turns it off again; a check already on at 34 leaves the mark unset and
        // stays on.
        if (!m_view.Checked(f::kHasDate)) m_dateForced = true;
        m_view.SetChecked(f::kHasDate, true);
    } else if (m_dateForced) {
        m_view.SetChecked(f::kHasDate, false);
        m_dateForced = false;
    }
    m_view.Enable(f::kDate, m_view.Checked(f::kHasDate));
}

// Recomputes everything that depends on the entries: which lists are open, whether the order may
// be sent or pocketed, and the deposit shown. It reads the controls, not the saved order, except
// for the kind, the action and the deposits per contract.
void FortsOrderPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    const int kind = order->GetKind();
    orders::IOrderCombo& instruments = m_view.Combo(ids::kSecurity);
    // The instrument can be changed only on a new order (action 0), and only when there are at
    // least two to choose from.
    m_view.Enable(ids::kSecurity, order->GetAction() == 0 && instruments.Count() >= 2);
    m_view.Enable(f::kDate, m_view.Checked(f::kHasDate));
    // The notations are set before NumbersFit is asked, since it judges the fields by them. The
    // quantity is a whole number of up to 10 digits, the prices have up to 5 decimals.
    DefineNumber(f::kQuantity, "Кол-во контрактов", {0, false, 10});
    DefineNumber(f::kPrice, "Цена контракта", {5, false, 16});
    DefineNumber(f::kStopPrice, "Стоп-цена", {5, false, 16});
    // An exercise has no side; an order switched from one has none until the
    // trader chooses it, and is not sent as either.
    const bool sideChosen = kind == 35 || m_view.Checked(ids::kBuy) || m_view.Checked(ids::kSell);
    const bool numbersFit = NumbersFit();
    // The missing side is named only once the numbers fit, so one problem is shown at a time.
    if (numbersFit && !sideChosen) m_view.ShowProblem(W("Не выбрано направление заявки: \"Купить\" или \"Продать\""));
    // Each kind asks for its own numbers: 34 a quantity and a price, 35 only a quantity, 36 also a
    // stop price.
    const bool ready = numbersFit && sideChosen && Chosen(m_view, ids::kSecurity) &&
                       Chosen(m_view, ids::kFirmAccount) && Positive(m_view, f::kQuantity) &&
                       (kind == 35 || Positive(m_view, f::kPrice)) && (kind != 36 || Positive(m_view, f::kStopPrice));
    m_view.Enable(ids::kSend, ready);
    m_view.Enable(ids::kPocket, ready);
    // Kind 35 takes none of these branches, because ApplyKindLayout hides the deposit for it.
    if (kind != 35 && !Chosen(m_view, ids::kSecurity)) {
        // No instrument, no deposit: none of another instrument's.
        m_view.SetText(f::kDeposit, "");
    } else if (kind != 35 && !NumbersTaken({f::kQuantity})) {
        // No deposit of a quantity the form refuses.
        m_view.SetText(f::kDeposit, "");
    } else if (kind != 35) {
        // The guarantee deposit of the contracts on the side chosen; one
        // contract's while no quantity is entered.
        const bool buy = m_view.Checked(ids::kBuy);
        const ExactNumber deposit = ExactNumber::Parse(order->GetParamValue(buy ? "BuyDeposit" : "SellDeposit"));
        // Only whole contracts count, and anything not positive is taken as one. A quantity of 3
        // at a deposit of 1500.25 shows 4500.75; with the quantity empty the field shows 1500.25.
        ExactNumber contracts = TakenNumber(f::kQuantity).Floor();
        if (!contracts.Positive()) contracts = 1;
        const ExactNumber total = contracts * deposit;
        m_view.SetText(f::kDeposit, total.Valid() ? AlignRight(total.Text(2), 16) : std::string());
    }
}

// Writes the form into the order in the sequence the display list is to show, between
// BeginDisplayList and EndDisplayList. Moving a SetParam call changes the order of the lines the
// trader reads.
void FortsOrderPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    const int kind = o.GetKind();
    o.BeginDisplayList(true);
    // An action other than 0 concerns an order that already has a number, so that number heads the
    // list.
    if (o.GetAction() != 0) {
        o.SetParam("OrderNum", nullptr);
        o.AddDisplaySeparator();
    }
    o.SetParam("ClientCode", &m_clientCode);
    const std::string instrument = m_view.Text(ids::kSecurity), instrumentCaption = W("Инструмент");
    // "ISINFix" is the instrument as the list shows it; the code itself is stored as "ISIN" below.
    // A later refill uses this text to name an instrument that left the table.
    o.SetParam("ISINFix", &instrument, nullptr, &instrumentCaption);
    o.AddDisplaySeparator();
    const std::string volume = m_view.Text(f::kQuantity);
    o.SetParam("Volume", &volume);
    // The two checks become one number: counter 2, fill-or-kill 3, neither 1. LoadFromOrder reads
    // 2 and 3 back into the checks.
    const int type = m_view.Checked(f::kCounter) ? 2 : m_view.Checked(f::kFillOrKill) ? 3 : 1;
    const bool buy = m_view.Checked(ids::kBuy), sell = m_view.Checked(ids::kSell);
    const std::string price = m_view.Text(f::kPrice);
    // For an exercise these fields are not written at all, so the order keeps the side, price and
    // comment of the kind before. Writing the blanked controls would lose them.
    if (kind != 35) {
        o.SetParam("BuySell", buy ? "B" : sell ? "S" : "");
        o.SetParam("Price", &price);
        o.AddDisplaySeparator();
        const std::string typeText = type == 2   ? W("Встречная")
                                     : type == 3 ? W("Немедленно или отклонить")
                                                 : W("Котировочная");
        o.SetTextParam("FortsTypeFix", typeText, W("Заявка"));
        o.AddDisplaySeparator();
        const std::string comment = m_view.Text(ids::kComment);
        o.SetParam("BrokerRef", &comment);
    }
    if (kind == 36) {
        o.AddDisplaySeparator();
        o.SetParam("StopCondition", m_view.Checked(f::kStopLess) ? "L" : "G");
        const std::string stop = m_view.Text(f::kStopPrice);
        o.SetParam("StopPrice", &stop);
    }
    // With the check off an empty date is written, which clears an earlier one; the next load then
    // shows the check off again, save for a stop order.
    const std::string date = m_view.Checked(f::kHasDate) ? m_view.Text(f::kDate) : std::string();
    o.SetParam("StopDate", &date);
    o.EndDisplayList();
    // Stored after the display list is closed: the list already shows the instrument and the type
    // as readable text.
    o.SetValue("ISIN", m_isin);
    o.SetValue("FortsType", std::to_string(type));

    std::string kindText = W("Заявка ФОРТС");
    if (kind == 35) kindText += W(" на экспирацию опционов");
    // Put before the common words, giving "Стоп-Заявка ФОРТС"; kind 35 adds its words after them
    // instead.
    if (kind == 36) kindText = W("Стоп-") + kindText;
    const std::string num = o.GetParamValue("OrderNum");
    const std::string prefix = ActionPrefix(o, false);
    // A withdrawal is described by the order's number alone, the other actions by their contents.
    if (o.GetAction() == orders::kActionWithdraw)
        o.SetDescription(FormatStr(W("СНЯТЬ %s №%s").c_str(), kindText.c_str(), num.c_str()));
    else if (kind == 35)
        o.SetDescription(FormatStr(W("%s%s %s %s Кол-во %s").c_str(), prefix.c_str(), kindText.c_str(),
                                   SideWord(buy).c_str(), instrument.c_str(), volume.c_str()));
    else
        o.SetDescription(FormatStr(W("%s%s %s %s Курс %s Объем %s").c_str(), prefix.c_str(), kindText.c_str(),
                                   SideWord(buy).c_str(), instrument.c_str(), price.c_str(), volume.c_str()));
}

// ---------------------------------------------------------------- kinds 37, 38

void FortsAddressPresenter::OnCommand(int id)
{
    if (!Order()) return;
    switch (id) {
    case ids::kSecurity:
        OnInstrumentChosen();
        UpdateControls();
        break;
    case ids::kFirmAccount:
        OnAccountChosen();
        UpdateControls();
        break;
    case f::kPartner:
        // The partner is a condition for sending only outside the multi-leg form, so only there
        // does a change of it call for an update.
        if (!MultiLeg()) UpdateControls();
        break;
    case f::kHasDate: m_view.Enable(f::kDate, m_view.Checked(f::kHasDate)); break;
    case ids::kSend: Send(); break;
    case ids::kWithdraw: WithdrawKeepingRefused(); break;
    default: FortsFormPresenter::OnCommand(id); break;
    }
}

void FortsAddressPresenter::OnTextChanged(int id)
{
    if (!Order()) return;
    if (id == f::kQuantity || id == f::kPrice || id == f::kRate || (id == f::kPartner && !MultiLeg())) UpdateControls();
}

void FortsAddressPresenter::OnInstrumentChosen()
{
    // Multi-leg entries come from a dictionary and carry an index into m_legCodes, not a row's
    // key, so a search in the securities table would not find them. With nothing chosen m_isin
    // stays as it was.
    if (MultiLeg()) {
        if (const std::string* code = ChosenCode(m_view.Combo(ids::kSecurity), m_legCodes)) m_isin = *code;
        return;
    }
    CTRowSet* rows = Order()->Services().ReferenceSet(kSecurities);
    if (!rows) return;
    std::lock_guard lock(rows->GetRowsLock());
    if (const CTRow* row = ChosenRow(m_view.Combo(ids::kSecurity), *rows)) m_isin = row->GetKey();
}

void FortsAddressPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    // A confirmation shows the side this firm takes: the other one.
    m_reversed = o.TakesTheOtherSide();
    // A stored flag the build refuses checks none of its choices, named.
    const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
    // The comparison turns the side over when the order is reversed: a stored "S" gives true !=
    // true, so Sell is off and Buy is checked. Unreversed, "S" checks Sell. A refused flag checks
    // neither.
    const bool sell = side && (*side == "S") != m_reversed;
    m_view.SetChecked(ids::kBuy, side && !sell);
    m_view.SetChecked(ids::kSell, sell);
    m_view.SetText(ids::kNumber, W("№ ") + o.GetParamValue("OrderNum"));
    LoadDate(m_view, o.GetParamValue("StopDate"), false);
    m_view.SetText(f::kPrice, o.GetParamValue("Price"));
    m_view.SetText(f::kQuantity, o.GetParamValue("Volume"));
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));
    // A choice gone is none, whatever a kind's defaults wrote there since.
    m_isin = o.NothingChosen("ISIN") ? std::string() : o.GetParamValue("ISIN");
    m_clientCode = o.NothingChosen("ClientCode") ? std::string() : o.GetParamValue("ClientCode");
    if (MultiLeg()) m_view.SetText(f::kRate, o.GetParamValue("Rate"));

    orders::OrderServices& s = o.Services();
    orders::IOrderCombo& partners = m_view.Combo(f::kPartner);
    partners.Clear();
    m_firmCodes.clear();
    if (const CEnumData* firms = s.Enumeration("FutFirms")) FillDictionary(partners, *firms, m_firmCodes, true, {});
    // The selection is dropped before the stored partner is written as text, so the field shows
    // what the order holds even when that is not an entry of the list.
    partners.Select(-1);
    m_view.SetText(f::kPartner, o.GetParamValue("Partner"));

    orders::IOrderCombo& instruments = m_view.Combo(ids::kSecurity);
    if (MultiLeg()) {
        // The dictionary's codes carry no blanks; an instrument code a list
        // of the other FORTS kinds held may carry its column's.
        m_isin = TrimRight(m_isin);
        // The list and its codes are cleared together, as FillDictionary numbers its entries by
        // the size of the vector.
        instruments.Clear();
        m_legCodes.clear();
        const CEnumData* legs = s.Enumeration("FutMultiLeg");
        if (legs) FillDictionary(instruments, *legs, m_legCodes, false, m_isin);
        // A multi-leg instrument that left the dictionary is no reason to take another.
        const orders::RowState state =
            !legs || m_isin.empty() ? orders::RowState::There : orders::ReferenceAnswer(s).Code(legs->FindText(m_isin));
        // A missing dictionary counts as There, like an empty code: that the list could not be
        // read does not mean the instrument is gone.
        orders::SettleChoice(o, "ISIN", m_isin, state, orders::ShownChoice(o, "ISINFix", m_isin), instruments);
        if (o.NothingChosen("ISIN")) m_isin.clear();
    } else {
        FillFortsInstruments(o, instruments, m_isin);
    }
    FillAccounts();
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    OnInstrumentChosen();
    OnAccountChosen();
    orders::IOrderCombo& actions = m_view.Combo(ids::kAction);
    orders::FillActionCombo(o, actions);
    if (m_reversed && o.GetAction() != orders::kActionConfirm) {
        // The action list does not offer the confirmation: it shows none
        // and the order stays one.
        o.SetAction(orders::kActionConfirm);
        actions.Select(-1);
    }
    // Runs after the confirmation has been put back into the order, so that it works with the
    // action the order really has and not with the one the list offered.
    OnActionChanged();
    UpdateControls();
    m_loading = false;
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
}

// Decides whether the order can be sent from the numbers, the two lists and, outside the multi-leg
// form, the partner. The multi-leg rate need not be positive; it only has to fit its notation.
void FortsAddressPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    orders::IOrderCombo& instruments = m_view.Combo(ids::kSecurity);
    // As in the other order form, only a new order with a real choice of instruments leaves the
    // list open.
    m_view.Enable(ids::kSecurity, order->GetAction() == 0 && instruments.Count() >= 2);
    m_view.Enable(f::kDate, m_view.Checked(f::kHasDate));
    DefineNumber(f::kQuantity, "К-во контрактов", {0, false, 10});
    DefineNumber(f::kPrice, "Цена контракта", {5, false, 16});
    if (MultiLeg()) DefineNumber(f::kRate, "Ставка РЕПО", {5, true, 16});
    const bool ready = NumbersFit() && Chosen(m_view, ids::kSecurity) && Chosen(m_view, ids::kFirmAccount) &&
                       Positive(m_view, f::kPrice) && Positive(m_view, f::kQuantity) &&
                       (MultiLeg() || !m_view.Text(f::kPartner).empty());
    m_view.Enable(ids::kSend, ready);
    m_view.Enable(ids::kPocket, ready);
}

void FortsAddressPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    o.BeginDisplayList(true);
    if (o.GetAction() != 0) {
        o.SetParam("OrderNum", nullptr);
        o.AddDisplaySeparator();
    }
    o.SetParam("ClientCode", &m_clientCode);
    const std::string instrument = m_view.Text(ids::kSecurity), instrumentCaption = W("Инструмент");
    o.SetParam("ISINFix", &instrument, nullptr, &instrumentCaption);
    // A firm picked from the list is saved by its code, since the entry shows the name with the
    // code in brackets. With no entry selected the typed text is taken as the partner.
    const std::string* firm = ChosenCode(m_view.Combo(f::kPartner), m_firmCodes);
    const std::string partner = firm ? *firm : m_view.Text(f::kPartner);
    o.SetParam("Partner", &partner);
    o.AddDisplaySeparator();
    const std::string volume = m_view.Text(f::kQuantity), price = m_view.Text(f::kPrice);
    const bool buy = m_view.Checked(ids::kBuy);
    o.SetParam("Volume", &volume);
    // The side as received stays in the order; the send takes the other one.
    o.SetParam("BuySell", buy != o.TakesTheOtherSide() ? "B" : "S");
    o.SetParam("Price", &price);
    // The rate and the mode flag belong to multi-leg orders only; other address orders leave both
    // fields untouched.
    if (MultiLeg()) {
        const std::string rate = m_view.Text(f::kRate), rateCaption = W("Ставка РЕПО");
        o.SetParam("Rate", &rate, nullptr, &rateCaption);
        o.SetParam("MultiLegMode", "1");
    }
    o.AddDisplaySeparator();
    o.AddDisplaySeparator();
    const std::string comment = m_view.Text(ids::kComment);
    o.SetParam("BrokerRef", &comment);
    const std::string date = m_view.Checked(f::kHasDate) ? m_view.Text(f::kDate) : std::string();
    o.SetParam("StopDate", &date);
    o.EndDisplayList();
    o.SetValue("ISIN", m_isin);
    // These forms have no counter or fill-or-kill checks, so the type is always 1, the number the
    // other form gives an order with neither.
    o.SetValue("FortsType", "1");

    const std::string kindText = W("Заявка ФОРТС");
    const std::string num = o.GetParamValue("OrderNum");
    const std::string prefix = ActionPrefix(o, false);
    // The description names the side shown on the form, which for a confirmation is the opposite
    // of the stored "BuySell".
    if (o.GetAction() == orders::kActionWithdraw)
        o.SetDescription(FormatStr(W("СНЯТЬ %s №%s").c_str(), kindText.c_str(), num.c_str()));
    else
        o.SetDescription(FormatStr(W("%s%s %s %s Курс %s Объем %s").c_str(), prefix.c_str(), kindText.c_str(),
                                   SideWord(buy).c_str(), instrument.c_str(), price.c_str(), volume.c_str()));
}

// ---------------------------------------------------------------- kinds 39, 40

void FortsCommandPresenter::OnCommand(int id)
{
    switch (id) {
    case ids::kSend: {
        COrderData* order = Order();
        if (!order) return;
        SaveForm();
        // A save that was refused has already given its reason through Refuse or chosen to stay
        // silent, so nothing is sent and the form stays open.
        if (!m_saved) return;
        // The order is asked for again, as it may no longer be there after the send. The action
        // goes back to 0 and the form is redrawn before it closes, so a form shown again starts as
        // a new order.
        if (SendSaved() == orders::SendResult::Sent && Order()) {
            Order()->SetAction(0);
            ShowOrder();
            m_host.CloseAfterSend();
        }
        break;
    }
    case ids::kPocket:
        // An order with a choice that left its list is not put in the pocket, and the form is not
        // saved for it either.
        if (!Order() || !GoneChoicesText().empty()) return;
        SaveForm();
        if (m_saved) orders::PutToPocket(*Order(), m_host.SendServices());
        break;
    // Stops the command here so the base class does not act on it; both forms of this class hide
    // the button.
    case ids::kWithdraw: break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

void FortsCommandPresenter::ReloadLists()
{
    // The entries on the form are saved first, because LoadFromOrder overwrites the controls with
    // the order's values. Warnings are held back meanwhile: the reload is not the trader's
    // request. The earlier setting is put back, not simply false, so a caller that was already
    // quiet stays so.
    const bool quiet = std::exchange(m_quiet, true);
    SaveForm();
    m_quiet = quiet;
    ForgetGoneChoices();
    LoadFromOrder();
}

// Marks the save as failed in any case; only the message depends on the situation. Send and pocket
// look at this mark, so a save that refuses must return right after calling this.
void FortsCommandPresenter::Refuse(const std::string& text)
{
    m_saved = false;
    if (!m_quiet && !SavingAside() && Order()) Order()->Services().ShowWarning(text);
}

namespace {

// The three amounts of the money-limit form: at most 16 digits with 5 decimals.
constexpr orders::NumberNotation kMoneyLimitNotation{5, false, 16};
// One table for load and save: the load gives the fields their notation and caption from it, the
// save checks them and names the wrong one with the same caption.
constexpr std::pair<int, const char*> kMoneyLimitEdits[] = {{f::kAmountMoney, "Лимит денежных средств"},
                                                            {f::kAmountPledge, "Лимит залоговых средств"},
                                                            {f::kLiquidity, "Коэфф. ликвидности"}};

}  // namespace

// This form has a single list, under its own control id, so the instrument and account pair of the
// base class does not apply.
std::vector<RowList> FortsMoneyLimitPresenter::RowLists() const
{
    return {{f::kClientAccount, std::string(kAccounts), {}, W("Счет"), "ClientCode"}};
}

void FortsMoneyLimitPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    for (auto [id, caption] : kMoneyLimitEdits)
        DefineNumber(id, caption, kMoneyLimitNotation);
    m_view.SetText(f::kAmountMoney, o.GetParamValue("FutAmountMn"));
    m_view.SetText(f::kAmountPledge, o.GetParamValue("FutAmountPl"));
    m_view.SetText(f::kLiquidity, o.GetParamValue("FutKfl"));
    orders::IOrderCombo& accounts = m_view.Combo(f::kClientAccount);
    accounts.Clear();
    const std::string client = o.NothingChosen("ClientCode") ? std::string() : o.GetParamValue("ClientCode");
    // There stands until the table has been asked: a missing table or column, or an empty code,
    // does not make the account a lost one.
    orders::RowState state = orders::RowState::There;
    if (CTRowSet* rows = o.Services().ReferenceSet(kAccounts)) {
        const orders::ReferenceAnswer answer(o.Services());
        std::lock_guard lock(rows->GetRowsLock());
        if (rows->GetHeader().FindColumn("member_account") >= 0) {
            if (!client.empty()) state = answer.Row(kAccounts, "member_account", client);
            for (int i = 0; i < rows->GetCount(); ++i) {
                const CTRow& row = *rows->GetRow(i);
                const std::string account = Cell(row, "member_account");
                if (!row.GetMark()) continue;
                const int index = accounts.AddItem(account, 0, row.GetKey());
                if (account == client) accounts.Select(index);
            }
        }
    }
    // An account that left the table is no reason to take another.
    orders::SettleChoice(o, "ClientCode", client, state, client, accounts);
    // An operation the build refuses is none of the list's, named, never
    // the one its first digits or the default would make it.
    const std::optional<std::string> stored = StoredFlag("FutMoneyOper", {f::kOperation});
    orders::IOrderCombo& operation = m_view.Combo(f::kOperation);
    // The stored codes start at 9 for the first entry: "10" selects index 1. An empty value
    // selects index 3, the same as "12", and a refused one selects nothing.
    operation.Select(!stored ? -1 : stored->empty() ? 3 : AtoI(*stored) - 9);
    orders::OnActionSelected(o, m_view.Combo(ids::kAction));
    // The form offers no choice of action, and with no order number to act on it shows neither the
    // number nor the withdraw button.
    m_view.Enable(ids::kAction, false);
    m_view.Show(ids::kNumber, false);
    m_view.Show(ids::kWithdraw, false);
}

// All checks come before BeginDisplayList, so a refused save leaves the order as it was. Only the
// path through to the end sets m_saved.
void FortsMoneyLimitPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    std::string account;
    bool found = false;
    orders::IOrderCombo& accounts = m_view.Combo(f::kClientAccount);
    if (CTRowSet* rows = o.Services().ReferenceSet(kAccounts)) {
        std::lock_guard lock(rows->GetRowsLock());
        if (const CTRow* row = ChosenRow(accounts, *rows)) {
            // Copied while the lock is held; the row may be replaced by a reload once it is
            // released.
            account = Cell(*row, "member_account");
            found = true;
        }
    }
    // A key without a row means an account was chosen and has since left the table, which is
    // named. Without a key nothing was chosen, and the general message below applies.
    if (!found && !orders::ChosenKey(accounts).empty()) {
        // The account shown left the reloaded accounts.
        Refuse(orders::RowGoneText(W("Счет"), accounts.ItemText(accounts.Selection())));
        return;
    }
    bool fits = true;
    for (int id : {f::kAmountMoney, f::kAmountPledge, f::kLiquidity})
        fits = fits && m_view.Text(id).size() <= 17;
    if (!found || !fits) {
        Refuse(W("Необходимо заполнить все поля!"));
        return;
    }
    for (auto [id, caption] : kMoneyLimitEdits) {
        const std::string text = m_view.Text(id);
        if (!text.empty() && !orders::FitsNotation(text, kMoneyLimitNotation)) {
            Refuse(WrongNumberText(W(caption)));
            return;
        }
    }
    o.BeginDisplayList(true);
    o.SetTextParam("ClientCode", account, W("Код клиентского счета"));
    o.AddDisplaySeparator();
    const int index = m_view.Combo(f::kOperation).Selection();
    // The reverse of the load: index 1 is written as "10".
    o.SetParam("FutMoneyOper", std::to_string((index < 0 ? 3 : index) + 9));
    o.SetTextParam("FutAmountMn", m_view.Text(f::kAmountMoney), W("Лимит денежных средств"));
    o.SetTextParam("FutAmountPl", m_view.Text(f::kAmountPledge), W("Лимит залоговых средств"));
    o.SetTextParam("FutKfl", m_view.Text(f::kLiquidity), W("Коэфф. ликвидности"));
    o.EndDisplayList();
    o.SetDescription(W("ФОРТС: Изменение состояния денежных лимитов по клиентскому счету"));
    m_saved = true;
}

void FortsCancelAllPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    // A stored flag the build refuses checks none of its choices, named.
    const std::string flags = StoredFlag("FutDelOrdersFlags", {f::kBuyOrders, f::kSellOrders}).value_or("");
    // The flags are two characters, buy orders first and sell orders second: "10" checks only the
    // buy orders. A shorter text checks neither.
    m_view.SetChecked(f::kBuyOrders, flags.size() >= 2 && flags[0] == '1');
    m_view.SetChecked(f::kSellOrders, flags.size() >= 2 && flags[1] == '1');
    const std::optional<std::string> market = StoredFlag("IsOptMarket", {f::kOptions, f::kFutures});
    // "1" means options and any other accepted value futures; a refused one checks neither.
    m_view.SetChecked(f::kOptions, market && *market == "1");
    m_view.SetChecked(f::kFutures, market && *market != "1");
    orders::OnActionSelected(o, m_view.Combo(ids::kAction));
    m_view.Enable(ids::kAction, false);
    m_view.Show(ids::kNumber, false);
    m_view.Show(ids::kWithdraw, false);
}

void FortsCancelAllPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    const bool buy = m_view.Checked(f::kBuyOrders), sell = m_view.Checked(f::kSellOrders);
    if (!buy && !sell) {
        // With no side chosen there is nothing to cancel, so the save fails either way, but the
        // message appears only while the form is on the screen.
        if (m_onScreen)
            Refuse(W("Необходимо выбрать хотя бы один тип заявок для удаления!"));
        else
            m_saved = false;
        return;
    }
    const bool options = m_view.Checked(f::kOptions);
    // Both positions are always written, since the load ignores a text shorter than two: both
    // kinds give "11", sell orders alone "01".
    o.SetParam("FutDelOrdersFlags", std::string(buy ? "1" : "0") + (sell ? "1" : "0"));
    o.SetParam("IsOptMarket", options ? "1" : "0");
    o.BeginDisplayList(true);
    // Builds the readable list of what is cancelled, with a separator only when both are chosen:
    // "покупку; продажу". The caption carries the market, so the line reads as one sentence.
    std::string text = buy ? W("покупку") : std::string();
    if (sell) text += (buy ? "; " : "") + W("продажу");
    const std::string caption =
        FormatStr(W("Снять все %s на").c_str(), options ? W("опционы").c_str() : W("фьючерсы").c_str());
    o.SetTextParam("FutDelOrdersFlagsTxt", text, caption);
    o.EndDisplayList();
    // Reached only after everything is written; the send and pocket commands go on only when this
    // is set.
    m_saved = true;
}

}  // namespace kestra::orderforms

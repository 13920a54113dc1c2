#include "terminal/orderforms/presenters/RtsOrderPresenter.h"

#include <algorithm>

#include <mutex>
#include <optional>
#include <string>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormFields.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::orderforms {

using orders::COrderData;

namespace {

// The display text of a cell; empty when the table has no such column.
std::string DisplayedCell(const CTRow& row, std::string_view column)
{
    return row.GetTextByName(column) ? row.GetDisplayTextByName(column) : std::string();
}

}  // namespace

RtsOrderPresenter::Lot RtsOrderPresenter::Figures() const
{
    const COrderData& o = *Order();
    Lot f;
    f.lot = o.GetLotSize();
    if (o.GetLotSize() <= 0 && m_zeroLotNoted != m_issueId) {
        // Said once per instrument: the figures the user types stay as typed.
        m_zeroLotNoted = m_issueId;
        o.Services().AddJournalRecord(1,
                                      W("Размер лота инструмента ") + m_issueName +
                                          W(" не больше 0: количество, цена и сумма заявки РТС не пересчитываются."));
    }
    f.face = o.GetFaceValueExact();
    if (!f.face.Positive()) f.face = 100;
    return f;
}

void RtsOrderPresenter::OnCommand(int id)
{
    if (!Order()) return;
    switch (id) {
    case ids::kClient: OnClient(); break;
    case ids::kFirmAccount: OnSettlementAccount(); break;
    case ids::kSecurity: OnInstrument(); break;
    case ids::kLimit:
    case ids::kMarket: UpdateControls(); break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

void RtsOrderPresenter::OnTextChanged(int id)
{
    if (!Order() || m_view.Focused() != id) return;
    if (id == ids::kPrice || id == ids::kQuantity || id == ids::kSum) NoteTyped(id);
    switch (id) {
    case ids::kPrice: PriceChanged(); break;
    case ids::kQuantity: QuantityChanged(); break;
    case ids::kSum: SumChanged(); break;
    case ids::rts::kStopPrice: UpdateControls(); break;
    default: break;
    }
}

void RtsOrderPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    m_issueId = rows::ChoiceOf(o, "IssueId");
    m_extId = rows::ChoiceOf(o, "ExtId");
    m_settlPair = rows::ChoiceOf(o, "SettlPair");
    m_payCond = o.GetParamValue("PayCond");
    m_orderNum = o.GetParamValue("OrderNum");
    m_view.SetText(ids::kPrice, o.GetParamValue("Price"));
    m_view.SetText(ids::rts::kStopPrice, o.GetParamValue("ActPrice"));
    m_view.SetText(ids::kQuantity, o.GetParamValue("Qty"));
    m_view.SetText(ids::kComment, o.GetParamValue("Memo"));
    // A stored flag the build refuses checks none of its choices, named.
    m_view.SetChecked(ids::rts::kAllOrNone, StoredFlag("AON", {ids::rts::kAllOrNone}).value_or("") == "1");
    const std::optional<std::string> side = StoredFlag("Type", {ids::kBuy, ids::kSell});
    m_view.SetChecked(ids::kBuy, side && *side != "A");
    m_view.SetChecked(ids::kSell, side && *side == "A");
    const std::optional<std::string> type = StoredFlag("OrderType", {ids::kMarket, ids::kLimit});
    m_view.SetChecked(ids::kMarket, type && *type == "0");
    m_view.SetChecked(ids::kLimit, type && *type != "0");
    orders::IOrderCombo& condition = m_view.Combo(ids::rts::kCondition);
    condition.Clear();
    for (const char* text : {"Спрос", "Предложение", "Последняя сделка"})
        condition.AddItem(W(text), condition.Count());
    const std::optional<std::string> catalyst = StoredFlag("TypeCatalyst", {ids::rts::kCondition});
    condition.Select(!catalyst ? -1 : *catalyst == "B" ? 1 : *catalyst == "T" ? 2 : 0);
    const std::optional<std::string> change = StoredFlag("ChangeCatalyst", {ids::rts::kGreater, ids::rts::kLess});
    m_view.SetChecked(ids::rts::kGreater, change && *change == "U");
    m_view.SetChecked(ids::rts::kLess, change && *change != "U");

    FillInstruments();
    m_view.SetText(ids::kClientCode, m_extId);
    const bool firm = o.Services().UserRole() == "FIRMA";
    m_view.Show(ids::kClientCode, firm);
    m_view.Show(ids::kClient, !firm);
    // A firm's staff member types the client: the list they do not see is
    // no choice of theirs, never named nor made "nothing chosen" by a refill.
    m_view.Combo(ids::kClient).Show(!firm);
    FillClients();
    if (o.GetAction() != orders::kActionEnter) m_view.SetText(ids::kNumber, W("№ ") + m_orderNum);
    // The settlement accounts are the instrument's currency's: listed once
    // the instrument is known (its handler lists them).
    OnInstrument();
    if (m_view.Combo(ids::kSecurity).Selection() < 0) OnClient();
    QuantityChanged();
    // The kind's layout first: "ВВОД" waits only for the edits the kind enables.
    ApplyKindLayout(false);
    UpdateControls();
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    OnActionChanged();
    m_loading = false;
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
}

std::vector<RowList> RtsOrderPresenter::RowLists() const
{
    return {{ids::kSecurity, "rts_securities", {}, W("Инструмент"), "IssueId"},
            {ids::kClient, "rts_accounts", "extid", W("Клиент"), "ExtId"},
            {ids::kFirmAccount, "rts_accounts", {}, W("Счет"), "SettlPair"}};
}

void RtsOrderPresenter::FillInstruments()
{
    orders::IOrderCombo& combo = m_view.Combo(ids::kSecurity);
    combo.Clear();
    const CTRowSet* set = Order()->Services().ReferenceSet("rts_securities");
    if (!set) return;
    const orders::ReferenceAnswer answer(Order()->Services());
    std::lock_guard lock(set->GetRowsLock());
    // The order keeps the id as typed or sent; the table's keys are the
    // column's fixed-width form ("123" is "0000000123").
    std::string key = m_issueId;
    const int idColumn = set->GetHeader().FindColumn("issueid");
    if (idColumn >= 0 && !key.empty()) set->GetHeader().GetColumn(idColumn)->FormatValue(key, true, 0);
    const orders::RowState state = key.empty() ? orders::RowState::There : answer.Row("rts_securities", {}, key);
    int match = -1;
    for (int i = 0; i < set->GetCount(); ++i) {
        const CTRow& row = *set->GetRow(i);
        if (!row.GetMark()) continue;
        std::string text;
        for (const char* column : {"etc_seccode", "etc_boardname", "etc_shortname"}) {
            if (!row.GetTextByName(column)) continue;
            if (!text.empty()) text += " - ";
            text += row.GetDisplayTextByName(column);
        }
        const int entry = combo.AddItem(text, 0, row.GetKey());
        if (match < 0 && row.GetKey() == key) match = entry;
    }
    combo.Select(match);
    // An instrument that left the table is no reason to take another.
    rows::SettleChoice(*Order(), "IssueId", key, state, orders::ShownChoice(*Order(), "IssueName", m_issueId), combo);
    if (Order()->NothingChosen("IssueId")) m_issueId.clear();
}

void RtsOrderPresenter::FillClients()
{
    orders::IOrderCombo& combo = m_view.Combo(ids::kClient);
    combo.Clear();
    const CTRowSet* set = Order()->Services().ReferenceSet("rts_accounts");
    if (!set) return;
    const orders::ReferenceAnswer answer(Order()->Services());
    std::lock_guard lock(set->GetRowsLock());
    std::vector<bool> duplicate(static_cast<std::size_t>(set->GetCount()), false);
    const orders::RowState state = m_extId.empty() || !rows::HasColumn(*set, "extid")
                                       ? orders::RowState::There
                                       : answer.Row("rts_accounts", "extid", m_extId);
    COrderData& o = *Order();
    const bool typed = o.Services().UserRole() == "FIRMA";
    // The client whose row holds the settlement account an order loaded from
    // a row, the pocket or a file names: whose accounts the hidden list of a
    // typed client lists.
    std::string accountsClient;
    if (typed && !o.IsNewOrder() && !m_settlPair.empty())
        if (const CTRow* row = orders::FindKeyedRow(set, "firmaccount", m_settlPair))
            accountsClient = rows::Raw(*row, "extid");
    int match = -1, accountsMatch = -1;
    for (int i = 0; i < set->GetCount(); ++i) {
        const CTRow& row = *set->GetRow(i);
        if (!row.GetMark() || duplicate[static_cast<std::size_t>(i)]) continue;
        const std::string extId = rows::Raw(row, "extid");
        // A client is its external id: every one of its accounts' rows carries it.
        const int entry = combo.AddItem(rows::Raw(row, "memberid") + " - " + rows::Raw(row, "membername"), 0, extId);
        if (extId == m_extId && match < 0) match = entry;
        if (!accountsClient.empty() && extId == accountsClient && accountsMatch < 0) accountsMatch = entry;
        for (int j = i + 1; j < set->GetCount(); ++j)
            if (rows::Raw(*set->GetRow(j), "extid") == extId) duplicate[static_cast<std::size_t>(j)] = true;
    }
    // A client who left the table is no reason to take another. A firm's
    // staff member types the client: the hidden list only decides whose
    // settlement accounts are listed, so a code not listed there is no
    // choice gone. A loaded order keeps the code typed and lists the
    // accounts of the client its own account is of; the first client's
    // serve a new order, and one whose account no client holds, which then
    // chooses among them.
    if (typed && match < 0) {
        orders::SettleKey(combo, accountsMatch >= 0 ? accountsClient : std::string());
        return;
    }
    combo.Select(match);
    rows::SettleChoice(o, "ExtId", m_extId, typed ? orders::RowState::There : state, m_extId, combo);
    if (!typed && o.NothingChosen("ExtId")) m_extId.clear();
}

void RtsOrderPresenter::OnInstrument()
{
    COrderData& o = *Order();
    orders::IOrderCombo& combo = m_view.Combo(ids::kSecurity);
    const int sel = combo.Selection();
    if (sel < 0) {
        // No instrument chosen (one that left among them): none of an
        // instrument's figures are shown, another's least of all.
        m_curr.clear();
        m_currPrice.clear();
        m_depo.clear();
        for (int id : {ids::rts::kCurrency, ids::rts::kCurrencyPrice, ids::rts::kDepository})
            m_view.SetText(id, "");
        return;
    }
    if (combo.ItemKey(sel).empty()) {
        m_issueId.clear();
        m_curr.clear();
        m_currPrice.clear();
        m_depo.clear();
    } else {
        const CTRowSet* set = o.Services().ReferenceSet("rts_securities");
        if (!set) return;
        {
            std::lock_guard lock(set->GetRowsLock());
            const CTRow* row = rows::Chosen(combo, set);
            if (!row) return;
            m_issueId = row->GetKey();
            o.ChoiceMade("IssueId");
            o.SetLotSize(AtoI(DisplayedCell(*row, "etc_lotsize")));
            m_issueName = DisplayedCell(*row, "etc_seccode");
            std::string face;
            for (char c : DisplayedCell(*row, "facevalue"))
                if (c != ' ') face += c;
            if (!ExactNumber::Parse(face).Positive()) face = "100";
            o.SetFaceValueText(face);
            m_curr = DisplayedCell(*row, "curr");
            m_currPrice = DisplayedCell(*row, "curr_price");
            m_depo = DisplayedCell(*row, "depo");
        }
        const CTRowSet* pay = o.Services().ReferenceSet("rts_paycond");
        if (pay && rows::HasColumn(*pay, "id") && rows::HasColumn(*pay, "name")) {
            std::lock_guard lock(pay->GetRowsLock());
            for (int i = 0; i < pay->GetCount(); ++i)
                if (rows::Raw(*pay->GetRow(i), "name") == m_curr) {
                    m_payCond = rows::Raw(*pay->GetRow(i), "id");
                    break;
                }
        }
    }
    m_view.SetText(ids::rts::kCurrency, m_curr);
    m_view.SetText(ids::rts::kCurrencyPrice, m_currPrice);
    m_view.SetText(ids::rts::kDepository, m_depo);
    OnClient();
    if (!m_loading && !m_issueId.empty()) PriceChanged();
    UpdateControls();
}

void RtsOrderPresenter::OnClient()
{
    COrderData& o = *Order();
    orders::IOrderCombo& clients = m_view.Combo(ids::kClient);
    const CTRowSet* set = o.Services().ReferenceSet("rts_accounts");
    orders::IOrderCombo& accounts = m_view.Combo(ids::kFirmAccount);
    // Without a client there are no settlement accounts to list.
    if (clients.Selection() < 0 && o.NothingChosen("ExtId")) {
        accounts.Clear();
        m_accountTexts.clear();
    }
    if (clients.Selection() < 0 || !set) return;
    const orders::ReferenceAnswer answer(o.Services());
    const orders::RowState settlState =
        m_settlPair.empty() ? orders::RowState::There : answer.Row("rts_accounts", "firmaccount", m_settlPair);
    {
        std::lock_guard lock(set->GetRowsLock());
        const CTRow* client = rows::Chosen(clients, set, "extid");
        if (!client) return;
        m_extId = rows::Raw(*client, "extid");
        // A client chosen in place of one that left brings its own accounts:
        // the account is chosen anew.
        if (o.NothingChosen("ExtId")) o.ChoiceMade("SettlPair");
        o.ChoiceMade("ExtId");
        accounts.Clear();
        m_accountTexts.clear();
        int match = -1;
        for (int i = 0; i < set->GetCount(); ++i) {
            const CTRow& row = *set->GetRow(i);
            if (!row.GetMark() || rows::Raw(row, "extid") != m_extId) continue;
            if (!m_issueId.empty() && (rows::Raw(row, "curr") != m_curr || rows::Raw(row, "depo") != m_depo)) continue;
            const std::string account = rows::Raw(row, "firmaccount");
            const int entry = accounts.AddItem(account, 0, row.GetKey());
            m_accountTexts.push_back(account);
            if (account == m_settlPair && match < 0) match = entry;
        }
        accounts.Select(match);
    }
    // An account that left the table is no reason to take another.
    rows::SettleChoice(o, "SettlPair", m_settlPair, settlState, m_settlPair, accounts);
    if (o.NothingChosen("SettlPair")) m_settlPair.clear();
    OnSettlementAccount();
    accounts.Enable(accounts.Count() >= 2 && o.GetAction() == orders::kActionEnter);
    UpdateControls();
}

void RtsOrderPresenter::OnSettlementAccount()
{
    orders::IOrderCombo& accounts = m_view.Combo(ids::kFirmAccount);
    const int sel = accounts.Selection();
    if (sel >= 0 && sel < static_cast<int>(m_accountTexts.size())) {
        m_settlPair = m_accountTexts[static_cast<std::size_t>(sel)];
        Order()->ChoiceMade("SettlPair");
    }
    UpdateControls();
}

void RtsOrderPresenter::DeriveAgain()
{
    RunTypedAgain({{ids::kPrice, [this] { PriceChanged(); }}, {ids::kSum, [this] { SumChanged(); }}},
                  [this] { QuantityChanged(); });
}

// The three recomputations skip a division by a lot, price, quantity or
// face value of 0: such a result has no meaning and is never shown. Nor is
// a figure of a value the form refuses: each reads the numbers as the form
// takes them, and computes nothing from one it refuses.
void RtsOrderPresenter::PriceChanged()
{
    if (!NumbersTaken({ids::kPrice, ids::kQuantity, ids::kSum})) return;
    const ExactNumber price = TakenNumber(ids::kPrice), qty = TakenNumber(ids::kQuantity);
    const ExactNumber sum = TakenNumber(ids::kSum);
    const Lot f = Figures();
    if (price.IsZero()) return;
    if (qty.Positive()) {
        const ExactNumber s = f.Sum(price, qty);
        if (s.Valid()) m_view.SetText(ids::kSum, s.Text(5));
    } else if (sum.Positive()) {
        const ExactNumber q = ExactNumber::Count(sum * ExactNumber(100), f.lot * price * f.face);
        if (q.Valid()) m_view.SetText(ids::kQuantity, q.WholeText());
    }
    UpdateControls();
}

void RtsOrderPresenter::QuantityChanged()
{
    if (!NumbersTaken({ids::kPrice, ids::kQuantity, ids::kSum})) return;
    const ExactNumber price = TakenNumber(ids::kPrice), qty = TakenNumber(ids::kQuantity);
    const ExactNumber sum = TakenNumber(ids::kSum);
    const Lot f = Figures();
    if (qty.IsZero()) return;
    if (!price.IsZero()) {
        const ExactNumber s = f.Sum(price, qty);
        if (s.Valid()) m_view.SetText(ids::kSum, s.Text(5));
    } else if (sum.Positive() && m_view.IsEnabled(ids::kPrice)) {
        const ExactNumber p = sum * ExactNumber(100) / (f.lot * qty * f.face);
        if (p.Valid()) m_view.SetText(ids::kPrice, p.Text(5));
    }
    UpdateControls();
}

void RtsOrderPresenter::SumChanged()
{
    if (!NumbersTaken({ids::kPrice, ids::kQuantity, ids::kSum})) return;
    const ExactNumber price = TakenNumber(ids::kPrice), qty = TakenNumber(ids::kQuantity);
    const ExactNumber sum = TakenNumber(ids::kSum);
    const Lot f = Figures();
    if (sum.IsZero()) return;
    if (price.Positive()) {
        const ExactNumber q = ExactNumber::Count(sum * ExactNumber(100), f.lot * price * f.face);
        if (q.Valid()) m_view.SetText(ids::kQuantity, q.WholeText());
    } else if (qty.Positive()) {
        const ExactNumber p = sum * ExactNumber(100) / (f.lot * qty * f.face);
        if (p.Valid()) m_view.SetText(ids::kPrice, p.Text(5));
    }
    UpdateControls();
}

void RtsOrderPresenter::ApplyKindLayout(bool)
{
    const bool stop = Order()->GetKind() == 14;
    for (int id : {ids::rts::kStopPrice, ids::rts::kGreater, ids::rts::kLess, ids::rts::kCondition})
        m_view.Enable(id, stop);
    // The stop price the trader typed at the stop kind stays the order's
    // meanwhile, for the stop kind he comes back to.
    if (stop && NoBlanks(m_view.Text(ids::rts::kStopPrice)).empty())
        m_view.SetText(ids::rts::kStopPrice, Order()->GetParamValue("ActPrice"));
    m_view.Enable(ids::kClientCode, Order()->Services().UserRole() == "BROKR");
}

void RtsOrderPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    const bool entry = order->GetAction() == orders::kActionEnter;
    // The chosen instrument's figures, none while none is chosen (a refill
    // puts back what was entered, which these are not).
    m_view.SetText(ids::rts::kCurrency, m_curr);
    m_view.SetText(ids::rts::kCurrencyPrice, m_currPrice);
    m_view.SetText(ids::rts::kDepository, m_depo);
    orders::IOrderCombo& securities = m_view.Combo(ids::kSecurity);
    orders::IOrderCombo& clients = m_view.Combo(ids::kClient);
    securities.Enable(securities.Count() >= 2 && entry);
    clients.Enable(clients.Count() >= 2 && entry);
    const bool limit = Limit();
    m_view.Enable(ids::kPrice, limit);
    m_view.Enable(ids::kSum, limit);
    for (int id : {ids::kPrice, ids::rts::kStopPrice, ids::kSum})
        if (!m_view.IsEnabled(id) && !m_view.Text(id).empty()) m_view.SetText(id, "");
    DefineNumber(ids::kQuantity, "Кол-во", {});
    DefineNumber(ids::kPrice, "Цена", {5, false, 17});
    DefineNumber(ids::kSum, "Сумма", {5, false, 17});
    DefineNumber(ids::rts::kStopPrice, "Стоп-цена", {5, false, 17});
    const bool numbersFit = NumbersFit();
    auto positiveOrOff = [&](int id) { return !m_view.IsEnabled(id) || IsPositiveNumber(m_view.Text(id)); };
    const bool ok = numbersFit && positiveOrOff(ids::kQuantity) && positiveOrOff(ids::kPrice) &&
                    positiveOrOff(ids::rts::kStopPrice) && m_view.Combo(ids::kFirmAccount).Selection() >= 0 &&
                    !m_settlPair.empty() && securities.Selection() >= 0 && !m_issueId.empty() &&
                    (m_view.IsVisible(ids::kClientCode) || clients.Selection() >= 0);
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
}

void RtsOrderPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    const int kind = o.GetKind();
    auto put = [&o](std::string_view name, const std::string& value) { o.SetParam(name, &value); };
    put("IssueId", m_issueId);
    o.BeginDisplayList(true);
    if (o.GetAction() != orders::kActionEnter) {
        put("OrderNum", m_orderNum);
        o.AddDisplaySeparator();
    }
    put("ExtId", m_view.IsVisible(ids::kClientCode) ? m_view.Text(ids::kClientCode) : m_extId);
    put("SettlPair", m_settlPair);
    put("IssueName", m_issueName);
    o.AddDisplaySeparator();
    const bool sell = m_view.Checked(ids::kSell);
    put("Type", sell ? "A" : "B");
    const std::string qty = m_view.Text(ids::kQuantity), price = m_view.Text(ids::kPrice);
    const std::string sumText = m_view.Text(ids::kSum);
    put("Qty", qty);
    put("Price", price);
    std::string sum;
    FormatValueByKind(kestra::tables::kKindInteger, sum, Trim(sumText), 0);
    o.SetTextParam("Sum", sum, W("Сумма"));
    put("PayCond", m_payCond);
    o.AddDisplaySeparator();
    put("OrderType", Limit() ? "1" : "0");
    put("AON", m_view.Checked(ids::rts::kAllOrNone) ? "1" : "0");
    if (kind != 14) o.EndDisplayList();
    if (kind == 14) o.AddDisplaySeparator();
    put("ActPrice", m_view.Text(ids::rts::kStopPrice));
    if (kind == 14) {
        const int c = m_view.Combo(ids::rts::kCondition).Selection();
        put("TypeCatalyst", c == 1 ? "B" : c == 2 ? "T" : "A");
        put("ChangeCatalyst", m_view.Checked(ids::rts::kGreater) ? "U" : "D");
    } else {
        put("TypeCatalyst", " ");
        put("ChangeCatalyst", " ");
        o.BeginDisplayList(false);
    }
    o.AddDisplaySeparator();
    put("Memo", m_view.Text(ids::kComment));
    o.EndDisplayList();
    put("MaxAsset", kind == 14 ? (sell ? qty : sumText) : "0");
    const std::string side = sell ? W("ПРОДАТЬ") : W("КУПИТЬ");
    if (o.GetAction() == orders::kActionWithdraw)
        o.SetDescription(W("СНЯТЬ Заявку РТС №") + m_orderNum);
    else
        o.SetDescription(
            (o.GetAction() == orders::kActionChange ? W("ИЗМЕНИТЬ №") + m_orderNum + ": " : std::string()) +
            W("Заявка РТС ") + side + " " + m_issueName + W(" Курс ") + price + W(" Объем ") + qty);
}

}  // namespace kestra::orderforms

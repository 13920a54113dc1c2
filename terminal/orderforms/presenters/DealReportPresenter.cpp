#include "terminal/orderforms/presenters/DealReportPresenter.h"

#include <mutex>
#include <set>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormFields.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/orders/Transactions.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace rp = ids::report;

namespace {

using rows::Raw;

constexpr std::array<int, 4> kFilterIds{rp::kSecurity, rp::kAccount, rp::kPartner, rp::kPartnerAccount};
// The order's parameter each filter stands for.
constexpr std::array<const char*, 4> kFilterParams{"SecurityKey", "FirmAccount", "Partner", "PartnerFirmAccount"};

// The clearing type's entry text by its item data (1 or 2).
std::string ClearingTypeName(int type) { return type == 1 ? W("Простой") : W("Многосторонний"); }

std::string Shown(const CTRow& row, std::string_view column)
{
    const int index = row.GetHeader().FindColumn(column);
    return index < 0 ? std::string() : row.GetDisplayText(index);
}

// The key of a row's instrument: its board and code as stored.
std::string InstrumentKey(const CTRow& row) { return Raw(row, "ETC_SECBOARD") + Raw(row, "ETC_SECCODE"); }

}  // namespace

SVersion DealReportPresenter::Version() const { return deal::InterfaceVersion(Order()->Services()); }

const char* DealReportPresenter::SourceTable() const
{
    switch (Order()->GetAction()) {
    case orders::kActionEnter: return "RPTRADES";
    case orders::kActionConfirm: return "RECVREPORTS";
    case orders::kActionWithdraw: return "SENDREPORTS";
    default: return nullptr;
    }
}

int DealReportPresenter::ChosenPosition(Filter f) const
{
    const orders::IOrderCombo& combo = m_view.Combo(kFilterIds[f]);
    const int sel = combo.Selection();
    return sel < 0 ? -1 : combo.ItemData(sel);
}

void DealReportPresenter::Start()
{
    COrderData* order = Order();
    if (!order) return;
    LoadFromOrder();
    ShowCompensationSide();
    TakeGoneFromOrder();
    m_view.SetFocus(Traits().initialFocus);
    orders::IOrderCombo& clearing = m_view.Combo(rp::kClearingType);
    clearing.Clear();
    clearing.Select(clearing.AddItem("", 0));
    m_clearingOffered = AtoI(order->Services().SessionParameter("MicexMarket")) == 0 && Version() > SVersion(15);
    if (m_clearingOffered) {
        clearing.AddItem(ClearingTypeName(1), 1);
        clearing.AddItem(ClearingTypeName(2), 2);
    }
    // A report loaded from the pocket shows its own clearing type, read as
    // the build reads it: one the build refuses is none of the list's,
    // named, never the empty entry in its place.
    const std::optional<std::string> type = StoredFlag("ClearingType", {rp::kClearingType});
    m_clearing = !type ? -1 : *type == "S" ? 1 : *type == "M" ? 2 : 0;
    clearing.Enable(m_clearingOffered);
    ApplyKindLayout(false);
    NoteUntouched();
}

void DealReportPresenter::OnTextChanged(int id)
{
    // A compensation typed in place of a malformed one makes the report ready.
    if (id == rp::kCompensation) UpdateControls();
}

void DealReportPresenter::OnCommand(int id)
{
    if (!Order()) return;
    switch (id) {
    case rp::kSecurity:
    case rp::kAccount:
    case rp::kPartner:
    case rp::kPartnerAccount:
        for (int f = 0; f < kFilters; ++f)
            m_chosen[static_cast<std::size_t>(f)] = ChosenPosition(static_cast<Filter>(f));
        if (!m_loading) FillDealsGrid();
        break;
    case rp::kShowAll:
        m_showAll = !m_showAll;
        FillDealsGrid();
        break;
    case rp::kGrid: SelectionChanged(); break;
    case rp::kPay:
    case rp::kReceive:
        // The two ways of the compensation exclude each other.
        m_view.SetChecked(id == rp::kPay ? rp::kReceive : rp::kPay, false);
        m_view.SetChecked(id, true);
        break;
    case ids::kAction:
        orders::OnActionSelected(*Order(), m_view.Combo(ids::kAction));
        OnActionSelected();
        break;
    case rp::kClearingType:
        if (orders::IOrderCombo& clearing = m_view.Combo(rp::kClearingType); clearing.Selection() >= 0) {
            m_clearing = clearing.ItemData(clearing.Selection());
            // A list left open for a type it did not offer closes with the choice.
            m_clearingUnlisted = false;
            clearing.Enable(m_clearingOffered && Order()->GetKind() == 18);
            UpdateControls();
        }
        break;
    case ids::kSend:
        // A report whose clearing type is not the trader's yet waits for it.
        if (m_clearingUnlisted) break;
        OrderFormPresenter::OnCommand(id);
        break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

void DealReportPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    for (int f = 0; f < kFilters; ++f) {
        orders::IOrderCombo& combo = m_view.Combo(kFilterIds[static_cast<std::size_t>(f)]);
        combo.Clear();
        m_keys[static_cast<std::size_t>(f)].assign(1, std::string());
        if (f != kPartner) combo.AddItem(W(" (все) "), 0);
    }
    m_deals.clear();
    const bool entry = o.GetAction() == orders::kActionEnter;
    m_reportNumber = entry ? std::string() : o.GetParamValue("OrderNum");
    m_view.SetText(ids::kNumber, entry ? std::string() : W("№ ") + m_reportNumber);
    if (const char* name = SourceTable())
        if (CTRowSet* table = o.Services().ServerTable(name)) {
            std::array<std::string, kFilters> wanted;
            for (std::size_t f = 0; f < wanted.size(); ++f)
                wanted[f] = Wanted(static_cast<Filter>(f));
            std::lock_guard lock(table->GetRowsLock());
            for (int i = 0; i < table->GetCount(); ++i) {
                const CTRow& row = *table->GetRow(i);
                const std::array<std::pair<std::string, std::string>, kFilters> entries{
                    std::pair{InstrumentKey(row), Shown(row, "ETC_SECBOARD") + " - " + Shown(row, "ETC_SECCODE")},
                    {Raw(row, "ETC_ACCOUNT"), Shown(row, "ETC_ACCOUNT")},
                    {Raw(row, "ETC_CPFIRMID"), Shown(row, "ETC_CPFIRMID")},
                    {Raw(row, "ETC_CPACCOUNT"), Shown(row, "ETC_CPACCOUNT")}};
                for (std::size_t f = 0; f < entries.size(); ++f) {
                    std::vector<std::string>& keys = m_keys[f];
                    const auto& [key, text] = entries[f];
                    if (std::find(keys.begin() + 1, keys.end(), key) != keys.end()) continue;
                    keys.push_back(key);
                    orders::IOrderCombo& combo = m_view.Combo(kFilterIds[f]);
                    const int item = combo.AddItem(text, static_cast<int>(keys.size()) - 1);
                    if (key == wanted[f]) combo.Select(item);
                }
            }
        }
    for (int f = 0; f < kFilters; ++f)
        SettleFilter(static_cast<Filter>(f));
    for (int f = 0; f < kFilters; ++f) {
        m_chosen[static_cast<std::size_t>(f)] = ChosenPosition(static_cast<Filter>(f));
        m_view.Combo(kFilterIds[static_cast<std::size_t>(f)]).Enable(entry);
    }
    m_grid.EnableGrid(entry);
    m_loading = false;

    FillDealsGrid();
    if (!entry) {
        for (int r = 0; r < m_grid.RowCount(); ++r)
            m_grid.SetSelected(r, true);
        SelectionChanged();
    }
    OnActionSelected();
    std::string reports = o.GetParamValue("Reports");
    if (!reports.empty() && reports.find(',') == std::string::npos) {
        const std::string number = NoBlanks(reports.substr(0, reports.find(':')));
        for (int r = 0; r < m_grid.RowCount(); ++r)
            if (NoBlanks(m_grid.Cell(r, 0)) == number) {
                m_grid.SetSelected(r, true);
                SelectionChanged();
                break;
            }
    }
    // A report without confirmation is one only as the trader gave it: a
    // report the form shows again keeps his choice.
    m_view.SetChecked(rp::kNoConfirmation, o.GetParamValue("ComplexReport") == "Y");
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
}

std::string DealReportPresenter::Wanted(Filter f) const
{
    const COrderData& o = *Order();
    const char* param = kFilterParams[static_cast<std::size_t>(f)];
    return o.NothingChosen(param) ? o.GoneKey(param) : o.GetParamValue(param);
}

void DealReportPresenter::SettleFilter(Filter f)
{
    COrderData& o = *Order();
    const char* param = kFilterParams[static_cast<std::size_t>(f)];
    orders::IOrderCombo& combo = m_view.Combo(kFilterIds[static_cast<std::size_t>(f)]);
    if (combo.Selection() >= 0) {
        // Found again by its key.
        if (o.NothingChosen(param)) o.ChoiceMade(param);
        return;
    }
    // Every entry, as the report left it (and a kind it went to kept it, no
    // default in its place): " (все) " again.
    if (const std::string* entry = o.GoneEntry(param);
        entry && entry->empty() && o.GoneKey(param).empty() && f != kPartner && combo.Count() > 0) {
        o.ChoiceMade(param);
        combo.Select(0);
        return;
    }
    // A new report's defaults: the first instrument (the entry after
    // " (все) "), the first partner, and every account.
    if (orders::TakesFirstEntry(o, param)) {
        if (f == kInstrument && combo.Count() > 1)
            combo.Select(1);
        else
            rows::SelectFirstIfNone(combo);
        return;
    }
    // A report loaded from a row keeps what it names: a filter it names
    // none for shows " (все) ", the partner (which has no such entry) none;
    // one the deals no longer list is none, named, never another deal's.
    const std::string wanted = Wanted(f);
    if (wanted.empty() && f != kPartner && combo.Count() > 0) {
        combo.Select(0);
        return;
    }
    combo.Select(-1);
    if (!o.NothingChosen(param))
        o.SetNothingChosen(param, f == kInstrument ? orders::InstrumentOfKey(wanted) : TrimRight(wanted), wanted);
}

void DealReportPresenter::Destroy()
{
    OrderFormPresenter::Destroy();
    COrderData* order = Order();
    if (!order) return;
    // A filter of every entry goes on as none chosen: the next kind's list
    // shows none chosen rather than its default or a value last used, and
    // the way back finds " (все) " again.
    for (int f = 0; f < kFilters; ++f)
        if (f != kPartner && ChosenPosition(static_cast<Filter>(f)) == 0) {
            const char* param = kFilterParams[static_cast<std::size_t>(f)];
            order->SetNothingChosen(param, {}, {});
            order->DropParam(param);
        }
}

std::vector<RowList> DealReportPresenter::CodeLists() const
{
    return {{rp::kSecurity, {}, {}, W("Инструмент"), kFilterParams[kInstrument]},
            {rp::kAccount, {}, {}, W("Счет"), kFilterParams[kAccount]},
            {rp::kPartner, {}, {}, W("Партнер"), kFilterParams[kPartner]},
            {rp::kPartnerAccount, {}, {}, W("Счет партнера"), kFilterParams[kPartnerAccount]}};
}

void DealReportPresenter::FillDealsGrid()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_grid.Reset({W("Номер"), W("Дата"), W("Кол-во"), W("Объем")});
    const char* name = SourceTable();
    CTRowSet* table = name ? o.Services().ServerTable(name) : nullptr;
    if (table) {
        std::lock_guard lock(table->GetRowsLock());
        const CTHeader& h = table->GetHeader();
        bool complete = true;
        for (const char* column : {"ETC_TRADENO", "ETC_TRADEDATE", "ETC_QUANTITY", "ETC_VALUE", "ETC_STATUS",
                                   "ETC_ACCOUNT", "ETC_CPFIRMID", "ETC_CPACCOUNT", "ETC_SECBOARD", "ETC_SECCODE"})
            complete = complete && h.FindColumn(column) >= 0;
        const bool hasMember = h.FindColumn("MEMBERID") >= 0, hasReport = h.FindColumn("ETC_REPORTNO") >= 0;
        const std::string extra = Trim(o.Services().ExtraAccount());
        const bool entry = o.GetAction() == orders::kActionEnter;
        auto chosen = [this](Filter f) -> const std::string* {
            const int at = m_chosen[static_cast<std::size_t>(f)];
            const auto& keys = m_keys[static_cast<std::size_t>(f)];
            return at > 0 && at < static_cast<int>(keys.size()) ? &keys[static_cast<std::size_t>(at)] : nullptr;
        };
        const std::string* instrument = chosen(kInstrument);
        const std::string* account = chosen(kAccount);
        const std::string* partner = chosen(kPartner);
        const std::string* partnerAccount = chosen(kPartnerAccount);
        for (int i = 0; complete && i < table->GetCount(); ++i) {
            const CTRow& row = *table->GetRow(i);
            if (hasMember && !extra.empty() && Trim(Raw(row, "MEMBERID")) != extra) continue;
            const std::string status = Raw(row, "ETC_STATUS");
            if (!m_showAll && status != "U" && status != "O" && status != "Q" && status != "T") continue;
            if (instrument && InstrumentKey(row) != *instrument) continue;
            if (account && Raw(row, "ETC_ACCOUNT") != *account) continue;
            if (Raw(row, "ETC_CPFIRMID") != (partner ? *partner : std::string())) continue;
            if (partnerAccount && Raw(row, "ETC_CPACCOUNT") != *partnerAccount) continue;
            if (hasReport && !entry && Trim(Raw(row, "ETC_REPORTNO")) != Trim(m_reportNumber)) continue;
            m_grid.AddRow({Shown(row, "ETC_TRADENO"), Shown(row, "ETC_TRADEDATE"), Shown(row, "ETC_QUANTITY"),
                           Shown(row, "ETC_VALUE")});
            if (row.GetDecimals() >= 0) o.SetDecimals(row.GetDecimals());
        }
    }
    m_grid.ClearSelection();
    SelectionChanged();
    m_grid.AutoSize();
}

void DealReportPresenter::RefreshDealsGrid()
{
    if (!Order()) return;
    std::set<std::string> selected;
    for (int r = 0; r < m_grid.RowCount(); ++r)
        if (m_grid.IsSelected(r)) selected.insert(NoBlanks(m_grid.Cell(r, 0)));
    FillDealsGrid();
    if (selected.empty()) return;
    for (int r = 0; r < m_grid.RowCount(); ++r)
        if (selected.count(NoBlanks(m_grid.Cell(r, 0)))) m_grid.SetSelected(r, true);
    SelectionChanged();
}

void DealReportPresenter::SelectionChanged()
{
    m_deals.clear();
    m_totalValue = ExactNumber();
    m_totalQuantity = 0;
    for (int r = 0; r < m_grid.RowCount(); ++r) {
        if (!m_grid.IsSelected(r)) continue;
        m_totalValue = m_totalValue + ExactNumber::Parse(NoBlanks(m_grid.Cell(r, 3)));
        const std::int64_t quantity = AtoI64(NoBlanks(m_grid.Cell(r, 2)));
        m_totalQuantity += quantity;
        m_deals.push_back(NoBlanks(m_grid.Cell(r, 0)) + (quantity < 0 ? ":S" : ":B"));
    }
    ShowTotals();
    UpdateControls();
}

void DealReportPresenter::ShowTotals()
{
    const int decimals = std::max(0, Order() ? Order()->GetDecimals() : 0);
    m_view.SetText(rp::kTotalQuantity, GroupThousands(std::to_string(m_totalQuantity)));
    m_view.SetText(rp::kTotalValue, m_totalValue.Valid() ? GroupThousands(m_totalValue.Text(decimals)) : std::string());
}

void DealReportPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    const std::size_t n = m_deals.size();
    const bool fewEnough = order->GetKind() != 18 || Version() >= SVersion(15) || n <= 4;
    // The compensation may come from the pocket or an import as it was
    // written there: the form names it before it can be sent.
    DefineNumber(rp::kCompensation, "Сумма", {2, false, 16});
    const bool numbersFit = NumbersFit();
    if (numbersFit && m_clearingUnlisted)
        m_view.ShowProblem(orders::RowGoneText(W("Тип клиринга"), ClearingTypeName(m_clearing)));
    m_view.Enable(ids::kSend, numbersFit && n >= 1 && fewEnough && !m_clearingUnlisted);
    m_view.Enable(ids::kPocket, false);
}

void DealReportPresenter::OnActionSelected()
{
    COrderData& o = *Order();
    const int action = o.GetAction(), kind = o.GetKind();
    m_view.Show(ids::kNumber, action != orders::kActionEnter);
    m_view.Show(ids::kWithdraw, kind == 18 && action != orders::kActionEnter && action != orders::kActionWithdraw);
    m_view.SetText(ids::kSend, action == orders::kActionWithdraw ? W("СНЯТЬ") : W("ВВОД"));
    m_view.Combo(rp::kClearingType).Enable(m_clearingOffered && kind == 18 && action != orders::kActionWithdraw);
    for (int id : {rp::kCompensation, rp::kPay, rp::kReceive})
        m_view.Enable(id, false);
    m_view.SetText(rp::kCompensation, "");
    m_view.Combo(ids::kAction).Enable(false);
    UpdateControls();
}

void DealReportPresenter::ShowCompensationSide()
{
    // The way stored with a refusal (from the pocket) is read as the build
    // reads it: one it refuses checks neither radio, is named and kept
    // whole until the trader clicks one; a refusal that has none pays.
    const std::optional<std::string> side = StoredFlag("CompBuySell", {rp::kPay, rp::kReceive});
    m_view.SetChecked(rp::kPay, side && *side != "S");
    m_view.SetChecked(rp::kReceive, side && *side == "S");
}

void DealReportPresenter::ApplyKindLayout(bool)
{
    COrderData* order = Order();
    if (!order) return;
    const int kind = order->GetKind();
    orders::IOrderCombo& clearing = m_view.Combo(rp::kClearingType);
    // The refusal shows the empty clearing type; the report, the one chosen for it.
    const int wanted = kind == 19 ? 0 : m_clearing;
    int at = -1;
    for (int i = 0; i < clearing.Count(); ++i)
        if (clearing.ItemData(i) == wanted) at = i;
    // A report's type this session's list does not offer (one loaded from
    // the pocket of a session that offered it) is none, never the empty
    // entry in its place: it is named, and the list stays open for the
    // trader to choose from until he does.
    m_clearingUnlisted = wanted > 0 && at < 0 && order->GetAction() != orders::kActionWithdraw;
    if (at >= 0 || wanted < 0 || m_clearingUnlisted) clearing.Select(at);
    clearing.Enable((m_clearingOffered || m_clearingUnlisted) && kind == 18);
    const bool compensation = kind == 19 && Version() >= SVersion(23);
    for (int id : {rp::kCompensation, rp::kPay, rp::kReceive})
        m_view.Enable(id, compensation);
    // The amount the trader typed at the refusal stays the order's, never
    // sent, for the refusal he comes back to.
    if (compensation) {
        m_view.SetText(rp::kCompensation, order->GetParamValue("CompVal"));
        // A way the trader has not given yet is the order's again.
        if (!m_view.Checked(rp::kPay) && !m_view.Checked(rp::kReceive)) ShowCompensationSide();
    } else {
        m_view.SetText(rp::kCompensation, "");
        // No compensation is written here: a stored way the build would
        // refuse holds nothing back, and the order keeps it as it is.
        KindGivesFlag("CompBuySell");
    }
    UpdateControls();
}

void DealReportPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    const int kind = o.GetKind();
    for (int f = 0; f < kFilters; ++f) {
        const int at = ChosenPosition(static_cast<Filter>(f));
        const auto& keys = m_keys[static_cast<std::size_t>(f)];
        const char* param = kFilterParams[static_cast<std::size_t>(f)];
        if (at > 0 && at < static_cast<int>(keys.size())) {
            o.SetValue(param, keys[static_cast<std::size_t>(at)]);
        } else if (at == 0) {
            // " (все) ": the report names no entry of the filter, and the
            // order holds none. A value last used, a table row's or the kind
            // before's would stay in it unseen, be remembered as this
            // report's, and be taken for the trader's choice when the report
            // comes back.
            o.DropParam(param);
        }
    }
    o.BeginDisplayList(true);
    const std::string value = NoBlanks(m_view.Text(rp::kTotalValue));
    const std::string quantity = NoBlanks(m_view.Text(rp::kTotalQuantity));
    deal::Put(o, "TotalValue", value, "Нетто-объем");
    deal::Put(o, "TotalQty", quantity, "Нетто-количество");
    if (kind == 18) {
        orders::IOrderCombo& clearing = m_view.Combo(rp::kClearingType);
        const int type = clearing.Selection() < 0 ? 0 : clearing.ItemData(clearing.Selection());
        if (type == 1 || type == 2) {
            o.AddDisplaySeparator();
            deal::Put(o, "ClearingType", type == 1 ? "S" : "M");
            deal::Put(o, "ClearingTypeStr", ClearingTypeName(type), "Тип клиринга");
        } else {
            deal::Put(o, "ClearingType", " ");
        }
    }
    const bool compensation = kind == 19 && Version() >= SVersion(23);
    const bool receive = m_view.Checked(rp::kReceive);
    const std::string amount = NoBlanks(m_view.Text(rp::kCompensation));
    if (compensation) {
        o.AddDisplaySeparator();
        deal::Put(o, "CompVal", amount, "Сумма отступного");
        // With neither way checked the order keeps the one it carries.
        const bool given = receive || m_view.Checked(rp::kPay);
        deal::Put(o, "CompBuySell", given ? std::string(receive ? "S" : "B") : o.GetParamValue("CompBuySell"));
    }
    const bool noConfirmation = m_view.Checked(rp::kNoConfirmation);
    deal::Put(o, "ComplexReport", noConfirmation ? "Y" : "N");
    if (noConfirmation) {
        o.AddDisplaySeparator();
        deal::Put(o, "ComplexReportStr", W("Да"), "Без подтверждения");
    }
    o.EndDisplayList();
    std::string reports;
    for (const std::string& d : m_deals)
        reports += (reports.empty() ? "" : ",") + d;
    o.SetValue("Reports", reports);

    if (kind == 18)
        o.SetDescription(W("Отчёт для исполнения ") + m_view.Text(rp::kSecurity) + W(" Объем ") +
                         m_view.Text(rp::kTotalValue) + W(" Количество ") + m_view.Text(rp::kTotalQuantity));
    else if (!compensation)
        o.SetDescription(W("Отказ от исполнения сделки"));
    else
        o.SetDescription(W("Отступной за отказ от исполнения сделки: ") + (receive ? W("получить") : W("заплатить")) +
                         W(" сумму ") + m_view.Text(rp::kCompensation));
}

}  // namespace kestra::orderforms

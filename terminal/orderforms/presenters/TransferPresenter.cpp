#include "terminal/orderforms/presenters/TransferPresenter.h"

#include <map>
#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/Version.h"
#include "terminal/orderforms/presenters/DealFormParts.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace tr = ids::transfer;

namespace {

SVersion ServerVersion(const COrderData& o) { return SVersion::Parse(o.Services().SessionParameter("MicexInterface")); }

using deal::Put;

}  // namespace

std::string PairedAccount(std::string account)
{
    const bool plusFourth = account.find('+') == 3;
    for (char& c : account) {
        if (plusFourth && c == '+')
            c = '-';
        else if (!plusFourth && c == '-')
            c = '+';
    }
    return account;
}

// ---------------------------------------------------------------- kind 25

void AccountTransferPresenter::OnCommand(int id)
{
    if (!Order()) return;
    switch (id) {
    case ids::kFirmAccount:
    case tr::kCredit: OnAccount(id); break;
    case tr::kPaired: OnPairedClicked(); break;
    case ids::kSecurity: OnInstrument(); break;
    case tr::kRemainder: break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

void AccountTransferPresenter::OnTextChanged(int id)
{
    if (Order() && id == ids::kQuantity && m_view.Focused() == id) UpdateControls();
}

void AccountTransferPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    OnActionChanged();
    m_view.SetChecked(tr::kPaired, o.GetParamValue("RelAcc") != "D");
    m_view.SetChecked(tr::kRemainder, StoredFlag("TransferType", {tr::kRemainder}).value_or("") == "F");
    const std::string debit = o.GetParamValue("FirmAccount"), credit = o.GetParamValue("CPAccount");
    m_view.SetText(ids::kQuantity, o.GetParamValue("Volume"));
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    // The client only scopes the account lists; the form shows neither control.
    m_view.Show(ids::kClient, false);
    m_view.Show(ids::kClientCode, false);
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(tr::kCredit));
    SettleAccount(ids::kFirmAccount, "FirmAccount", debit);
    SettleAccount(tr::kCredit, "CPAccount", credit);
    OnAccount(ids::kFirmAccount);
    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    OnInstrument();
    m_loading = false;
    UpdateControls();
}

std::vector<RowList> AccountTransferPresenter::RowLists() const
{
    return {{ids::kSecurity, "securities", {}, W("Инструмент"), "SecurityKey"},
            {ids::kFirmAccount, "accounts", "firmaccount", W("Счет"), "FirmAccount"},
            {tr::kCredit, "accounts", "firmaccount", W("Счет"), "CPAccount"}};
}

std::string AccountTransferPresenter::AccountColumn(int list, std::string_view column) const
{
    const CTRowSet* accounts = Order()->Services().ReferenceSet("accounts");
    if (!accounts) return {};
    std::lock_guard lock(accounts->GetRowsLock());
    const CTRow* row = rows::Chosen(m_view.Combo(list), accounts, "firmaccount");
    return row ? rows::Raw(*row, column) : std::string();
}

bool AccountTransferPresenter::SelectStartingWith(int list, const std::string& prefix)
{
    orders::IOrderCombo& combo = m_view.Combo(list);
    const CTRowSet* accounts = Order()->Services().ReferenceSet("accounts");
    if (!accounts) return true;
    std::lock_guard lock(accounts->GetRowsLock());
    for (int i = 0; i < combo.Count(); ++i) {
        const CTRow* row = orders::FindKeyedRow(accounts, "firmaccount", combo.ItemKey(i));
        if (row && rows::Raw(*row, "firmaccount").starts_with(prefix)) {
            combo.Select(i);
            return true;
        }
    }
    return false;
}

void AccountTransferPresenter::SettleAccount(int list, std::string_view param, const std::string& code)
{
    COrderData& o = *Order();
    orders::IOrderCombo& combo = m_view.Combo(list);
    // The debited list keeps what the fill settled for a choice held as gone
    // (back in the list, or none); the credited list holds none.
    if (o.NothingChosen(param)) {
        if (list != ids::kFirmAccount) combo.Select(-1);
        return;
    }
    // Every code begins with nothing: an order that names no account takes
    // the list's first one only as a new order's default. An order loaded
    // from the pocket or a file names its accounts, or holds none, named.
    if (!code.empty() || orders::TakesFirstEntry(o, param)) {
        if (SelectStartingWith(list, code) || code.empty()) return;
    }
    // An account that left the table is no reason to take another.
    combo.Select(-1);
    o.SetNothingChosen(param, code, code);
}

bool AccountTransferPresenter::PairsOnItsOwn() const
{
    // A change of kind hands over accounts the trader chose at another kind:
    // they are shown as they are, paired or not.
    const COrderData& o = *Order();
    return !Refilling() && (!m_loading || (o.IsNewOrder() && !o.ChangingKind()));
}

std::string AccountTransferPresenter::PairFrom(int changed, int other)
{
    std::string code = AccountColumn(other, "bankaccid");
    // No account chosen has no pair: the other list keeps its choice, or
    // none. A refill finds both choices again as the trader left them,
    // paired or not: pairing is for the trader's own choices. An order
    // loaded from the pocket or a file names both its accounts, which the
    // trader may have chosen apart after pairing them.
    if (PairsOnItsOwn() && m_view.Checked(tr::kPaired) && m_view.Combo(changed).Selection() >= 0) {
        orders::OnFirmAccountSelected(*Order(), m_view.Combo(changed));
        SelectStartingWith(other, PairedAccount(AccountColumn(changed, "firmaccount")));
        code = AccountColumn(changed, "bankaccid");
    }
    return code;
}

void AccountTransferPresenter::OnAccount(int changed)
{
    const int other = changed == ids::kFirmAccount ? tr::kCredit : ids::kFirmAccount;
    if (changed == tr::kCredit && m_view.Combo(tr::kCredit).Selection() >= 0) Order()->ChoiceMade("CPAccount");
    const std::string code = PairFrom(changed, other);
    auto label = [](int list) { return list == ids::kFirmAccount ? tr::kDebitCode : tr::kCreditCode; };
    m_view.SetText(label(changed), AccountColumn(changed, "bankaccid"));
    // A refill shows each list's code as its account now has it, and none
    // for a list whose account left.
    if (!code.empty() || Refilling()) m_view.SetText(label(other), code);
    UpdateControls();
}

void AccountTransferPresenter::OnPairedClicked()
{
    if (m_view.Checked(tr::kPaired)) m_view.SetText(tr::kDebitCode, PairFrom(tr::kCredit, ids::kFirmAccount));
    UpdateControls();
}

void AccountTransferPresenter::OnInstrument()
{
    COrderData& o = *Order();
    orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    m_view.SetText(tr::kLot, rows::InstrumentFigure(m_view.Combo(ids::kSecurity), std::to_string(o.GetLotSize())));
    const std::string key = o.GetParamValue("SecurityKey");
    // Roubles and kopecks move between any two accounts; anything else, as
    // the trader chooses it, between the two of a pair. The trader may clear
    // the box after that, and a refill leaves it as the trader left it.
    if (PairsOnItsOwn() && key != "TRANRUB         " && key != "TRANKOP         ") {
        m_view.SetChecked(tr::kPaired, true);
        OnPairedClicked();
    }
    m_view.Enable(tr::kPaired, true);
    UpdateControls();
}

void AccountTransferPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    m_view.Enable(ids::kComment, !(ServerVersion(*order) < SVersion(20)));
    DefineNumber(ids::kQuantity, "Количество", {});
    const int debit = m_view.Combo(ids::kFirmAccount).Selection(), credit = m_view.Combo(tr::kCredit).Selection();
    const bool ok = NumbersFit() && IsPositiveNumber(m_view.Text(ids::kQuantity)) && debit >= 0 && credit >= 0 &&
                    m_view.Combo(ids::kSecurity).Selection() >= 0 && debit != credit;
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
}

void AccountTransferPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    const std::string transferType = m_view.Checked(tr::kRemainder) ? "F" : " ";
    // The transfer's text writes its own side; the side the order holds is
    // the trader's, for the kind he comes back to, and is left as it is.
    Put(o, "RelAcc", m_view.Checked(tr::kPaired) ? "R" : "D");
    Put(o, "TransferType", transferType);
    Put(o, "AccountName", "");
    o.BeginDisplayList(true);
    const std::string security = m_view.Text(ids::kSecurity), debit = m_view.Text(ids::kFirmAccount);
    const std::string credit = m_view.Text(tr::kCredit), volume = m_view.Text(ids::kQuantity);
    Put(o, "SecurityName", security, "Инструмент");
    o.AddDisplaySeparator();
    Put(o, "FirmAccount", debit);
    Put(o, "CPAccount", credit, "Торговый счет №2");
    o.AddDisplaySeparator();
    Put(o, "Volume", volume);
    Put(o, "TransferType", transferType);
    Put(o, "BrokerRef", m_view.Text(ids::kComment));
    o.EndDisplayList();
    o.SetDescription(W("Списать ") + security + W(" со счёта ") + debit + W(" на счёт ") + credit + W(" объём ") +
                     volume);
}

// ---------------------------------------------------------------- kind 41

std::vector<RowList> PositionTransferPresenter::RowLists() const
{
    return {{ids::kSecurity, "securities", {}, W("Инструмент"), "SecurityKey"},
            {ids::kFirmAccount, "accounts", {}, W("Счет")},
            {tr::kToPosition, "accounts", {}, W("Счет")}};
}

void PositionTransferPresenter::ReloadLists()
{
    constexpr int kTyped[] = {ids::kSum, tr::kRemark, tr::kClientCode, tr::kPartnerRemark, tr::kPartnerClientCode};
    std::vector<std::string> typed;
    for (int id : kTyped)
        typed.push_back(m_view.Text(id));
    const std::string partner = Partner();
    const bool chosenPartner = m_view.Combo(tr::kPartner).Selection() >= 0;
    LoadFromOrder();
    for (std::size_t i = 0; i < typed.size(); ++i)
        m_view.SetText(kTyped[i], typed[i]);
    if (chosenPartner)
        for (std::size_t i = 0; i < m_partnerCodes.size(); ++i)
            if (m_partnerCodes[i] == partner) m_view.Combo(tr::kPartner).Select(static_cast<int>(i));
}

void PositionTransferPresenter::DeriveAgain()
{
    m_view.SetText(tr::kFromCode, Code(ids::kFirmAccount));
    m_view.SetText(tr::kToCode, Code(tr::kToPosition));
}

bool PositionTransferPresenter::Version24() const { return !(ServerVersion(*Order()) < SVersion(24)); }

void PositionTransferPresenter::OnCommand(int id)
{
    if (!Order()) return;
    switch (id) {
    case ids::kFirmAccount: m_view.SetText(tr::kFromCode, Code(ids::kFirmAccount)); break;
    case tr::kToPosition: m_view.SetText(tr::kToCode, Code(tr::kToPosition)); break;
    case ids::kSecurity: orders::OnSecuritySelected(*Order(), m_view.Combo(ids::kSecurity)); break;
    case tr::kPartner: break;
    case ids::kAction: return;  // the form keeps to its entries
    default: OrderFormPresenter::OnCommand(id); return;
    }
    UpdateControls();
}

void PositionTransferPresenter::OnTextChanged(int id)
{
    if (id == ids::kSum) UpdateControls();
}

void PositionTransferPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity), "etc_seccode");
    FillPartners();
    FillPositions();
    orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    UpdateControls();
}

void PositionTransferPresenter::FillPartners()
{
    orders::IOrderCombo& combo = m_view.Combo(tr::kPartner);
    combo.Clear();
    m_partnerCodes.clear();
    if (const CEnumData* firms = Order()->Services().Enumeration("Firms")) {
        for (const auto& [code, name] : firms->GetEntries()) {
            combo.AddItem(name.empty() ? code : name + " (" + code + ")", static_cast<int>(m_partnerCodes.size()));
            m_partnerCodes.push_back(code);
        }
    }
    // No partner until the user picks one: a transfer stays within the firm by default.
    combo.Select(-1);
}

void PositionTransferPresenter::FillPositions()
{
    orders::IOrderCombo& from = m_view.Combo(ids::kFirmAccount);
    orders::IOrderCombo& to = m_view.Combo(tr::kToPosition);
    from.Clear();
    to.Clear();
    m_codes.clear();
    orders::OrderServices& services = Order()->Services();
    const CTRowSet* accounts = services.ReferenceSet("accounts");
    const CTRowSet* positions = services.ServerTable("MEMBERSPOSITIONS");
    // The positions' descriptions first: a server table's lock comes before
    // a reference set's.
    std::map<std::string, std::string> descriptions;
    if (positions) {
        std::lock_guard held(positions->GetRowsLock());
        for (int j = 0; j < positions->GetCount(); ++j)
            descriptions.emplace(rows::Raw(*positions->GetRow(j), "TAG_SECCODE"),
                                 rows::Raw(*positions->GetRow(j), "ETC_DESCRIPTION"));
    }
    if (accounts) {
        std::lock_guard lock(accounts->GetRowsLock());
        for (int i = 0; i < accounts->GetCount(); ++i) {
            const CTRow& row = *accounts->GetRow(i);
            if (rows::Raw(row, "etc_type") != "C") continue;
            const std::string code = rows::Raw(row, "firmaccount");
            const auto found = descriptions.find(code);
            const std::string text = found == descriptions.end() ? code : found->second;
            const int index = static_cast<int>(m_codes.size());
            m_codes.push_back(code);
            from.AddItem(text, index, row.GetKey());
            to.AddItem(text, index, row.GetKey());
        }
    }
    from.Select(-1);
    to.Select(-1);
    m_view.SetText(tr::kFromCode, "");
    m_view.SetText(tr::kToCode, "");
}

std::string PositionTransferPresenter::Code(int list) const
{
    const orders::IOrderCombo& combo = m_view.Combo(list);
    const int sel = combo.Selection();
    const int index = sel < 0 ? -1 : combo.ItemData(sel);
    return index >= 0 && index < static_cast<int>(m_codes.size()) ? m_codes[static_cast<std::size_t>(index)]
                                                                  : std::string();
}

std::string PositionTransferPresenter::Partner() const
{
    const orders::IOrderCombo& combo = m_view.Combo(tr::kPartner);
    const int sel = combo.Selection();
    if (sel < 0) return m_view.Text(tr::kPartner);
    const int index = combo.ItemData(sel);
    return index >= 0 && index < static_cast<int>(m_partnerCodes.size())
               ? m_partnerCodes[static_cast<std::size_t>(index)]
               : std::string();
}

void PositionTransferPresenter::UpdateControls()
{
    if (!Order()) return;
    const bool v24 = Version24();
    const bool partner = !Partner().empty();
    m_view.Enable(tr::kRemark, v24);
    m_view.Enable(tr::kClientCode, v24);
    m_view.Enable(tr::kPartnerRemark, v24 && partner);
    m_view.Enable(tr::kPartnerClientCode, v24 && partner);
    // Sixteen characters, a sign and as many decimals as the instrument has.
    DefineNumber(ids::kSum, "Сумма", {std::max(0, Order()->GetDecimals()), true, 16});
    const bool ok = NumbersFit() && m_view.Combo(ids::kFirmAccount).Selection() >= 0 &&
                    m_view.Combo(tr::kToPosition).Selection() >= 0 && IsPositiveNumber(m_view.Text(ids::kSum));
    m_view.Enable(ids::kSend, ok);
}

void PositionTransferPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    const bool v24 = Version24();
    o.BeginDisplayList(true);
    Put(o, "SecurityName", m_view.Text(ids::kSecurity), "Инструмент");
    Put(o, "Qty", m_view.Text(ids::kSum), "Сумма");
    o.AddDisplaySeparator();
    Put(o, "FirmAccount", Code(ids::kFirmAccount), "Со счета");
    Put(o, "FirmAccountDesc", m_view.Text(ids::kFirmAccount), "   (позиция)");
    o.AddDisplaySeparator();
    Put(o, "PartnerAccount", Code(tr::kToPosition), "На счет");
    Put(o, "PartnerAccountDesc", m_view.Text(tr::kToPosition), "   (позиция)");
    // An empty value is not shown; one left from an earlier send is emptied
    // so that it does not go out again.
    auto optional = [&](std::string_view name, int id, const char* caption) {
        const std::string value = v24 ? m_view.Text(id) : std::string();
        if (!value.empty())
            Put(o, name, value, caption);
        else if (o.HasParam(name))
            o.SetValue(name, "");
    };
    optional("Remark", tr::kRemark, "Примечание");
    optional("ClientCode", tr::kClientCode, "Код клиента");
    const std::string partner = Partner();
    if (!partner.empty()) {
        Put(o, "Partner", partner, "Партнеру");
        optional("CpRemark", tr::kPartnerRemark, "Примечание партнера");
        optional("CpClientCode", tr::kPartnerClientCode, "Код клиента партнера");
    } else {
        if (o.HasParam("Partner")) o.SetValue("Partner", "");
        for (const char* name : {"CpRemark", "CpClientCode"})
            if (o.HasParam(name)) o.SetValue(name, "");
    }
    o.EndDisplayList();
}

}  // namespace kestra::orderforms

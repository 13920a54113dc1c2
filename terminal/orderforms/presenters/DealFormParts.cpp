/*
 * Holds the steps that forms of addressed deals share: filling and saving the code lists, checking
 * that the needed choices are made, and loading, enabling and describing the common controls.
 * LoadHead empties the client, instrument and account lists that LoadLists then fills, and
 * EnableLists goes by their entry counts, so it belongs after both. A partner or code the lists
 * lack is marked on the order as not chosen, and that mark is lifted when a choice is made.
 */
#include "terminal/orderforms/presenters/DealFormParts.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orderforms::deal {

using orders::COrderData;

void Put(COrderData& o, std::string_view name, const std::string& value, const char* caption)
{
    if (caption) {
        const std::string c = W(caption);
        o.SetParam(name, &value, nullptr, &c);
    } else {
        o.SetParam(name, &value);
    }
}

SVersion InterfaceVersion(const orders::OrderServices& s)
{
    return SVersion::Parse(s.SessionParameter("MicexInterface"));
}

void FillSettleCodes(const COrderData& o, orders::IOrderCombo& combo)
{
    combo.Clear();
    int n = 0;
    // Without the dictionary the list stays empty. The code is passed as the entry's key too,
    // which is what SelectSettleCode searches by.
    if (const CEnumData* codes = o.Services().Enumeration("SettleCodes"))
        for (const auto& [code, text] : codes->GetEntries())
            combo.AddItem(code, n++, code);
    combo.Select(-1);
}

bool SelectSettleCode(COrderData& o, orders::IOrderCombo& combo, const std::string& code)
{
    const int at = orders::FindItemByKey(combo, code);
    if (at < 0) return false;
    combo.Select(at);
    // Lifts the mark left when the stored code was not in the list; otherwise the order would go
    // on counting as one without a code.
    if (o.NothingChosen("SettleCode")) o.ChoiceMade("SettleCode");
    return true;
}

std::string ChosenText(IOrderFormView& view, int id)
{
    // Text is read only with an entry selected, so text without a choice behind it is never taken
    // for a code.
    return view.Combo(id).Selection() >= 0 ? view.Text(id) : std::string();
}

// Tries in turn the named firm, the own firm added by its code, and the first firm as a new deal's
// default; failing these, nothing is selected. Each branch that ends early has already selected an
// entry.
void PartnerList::Fill(COrderData& o, orders::IOrderCombo& combo, const std::string& code, bool firstWhenNone,
                       bool ownFirm)
{
    combo.Clear();
    m_codes.clear();
    if (const CEnumData* firms = o.Services().Enumeration("Firms"))
        for (const auto& [firm, name] : firms->GetEntries()) {
            // Each entry carries its position in m_codes, taken before the code is pushed, so the
            // code is found through the item data and not through the entry's place in the list. A
            // firm "AB01" named "Bank" shows as "Bank (AB01)"; one without a name shows its code
            // alone.
            combo.AddItem(name.empty() ? firm : name + " (" + firm + ")", static_cast<int>(m_codes.size()));
            m_codes.push_back(firm);
        }
    // A partner held as gone is looked for again by its code.
    const bool held = !ownFirm && o.NothingChosen("Partner");
    // For a held partner the code passed in is ignored and the remembered key is used. Trailing
    // blanks go first, as Select compares exactly.
    const std::string named = TrimRight(held ? o.GoneKey("Partner") : code);
    if (Select(combo, named)) {
        if (held) o.ChoiceMade("Partner");
        return;
    }
    if (ownFirm && !named.empty()) {
        // The user's own firm is the partner whether the list has it or not.
        combo.Select(combo.AddItem(named, static_cast<int>(m_codes.size())));
        m_codes.push_back(named);
        return;
    }
    // A firm the order names that the list no longer has is no reason to
    // deal with another: none is chosen, named, and the deal waits for a
    // choice. Nor is the list's first firm the partner of a deal loaded
    // without one: the first firm is a new deal's default only.
    const bool first =
        firstWhenNone && !held && named.empty() && combo.Count() > 0 && orders::TakesFirstEntry(o, "Partner");
    combo.Select(first ? 0 : -1);
    // A partner the firms' list does not name (another market's firm) is the
    // order's again on the way back to a kind that names it.
    if (!named.empty() && !held) o.HoldForTheWayBack("Partner", named);
    const bool loaded = !orders::TakesFirstEntry(o, "Partner");
    // An unlisted "XY" is marked here under its own code, and a loaded deal without a partner
    // under an empty one. A new deal with no code and an empty firm list gets no mark, and a
    // partner already held keeps the mark it has.
    if (firstWhenNone && !first && !held && !ownFirm && (loaded || !named.empty()))
        o.SetNothingChosen("Partner", named, named);
}

// The selection and the index it carries are both checked, so an entry without a matching code
// gives an empty text.
std::string PartnerList::Chosen(const orders::IOrderCombo& combo) const
{
    const int sel = combo.Selection();
    if (sel < 0 || sel >= combo.Count()) return {};
    const int index = combo.ItemData(sel);
    return index >= 0 && index < static_cast<int>(m_codes.size()) ? m_codes[static_cast<std::size_t>(index)]
                                                                  : std::string();
}

bool PartnerList::Select(orders::IOrderCombo& combo, std::string_view code) const
{
    for (int i = 0; i < combo.Count(); ++i) {
        const int index = combo.ItemData(i);
        if (index >= 0 && index < static_cast<int>(m_codes.size()) &&
            m_codes[static_cast<std::size_t>(index)] == code) {
            combo.Select(i);
            return true;
        }
    }
    return false;
}

// With none chosen "Partner" is still written, as an empty text. The name goes in only when the
// dictionary has the code, so an own firm added by code alone is saved without "PartnerDesc".
void PartnerList::Save(COrderData& o, const orders::IOrderCombo& combo) const
{
    const std::string partner = Chosen(combo);
    if (const CEnumData* firms = o.Services().Enumeration("Firms"))
        if (const std::string* name = firms->FindText(partner)) Put(o, "PartnerDesc", *name, "Партнёр");
    Put(o, "Partner", partner, "Код партнёра");
    o.AddDisplaySeparator();
}

void SetRepoDirectionCaptions(IOrderFormView& view, const orders::OrderServices& s)
{
    const bool replace = s.ReplaceCounterpartyBuySell();
    view.SetText(ids::kBuy, replace ? W("Продать/Купить") : W("Продать"));
    view.SetText(ids::kSell, replace ? W("Купить/Продать") : W("Купить"));
}

// "400" gives 365 and "-5" gives 0.
int TermDays(std::string_view text) { return std::clamp(AtoI(std::string(text)), 0, kMaxTerm); }

bool Positive(std::string_view text) { return ExactNumber::Parse(text).Positive(); }

// A visible client-code field satisfies the client part by itself; its text is not looked at here.
// With the field hidden, a client must be selected in the list.
bool ChoicesMade(IOrderFormView& view, SendNeeds needs)
{
    const bool client = view.IsVisible(ids::kClientCode) || view.Combo(ids::kClient).Selection() >= 0;
    return client && view.Combo(ids::kFirmAccount).Selection() >= 0 && view.Combo(ids::kSecurity).Selection() >= 0 &&
           (!needs.settleCode || view.Combo(kSettleCode).Selection() >= 0) &&
           (!needs.partner || view.Combo(kPartner).Selection() >= 0);
}

}  // namespace kestra::orderforms::deal

namespace kestra::orderforms {

using orders::COrderData;

// Commands that come with no order attached are dropped. Partner, settlement-code and direction
// changes need no reload, only UserEdit.
void DealFormPresenter::OnCommand(int id)
{
    COrderData* order = Order();
    if (!order) return;
    switch (id) {
    case ids::kSecurity: OnInstrument(); break;
    case ids::kClient:
    case ids::kFirmAccount: OnAccountChoice(id); break;
    case deal::kPartner:
    case deal::kSettleCode:
    case ids::kBuy:
    case ids::kSell: UserEdit(); break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

std::vector<RowList> DealFormPresenter::CodeLists() const
{
    return {{deal::kPartner, {}, {}, W("Партнер"), "Partner"},
            {deal::kSettleCode, {}, {}, W("Код расчетов"), "SettleCode"}};
}

void DealFormPresenter::UserEdit()
{
    // Comes before UpdateControls, so that the controls are set for the action the order has now
    // and not for the confirmation it was.
    ConfirmationBecomesChange();
    UpdateControls();
}

void DealFormPresenter::LoadHead(bool ownFirmRule, bool firstPartner)
{
    COrderData& o = *Order();
    orders::OrderServices& s = o.Services();
    deal::FillSettleCodes(o, m_view.Combo(deal::kSettleCode));
    // Needs the filled list, since the stored code is looked for among its entries.
    SettleStoredCode(deal::kSettleCode, "SettleCode");
    const bool own = ownFirmRule && deal::OwnFirmOnly(s);
    // Under the own-firm rule the order's stored partner is not consulted: the own code replaces
    // it, and the list is disabled below so that it cannot be changed.
    m_partners.Fill(o, m_view.Combo(deal::kPartner), own ? deal::OwnFirmCode(s) : o.GetParamValue("Partner"),
                    firstPartner, own);
    m_view.Combo(deal::kPartner).Enable(!own);
    m_view.Combo(ids::kClient).Clear();
    m_view.Combo(ids::kSecurity).Clear();
    m_view.Combo(ids::kFirmAccount).Clear();
    m_view.SetText(ids::kClientCode, "");
    // A stored side the build refuses checks neither side, named.
    const std::optional<std::string> side = StoredFlag("BuySell", {ids::kBuy, ids::kSell});
    // A stored "S" checks the sell button and another accepted value the buy button; with no
    // accepted value both stay clear.
    m_view.SetChecked(ids::kBuy, side && *side != "S");
    m_view.SetChecked(ids::kSell, side && *side == "S");
    m_view.SetText(ids::kNumber, W("№ ") + o.GetParamValue("OrderNum"));
}

void DealFormPresenter::LoadLists()
{
    COrderData& o = *Order();
    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    // Accounts come after clients because this call is given the client list as well.
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
}

// A list with fewer than two entries is closed, as it offers no choice. Confirming an order with
// three clients, one account and five instruments opens only the client list, unless
// accountsAlways holds the accounts open: instruments can be changed on entry alone. For other
// actions the accounts open only if "FirmAccountForce" is filled.
void DealFormPresenter::EnableLists(bool accountsAlways)
{
    const COrderData& o = *Order();
    const int action = o.GetAction();
    const bool entry = action == orders::kActionEnter;
    const bool entryOrConfirm = entry || action == orders::kActionConfirm;
    orders::IOrderCombo& clients = m_view.Combo(ids::kClient);
    orders::IOrderCombo& accounts = m_view.Combo(ids::kFirmAccount);
    orders::IOrderCombo& securities = m_view.Combo(ids::kSecurity);
    clients.Enable(entryOrConfirm && clients.Count() >= 2);
    m_view.Enable(ids::kClientCode, entryOrConfirm);
    securities.Enable(entry && securities.Count() >= 2);
    accounts.Enable(accountsAlways ||
                    (entryOrConfirm ? accounts.Count() >= 2 : !o.GetParamValue("FirmAccountForce").empty()));
}

void DealFormPresenter::Describe(const std::string& title, const std::string& amounts)
{
    COrderData& o = *Order();
    // A withdrawal is described by title and order number alone; the amounts are not used.
    if (o.GetAction() == orders::kActionWithdraw) {
        o.SetDescription(W("СНЯТЬ ") + title + W(" №") + o.GetParamValue("OrderNum"));
        return;
    }
    // The amounts are joined on without a space, so the caller supplies any separator at their
    // start.
    o.SetDescription(ActionPrefix(o, false) + title + " " + (m_view.Checked(ids::kSell) ? W("ПРОДАТЬ") : W("КУПИТЬ")) +
                     " " + m_view.Text(ids::kSecurity) + amounts);
}

}  // namespace kestra::orderforms

/*
 * Keeps the basket repo form and its order in step in both directions. LoadFromOrder copies the
 * order's parameters into the fields and fills the combos, and SaveToOrder writes the fields back.
 * In between, edits and choices go through handlers that need an order, and UpdateControls decides
 * whether the send and pocket buttons are open. The term lives in three places, the text, the spin
 * and m_days, and the handlers keep them together.
 */
#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/DealFormParts.h"
#include "terminal/orderforms/presenters/RepoOrderPresenters.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace r = ids::repo;

namespace {

int ClampTerm(int days) { return std::clamp(days, 0, deal::kMaxTerm); }

}  // namespace

// Without an order the basket command goes to the base class, because OnInstrumentOrBasket
// dereferences Order() unchecked.
void RepoBasketPresenter::OnCommand(int id)
{
    if (id == r::kBasket && Order())
        OnInstrumentOrBasket(true);
    else
        DealFormPresenter::OnCommand(id);
}

void RepoBasketPresenter::OnTextChanged(int id)
{
    if (!Order()) return;
    switch (id) {
    case r::kTerm:
        // The typed text stays as it is; only the day count and the spin are held to the range.
        m_days = deal::TermDays(m_view.Text(r::kTerm));
        // SetTerm is not used here, since it would rewrite the text while the user is still typing
        // it.
        m_controls.SetSpinPosition(m_days);
        UserEdit();
        break;
    case r::kRepoValue:
        // A change of the sum counts as an edit only while its field has the focus; it then falls
        // through to UserEdit.
        if (m_view.Focused() != r::kRepoValue) break;
        [[fallthrough]];
    case r::kRate:
    case r::kMatchRef: UserEdit(); break;
    default: break;
    }
}

void RepoBasketPresenter::OnSpinStep(int delta)
{
    if (!Order()) return;
    // The step is subtracted: from 7 days a delta of 1 gives 6 and a delta of -1 gives 8. SetTerm
    // stops the result at 0 and at deal::kMaxTerm.
    SetTerm(m_days - delta);
    UserEdit();
}

void RepoBasketPresenter::SetTerm(int days)
{
    m_days = ClampTerm(days);
    m_view.SetText(r::kTerm, std::to_string(m_days));
    m_controls.SetSpinPosition(m_days);
}

std::vector<RowList> RepoBasketPresenter::RowLists() const
{
    std::vector<RowList> lists = OrderFormPresenter::RowLists();
    lists.push_back({r::kBasket, "assetinfo", {}, W("Корзина"), "LSecCode"});
    return lists;
}

void RepoBasketPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    // m_loading stays up during the whole fill, so a new step belongs before the line that drops
    // it.
    m_loading = true;
    // Any firm may be this deal's partner; the first is chosen when the order names none.
    LoadHead(false, true);
    m_view.SetText(r::kRepoValue, o.GetParamValue("RepoOrderValue"));
    m_view.SetText(r::kRate, o.GetParamValue("Rate"));
    const std::string term = o.GetParamValue("Term");
    m_view.SetText(r::kTerm, term);
    m_days = deal::TermDays(term);
    m_controls.SetSpinPosition(m_days);
    m_view.SetText(r::kMatchRef, o.GetParamValue("MatchRef"));
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));

    LoadLists();
    orders::FillBasketCombo(o, m_view.Combo(r::kBasket));
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
    // The combos must be filled by now, since this reads the selected security from one of them.
    OnInstrumentOrBasket(false);
    orders::FillActionCombo(o, m_view.Combo(ids::kAction));
    OnActionChanged();
    UpdateControls();
    if (o.GetAction() == orders::kActionWithdraw) m_view.PostToSelf(ids::kSend);
    m_loading = false;
}

void RepoBasketPresenter::OnInstrumentOrBasket(bool basket)
{
    COrderData& o = *Order();
    ConfirmationBecomesChange();
    if (basket)
        orders::OnBasketSelected(o, m_view.Combo(r::kBasket));
    else
        orders::OnSecuritySelected(o, m_view.Combo(ids::kSecurity));
    // The decimals are read after the selection has reached the order; a negative count is taken
    // as 0.
    m_controls.SetRateRule(9, std::max(0, o.GetDecimals()));
    deal::SetRepoDirectionCaptions(m_view, o.Services());
    UpdateControls();
}

void RepoBasketPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    m_view.Enable(r::kRate, true);
    EnableLists(false);
    DefineNumber(r::kRepoValue, "Сумма РЕПО", {2, false, 16});
    DefineNumber(r::kTerm, "Срок", {});
    DefineNumber(r::kRate, "Ставка", {std::max(0, order->GetDecimals()), true, 9});
    const bool numbersFit = NumbersFit();
    // Sending needs the FIRMA role, a positive repo sum, a settlement code and a partner, besides
    // numbers that fit their notations.
    const bool ok = numbersFit && order->Services().UserRole() == "FIRMA" &&
                    IsPositiveNumber(m_view.Text(r::kRepoValue)) &&
                    deal::ChoicesMade(m_view, {.settleCode = true, .partner = true});
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
}

void RepoBasketPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    SaveOrderHead(m_view, o, true);
    m_partners.Save(o, m_view.Combo(r::kPartner));
    const bool sell = m_view.Checked(ids::kSell);
    // An unchecked sell box is saved as a purchase.
    deal::Put(o, "BuySell", sell ? "S" : "B");
    deal::Put(o, "RepoOrderValue", m_view.Text(r::kRepoValue), "Сумма РЕПО");
    o.AddDisplaySeparator();
    deal::Put(o, "Rate", m_view.Text(r::kRate));
    deal::Put(o, "Term", m_view.Text(r::kTerm), "Срок");
    deal::Put(o, "SettleCode", deal::ChosenText(m_view, r::kSettleCode));
    deal::Put(o, "MatchRef", m_view.Text(r::kMatchRef));
    deal::Put(o, "BrokerRef", m_view.Text(ids::kComment));
    o.EndDisplayList();
    Describe(W("Адресная заявка РЕПО с корзиной"), W(" Сумма РЕПО ") + m_view.Text(r::kRepoValue));
}

}  // namespace kestra::orderforms

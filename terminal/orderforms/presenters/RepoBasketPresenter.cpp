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

void RepoBasketPresenter::OnCommand(int id)
{
    COrderData* order = Order();
    if (!order) return;
    switch (id) {
    case ids::kSecurity: OnInstrumentOrBasket(false); break;
    case r::kBasket: OnInstrumentOrBasket(true); break;
    case ids::kClient:
        orders::FillFirmAccountCombo(*order, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
        UpdateControls();
        break;
    case ids::kFirmAccount:
        orders::OnFirmAccountSelected(*order, m_view.Combo(ids::kFirmAccount));
        UpdateControls();
        break;
    case r::kPartner:
    case r::kSettleCode:
    case ids::kBuy:
    case ids::kSell:
        ConfirmationBecomesChange();
        UpdateControls();
        break;
    default: OrderFormPresenter::OnCommand(id); break;
    }
}

void RepoBasketPresenter::OnTextChanged(int id)
{
    if (!Order()) return;
    switch (id) {
    case r::kTerm:
        // The typed text stays as it is; only the day count and the spin are held to the range.
        m_days = deal::TermDays(m_view.Text(r::kTerm));
        m_controls.SetSpinPosition(m_days);
        ConfirmationBecomesChange();
        UpdateControls();
        break;
    case r::kRepoValue:
        if (m_view.Focused() != r::kRepoValue) break;
        [[fallthrough]];
    case r::kRate:
    case r::kMatchRef:
        ConfirmationBecomesChange();
        UpdateControls();
        break;
    default: break;
    }
}

void RepoBasketPresenter::OnSpinStep(int delta)
{
    if (!Order()) return;
    SetTerm(m_days - delta);
    ConfirmationBecomesChange();
    UpdateControls();
}

void RepoBasketPresenter::SetTerm(int days)
{
    m_days = ClampTerm(days);
    m_view.SetText(r::kTerm, std::to_string(m_days));
    m_controls.SetSpinPosition(m_days);
}

void RepoBasketPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    deal::FillSettleCodes(o, m_view.Combo(r::kSettleCode));
    m_partners.Fill(o, m_view.Combo(r::kPartner), o.GetParamValue("Partner"), false);
    m_view.Combo(r::kPartner).Enable(true);
    m_view.Combo(ids::kClient).Clear();
    m_view.Combo(ids::kSecurity).Clear();
    m_view.Combo(ids::kFirmAccount).Clear();
    m_view.SetText(ids::kClientCode, "");
    const bool sell = o.GetParamValue("BuySell") == "S";
    m_view.SetChecked(ids::kBuy, !sell);
    m_view.SetChecked(ids::kSell, sell);
    m_view.SetText(ids::kNumber, W("№ ") + o.GetParamValue("OrderNum"));
    m_view.SetText(r::kRepoValue, o.GetParamValue("RepoOrderValue"));
    m_view.SetText(r::kRate, o.GetParamValue("Rate"));
    const std::string term = o.GetParamValue("Term");
    m_view.SetText(r::kTerm, term);
    m_days = deal::TermDays(term);
    m_controls.SetSpinPosition(m_days);
    m_view.SetText(r::kMatchRef, o.GetParamValue("MatchRef"));
    m_view.SetText(ids::kComment, o.GetParamValue("BrokerRef"));

    orders::FillSecurityCombo(o, m_view.Combo(ids::kSecurity));
    orders::FillBasketCombo(o, m_view.Combo(r::kBasket));
    orders::FillClientCombo(o, m_view.Combo(ids::kClient), m_view.ClientCodeEdit());
    orders::FillFirmAccountCombo(o, m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
    if (m_view.Text(ids::kClientCode).size() > 5) m_view.SetText(ids::kClientCode, "");
    orders::FillKindCombo(o, m_view.Combo(ids::kKind));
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
    m_controls.SetRateRule(9, std::max(0, o.GetDecimals()));
    deal::SetRepoDirectionCaptions(m_view, o.Services());
    UpdateControls();
}

void RepoBasketPresenter::UpdateControls()
{
    COrderData* order = Order();
    if (!order) return;
    const int action = order->GetAction();
    const bool entry = action == orders::kActionEnter;
    const bool entryOrConfirm = entry || action == orders::kActionConfirm;
    orders::IOrderCombo& clients = m_view.Combo(ids::kClient);
    orders::IOrderCombo& accounts = m_view.Combo(ids::kFirmAccount);
    orders::IOrderCombo& securities = m_view.Combo(ids::kSecurity);
    m_view.Enable(r::kRate, true);
    clients.Enable(entryOrConfirm && clients.Count() >= 2);
    m_view.Enable(ids::kClientCode, entryOrConfirm);
    accounts.Enable(entryOrConfirm ? accounts.Count() >= 2 : !order->GetParamValue("FirmAccountForce").empty());
    securities.Enable(entry && securities.Count() >= 2);
    const bool ok = order->Services().UserRole() == "FIRMA" && IsPositiveNumber(m_view.Text(r::kRepoValue)) &&
                    deal::ChoicesMade(m_view, {.settleCode = true, .partner = true});
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
}

void RepoBasketPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    deal::SaveHead(m_view, o);
    m_partners.Save(o, m_view.Combo(r::kPartner));
    const bool sell = m_view.Checked(ids::kSell);
    deal::Put(o, "BuySell", sell ? "S" : "B");
    deal::Put(o, "RepoOrderValue", m_view.Text(r::kRepoValue), "Сумма РЕПО");
    o.AddDisplaySeparator();
    deal::Put(o, "Rate", m_view.Text(r::kRate));
    deal::Put(o, "Term", m_view.Text(r::kTerm), "Срок");
    deal::Put(o, "SettleCode", deal::ChosenText(m_view, r::kSettleCode));
    deal::Put(o, "MatchRef", m_view.Text(r::kMatchRef));
    deal::Put(o, "BrokerRef", m_view.Text(ids::kComment));
    o.EndDisplayList();

    const std::string title = W("Адресная заявка РЕПО с корзиной");
    if (o.GetAction() == orders::kActionWithdraw) {
        o.SetDescription(W("СНЯТЬ ") + title + W(" №") + o.GetParamValue("OrderNum"));
        return;
    }
    o.SetDescription(deal::ChangePrefix(o) + title + " " + (sell ? W("ПРОДАТЬ") : W("КУПИТЬ")) + " " +
                     m_view.Text(ids::kSecurity) + W(" Сумма РЕПО ") + m_view.Text(r::kRepoValue));
}

}  // namespace kestra::orderforms

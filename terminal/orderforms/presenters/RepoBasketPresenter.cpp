#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/FormRows.h"
#include "terminal/orderforms/presenters/RepoOrderPresenters.h"
#include "terminal/tables/EnumData.h"

namespace kestra::orderforms {

using orders::COrderData;
namespace r = ids::repo;

namespace {

int ClampTerm(int days) { return std::clamp(days, 0, kMaxRepoTerm); }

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
        m_days = ClampTerm(AtoI(m_view.Text(r::kTerm)));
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

void RepoBasketPresenter::FillSettleCodes()
{
    COrderData& o = *Order();
    orders::IOrderCombo& combo = m_view.Combo(r::kSettleCode);
    combo.Clear();
    const std::string wanted = TrimRight(o.GetParamValue("SettleCode"));
    int match = -1, n = 0;
    if (const CEnumData* codes = o.Services().Enumeration("SettleCodes"))
        for (const auto& [code, text] : codes->GetEntries()) {
            const int entry = combo.AddItem(code, n++);
            if (code == wanted && match < 0) match = entry;
        }
    combo.Select(match);
}

void RepoBasketPresenter::FillPartners()
{
    COrderData& o = *Order();
    orders::IOrderCombo& combo = m_view.Combo(r::kPartner);
    combo.Clear();
    combo.Enable(true);
    m_partnerCodes.clear();
    const std::string wanted = TrimRight(o.GetParamValue("Partner"));
    int match = -1;
    if (const CEnumData* firms = o.Services().Enumeration("Firms"))
        for (const auto& [code, name] : firms->GetEntries()) {
            const int entry =
                combo.AddItem(name.empty() ? code : name + " (" + code + ")", static_cast<int>(m_partnerCodes.size()));
            m_partnerCodes.push_back(code);
            if (code == wanted && match < 0) match = entry;
        }
    combo.Select(match);
}

std::string RepoBasketPresenter::ChosenPartner() const
{
    const int sel = m_view.Combo(r::kPartner).Selection();
    return sel >= 0 && sel < static_cast<int>(m_partnerCodes.size()) ? m_partnerCodes[static_cast<std::size_t>(sel)]
                                                                     : std::string();
}

void RepoBasketPresenter::SetDirectionCaptions()
{
    const bool replace = Order()->Services().ReplaceCounterpartyBuySell();
    m_view.SetText(ids::kBuy, replace ? W("Продать/Купить") : W("Продать"));
    m_view.SetText(ids::kSell, replace ? W("Купить/Продать") : W("Купить"));
}

void RepoBasketPresenter::LoadFromOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    m_loading = true;
    FillSettleCodes();
    FillPartners();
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
    m_days = ClampTerm(AtoI(term));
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
    SetDirectionCaptions();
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
    const bool codeVisible = m_view.IsVisible(ids::kClientCode);
    const bool ok = order->Services().UserRole() == "FIRMA" && IsPositiveNumber(m_view.Text(r::kRepoValue)) &&
                    m_view.Combo(r::kSettleCode).Selection() >= 0 && accounts.Selection() >= 0 &&
                    securities.Selection() >= 0 && (codeVisible || clients.Selection() >= 0) &&
                    m_view.Combo(r::kPartner).Selection() >= 0;
    m_view.Enable(ids::kSend, ok);
    m_view.Enable(ids::kPocket, ok);
}

void RepoBasketPresenter::SaveToOrder()
{
    COrderData* order = Order();
    if (!order) return;
    COrderData& o = *order;
    orders::OrderServices& services = o.Services();
    auto put = [&o](std::string_view name, const std::string& value, const char* caption = nullptr) {
        if (caption) {
            const std::string c = W(caption);
            o.SetParam(name, &value, nullptr, &c);
        } else {
            o.SetParam(name, &value);
        }
    };
    if (!o.HasValidatedMark() && services.UserRole() == "FIRMA" && o.GetAction() != orders::kActionWithdraw)
        o.SetConfirmMark(services.HasUserRight("only_confirmtrans"));
    const bool codeVisible = m_view.IsVisible(ids::kClientCode);
    if (codeVisible) o.SetValue("Account", m_view.Text(ids::kClientCode));
    o.BeginDisplayList(true);
    if (o.GetAction() != orders::kActionEnter) {
        o.SetParam("OrderNum", nullptr);
        o.AddDisplaySeparator();
    }
    put("AccountName",
        m_view.IsVisible(ids::kClient) && !codeVisible ? m_view.Text(ids::kClient) : o.GetParamValue("Account"),
        "Клиент");
    o.SetParam("FirmAccount", nullptr);
    put("SecurityName", m_view.Text(ids::kSecurity), "Инструмент");
    const std::string partner = ChosenPartner();
    if (const CEnumData* firms = services.Enumeration("Firms"))
        if (const std::string* name = firms->FindText(partner)) put("PartnerDesc", *name, "Партнёр");
    put("Partner", partner, "Код партнёра");
    o.AddDisplaySeparator();
    const bool sell = m_view.Checked(ids::kSell);
    put("BuySell", sell ? "S" : "B");
    put("RepoOrderValue", m_view.Text(r::kRepoValue), "Сумма РЕПО");
    o.AddDisplaySeparator();
    put("Rate", m_view.Text(r::kRate));
    put("Term", m_view.Text(r::kTerm), "Срок");
    put("SettleCode", m_view.Combo(r::kSettleCode).Selection() >= 0 ? m_view.Text(r::kSettleCode) : "");
    put("MatchRef", m_view.Text(r::kMatchRef));
    put("BrokerRef", m_view.Text(ids::kComment));
    o.EndDisplayList();

    const std::string title = W("Адресная заявка РЕПО с корзиной");
    if (o.GetAction() == orders::kActionWithdraw) {
        o.SetDescription(W("СНЯТЬ ") + title + W(" №") + o.GetParamValue("OrderNum"));
        return;
    }
    const std::string change =
        o.GetAction() == orders::kActionChange ? W("ИЗМЕНИТЬ №") + o.GetParamValue("OrderNum") + ": " : std::string();
    o.SetDescription(change + title + " " + (sell ? W("ПРОДАТЬ") : W("КУПИТЬ")) + " " + m_view.Text(ids::kSecurity) +
                     W(" Сумма РЕПО ") + m_view.Text(r::kRepoValue));
}

}  // namespace kestra::orderforms

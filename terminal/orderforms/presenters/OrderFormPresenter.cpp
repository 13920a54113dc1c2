#include "terminal/orderforms/presenters/OrderFormPresenter.h"

#include <algorithm>
#include <limits>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"

namespace kestra::orderforms {

using orders::COrderData;
using orders::SendResult;

void OrderFormPresenter::InitialUpdate()
{
    const FormTraits traits = Traits();
    LoadFromOrder();
    m_view.SetFocus(traits.initialFocus);
    // The link keeps its caption and is there only with an address to open.
    m_view.Show(ids::kTariffs, !m_host.TariffsLink().empty());
    if (traits.sendsMarkedAtOnce && Order() && Order()->HasValidatedMark()) Send();
}

void OrderFormPresenter::Destroy()
{
    if (Order() && Traits().savesOnDestruction) SaveToOrder();
}

orders::COrderData* OrderFormPresenter::PrepareTestOrders()
{
    COrderData* order = Order();
    if (!order || !Traits().testOrders) return nullptr;
    SaveToOrder();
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
    if (ServesInPlace(kind)) {
        order->SetKind(kind);
        ApplyKindLayout(true);
        UpdateControls();
        return;
    }
    orders::OnKindSelected(*order, combo, m_host.WindowCommands());
}

SendResult OrderFormPresenter::Send()
{
    COrderData* order = Order();
    if (!order) return SendResult::Failed;
    SaveToOrder();
    const bool validated = Traits().hidesForMarked && order->HasValidatedMark();
    if (validated) m_host.HideWindow();
    SendResult result = orders::SendOrder(*order, m_host.SendServices(), true);
    if (result == SendResult::Sent) {
        LoadFromOrder();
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

bool OrderFormPresenter::Pocket()
{
    if (!Order()) return false;
    SaveToOrder();
    return orders::PutToPocket(*Order(), m_host.SendServices());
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
    order.SetParam("FirmAccount", nullptr);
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
        orders::FillFirmAccountCombo(*Order(), m_view.Combo(ids::kClient), m_view.Combo(ids::kFirmAccount));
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

bool OrderFormPresenter::NumbersFit()
{
    for (const NumberField& field : m_numbers) {
        if (!m_view.IsEnabled(field.id) || !m_view.IsVisible(field.id)) continue;
        // Digit groups are how the forms show sums; they are no part of the number.
        std::string text = m_view.Text(field.id);
        text.erase(std::remove(text.begin(), text.end(), ' '), text.end());
        // An estimate ("~3") is shown, never sent as typed.
        if (text.empty() || text[0] == '~' || orders::FitsNotation(text, field.notation)) continue;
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

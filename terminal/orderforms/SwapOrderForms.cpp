/*
 * Builds the two swap order forms from one class and asks for the confirmation of a swap. The
 * addressed flag, fixed by the class name a form is registered under, picks the form id, the extra
 * rows and one of the read-only fields, and goes on to the presenter, so that all of these agree.
 * The presenter is created last, over finished controls.
 */
#include "terminal/orderforms/SwapOrderForms.h"

#include "platform/ui/WinIds.h"
#include "terminal/orderforms/SwapConfirmDlg.h"

namespace kestra::orderforms {

SwapOrderForm::SwapOrderForm(IOrderFormHost& host, bool addressed)
    : OrderFormWidget(addressed ? kSwapAddressedFormId : kSwapOrderFormId, host)
{
    namespace s = ids::swap;
    int row = 0;
    AddCombo(ids::kKind, row, 0);
    AddCombo(ids::kAction, row, 1);
    AddClientRows(row);
    AddCombo(ids::kSecurity, ++row, 0);
    if (addressed) {
        AddLabel(1802, "&Партнер", ++row, 0);
        AddCombo(s::kPartner, row, 1);
    }
    // The id matches the second word of the caption, not the first: kBuy is sell/buy and kSell is
    // buy/sell.
    AddRadio(ids::kBuy, "&Продать/Купить", ++row, 0);
    AddRadio(ids::kSell, "&Купить/Продать", row, 1);
    AddLabel(1803, "К&оличество", ++row, 0);
    AddEdit(ids::kQuantity, 10, row, 1);
    AddLabel(1804, "Лот", ++row, 0);
    AddLabel(s::kLot, "", row, 1);
    AddLabel(1805, "&Цена", ++row, 0);
    AddEdit(ids::kPrice, 10, row, 1);
    if (addressed) {
        AddLabel(1806, "Код расчетов", ++row, 0);
        AddCombo(s::kSettleCode, row, 1);
        AddLabel(1807, "Ссылка", ++row, 0);
        AddEdit(s::kMatchRef, 10, row, 1);
    }
    AddLabel(1808, "Изменение позиций", ++row, 0);
    AddLabel(1809, "Базовый", ++row, 0);
    AddLabel(s::kCurrency1, "Валюта 1:", ++row, 0);
    AddEdit(s::kFirstAmount1, 20, row, 1);
    AddLabel(s::kCurrency2, "Валюта 2:", ++row, 0);
    AddEdit(s::kFirstAmount2, 20, row, 1);
    AddLabel(1810, "Курс:", ++row, 0);
    AddEdit(s::kBaseRate, 10, row, 1);
    if (addressed) {
        AddLabel(1811, "Базовый:", ++row, 0);
        AddEdit(s::kBasePrice, 10, row, 1);
    }
    AddLabel(1812, "Итоговый", ++row, 0);
    AddLabel(s::kFinalCurrency1, "Валюта 1:", ++row, 0);
    AddEdit(s::kSecondAmount1, 20, row, 1);
    AddLabel(s::kFinalCurrency2, "Валюта 2:", ++row, 0);
    AddEdit(s::kSecondAmount2, 20, row, 1);
    AddLabel(1813, "Курс:", ++row, 0);
    AddEdit(s::kFinalRate, 20, row, 1);
    AddSendButtons(row);
    if (!addressed) AddLink(ids::kTariffs, "Тарифы за обслуживание", ++row, 0);
    // What the swap does to the positions is shown, not typed.
    for (int id : {s::kFirstAmount1, s::kFirstAmount2, s::kSecondAmount1, s::kSecondAmount2, s::kFinalRate})
        SetReadOnly(id, true);
    // kBasePrice exists only in the addressed form, so this choice must follow the same flag as
    // the row that creates it. The addressed form's base rate is not locked here; the other form's
    // is.
    SetReadOnly(addressed ? s::kBasePrice : s::kBaseRate, true);
    UpperCase(ids::kClientCode);
    SetPresenter(std::make_unique<SwapOrderPresenter>(*this, m_host, *this, addressed));
}

// Blocks until the dialog closes. Any result but IDOK, closing the window included, comes back as
// false.
bool SwapOrderForm::ConfirmSwap(const std::string& caption1, const std::string& line1, const std::string& caption2,
                                const std::string& line2)
{
    DlgSwapConfirm dlg(this);
    dlg.caption1 = caption1;
    dlg.line1 = line1;
    dlg.caption2 = caption2;
    dlg.line2 = line2;
    return dlg.DoModal() == ui::IDOK;
}

// Both names lead to the same class and differ only in the flag: false for the plain form, true
// for the addressed one.
void RegisterSwapOrderForms(OrderFormRegistry& forms)
{
    forms.Register("FormOrderSwap", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<SwapOrderForm>(host, false);
    });
    forms.Register("CFormOrderSwapRps", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<SwapOrderForm>(host, true);
    });
}

}  // namespace kestra::orderforms

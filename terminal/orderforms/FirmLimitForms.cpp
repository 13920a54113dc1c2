/*
 * Builds the five firm limit and risk-parameter forms from one class, with the kind, 26 to 30,
 * choosing the rows between a shared head and a shared send button. The same kind goes to the
 * presenter, so rows and behaviour are picked by one number. Registration ties each class name to
 * its kind.
 */
#include "terminal/orderforms/FirmLimitForms.h"

#include "terminal/orderforms/NumberRules.h"
#include "terminal/orderforms/presenters/FirmLimitPresenter.h"

namespace kestra::orderforms {

FirmLimitForm::FirmLimitForm(IOrderFormHost& host, int kind) : OrderFormWidget(FirmLimitFormId(kind), host)
{
    namespace l = ids::limits;
    int row = 0;
    AddCombo(ids::kKind, row, 0);
    AddCombo(ids::kAction, row, 1);
    switch (kind) {
    case 26:
        AddLabel(1700, "Валюта", ++row, 0);
        AddCombo(l::kCurrency, row, 1);
        AddLabel(1701, "Позиция", ++row, 0);
        AddCombo(l::kTag, row, 1);
        AddLabel(1702, "Код позиции", ++row, 0);
        AddCombo(l::kBankAccount, row, 1);
        AddLabel(1703, "Внутреннее ограничение:", ++row, 0);
        AddEdit(l::kLimit, 17, row, 1);
        AddCheck(l::kCheckLimit, "Проверять внутреннее ограничение", ++row, 0);
        AddCheck(l::kAllowBreach, "Плановый остаток может не удовлетворять ограничениям", ++row, 0);
        break;
    case 27:
        AddLabel(1702, "Код позиции", ++row, 0);
        AddCombo(l::kBankAccount, row, 1);
        AddCheck(l::kCoveredBuy, "Запрет необеспеченных покупок", ++row, 0);
        break;
    case 28:
        AddLabel(1704, "Счет", ++row, 0);
        AddCombo(l::kAccount, row, 1);
        AddLabel(1705, "Инструмент", ++row, 0);
        AddCombo(l::kInstrument, row, 1);
        AddLabel(1706, "Лимит необеспеченных продажу частника:", ++row, 0);
        // The long caption takes a row of its own and the edit goes below it, not beside it as in
        // kind 26. The caption is in row 3, the edit in 4, the checks in 5 and 6, and the send
        // button in 7.
        AddEdit(l::kLimit, 17, ++row, 0);
        AddCheck(l::kCheckLimit, "Проверять лимит", ++row, 0);
        AddCheck(l::kAllowBreach, "Плановый остаток может не удовлетворять ограничениям", ++row, 0);
        break;
    case 29:
        AddLabel(1707, "Торговый счет", ++row, 0);
        AddCombo(l::kAccount, row, 1);
        AddCheck(l::kCoveredSell, "Запрет необеспеченных продаж", ++row, 0);
        break;
    case 30:
        AddLabel(1704, "Счет", ++row, 0);
        AddCombo(l::kAccount, row, 1);
        AddLabel(1708, "Актив", ++row, 0);
        AddCombo(l::kAsset, row, 1);
        AddLabel(1709, "Коэффициент на завтра:", ++row, 0);
        AddEdit(l::kCoefficient, 16, row, 1);
        break;
    // Another kind would get just the two head lists and the send button.
    default: break;
    }
    AddButton(ids::kSend, "ВВОД", ++row, 0);
    // These two rules are set for every kind, though only 26 and 28 have the limit edit and only
    // 30 has the coefficient; for the rest the lookup finds no such control.
    AcceptDigits(Control<QLineEdit>(l::kLimit));
    AcceptNumber(Control<QLineEdit>(l::kCoefficient), 2, false);
    SetPresenter(std::make_unique<FirmLimitPresenter>(*this, m_host, kind));
}

void RegisterFirmLimitForms(OrderFormRegistry& forms)
{
    const std::pair<const char*, int> classes[] = {{"CFormOrderSetLimit2", 26},
                                                   {"CFormOrderSetBankAccFc", 27},
                                                   {"CFormOrderSetHoldFcLimit2", 28},
                                                   {"CFormOrderSetTrdAccFc", 29},
                                                   {"CFormOrderSetRmPricerangeFirm", 30}};
    // Each factory holds its own copy of the kind, so it does not depend on the local array, which
    // ends with this function.
    for (auto [name, kind] : classes)
        forms.Register(name, [kind](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
            return std::make_unique<FirmLimitForm>(host, kind);
        });
}

}  // namespace kestra::orderforms

/*
 * Builds the RTS order form as a grid of controls and ties it to its presenter. The constructor
 * lays the rows from top to bottom, disables three fields, restricts what the number fields accept
 * and only then creates the presenter, which is thus handed a finished form. The registration
 * function gives the registry a factory, so a form is made when the factory is called and not at
 * registration.
 */
#include "terminal/orderforms/RtsOrderForm.h"

#include "terminal/orderforms/NumberRules.h"
#include "terminal/orderforms/presenters/RtsOrderPresenter.h"

namespace kestra::orderforms {

RtsOrderForm::RtsOrderForm(IOrderFormHost& host) : OrderFormWidget(kRtsOrderFormId, host)
{
    namespace rt = ids::rts;
    // The first control of a line takes ++row and its neighbour in column 1 takes plain row:
    // "Купить" moves down a line and "Продать" stays beside it.
    int row = 0;
    AddCombo(ids::kKind, row, 0);
    AddCombo(ids::kAction, row, 1);
    AddClientRows(row, 1600);
    AddCombo(ids::kSecurity, ++row, 0);
    AddRadio(ids::kBuy, "&Купить", ++row, 0);
    AddRadio(ids::kSell, "&Продать", row, 1);
    AddLabel(1602, "К&ол-во", ++row, 0);
    AddEdit(ids::kQuantity, 16, row, 1);
    AddEdit(rt::kDepository, 7, ++row, 0);
    AddEdit(rt::kCurrency, 7, row, 1);
    AddLabel(1603, "Цена", ++row, 0);
    AddEdit(ids::kPrice, 17, row, 1);
    AddEdit(rt::kCurrencyPrice, 10, ++row, 1);
    AddLabel(1604, "Сумма", ++row, 0);
    AddEdit(ids::kSum, 33, row, 1);
    AddRadio(ids::kLimit, "Лимитированная", ++row, 0);
    AddRadio(ids::kMarket, "Рыночная", row, 1);
    AddLabel(1605, "Стоп-заявка", ++row, 0);
    AddCombo(rt::kCondition, row, 1);
    AddRadio(rt::kGreater, "&>=", ++row, 0);
    AddRadio(rt::kLess, "&<=", row, 1);
    PairRadios(rt::kGreater, rt::kLess);
    AddEdit(rt::kStopPrice, 17, ++row, 1);
    AddCheck(rt::kAllOrNone, "Немедленно или отклонить", ++row, 0);
    AddLabel(1606, "Приме&чание", ++row, 0);
    AddEdit(ids::kComment, 20, row, 1);
    AddSendButtons(row);
    for (int id : {rt::kDepository, rt::kCurrency, rt::kCurrencyPrice})
        Enable(id, false);
    AcceptDigits(Control<QLineEdit>(ids::kQuantity));
    for (int id : {ids::kPrice, ids::kSum, rt::kStopPrice})
        AcceptNumber(Control<QLineEdit>(id), 5, false);
    SetPresenter(std::make_unique<RtsOrderPresenter>(*this, m_host));
}

void RegisterRtsOrderForm(OrderFormRegistry& forms)
{
    forms.Register("CFormOrderRts", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<RtsOrderForm>(host);
    });
}

}  // namespace kestra::orderforms

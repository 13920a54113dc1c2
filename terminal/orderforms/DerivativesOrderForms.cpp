/*
 * Lays out the derivatives-market forms and registers a factory for each under its class name.
 * Each constructor adds its controls from top to bottom with a running row number, where ++r opens
 * a new row and a plain r fills the second column of the same one, and then sets the presenter
 * that works the form. The order form and the addressed form start from the compact head, while
 * one class builds all three limit forms and picks both rows and presenter by the template number.
 */
#include "terminal/orderforms/DerivativesOrderForms.h"

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/DerivativesOrderPresenters.h"

namespace kestra::orderforms {

namespace fo = ids::fo;

DerivativesOrderForm::DerivativesOrderForm(IOrderFormHost& host) : OrderFormWidget(kDerivativesOrderFormId, host)
{
    // The head returns the last row it used, so the rows below follow it whatever its height: if
    // it ends at row 3, the coefficient's label and value share row 4.
    int r = AddCompactHead();
    AddLabel(1680, "Коэф.", ++r, 0);
    AddLabel(fo::kLotSize, "1", r, 1);
    AddRadio(ids::kBuy, "&Купить", ++r, 0);
    AddRadio(ids::kSell, "&Продать", r, 1);
    AddLabel(fo::kQuantityLabel, "К&оличество", ++r, 0);
    AddEdit(ids::kQuantity, 10, r, 1);
    AddLabel(fo::kPriceLabel, "&Цена", ++r, 0);
    AddEdit(ids::kPrice, 10, r, 1);
    AddLabel(fo::kSumLabel, "Су&мма", ++r, 0);
    AddEdit(ids::kSum, 16, r, 1);
    AddRadio(ids::kLimit, "&Лимитированная", ++r, 0);
    AddRadio(ids::kMarket, "&Рыночная", r, 1);
    AddCheck(ids::kKillBalance, "Сн&ять остаток", ++r, 0);
    AddCheck(ids::kFillOrKill, "&Немедленно или отклонить", r, 1);
    AddCheck(fo::kMarketMaker, "Заявка маркет-мейкера", ++r, 0);
    AddLabel(fo::kStopGroup, "Стоп-заявка", ++r, 0);
    AddCombo(fo::kStopReference, r, 1);
    // The stop reference has a single choice, added here with the value 0. List items go through
    // W, while captions are passed as plain literals.
    Combo(fo::kStopReference).AddItem(W("Последняя сделка"), 0);
    AddRadio(fo::kStopGreater, "&>=", ++r, 0);
    AddRadio(fo::kStopLess, "&<=", r, 1);
    // The two comparisons are paired explicitly; the buy and sell radios and the limit and market
    // ones get no such call in this constructor.
    PairRadios(fo::kStopGreater, fo::kStopLess);
    AddLabel(1681, "Стоп-цена", ++r, 0);
    AddEdit(fo::kStopPrice, 10, r, 1);
    AddLabel(1682, "&Шаг", ++r, 0);
    AddEdit(fo::kStep, 10, r, 1);
    AddLabel(1683, "&Действует по", ++r, 0);
    AddDate(fo::kStopDate, r, 1);
    AddButton(fo::kLink, "связь >>>", ++r, 1);
    AddLabel(1684, "Приме&чание", ++r, 0);
    AddEdit(ids::kComment, 8, r, 1);
    AddSendButtons(r);
    SetPresenter(std::make_unique<DerivativesOrderPresenter>(*this, m_host));
}

// Quantity, price, sum, direction and comment keep the control numbers they have in the order
// form. A partner list and a reference edit are added, and there are no rows for the order's type,
// the stop or its date.
DerivativesAddressForm::DerivativesAddressForm(IOrderFormHost& host) : OrderFormWidget(kDerivativesAddressFormId, host)
{
    int r = AddCompactHead();
    AddLabel(1685, "&Партнер", ++r, 0);
    AddCombo(fo::kPartner, r, 1);
    AddRadio(ids::kBuy, "&Купить", ++r, 0);
    AddRadio(ids::kSell, "&Продать", r, 1);
    AddLabel(1680, "Коэф.", ++r, 0);
    AddLabel(fo::kLotSize, "1", r, 1);
    AddLabel(fo::kQuantityLabel, "К&оличество", ++r, 0);
    AddEdit(ids::kQuantity, 10, r, 1);
    AddLabel(fo::kPriceLabel, "&Цена", ++r, 0);
    AddEdit(ids::kPrice, 10, r, 1);
    AddLabel(fo::kSumLabel, "Су&мма", ++r, 0);
    AddEdit(ids::kSum, 20, r, 1);
    AddLabel(1686, "Ссылка", ++r, 0);
    AddEdit(fo::kMatchRef, 10, r, 1);
    AddLabel(1684, "Приме&чание", ++r, 0);
    AddEdit(ids::kComment, 8, r, 1);
    AddSendButtons(r);
    SetPresenter(std::make_unique<DerivativesAddressPresenter>(*this, m_host));
}

// The template number goes to the base class and also chooses the rows: 435 has its own set, while
// 436 and 434 share the client and account rows and differ below them.
DerivativesLimitForm::DerivativesLimitForm(IOrderFormHost& host, int formId) : OrderFormWidget(formId, host)
{
    int r = 0;
    AddCombo(ids::kKind, r, 0);
    AddCombo(ids::kAction, r, 1);
    if (formId == kDerivativesDMCashFormId) {
        AddLabel(1687, "Код торгового счета", ++r, 0);
        AddCombo(fo::kDmAccount, r, 1);
        AddLabel(1688, "Валюта", ++r, 0);
        AddCombo(fo::kCurrency, r, 1);
        AddLabel(1689, "ДМ заявленная", ++r, 0);
        AddEdit(fo::kDmRequested, 19, r, 1);
    } else {
        // The client list only fills the account list; it is not shown.
        AddCombo(ids::kClient, ++r, 0);
        AddEdit(ids::kClientCode, 5, r, 1);
        AddLabel(1690, "Позиционный счет", ++r, 0);
        AddCombo(ids::kFirmAccount, r, 1);
        if (formId == kDerivativesPositionLimitFormId) {
            // This list has no caption, so the first column of its row stays empty.
            AddCombo(ids::kSecurity, ++r, 1);
            AddLabel(1692, "Ограничение на покупку", ++r, 0);
            AddEdit(fo::kLimitBuy, 12, r, 1);
            AddLabel(1693, "Ограничение на продажу", ++r, 0);
            AddEdit(fo::kLimitSell, 12, r, 1);
            AddCheck(fo::kPositionControl, "Контроль позиций", ++r, 0);
            AddCheck(fo::kForceReduce, "Принудительное понижение", r, 1);
        } else {
            AddLabel(1694, "Ограничение СЛОП", ++r, 0);
            AddEdit(fo::kMoneyLimit, 19, r, 1);
            AddCheck(fo::kLimitControl, "Контроль СЛОП", ++r, 0);
            AddCheck(fo::kCountMargin, "Учитывать ВМ", r, 1);
            AddCheck(fo::kMoneyForceReduce, "Принудительное понижение", ++r, 0);
            AddCheck(fo::kAbsoluteValue, "Абсолютное значение", r, 1);
        }
    }
    // The branches end at different rows, and the buttons take the next one: row 4 for form 435,
    // row 7 for 436 and row 6 for 434.
    AddButton(ids::kSend, "ВВОД", ++r, 0);
    AddButton(ids::kPocket, "В карман >>", r, 1);
    // This chain falls through to the DMCash presenter, while the rows above fall through to the
    // money limit, so a further template number needs a branch in both places.
    if (formId == kDerivativesPositionLimitFormId)
        SetPresenter(std::make_unique<DerivativesPositionLimitPresenter>(*this, m_host));
    else if (formId == kDerivativesMoneyLimitFormId)
        SetPresenter(std::make_unique<DerivativesMoneyLimitPresenter>(*this, m_host));
    else
        SetPresenter(std::make_unique<DerivativesDMCashPresenter>(*this, m_host));
}

void RegisterDerivativesOrderForms(OrderFormRegistry& forms)
{
    forms.Register("FormOrderFo", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<DerivativesOrderForm>(host);
    });
    forms.Register("FormOrderFoAddress", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<DerivativesAddressForm>(host);
    });
    // The names differ in length, but std::pair deduces const char* for each, which gives the list
    // one element type. The inner lambda copies the number, so each factory keeps its own after
    // the loop has ended.
    for (auto [name, id] : {std::pair{"FormOrderFoPosLimit", kDerivativesPositionLimitFormId},
                            std::pair{"FormOrderFoMoneyLimit", kDerivativesMoneyLimitFormId},
                            std::pair{"FormOrderFoDMCash", kDerivativesDMCashFormId}})
        forms.Register(name, [id = id](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
            return std::make_unique<DerivativesLimitForm>(host, id);
        });
}

}  // namespace kestra::orderforms

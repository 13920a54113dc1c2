/*
 * Lays out the grain order form and keeps the decimals accepted in its price field in step with
 * the chosen instrument. The constructor adds the controls, hides or locks those the user does not
 * fill in, and only then creates the presenter. Afterwards the price rule is applied on the
 * initial update and on each command from the instrument list, both times after the base class has
 * done its part. The rule takes its number of decimals from the host's order, not from the
 * controls.
 */
#include "terminal/orderforms/GrainOrderForm.h"

#include <QLineEdit>

#include "terminal/orderforms/NumberRules.h"
#include "terminal/orderforms/presenters/GrainOrderPresenter.h"

namespace kestra::orderforms {

GrainOrderForm::GrainOrderForm(IOrderFormHost& host) : OrderFormWidget(kGrainOrderFormId, host)
{
    namespace gn = ids::grain;
    int r = 0;
    AddCombo(ids::kKind, r, 0);
    AddCombo(ids::kAction, r, 1);
    AddLabel(ids::kNumber, "№", ++r, 0);
    AddRadio(ids::kBuy, "&Купить", ++r, 0);
    AddRadio(ids::kSell, "&Продать", r, 1);
    AddLabel(1900, "&Торг. счет:", ++r, 0);
    AddCombo(ids::kFirmAccount, r, 1);
    AddLabel(1901, "&Инструмент:", ++r, 0);
    AddCombo(ids::kSecurity, r, 1);
    // Shown, unlike in the old template, so that an addressed order names its partner.
    AddLabel(1902, "Партнер:", ++r, 0);
    AddCombo(gn::kPartner, r, 1);
    AddLabel(1903, "Элеватор:", ++r, 0);
    AddCombo(gn::kElevator, r, 1);
    AddLabel(1904, "Станция отправления:", ++r, 0);
    AddEdit(gn::kStation, 64, r, 1);
    AddLabel(1905, "Лотов:", ++r, 0);
    AddEdit(gn::kLots, 9, r, 1);
    AddLabel(1906, "Лот:", ++r, 0);
    AddEdit(gn::kLot, 32, r, 1);
    AddLabel(1907, "Цена на элеват.:", ++r, 0);
    AddEdit(gn::kPrice, 10, r, 1);
    AddLabel(1908, "Сумма:", ++r, 0);
    AddEdit(gn::kSum, 32, r, 1);
    AddCheck(gn::kAllOrNone, "Исполнить в полном объеме", ++r, 0);
    AddRadio(gn::kFca, "FCA", ++r, 0);
    AddRadio(gn::kExw, "EXW", r, 1);
    AddRadio(gn::kDeparture, "Станция отправления", ++r, 0);
    AddRadio(gn::kDestination, "Станция назначения", r, 1);
    AddRadio(gn::kBuyerWagons, "Покупатель", ++r, 0);
    AddRadio(gn::kSellerWagons, "Продавец", r, 1);
    AddLabel(1909, "Приме&чания:", ++r, 0);
    AddEdit(ids::kComment, 20, r, 1);
    AddSendButtons(r);
    AddEdit(ids::kClientCode, 5, ++r, 0);
    AddCombo(ids::kClient, r, 1);
    // As the template has them: the delivery terms are carried, not entered.
    for (int id : {gn::kFca, gn::kExw, gn::kDeparture, gn::kDestination, gn::kBuyerWagons, gn::kSellerWagons,
                   ids::kClientCode, ids::kClient})
        Show(id, false);
    // A read-only edit refuses typing, but its text can still be selected, copied and set by code;
    // the lot below is disabled instead, so it takes no focus either.
    for (int id : {gn::kStation, gn::kSum})
        if (auto* edit = Control<QLineEdit>(id)) edit->setReadOnly(true);
    Enable(gn::kLot, false);
    AcceptDigits(Control<QLineEdit>(gn::kLots));
    SetPresenter(std::make_unique<GrainOrderPresenter>(*this, m_host));
}

void GrainOrderForm::OnInitialUpdate()
{
    // The base class goes first, so the rule reads the order as that update leaves it.
    OrderFormWidget::OnInitialUpdate();
    ApplyPriceRule();
}

void GrainOrderForm::ControlCommand(int id)
{
    OrderFormWidget::ControlCommand(id);
    // Of the commands, only a change of instrument can call for other decimals here. The order
    // matters: the base class handles the choice before the decimals are read.
    if (id == ids::kSecurity) ApplyPriceRule();
}

void GrainOrderForm::ApplyPriceRule()
{
    // Without an order the field simply keeps the rule it had. With an order whose GetDecimals()
    // gives 2, the price is limited to two decimals.
    const orders::COrderData* order = m_host.Order();
    if (order) AcceptNumber(Control<QLineEdit>(ids::grain::kPrice), order->GetDecimals(), false);
}

void RegisterGrainOrderForm(OrderFormRegistry& forms)
{
    // The explicit return type turns the new form into a ui::Form pointer, so callers of the
    // factory need not know the concrete class.
    forms.Register("CFormOrderZerno", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<GrainOrderForm>(host);
    });
}

}  // namespace kestra::orderforms

/*
 * Builds two deal forms row by row and hands each a presenter that runs its logic. A running row
 * counter places the controls: a caption moves it on, and the edit beside it reuses the new value.
 * Typing rules come after the rows because they look controls up by id, and AcceptDigits and
 * AcceptNumber silently skip an edit that is not there. The registration function at the end lets
 * the order window make either form by name.
 */
#include "terminal/orderforms/NegotiatedDealForms.h"

#include <QLineEdit>

#include "terminal/orderforms/NumberRules.h"

namespace kestra::orderforms {

namespace d = ids::deal;

RepoMForm::RepoMForm(IOrderFormHost& host) : DealFormWidget(kRepoMFormId, host)
{
    int row = AddDealHead();
    AddLabel(1804, "Сумма РЕПО", ++row, 0);
    AddEdit(d::kRepoValue, 16, row, 1);
    AddLabel(1805, "Срок", ++row, 0);
    AddEdit(d::kTerm, 4, row, 1);
    // Made before the rows are finished because the term spin's callback needs its address. Moving
    // the unique_ptr into SetPresenter later leaves the object where it is, so the raw pointer
    // stays good while the form keeps the presenter.
    auto presenter = std::make_unique<RepoMPresenter>(*this, m_host, *this);
    RepoMPresenter* form = presenter.get();
    AddTermSpin(d::kTermSpin, ++row, 1, [form](int delta) { form->OnSpinStep(delta); });
    AddLabel(1806, "Ставка", ++row, 0);
    AddEdit(d::kRate, 10, row, 1);
    AddLabel(1807, "Возмещение", ++row, 0);
    AddEdit(d::kCompensation, 10, row, 1);
    AddSettleRows(1808, row);
    AddLabel(1810, "Дисконт, %", ++row, 0);
    AddLabel(1811, "Начальный", ++row, 0);
    AddEdit(d::kDiscount, 10, row, 1);
    AddLabel(1812, "Мин.", ++row, 0);
    AddEdit(d::kDiscountMin, 10, row, 1);
    AddLabel(1813, "Макс.", ++row, 0);
    AddEdit(d::kDiscountMax, 10, row, 1);
    AddCheck(d::kBlockSecurities, "Блокировать обеспечение", ++row, 0);
    AddFirmComment(1814, row);
    AddSendButtons(row);
    AddLink(ids::kTariffs, "Тарифы за обслуживание", ++row, 0);
    AcceptDigits(Control<QLineEdit>(ids::kQuantity));
    AcceptDigits(Control<QLineEdit>(d::kTerm));
    // At most two decimals and no minus: "1500,25" can be typed, "1500,255" and "-1" cannot. Empty
    // text also passes, so the validator does not make the field required.
    AcceptNumber(Control<QLineEdit>(d::kRepoValue), 2, false);
    AcceptNumber(Control<QLineEdit>(d::kCompensation), 2, false);
    for (int id : {d::kRate, d::kDiscount, d::kDiscountMin, d::kDiscountMax})
        SetNumberRule(id, 9, 0, true);
    SetPresenter(std::move(presenter));
}

NegotiatedDealForm::NegotiatedDealForm(IOrderFormHost& host) : DealFormWidget(kNegotiatedDealFormId, host)
{
    int row = AddDealHead();
    AddLabel(1804, "&Цена", ++row, 0);
    AddEdit(ids::kPrice, 10, row, 1);
    AddLabel(1805, "Су&мма", ++row, 0);
    AddEdit(ids::kSum, 16, row, 1);
    AddLabel(1806, "Лот", ++row, 0);
    // A label in the value column, so the trader can read the lot but not type it; SetText can
    // fill it by id.
    AddLabel(d::kLot, "", row, 1);
    AddLabel(1807, "Возмещение", ++row, 0);
    AddEdit(d::kCompensation, 10, row, 1);
    AddLabel(1808, "Ставка", ++row, 0);
    AddEdit(d::kRate, 10, row, 1);
    AddSettleRows(1809, row);
    AddLabel(1811, "Приме&чание", ++row, 0);
    AddEdit(ids::kComment, 8, row, 1);
    AddSendButtons(row);
    AddLink(ids::kTariffs, "Тарифы за обслуживание", ++row, 0);
    AcceptDigits(Control<QLineEdit>(ids::kQuantity));
    AcceptNumber(Control<QLineEdit>(ids::kPrice), 2, false);
    AcceptNumber(Control<QLineEdit>(ids::kSum), 2, false);
    AcceptNumber(Control<QLineEdit>(d::kCompensation), 2, false);
    SetNumberRule(d::kRate, 9, 2, true);
    SetPresenter(std::make_unique<NegotiatedDealPresenter>(*this, m_host, *this));
}

void RegisterNegotiatedDealForms(OrderFormRegistry& forms)
{
    // The lambda names its return type so that the derived pointer converts to the ui::Form
    // pointer the registry is declared with.
    forms.Register("CFormOrderRepoM",
                   [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> { return std::make_unique<RepoMForm>(host); });
    forms.Register("CFormOrderRps", [](IOrderFormHost& host) -> std::unique_ptr<ui::Form> {
        return std::make_unique<NegotiatedDealForm>(host);
    });
}

}  // namespace kestra::orderforms

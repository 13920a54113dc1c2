// The REPO order forms (templates 447 and 444, kinds 24 and 22) and their
// places in the order window's registry of forms.
#pragma once
#include "terminal/orderforms/DealFormWidget.h"
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/presenters/RepoOrderPresenters.h"

namespace kestra::orderforms {

class RepoBasketForm : public DealFormWidget, public IRepoFormControls {
public:
    explicit RepoBasketForm(IOrderFormHost& host);

    void SetSpinPosition(int days) override { DealFormWidget::SetSpinPosition(days); }
    void SetRateRule(int digits, int decimals) override;
    void SetReadOnly(int id, bool on) override;
};

class RepoCcpForm : public OrderFormWidget, public IRepoFormControls {
public:
    explicit RepoCcpForm(IOrderFormHost& host);

    void SetSpinPosition(int) override {}
    void SetRateRule(int digits, int decimals) override;
    void SetReadOnly(int id, bool on) override;
};

// Adds the REPO forms under their class names ("CFormOrderRepoBkt", "FormOrderRepoCP").
void RegisterRepoOrderForms(OrderFormRegistry& forms);

}  // namespace kestra::orderforms

// The negotiated-deal order forms on screen: the REPO-M and addressed
// REPO-with-CCP form (template 380, kinds 20, 21 and 23) and the
// negotiated-deal form (template 249, kinds 15 to 17), and their places in
// the order window's registry of forms.
#pragma once
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/presenters/NegotiatedDealPresenters.h"

class QSpinBox;

namespace kestra::orderforms {

// The numeric edits' rules, the term's spin and the warning of a deal form.
class DealFormWidget : public OrderFormWidget, public IDealFormControls {
public:
    using OrderFormWidget::OrderFormWidget;

    void SetSpinPosition(int days) override;
    void SetNumberRule(int id, int digits, int decimals, bool minus) override;
    bool AskToGoOn(const std::string& text, const std::string& caption) override;

protected:
    // The term edit's spin button; its steps go to `onStep` as the fall of its position.
    void AddTermSpin(int id, int row, int column, std::function<void(int)> onStep);

private:
    QSpinBox* m_spin = nullptr;
    int m_spinAt = 0;
    bool m_movingSpin = false;
};

class RepoMForm : public DealFormWidget {
public:
    explicit RepoMForm(IOrderFormHost& host);
};

class NegotiatedDealForm : public DealFormWidget {
public:
    explicit NegotiatedDealForm(IOrderFormHost& host);
};

// Adds the forms under their class names ("CFormOrderRepoM", "CFormOrderRps").
void RegisterNegotiatedDealForms(OrderFormRegistry& forms);

}  // namespace kestra::orderforms

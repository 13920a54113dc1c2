// The FORTS forms on screen: the order form (template 335), the addressed and
// multi-leg forms (417, 418), the money-limit form (374) and the cancel-all
// form (375), and their places in the order window's registry of forms.
#pragma once
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"

namespace kestra::orderforms {

inline constexpr int kFortsOrderFormId = 335;
inline constexpr int kFortsAddressFormId = 417;
inline constexpr int kFortsMultiLegFormId = 418;
inline constexpr int kFortsMoneyLimitFormId = 374;
inline constexpr int kFortsCancelAllFormId = 375;

class FortsOrderForm : public OrderFormWidget {
public:
    explicit FortsOrderForm(IOrderFormHost& host);
};

// Both addressed forms; the multi-leg one adds the REPO rate. The
// counterparty list takes a typed code too.
class FortsAddressForm : public OrderFormWidget {
public:
    FortsAddressForm(IOrderFormHost& host, bool multiLeg);
};

// The two command forms: a refusal is told while the form is on screen; the
// save at the form's end refuses silently.
class FortsCommandForm : public OrderFormWidget {
public:
    FortsCommandForm(IOrderFormHost& host, bool cancelAll);
    ~FortsCommandForm() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool m_cancelAll;
};

// Adds the FORTS forms under their class names ("CFormOrderForts",
// "FormOrderFortsAddress", "FormOrderFortsMultiLeg", "CFormOrderFutChngMoney",
// "CFormOrderFutDelOrders").
void RegisterFortsOrderForms(OrderFormRegistry& forms);

}  // namespace kestra::orderforms

// The derivatives-market forms on screen: the order form (template 432), the
// addressed order form (433) and the three limit forms (436, 434, 435), and
// their places in the order window's registry of forms.
#pragma once
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"

namespace kestra::orderforms {

inline constexpr int kDerivativesOrderFormId = 432;
inline constexpr int kDerivativesAddressFormId = 433;
inline constexpr int kDerivativesPositionLimitFormId = 436;
inline constexpr int kDerivativesMoneyLimitFormId = 434;
inline constexpr int kDerivativesDMCashFormId = 435;

class DerivativesOrderForm : public OrderFormWidget {
public:
    explicit DerivativesOrderForm(IOrderFormHost& host);
};

class DerivativesAddressForm : public OrderFormWidget {
public:
    explicit DerivativesAddressForm(IOrderFormHost& host);
};

// One of the limit forms by its template number.
class DerivativesLimitForm : public OrderFormWidget {
public:
    DerivativesLimitForm(IOrderFormHost& host, int formId);
};

// Adds the derivatives-market forms under their class names ("FormOrderFo",
// "FormOrderFoAddress", "FormOrderFoPosLimit", "FormOrderFoMoneyLimit",
// "FormOrderFoDMCash").
void RegisterDerivativesOrderForms(OrderFormRegistry& forms);

}  // namespace kestra::orderforms

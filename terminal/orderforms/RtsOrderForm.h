// The RTS classic-market order form (template 238) and its place in the
// order window's registry of forms.
#pragma once
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"

namespace kestra::orderforms {

class RtsOrderForm : public OrderFormWidget {
public:
    explicit RtsOrderForm(IOrderFormHost& host);
};

// Adds the RTS form under its class name ("CFormOrderRts").
void RegisterRtsOrderForm(OrderFormRegistry& forms);

}  // namespace kestra::orderforms

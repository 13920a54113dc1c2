// The money transfer forms (templates 445 and 430, kinds 25 and 41) and
// their places in the order window's registry of forms.
#pragma once
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"

namespace kestra::orderforms {

class AccountTransferForm : public OrderFormWidget {
public:
    explicit AccountTransferForm(IOrderFormHost& host);
    // Nothing goes back into the order when the form closes.
};

class PositionTransferForm : public OrderFormWidget {
public:
    explicit PositionTransferForm(IOrderFormHost& host);
};

// Adds the transfer forms under their class names ("CFormOrderTran", "CFormOrderTransfer").
void RegisterTransferForms(OrderFormRegistry& forms);

}  // namespace kestra::orderforms

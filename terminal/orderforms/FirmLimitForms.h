// The firm limit and risk-parameter forms (templates 450 to 454, kinds 26 to
// 30) and their places in the order window's registry of forms.
#pragma once
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"

namespace kestra::orderforms {

class FirmLimitForm : public OrderFormWidget {
public:
    FirmLimitForm(IOrderFormHost& host, int kind);
    // Nothing goes back into the order when the form closes.
};

// Adds the five forms under their class names ("CFormOrderSetLimit2",
// "CFormOrderSetBankAccFc", "CFormOrderSetHoldFcLimit2",
// "CFormOrderSetTrdAccFc", "CFormOrderSetRmPricerangeFirm").
void RegisterFirmLimitForms(OrderFormRegistry& forms);

}  // namespace kestra::orderforms

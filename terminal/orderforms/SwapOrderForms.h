// The swap order forms (templates 431 and 442, kinds 42 and 43) with their
// confirmation of both parts, and their places in the order window's
// registry of forms.
#pragma once
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orderforms/presenters/SwapOrderPresenter.h"

namespace kestra::orderforms {

class SwapOrderForm : public OrderFormWidget, public ISwapConfirmation {
public:
    SwapOrderForm(IOrderFormHost& host, bool addressed);

    // Dialog 437 over the form.
    bool ConfirmSwap(const std::string& caption1, const std::string& line1, const std::string& caption2,
                     const std::string& line2) override;
};

// Adds the swap forms under their class names ("FormOrderSwap", "CFormOrderSwapRps").
void RegisterSwapOrderForms(OrderFormRegistry& forms);

}  // namespace kestra::orderforms

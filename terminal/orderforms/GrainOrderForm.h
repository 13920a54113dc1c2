// The grain-market order form (template 342, kinds 31 to 33) and its place in
// the order window's registry of forms.
#pragma once
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"

namespace kestra::orderforms {

class GrainOrderForm : public OrderFormWidget {
public:
    explicit GrainOrderForm(IOrderFormHost& host);

    void OnInitialUpdate() override;

protected:
    void ControlCommand(int id) override;

private:
    // The price takes as many decimals as the chosen instrument has, none
    // when it has none.
    void ApplyPriceRule();
};

// Adds the grain form under its class name ("CFormOrderZerno").
void RegisterGrainOrderForm(OrderFormRegistry& forms);

}  // namespace kestra::orderforms

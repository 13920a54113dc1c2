// The stock-market order form (template 236) and its place in the order
// window's registry of forms.
#pragma once
#include "terminal/orderforms/OrderFormRegistry.h"
#include "terminal/orderforms/OrderFormWidget.h"

namespace kestra::orderforms {

inline constexpr int kStockOrderFormId = 236;

class StockOrderForm : public OrderFormWidget {
public:
    explicit StockOrderForm(IOrderFormHost& host);
};

// Adds the stock-market form under its class name ("CFormOrderOrder").
void RegisterStockOrderForm(OrderFormRegistry& forms);

}  // namespace kestra::orderforms

// The stock-market order form (template 236) and its place in the order
// window's kind-to-form table.
#pragma once
#include "terminal/orderforms/OrderFormWidget.h"
#include "terminal/orders/OrderKinds.h"

namespace kestra::orderforms {

inline constexpr int kStockOrderFormId = 236;

class StockOrderForm : public OrderFormWidget {
public:
    explicit StockOrderForm(IOrderFormHost& host);
};

// The table by which the order window makes the form of a kind's class.
using OrderFormTable = orders::OrderFormFactory<ui::Form, IOrderFormHost&>;

// Adds the stock-market form under its class name ("CFormOrderOrder").
void RegisterStockOrderForm(OrderFormTable& table);

}  // namespace kestra::orderforms

// The order forms by class name. Each is made on the window that hosts it
// and reaches its order, the sending and the window through that host.
#pragma once
#include "platform/ui/Form.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/orders/OrderKinds.h"

namespace kestra::orderforms {

using OrderFormRegistry = orders::OrderFormFactory<ui::Form, IOrderFormHost&>;

}  // namespace kestra::orderforms

// What the order model hands an order to: the order window, which takes the
// order and shows it with the form of its kind.
#pragma once
#include <memory>
#include <string>

#include "terminal/orders/OrderData.h"

namespace kestra::orders {

class IOrderWindowOpener {
public:
    virtual ~IOrderWindowOpener() = default;
    // Takes the order; `formClass` names the form of its kind (never empty).
    virtual void ShowOrder(std::unique_ptr<COrderData> order, const std::string& formClass) = 0;
    // The order the window shows now; null when it shows none.
    virtual COrderData* CurrentOrder() const = 0;
};

}  // namespace kestra::orders

// The values an order's kind gives fields of its text whatever the order
// holds: a linked order's side, the sum orders' purchase, a trailing stop's
// condition taken from its side, the FORTS addressed orders' type. They are
// applied when the text is built (and where the order's side is read for the
// confirmation's buttons and the pocket's rows); a form shows them in the
// controls it greys and never stores them, so the order keeps the trader's
// own values for a kind that lets him give them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "terminal/orders/OrderServices.h"

namespace kestra::orders {

class COrderData;

// The value the order's kind gives `param`; none where the order's own goes.
std::optional<std::string> ForcedValue(const COrderData& order, std::string_view param);
// Whether the order's kind gives `param` its value (ForcedValue has one).
bool KindForces(const COrderData& order, std::string_view param);

// Whether the session offers the stock market's market maker's mark (the
// stock order of kind 0 only), and the activation at a time or in the
// closing auction (the kinds whose text carries one).
bool MarketMakerOffered(const OrderServices& services);
bool ActivationOffered(const OrderServices& services);

}  // namespace kestra::orders

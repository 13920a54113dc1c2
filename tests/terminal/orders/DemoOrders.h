// Orders of the demo client that the tests on the trading double send
// without a form, as a form would send them.
#pragma once
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>

#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderSend.h"
#include "terminal/orders/OrderServices.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::orders::test {

// Makes the order the demo client's plain limit buy of the instrument (its
// key) at the price (display text), as the pocket keeps it.
inline void MakeDemoLimitBuy(COrderData& o, const std::string& key, const std::string& price, const std::string& lots)
{
    o.SetKind(0);
    for (auto [name, value] :
         std::initializer_list<std::pair<const char*, std::string>>{{"FirmAccount", "L01-00000F00"},
                                                                    {"Account", "MC0000100000"},
                                                                    {"BuySell", "B"},
                                                                    {"MarketLimit", "L"},
                                                                    {"ImmCancel", " "},
                                                                    {"MMaker", " "},
                                                                    {"SecurityKey", key},
                                                                    {"Price", price},
                                                                    {"Volume", lots}})
        o.SetParam(name, value);
}

// The demo client's limit buy of VLZV at the price (display text): the
// instrument's figures come from the reference set, as a form takes them,
// while the set holds it.
inline SendResult SendDemoVlzvBuy(OrderServices& services, OrderSendServices& send, const std::string& price,
                                  const std::string& lots)
{
    constexpr const char* kVlzv = "TQBRVLZV        ";
    COrderData o(services);
    MakeDemoLimitBuy(o, kVlzv, price, lots);
    bool found = false;
    if (CTRowSet* securities = services.ReferenceSet("securities")) {
        std::lock_guard lock(securities->GetRowsLock());
        if (const CTRow* row = securities->FindRow(kVlzv)) {
            o.TakeSecurityRow(*row);
            found = true;
        }
    }
    if (found) o.CompleteSecurityInfo();
    return SendOrder(o, send, false);
}

}  // namespace kestra::orders::test

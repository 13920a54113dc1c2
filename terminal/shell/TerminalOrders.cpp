#include "terminal/shell/TerminalOrders.h"

#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orderforms/StockOrderForm.h"

namespace kestra::shell {

TerminalOrders::TerminalOrders(CBrokerApp& app)
    : services_(app), sender_(app), window_(app, services_, sender_), forms_(services_, window_, &sender_)
{
    orderforms::RegisterStockOrderForm(window_.Forms());
    orderforms::RegisterFastOrderForm(window_.Forms());
    // Orders put into the pocket show in an open order window at once.
    sender_.SetPocketListener([this] { window_.PocketChanged(); });
}

}  // namespace kestra::shell

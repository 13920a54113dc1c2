/*
 * Builds the order side in one constructor: the parts are made over one application, the form
 * families are registered with the order window, and the sender is tied back to that window. The
 * callbacks keep references to the application and to this object, so both must live as long as
 * the callbacks can run.
 */
#include "terminal/shell/TerminalOrders.h"

#include "terminal/shell/BrokerApp.h"

#include "terminal/orderforms/DealReportForm.h"
#include "terminal/orderforms/DerivativesOrderForms.h"
#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orderforms/FirmLimitForms.h"
#include "terminal/orderforms/FortsOrderForms.h"
#include "terminal/orderforms/GrainOrderForm.h"
#include "terminal/orderforms/GroupOrderForms.h"
#include "terminal/orderforms/IndexOrderForm.h"
#include "terminal/orderforms/NegotiatedDealForms.h"
#include "terminal/orderforms/RepoOrderForms.h"
#include "terminal/orderforms/RtsOrderForm.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SwapOrderForms.h"
#include "terminal/orderforms/TransferForms.h"

namespace kestra::shell {

// Construction follows the field order in the header: window_ takes services_ and sender_, and
// forms_ takes all three. Moving a field up would pass on an object not yet built.
TerminalOrders::TerminalOrders(CBrokerApp& app)
    : services_(app), sender_(app), window_(app, services_, sender_), forms_(services_, window_, &sender_),
      indexSettings_(app)
{
    orderforms::RegisterStockOrderForm(window_.Forms());
    orderforms::RegisterFastOrderForm(window_.Forms());
    orderforms::RegisterRtsOrderForm(window_.Forms());
    orderforms::RegisterFirmLimitForms(window_.Forms());
    orderforms::RegisterSwapOrderForms(window_.Forms());
    orderforms::RegisterTransferForms(window_.Forms());
    orderforms::RegisterDerivativesOrderForms(window_.Forms());
    orderforms::RegisterFortsOrderForms(window_.Forms());
    orderforms::RegisterRepoOrderForms(window_.Forms());
    orderforms::RegisterNegotiatedDealForms(window_.Forms());
    orderforms::RegisterDealReportForm(window_.Forms());
    orderforms::RegisterGrainOrderForm(window_.Forms());
    // The group forms' "..." runs the program's account-group dialog.
    orderforms::RegisterGroupOrderForms(window_.Forms(), [&app] {
        // The opener is looked up at the moment of use, so it may be set after registration; while
        // it is null the button does nothing.
        if (ITableWindows* tables = app.Openers().tables) tables->ShowAccountGroups();
    });
    orderforms::RegisterIndexOrderForm(window_.Forms(), indexSettings_, app.FileDialogs());
    // Orders put into the pocket show in an open order window at once.
    sender_.SetPocketListener([this] { window_.PocketChanged(); });
}

}  // namespace kestra::shell

// Orders made from the rows of table windows: which kind and action a row
// command gives for each table, the parameters an order book's row or a
// position adds, whether the user may issue the kind at all, and what is
// done with the order (sent at once or opened in the order window). Qt-free:
// the window layer gathers the rows under their lock and acts on the result
// after releasing it.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/Version.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderSend.h"
#include "terminal/orders/OrderWindowOpener.h"

class CTRow;
class CTHeader;

namespace kestra::tablewindows {

// Row commands of table windows.
inline constexpr unsigned ID_EDIT_ORDER = 32791;
inline constexpr unsigned ID_WITHDRAW_ORDER = 32792;
inline constexpr unsigned ID_NEW_ORDER = 32980;
inline constexpr unsigned ID_NEW_STOP_ORDER = 32983;
inline constexpr unsigned ID_NEW_EXECUTION_ORDER = 32982;
inline constexpr unsigned ID_NEW_LINKED_ORDER = 32981;
inline constexpr unsigned ID_NEW_RTS_ORDER = 32918;
inline constexpr unsigned ID_NEW_OFF_SYSTEM_ORDER = 32907;
inline constexpr unsigned ID_NEW_MICEX_ORDER = 33063;
inline constexpr unsigned ID_NEW_FAST_ORDER = 33242;
inline constexpr unsigned ID_NEW_TRAILING_STOP = 32975;
inline constexpr unsigned ID_NEW_REPO_CP_ORDER = 33248;
inline constexpr unsigned ID_NEW_FORTS_ORDER = 33014;
inline constexpr unsigned ID_NEW_DERIVATIVES_ORDER = 33209;
inline constexpr unsigned ID_REPORT_ON_TRADE = 32978;
inline constexpr unsigned ID_REFUSE_TRADE_ORDER = 33273;
inline constexpr unsigned ID_CONFIRM_ORDER = 33194;
inline constexpr unsigned ID_WITHDRAW_SELECTED = 33046;
inline constexpr unsigned ID_REFUSE_TRADE = 33274;
inline constexpr unsigned ID_CLOSE_POSITION = 33171;
inline constexpr unsigned ID_SELL_ALL = 33056;
inline constexpr unsigned ID_CHANGE_POSITION = 33224;

// The session values and settings the row commands look at.
struct RowOrderContext {
    std::string role;
    bool onlyConfirmRecv = false;
    bool changePos = false;
    bool rightDU = false;
    int marketMode = 0;  // "MicexMarket"
    bool grainMode = false;
    bool subType = false;  // "SubType" is "1"
    SVersion version;      // "MicexInterface"
    bool negotiatedDeals = false;

    static RowOrderContext From(const orders::OrderServices& services);
    bool Guest() const { return role == "GUEST" || role == "BKOFC"; }
};

// An order row is active when its "ETC_STATUS" (else "STATUS") is one of
// "O", "U", "P", "Q", "T"; a row without a status column is never inactive.
bool IsOrderRowInactive(const CTRow* row);
// The same for many rows of one table: `column` is OrderStatusColumn of its
// header ("ETC_STATUS", else "STATUS"; -1 for none).
int OrderStatusColumn(const CTHeader& header);
bool IsOrderRowInactive(const CTRow& row, int column);

// The own-orders table an order book acts as ("BIDS" -> "SHORDERS", "BIDD" ->
// "FO_SHORDERS", "BIDF" -> "FUTORDER"); the name itself for other tables.
std::string OrderTableOf(std::string_view table);

// The order a row command gives, or null (a role without the right, no row
// where one is needed, an inactive order, a kind the user may not issue).
// The caller holds the row's rows lock.
std::unique_ptr<orders::COrderData> BuildOrderFromRow(unsigned command, const CTRow* row, std::string_view table,
                                                      orders::OrderServices& services, const RowOrderContext& context);

// Kinds 15 to 25 only when the user may issue them; other kinds always.
bool IsKindAvailable(int kind, const RowOrderContext& context);

// The descriptions of orders sent at once.
std::string WithdrawDescription(std::string_view orderNumber, std::string_view tableName);
std::string ChangePriceDescription(std::string_view orderNumber, std::string_view price);

// What to do with an order once the rows lock is released.
struct RowOrderStep {
    enum class What { Send, Open, WithdrawThenOpen };
    What what = What::Open;
    std::unique_ptr<orders::COrderData> order;
};

// The command's order and its step (ExecuteOrderCommand's decisions): changes
// and withdrawals of confirmation tables carry the confirm and no-split
// marks; sent now, a withdrawal is described with its number and the table's
// display name; a change with "KillOrderOnEdit" is withdrawn first. Empty when
// the command gives no order.
std::optional<RowOrderStep> PrepareOrderCommand(unsigned command, const CTRow* row, std::string_view table,
                                                std::string_view tableCaption, bool sendNow, bool killOrderOnEdit,
                                                orders::OrderServices& services, const RowOrderContext& context);

// Where the steps go: the sender and the order window of the program.
class RowOrderSink {
public:
    virtual ~RowOrderSink() = default;
    virtual orders::SendResult Send(orders::COrderData& order) = 0;
    // Takes the order into the order window; nothing opens for a kind without a form.
    virtual void Open(std::unique_ptr<orders::COrderData> order) = 0;
};

// The order services of the running program, which the composition root
// hands to the table windows.
struct RowOrderParts {
    orders::OrderServices* services = nullptr;
    orders::OrderSendServices* send = nullptr;
    orders::IOrderWindowOpener* window = nullptr;
    bool Complete() const { return services && send && window; }
};

// The reference tables held while orders or a chart's target are worked out
// from rows: the instruments with their boards and the clients with their
// accounts, read from one answer (ReferenceHold.h). Taken before any rows
// lock and let go before a question is asked; a reload under way is waited
// for. Nothing is held without the parts' services.
tables::ReferenceReading HoldReferenceSets(const RowOrderParts* parts);

// Sends through the program's sender (no confirmation: the row commands
// confirm themselves), or as an order of `several` when the command sends
// several orders as one action (OrderSend.h), and opens the order window
// with the form of the kind.
class PartsOrderSink final : public RowOrderSink {
public:
    explicit PartsOrderSink(const RowOrderParts& parts, orders::SeveralOrdersSend* several = nullptr)
        : parts_(parts), several_(several)
    {
    }
    orders::SendResult Send(orders::COrderData& order) override;
    void Open(std::unique_ptr<orders::COrderData> order) override;

private:
    const RowOrderParts& parts_;
    orders::SeveralOrdersSend* several_;
};

// What the order commands of a table window take its rows for, by table name.
enum OrderTableUse : unsigned {
    // "Изменить"/"Снять" of the focused row, when the user has accounts.
    kEditsFocusedOrder = 1,
    // "Снять" of the selected rows.
    kWithdrawsSelectedOrders = 2,
    // A double click on a row opens its order for a change.
    kDoubleClickEditsOrder = 4,
};
// The uses of the table's rows (OrderTableUse bits); 0 for other tables.
unsigned OrderTableUses(std::string_view table);
// Whether "Снять" takes the table's selected rows for orders to withdraw:
// the tables that withdraw selected orders, and the two confirmation tables
// for a firm.
bool WithdrawsSelectedOrders(std::string_view table, std::string_view role);

// Runs a prepared step; call without any rows lock held. A change withdrawn
// first opens as an entry once its withdrawal went, and as the change it is
// when the withdrawal did not go.
void RunOrderStep(RowOrderStep step, RowOrderSink& sink);

// The question of a batch withdrawal of `selected` orders of which
// `inactive` cannot be withdrawn.
std::string WithdrawSelectedQuestion(int selected, int inactive);
// The question before own orders at one price are withdrawn.
std::string WithdrawAtPriceQuestion(int count, std::string_view price);

}  // namespace kestra::tablewindows

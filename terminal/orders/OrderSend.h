// Sending an order: the connection check, the transaction build, the
// confirmation read from the transactions built, the change split into a
// withdrawal and a new order where only confirmations are allowed, the risk
// plug-in's check of each transaction, the build made again once the
// dialogs are closed when the reference answer it read is no longer the
// current session's (confirmed again when it gives other transactions), and
// one order command per transaction; and the copy of an order into the
// pocket.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "terminal/orders/OrderData.h"
#include "terminal/orders/Transactions.h"

namespace kestra::orders {

// What a send came to: its transactions handed to the session (all but
// those the user skipped in the risk check), the user's no (to the
// confirmation, or to every transaction in the risk check: nothing went),
// or nothing sent because the order could not go out (the user has been
// told why).
enum class SendResult { Sent, Cancelled, Failed };

// What became of the order commands of one send, handed to the session
// together: all went, or none did.
enum class CommandsSent {
    Sent,
    NotConnected,   // there is no connection to the server
    SigningFailed,  // a signing failed: the journal has it, SigningTold what it said
    Held,           // a failed signing's notice is not answered yet: nothing was handed
};

enum class ConfirmAnswer { Ok, Cancel, Reject };

// The order confirmation dialog; `buy` and `validated` as the order says
// (a validated order offers "Отклонить" and asks for re-entry). `built` is
// what goes: the transactions built for the order, which the confirmation
// reads its lines from.
class IOrderConfirmation {
public:
    virtual ~IOrderConfirmation() = default;
    virtual ConfirmAnswer Confirm(COrderData& order, const TransactionBuild& built, bool buy, bool validated) = 0;
};

// One line of the risk plug-in's answer.
struct RiskRecord {
    std::string name;
    double limit = 0;
    double actual = 0;
    double excess = 0;
};

// The plug-in's view of one transaction. `error` set: the plug-in failed,
// and the transaction may go only when the user says so explicitly.
struct RiskAnswer {
    int code = 0;
    std::vector<RiskRecord> records;
    std::string error;
};

// The risk dialog: true only for an explicit "Отправить".
class IRiskConfirmation {
public:
    virtual ~IRiskConfirmation() = default;
    virtual bool ConfirmRisks(const std::string& transactionName, const std::string& transaction,
                              const RiskAnswer& answer) = 0;
};

// The optional risk plug-in: its entry "CalcRisks" (C linkage) takes the
// transaction name, the transaction text and the address of a 32-bit result
// code and returns the address of `code` records of 32 bytes (the name's
// address, then the limit, the actual value and the excess as doubles).
class RiskCheck {
public:
    // `entry`: the loaded plug-in's entry, which outlives this check.
    explicit RiskCheck(void* entry) : entry_(entry) {}
    // A negative code: nothing to show. An exception or an unreadable answer
    // is an error, never a pass.
    RiskAnswer Calculate(const std::string& name, const std::string& transaction) const;

private:
    void* entry_;
};

// What sending needs beyond the order model's services.
class OrderSendServices {
public:
    virtual ~OrderSendServices() = default;
    virtual bool IsLoggedIn() const = 0;
    virtual bool DelayedOrders() const = 0;  // "DelayedOrders"
    virtual bool SubmitFlag() const = 0;     // "SubmitFlag": orders are confirmed
    // "AutoCloseOrder": the order window closes after a successful send.
    virtual bool AutoCloseOrder() const = 0;
    // Null when no plug-in is loaded.
    virtual const RiskCheck* Risk() const = 0;
    virtual IOrderConfirmation& Confirmation() = 0;
    virtual IRiskConfirmation& RiskConfirmation() = 0;
    // The connection orders go out on now: its number, 0 while none is up.
    virtual std::uint64_t Connection() const = 0;
    // Hands the order commands (code 2, each with its four arguments) of one
    // send to the session, which signs them as it frames them, for the
    // connection `connection` (as Connection named it) only: all go on it,
    // or none goes.
    virtual CommandsSent SendOrderCommands(std::vector<std::vector<std::string>> commands,
                                           std::uint64_t connection) = 0;
    // A failed signing's notice stands: the trader has not yet closed the
    // box that says why it failed and that signing is now off, and until he
    // has, nothing is sent.
    virtual bool SendingHeld() const = 0;
    // After SigningFailed: what the signing said (its cause, and that
    // signing is now off when it is), one text under the other.
    virtual std::string SigningTold() = 0;
    // The box of an action a failed signing stopped, carrying what the
    // signing said: at once, over the window the action ran in, without
    // taking the keys; once the trader closes it, orders go again.
    virtual void ShowSigningFailure(const std::string& text) = 0;
    // A message box with the information icon.
    virtual void ShowInformation(const std::string& text) = 0;
    // A message box with the error icon.
    virtual void ShowError(const std::string& text) = 0;
    // Appends a pocket text to the data store's pocket and shows it.
    virtual void AppendToPocket(const std::string& text) = 0;
};

// The order command's reference text of the transaction numbered `counter`
// (the description alone for an order of one transaction).
std::string TransactionReference(const std::string& description, bool only, int counter);

// `confirm`: the forms pass true (confirmed as "SubmitFlag" says); the
// pocket, the table-row commands and the test orders pass false.
SendResult SendOrder(COrderData& order, OrderSendServices& send, bool confirm);

// A send refused: nothing goes out, and the trader reads why in a box, as
// the journal does ("Заявка не отправлена: <why>").
SendResult RefuseToSend(COrderData& order, OrderSendServices& send, const std::string& why);

// One action of the trader that sends several orders: the pocket's
// "Выполнить операции...", a run of the test orders, a table window's
// withdrawals or price changes of several orders, the sale of every
// position. Its orders go one after another, each as SendOrder sends it,
// and all on the connection the action began on. The action goes on only
// while the means of sending hold: a signing that fails or the connection
// lost (whatever connection came up since) stops it at that order, and no
// later order of it goes: none goes unsigned because an earlier one's
// signing switched signing off. A session whose answer is still to be read
// stops it at that order for every later order that needs the answer's
// rows; one that needs none (a withdrawal by number) still goes at once. An
// order refused for its own content (a value, a row that left), or
// declined by the trader, stops only itself. What the sends would tell in
// boxes of their own is told once the action is over, in one box; a failed
// signing's among them. While a failed signing's notice stands unanswered,
// the action sends nothing and tells nothing more: the notice says why.
class SeveralOrdersSend {
public:
    // `send` outlives the action.
    explicit SeveralOrdersSend(OrderSendServices& send);
    ~SeveralOrdersSend();
    SeveralOrdersSend(const SeveralOrdersSend&) = delete;
    SeveralOrdersSend& operator=(const SeveralOrdersSend&) = delete;

    // Sends the order as SendOrder does; an order the action no longer
    // sends (Goes) is not tried, and gives Failed.
    SendResult Send(COrderData& order, bool confirm = false);
    // The means of sending failed: the action sends no more.
    bool Stopped() const { return stopped_; }
    // Whether the action still sends an order such as this one.
    bool Goes(const COrderData& order) const;
    // The orders that went, and those tried that did not.
    int Sent() const { return sent_; }
    int NotSent() const { return notSent_; }
    // Once the action is over, of `orders` orders: nothing when all went;
    // for one order, what its send told, as it told it; for several, one
    // box: `summary` (how many went and how many stayed), then each reason.
    void Tell(std::size_t orders, const std::string& summary);

private:
    class Relay;
    void Note(const std::string& why);

    std::unique_ptr<Relay> relay_;
    bool stopped_ = false;
    // A session whose answer is still to be read stopped an order.
    bool unread_ = false;
    // A failed signing's notice, not answered yet, stopped the action.
    bool held_ = false;
    int sent_ = 0;
    int notSent_ = 0;
    // Why orders did not go, each reason once, in the order told.
    std::vector<std::string> reasons_;
};

// The first line of the action's box: of the pocket's entries executed, and
// of any other action's orders.
std::string PocketExecutedText(int executed, int stayed);
std::string OrdersSentText(int sent, int notSent);

// A copy of the order, described from its parameters, at the end of the
// pocket. False, and nothing added, for a kind the pocket cannot hold.
bool PutToPocket(const COrderData& order, OrderSendServices& send);

}  // namespace kestra::orders

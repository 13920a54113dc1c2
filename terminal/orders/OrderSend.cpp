#include "terminal/orders/OrderSend.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderCombos.h"
#include "terminal/orders/OrderPocket.h"
#include "terminal/orders/ReferenceAnswer.h"
#include "terminal/orders/Transactions.h"
#include "terminal/orders/TransactionsNotation.h"

namespace kestra::orders {

namespace {

// The plug-in's record: on a 64-bit system the name's address fills the
// first eight bytes, as the address and its padding do on 32 bits.
struct CalcRisksRecord {
    const char* name;
    double limit;
    double actual;
    double excess;
};
static_assert(sizeof(CalcRisksRecord) == 32);

extern "C" {
using CalcRisksFn = const CalcRisksRecord* (*)(const char* name, const char* text, std::int32_t* code);
}

// More records than any risk list holds means the answer is not one.
constexpr std::int32_t kMaxRiskRecords = 1000;

}  // namespace

RiskAnswer RiskCheck::Calculate(const std::string& name, const std::string& transaction) const
{
    RiskAnswer answer;
    auto entry = reinterpret_cast<CalcRisksFn>(entry_);
    if (!entry) {
        answer.error = W("Модуль расчета рисков недоступен");
        return answer;
    }
    std::int32_t code = 0;
    const CalcRisksRecord* records = nullptr;
    try {
        records = entry(name.c_str(), transaction.c_str(), &code);
    } catch (...) {
        answer.code = -1;
        answer.error = W("Ошибка модуля расчета рисков");
        return answer;
    }
    answer.code = code;
    if (code < 0) return answer;
    if (code > kMaxRiskRecords || (code > 0 && !records)) {
        answer.error = W("Модуль расчета рисков вернул неверный ответ");
        return answer;
    }
    for (std::int32_t i = 0; i < code; ++i) {
        const CalcRisksRecord& r = records[i];
        answer.records.push_back({r.name ? std::string(r.name) : std::string(), r.limit, r.actual, r.excess});
    }
    return answer;
}

std::string TransactionReference(const std::string& description, bool only, int counter)
{
    if (only) return description;
    return description + FormatStr(W(" (№%d)").c_str(), counter);
}

namespace {

// For the time of a send, a confirmation that takes the other side carries
// the side it sends, wherever it is sent from (its form or the pocket). Once
// sent, the order is no confirmation any more and keeps that side; otherwise
// it gets the received side back.
class SideSent {
public:
    explicit SideSent(COrderData& order)
        : order_(order), flipped_(order.TakesTheOtherSide()), received_(order.GetParamValue("BuySell"))
    {
        // As the form reads the side: a sale received is a buy shown, anything else a sale.
        if (flipped_) order_.SetParam("BuySell", received_ == "S" ? "B" : "S");
    }
    ~SideSent()
    {
        if (flipped_ && order_.TakesTheOtherSide()) order_.SetParam("BuySell", std::string_view(received_));
    }
    SideSent(const SideSent&) = delete;
    SideSent& operator=(const SideSent&) = delete;

private:
    COrderData& order_;
    bool flipped_;
    std::string received_;
};

// What stopped an order that did not go: the order itself (a value, a row
// that left), or the means of sending (the signing, the connection, a
// session whose answer is still to be read), which stop an action of
// several orders too. An order that went, or that the trader declined, was
// stopped by nothing.
// Held: a failed signing's notice stands unanswered.
enum class Stop { None, Content, Signing, Connection, Session, Held };

struct Outcome {
    SendResult result = SendResult::Failed;
    Stop stop = Stop::None;
};

Outcome SendWithSide(COrderData& order, OrderSendServices& send, bool confirm);

// Why an order is not sent.
struct Refusal {
    std::string why;
    // The build has written the refusal to the journal itself.
    bool journalled = false;
    // The current session's answer is still to be read: the lists are being
    // updated, and the session, not the order, stopped it.
    bool unread = false;
};

// What stops the order before it goes, looked up in the current session's
// whole answer; nothing when nothing does. An order whose text names no
// reference row (a withdrawal or an execution by number, of any kind; a
// report on trades; the derivatives "withdraw all") needs none, whatever
// became of the rows: it is never held back, so that a trader can always
// cancel at once. Any other order needs its rows, whatever its source: until
// the session's answer is read the lists are being updated, and nothing is
// built from the old session's rows. The rows its form chose are each looked
// up again (an order from the pocket, a file or a table row names none: its
// build looks its rows up). Asked under the reference sets' hold, which the
// caller may keep for whatever it reads from them next: a reload under way
// is waited for.
std::optional<Refusal> NotSendable(const COrderData& order)
{
    if (!NamesReferenceRows(order.GetKind(), order.GetAction())) return std::nullopt;
    const ReferenceAnswer answer(order.Services());
    if (!answer.Current()) return Refusal{RowRefusal(RowState::Unread, {}, {}), false, true};
    for (const ChosenRowRef& chosen : order.ChosenRows())
        if (const RowState state = answer.Row(chosen.set, chosen.column, chosen.key); state != RowState::There)
            return Refusal{RowRefusal(state, chosen.caption, chosen.shown), false, state == RowState::Unread};
    return std::nullopt;
}

Stop StopOf(const Refusal& refusal) { return refusal.unread ? Stop::Session : Stop::Content; }

}  // namespace

SendResult RefuseToSend(COrderData& order, OrderSendServices& send, const std::string& why)
{
    std::string text = W("Заявка не отправлена");
    if (!why.empty()) text += ": " + why;
    order.Services().AddJournalRecord(1, text);
    send.ShowError(text);
    return SendResult::Failed;
}

SendResult SendOrder(COrderData& order, OrderSendServices& send, bool confirm)
{
    SideSent side(order);
    return SendWithSide(order, send, confirm).result;
}

namespace {

// An order's transactions as built, and the reference answer whose rows
// they were built from.
struct OrderBuild {
    TransactionBuild transaction;
    std::uint64_t answer = 0;  // ReferenceAnswer::Number
};

// What the journal keeps of the build the order was sent, or refused, by.
void JournalBuild(OrderServices& services, const TransactionBuild& t)
{
    for (const std::string& line : t.journal)
        services.AddJournalRecord(1, line);
}

// Builds the order from the current session's rows. The tables may have
// been reloaded while a dialog was open, or the server's session begun
// afresh, or made unknown by a reconnect: the rows are looked up again, and
// the transactions built from those rows, in one hold of the reference
// sets, which every build takes, whatever sends the order. What the build
// has to tell the trader is shown unless it is `told`, which the trader has
// read already. The refusal, if any, is for the caller to tell.
std::optional<Refusal> BuildFromCurrentRows(COrderData& order, OrderBuild& built, const std::string& told)
{
    OrderServices& services = order.Services();
    std::optional<Refusal> gone;
    {
        const ReferenceAnswer answer(services);
        gone = NotSendable(order);
        if (!gone) {
            built.transaction = order.BuildTransaction();
            built.answer = answer.Number();
        }
    }
    // What the build has to tell comes once the sets are let go: a reload
    // need not wait for the trader to read it.
    const TransactionBuild& t = built.transaction;
    if (!gone && !t.warning.empty() && t.warning != told) services.ShowWarning(t.warning);
    if (gone) return gone;
    if (!t.ok) {
        // What became of the clients the build got to is so: none was sent.
        JournalBuild(services, t);
        return Refusal{t.error, t.journalled, false};
    }
    return std::nullopt;
}

// Whether the answer the order was built from is still the current
// session's whole answer: no reconnect has left the session unknown, no
// session has begun afresh and no answer has been read since. An order that
// names no reference row was built from none, and is never held back.
bool StillBuiltFromTheCurrentAnswer(const COrderData& order, const OrderBuild& built)
{
    if (!NamesReferenceRows(order.GetKind(), order.GetAction())) return true;
    const ReferenceAnswer answer(order.Services());
    return answer.Current() && answer.Number() == built.answer;
}

// A change sent as a withdrawal first whose new order did not go: the
// journal and a box say that the old order was withdrawn and why the new
// one was not sent.
std::string WithdrawnOnly(COrderData& order, const std::string& why)
{
    const std::string text = FormatStr(W("Заявка №%s снята, новая заявка не отправлена: %s").c_str(),
                                       order.GetParamValue("OrderNum").c_str(), why.c_str());
    order.Services().AddJournalRecord(1, text);
    return text;
}

void TellWithdrawnOnly(COrderData& order, OrderSendServices& send, const std::string& why, bool box)
{
    const std::string text = WithdrawnOnly(order, why);
    if (box) send.ShowError(text);
}

// Tells the trader why the order was not sent; `withdrawn`: it is the new
// order of a change whose old order has been withdrawn already.
Outcome TellRefusal(COrderData& order, OrderSendServices& send, const Refusal& refusal, bool withdrawn)
{
    if (withdrawn)
        TellWithdrawnOnly(order, send, refusal.why, true);
    else if (refusal.journalled)
        // The journal has the refusal in words that say it was not sent.
        send.ShowError(refusal.why);
    else
        RefuseToSend(order, send, refusal.why);
    return {SendResult::Failed, StopOf(refusal)};
}

// The order's commands could not go, or were not handed at all, for want of
// the means of sending (`handed`): the trader reads why. A failed signing's
// box carries what the signing said, the cause and that signing is now off,
// in the one box of the send; `withdrawn` as for TellRefusal.
Outcome TellNotHanded(COrderData& order, OrderSendServices& send, CommandsSent handed, bool withdrawn)
{
    if (handed == CommandsSent::Held) {
        // Another failure's notice stands: it says why nothing goes.
        if (withdrawn) TellWithdrawnOnly(order, send, W("не удалось подписать заявку"), true);
        return {SendResult::Failed, Stop::Held};
    }
    if (handed == CommandsSent::SigningFailed) {
        std::string text = withdrawn ? WithdrawnOnly(order, W("не удалось подписать заявку"))
                                     : W("Заявка не отправлена: не удалось подписать заявку");
        if (const std::string told = send.SigningTold(); !told.empty()) text += "\n" + told;
        send.ShowSigningFailure(text);
        return {SendResult::Failed, Stop::Signing};
    }
    if (withdrawn)
        TellWithdrawnOnly(order, send, W("сервер недоступен"), true);
    else
        send.ShowInformation(W("Невозможно подать заявку.\nСервер недоступен."));
    return {SendResult::Failed, Stop::Connection};
}

// The order commands of a build, one per transaction: the aspect, the
// transaction's name, its text and its reference.
std::vector<std::vector<std::string>> CommandsOf(const COrderData& order, const TransactionBuild& built)
{
    std::string aspect = built.aspect;
    if (order.HasConfirmMark())
        aspect = "confirm_" + aspect;
    else if (order.HasValidatedMark())
        aspect = "validated_" + aspect;
    const std::vector<std::string> transactions = built.Split();
    std::vector<std::vector<std::string>> commands;
    int counter = 1;
    for (const std::string& transaction : transactions)
        commands.push_back({aspect, built.name, transaction,
                            TransactionReference(order.GetDescription(), transactions.size() == 1, counter++)});
    return commands;
}

// The trader's confirmation of what goes: the transactions built, from
// which it reads its lines. A change sent as a withdrawal first shows the
// withdrawal's number before the new order it enters.
ConfirmAnswer Ask(COrderData& order, OrderSendServices& send, const TransactionBuild& built, bool split)
{
    const bool buy = order.IsBuy(), validated = order.HasValidatedMark();
    if (!split) return send.Confirmation().Confirm(order, built, buy, validated);
    order.SetAction(kActionWithdraw);
    TransactionBuild shown = order.BuildTransaction(true);
    order.SetAction(kActionChange);
    if (!shown.ok) return send.Confirmation().Confirm(order, built, buy, validated);
    shown.text += kTransactionSeparator;
    const std::size_t shift = shown.text.size();
    shown.text += built.text;
    for (TextField f : built.fields) {
        f.at += shift;
        shown.fields.push_back(std::move(f));
    }
    shown.name = built.name;
    return send.Confirmation().Confirm(order, shown, buy, validated);
}

Outcome SendWithSide(COrderData& order, OrderSendServices& send, bool confirm)
{
    OrderServices& services = order.Services();
    // Until the trader has read that a signing failed and signing is off,
    // nothing goes: not signed, not unsigned, and no question asked.
    if (send.SendingHeld()) return {SendResult::Failed, Stop::Held};
    if (!send.IsLoggedIn() && !send.DelayedOrders()) {
        send.ShowInformation(W("Невозможно подать заявку.\nСервер недоступен."));
        return {SendResult::Failed, Stop::Connection};
    }
    if (const std::optional<Refusal> refused = NotSendable(order)) {
        RefuseToSend(order, send, refused->why);
        return {SendResult::Failed, StopOf(*refused)};
    }
    const bool confirmed = confirm && send.SubmitFlag();
    const bool asked = confirmed || order.HasValidatedMark();

    // Where only orders to be confirmed may be sent, a change goes as a
    // withdrawal of the old order and a new entry. The entry is built before
    // the withdrawal goes: whatever refuses it (a value, a row gone, a
    // session begun afresh while the confirmation was open) refuses it while
    // the old order still stands, and the order stays the change it was.
    bool split =
        order.GetAction() == kActionChange && services.HasUserRight("only_confirmtrans") && !order.HasNoSplitMark();
    const bool confirmMark = order.HasConfirmMark();
    const auto stayAChange = [&] {
        order.SetAction(kActionChange);
        order.SetConfirmMark(confirmMark);
    };
    const auto enterAnew = [&] {
        order.SetConfirmMark(true);
        order.SetAction(kActionEnter);
    };
    if (split) enterAnew();
    // The transactions are built first: what the trader confirms is read
    // from the text that goes, and an order its build refuses is never put
    // to him.
    OrderBuild built;
    if (const std::optional<Refusal> refused = BuildFromCurrentRows(order, built, {})) {
        if (split) stayAChange();
        return TellRefusal(order, send, *refused, false);
    }
    while (asked) {
        // The change is confirmed as the change it is.
        if (split) stayAChange();
        const ConfirmAnswer answer = Ask(order, send, built.transaction, split);
        if (answer == ConfirmAnswer::Reject) {
            // "Отклонить": the order is withdrawn instead.
            split = false;
            order.SetConfirmMark(true);
            order.SetAction(kActionWithdraw);
        } else if (answer != ConfirmAnswer::Ok) {
            return {SendResult::Cancelled, Stop::None};
        } else if (split) {
            enterAnew();
        }
        // The tables may have been reloaded, or the server's session begun
        // afresh, while the confirmation was open: the order is built again
        // from the current rows before anything goes (the old order's
        // withdrawal among it), and what that gives other than the
        // transactions confirmed is confirmed anew.
        OrderBuild rebuilt;
        if (const std::optional<Refusal> refused = BuildFromCurrentRows(order, rebuilt, built.transaction.warning)) {
            if (split) stayAChange();
            return TellRefusal(order, send, *refused, false);
        }
        const bool same = answer == ConfirmAnswer::Reject || (rebuilt.transaction.text == built.transaction.text &&
                                                              rebuilt.transaction.name == built.transaction.name);
        built = std::move(rebuilt);
        if (same) break;
    }
    if (split) {
        order.SetConfirmMark(false);
        order.SetAction(kActionWithdraw);
        // The withdrawal is described as what it is, and the journal's line
        // of its answer says so: the change's words describe the new order.
        const std::string change = order.GetDescription();
        order.SetDescription(order.WithdrawalDescription());
        Outcome withdrawn;
        {
            SideSent side(order);
            withdrawn = SendWithSide(order, send, false);
        }
        order.SetDescription(change);
        if (withdrawn.result != SendResult::Sent) {
            // Nothing was withdrawn, and the trader has been told why.
            stayAChange();
            return withdrawn;
        }
        order.SetConfirmMark(true);
        order.SetAction(kActionEnter);
    }
    // From here on a change sent as a withdrawal first is the new entry:
    // whatever stops it leaves that entry, which a second send enters alone
    // (the old order is withdrawn already).

    const RiskCheck* risk = confirmed ? send.Risk() : nullptr;
    // What the risk check ran on, and what it let through: numbered by
    // position in the order, so a transaction skipped keeps its number and
    // the next one carries the following.
    std::optional<std::vector<std::vector<std::string>>> checked;
    std::vector<std::vector<std::string>> commands;
    // The connection whose session the answer built from is checked on.
    std::uint64_t connection = 0;
    for (;;) {
        std::vector<std::vector<std::string>> all = CommandsOf(order, built.transaction);
        if (all != checked) {
            commands.clear();
            int declined = 0;
            for (const std::vector<std::string>& command : all) {
                if (risk) {
                    const RiskAnswer answer = risk->Calculate(command[1], command[2]);
                    if ((answer.code >= 0 || !answer.error.empty()) &&
                        !send.RiskConfirmation().ConfirmRisks(command[1], command[2], answer)) {
                        ++declined;
                        continue;
                    }
                }
                commands.push_back(command);
            }
            if (commands.empty() && declined > 0) {
                // The trader declined every transaction in the risk check:
                // the order went nowhere and stays as it was typed, its
                // window open.
                if (split)
                    TellWithdrawnOnly(order, send, W("отменена при проверке рисков"), false);
                else
                    services.AddJournalRecord(1, W("Заявка не отправлена: отменена при проверке рисков"));
                return {SendResult::Cancelled, Stop::None};
            }
            checked = std::move(all);
        }
        // The transactions were built before the boxes and dialogs that came
        // since (the build's warning, the risk check, the old order's
        // withdrawal), and a reconnect may have come while one was open.
        // Only what the current session's whole answer builds goes out: the
        // answer built from is still that one, or the order is built again
        // from the current one, which refuses it as a send refuses it before
        // the confirmation, or gives what the risk check ran on, or gives
        // other transactions, which the risk check sees in turn. The session
        // is the one on the connection up as it is asked, and the commands go
        // on that connection or nowhere: a connection that comes up after the
        // question, to a session no answer has named yet, carries none.
        connection = send.Connection();
        if (connection == 0) return TellNotHanded(order, send, CommandsSent::NotConnected, split);
        if (StillBuiltFromTheCurrentAnswer(order, built)) break;
        OrderBuild rebuilt;
        if (const std::optional<Refusal> refused = BuildFromCurrentRows(order, rebuilt, built.transaction.warning))
            return TellRefusal(order, send, *refused, split);
        // Nothing goes that the trader has not confirmed as it goes: other
        // transactions are put to him again.
        const bool other =
            rebuilt.transaction.text != built.transaction.text || rebuilt.transaction.name != built.transaction.name;
        built = std::move(rebuilt);
        if (asked && other) {
            const ConfirmAnswer answer = Ask(order, send, built.transaction, false);
            if (answer == ConfirmAnswer::Reject) {
                order.SetConfirmMark(true);
                order.SetAction(kActionWithdraw);
                if (const std::optional<Refusal> refused =
                        BuildFromCurrentRows(order, built, built.transaction.warning))
                    return TellRefusal(order, send, *refused, split);
            } else if (answer != ConfirmAnswer::Ok) {
                if (split) TellWithdrawnOnly(order, send, W("отменена при подтверждении"), false);
                return {SendResult::Cancelled, Stop::None};
            }
        }
    }
    if (!commands.empty()) {
        // The session signs each transaction as it frames it; the order's
        // transactions go together, or none goes: an order is never sent in
        // part, nor reported sent when nothing went.
        const CommandsSent handed = send.SendOrderCommands(std::move(commands), connection);
        if (handed != CommandsSent::Sent) return TellNotHanded(order, send, handed, split);
        JournalBuild(services, built.transaction);
        order.RememberLastValues();
        // Sent, the order is an entry: a later send enters it again.
        if (order.GetAction() != kActionEnter) order.SetAction(kActionEnter);
    }
    return {SendResult::Sent, Stop::None};
}

// The means of sending every order failed: the signing, or the connection.
bool MeansFailed(Stop stop) { return stop == Stop::Signing || stop == Stop::Connection; }

}  // namespace

// The sender an action's orders are sent through: the program's, but on the
// connection the action began on only, and with the boxes of each send kept
// for the action's one box.
class SeveralOrdersSend::Relay final : public OrderSendServices {
public:
    explicit Relay(OrderSendServices& send) : send_(send), began_(send.Connection()) {}

    bool IsLoggedIn() const override { return send_.IsLoggedIn(); }
    bool DelayedOrders() const override { return send_.DelayedOrders(); }
    bool SubmitFlag() const override { return send_.SubmitFlag(); }
    bool AutoCloseOrder() const override { return send_.AutoCloseOrder(); }
    const RiskCheck* Risk() const override { return send_.Risk(); }
    IOrderConfirmation& Confirmation() override { return send_.Confirmation(); }
    IRiskConfirmation& RiskConfirmation() override { return send_.RiskConfirmation(); }
    // Another connection than the action's is none of the action's: the
    // one it began on was lost, whatever came up since.
    std::uint64_t Connection() const override
    {
        const std::uint64_t now = send_.Connection();
        return now == began_ ? now : 0;
    }
    // The connection is the one Connection named, the action's: the
    // program's sender sends on it or nowhere.
    CommandsSent SendOrderCommands(std::vector<std::vector<std::string>> commands, std::uint64_t connection) override
    {
        return send_.SendOrderCommands(std::move(commands), connection);
    }
    bool SendingHeld() const override { return send_.SendingHeld(); }
    std::string SigningTold() override { return send_.SigningTold(); }
    void ShowSigningFailure(const std::string& text) override { boxes.push_back({text, true, true}); }
    void ShowInformation(const std::string& text) override { boxes.push_back({text, false}); }
    void ShowError(const std::string& text) override { boxes.push_back({text, true}); }
    // Shows a box as its send told it.
    void Show(const std::string& text, bool error, bool signing)
    {
        if (signing)
            send_.ShowSigningFailure(text);
        else
            error ? send_.ShowError(text) : send_.ShowInformation(text);
    }
    void AppendToPocket(const std::string& text) override { send_.AppendToPocket(text); }

    OrderSendServices& send_;
    const std::uint64_t began_;
    struct Box {
        std::string text;
        bool error;
        bool signing = false;  // carries a failed signing's notice
    };
    // What the sends told, in order.
    std::vector<Box> boxes;
};

SeveralOrdersSend::SeveralOrdersSend(OrderSendServices& send) : relay_(std::make_unique<Relay>(send)) {}

SeveralOrdersSend::~SeveralOrdersSend()
{
    // A failed signing's notice is never left untold: orders are held
    // until the trader has closed its box.
    for (const Relay::Box& box : relay_->boxes)
        if (box.signing) relay_->Show(box.text, box.error, box.signing);
}

bool SeveralOrdersSend::Goes(const COrderData& order) const
{
    return !stopped_ && !(unread_ && NamesReferenceRows(order.GetKind(), order.GetAction()));
}

SendResult SeveralOrdersSend::Send(COrderData& order, bool confirm)
{
    if (!Goes(order)) return SendResult::Failed;
    const std::size_t told = relay_->boxes.size();
    SideSent side(order);
    const Outcome outcome = SendWithSide(order, *relay_, confirm);
    if (outcome.result == SendResult::Sent) {
        ++sent_;
        return outcome.result;
    }
    if (outcome.stop == Stop::Held) {
        // Not tried: the notice that stands says why.
        stopped_ = held_ = true;
        return outcome.result;
    }
    ++notSent_;
    for (std::size_t i = told; i < relay_->boxes.size(); ++i)
        Note(relay_->boxes[i].text);
    if (outcome.stop == Stop::Session) {
        // The orders that need the answer's rows wait for it; a withdrawal
        // by number needs none and goes.
        unread_ = true;
    } else if (MeansFailed(outcome.stop)) {
        stopped_ = true;
        // A signing that failed has told the trader in its own boxes; the
        // action's box names it too.
        if (outcome.stop == Stop::Signing && relay_->boxes.size() == told)
            Note(W("Заявка не отправлена: не удалось подписать заявку"));
    }
    return outcome.result;
}

void SeveralOrdersSend::Note(const std::string& why)
{
    if (std::find(reasons_.begin(), reasons_.end(), why) == reasons_.end()) reasons_.push_back(why);
}

void SeveralOrdersSend::Tell(std::size_t orders, const std::string& summary)
{
    if (orders <= 1) {
        // One order: its send's own boxes, as it told them.
        const std::vector<Relay::Box> boxes = std::move(relay_->boxes);
        relay_->boxes.clear();
        for (const Relay::Box& box : boxes)
            relay_->Show(box.text, box.error, box.signing);
        return;
    }
    if (notSent_ == 0 && !stopped_ && !unread_) return;
    // Held before any order was tried: the notice that stands says why.
    if (held_ && sent_ == 0 && notSent_ == 0) return;
    std::string text = summary;
    for (const std::string& why : reasons_)
        text += "\n" + why;
    bool error = stopped_ || unread_, signing = false;
    for (const Relay::Box& box : relay_->boxes) {
        error = error || box.error;
        signing = signing || box.signing;
    }
    relay_->boxes.clear();
    relay_->Show(text, error, signing);
}

std::string PocketExecutedText(int executed, int stayed)
{
    return FormatStr(W("Выполнено операций: %d, осталось в кармане: %d.").c_str(), executed, stayed);
}

std::string OrdersSentText(int sent, int notSent)
{
    return FormatStr(W("Отправлено заявок: %d, не отправлено: %d.").c_str(), sent, notSent);
}

bool PutToPocket(const COrderData& order, OrderSendServices& send)
{
    // An order the pocket text cannot hold would come back as something else.
    if (PocketKindCode(order.GetKind()).empty() || order.GetAction() < 0 || order.GetAction() > kActionWithdraw)
        return false;
    COrderData copy(order.Services());
    copy.CopyFrom(order);
    std::string text;
    {
        // The description names the client and the instrument from one
        // reference answer.
        const tables::ReferenceReading reading = order.Services().HoldReferenceSets(true);
        copy.DescribeOrder();
    }
    copy.SaveToString(text);
    if (text.empty()) return false;
    send.AppendToPocket(text);
    return true;
}

}  // namespace kestra::orders

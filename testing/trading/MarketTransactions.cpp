// The orders, changes, withdrawals and stop orders of the stock market as the
// double reads them from their transaction texts.
#include "terminal/core/StrUtils.h"
#include "testing/trading/Market.h"
#include "testing/trading/TransactionFields.h"
#include "testing/trading/Transactions.h"

namespace kestra::testing {

namespace {

using fields::Digits;
using fields::kAccepted;
using fields::kRefused;

}  // namespace

// Runs one transaction text by its name, through lambdas that share t and user. Nullopt means the
// text is not handled here, while kRefused and kAccepted are final answers. Changes and
// withdrawals first look up an entry of the same user still in status 'O', and whatever becomes an
// order of the market goes through Accept, which holds the price and quantity rules.
std::optional<std::string> Market::PlaceTransaction(std::string_view user, std::string_view text)
{
    const Transaction t = ReadTransaction(text);
    const bool stock = t.aspect == 'o' || t.aspect == 'c' || t.aspect == 'v';
    const bool stop = t.aspect == 's' || (t.aspect == 'c' && t.name.find("STOP") != std::string::npos);
    if (!stock && !stop) return std::nullopt;
    // Texts these layouts do not read go the simpler way of PlaceOrder.
    if (!t.ok) return std::nullopt;

    // The order an entry text describes; false when its instrument or numbers are unknown.
    const std::string& name = t.name;
    // The checks come before the first assignment, so a false return leaves o as it was. A
    // quantity of zero passes here and is caught by Accept or newStop.
    auto entry = [&](Order& o) {
        const std::string board = t.Trimmed("Board"), code = t.Trimmed("Code");
        int found = -1;
        for (std::size_t i = 0; i < instruments_.size(); ++i)
            if (instruments_[i].board == board && instruments_[i].code == code) found = static_cast<int>(i);
        if (found < 0 || !Digits(t.Field("Price")) || !Digits(t.Field("Volume"))) return false;
        o.instrument = static_cast<std::size_t>(found);
        o.owner = std::string(user);
        o.account = t.Trimmed("FirmAccount");
        o.client = t.Trimmed("Client");
        o.buy = t.Field("BuySell") == "B";
        o.market = t.Field("MarketLimit") == "M";
        o.immCancel = t.Field("ImmCancel");
        o.price = kestra::AtoI64(t.Field("Price"));
        o.quantity = kestra::AtoI64(t.Field("Volume"));
        o.balance = o.quantity;
        return true;
    };
    // Another user's order, or one no longer in status 'O', gives nullptr just like an unknown
    // number. The pointer leads into orders_, so callers finish with it before Accept appends
    // there.
    auto activeOrder = [&](std::string_view field) -> Order* {
        const std::string number = t.Field(field);
        if (!Digits(number)) return nullptr;
        const auto wanted = static_cast<std::uint64_t>(kestra::AtoI64(number));
        for (Order& o : orders_)
            if (o.number == wanted && o.owner == user) return o.status == 'O' ? &o : nullptr;
        return nullptr;
    };
    auto activeStop = [&]() -> StopOrder* {
        const std::string number = t.Field("OrderNum");
        if (!Digits(number)) return nullptr;
        const auto wanted = static_cast<std::uint64_t>(kestra::AtoI64(number));
        for (StopOrder& s : stopOrders_)
            if (s.order.number == wanted && s.order.owner == user) return s.status == 'O' ? &s : nullptr;
        return nullptr;
    };
    // Stops and orders are numbered in one sequence, from nextOrder_. The limit price is not
    // compared with the last price here; Accept does that once EXEC_STOP_ORDER turns the stop into
    // an order.
    auto newStop = [&]() -> std::string {
        StopOrder s;
        if (name == "BIND_ORDER") s.type = "BIND";
        if (!entry(s.order) || s.order.quantity <= 0 || !Digits(t.Field("StopPrice"))) return std::string(kRefused);
        s.stopPrice = kestra::AtoI64(t.Field("StopPrice"));
        s.condition = t.Field("StopCondition");
        s.order.number = nextOrder_++;
        s.order.time = FormatTime();
        stopOrders_.push_back(std::move(s));
        // s has been moved from, so the stored element is the one to publish.
        PublishStopOrder(stopOrders_.back());
        return std::string(kAccepted);
    };

    if (name == "ORDER") {
        Order o;
        if (!entry(o)) return std::string(kRefused);
        return Accept(std::move(o));
    }
    if (name == "CHANGE_ORDER") {
        // The order is withdrawn and its new version entered under a new number.
        Order* old = activeOrder("OrderNum");
        Order o;
        // Both the lookup and the entry must pass before the old order is touched: an unknown
        // instrument leaves it open.
        if (!old || !entry(o)) return std::string(kRefused);
        old->status = 'W';
        PublishOrder(*old);
        return Accept(std::move(o));
    }
    if (name == "WD_ORDER_BY_NUMBER") {
        Order* o = activeOrder("OrderNum");
        if (!o) return std::string(kRefused);
        o->status = 'W';
        PublishOrder(*o);
        return std::string(kAccepted);
    }
    // A stop order with a linked limit order is kept as a stop order of its own type.
    if (name == "STOP_ORDER" || name == "BIND_ORDER") return newStop();
    if (name == "CHANGE_STOP_ORDER") {
        StopOrder* old = activeStop();
        if (!old) return std::string(kRefused);
        old->status = 'W';
        PublishStopOrder(*old);
        return newStop();
    }
    if (name == "WD_STOP_ORDER" || name == "EXEC_STOP_ORDER") {
        StopOrder* s = activeStop();
        if (!s) return std::string(kRefused);
        if (name == "WD_STOP_ORDER") {
            s->status = 'W';
            PublishStopOrder(*s);
            return std::string(kAccepted);
        }
        // Leaving status 'O' keeps activeStop from finding the stop again, so a second
        // EXEC_STOP_ORDER for it is refused. Accept gives the copied order its own number, time
        // and status.
        s->status = 'M';
        PublishStopOrder(*s);
        Order o = s->order;
        o.number = 0;
        return Accept(std::move(o));
    }
    // A name that no branch takes is refused, not handed back as nullopt, once its aspect has
    // matched.
    return std::string(kRefused);
}

std::string Market::Accept(Order o)
{
    const Instrument& in = instruments_[o.instrument];
    // Simple rules: some lots; a limit price on the price grid within a fifth of the last price.
    if (o.quantity <= 0) return std::string(kRefused);
    // Multiplying by 5 keeps the test in whole numbers. With last 100 and a step of 1, a price of
    // 120 gives 20 * 5 = 100 and passes, while 121 gives 105 and is refused; 80 passes and 79 does
    // not. Market orders skip the whole test.
    if (!o.market && (o.price <= 0 || o.price % in.minStep != 0 || (o.price - in.last) * 5 > in.last ||
                      (in.last - o.price) * 5 > in.last))
        return std::string(kRefused);
    // The number is taken after the checks, so a refused order uses none up.
    o.number = nextOrder_++;
    o.time = FormatTime();
    o.status = 'O';
    orders_.push_back(std::move(o));
    // Refers to the stored order, since o has been moved from. TryFill runs before PublishOrder,
    // so the published row shows the order as it stands after the fill attempt.
    Order& placed = orders_.back();
    TryFill(placed);
    PublishOrder(placed);
    return std::string(kAccepted);
}

void Market::PublishStopOrder(const StopOrder& s)
{
    LiveTable* table = FindTable(tables::kStopOrders);
    // Without the table the stop order is still kept, just not published.
    if (!table) return;
    const Order& o = s.order;
    const Instrument& in = instruments_[o.instrument];
    table->Put({{"ETC_ORDERNO", std::to_string(o.number)},
                {"ETC_ORDERTIME", o.time},
                {"ETC_STATUS", std::string(1, s.status)},
                {"ETC_ORDERTYPE", s.type},
                {"ETC_BUYSELL", o.buy ? "B" : "S"},
                {"ETC_SECBOARD", in.board},
                {"ETC_SECCODE", in.code},
                {"ETC_CONDITION", s.condition},
                {"ETC_STOPPRICE", std::to_string(s.stopPrice)},
                {"ETC_PRICE", std::to_string(o.price)},
                {"ETC_QUANTITY", std::to_string(o.quantity)},
                {"ETC_ACCOUNT", o.account},
                {"CLIENTID", o.client},
                {"MEMBERID", MemberOf(o.account)}},
               Next(), o.owner, in.key);
}

}  // namespace kestra::testing

// The rules of the order confirmation dialog, apart from its window: the
// texts it shows for an order and the transactions it goes as, the check of the side, price and quantity a
// controller re-enters for a validated order, and the confirm button's
// countdown.
#pragma once
#include <string>
#include <vector>

#include "terminal/orders/OrderData.h"
#include "terminal/orders/Transactions.h"

namespace kestra::orders {

// Captions of the re-entry area (the two side radios, the price and the
// quantity labels) for the order's kind.
struct ReentryCaptions {
    std::string buy;
    std::string sell;
    std::string price;
    std::string quantity;
};
ReentryCaptions ReentryCaptionsFor(const COrderData& order);

// The confirm button's text without the countdown; `replaceCpBs` is the
// setting "Replace_CP_BS".
std::string ConfirmButtonText(const COrderData& order, bool buy, bool replaceCpBs);

// The heading: action and kind names, the confirm mark, a colon.
std::string ConfirmHeading(const COrderData& order);

// The parameter lines ("caption<tab>value", "" between groups) of the
// transactions `built` for the order: each field the text carries, read
// back from the text, under the caption the order's display list gives it
// and in its order, in the trader's words and notation (the instrument and
// the client by the entries of their lists, a side and a coded choice in
// words, a flag as "Да"/"Нет", a number with the decimals its field carries
// and digit groups); a total of lots, the pieces they make and a sum the
// text does not carry, computed exactly from its fields. Nothing the text
// does not carry is named, and nothing twice.
std::vector<std::string> ConfirmParamLines(const COrderData& order, const TransactionBuild& built, bool replaceCpBs);

// What the controller re-entered.
struct ReentryInput {
    bool buy = false;   // the buy radio is set
    bool sell = false;  // the sell radio is set
    std::string price;
    std::string quantity;
};
// Empty when the re-entry matches the order; else the message to show.
std::string ValidateReentry(const COrderData& order, bool buy, const ReentryInput& input);

// The confirm button's countdown: started with "SubmitTimeout" when
// "SubmitFlag" is on, one tick a second.
class SubmitCountdown {
public:
    SubmitCountdown(bool submitFlag, int timeout) : active_(submitFlag && timeout > 0), left_(active_ ? timeout : 0) {}
    // The buttons wait while the count runs.
    bool Running() const { return left_ > 0; }
    int Left() const { return left_; }
    // One second passed; true when this tick ended the count.
    bool Tick()
    {
        if (!active_ || left_ <= 0) return false;
        return --left_ == 0;
    }
    // The button text with the count in brackets while it runs.
    std::string Text(const std::string& text) const;

private:
    bool active_;
    int left_;
};

}  // namespace kestra::orders

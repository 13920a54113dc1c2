/*
 * Puts position rows and client orders straight into the market's tables, with no attempt to fill
 * the orders. Adding a row needs an instrument that matches board and code exactly, and the row
 * goes out under the user with a fresh change number. Booking a client order also writes a
 * position row, whose client code is looked up in the "accounts" reference by trading account.
 */
#include "testing/trading/Market.h"

#include <algorithm>

namespace kestra::testing {

bool Market::PutPosition(std::string_view user, std::string_view board, std::string_view code, RowValues values)
{
    for (const Instrument& in : instruments_) {
        if (in.board != board || in.code != code) continue;
        LiveTable* positions = FindTable(tables::kPositions);
        if (!positions) return false;
        // Set after the caller's values, so the row carries the instrument's own board and code
        // even when the caller passed others; RemovePosition names the row by these two columns.
        values["ETC_SECBOARD"] = in.board;
        values["ETC_SECCODE"] = in.code;
        positions->Put(values, Next(), user, in.key);
        return true;
    }
    return false;
}

bool Market::RemovePosition(std::string_view user, std::string_view board, std::string_view code)
{
    LiveTable* positions = FindTable(tables::kPositions);
    return positions &&
           positions->Remove({{"ETC_SECBOARD", std::string(board)}, {"ETC_SECCODE", std::string(code)}}, Next(), user);
}

bool Market::BookClientOrder(std::string_view user, std::string_view board, std::string_view code,
                             std::string_view account, std::string_view client)
{
    // The size of the list stands for "not found", since no valid index can equal it.
    std::size_t index = instruments_.size();
    for (std::size_t i = 0; i < instruments_.size(); ++i)
        if (instruments_[i].board == board && instruments_[i].code == code) index = i;
    if (index == instruments_.size()) return false;
    Order o;
    o.number = nextOrder_++;
    o.owner = std::string(user);
    o.account = std::string(account);
    o.client = std::string(client);
    o.time = FormatTime();
    o.instrument = index;
    // A buy at the current bid with its whole balance left, so it starts as an active order.
    o.price = instruments_[index].bid;
    o.quantity = 1;
    o.balance = 1;
    orders_.push_back(o);
    PublishOrder(o);
    const Instrument& in = instruments_[index];
    if (LiveTable* positions = FindTable(tables::kPositions)) {
        positions->Put({{"ETC_SECBOARD", in.board},
                        {"ETC_SECCODE", in.code},
                        {"ETC_ACCOUNT", o.account},
                        {"MEMBERID", MemberOf(o.account)},
                        {"CURRENTPOS", "1"}},
                       Next(), o.owner, in.key);
    }
    return true;
}

std::string Market::MemberOf(std::string_view account) const
{
    for (const ReferenceBlock& block : data_.references) {
        if (block.name != "accounts") continue;
        const int member = block.ColumnIndex("memberid");
        const int firm = block.ColumnIndex("firmaccount");
        if (member < 0 || firm < 0) return {};
        for (const std::string& line : block.rows) {
            const auto fields = SplitAt(line, '^');
            // Both columns must exist in the row: with indexes 0 and 2 a row needs three fields,
            // and a shorter one is skipped.
            if (static_cast<std::size_t>(std::max(member, firm)) < fields.size() && fields[firm] == account)
                return std::string(fields[member]);
        }
    }
    return {};
}

}  // namespace kestra::testing

#include "testing/trading/Market.h"

namespace kestra::testing {

bool Market::BookClientOrder(std::string_view user, std::string_view board, std::string_view code,
                             std::string_view account, std::string_view client)
{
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
    o.price = instruments_[index].bid;
    o.quantity = 1;
    o.balance = 1;
    orders_.push_back(o);
    PublishOrder(o);
    const Instrument& in = instruments_[index];
    if (LiveTable* positions = FindTable(tables::kPositions)) {
        positions->Put(
            {{"ETC_SECBOARD", in.board}, {"ETC_SECCODE", in.code}, {"ETC_ACCOUNT", o.account}, {"CURRENTPOS", "1"}},
            Next(), o.owner, in.key);
    }
    return true;
}

}  // namespace kestra::testing

// The grain-market orders (aspect "Z", sent as "z": "ZERNO_ORDER", the addressed
// "ZERNO_A_ORDER" and the non-addressed "ZERNO_NA_ORDER"): accepted when the
// instrument, the elevator and, for an addressed order, the partner firm are
// known and the numbers make sense, then shown in the table "ZORDERS".
#include "terminal/core/StrUtils.h"
#include "testing/trading/Market.h"
#include "testing/trading/TransactionFields.h"

namespace kestra::testing {

namespace {

using fields::kAccepted;
using fields::kRefused;
using fields::Positive;

// Whether a dictionary of the market has the code.
bool Known(const MarketData& data, std::string_view dictionary, std::string_view code)
{
    for (const Dictionary& d : data.dictionaries)
        if (d.name == dictionary)
            for (const std::string& line : d.lines)
                if (std::string_view(line).substr(0, line.find('^')) == code) return true;
    return false;
}

}  // namespace

std::optional<std::string> Market::PlaceGrain(std::string_view user, std::string_view text)
{
    if (text.size() < 2 || text[0] != 'z') return std::nullopt;
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(1, blank - 1);
    if (name != "ZERNO_ORDER" && name != "ZERNO_A_ORDER" && name != "ZERNO_NA_ORDER") return std::nullopt;
    const bool addressed = name == "ZERNO_A_ORDER";
    // Account 12, side, basis, wagons, all-or-none, condition, instrument
    // key 16, [partner 12], price 9, lots 10, elevator 12, then the comment.
    const std::string_view f = text.substr(blank + 1);
    const std::size_t partnerAt = 33, priceAt = addressed ? 45 : 33;
    if (f.size() < priceAt + 31) return std::string(kRefused);
    const std::string key(f.substr(17, 16));
    int found = -1;
    for (std::size_t i = 0; i < instruments_.size(); ++i)
        if (instruments_[i].key == key) found = static_cast<int>(i);
    const std::string partner = addressed ? kestra::Trim(f.substr(partnerAt, 12)) : std::string();
    const std::string elevator = kestra::Trim(f.substr(priceAt + 19, 12));
    const std::string_view price = f.substr(priceAt, 9), lots = f.substr(priceAt + 9, 10);
    if (found < 0 || (f[12] != 'B' && f[12] != 'S') || !Positive(price) || !Positive(lots) ||
        !Known(data_, "ZernoElevator", elevator) || (addressed && !Known(data_, "Firms", partner)))
        return std::string(kRefused);
    LiveTable* table = FindTable("ZORDERS");
    if (!table) return std::string(kRefused);
    const Instrument& in = instruments_[static_cast<std::size_t>(found)];
    std::int64_t scale = 1;
    for (int i = 0; i < in.decimals; ++i)
        scale *= 10;
    const std::int64_t value = kestra::AtoI64(price);
    std::string priceText = std::to_string(value / scale);
    if (in.decimals > 0) priceText += "." + FormatStr("%0*lld", in.decimals, static_cast<long long>(value % scale));
    table->Put({{"ETC_ORDERNO", std::to_string(nextOrder_++)},
                {"ETC_ORDERTIME", FormatTime()},
                {"ETC_STATUS", "O"},
                {"ETC_TYPE", addressed                  ? "A"
                             : name == "ZERNO_NA_ORDER" ? "N"
                                                        : ""},
                {"ETC_BUYSELL", std::string(1, f[12])},
                {"ETC_SECCODE", in.code},
                {"ETC_ACCOUNT", kestra::Trim(f.substr(0, 12))},
                {"ETC_PARTNER", partner},
                {"ETC_ELEVATOR", elevator},
                {"ETC_PRICE", priceText},
                {"ETC_QUANTITY", std::to_string(kestra::AtoI64(lots))},
                {"ETC_AON", std::string(1, f[15])},
                {"ETC_POSTCOND", std::string(1, f[16])},
                {"ETC_COMMENT", kestra::Trim(f.substr(priceAt + 31))}},
               Next(), user);
    return std::string(kAccepted);
}

}  // namespace kestra::testing

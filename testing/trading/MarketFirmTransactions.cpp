// The transactions of the RTS market, of the firm's own limits and risk
// settings and of money transfers, as the double takes them: a text of the
// right layout is accepted, anything else refused. They change no table of
// the demo market.
#include <initializer_list>

#include "testing/trading/Market.h"
#include "testing/trading/TransactionFields.h"

namespace kestra::testing {

namespace {

using fields::Digits;
using fields::kAccepted;
using fields::kRefused;
using fields::Positive;

bool YesNo(char c) { return c == 'Y' || c == 'N'; }

std::string Answer(bool ok) { return std::string(ok ? kAccepted : kRefused); }

}  // namespace

std::optional<std::string> Market::PlaceFirmTransaction(std::string_view text) const
{
    if (text.size() < 2) return std::nullopt;
    const char aspect = text[0];
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(1, blank - 1);
    const std::string_view f = text.substr(blank + 1);

    if (aspect == 'r' && name == "ORDER") {
        // Side, issue id, name, firm id and name, price, quantity ... the
        // maximum asset: 172 characters.
        if (f.size() != 172) return Answer(false);
        return Answer((f[0] == 'B' || f[0] == 'A') && Digits(f.substr(1, 10)) && Positive(f.substr(51, 16)));
    }
    if (aspect == 't' && name == "COMPLEX_TRANSFER") {
        // Account, "S", the instrument key, the firm, the volume, then the rest.
        return Answer(f.size() > 51 && f[12] == 'S' && Positive(f.substr(41, 10)));
    }
    if (aspect == 't' && name == "TRANSFER") {
        // Position, instrument key, partner, amount (16 + 12 + 12 + 10 at least).
        return Answer(f.size() >= 62 && Positive(f.substr(40, 10)));
    }
    if (aspect != 'o') return std::nullopt;
    if (name == "SET_LIMIT2") return Answer((f.size() == 22 || f.size() == 39) && YesNo(f[20]) && YesNo(f.back()));
    if (name == "SET_BANKACC_FULLCOVERED" || name == "SET_TRDACC_FULLCOVERED")
        return Answer(f.size() == 13 && YesNo(f[12]));
    if (name == "SET_HOLD_FCLIMIT2")
        return Answer((f.size() == 26 || f.size() == 42) && YesNo(f[24]) && YesNo(f.back()));
    if (name == "SET_RM_PRICERANGE_FIRM") return Answer(f.size() == 40 && Positive(f.substr(24, 16)));
    return std::nullopt;
}

}  // namespace kestra::testing

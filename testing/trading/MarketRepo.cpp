// The REPO transactions as the double takes them: a text of the right layout
// with a positive amount is accepted and the deal or order it describes is
// shown in the sender's table of sent negotiated deals or of orders; any
// other text of these names is refused.
#include "terminal/core/StrUtils.h"
#include "testing/trading/Market.h"
#include "testing/trading/TransactionFields.h"

namespace kestra::testing {

namespace {

using fields::Digits;
using fields::kAccepted;
using fields::kRefused;
using fields::Number;
using fields::Positive;
using fields::Signed;
using fields::Trimmed;

}  // namespace

std::optional<std::string> Market::PlaceRepo(std::string_view user, std::string_view text)
{
    if (text.size() < 2 || text[0] != 'o') return std::nullopt;
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(1, blank - 1);
    const std::string_view f = text.substr(blank + 1);

    if (name == "BKT_REPO_NEGDEAL") {
        // Account, side, instrument key, partner, comment, reference,
        // settlement code, rate, REPO amount, term, client, basket asset.
        if (f.size() != 160 || (f[12] != 'B' && f[12] != 'S') || !Signed(f.substr(95, 9)) ||
            !Positive(f.substr(104, 16)) || !Digits(f.substr(120, 4)))
            return std::string(kRefused);
        LiveTable* table = FindTable("SENDNEGDEALS");
        if (!table) return std::string(kRefused);
        table->Put({{"ETC_ORDERNO", std::to_string(nextOrder_++)},
                    {"ETC_ORDERTIME", FormatTime()},
                    {"ETC_BUYSELL", std::string(1, f[12])},
                    {"ETC_SECBOARD", Trimmed(f.substr(13, 4))},
                    {"ETC_SECCODE", Trimmed(f.substr(17, 12))},
                    {"ETC_CPFIRMID", Trimmed(f.substr(29, 12))},
                    {"ETC_MATCHREF", Trimmed(f.substr(61, 10))},
                    {"ETC_SETTLECODE", Trimmed(f.substr(71, 12))},
                    {"ETC_REPORATE", Number(f.substr(95, 9))},
                    {"ETC_REPOVALUE", Number(f.substr(104, 16))},
                    {"ETC_REPOTERM", Number(f.substr(120, 4))},
                    {"ETC_ACCOUNT", Trimmed(f.substr(0, 12))},
                    {"ETC_LSECCODE", Trimmed(f.substr(148, 12))}},
                   Next(), user);
        return std::string(kAccepted);
    }
    if (name == "CCP_REPO_ORDER") {
        // Account, side, market or limit, conditions, instrument key, rate,
        // lots, client, comment, sum, client code, lots again, basket asset.
        const bool market = f.size() > 13 && f[13] == 'M';
        const std::string_view rate = f.size() == 153 ? f.substr(34, 9) : std::string_view();
        if (f.size() != 153 || (f[12] != 'B' && f[12] != 'S') ||
            !(Positive(f.substr(43, 10)) || Positive(f.substr(73, 16))) || !(market || Signed(rate)))
            return std::string(kRefused);
        LiveTable* table = FindTable(tables::kOrders);
        if (!table) return std::string(kRefused);
        table->Put({{"ETC_ORDERNO", std::to_string(nextOrder_++)},
                    {"ETC_ORDERTIME", FormatTime()},
                    {"ETC_STATUS", "O"},
                    {"ETC_BUYSELL", std::string(1, f[12])},
                    {"ETC_SECBOARD", Trimmed(f.substr(18, 4))},
                    {"ETC_SECCODE", Trimmed(f.substr(22, 12))},
                    {"ETC_PRICE", market ? std::string("0") : Number(rate)},
                    {"ETC_QUANTITY", Number(f.substr(43, 10))},
                    {"ETC_ACCOUNT", Trimmed(f.substr(0, 12))},
                    {"CLIENTID", Trimmed(f.substr(101, 12))}},
                   Next(), user);
        return std::string(kAccepted);
    }
    return PlaceNegotiated(user, text);
}

}  // namespace kestra::testing

// Negotiated deals and deal reports as the double takes them: the addressed
// REPO deals (REPO-M and with the central counterparty), the addressed deals
// of the stock market, the reports for the execution of unexecuted deals and
// the refusals to execute them. A deal of the right layout goes into the
// sender's table of sent negotiated deals; a report or refusal names deals
// of the table of unexecuted deals ("RPTRADES") and each named deal becomes
// a row of the sender's table of sent reports. A text of another layout is
// left to the other handlers.
#include <algorithm>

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

bool Blank(std::string_view field) { return field.find_first_not_of(' ') == std::string_view::npos; }

// The fields of one addressed deal text that every layout shares.
RowValues DealHead(std::string_view f)
{
    return {{"ETC_BUYSELL", std::string(1, f[12])},
            {"ETC_SECBOARD", Trimmed(f.substr(13, 4))},
            {"ETC_SECCODE", Trimmed(f.substr(17, 12))},
            {"ETC_CPFIRMID", Trimmed(f.substr(29, 12))},
            {"ETC_ACCOUNT", Trimmed(f.substr(0, 12))}};
}

}  // namespace

std::optional<RowValues> Market::UnexecutedDeal(std::string_view number) const
{
    const TableDef* trades = data_.FindTable("RPTRADES");
    if (!trades) return std::nullopt;
    const int column = trades->ColumnIndex("ETC_TRADENO");
    for (const std::string& line : trades->rows) {
        const std::vector<std::string_view> values = SplitAt(line, '^');
        if (column < 0 || static_cast<std::size_t>(column) >= values.size() ||
            Number(Trimmed(values[static_cast<std::size_t>(column)])) != Number(number))
            continue;
        RowValues row;
        for (std::size_t i = 0; i < values.size() && i < trades->columns.size(); ++i)
            row[trades->columns[i].name] = std::string(values[i]);
        return row;
    }
    return std::nullopt;
}

std::optional<std::string> Market::PlaceNegotiated(std::string_view user, std::string_view text)
{
    if (text.size() < 2 || text[0] != 'o') return std::nullopt;
    const auto blank = text.find(' ');
    if (blank == std::string_view::npos) return std::nullopt;
    const std::string_view name = text.substr(1, blank - 1);
    const std::string_view f = text.substr(blank + 1);
    auto sent = [&](RowValues row) -> std::optional<std::string> {
        LiveTable* table = FindTable("SENDNEGDEALS");
        if (!table) return std::string(kRefused);
        row["ETC_ORDERNO"] = std::to_string(nextOrder_++);
        row["ETC_ORDERTIME"] = FormatTime();
        row["ETC_STATUS"].assign(1, 'O');
        table->Put(row, Next(), user);
        return std::string(kAccepted);
    };
    const bool side = f.size() > 12 && (f[12] == 'B' || f[12] == 'S');

    if (name == "CCP_REPO_NEGDEAL" && (f.size() == 158 || f.size() == 167)) {
        // Account, side, instrument, partner, lots, comment, reference,
        // settlement code, rate, REPO amount, term, client, discount.
        const std::string_view volume = f.substr(41, 10), value = f.substr(114, 16);
        if (!side || !(Positive(volume) || Positive(value)) || !Signed(f.substr(105, 9)) || !Positive(f.substr(130, 4)))
            return std::string(kRefused);
        RowValues row = DealHead(f);
        row.insert({{"ETC_QUANTITY", Blank(volume) ? std::string() : Number(volume)},
                    {"ETC_MATCHREF", Trimmed(f.substr(71, 10))},
                    {"ETC_SETTLECODE", Trimmed(f.substr(81, 12))},
                    {"ETC_REPORATE", Number(f.substr(105, 9))},
                    {"ETC_REPOVALUE", Blank(value) ? std::string() : Number(value)},
                    {"ETC_REPOTERM", Number(f.substr(130, 4))},
                    {"ETC_DISCOUNT", f.size() == 167 ? Trimmed(f.substr(158, 9)) : std::string()}});
        return sent(std::move(row));
    }
    if (name == "EXT_REPO_NEGDEAL" && f.size() == 174) {
        // Account, side, instrument, partner, lots, comment, reference,
        // short settlement code, compensation, rate, REPO amount, term,
        // discount and its band, blocking, settlement code.
        const std::string_view volume = f.substr(41, 10), value = f.substr(114, 16);
        if (!side || !(Positive(volume) || Positive(value)) || !Signed(f.substr(105, 9)) ||
            !Positive(f.substr(130, 4)) || (f[161] != 'Y' && f[161] != 'N'))
            return std::string(kRefused);
        RowValues row = DealHead(f);
        row.insert({{"ETC_QUANTITY", Blank(volume) ? std::string() : Number(volume)},
                    {"ETC_MATCHREF", Trimmed(f.substr(71, 10))},
                    {"ETC_SETTLECODE", Trimmed(f.substr(162, 12))},
                    {"ETC_REPORATE", Number(f.substr(105, 9))},
                    {"ETC_REPOVALUE", Blank(value) ? std::string() : Number(value)},
                    {"ETC_REPOTERM", Number(f.substr(130, 4))},
                    {"ETC_DISCOUNT", Trimmed(f.substr(134, 9))}});
        return sent(std::move(row));
    }
    if ((name == "NEGDEAL" && (f.size() == 178 || f.size() == 114)) || (name == "REPO_NEGDEAL" && f.size() == 132)) {
        // Account, side, instrument, partner, price, lots, client, comment,
        // reference, short settlement code, compensation, then the REPO
        // rate, or the settlement code and the sum of an order by sum.
        const std::string_view price = f.substr(41, 9), volume = f.substr(50, 10);
        const bool bySum = f.size() == 178 && Blank(price) && Positive(f.substr(162, 16));
        if (!side || !(bySum || (Positive(price) && Positive(volume)))) return std::string(kRefused);
        RowValues row = DealHead(f);
        row.insert({{"ETC_PRICE", bySum ? std::string() : Number(price)},
                    {"ETC_QUANTITY", bySum ? std::string() : Number(volume)},
                    {"ETC_MATCHREF", Trimmed(f.substr(80, 10))},
                    {"ETC_SETTLECODE", Trimmed(f.size() == 178 ? f.substr(114, 12) : f.substr(90, 3))}});
        if (name == "REPO_NEGDEAL") row["ETC_REPORATE"] = Number(f.substr(114, 9));
        if (bySum) row["ETC_VALUE"] = Number(f.substr(162, 16));
        return sent(std::move(row));
    }

    // Reports and refusals: a count, their own fields, then the deals, each
    // a number of 12 digits and its side.
    std::size_t head = 0;
    if (name == "REPORT" || name == "COMPLEX_REPORT")
        head = 3;
    else if (name == "CANCEL_TRADE")
        head = 19;
    else
        return std::nullopt;
    if (f.size() < head || !Digits(f.substr(0, 2))) return std::string(kRefused);
    const std::size_t count = static_cast<std::size_t>(AtoI(std::string(f.substr(0, 2))));
    if (count == 0 || f.size() != head + count * 13) return std::string(kRefused);
    std::vector<RowValues> deals;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view entry = f.substr(head + i * 13, 13);
        std::optional<RowValues> deal =
            Digits(entry.substr(0, 12)) ? UnexecutedDeal(entry.substr(0, 12)) : std::nullopt;
        if (!deal || (entry[12] != 'B' && entry[12] != 'S')) return std::string(kRefused);
        deals.push_back(std::move(*deal));
    }
    LiveTable* reports = FindTable("SENDREPORTS");
    if (!reports) return std::string(kRefused);
    const std::string number = std::to_string(nextOrder_++);
    for (RowValues& deal : deals) {
        deal["ETC_REPORTNO"] = number;
        deal["ETC_STATUS"].assign(1, name == "CANCEL_TRADE" ? 'C' : 'O');
        if (name != "CANCEL_TRADE") deal["ETC_CLEARINGTYPE"] = std::string(1, f[2]);
        reports->Put(deal, Next(), user);
    }
    return std::string(kAccepted);
}

}  // namespace kestra::testing

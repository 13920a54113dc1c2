/*
 * Turns the marked rows of a positions table into market sell orders, one row at a time: filters
 * first, then the security lookup, then the lot arithmetic, then the send. A row that fails a step
 * is left out and the next one is tried, so one bad position doesn't stop the rest. A missing
 * security or lot size is also written to the journal. HoldReferenceSets isn't called here, since
 * that hold has to be taken before the rows lock the caller already has.
 */
#include "terminal/tables/SellAllOrders.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "terminal/core/ExactNumber.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTRowSet.h"

namespace kestra::tables {

namespace {

// Trimmed, so padding in a stored cell doesn't defeat the comparisons with codes and filters; a
// missing column reads as empty.
std::string Stored(const CTRow& row, std::string_view column)
{
    const std::string* text = row.GetTextByName(column);
    return text ? kestra::Trim(*text) : std::string();
}

}  // namespace

int BuildSellAllOrders(const CTRowSet& positions, std::string_view accountFilter, std::string_view clientFilter,
                       SellAllServices& services)
{
    int sent = 0;
    positions.ForEachRow([&](const CTRow& row) {
        // Inside the lambda a return skips this row only; the walk goes on.
        if (!row.GetMark()) return;
        const std::string currency = Stored(row, "CURRCODE");
        const std::string member = Stored(row, "MEMBERID");
        if (!accountFilter.empty() && currency != accountFilter) return;
        if (!clientFilter.empty() && member != clientFilter) return;
        const std::string code = Stored(row, "ETC_SECCODE");
        // Money positions.
        if (code == "EQTV" || code == "EUSD" || currency == "SUR") return;

        std::string planned = row.GetDisplayTextByName("PLANNEDPOSSELL");
        // Spaces are taken out of the shown number before parsing: "1 250" becomes "1250".
        planned.erase(std::remove(planned.begin(), planned.end(), ' '), planned.end());

        const std::optional<SSellAllSecurity> security = services.FindStockSecurity(code);
        if (!security) {
            services.AddJournalRecord(
                FormatStr(W("ОШИБКА! Инструмент %s (%s) - нет описания. Заявка на продажу не отправлена.").c_str(),
                          row.GetDisplayTextByName("ETC_SECNAME").c_str(), code.c_str()),
                1);
            return;
        }
        // The quantity as the row shows it, exact.
        const ExactNumber quantity = ExactNumber::Parse(planned);
        // Nothing to sell is no error, so the row is passed over without a journal record.
        if (!quantity.Positive()) return;
        const int lotSize = kestra::AtoI(security->lotSize);
        if (lotSize <= 0) {
            // Without a lot size the volume cannot be known: nothing is sent.
            services.AddJournalRecord(
                FormatStr(
                    W("ОШИБКА! Инструмент %s (%s) - не задан размер лота. Заявка на продажу не отправлена.").c_str(),
                    row.GetDisplayTextByName("ETC_SECNAME").c_str(), code.c_str()),
                1);
            return;
        }
        // Whole lots only: never more than the position holds.
        const ExactNumber lots = ExactNumber::Count(quantity, ExactNumber(lotSize));
        // With a lot of 100, a quantity of 250 gives 2 lots and 50 stay unsold; 70 gives none and
        // the row is skipped.
        if (!lots.Valid() || !lots.Positive()) return;

        SSellAllOrder order;
        // "Account" takes the row's MEMBERID and "FirmAccount" its CURRCODE, the trade account;
        // the volume is in lots, not pieces.
        order.parameters = {
            {"SecurityKey", security->key}, {"Account", member},  {"FirmAccount", currency}, {"BuySell", "S"},
            {"Volume", lots.WholeText()},   {"MarketLimit", "M"}, {"ImmCancel", " "}};
        order.description =
            FormatStr(W("ПРОДАТЬ ВСЕ [%s - %s]. Клиент: [%s], Торг. счет: [%s]").c_str(), security->shortName.c_str(),
                      security->boardName.c_str(), row.GetDisplayTextByName("MEMBERNAME").c_str(), currency.c_str());
        services.SendOrder(order);
        // SendOrder reports nothing back, so this counts orders handed over, not orders accepted.
        ++sent;
    });
    return sent;
}

}  // namespace kestra::tables

#include "terminal/tables/QuickFilter.h"

#include <algorithm>
#include <array>

#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"

namespace kestra::tables {

bool IsOwnOrdersTable(std::string_view tableName)
{
    static constexpr std::array<std::string_view, 24> kTables = {"SHORDERS",
                                                                 "STOPORDERS",
                                                                 "SHNEGDEALS",
                                                                 "QUOTE",
                                                                 "RECVNEGDEALS",
                                                                 "SENDNEGDEALS",
                                                                 "RPQUOTES",
                                                                 "RPTRADES",
                                                                 "SENDREPORTS",
                                                                 "RECVREPORTS",
                                                                 "FUTORDER",
                                                                 "FUTSTOPORDERS",
                                                                 "FUTEXPORDER",
                                                                 "FUTSENTADDRORDER",
                                                                 "FUTRECVADDRORDER",
                                                                 "FUTSENTMULTILEGORDERS",
                                                                 "FUTRECVMULTILEGORDERS",
                                                                 "ZORDERS",
                                                                 "ZGENACTIVE",
                                                                 "RECVCONFIRMORDERS",
                                                                 "SENDCONFIRMORDERS",
                                                                 "FO_SHORDERS",
                                                                 "FO_RECVNEGDEALS",
                                                                 "FO_SENDNEGDEALS"};
    return std::find(kTables.begin(), kTables.end(), tableName) != kTables.end();
}

int ClientFilterColumn(const CTHeader& header, bool fundPlusMode)
{
    if (fundPlusMode) return header.FindColumn("MEMBERID");
    for (const char* name : {"ETC_ACCOUNT", "CLIENTID", "USERID", "ETC_USERID"}) {
        const int column = header.FindColumn(name);
        if (column >= 0) return column;
    }
    return -1;
}

void QuickFilter::Rebuild(std::string_view tableName, const CTHeader& header, const SQuickFilterSettings& settings)
{
    m_terms.clear();
    auto add = [&](int column, std::string value) {
        value = kestra::Trim(value);
        if (column >= 0 && !value.empty()) m_terms.push_back({column, {std::move(value)}});
    };
    add(ClientFilterColumn(header, settings.fundPlusMode), settings.clientFilter);
    add(header.FindColumn("EXT_ID"), settings.extIdFilter);
    add(header.FindColumn("KOD"), settings.kodFilter);

    if (settings.onlyActiveOrders && IsOwnOrdersTable(tableName)) {
        int status = header.FindColumn("ETC_STATUS");
        if (status < 0) status = header.FindColumn("STATUS");
        if (status >= 0) m_terms.push_back({status, {"U", "O", "Q", "T"}});
    }
}

bool QuickFilter::Match(const CTRow& row, const CTHeader&) const
{
    for (const Term& term : m_terms) {
        const std::string text = kestra::Trim(row.GetText(term.column));
        if (std::find(term.values.begin(), term.values.end(), text) == term.values.end()) return false;
    }
    return true;
}

}  // namespace kestra::tables

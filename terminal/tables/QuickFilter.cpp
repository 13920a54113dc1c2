/*
 * Turns the filter settings into a list of terms, each a column index with its accepted values,
 * and tests rows against that list. A row passes if each term accepts it, and a term accepts it if
 * one of its values fits. Rebuild looks the columns up by name once, so Match works with indexes
 * only and needs a header with the same column order as the one given to Rebuild. An empty list
 * lets every row through.
 */
#include "terminal/tables/QuickFilter.h"

#include <algorithm>
#include <array>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/TermSyntax.h"
#include "terminal/tables/ValueKinds.h"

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
    // The comparison is exact, so a name in lower case is not found.
    return std::find(kTables.begin(), kTables.end(), tableName) != kTables.end();
}

int ClientFilterColumn(const CTHeader& header, bool fundPlusMode)
{
    // There is no fallback in this mode: a table without "MEMBERID" gets no client term, even if
    // it has a "CLIENTID" column.
    if (fundPlusMode) return header.FindColumn("MEMBERID");
    // The order is the priority: a table with both "CLIENTID" and "USERID" is filtered by
    // "CLIENTID".
    for (const char* name : {"ETC_ACCOUNT", "CLIENTID", "USERID", "ETC_USERID"}) {
        const int column = header.FindColumn(name);
        if (column >= 0) return column;
    }
    return -1;
}

void QuickFilter::Rebuild(std::string_view tableName, const CTHeader& header, const SQuickFilterSettings& settings)
{
    m_terms.clear();
    // A blank value or a column the table lacks adds no term, so that setting leaves the table
    // unfiltered instead of hiding all its rows.
    auto add = [&](int column, std::string value) {
        value = kestra::Trim(value);
        if (column >= 0 && !value.empty()) m_terms.push_back({column, {std::move(value)}});
    };
    add(ClientFilterColumn(header, settings.fundPlusMode), settings.clientFilter);
    add(header.FindColumn("EXT_ID"), settings.extIdFilter);
    add(header.FindColumn("KOD"), settings.kodFilter);

    if (settings.onlyActiveOrders && IsOwnOrdersTable(tableName)) {
        // "ETC_STATUS" wins over "STATUS" where a table has both; with neither, the setting has no
        // effect. The four values are alternatives within one term.
        int status = header.FindColumn("ETC_STATUS");
        if (status < 0) status = header.FindColumn("STATUS");
        if (status >= 0) m_terms.push_back({status, {"U", "O", "Q", "T"}});
    }
}

bool QuickFilter::Match(const CTRow& row, const CTHeader& header) const
{
    for (const Term& term : m_terms) {
        // An index past the header's columns refuses the row rather than reading a cell that is
        // not there.
        const CTColumn* column = term.column < header.GetColumnCount() ? header.GetColumn(term.column) : nullptr;
        if (!column) return false;
        // Each value is an equality term: compared by the column's kind,
        // texts without regard to case and to the blanks that pad a cell.
        const bool text = column->GetKind() < kKindInteger || column->GetKind() > kKindDecimal;
        // Trimmed once per term, not once per value; for number kinds the text is not used and
        // stays empty.
        const std::string cell = text ? kestra::Trim(row.GetText(term.column)) : std::string();
        // The settings' values were trimmed in Rebuild, so a text cell "ab12  " equals the value
        // "AB12". Number kinds compare by value through CompareTermValue, where 0 means equal.
        const auto holds = [&](const std::string& value) {
            return text ? kestra::cp1251::EqualNoCase(cell, value)
                        : CompareTermValue(row, *column, term.column, value) == 0;
        };
        if (std::none_of(term.values.begin(), term.values.end(), holds)) return false;
    }
    return true;
}

}  // namespace kestra::tables

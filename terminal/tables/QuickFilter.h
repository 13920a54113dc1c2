// The quick filter of a table, rebuilt at every re-filter from the settings:
// the client terms (client, "EXT_ID" and "KOD" filters) and, for the
// own-orders tables, the active-orders term.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "terminal/tables/RowFilter.h"

namespace kestra::tables {

struct SQuickFilterSettings {
    std::string clientFilter;  // empty: no client term
    std::string extIdFilter;
    std::string kodFilter;
    bool fundPlusMode = false;      // client filter mode "FUND+"
    bool onlyActiveOrders = false;  // "OnlyActiveOrders"
};

// The tables of the user's own orders and deals.
bool IsOwnOrdersTable(std::string_view tableName);
// The column the client filter applies to: "MEMBERID" in "FUND+" mode, else
// the first of "ETC_ACCOUNT", "CLIENTID", "USERID", "ETC_USERID"; -1 when
// the table has none.
int ClientFilterColumn(const CTHeader& header, bool fundPlusMode);

class QuickFilter final : public RowFilter {
public:
    void Rebuild(std::string_view tableName, const CTHeader& header, const SQuickFilterSettings& settings);
    bool IsEmpty() const override { return m_terms.empty(); }
    // Every term must hold: a term holds when the cell equals one of its
    // values as a filter term compares them (by the column's kind; texts
    // without regard to case).
    bool Match(const CTRow& row, const CTHeader& header) const override;

private:
    struct Term {
        int column;
        std::vector<std::string> values;
    };
    std::vector<Term> m_terms;
};

}  // namespace kestra::tables

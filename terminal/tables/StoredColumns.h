// What a table window keeps of its table by column number (its sort, its
// filters, the columns its database export sends), with the names of the
// columns those numbers meant when the window stored them; and how they are
// read against a header whose server has since sent a column fewer, one more
// or the columns in another order.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/WindowSettings.h"
#include "terminal/tables/CTRowSet.h"

class CTHeader;

namespace kestra::tables {

struct StoredColumns {
    // The header's column names in column order when the numbers below were
    // stored; empty: stored before the names were kept, the numbers are read
    // as the header's own.
    std::vector<std::string> names;
    std::vector<SSortColInfo> sort;
    bool useFilter = false;
    std::string filter;  // the user's filter, kept also while it is not used
    std::string quickSecurityFilter;
    // A group positions window's group and the filter of its members' rows;
    // an empty filter leaves the table's group as it is, an empty name its
    // group's name.
    std::string groupName;
    std::string groupFilter;
    STableExportSettings exports;  // the database columns by number
};

// The stored numbers read through their names against the header: a number
// follows its name to the column that has it now; one whose column the
// header lacks or the server no longer sends is left out: a sort entry or an
// exported column alone, a filter whole. Each left out is named in `notes`,
// once, the table called by its caption. Without names the numbers stay as
// they are: the table's own rules for numbers outside its header apply. The
// result's names are the header's.
StoredColumns ReadStoredColumns(const StoredColumns& stored, const CTHeader& header, std::string_view caption,
                                std::vector<std::string>& notes);

}  // namespace kestra::tables

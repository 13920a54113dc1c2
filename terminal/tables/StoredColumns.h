// What a table window or an alert rule keeps of its table by column number
// (a window's sort, filters and the columns its database export sends, a
// rule's condition), with the names of the columns those numbers meant when
// they were stored; and how they are read against a header whose server has
// since sent a column fewer, one more or the columns in another order.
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
    // Their captions then, by which the journal names a column that has left
    // since; empty when not stored.
    std::vector<std::string> captions;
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

// Where the columns stored by number stand in a header now. A number follows
// its name; among columns of one name (a header may name two alike, or leave
// two unnamed) the n-th stored follows the n-th in the header, so a repeat
// never moves to the first of its name.
class StoredColumnPlaces {
public:
    StoredColumnPlaces(const std::vector<std::string>& names, const std::vector<std::string>& captions,
                       const CTHeader& header);
    // -1: the header lacks the column, or the server no longer sends it.
    int operator()(int stored) const;
    // The header's column, whether the server sends it or not; -1: none.
    int Kept(int stored) const;
    // The column as the journal names it: "'caption' (NAME)", its caption
    // the header's while the header still holds it, else the stored one.
    std::string Words(int stored) const;

private:
    const std::vector<std::string>& m_names;
    const std::vector<std::string>& m_captions;
    const CTHeader& m_header;
    std::vector<int> m_kept;  // by stored number: the header's column, sent or not; -1 none
};

// The stored numbers read through their names against the header: a number
// follows its name to the column that has it now; one whose column the
// header lacks or the server no longer sends is left out: a sort entry or an
// exported column alone, a filter whole. Each left out is named in `notes`,
// once, the table called by its caption and a filter by its role. Without
// names the numbers stay as they are: the table's own rules for numbers
// outside its header apply. The result's names and captions are the
// header's.
StoredColumns ReadStoredColumns(const StoredColumns& stored, const CTHeader& header, std::string_view caption,
                                std::vector<std::string>& notes);

}  // namespace kestra::tables

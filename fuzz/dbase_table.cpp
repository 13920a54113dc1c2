// A dBASE table as the index form's weight import reads it: the header, the
// field descriptors and the records, then the import's walk over them (the
// fields "date", "secid" and "weight" by name, the last record that is not
// deleted, and every record of its date backwards from there).
#include <cstddef>
#include <cstdint>
#include <string>

#include "terminal/orderforms/presenters/DbfTable.h"

using kestra::orderforms::DbfTable;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    DbfTable table;
    std::string error;
    if (!table.Parse(std::string(reinterpret_cast<const char*>(data), size), error)) return 0;
    const int date = table.FieldIndex("date");
    const int secid = table.FieldIndex("SECID");
    const int weight = table.FieldIndex("weight");
    // Every field of the first and the last record, by position.
    for (const int record : {0, table.RecordCount() - 1})
        for (int field = -1; field <= static_cast<int>(table.Fields().size()); ++field)
            (void)table.Value(record, field);
    int last = table.RecordCount() - 1;
    while (last >= 0 && table.Deleted(last))
        --last;
    const std::string latest = table.Value(last, date);
    for (int r = last; r >= 0; --r) {
        if (table.Deleted(r)) continue;
        if (table.Value(r, date) != latest) break;
        (void)table.Value(r, secid);
        (void)table.Value(r, weight);
    }
    (void)table.Deleted(table.RecordCount());
    return 0;
}

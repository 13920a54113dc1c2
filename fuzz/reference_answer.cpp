// The reference answer: the reference blocks (securities, boards, accounts,
// the derivatives sets and unknown ones), the dictionaries and one column
// description per table of the "tables" block, read by the data store with
// its own table factory.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/core/AutoBuffer.h"
#include "terminal/tables/CDataStorage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One store for the whole run (making one is slow); each answer replaces
    // what the last one loaded.
    static CDataStorage* storage = new CDataStorage;
    CDataStorage& store = *storage;
    CAutoBuffer answer;
    answer.Append(std::string_view(reinterpret_cast<const char*>(data), size));
    store.LoadReferenceTables(answer);
    // The sets are looked at as the order forms and lookups do.
    for (const char* name : {"securities", "boards", "accounts", "rts_securities", "fo_secinfo"}) {
        if (CTRowSet* rows = store.GetReferenceSet(name)) {
            std::lock_guard lock(rows->GetRowsLock());
            rows->ForEachRow([](const CTRow& row) { (void)row.GetKey(); });
        }
    }
    // The tables the "tables" block registered go as they do at log-out:
    // kept, every new name of every run would stay registered, each run would
    // search a longer list and the runs would no longer stand on their own.
    store.ReleaseAllTables();
    store.ClearEnumerations();
    return 0;
}

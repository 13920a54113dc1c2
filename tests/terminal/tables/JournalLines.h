// How many of the event journal's lines are exactly a text: what a test that
// expects a thing named once in the journal counts.
#pragma once
#include <cstddef>
#include <mutex>
#include <string>

#include "terminal/tables/EventJournal.h"

namespace kestra::test {

inline std::size_t JournalLines(tables::EventJournal& journal, const std::string& text)
{
    CTRowSet& rows = journal.GetRows();
    std::lock_guard lock(rows.GetRowsLock());
    std::size_t n = 0;
    for (int i = 0; i < rows.GetCount(); ++i)
        n += rows.GetRow(i)->GetText(1) == text ? 1 : 0;
    return n;
}

}  // namespace kestra::test

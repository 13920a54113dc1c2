// A small table for the export tests: code (text), name (text), qty
// (integer), sum (amount), each visible at its column's display position.
#pragma once
#include <memory>
#include <string>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::tables::test {

inline void AddExportColumns(CTRowSet& set)
{
    CTHeader& h = set.GetHeader();
    const struct {
        const char* name;
        std::string caption;
        int width, kind;
    } columns[] = {{"CODE", W("Код"), 12, kKindText},
                   {"NAME", W("Название"), 20, kKindText},
                   {"QTY", W("Количество"), 10, kKindInteger},
                   {"SUM", W("Сумма"), 12, kKindAmount}};
    int position = 0;
    for (const auto& c : columns)
        h.AddColumn(c.name, c.caption, c.width, c.kind, true, -1)->SetPosition(position++);
}

// Adds a row keyed by its code; returns it.
inline CTRow* AddExportRow(CTRowSet& set, const std::string& code, const std::string& name, const std::string& qty,
                           const std::string& sum, int mark = 1)
{
    auto row = std::make_unique<CTRow>(&set);
    row->SetText(0, code);
    row->SetText(1, name);
    row->SetText(2, qty);
    row->SetText(3, sum);
    row->SetMark(mark);
    CTRow* raw = row.get();
    set.AddRow(code, std::move(row));
    return raw;
}

}  // namespace kestra::tables::test

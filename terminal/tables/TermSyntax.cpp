/*
 * Reads terms off a text and ranks a cell against a term's value. ReadTermText moves the caller's
 * index past each term it reads and hands out views that live only as long as the text.
 * CompareTermValue formats the cell in normalized form, then picks the comparison by the column's
 * kind.
 */
#include "terminal/tables/TermSyntax.h"

#include <cmath>
#include <string>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::tables {
namespace {

double ReadNumber(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '0'))
        s.remove_prefix(1);
    return ParseDouble(s);
}

}  // namespace

std::optional<TermText> ReadTermText(std::string_view text, size_t& i)
{
    TermText term;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Further digits are consumed but ignored once the number reaches 100000, which keeps it
        // at 999999 or less instead of overflowing.
        if (term.column < 100000) term.column = term.column * 10 + (text[i] - '0');
        ++i;
    }
    while (i < text.size() && text[i] == ' ')
        ++i;
    const size_t opStart = i;
    while (i < text.size() && text[i] != ' ' && text[i] != kTermValueMark)
        ++i;
    term.op = text.substr(opStart, i - opStart);
    const size_t open = text.find(kTermValueMark, i);
    // i may already have moved past the column and operator, so after a failure it no longer marks
    // the start of the term.
    if (open == std::string_view::npos) return std::nullopt;
    const size_t close = text.find(kTermValueMark, open + 1);
    if (close == std::string_view::npos) return std::nullopt;
    term.value = text.substr(open + 1, close - open - 1);
    i = close + 1;
    return term;
}

int CompareTermValue(const CTRow& row, const CTColumn& column, int index, std::string_view value)
{
    std::string cell;
    // Without a field the column formats an empty text, so the comparison still gets a key in the
    // usual form.
    if (const CTField* field = row.FindField(index)) {
        field->Format(cell, true);
    } else {
        column.FormatValue(cell, true, row.GetDecimals());
    }
    switch (column.GetKind()) {
    case kKindInteger:
    case kKindTwoDecimals:
    case kKindPrice: return CompareValueKeys(cell, value);
    case kKindAmount:
    case kKindDecimal: {
        const double a = ReadNumber(cell), b = ReadNumber(value);
        if (std::fabs(a - b) < 1e-9) return 0;
        return a < b ? -1 : 1;
    }
    default: return kestra::cp1251::CompareNoCase(cell, value);
    }
}

}  // namespace kestra::tables

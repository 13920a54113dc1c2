// The term shared by alert conditions and table filters,
// "<column> <operator>\x03<value>\x03", and how a term compares a cell.
#pragma once
#include <optional>
#include <string_view>

class CTRow;
class CTColumn;

namespace kestra::tables {

inline constexpr char kTermValueMark = '\x03';

struct TermText {
    int column = 0;  // no digits: column 0
    std::string_view op;
    std::string_view value;
};

// Reads a term whose column digits start at i; i then follows the closing
// 0x03. nullopt when the value is not closed.
std::optional<TermText> ReadTermText(std::string_view text, size_t& i);

// The cell's normalized form against the value, by the column's kind: kinds
// 1, 3 and 4 as normalized numbers, 2 and 5 by value (equal within 1e-9),
// others as text without regard to case. Negative, zero or positive.
int CompareTermValue(const CTRow& row, const CTColumn& column, int index, std::string_view value);

}  // namespace kestra::tables

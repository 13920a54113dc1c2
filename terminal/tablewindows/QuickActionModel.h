// The instrument quick actions without windows: which table of its market a
// found instrument is looked for in, with which column pairs, and the
// filter of one instrument that a new instruments window gets.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class CTRow;
class CTRowSet;

namespace kestra::tablewindows {

// The derivatives-market instrument table among the reference tables.
inline constexpr std::string_view kDerivativesSecurities = "fo_secinfo";

struct FindInTable {
    std::string table;
    // (column of the reference row, column of the target table)
    std::vector<std::pair<std::string, std::string>> columns;
};

// The target of a find command (33097 instruments, 33104 deals, 33101
// positions, 33102 orders) for a row of the reference table; none for
// another table or command.
std::optional<FindInTable> FindInTableOf(std::string_view referenceTable, unsigned command);

// (target column, the reference row's display text) for each pair whose
// reference column exists. The caller holds the set's rows lock.
std::vector<std::pair<std::string, std::string>> FindPairs(const FindInTable& target, const CTRowSet& set,
                                                           const CTRow& row);

}  // namespace kestra::tablewindows

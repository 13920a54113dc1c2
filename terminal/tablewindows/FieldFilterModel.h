// The instrument choice of a table window without windows: the columns a
// value is made of, the "FilterQSec" text read and written, and the two sets
// of values (available and chosen, at most 100 chosen) with their searches.
#pragma once
#include <set>
#include <string>
#include <string_view>
#include <vector>

class CTHeader;
class CTRow;
class CTRowSet;

namespace kestra::tablewindows {

inline constexpr std::size_t kMaxChosenInstruments = 100;

// The columns offered, in this order, each when the table has it (names
// without regard to case): "ETC_SECNAME", "BOARDNAME", then the header's
// instrument-board column or, without one, "ETC_SECCODE".
std::vector<int> FieldFilterColumns(const CTHeader& header);

// A cell's text as the table's filter compares it (the column's formatted
// form: looked-up texts decoded, texts padded to the column's width), so a
// value written into the filter text finds its rows again.
std::string FilterValueText(const CTHeader& header, const CTRow& row, int column);

// The stored values of a "FilterQSec" text: per group (split at '|' outside
// quoted values, empty groups skipped) its quoted texts joined by tabs.
std::set<std::string> ParseQuickSecurityFilter(std::string_view text);

// The "FilterQSec" text of chosen values: per value a group "(" terms joined
// by "&" ")", a term the column's index, "=", 0x03, the text and 0x03; groups
// in the set's order joined by "|". No values: the empty text.
std::string BuildQuickSecurityFilter(const std::vector<int>& columns, const std::set<std::string>& chosen);

// A value text holding the quote byte 0x03 cannot be written into the text;
// such values are never offered.
bool IsQuotableValue(std::string_view value);

class FieldFilterModel {
public:
    enum class Side { Available, Chosen };

    // Reads the table's rows (the caller holds the rows lock): the first row
    // of each value text puts it on the chosen side when the filter text
    // holds it, else on the available side. Stored values without a row go.
    void Load(const CTRowSet& rows, std::vector<int> columns, std::string_view filterText);

    const std::vector<int>& Columns() const { return columns_; }
    const std::set<std::string>& Values(Side side) const { return side == Side::Chosen ? chosen_ : available_; }
    bool Contains(Side side, const std::string& value) const { return Values(side).contains(value); }

    // Moves a value to the chosen side; false (nothing moved) when 100 are
    // chosen already. A value already chosen is a success.
    bool AddToChosen(const std::string& value);
    // Moves a value to the available side (no limit).
    void AddToAvailable(const std::string& value);

    // The search text of a side, and whether a value shows under it (both
    // upper-cased, the value containing the search).
    void SetSearch(Side side, std::string text);
    const std::string& Search(Side side) const { return side == Side::Chosen ? chosenSearch_ : availableSearch_; }
    bool Shows(Side side, const std::string& value) const;

    // The text OK writes.
    std::string FilterText() const { return BuildQuickSecurityFilter(columns_, chosen_); }

private:
    std::vector<int> columns_;
    std::set<std::string> available_;
    std::set<std::string> chosen_;
    std::string availableSearch_;
    std::string chosenSearch_;
};

}  // namespace kestra::tablewindows

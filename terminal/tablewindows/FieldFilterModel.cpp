/*
 * Reduces a table's rows to distinct instrument values, holds them in two sets and converts the
 * chosen set to and from the stored filter text. Loading parses the old text to pick the side for
 * each row's value; building writes the chosen values back under the column indexes given at load.
 * A value is its cells' texts joined by tabs in the order of those columns, and it stands in at
 * most one of the sets.
 */
#include "terminal/tablewindows/FieldFilterModel.h"

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTField.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/TermSyntax.h"
#include "terminal/tablewindows/RowCells.h"

namespace kestra::tablewindows {
namespace {

constexpr char kQuote = tables::kTermValueMark;

}  // namespace

std::string FilterValueText(const CTHeader& header, const CTRow& row, int column)
{
    std::string text;
    // A row without this field still gets a text, formatted by the column with the row's decimals.
    // The column index must be valid in the header, as the column found is used unchecked.
    if (const CTField* field = row.FindField(column))
        field->Format(text, true);
    else
        header.GetColumn(column)->FormatValue(text, true, row.GetDecimals());
    return text;
}

std::vector<int> FieldFilterColumns(const CTHeader& header)
{
    // The order of this list fixes the order of the pieces in a value, so parsing, loading and
    // building all depend on it.
    std::vector<int> columns;
    for (std::string_view name : {"ETC_SECNAME", "BOARDNAME"})
        if (const int c = FindNoCase(header, name); c >= 0) columns.push_back(c);
    int board = header.GetBoardColumn();
    if (board < 0) board = FindNoCase(header, "ETC_SECCODE");
    if (board >= 0) columns.push_back(board);
    return columns;
}

std::set<std::string> ParseQuickSecurityFilter(std::string_view text)
{
    std::set<std::string> values;
    // Groups end at a '|' outside quoted values, so a value holding '|' stays whole.
    std::vector<std::string_view> groups;
    bool quoted = false;
    size_t start = 0;
    // Runs one step past the end, so the last group is closed without a '|' after it; the size is
    // tested before the character is read.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] == kQuote) quoted = !quoted;
        if (i == text.size() || (text[i] == '|' && !quoted)) {
            if (i > start) groups.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    for (std::string_view group : groups) {
        std::string value;
        bool first = true;
        size_t at = 0;
        for (;;) {
            // Only the quoted texts are taken, the column numbers are passed over: a group with
            // the terms 3 = "A|B" and 5 = "C" gives "A|B", tab, "C".
            const size_t open = group.find(kQuote, at);
            if (open == std::string_view::npos) break;
            const size_t close = group.find(kQuote, open + 1);
            if (close == std::string_view::npos) break;
            // The flag is needed because a first piece may be empty: an empty text followed by X
            // has to become a tab and X.
            if (!first) value += '\t';
            value.append(group.substr(open + 1, close - open - 1));
            first = false;
            at = close + 1;
        }
        if (!first) values.insert(std::move(value));
    }
    return values;
}

std::string BuildQuickSecurityFilter(const std::vector<int>& columns, const std::set<std::string>& chosen)
{
    std::string text;
    for (const std::string& value : chosen) {
        // Each group writes at least its parentheses, so the text is empty only before the first
        // one.
        if (!text.empty()) text += '|';
        const std::vector<std::string_view> pieces = SplitAt(value, '\t');
        text += '(';
        for (size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) text += '&';
            text += std::to_string(columns[i]);
            text += '=';
            text += kQuote;
            // A value with too few pieces gets empty quoted texts, which keeps one term per
            // column.
            if (i < pieces.size()) text.append(pieces[i]);
            text += kQuote;
        }
        text += ')';
    }
    return text;
}

// The mark has no escape in the filter text, so inside a value it would end the quoted text early.
bool IsQuotableValue(std::string_view value) { return value.find(kQuote) == std::string_view::npos; }

void FieldFilterModel::Load(const CTRowSet& rows, std::vector<int> columns, std::string_view filterText)
{
    columns_ = std::move(columns);
    available_.clear();
    chosen_.clear();
    const std::set<std::string> stored = ParseQuickSecurityFilter(filterText);
    for (int i = 0; i < rows.GetCount(); ++i) {
        const CTRow* row = rows.GetRow(i);
        if (!row) continue;
        std::string value;
        for (size_t c = 0; c < columns_.size(); ++c) {
            if (c > 0) value += '\t';
            value += FilterValueText(rows.GetHeader(), *row, columns_[c]);
        }
        // Rows that repeat a value are dropped here, which also keeps the two sets disjoint.
        if (!IsQuotableValue(value) || available_.contains(value) || chosen_.contains(value)) continue;
        // Stored values found after the limit of 100 is reached land on the available side.
        if (stored.contains(value) && chosen_.size() < kMaxChosenInstruments)
            chosen_.insert(std::move(value));
        else
            available_.insert(std::move(value));
    }
}

bool FieldFilterModel::AddToChosen(const std::string& value)
{
    if (chosen_.contains(value)) return true;
    if (chosen_.size() >= kMaxChosenInstruments) return false;
    // The argument must not refer to the element inside the set it leaves: the erase destroys that
    // element before the insert copies it.
    available_.erase(value);
    chosen_.insert(value);
    return true;
}

void FieldFilterModel::AddToAvailable(const std::string& value)
{
    if (available_.contains(value)) return;
    chosen_.erase(value);
    available_.insert(value);
}

void FieldFilterModel::SetSearch(Side side, std::string text)
{
    (side == Side::Chosen ? chosenSearch_ : availableSearch_) = std::move(text);
}

bool FieldFilterModel::Shows(Side side, const std::string& value) const
{
    // The joined text is searched, so a match in any column counts, and an empty search shows each
    // value.
    return cp1251::Upper(value).find(cp1251::Upper(Search(side))) != std::string::npos;
}

}  // namespace kestra::tablewindows

// The condition language of row sets (alert conditions): terms
// "<column> <operator> \x03<value>\x03", groups in parentheses and the
// connectives '&' and '|' applied strictly left to right.
#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>

#include "platform/Cp1251.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/TermSyntax.h"

namespace {

bool ApplyOperator(std::string_view op, int c)
{
    if (op == "=") return c == 0;
    if (op == "<>") return c != 0;
    if (op == ">") return c > 0;
    if (op == "<") return c < 0;
    if (op == ">=") return c >= 0;
    if (op == "<=") return c <= 0;
    return false;
}

class ConditionReader {
public:
    ConditionReader(const CTRow& row, const CTHeader& header) : m_row(row), m_header(header) {}

    // nullopt: the text is malformed, which makes the whole condition false.
    std::optional<bool> Evaluate(std::string_view text, bool quote) const
    {
        bool result = true;
        bool andMode = true;
        size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == ' ') {
                ++i;
                continue;
            }
            if (c == '&' || c == '|') {
                andMode = c == '&';
                ++i;
                continue;
            }
            if (c == ')') return std::nullopt;
            bool value;
            if (c == '(') {
                const size_t close = FindClose(text, i, quote);
                if (close == std::string_view::npos) return std::nullopt;
                const auto group = Evaluate(text.substr(i + 1, close - i - 1), true);
                if (!group) return std::nullopt;
                value = *group;
                i = close + 1;
            } else {
                const auto term = ReadTerm(text, i);
                if (!term) return std::nullopt;
                value = *term;
            }
            if (andMode && !value) result = false;
            if (!andMode && value) result = true;
        }
        return result;
    }

private:
    // The matching ')' of the '(' at open. Values between 0x03 bytes never
    // count, so a value may hold parentheses; with the quote flag, neither do
    // parentheses inside double quotes.
    static size_t FindClose(std::string_view text, size_t open, bool quote)
    {
        int depth = 0;
        bool inQuotes = false, inValue = false;
        for (size_t j = open; j < text.size(); ++j) {
            const char ch = text[j];
            if (ch == kestra::tables::kTermValueMark) {
                inValue = !inValue;
            } else if (inValue) {
                continue;
            } else if (quote && ch == '"') {
                inQuotes = !inQuotes;
            } else if (!inQuotes && ch == '(') {
                ++depth;
            } else if (!inQuotes && ch == ')' && --depth == 0) {
                return j;
            }
        }
        return std::string_view::npos;
    }

    std::optional<bool> ReadTerm(std::string_view text, size_t& i) const
    {
        const auto term = kestra::tables::ReadTermText(text, i);
        if (!term) return std::nullopt;
        // A column the table no longer has matches nothing, nor does one the
        // server no longer sends (empty, it would pass "less than" as zero).
        if (term->column >= m_header.GetColumnCount() || m_header.GetColumn(term->column)->IsDeparted()) return false;
        const CTColumn& column = *m_header.GetColumn(term->column);
        return ApplyOperator(term->op, kestra::tables::CompareTermValue(m_row, column, term->column, term->value));
    }

    const CTRow& m_row;
    const CTHeader& m_header;
};

}  // namespace

bool CTRowSet::EvaluateCondition(int rowIndex, std::string_view condition, bool quote) const
{
    const CTRow* row = GetRow(rowIndex);
    return ConditionReader(*row, m_header).Evaluate(condition, quote).value_or(false);
}

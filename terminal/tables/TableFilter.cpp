/*
 * Turns a filter text into a tree of AND, OR and term nodes and tests table rows against it. Parse
 * splits the text at top-level '|', then at '&', then strips an enclosing pair of brackets, and
 * calls itself on the pieces until single terms remain. MapColumns walks the text by the same
 * steps but only to find and renumber the columns, so a change to the grammar must be made in both
 * walks. SetFilter keeps the text together with its tree, and DropIfColumnsMissing removes the
 * tree alone when the header no longer supports it. Without a tree, Match lets every row pass.
 */
#include "terminal/tables/TableFilter.h"

#include "platform/Cp1251.h"
#include "terminal/core/OrderSigning.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/TermSyntax.h"

namespace {

// Journal record type of the terminal's own notices.
constexpr int kJournalNoticeRecord = 2;

// The index of each text is its operator number, so the order must follow FilterTerm::Operator:
// ">=" stands at 4, which is kGreaterEqual.
constexpr std::string_view kOperatorTexts[] = {"<", "<=", "=", "<>", ">=", ">"};

// Parts of the text between top-level separators. Whatever a value holds
// between its 0x03 marks is the value's (the row conditions read values the
// same way); the text after the last separator is a part only when it has at
// least two characters.
std::vector<std::string_view> SplitTopLevel(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    int depth = 0;
    bool inValue = false;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == kestra::tables::kTermValueMark) {
            // Brackets and separators between two marks are skipped, so a value such as "a|b(c"
            // neither splits the text nor upsets the depth.
            inValue = !inValue;
        } else if (inValue) {
            continue;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            --depth;
        } else if (c == separator && depth == 0 && !inValue) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // No separator was met, so the whole text is the one part. Callers treat two or more parts as
    // a real split and anything less as a sign to try the next rule.
    if (parts.empty()) return {text};
    // For "A|B", where A is a whole term and B a single character, the tail is dropped and one
    // part remains, so the caller does not see a split.
    if (text.size() - start >= 2) parts.push_back(text.substr(start));
    return parts;
}

// Node is FilterSet or FilterComposition. Parts that hold no term are left out, yet the node is
// made even when no child remains, and its own rule for an empty list then applies.
template <class Node>
std::unique_ptr<TableFilter::IFilterEntry> ParseList(const std::vector<std::string_view>& parts)
{
    TableFilter::FilterList::Children children;
    for (std::string_view part : parts) {
        if (auto child = TableFilter::Parse(part)) children.push_back(std::move(child));
    }
    return std::make_unique<Node>(std::move(children));
}

// Where a term's text starts: past blanks and one opening bracket.
size_t TermStart(std::string_view text)
{
    // In "  ( 3" the blanks end at 2, the bracket is passed, then one more blank, and the result
    // is 4, where the column number begins.
    size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && text[i] == '(') ++i;
    while (i < text.size() && text[i] == ' ')
        ++i;
    return i;
}

// Gives null when no term can be read. The value is copied into the node, so the tree does not
// depend on the text it was parsed from.
std::unique_ptr<TableFilter::IFilterEntry> ParseTerm(std::string_view text)
{
    size_t i = TermStart(text);
    const auto term = kestra::tables::ReadTermText(text, i);
    if (!term) return nullptr;
    return std::make_unique<TableFilter::FilterTerm>(term->column, TableFilter::FilterTerm::OperatorFromText(term->op),
                                                     std::string(term->value));
}

// Where the column number of each term stands in `text` (offset from
// `start`, length; a term without digits has length 0) and the column it
// reads, found as Parse reads the text, in the text's order.
struct TermColumnSpan {
    // The offset counts from the start of the whole text, not from the part being read, so spans
    // from nested parts can be used together.
    std::size_t at;
    std::size_t length;
    int column;
};

// Follows the same order of rules as Parse. Every part must be a view into the caller's original
// text, because offsets are computed by subtracting `start` from its data pointer.
void FindTermColumns(std::string_view text, const char* start, std::vector<TermColumnSpan>& spans)
{
    if (text.empty()) return;
    for (const char separator : {'|', '&'}) {
        if (const auto parts = SplitTopLevel(text, separator); parts.size() >= 2) {
            for (std::string_view part : parts)
                FindTermColumns(part, start, spans);
            return;
        }
    }
    const std::string trimmed = kestra::Trim(text);
    if (trimmed.size() >= 2 && trimmed.front() == '(' && trimmed.back() == ')') {
        // The trimmed copy only serves to recognise the brackets; the inner part is cut from the
        // original text to keep its pointers valid. For "  (X)" lead is 2, so the inner part
        // starts at 3.
        const std::size_t lead = text.size() - kestra::TrimLeft(text).size();
        FindTermColumns(text.substr(lead + 1, trimmed.size() - 2), start, spans);
        return;
    }
    size_t i = TermStart(text);
    // The start is kept apart from i, which is handed to ReadTermText; the digits are then counted
    // from here.
    const size_t digits = i;
    const auto term = kestra::tables::ReadTermText(text, i);
    if (!term) return;
    size_t end = digits;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9')
        ++end;
    spans.push_back({static_cast<std::size_t>(text.data() + digits - start), end - digits, term->column});
}

}  // namespace

std::string TableFilter::MapColumns(std::string_view text, const std::function<int(int)>& column, int& unplaced)
{
    std::vector<TermColumnSpan> spans;
    FindTermColumns(text, text.data(), spans);
    std::string out;
    std::size_t done = 0;
    // Relies on the spans being in text order, since the copy only moves forward. With terms
    // starting "3 " at offset 0 and "12 " at offset 7, and a mapping of 3 to 10 and 12 to 4, it
    // writes "10", copies from 1 up to 7, writes "4" and goes on from 9.
    for (const TermColumnSpan& span : spans) {
        const int now = column(span.column);
        if (now < 0) {
            // The first column without a new place ends the work, and the partly built text is
            // discarded, so no caller gets a half-renumbered filter.
            unplaced = span.column;
            return {};
        }
        out.append(text.substr(done, span.at - done));
        out += std::to_string(now);
        done = span.at + span.length;
    }
    out.append(text.substr(done));
    return out;
}

int TableFilter::FilterTerm::OperatorFromText(std::string_view text)
{
    for (int op = 0; op < static_cast<int>(std::size(kOperatorTexts)); ++op) {
        if (kOperatorTexts[op] == text) return op;
    }
    return kEqual;
}

bool TableFilter::FilterTerm::Match(const CTRow& row, const CTHeader& header) const
{
    // Nor does a column the server no longer sends: it is empty, which
    // would pass some comparisons as if it held a value.
    if (m_column < 0 || m_column >= header.GetColumnCount() || header.GetColumn(m_column)->IsDeparted()) return false;
    // The column check above must come first, as GetColumn is called here with the term's number.
    // Only the sign of the result matters to the operators.
    const int c = kestra::tables::CompareTermValue(row, *header.GetColumn(m_column), m_column, m_value);
    switch (m_operator) {
    case kLess: return c < 0;
    case kLessEqual: return c <= 0;
    case kEqual: return c == 0;
    case kNotEqual: return c != 0;
    case kGreaterEqual: return c >= 0;
    case kGreater: return c > 0;
    // The constructor takes any int as operator; a number outside the enum matches nothing.
    default: return false;
    }
}

std::string TableFilter::FilterTerm::ToString() const
{
    // The operator is shown by number: column 3, "=", value 5 gives "3  2  '5'".
    return std::to_string(m_column) + "  " + std::to_string(m_operator) + "  '" + m_value + "'";
}

int TableFilter::FilterList::GetHighestColumn() const
{
    // Starting from -1 makes a list without children name no column, so it can never exceed a
    // header's count.
    int highest = -1;
    for (const auto& child : m_children)
        highest = std::max(highest, child->GetHighestColumn());
    return highest;
}

int TableFilter::FilterList::FindColumn(const std::function<bool(int)>& test) const
{
    // Searches depth first in text order and stops at the first hit.
    for (const auto& child : m_children)
        if (const int found = child->FindColumn(test); found >= 0) return found;
    return -1;
}

// Each child gets its own square brackets, so nesting stays visible: an AND inside an OR reads
// "[[..] & [..]] | [..]".
std::string TableFilter::FilterList::Join(std::string_view separator) const
{
    std::string text;
    for (const auto& child : m_children) {
        if (!text.empty()) text += separator;
        text += '[';
        text += child->ToString();
        text += ']';
    }
    return text;
}

bool TableFilter::FilterComposition::Match(const CTRow& row, const CTHeader& header) const
{
    for (const auto& child : m_children) {
        if (!child->Match(row, header)) return false;
    }
    return true;
}

bool TableFilter::FilterSet::Match(const CTRow& row, const CTHeader& header) const
{
    for (const auto& child : m_children) {
        if (child->Match(row, header)) return true;
    }
    return false;
}

bool TableFilter::SetFilter(const std::vector<std::string>& parts)
{
    std::string text;
    if (parts.size() == 1) {
        text = parts.front();
    } else {
        // Each part is bracketed because '&' binds more strongly than '|': "A|B" and "C" must
        // become "(A|B)&(C)", as "A|B&C" would let every row matching A through.
        for (const std::string& part : parts) {
            if (part.empty()) continue;
            if (!text.empty()) text += '&';
            text += '(';
            text += part;
            text += ')';
        }
    }
    // An unchanged text keeps its tree, and also keeps a dropped filter dropped: the call then
    // returns false. Only a different text clears m_dropped.
    if (text != m_text) {
        m_root = Parse(text);
        m_text = std::move(text);
        m_dropped = false;
    }
    return m_root != nullptr;
}

std::unique_ptr<TableFilter::IFilterEntry> TableFilter::Parse(std::string_view text)
{
    if (text.empty()) return nullptr;
    // '|' is split first because the weakest operator must become the top node: "A&B|C" gives an
    // OR of "A&B" and C.
    if (const auto parts = SplitTopLevel(text, '|'); parts.size() >= 2) return ParseList<FilterSet>(parts);
    if (const auto parts = SplitTopLevel(text, '&'); parts.size() >= 2) return ParseList<FilterComposition>(parts);
    const std::string trimmed = kestra::Trim(text);
    // Brackets are stripped only after both splits have failed. Tested earlier, "(A)&(B)" would
    // lose its outer characters and become "A)&(B".
    if (trimmed.size() >= 2 && trimmed.front() == '(' && trimmed.back() == ')') {
        return Parse(std::string_view(trimmed).substr(1, trimmed.size() - 2));
    }
    return ParseTerm(text);
}

bool TableFilter::Match(const CTRow& row, const CTHeader& header) const
{
    return !m_root || m_root->Match(row, header);
}

// The caption is appended as it comes, without passing through W as the literals do.
std::string FilterWords(FilterRole role, std::string_view tableCaption)
{
    const char* what = role == FilterRole::Instruments ? "Выбор инструментов таблицы '"
                       : role == FilterRole::Group     ? "Фильтр группы таблицы '"
                                                       : "Фильтр таблицы '";
    return W(what) + std::string(tableCaption) + "'";
}

bool TableFilter::DropIfColumnsMissing(const CTHeader& header, kestra::JournalSink* journal, FilterRole role,
                                       std::string_view tableCaption)
{
    if (!m_root) return false;
    const int highest = m_root->GetHighestColumn();
    // Indexes run from 0, so with 12 columns a filter naming column 12 is already out of range.
    // This test also comes first because the one below calls GetColumn for the columns the tree
    // names, which needs them inside the header.
    if (highest >= header.GetColumnCount()) {
        m_root.reset();
        m_dropped = true;
        if (journal) {
            journal->AddJournalRecord(kJournalNoticeRecord, FilterWords(role, tableCaption) +
                                                                W(" отменён: в таблице нет столбца ") +
                                                                std::to_string(highest));
        }
        return true;
    }
    const int departed =
        m_root->FindColumn([&header](int column) { return column >= 0 && header.GetColumn(column)->IsDeparted(); });
    if (departed < 0) return false;
    // Only the tree goes: from here on the filter counts as empty and rows are no longer held back
    // by it, while IsDropped tells this apart from a filter that was never set.
    m_root.reset();
    m_dropped = true;
    // The journal is optional; the filter is dropped with or without it.
    if (journal) {
        journal->AddJournalRecord(kJournalNoticeRecord, FilterWords(role, tableCaption) +
                                                            W(" отменён: сервер больше не передаёт столбец '") +
                                                            header.GetColumn(departed)->GetCaption() + "' (" +
                                                            header.GetColumnName(departed) + ")");
    }
    return true;
}

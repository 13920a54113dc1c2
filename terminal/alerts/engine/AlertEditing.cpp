#include "terminal/alerts/engine/AlertEditing.h"

#include <algorithm>
#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/Time64.h"
#include "terminal/tables/CTColumn.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRow.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/EnumData.h"
#include "terminal/tables/StoredColumns.h"
#include "terminal/tables/TableFilter.h"
#include "terminal/tables/TermSyntax.h"
#include "terminal/tables/ValueKinds.h"

namespace kestra::alerts {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSeparator(char c) { return c == '.' || c == ','; }

bool IsTermNumber(std::string_view v)
{
    if (v.empty() || !(IsDigit(v[0]) || v[0] == '-')) return false;
    // A minus alone is no number.
    if (v[0] == '-' && (v.size() < 2 || !IsDigit(v[1]))) return false;
    int separators = 0;
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (IsSeparator(v[i])) {
            ++separators;
        } else if (!IsDigit(v[i])) {
            return false;
        }
    }
    if (separators > 1 || IsSeparator(v.back())) return false;
    // No leading zeros: "0" itself, or "0" and a separator.
    if (v[0] == '0' && v.size() > 1 && !IsSeparator(v[1])) return false;
    if (v.starts_with("-0") && (v.size() < 3 || !IsSeparator(v[2]))) return false;
    return true;
}

// "DD.MM.YYYY", a day that exists.
bool IsTermDate(std::string_view v)
{
    if (v.size() != 10 || v[2] != '.' || v[5] != '.') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u, 8u, 9u})
        if (!IsDigit(v[i])) return false;
    CTime64 date;
    date.SetDateText(v);
    int year = 0, month = 0, day = 0;
    date.GetParts(&year, &month, &day);
    return day == kestra::AtoI(v.substr(0, 2)) && month == kestra::AtoI(v.substr(3, 2)) &&
           year == kestra::AtoI(v.substr(6, 4));
}

// "HH:MM:SS", two digits each, within a day.
bool IsTermTime(std::string_view v)
{
    if (v.size() != 8 || v[2] != ':' || v[5] != ':') return false;
    for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u})
        if (!IsDigit(v[i])) return false;
    return kestra::AtoI(v.substr(0, 2)) <= 23 && kestra::AtoI(v.substr(3, 2)) <= 59 &&
           kestra::AtoI(v.substr(6, 2)) <= 59;
}

bool HoldsUnstorable(std::string_view v)
{
    return v.find_first_of(std::string_view("*|!\x03", 4)) != std::string_view::npos;
}

// The typed value in the column's comparison form. Prices are kept in
// units of the row's last decimal, so the typed point goes and its digits
// become the decimals the comparison form divides by; dates and times are
// typed as shown and first brought to their stored form.
std::string ComparisonForm(const CTColumn& column, std::string value)
{
    std::replace(value.begin(), value.end(), ',', '.');
    const int kind = column.GetKind();
    if (kind == tables::kKindAmount) return value;
    // Dates and times are typed as shown; they compare in their stored form.
    if (kind == tables::kKindDate || kind == tables::kKindTime) {
        if (!value.empty()) column.ParseValue(value, 0);
        column.FormatValue(value, true, 0);
        return value;
    }
    int decimals = 0;
    if (const std::size_t point = value.find('.'); point != std::string::npos) {
        if (kind == tables::kKindPrice) {
            decimals = static_cast<int>(value.size() - point - 1);
            value.erase(point, 1);
        } else {
            decimals = static_cast<int>(value.size() - point);
        }
    }
    column.FormatValue(value, true, decimals);
    return value;
}

}  // namespace

const std::string& ConditionOrText()
{
    static const std::string text = W(" ИЛИ ");
    return text;
}

const std::string& ConditionAndText()
{
    static const std::string text = W(" И ");
    return text;
}

bool IsOrderedOperator(std::string_view op) { return op == "<" || op == "<=" || op == ">" || op == ">="; }

bool KindTakesOrderedOperators(int kind) { return kind >= 1 && kind <= 7; }

std::optional<std::string> CheckTermValue(int kind, std::string_view caption, std::string_view value)
{
    if (HoldsUnstorable(value)) return W("Значение не может содержать символы \"*\", \"|\" и \"!\"");
    if (tables::IsNumericKind(kind)) {
        if (!IsTermNumber(value)) return W("Введите значение в числовом формате");
    } else if (kind == tables::kKindDate) {
        if (!value.empty() && !IsTermDate(value)) return W("Введите дату в формате ##.##.####");
    } else if (caption.find(W("Время")) != std::string_view::npos && !value.empty()) {
        if (!IsTermTime(value)) return W("Введите время в формате ##:##:##");
    }
    return std::nullopt;
}

TermResult BuildConditionTerm(const CTableProcess& table, int column, std::string_view op, std::string_view value)
{
    TermResult result;
    const CTRowSet* rows = table.GetRowSet();
    if (!rows) return result;
    std::lock_guard lock(table.GetRowsLock());
    const CTHeader& header = rows->GetHeader();
    if (column < 0 || column >= header.GetColumnCount()) return result;
    const CTColumn& col = *header.GetColumn(column);
    if (auto message = CheckTermValue(col.GetKind(), col.GetCaption(), value)) {
        result.message = std::move(*message);
        return result;
    }
    ConditionTerm term;
    term.filter = std::to_string(column) + " " + std::string(op) + " " + tables::kTermValueMark +
                  ComparisonForm(col, std::string(value)) + tables::kTermValueMark;
    term.text = " [" + col.GetCaption() + "] " + std::string(op) + " \"" + std::string(value) + "\" ";
    result.term = std::move(term);
    return result;
}

int RuleColumnInHeader(const SpectatorRule& rule, const CTHeader& header, int number)
{
    if (rule.columns.empty()) {
        const bool sent = number >= 0 && number < header.GetColumnCount() && !header.GetColumn(number)->IsDeparted();
        return sent ? number : -1;
    }
    const std::vector<std::string> noCaptions;
    return tables::StoredColumnPlaces(rule.columns, noCaptions, header)(number);
}

int RuleNumberFor(SpectatorRule& rule, const CTHeader& header, int column)
{
    if (rule.columns.empty()) {
        // The numbers are the header's own: named as far as the highest,
        // where the header holds each of them.
        int highest = column;
        bool held = true;
        int unplaced = -1;
        TableFilter::MapColumns(
            rule.filter,
            [&](int number) {
                held = held && number < header.GetColumnCount();
                highest = std::max(highest, number);
                return number;
            },
            unplaced);
        if (!held) return column;
        for (int i = 0; i <= highest; ++i)
            rule.columns.push_back(header.GetColumnName(i));
        return column;
    }
    // The n-th column of a name is the rule's n-th of that name.
    const std::string& name = header.GetColumnName(column);
    int occurrence = 0;
    for (int i = 0; i < column; ++i)
        occurrence += header.GetColumnName(i) == name ? 1 : 0;
    int seen = 0;
    for (std::size_t at = 0; at < rule.columns.size(); ++at) {
        if (rule.columns[at] != name) continue;
        if (seen == occurrence) return static_cast<int>(at);
        ++seen;
    }
    // Names that are the header's own so far go on as the header's.
    bool same = static_cast<int>(rule.columns.size()) <= column;
    for (std::size_t at = 0; same && at < rule.columns.size(); ++at)
        same = rule.columns[at] == header.GetColumnName(static_cast<int>(at));
    if (same) {
        for (int i = static_cast<int>(rule.columns.size()); i <= column; ++i)
            rule.columns.push_back(header.GetColumnName(i));
        return column;
    }
    for (; seen <= occurrence; ++seen)
        rule.columns.push_back(name);
    return static_cast<int>(rule.columns.size()) - 1;
}

TermResult BuildRuleTerm(SpectatorRule& rule, const CTableProcess& table, int column, std::string_view op,
                         std::string_view value)
{
    const CTRowSet* rows = table.GetRowSet();
    if (!rows) return {};
    std::lock_guard lock(table.GetRowsLock());
    TermResult result = BuildConditionTerm(table, column, op, value);
    if (!result.term) return result;
    const int number = RuleNumberFor(rule, rows->GetHeader(), column);
    result.term->filter = std::to_string(number) + result.term->filter.substr(std::to_string(column).size());
    return result;
}

void ConditionBuilder::Reset(std::string filter, std::string text)
{
    filter_ = std::move(filter);
    text_ = std::move(text);
    termEnded_ = !filter_.empty();
    openParens_ = 0;
}

void ConditionBuilder::AppendTerm(const ConditionTerm& term)
{
    filter_ += term.filter;
    text_ += term.text;
    termEnded_ = true;
}

void ConditionBuilder::Or()
{
    filter_ += kFilterOr;
    text_ += ConditionOrText();
    termEnded_ = false;
}

void ConditionBuilder::And()
{
    filter_ += kFilterAnd;
    text_ += ConditionAndText();
    termEnded_ = false;
}

void ConditionBuilder::Open()
{
    filter_ += '(';
    text_ += '(';
    ++openParens_;
}

void ConditionBuilder::Close()
{
    filter_ += ')';
    text_ += ')';
    --openParens_;
}

void ConditionBuilder::Clear()
{
    filter_.clear();
    text_.clear();
    termEnded_ = false;
    openParens_ = 0;
}

StandardCondition StandardConditionFor(std::string_view table, const CTHeader& header)
{
    static const std::vector<std::string> kAll = {"=", "<>", "<", "<=", ">=", ">"};
    static const std::vector<std::string> kEquality = {"=", "<>"};
    StandardCondition c;
    auto captionOf = [&](int column) { return header.GetColumn(column)->GetCaption(); };
    if (table == "SECURITIES") {
        c.column = header.FindColumn("ETC_LAST");
        c.label = W("Последняя цена");
        c.operators = kAll;
    } else if (table == "SHORDERS" || table == "STOPORDERS" || table == "RECVNEGDEALS" || table == "FUTRECVADDRORDER" ||
               table == "FO_RECVNEGDEALS") {
        c.column = header.FindColumn("ETC_STATUS");
        if (c.column < 0) c.column = header.FindColumn("STATUS");
        if (c.column >= 0) c.label = captionOf(c.column);
        c.operators = kEquality;
    } else if (table == "DEALS_TIME" || table == "RPTRADES" || table == "RECVREPORTS") {
        c.newRowsAllowed = true;
    } else if (table == "MM_STATS") {
        c.column = header.FindColumn("ETC_BREACHFLAG");
        if (c.column >= 0) c.label = captionOf(c.column);
        c.operators = kEquality;
        c.newRowsAllowed = true;
    } else if (table == "MEMBERSPOSITIONS") {
        c.column = header.FindColumn("CURRENTPOS");
        c.label = W("Текущий баланс");
        c.operators = kAll;
    }
    if (c.column < 0) {
        c.label.clear();
        c.operators.clear();
    }
    return c;
}

std::optional<StandardComparison> ReadStandardComparison(const SpectatorRule& rule)
{
    if (rule.detailed || rule.filter.empty()) return std::nullopt;
    StandardComparison c;
    const std::string_view filter = rule.filter;
    const std::size_t blank = filter.find(' ');
    const std::string_view index = filter.substr(0, blank);
    if (!index.empty() && std::all_of(index.begin(), index.end(), IsDigit)) c.column = kestra::AtoI(index);
    if (blank != std::string_view::npos) {
        const std::size_t next = filter.find(' ', blank + 1);
        c.op = std::string(filter.substr(blank + 1, next == std::string_view::npos ? next : next - blank - 1));
    }
    if (const std::size_t left = rule.conditionText.find('['); left != std::string::npos)
        if (const std::size_t right = rule.conditionText.find(']', left + 1); right != std::string::npos)
            c.caption = rule.conditionText.substr(left + 1, right - left - 1);
    const std::size_t open = rule.conditionText.find('"');
    if (open != std::string::npos) {
        const std::size_t close = rule.conditionText.find('"', open + 1);
        if (close != std::string::npos) c.value = rule.conditionText.substr(open + 1, close - open - 1);
    }
    return c;
}

ValueChoices SpectatorValueList(const CTableProcess& table, int column)
{
    ValueChoices choices;
    const CTRowSet* rows = table.GetRowSet();
    if (!rows) return choices;
    std::lock_guard lock(table.GetRowsLock());
    const CTHeader& header = rows->GetHeader();
    if (column < 0 || column >= header.GetColumnCount()) return choices;
    const CTColumn& col = *header.GetColumn(column);
    if (col.GetKind() == tables::kKindEnumeration && col.GetEnumData()) {
        for (const auto& [code, text] : col.GetEnumData()->GetEntries())
            choices.values.push_back(text);
        choices.enumerationOnly = true;
    } else {
        for (int i = 0; i < rows->GetCount(); ++i)
            choices.values.push_back(rows->GetRow(i)->GetDisplayText(column));
    }
    std::sort(choices.values.begin(), choices.values.end());
    choices.values.erase(std::unique(choices.values.begin(), choices.values.end()), choices.values.end());
    return choices;
}

std::vector<TableChoice> SpectatorTableChoices(const std::vector<std::shared_ptr<CTableProcess>>& open,
                                               std::string_view role)
{
    std::vector<TableChoice> choices;
    for (const auto& table : open) {
        // Server tables only.
        if (!dynamic_cast<const CTableData*>(table.get())) continue;
        const std::string name = table->GetTableName();
        if (IsSpectatorTable(name, role)) choices.push_back({name, table->GetCaption()});
    }
    std::stable_sort(choices.begin(), choices.end(),
                     [](const TableChoice& a, const TableChoice& b) { return a.caption < b.caption; });
    return choices;
}

RowChoiceModel::RowChoiceModel(const CTableProcess& table, const SpectatorKeys& chosen,
                               const SpectatorTextContext& context)
{
    const CTRowSet* rows = table.GetRowSet();
    if (!rows) return;
    std::lock_guard lock(table.GetRowsLock());
    for (int i = 0; i < rows->GetCount(); ++i) {
        const std::string& key = rows->GetRow(i)->GetKey();
        // A key the stored rules could not hold back cannot be chosen.
        if (key.empty() || !IsStorableSpectatorKey(key)) continue;
        Item item{key, SpectatorRowTitle(table, i, context), {}};
        item.search = cp1251::Upper(item.title);
        if (chosen.contains(key)) chosen_.insert(static_cast<int>(items_.size()));
        items_.push_back(std::move(item));
    }
}

std::vector<RowChoiceModel::Line> RowChoiceModel::Lines(bool chosen, const std::string& filter) const
{
    std::vector<Line> lines;
    for (int i = 0; i < static_cast<int>(items_.size()); ++i) {
        const Item& item = items_[static_cast<std::size_t>(i)];
        if (chosen_.contains(i) != chosen) continue;
        if (!filter.empty() && item.search.find(filter) == std::string::npos) continue;
        lines.push_back({item.title, i});
    }
    return lines;
}

void RowChoiceModel::Choose(const std::vector<int>& items)
{
    for (int i : items)
        if (i >= 0 && i < ItemCount()) chosen_.insert(i);
}

void RowChoiceModel::Unchoose(const std::vector<int>& items)
{
    for (int i : items)
        chosen_.erase(i);
}

void RowChoiceModel::SetAvailableFilter(std::string_view text) { leftFilter_ = cp1251::Upper(text); }

void RowChoiceModel::SetChosenFilter(std::string_view text) { rightFilter_ = cp1251::Upper(text); }

SpectatorKeys RowChoiceModel::ChosenKeys() const
{
    SpectatorKeys keys;
    for (int i : chosen_)
        keys.insert(items_[static_cast<std::size_t>(i)].key);
    return keys;
}

bool OpensDetailed(const SpectatorRule& rule) { return rule.detailed && !rule.filter.empty(); }

bool EditSpectatorRule(SpectatorRule& rule, const AlertEditorFactory& create)
{
    bool detailed = OpensDetailed(rule);
    for (;;) {
        SpectatorRule start = rule;
        if (!detailed) {
            // Leaving the detailed editor clears its condition, as the user
            // was told; a rule that opens in the standard editor keeps its own.
            if (OpensDetailed(rule)) {
                start.filter.clear();
                start.conditionText.clear();
            }
        }
        std::unique_ptr<AlertRuleEditor> editor = create(start, detailed);
        if (!editor) return false;
        if (editor->Run()) {
            rule = editor->GetEditedRule();
            return true;
        }
        if (!editor->IsModeSwitchRequested()) return false;
        detailed = !detailed;
    }
}

}  // namespace kestra::alerts

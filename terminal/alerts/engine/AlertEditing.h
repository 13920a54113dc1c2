// The rules behind the alert rule editors, kept apart from their windows:
// the term builder that checks a typed value and writes one comparison in
// both of a rule's condition texts, the detailed editor's condition builder
// with its button states, the standard editor's one testable column per
// table, the value list of a column, the row choice lists, and the loop that
// runs one editor after the other until the user confirms or leaves.
#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/alerts/engine/AlertRule.h"
#include "terminal/alerts/engine/AlertTexts.h"

class CTableProcess;
class CTHeader;

namespace kestra::alerts {

// The joiners of the readable condition (" ИЛИ ", " И ") and of the filter.
const std::string& ConditionOrText();
const std::string& ConditionAndText();
inline constexpr std::string_view kFilterOr = " | ";
inline constexpr std::string_view kFilterAnd = " & ";

// The comparison operators, and whether the ordered four ("<", "<=", ">",
// ">=") apply to a column of that kind (numbers, dates and times).
bool IsOrderedOperator(std::string_view op);
bool KindTakesOrderedOperators(int kind);

// One comparison in both forms: the filter term the engine evaluates and
// the text shown to the user.
struct ConditionTerm {
    std::string filter;
    std::string text;
};

// The term built, or the message that says why the value was refused.
struct TermResult {
    std::optional<ConditionTerm> term;
    std::string message;
};

// Checks the typed value against the column's kind (numbers, dates, and
// times in columns captioned with "Время") and writes the term, the value in
// the column's comparison form. A decimal comma counts as the point. Values
// that the stored rules could not hold ("*", "|", "!") or that would end the
// term early (byte 0x03) are refused. Takes the table's rows lock.
TermResult BuildConditionTerm(const CTableProcess& table, int column, std::string_view op, std::string_view value);

// An edited rule's condition keeps the numbering it came with, described by
// the rule's column names (or the header's own numbers while it has none):
// a rule waiting for a column the server no longer sends holds the numbers
// of the header it was stored against, not today's. These read and extend
// that numbering against the header the editor shows.
//
// The header's column that the condition's number names: through the
// rule's names, else the number itself; -1 when the header lacks it or the
// server does not send it.
int RuleColumnInHeader(const SpectatorRule& rule, const CTHeader& header, int number);
// The number by which the condition names the header's column, the rule's
// names extended where they do not reach it.
int RuleNumberFor(SpectatorRule& rule, const CTHeader& header, int column);
// BuildConditionTerm over the header's column, its number the rule's for
// it (the rule's names extended when needed, only for a term taken). Takes
// the table's rows lock.
TermResult BuildRuleTerm(SpectatorRule& rule, const CTableProcess& table, int column, std::string_view op,
                         std::string_view value);

// The message for a value of that kind and caption; nullopt when it is taken.
std::optional<std::string> CheckTermValue(int kind, std::string_view caption, std::string_view value);

// The detailed editor's condition: the two texts grow term by term; a term
// may follow only an operator word or "(", and the texts are complete when
// they end with a term and every "(" is closed.
class ConditionBuilder {
public:
    // Starts from a rule's condition (its parentheses counted as closed).
    void Reset(std::string filter, std::string text);
    const std::string& Filter() const { return filter_; }
    const std::string& Text() const { return text_; }

    void AppendTerm(const ConditionTerm& term);
    void Or();
    void And();
    void Open();
    void Close();
    void Clear();

    // "<< Дописать в выражение" (with a chosen field), "(", ")", "И"/"ИЛИ".
    bool CanAppendTerm(bool fieldChosen) const { return !termEnded_ && fieldChosen; }
    bool CanOpen() const { return !termEnded_; }
    bool CanClose() const { return termEnded_ && openParens_ > 0; }
    bool CanJoin() const { return termEnded_; }
    // OK is allowed: no condition, or one that ends with a term and has every "(" closed.
    bool IsComplete() const { return filter_.empty() || (termEnded_ && openParens_ == 0); }

private:
    std::string filter_;
    std::string text_;
    bool termEnded_ = false;
    int openParens_ = 0;
};

// What the standard editor offers for a table: the one column its
// condition may test (-1: none), the label shown for it, the operators in
// their order, and whether "Новая строка" may be chosen.
struct StandardCondition {
    int column = -1;
    std::string label;
    std::vector<std::string> operators;
    bool newRowsAllowed = false;
};
StandardCondition StandardConditionFor(std::string_view table, const CTHeader& header);

// A standard rule's single comparison read back: the column index before the
// first blank of the filter, the operator after it, the value between the
// first two double quotes of the readable text, and the column's caption as
// that text names it (between its first "[" and the next "]"; empty when it
// names none). Nullopt for a detailed rule or an empty filter.
struct StandardComparison {
    int column = -1;
    std::string op;
    std::string value;
    std::string caption;
};
std::optional<StandardComparison> ReadStandardComparison(const SpectatorRule& rule);

// The values offered for a column: the dictionary texts of an enumeration
// (then only these may be entered), else each distinct display text of the
// column once. Takes the table's rows lock.
struct ValueChoices {
    std::vector<std::string> values;
    bool enumerationOnly = false;
};
ValueChoices SpectatorValueList(const CTableProcess& table, int column);

// The tables a rule may watch among the open ones, by caption.
struct TableChoice {
    std::string name;
    std::string caption;
};
std::vector<TableChoice> SpectatorTableChoices(const std::vector<std::shared_ptr<CTableProcess>>& open,
                                               std::string_view role);

// The row choice: every row of the table with a key (read once), by its
// title, split into the rows still available and the chosen ones, each
// list narrowed by its own search text without regard to letter case.
class RowChoiceModel {
public:
    struct Line {
        std::string title;
        int item = 0;
    };
    // Takes the table's rows lock while it reads the rows.
    RowChoiceModel(const CTableProcess& table, const SpectatorKeys& chosen, const SpectatorTextContext& context);

    std::vector<Line> Available() const { return Lines(false, leftFilter_); }
    std::vector<Line> Chosen() const { return Lines(true, rightFilter_); }
    void Choose(const std::vector<int>& items);
    void Unchoose(const std::vector<int>& items);
    void ClearChosen() { chosen_.clear(); }
    void SetAvailableFilter(std::string_view text);
    void SetChosenFilter(std::string_view text);
    // The keys of the chosen rows.
    SpectatorKeys ChosenKeys() const;
    int ItemCount() const { return static_cast<int>(items_.size()); }

private:
    struct Item {
        std::string key;
        std::string title;
        std::string search;  // the title in capitals
    };
    std::vector<Line> Lines(bool chosen, const std::string& filter) const;

    std::vector<Item> items_;
    std::set<int> chosen_;
    std::string leftFilter_;
    std::string rightFilter_;
};

// One run of an editor dialog, as the editor loop sees it.
class AlertRuleEditor {
public:
    virtual ~AlertRuleEditor() = default;
    // Runs modally; true when the user confirmed with OK.
    virtual bool Run() = 0;
    virtual SpectatorRule GetEditedRule() const = 0;
    // The dialog was left because the user asked for the other editor.
    virtual bool IsModeSwitchRequested() const = 0;
};
// Makes the detailed or the standard editor over a copy of the rule.
using AlertEditorFactory = std::function<std::unique_ptr<AlertRuleEditor>(const SpectatorRule&, bool detailed)>;

// Whether a rule opens in the detailed editor.
bool OpensDetailed(const SpectatorRule& rule);
// Runs the editors, switching between them on request, each time from the
// caller's rule as it came (the switch to the standard editor without its
// condition, which the question before the switch says is cleared). True
// with the edited rule in `rule` when the user confirmed; `rule` unchanged
// otherwise.
bool EditSpectatorRule(SpectatorRule& rule, const AlertEditorFactory& create);

}  // namespace kestra::alerts

// Random walks of a trading day over the instruments table as the engine
// sees it: the server's columns come in another order, leave and come back
// at reconnects (the table keeps its header object), at restarts (a new
// table, the rules saved and read back) and as a header whose columns are
// numbered afresh in the same object; in between the trader edits his rules
// the way the editors do (OK without a change, a term added, the condition
// cleared and one term written, the standard editor's one comparison) and
// adds new ones; rows change. After every merge the notices are compared
// with a model that knows the rules only by their columns' names: a rule
// fires or clears exactly when its condition over the named columns says
// so, and says nothing while one of its columns is not sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>

#include "platform/Cp1251.h"
#include "terminal/alerts/engine/AlertEditing.h"
#include "tests/terminal/alerts/engine/AlertFakes.h"

namespace {
// Its own names: the test files of the folder are built as one.
namespace walk {

using namespace kestra::alerts;
using namespace kestra::alerts::test;

// The columns a server may send, by name: their description lines. The
// board, code and sequence columns are always sent (the sequence changes at
// every merge, so every row merged is a changed row).
const std::map<std::string, std::string> kColumns = {
    {"ETC_SECBOARD", "ETC_SECBOARD^Board^4^0^1^T"},
    {"ETC_SECCODE", "ETC_SECCODE^Code^12^0^1^T"},
    {"SEQ", "SEQ^Seq^8^2^0^T"},
    {"PRICE", "PRICE^Price^10^2^0^T"},
    {"QTY", "QTY^Qty^8^2^0^T"},
    {"NAME", "NAME^Name^20^0^0^T"},
    {"STATUS", "STATUS^Status^1^0^0^T"},
};
const std::vector<std::string> kAlways = {"ETC_SECBOARD", "ETC_SECCODE", "SEQ"};
const std::vector<std::string> kTested = {"PRICE", "QTY", "NAME", "STATUS"};
const std::vector<std::string> kKeys = {"TQBRSBER", "TQBRGAZP"};
const std::vector<std::string> kNames = {"Sberbank", "Gazprom", "Lukoil"};
const std::vector<std::string> kStatuses = {"T", "S", "N"};

bool Numeric(const std::string& column) { return column == "PRICE" || column == "QTY"; }

struct Term {
    char join = 0;  // 0 for the first term, else '&' or '|'
    std::string column, op, value;
};

struct ModelRule {
    int id = 0;
    std::vector<Term> terms;
    std::map<std::string, bool> matched;  // by row key
};

bool TermHolds(const Term& t, const std::map<std::string, std::string>& row)
{
    const std::string& cell = row.at(t.column);
    if (Numeric(t.column)) {
        const double a = std::atof(cell.c_str()), b = std::atof(t.value.c_str());
        return t.op == ">" ? a > b : a < b;
    }
    const bool equal = kestra::cp1251::CompareNoCase(cell, t.value) == 0;
    return t.op == "=" ? equal : !equal;
}

// Strictly left to right: "&" keeps the result only while terms hold, "|"
// makes it true once one holds.
bool Holds(const ModelRule& rule, const std::map<std::string, std::string>& row)
{
    bool result = true;
    for (const Term& t : rule.terms) {
        const bool value = TermHolds(t, row);
        if (t.join == '|') {
            if (value) result = true;
        } else if (!value) {
            result = false;
        }
    }
    return result;
}

class Walk {
public:
    explicit Walk(unsigned seed) : random_(seed)
    {
        services_.hook = &engine_;
        Serve(Shuffled(All()));
    }

    void Run(int steps)
    {
        for (int step = 0; step < steps && !::testing::Test::HasFailure(); ++step) {
            const int pick = Pick(100);
            if (pick < 45) {
                MergeRows();
            } else if (pick < 55) {
                Reconnect();
            } else if (pick < 60) {
                Renumber();
            } else if (pick < 66) {
                Restart();
            } else if (pick < 90) {
                Edit();
            } else if (rules_.size() < 6) {
                AddRule();
            }
        }
    }
    int Fired() const { return fired_; }
    int Waited() const { return waited_; }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    template <class T>
    const T& PickOf(const std::vector<T>& from)
    {
        return from[static_cast<std::size_t>(Pick(static_cast<int>(from.size())))];
    }

    std::vector<std::string> All() const
    {
        std::vector<std::string> all = kAlways;
        all.insert(all.end(), kTested.begin(), kTested.end());
        return all;
    }
    // The always-sent columns and a random part of the others, in a random order.
    std::vector<std::string> Shuffled(std::vector<std::string> columns)
    {
        std::erase_if(columns, [&](const std::string& c) {
            return std::find(kAlways.begin(), kAlways.end(), c) == kAlways.end() && Pick(4) == 0;
        });
        std::shuffle(columns.begin(), columns.end(), random_);
        return columns;
    }
    static std::string Description(const std::vector<std::string>& columns)
    {
        std::string text;
        for (const std::string& c : columns)
            text += kColumns.at(c) + "\n";
        return text;
    }
    std::shared_ptr<CTableData> Table(const std::vector<std::string>& columns)
    {
        auto table = MakeTable("SECURITIES", Description(columns), services_);
        table->SetCaption("Securities");
        table->SetClearBeforeUpdate(false);
        return table;
    }
    void Log(const std::string& line) { log_ << line << "\n"; }
    std::string Wire() const
    {
        std::string out;
        for (const std::string& c : wire_)
            out += c + " ";
        return out;
    }

    // A new table of these columns (a restart's).
    void Serve(const std::vector<std::string>& columns)
    {
        table_ = Table(columns);
        fake_.tables["SECURITIES"] = table_;
        wire_ = columns;
    }
    bool Sent(const std::string& column) const { return std::find(wire_.begin(), wire_.end(), column) != wire_.end(); }
    // The header's column of a sent name.
    int Column(const std::string& name) const
    {
        std::lock_guard lock(table_->GetRowsLock());
        return table_->GetRowSet()->GetHeader().FindColumn(name);
    }

    void MergeRows()
    {
        std::string block;
        ++seq_;
        for (const std::string& key : kKeys) {
            std::map<std::string, std::string>& row = rows_[key];
            row["ETC_SECBOARD"] = "TQBR";
            row["ETC_SECCODE"] = key.substr(4);
            row["SEQ"] = std::to_string(seq_);
            row["PRICE"] = std::to_string(200 + Pick(201));
            row["QTY"] = std::to_string(1 + Pick(1000));
            row["NAME"] = PickOf(kNames);
            row["STATUS"] = PickOf(kStatuses);
            block += key;
            for (const std::string& c : wire_)
                block += "^" + row[c];
            block += "\n";
        }
        // What the model expects, rule by rule, row by row, as the engine evaluates.
        std::vector<std::pair<int, bool>> expected;
        for (ModelRule& rule : rules_) {
            const bool waiting =
                std::any_of(rule.terms.begin(), rule.terms.end(), [&](const Term& t) { return !Sent(t.column); });
            if (waiting) {
                ++waited_;
                continue;
            }
            for (const std::string& key : kKeys) {
                const bool holds = Holds(rule, rows_[key]);
                bool& matched = rule.matched[key];
                if (holds && !matched) expected.emplace_back(rule.id, true);
                if (!holds && matched) expected.emplace_back(rule.id, false);
                matched = holds;
            }
        }
        fake_.notices.clear();
        Merge(*table_, block);
        std::vector<std::pair<int, bool>> got;
        for (const SpectatorNotice& n : fake_.notices)
            got.emplace_back(n.ruleId, n.fired);
        for (const auto& [id, fired] : expected)
            fired_ += fired ? 1 : 0;
        Log("merge, wire " + Wire());
        ASSERT_EQ(got, expected) << "after:\n"
                                 << log_.str() << "saved: " << kestra::cp1251::ToUtf8(engine_.SaveSpectatorRules());
    }

    // The server comes back with its columns otherwise: the same table reads
    // them by the new description.
    void Reconnect()
    {
        const std::vector<std::string> columns = Shuffled(All());
        table_->TakeDescription(*Table(columns));
        wire_ = columns;
        Log("reconnect, wire " + Wire());
    }
    // The same header object, its columns numbered afresh.
    void Renumber()
    {
        const std::vector<std::string> columns = Shuffled(All());
        table_->CopyLayoutFrom(*Table(columns));
        wire_ = columns;
        Log("renumbered, wire " + Wire());
    }
    // The next day: the rules are saved and read back against a new table.
    void Restart()
    {
        const std::string saved = engine_.SaveSpectatorRules();
        engine_.ClearRules();
        Serve(Shuffled(All()));
        engine_.LoadSpectatorRules(saved);
        const std::vector<SpectatorRule> loaded = engine_.GetAllRules();
        ASSERT_EQ(loaded.size(), rules_.size());
        for (std::size_t i = 0; i < rules_.size(); ++i) {
            rules_[i].id = loaded[i].id;
            rules_[i].matched.clear();
        }
        Log("restart, wire " + Wire());
    }

    // A term over a sent column, typed as a trader types it.
    std::optional<Term> NewTerm()
    {
        std::vector<std::string> sent;
        for (const std::string& c : kTested)
            if (Sent(c)) sent.push_back(c);
        if (sent.empty()) return std::nullopt;
        Term t;
        t.column = PickOf(sent);
        if (Numeric(t.column)) {
            t.op = Pick(2) ? ">" : "<";
            t.value = t.column == "PRICE" ? "300" : "500";
        } else {
            t.op = Pick(2) ? "=" : "<>";
            t.value = t.column == "NAME" ? PickOf(kNames) : PickOf(kStatuses);
        }
        return t;
    }
    // The editor's term, numbered as the rule numbers its columns.
    ConditionTerm BuildTerm(SpectatorRule& rule, const Term& t)
    {
        const TermResult result = BuildRuleTerm(rule, *table_, Column(t.column), t.op, t.value);
        EXPECT_TRUE(result.term.has_value()) << t.column << " " << t.op << " " << t.value;
        return result.term.value_or(ConditionTerm{});
    }

    void AddRule()
    {
        const std::optional<Term> term = NewTerm();
        if (!term) return;
        SpectatorRule rule;
        rule.table = "SECURITIES";
        const ConditionTerm built = BuildTerm(rule, *term);
        rule.filter = built.filter;
        rule.conditionText = built.text;
        ModelRule model;
        model.id = engine_.AddRule(rule);
        ASSERT_GT(model.id, 0);
        model.terms = {*term};
        rules_.push_back(model);
        Log("rule " + std::to_string(model.id) + " added on " + term->column);
    }

    void Edit()
    {
        if (rules_.empty()) return;
        ModelRule& model = rules_[static_cast<std::size_t>(Pick(static_cast<int>(rules_.size())))];
        SpectatorRule rule = engine_.GetRule(model.id);
        ASSERT_EQ(rule.id, model.id);
        ConditionBuilder condition;
        condition.Reset(rule.filter, rule.conditionText);
        std::string what;
        switch (Pick(4)) {
        case 0: what = "OK without a change"; break;
        case 1: {
            std::optional<Term> term = NewTerm();
            if (!term) return;
            term->join = Pick(2) ? '&' : '|';
            term->join == '&' ? condition.And() : condition.Or();
            condition.AppendTerm(BuildTerm(rule, *term));
            model.terms.push_back(*term);
            what = std::string("a term added ") + term->join + " " + term->column;
            break;
        }
        case 2: {
            std::optional<Term> term = NewTerm();
            if (!term) return;
            condition.Clear();
            rule.columns.clear();
            condition.AppendTerm(BuildTerm(rule, *term));
            model.terms = {*term};
            what = "cleared, one term on " + term->column;
            break;
        }
        default: {
            // The standard editor compares the price alone, and only while it is sent.
            if (!Sent("PRICE")) {
                what = "standard, kept while the price is not sent";
                break;
            }
            SpectatorRule built = rule;
            built.filter.clear();
            built.columns.clear();
            const Term term{0, "PRICE", Pick(2) ? ">" : "<", "300"};
            const ConditionTerm one = BuildTerm(built, term);
            condition.Reset(one.filter, one.text);
            rule.columns = built.columns;
            model.terms = {term};
            what = "standard on the price";
            break;
        }
        }
        rule.filter = condition.Filter();
        rule.conditionText = condition.Text();
        ASSERT_TRUE(engine_.UpdateRule(model.id, rule));
        Log("rule " + std::to_string(model.id) + ": " + what);
    }

    std::mt19937 random_;
    // The tables' services outlive every table, the fake's list included.
    HookedServices services_;
    FakeSpectatorServices fake_;
    TableSpectator engine_{fake_};
    std::shared_ptr<CTableData> table_;
    std::vector<std::string> wire_;
    std::map<std::string, std::map<std::string, std::string>> rows_;
    std::vector<ModelRule> rules_;
    int seq_ = 0;
    int fired_ = 0;
    int waited_ = 0;
    std::ostringstream log_;
};

}  // namespace walk

TEST(RuleColumnsWalk, EveryRuleTestsTheColumnsItNamesThroughEveryChangeOfHeaderAndEveryEdit)
{
    using walk::Walk;
    int fired = 0, waited = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        Walk walk(seed);
        walk.Run(250);
        fired += walk.Fired();
        waited += walk.Waited();
        if (HasFailure()) break;
    }
    ::testing::Test::RecordProperty("fired", fired);
    ::testing::Test::RecordProperty("waited", waited);
    // The walks reach both sides: rules that fire and rules that wait.
    EXPECT_GT(fired, 100);
    EXPECT_GT(waited, 100);
}

}  // namespace

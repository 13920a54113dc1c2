#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal/core/OrderSigning.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/TableFilter.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

std::string Term(int column, const char* op, const std::string& value)
{
    return std::to_string(column) + " " + op + "\x03" + value + "\x03";
}

std::string Text(const char* text) { return text; }

class FakeJournal : public kestra::JournalSink {
public:
    void AddJournalRecord(int type, const std::string& text) override { records.emplace_back(type, text); }
    std::vector<std::pair<int, std::string>> records;
};

TEST(TableFilter, ParsesWithAndBindingMoreStronglyThanOr)
{
    const struct {
        std::string text;
        std::string tree;
    } cases[] = {
        {"(1 =\x03"
         "A\x03) | (2 >\x03"
         "5\x03)",
         "[1  2  'A'] | [2  5  '5']"},
        {Term(1, "=", "A") + " & " + Term(2, "=", "B") + " | " + Term(3, "=", "C"),
         "[[1  2  'A'] & [2  2  'B']] | [3  2  'C']"},
        {Term(1, "=", "A") + "&(" + Term(2, "=", "B") + "|" + Term(3, "=", "C") + ")",
         "[1  2  'A'] & [[2  2  'B'] | [3  2  'C']]"},
        {Term(1, "=", "A") + "&" + Term(3, ">", "7"), "[1  2  'A'] & [3  5  '7']"},
        {"  ((" + Term(4, "<>", "x") + "))  ", "4  3  'x'"},
        {Term(5, "=>", "9"), "5  2  '9'"},                      // an unknown operator is equality
        {Term(5, "<=", "9") + Term(6, "<", "1"), "5  1  '9'"},  // after the value nothing counts
        {" >=\x03"
         "1\x03",
         "0  4  '1'"},  // no digits: column 0
        // Parentheses and separators inside a value are the value's, as the
        // row conditions read them.
        {Term(1, "=", "(") + "|" + Term(2, "=", "B"), "[1  2  '('] | [2  2  'B']"},
        {"(" + Term(1, "=", "a)|b") + ")&" + Term(2, "=", ")"), "[1  2  'a)|b'] & [2  2  ')']"},
        // A tail shorter than two characters is no part.
        {Term(1, "=", "A") + "|x", "1  2  'A'"},
        {Term(1, "=", "A") + "|" + Term(2, "=", "B") + "|", "[1  2  'A'] | [2  2  'B']"},
        {"nothing|" + Term(2, "=", "B"), "[2  2  'B']"},  // parts that do not parse are left out
        {"no|terms", ""},
    };
    for (const auto& c : cases) {
        const auto root = TableFilter::Parse(c.text);
        ASSERT_TRUE(root) << c.text;
        EXPECT_EQ(root->ToString(), c.tree) << c.text;
    }
    for (const std::string& text : {Text(""), Text("abc"),
                                    Text("1 =\x03"
                                         "A"),
                                    Text("()")}) {
        EXPECT_FALSE(TableFilter::Parse(text)) << text;
    }
}

// A stored filter read through its columns' names: each term's column
// number, as the filter reads it, becomes the column's number now; nothing
// else of the text changes.
TEST(TableFilter, ColumnsAreMappedWhereTheFilterReadsThemAndTheRestIsKept)
{
    const auto later = [](int column) { return column == 9 ? -1 : column + 10; };
    const struct {
        std::string text;
        std::string mapped;  // empty: dropped
        int unplaced;
    } cases[] = {
        {Term(1, "=", "A"), Term(11, "=", "A"), -1},
        {"(1 =\x03"
         "A\x03) | (2 >\x03"
         "5\x03)",
         "(11 =\x03"
         "A\x03) | (12 >\x03"
         "5\x03)",
         -1},
        {"  ((" + Term(4, "<>", "x") + "))  ", "  ((" + Term(14, "<>", "x") + "))  ", -1},
        // Digits in a value, in the operator or after the value are no column.
        {Term(3, "=", "12 & 7") + "&" + Term(5, "=>9", "1") + " 8",
         Term(13, "=", "12 & 7") + "&" + Term(15, "=>9", "1") + " 8", -1},
        // No digits: column 0.
        {" >=\x03"
         "1\x03",
         " 10>=\x03"
         "1\x03",
         -1},
        {Term(1, "=", "(") + "|" + Term(2, "=", "B"), Term(11, "=", "(") + "|" + Term(12, "=", "B"), -1},
        // Parts the filter does not read keep their digits.
        {Term(1, "=", "A") + "|7", Term(11, "=", "A") + "|7", -1},
        {"nothing 7|" + Term(2, "=", "B"), "nothing 7|" + Term(12, "=", "B"), -1},
        {"", "", -1},
        // A column that has no place now drops the filter.
        {Term(1, "=", "A") + "&" + Term(9, "=", "B") + "&" + Term(9, "=", "C"), "", 9},
    };
    for (const auto& c : cases) {
        int unplaced = -1;
        EXPECT_EQ(TableFilter::MapColumns(c.text, later, unplaced), c.mapped) << c.text;
        EXPECT_EQ(unplaced, c.unplaced) << c.text;
    }
}

TEST(TableFilter, PartsMakeTheText)
{
    const struct {
        std::vector<std::string> parts;
        std::string text;
    } cases[] = {
        {{"x"}, "x"}, {{"x", "", "y"}, "(x)&(y)"}, {{""}, ""}, {{}, ""}, {{"", ""}, ""}, {{"", "z"}, "(z)"},
    };
    for (const auto& c : cases) {
        TableFilter filter;
        filter.SetFilter(c.parts);
        EXPECT_EQ(filter.GetText(), c.text);
    }
}

TEST(TableFilter, TheSameTextIsParsedOnce)
{
    TableFilter filter;
    const std::vector<std::string> parts = {Term(0, "=", "A"), Term(1, ">", "5")};
    EXPECT_TRUE(filter.SetFilter(parts));
    const auto* tree = filter.GetRoot();
    EXPECT_TRUE(filter.SetFilter(parts));
    EXPECT_EQ(filter.GetRoot(), tree);
    EXPECT_TRUE(filter.SetFilter({filter.GetText()}));  // one part: the same text
    EXPECT_EQ(filter.GetRoot(), tree);
    EXPECT_TRUE(filter.SetFilter({Term(0, "=", "B")}));
    EXPECT_EQ(filter.ToString(), "0  2  'B'");
    EXPECT_FALSE(filter.SetFilter({"garbage"}));
    EXPECT_TRUE(filter.IsEmpty());
    EXPECT_EQ(filter.GetText(), "garbage");
}

// Rows of (name text, qty integer, amount): values are written as the
// filter writer does, in the column's normalized form.
class TableFilterMatch : public ::testing::Test {
protected:
    CTRowSet set;
    void SetUp() override
    {
        set.GetHeader().AddColumn("name", 6, kKindText, -1);
        set.GetHeader().AddColumn("qty", 8, kKindInteger, -1);
        set.GetHeader().AddColumn("amount", 10, kKindAmount, -1);
        Add("abc", "5", "12.5");
        Add("Def", "-3", "0");
        Add("ghi", "120", "1500");
    }
    void Add(const char* name, const char* qty, const char* amount)
    {
        auto row = std::make_unique<CTRow>(&set);
        row->SetText(0, name);
        row->SetText(1, qty);
        row->SetText(2, amount);
        set.AddRow(name, std::move(row));
    }
    std::string Value(int column, std::string value)
    {
        set.GetHeader().GetColumn(column)->FormatValue(value, true, 2);
        return value;
    }
    std::vector<std::string> Passing(const TableFilter& filter)
    {
        set.ApplyFilterPass(&filter, false);
        std::vector<std::string> names;
        set.ForEachRow([&](const CTRow& row) {
            if (row.GetFilterPass()) names.push_back(row.GetText(0));
        });
        return names;
    }
    using Names = std::vector<std::string>;
};

TEST_F(TableFilterMatch, ComparesByTheColumnsKind)
{
    const struct {
        std::string text;
        Names names;
    } cases[] = {
        {Term(0, "=", Value(0, "ABC")), {"abc"}},  // text without regard to case
        {Term(0, "<", Value(0, "DEZ")), {"abc", "Def"}},
        {Term(1, ">", Value(1, "5")), {"ghi"}},  // integers by value, not by text
        {Term(1, "<", Value(1, "0")), {"Def"}},
        {Term(1, ">=", Value(1, "-3")), {"abc", "Def", "ghi"}},
        {Term(2, "=", "0012.50"), {"abc"}},  // amounts by number
        {Term(2, "<>", "1500.0000000001"), {"abc", "Def"}},
        {Term(0, "=", Value(0, "abc")) + "&" + Term(1, "=", Value(1, "6")) + "|" + Term(0, "=", Value(0, "ghi")),
         {"ghi"}},
        {Term(0, "=", Value(0, "zzz")) + "|" + Term(1, "<", Value(1, "0")) + "&" + Term(0, "=", Value(0, "def")),
         {"Def"}},
        {"nothing|neither", {}},  // an OR of which no part parses matches no row
        {"nothing&neither", {"abc", "Def", "ghi"}},
    };
    for (const auto& c : cases) {
        TableFilter filter;
        filter.SetFilter({c.text});
        EXPECT_EQ(Passing(filter), c.names) << c.text;
    }
}

TEST_F(TableFilterMatch, AFilterNamingAMissingColumnIsDroppedNotThrown)
{
    FakeJournal journal;
    TableFilter filter;
    const std::vector<std::string> saved = {Term(0, "=", Value(0, "abc")), Term(7, "=", "x")};
    ASSERT_TRUE(filter.SetFilter(saved));
    EXPECT_NO_THROW(EXPECT_EQ(Passing(filter), Names{}));  // the stale term alone matches nothing

    EXPECT_TRUE(filter.DropIfColumnsMissing(set.GetHeader(), &journal, FilterRole::Fields, "Orders"));
    EXPECT_TRUE(filter.IsEmpty());
    EXPECT_EQ(Passing(filter), (Names{"abc", "Def", "ghi"}));
    ASSERT_EQ(journal.records.size(), 1u);
    EXPECT_EQ(journal.records[0].first, 2);
    EXPECT_NE(journal.records[0].second.find("'Orders'"), std::string::npos);
    EXPECT_NE(journal.records[0].second.find("7"), std::string::npos);

    // Setting the same saved filter again does not bring it back or journal again.
    EXPECT_FALSE(filter.SetFilter(saved));
    EXPECT_FALSE(filter.DropIfColumnsMissing(set.GetHeader(), &journal, FilterRole::Fields, "Orders"));
    EXPECT_EQ(journal.records.size(), 1u);

    TableFilter fitting;
    fitting.SetFilter({Term(2, "=", "0")});
    EXPECT_FALSE(fitting.DropIfColumnsMissing(set.GetHeader(), &journal, FilterRole::Fields, "Orders"));
    EXPECT_FALSE(fitting.IsEmpty());
}

TEST_F(TableFilterMatch, TermsWithOperatorsOutsideTheTableMatchNothing)
{
    const TableFilter::FilterTerm term(0, 6, "abc");
    EXPECT_FALSE(term.Match(*set.GetRow(0), set.GetHeader()));
    EXPECT_FALSE(TableFilter::FilterTerm(-1, 2, "abc").Match(*set.GetRow(0), set.GetHeader()));
}

}  // namespace

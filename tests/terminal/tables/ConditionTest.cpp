#include <gtest/gtest.h>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

// One row: 0 text "ABC" (width 3), 1 integer 12 (width 6), 2 amount 12
// (width 7), 3 text with parentheses (width 0).
class ConditionTest : public ::testing::Test {
protected:
    CTRowSet set;
    void SetUp() override
    {
        set.GetHeader().AddColumn("name", 3, kKindText, -1);
        set.GetHeader().AddColumn("qty", 6, kKindInteger, -1);
        set.GetHeader().AddColumn("sum", 7, kKindAmount, -1);
        set.GetHeader().AddColumn("firm", 0, kKindText, -1);
        set.AddRow("k");
        CTRow* row = set.GetRow(0);
        row->SetText(0, "ABC");
        row->SetText(1, "12");
        row->SetText(2, "12");
        row->SetText(3, "A(B)");
    }
    bool Eval(const std::string& condition, bool quote = true) { return set.EvaluateCondition(0, condition, quote); }
};

// Terms: A true, B false, C true.
const std::string A = "0 = \x03"
                      "abc\x03";
const std::string B = "1 > \x03"
                      "000013\x03";
const std::string C = "2 = \x03"
                      "12\x03";

TEST_F(ConditionTest, TermsAndOperators)
{
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"   ", true},
        {"0 = \x03"
         "ABC\x03",
         true},
        {"0 = \x03"
         "abd\x03",
         false},
        {"0 <> \x03"
         "abd\x03",
         true},
        {"1 = \x03"
         "000012\x03",
         true},
        {"1 >= \x03"
         "000012\x03",
         true},
        {"1 < \x03"
         "000013\x03",
         true},
        {"1 > \x03"
         "-00005\x03",
         true},
        {"1 <= \x03"
         "-00005\x03",
         false},
        {"2 = \x03"
         "12\x03",
         true},
        {"2 = \x03"
         "12.0000000001\x03",
         true},
        {"2 < \x03"
         "12.01\x03",
         true},
        {"2 ~ \x03"
         "12\x03",
         false},  // unknown operator
        {"9 = \x03"
         "12\x03",
         false},  // no such column
        {"3 = \x03"
         "a(b)\x03",
         true},
    };
    for (const auto& [condition, expected] : cases)
        EXPECT_EQ(Eval(condition), expected) << condition;
}

TEST_F(ConditionTest, LeftToRightWithoutPrecedence)
{
    const std::pair<std::string, bool> cases[] = {
        {"(" + A + ") | (" + B + ")", true},
        {"(" + B + ") | (" + B + ")", false},
        {A + " & " + B + " | " + C, true},   // (A & B) | C
        {C + " | " + A + " & " + B, false},  // (C | A) & B
        {B + " & " + A, false},
        {B + " | " + A, true},
        {A + B, false},             // AND until told otherwise
        {B + " | " + C + A, true},  // the mode stays OR
        {"(" + B + " | (" + A + "))", true},
        {"(" + A + ") & (" +
             "3 = \x03"
             "a(b\x03" +
             ")",
         false},  // a parenthesis inside a value does not count
    };
    for (const auto& [condition, expected] : cases)
        EXPECT_EQ(Eval(condition), expected) << condition;
}

TEST_F(ConditionTest, MalformedConditionsAreFalse)
{
    const std::string cases[] = {
        "0 = \x03"
        "ABC",           // ends inside the value
        "0 =",           // ends before the value
        A + " & (" + A,  // a group without its ')'
        A + ")",         // a ')' outside a group
        "(" + A + ")) | " + A,
    };
    for (const auto& condition : cases)
        EXPECT_FALSE(Eval(condition)) << condition;
}

TEST_F(ConditionTest, QuotesHideParenthesesWhenAsked)
{
    // Text between the operator and the value is skipped by the term.
    const std::string quoted = "(0 = \"(\" \x03"
                               "abc\x03)";
    EXPECT_TRUE(Eval(quoted, true));
    EXPECT_FALSE(Eval(quoted, false));
}

TEST_F(ConditionTest, RowOutsideTheSetThrows)
{
    EXPECT_THROW(set.EvaluateCondition(1, A, true), std::invalid_argument);
}

}  // namespace

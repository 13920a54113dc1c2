// The rules of the alert rule editors without their windows: the term
// builder's checks and the two texts it writes, the detailed editor's
// condition builder, the standard editor's column per table and the reading
// back of its comparison, the row choice and the loop between the editors.
#include <gtest/gtest.h>

#include <deque>

#include "platform/Cp1251.h"
#include "terminal/alerts/engine/AlertEditing.h"
#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRowSet.h"
#include "tests/terminal/alerts/engine/AlertFakes.h"

namespace {

using namespace kestra::alerts;
using namespace kestra::alerts::test;

// Columns: 0 key, 1 code (text), 2 quantity (amount), 3 price, 4 date,
// 5 trade time (text captioned with "Время"), 6 count (integer), 7 settle time (time kind).
const std::string kColumns = "ID^Id^4^0^1^T\nETC_SECCODE^Code^4^0^0^T\nQTY^Qty^8^2^0^T\nETC_LAST^Last^8^3^0^T\n"
                             "ETC_DATE^Date^8^4^0^T\nTRADETIME^" +
                             W("Время сделки") + "^8^0^0^T\nCNT^Count^4^1^0^T\nSETTLE^Settle^6^5^0^T\n";

// Each test starts from a fresh table of two rows, keys 1 and 2, whose values differ in every
// column, so an expected list of keys shows which row a term passed.
struct TermBuilder : ::testing::Test {
    void SetUp() override
    {
        // In the merged lines the first token is the row key and the columns follow from the
        // second, so "1^1^SBER^10^15000" gives key 1, column 0 "1", column 1 "SBER", column 2 "10"
        // and column 3 "15000". A column added to kColumns needs its token at the same place in
        // both lines.
        table = MakeTable("SECURITIES", kColumns, services);
        // Prices are stored in units of the row's last decimal (two here): 150.00 and 151.00.
        Merge(*table, "1^1^SBER^10^15000^20261212^10:00:00^1^100000\n2^2^GAZP^20^15100^20261211^11:00:00^2^110000\n");
    }
    // The message the builder gives for the value; empty when it takes it.
    std::string Refusal(int column, std::string_view value)
    {
        // The operator is fixed, so a refusal can come only from the column and the value. The
        // check below holds for each value tried: a result has either a term or a message, never
        // both and never neither.
        const TermResult r = BuildConditionTerm(*table, column, "=", value);
        EXPECT_EQ(r.term.has_value(), r.message.empty()) << value;
        return r.message;
    }
    // The rows (by key) that the condition passes.
    std::vector<std::string> Passing(const std::string& filter)
    {
        // The filter runs on the table's own row set, as text and in row order, so expected keys
        // are listed in the order of the merged rows.
        CTRowSet& rows = *table->GetRowSet();
        std::vector<std::string> keys;
        for (int i = 0; i < rows.GetCount(); ++i)
            if (rows.EvaluateCondition(i, filter, true)) keys.push_back(rows.GetRow(i)->GetKey());
        return keys;
    }
    // Declared before the table because members are destroyed in reverse order: the fixture lets
    // go of the table while the services it was made with still exist.
    HookedServices services;
    std::shared_ptr<CTableData> table;
};

TEST_F(TermBuilder, NumbersMustBeWrittenPlainly)
{
    const std::string message = W("Введите значение в числовом формате");
    // Comma and dot both serve as the decimal separator, and one leading minus is allowed. "-0,5"
    // is taken although "-0" alone is refused below.
    for (const char* taken : {"0", "0.5", "-0,5", "12", "3,25", "-7"})
        EXPECT_EQ(Refusal(2, taken), "") << taken;
    // Refused are an empty value, a zero before another digit, a separator without digits on both
    // sides, a second separator, a plus sign and any space. The empty value matters most, since
    // date and time columns do take it.
    for (const char* refused : {"", "05", "-0", ".5", "5.", "1.2.3", "1,2.3", "-", "1a", "+1", " 1"})
        EXPECT_EQ(Refusal(2, refused), message) << refused;
    // Every numeric kind is checked the same way.
    EXPECT_EQ(Refusal(3, "05"), message);
    EXPECT_EQ(Refusal(6, "x"), message);
}

TEST_F(TermBuilder, DatesMustBeFullDaysThatExist)
{
    const std::string message = W("Введите дату в формате ##.##.####");
    // An empty value is taken here, unlike in a numeric column. 29.02.2024 exists because 2024 is
    // a leap year; the same day of 2023 is among the refused.
    for (const char* taken : {"12.12.2026", "29.02.2024", ""})
        EXPECT_EQ(Refusal(4, taken), "") << taken;
    // Two separate rules are at work: the day must exist (31.02, month 13), and it must be written
    // with two-digit day and month between dots, so "2.1.2000" is refused though it is a real day.
    for (const char* refused : {"31.02.2020", "29.02.2023", "2.1.2000", "12-12-2026", "1.12.2026", "12.13.2026"})
        EXPECT_EQ(Refusal(4, refused), message) << refused;
}

TEST_F(TermBuilder, TimesInColumnsCaptionedWithTimeMustBeTwoDigitsEach)
{
    const std::string message = W("Введите время в формате ##:##:##");
    for (const char* taken : {"09:05:00", "23:59:59", ""})
        EXPECT_EQ(Refusal(5, taken), "") << taken;
    // The whole text must fit, so a trailing space or missing seconds are refused, as are hour 24,
    // minute 60 and second 60. Column 5 is a text column like column 1; its caption is what brings
    // this check in.
    for (const char* refused : {"9:05:00", "24:00:00", "09:60:00", "09:05:60", "09:05", "09:05:00 "})
        EXPECT_EQ(Refusal(5, refused), message) << refused;
    // A text column with another caption takes any text.
    EXPECT_EQ(Refusal(1, "9:05"), "");
}

TEST_F(TermBuilder, ValuesTheStoredRulesCannotHoldAreRefused)
{
    // These characters give the stored text its structure: '*' parts the fields of a rule, '|' the
    // rules, '!' the row keys, and \x03 encloses a value in the filter. Only the presence of a
    // message is checked, not its wording.
    for (const char* refused : {"A*B", "A|B", "A!B", "A\x03"})
        EXPECT_NE(Refusal(1, refused), "") << refused;
}

TEST_F(TermBuilder, WritesTheFilterTermAndTheReadableTextForEveryOperator)
{
    // The filter names the column by its number and encloses the value in \x03; the readable text
    // names it by its caption and uses quotes. The spaces around the readable term belong to it,
    // and joined conditions rely on them.
    for (const char* op : {"=", "<>", "<", "<=", ">", ">="}) {
        const TermResult r = BuildConditionTerm(*table, 1, op, "SBER");
        ASSERT_TRUE(r.term) << op;
        EXPECT_EQ(r.term->filter, std::string("1 ") + op + " \x03SBER\x03") << op;
        EXPECT_EQ(r.term->text, std::string(" [Code] ") + op + " \"SBER\" ") << op;
    }
    // The readable text keeps the value as typed, the filter its comparison form.
    const TermResult amount = BuildConditionTerm(*table, 2, ">=", "-0,5");
    // One input gives two spellings: the filter gets "-0.5" with a dot, while the readable text
    // keeps the comma typed.
    ASSERT_TRUE(amount.term);
    EXPECT_EQ(amount.term->filter, "2 >= \x03-0.5\x03");
    EXPECT_EQ(amount.term->text, " [Qty] >= \"-0,5\" ");
    // The table has columns 0 to 7, so number 99 must give no term rather than reach past the
    // header.
    EXPECT_FALSE(BuildConditionTerm(*table, 99, "=", "1").term);
}

TEST_F(TermBuilder, TermsCompareRowsByTheNumberTyped)
{
    struct Case {
        int column;
        const char* op;
        const char* value;
        std::vector<std::string> passing;
    };
    // The typed price has to be brought to the stored scale: 150,5 stands for 15050, between the
    // stored 15000 and 15100, so "> 150,5" passes row 2 and "< 150.5" row 1. ">= 150" passes both
    // only if 150 equals 15000. "10,0" must likewise equal quantity 10, a typed date the stored
    // 20261212, and text compares without regard to case.
    const Case cases[] = {
        {2, ">", "15", {"2"}},    {2, "<=", "10,0", {"1"}},      {2, "=", "20", {"2"}},   {3, ">", "150,5", {"2"}},
        {3, "<", "150.5", {"1"}}, {3, ">=", "150", {"1", "2"}},  {1, "=", "sber", {"1"}}, {1, "<>", "SBER", {"2"}},
        {6, ">", "1", {"2"}},     {4, "=", "12.12.2026", {"1"}},
    };
    for (const Case& c : cases) {
        const TermResult r = BuildConditionTerm(*table, c.column, c.op, c.value);
        ASSERT_TRUE(r.term) << c.value;
        EXPECT_EQ(Passing(r.term->filter), c.passing) << c.column << " " << c.op << " " << c.value;
    }
}

TEST(ConditionBuilderButtons, FollowTheShapeOfTheCondition)
{
    ConditionBuilder b;
    b.Reset("", "");
    const ConditionTerm term{"1 = \x03X\x03", " [C] = \"X\" "};
    struct State {
        bool append, open, close, join, complete;
    };
    // Reads the five answers together after a step. CanAppendTerm gets true here, so the append
    // answer shows only what the shape of the condition allows.
    auto state = [&] { return State{b.CanAppendTerm(true), b.CanOpen(), b.CanClose(), b.CanJoin(), b.IsComplete()}; };
    auto expect = [&](State s, const char* step) {
        const State now = state();
        EXPECT_EQ(now.append, s.append) << step;
        EXPECT_EQ(now.open, s.open) << step;
        EXPECT_EQ(now.close, s.close) << step;
        EXPECT_EQ(now.join, s.join) << step;
        EXPECT_EQ(now.complete, s.complete) << step;
    };
    // An empty condition is complete, so a rule may go without one, but there is nothing yet to
    // join or close.
    expect({true, true, false, false, true}, "empty");
    b.Open();
    // An opened parenthesis wants a term or another parenthesis. It cannot be closed while empty,
    // and the condition stays incomplete until it is closed.
    expect({true, true, false, false, false}, "(");
    b.AppendTerm(term);
    expect({false, false, true, true, false}, "( term");
    b.Or();
    // A joining word puts the builder back where it was after "(": an operand must follow, so
    // neither closing nor a second joining word is possible.
    expect({true, true, false, false, false}, "( term OR");
    b.AppendTerm(term);
    expect({false, false, true, true, false}, "( term OR term");
    b.Close();
    // With the only parenthesis closed, CanClose turns false and the condition is complete again.
    // A new term needs And or Or first.
    expect({false, false, false, true, true}, "( term OR term )");
    b.And();
    b.AppendTerm(term);
    // The two texts grow side by side. In the filter the joins are " | " and " & "; in the
    // readable text the joining words bring their own spaces beside those of the terms, which is
    // why double spaces are expected there.
    EXPECT_EQ(b.Filter(), "(1 = \x03X\x03 | 1 = \x03X\x03) & 1 = \x03X\x03");
    EXPECT_EQ(b.Text(), "( [C] = \"X\" " + W(" ИЛИ ") + " [C] = \"X\" )" + W(" И ") + " [C] = \"X\" ");
    EXPECT_FALSE(b.CanAppendTerm(false));
    b.Clear();
    expect({true, true, false, false, true}, "cleared");
    // A stored condition counts as ended.
    b.Reset("1 = \x03X\x03", " [C] = \"X\" ");
    // Reset with a stored text gives the same answers as after a closed parenthesis: the old
    // condition can be extended only through And or Or.
    expect({false, false, false, true, true}, "stored");
}

TEST(StandardEditorColumn, OneColumnPerKindOfTable)
{
    CTHeader orders, ordersOld, securities, mm, positions, deals;
    orders.AddColumn("ETC_STATUS", "Status", 1, 0, true, -1);
    ordersOld.AddColumn("X", "X", 1, 0, true, -1);
    // The status column stands second here, so the expected index 1 shows that it is found by name
    // and not by place.
    ordersOld.AddColumn("STATUS", "State", 1, 0, true, -1);
    securities.AddColumn("ETC_LAST", "Last", 8, 4, true, -1);
    mm.AddColumn("ETC_BREACHFLAG", "Breach", 1, 0, true, -1);
    positions.AddColumn("CURRENTPOS", "Pos", 8, 2, true, -1);
    const std::vector<std::string> equality = {"=", "<>"};
    // The lists are compared as vectors, so the order of the operators counts too, with ">="
    // before ">".
    const std::vector<std::string> all = {"=", "<>", "<", "<=", ">=", ">"};
    struct Case {
        const char* table;
        const CTHeader* header;
        int column;
        std::string label;
        std::vector<std::string> operators;
        bool newRows;
    };
    // Three outcomes are covered: a column to compare, new rows only (column -1 with newRows
    // true), and both together for "MM_STATS". The last price and the position get a fixed label
    // instead of the header's "Last" and "Pos"; the other columns are labelled by their caption.
    // "shorders" finds nothing because table names are matched with regard to case.
    const Case cases[] = {
        {"SECURITIES", &securities, 0, W("Последняя цена"), all, false},
        {"SHORDERS", &orders, 0, "Status", equality, false},
        {"STOPORDERS", &ordersOld, 1, "State", equality, false},
        {"FUTRECVADDRORDER", &orders, 0, "Status", equality, false},
        {"DEALS_TIME", &orders, -1, "", {}, true},
        {"RPTRADES", &orders, -1, "", {}, true},
        {"MM_STATS", &mm, 0, "Breach", equality, true},
        {"MEMBERSPOSITIONS", &positions, 0, W("Текущий баланс"), all, false},
        {"MEMBERSPOSITIONS", &orders, -1, "", {}, false},  // the column is missing
        {"shorders", &orders, -1, "", {}, false},
    };
    for (const Case& c : cases) {
        const StandardCondition s = StandardConditionFor(c.table, *c.header);
        EXPECT_EQ(s.column, c.column) << c.table;
        EXPECT_EQ(s.label, c.label) << c.table;
        EXPECT_EQ(s.operators, c.operators) << c.table;
        EXPECT_EQ(s.newRowsAllowed, c.newRows) << c.table;
    }
}

TEST(StoredOrConditions, ComeBackWhole)
{
    SpectatorRule rule;
    rule.table = "SECURITIES";
    // The literals are split because a hex escape takes every hex digit after it: "\x031" would be
    // read as one character instead of \x03 followed by 1. The same split is needed before any
    // value that begins with 0-9 or a-f.
    rule.filter = "(7 > \x03"
                  "1\x03 | 7 < \x03"
                  "2\x03) & 1 = \x03X\x03";
    rule.conditionText = W("( [A] > \"1\"  ИЛИ  [A] < \"2\" ) И  [B] = \"X\" ");
    SpectatorRule other;
    other.table = "SHORDERS";
    // The second argument holds one key list for each rule, both empty here. The '|' inside the
    // first filter is written as it is, so the stored text has that character both as OR and
    // between rules.
    const std::string stored = SpectatorRulesToString({rule, other}, {{}, {}});
    EXPECT_EQ(stored, "SECURITIES*(7 > \x03"
                      "1\x03 | 7 < \x03"
                      "2\x03) & 1 = \x03X\x03*" +
                          rule.conditionText + "*1*0**1**1*0*|SHORDERS***1*0**1**1*0*");
    // The reader has to tell the two uses of '|' apart. Ending a rule at the first one would cut
    // the filter after its first term and give more than two rules.
    const std::vector<SpectatorRule> back = SpectatorRulesFromString(stored);
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], rule);
    EXPECT_EQ(back[1].table, "SHORDERS");
}

TEST(TableChoices, WatchableServerTablesByCaption)
{
    HookedServices services;
    std::vector<std::shared_ptr<CTableProcess>> open;
    // Opened in an order other than the expected one, so the lists below cannot pass by keeping
    // the order of opening.
    for (const char* name : {"SHORDERS", "ORDERS", "MM_STATS", "DEALS_TIME"}) {
        auto table = MakeTable(name, "ID^Id^4^0^1^T\n", services);
        // One side of the comparison is made a std::string so that the characters are compared;
        // two const char* would compare addresses.
        table->SetCaption(std::string(name == std::string("DEALS_TIME") ? "A " : "B ") + name);
        open.push_back(table);
    }
    auto names = [](const std::vector<TableChoice>& choices) {
        std::vector<std::string> out;
        for (const auto& c : choices)
            out.push_back(c.name);
        return out;
    };
    // "ORDERS" is offered to neither role, and "MM_STATS" only to "BROKR", although all four
    // tables are open.
    EXPECT_EQ(names(SpectatorTableChoices(open, "CLIEN")), (std::vector<std::string>{"DEALS_TIME", "SHORDERS"}));
    EXPECT_EQ(names(SpectatorTableChoices(open, "BROKR")),
              (std::vector<std::string>{"DEALS_TIME", "MM_STATS", "SHORDERS"}));
}

TEST(StandardEditorReadBack, TheSingleComparisonOfAStandardRule)
{
    SpectatorRule rule;
    rule.detailed = false;
    rule.filter = "5 >= \x03"
                  "00000150\x03";
    rule.conditionText = " [Last] >= \"150\" ";
    // Column and operator stand in the filter, the caption only in the readable text. The value
    // comes back as that text shows it, 150, and not in the padded form 00000150.
    const auto c = ReadStandardComparison(rule);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->column, 5);
    EXPECT_EQ(c->op, ">=");
    EXPECT_EQ(c->value, "150");
    EXPECT_EQ(c->caption, "Last");
    // The same filter gives nothing once the rule is marked detailed, so the mark decides and not
    // the shape of the condition.
    rule.detailed = true;
    EXPECT_FALSE(ReadStandardComparison(rule));
    rule.detailed = false;
    rule.filter.clear();
    EXPECT_FALSE(ReadStandardComparison(rule));
}

// A header of these column names; those marked '-' are kept but not sent.
std::unique_ptr<CTHeader> HeaderOf(const std::vector<std::string>& names)
{
    auto header = std::make_unique<CTHeader>();
    for (std::string name : names) {
        // The mark is cut from a copy of the name before the column is added. A departed column
        // keeps its index, so the columns after it are not renumbered.
        const bool departed = name.starts_with('-');
        if (departed) name.erase(0, 1);
        const int index = header->AddColumn(name, 10, 0, -1);
        header->GetColumn(index)->SetDeparted(departed);
    }
    return header;
}

// A term added in an editor over a column of the header it shows is
// numbered as the rule's condition numbers its columns: by the rule's names,
// the n-th column of a name being the rule's n-th of it, the names extended
// where they do not reach it; a rule without names numbers as the header.
TEST(RuleNumbering, ATermAddedIsNumberedByTheRulesNames)
{
    struct Case {
        const char* what;
        std::vector<std::string> header;
        std::vector<std::string> names;  // the rule's before
        std::string filter;
        int column;  // the header's
        int number;  // the rule's, expected
        std::vector<std::string> namesAfter;
    };
    // The tail of a term without its column number: "2" + t is a filter that reads column 2.
    const std::string t = " > \x03"
                          "1\x03";
    // For the rule waiting for its price, number 2 already means PRICE, so the header's column 2,
    // NAME, is appended to the names and gets 3. Of two columns named PX, header column 3 is the
    // second; names PX, Z hold only one, so another PX is appended as number 2. Where the filter
    // reads column 9 of a four-column header, that number cannot be given a name, so the names
    // stay empty and the header's own number is used.
    const Case cases[] = {
        {"a new rule", {"A", "B", "C", "D"}, {}, "", 2, 2, {"A", "B", "C"}},
        {"a rule read by number", {"A", "B", "C", "D"}, {}, "1" + t, 3, 3, {"A", "B", "C", "D"}},
        {"a rule by number the header does not reach", {"A", "B", "C", "D"}, {}, "9" + t, 1, 1, {}},
        {"names that are the header's", {"A", "B", "C", "D"}, {"A", "B", "C"}, "2" + t, 3, 3, {"A", "B", "C", "D"}},
        {"waiting for its price, a restart without it",
         {"A", "B", "NAME", "STATUS"},
         {"A", "B", "PRICE"},
         "2" + t,
         2,
         3,
         {"A", "B", "PRICE", "NAME"}},
        {"waiting for its price, a reconnect that left it in the header",
         {"A", "B", "-PRICE", "NAME"},
         {"A", "B", "PRICE"},
         "2" + t,
         3,
         3,
         {"A", "B", "PRICE", "NAME"}},
        {"a name it has, elsewhere now",
         {"NAME", "A", "B"},
         {"A", "B", "PRICE", "NAME"},
         "2" + t,
         0,
         3,
         {"A", "B", "PRICE", "NAME"}},
        {"the second of two alike, names the header's",
         {"A", "PX", "B", "PX"},
         {"A", "PX"},
         "1" + t,
         3,
         3,
         {"A", "PX", "B", "PX"}},
        {"the second of two alike, names of another order",
         {"A", "PX", "B", "PX"},
         {"PX", "Z"},
         "0" + t,
         3,
         2,
         {"PX", "Z", "PX"}},
        {"the first of two alike", {"A", "PX", "B", "PX"}, {"PX", "Z"}, "0" + t, 1, 0, {"PX", "Z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto header = HeaderOf(c.header);
        SpectatorRule rule;
        rule.columns = c.names;
        rule.filter = c.filter;
        // The call may extend rule.columns in place, so the names are compared only after it, and
        // the reading back below uses the extended names.
        EXPECT_EQ(RuleNumberFor(rule, *header, c.column), c.number);
        EXPECT_EQ(rule.columns, c.namesAfter);
        // Read back, the number names the column it was given for.
        EXPECT_EQ(RuleColumnInHeader(rule, *header, c.number), c.column);
    }
    // A column the header holds but does not send is nobody's now.
    SpectatorRule waiting;
    // Number 2 means PRICE wherever it stands: index 0 when it comes first, -1 when it is departed
    // or missing. In the last header NAME has index 2, and falling back to the number would test
    // the wrong column.
    waiting.columns = {"A", "B", "PRICE"};
    EXPECT_EQ(RuleColumnInHeader(waiting, *HeaderOf({"A", "B", "-PRICE"}), 2), -1);
    EXPECT_EQ(RuleColumnInHeader(waiting, *HeaderOf({"PRICE", "A", "B"}), 2), 0);
    EXPECT_EQ(RuleColumnInHeader(waiting, *HeaderOf({"A", "B", "NAME"}), 2), -1);
    // Without names the number is the header's own index, yet a departed column still gives -1.
    SpectatorRule byNumber;
    EXPECT_EQ(RuleColumnInHeader(byNumber, *HeaderOf({"A", "B", "NAME"}), 2), 2);
    EXPECT_EQ(RuleColumnInHeader(byNumber, *HeaderOf({"A", "B", "-NAME"}), 2), -1);
}

// The readable condition names each column by a caption: read back term by
// term, by the condition's numbers, where the two texts pair.
TEST(RuleNumbering, TheConditionTextGivesEachColumnItsCaption)
{
    struct Case {
        const char* what;
        std::string filter, text;
        std::vector<std::string> captions;
    };
    // The result is indexed by column number and reaches the highest one used: terms on columns 2
    // and 4 give five entries, with 0, 1 and 3 empty. A column used twice fills one entry. A text
    // that does not pair with its filter gives an empty list instead of a partial one.
    const Case cases[] = {
        {"two terms",
         "2 > \x03"
         "1000\x03 | 4 = \x03T\x03",
         " [" + W("Цена послед.") + "] > \"1000\" " + W(" ИЛИ ") + " [Status] = \"T\" ",
         {"", "", W("Цена послед."), "", "Status"}},
        {"in parentheses, one column twice",
         "(3 > \x03"
         "1\x03 & 3 < \x03"
         "9\x03)",
         "( [Qty] > \"1\" " + W(" И ") + " [Qty] < \"9\" )",
         {"", "", "", "Qty"}},
        {"a value holding a bracket",
         "1 = \x03"
         "a]\x03",
         " [Name] = \"a]\" ",
         {}},
        {"a text of its own",
         "1 = \x03"
         "a\x03",
         "name is a",
         {}},
        {"no condition", "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SpectatorRule rule;
        rule.filter = c.filter;
        rule.conditionText = c.text;
        EXPECT_EQ(SpectatorColumnCaptions(rule), c.captions);
    }
}

TEST(RowChoice, ListsRowsWithKeysByTitleAndSearchesWithoutRegardToCase)
{
    HookedServices services;
    auto table = MakeTable("MM_STATS", "ETC_SECCODE^C^12^0^1^T\nETC_SECBOARD^B^10^0^0^T\n", services);
    // The second row's key is empty; a key with "!" could not be stored back.
    Merge(*table, "SBER^SBER^" + W("Акции") + "\n^^X\nGA!ZP^GA!ZP^TQBR\nLKOH^LKOH^" + W("акции") + "\n");
    SpectatorTextContext context;
    // "GONE" has no row in the table. It must be dropped when the model is built, or it would be
    // written back into the rule.
    RowChoiceModel model(*table, {"LKOH", "GONE"}, context);
    auto titles = [](const std::vector<RowChoiceModel::Line>& lines) {
        std::vector<std::string> out;
        for (const auto& l : lines)
            out.push_back(l.title);
        return out;
    };
    ASSERT_EQ(model.ItemCount(), 2);
    EXPECT_EQ(titles(model.Available()), std::vector<std::string>{"SBER - " + W("Акции")});
    EXPECT_EQ(titles(model.Chosen()), std::vector<std::string>{"LKOH - " + W("акции")});
    // Keys of the rule that no row carries do not survive.
    EXPECT_EQ(model.ChosenKeys(), (SpectatorKeys{"LKOH"}));

    // The argument holds indexes into the Available list, not keys. SBER is the only line there,
    // so 0 means SBER.
    model.Choose({0});
    // Finds both "Акции" and "акции", so the search must fold Cyrillic letters as well as Latin
    // ones, which "sb" tries next.
    model.SetChosenFilter(W("АКЦ"));
    EXPECT_EQ(model.Chosen().size(), 2u);
    model.SetChosenFilter(W("sb"));
    EXPECT_EQ(titles(model.Chosen()), std::vector<std::string>{"SBER - " + W("Акции")});
    // The filter is cleared so that index 0 counts in the whole chosen list. SBER stands there
    // before LKOH though it was chosen later, which is why LKOH is the key left.
    model.SetChosenFilter("");
    model.Unchoose({0});
    EXPECT_EQ(model.ChosenKeys(), (SpectatorKeys{"LKOH"}));
    model.ClearChosen();
    EXPECT_TRUE(model.Chosen().empty());
    EXPECT_EQ(model.Available().size(), 2u);
}

// Editors whose runs are scripted: each records the rule it started from.
struct ScriptedEditors {
    struct Run {
        bool detailed;
        SpectatorRule start;
    };
    struct Outcome {
        bool ok = false;
        bool switchMode = false;
        std::string soundFile;  // what the user changed
    };
    class Editor : public AlertRuleEditor {
    public:
        Editor(SpectatorRule rule, Outcome outcome) : rule_(std::move(rule)), outcome_(std::move(outcome)) {}
        bool Run() override
        {
            // The change is made even when the run is then cancelled or switched, so a loop that
            // takes the edited rule without a confirmation shows up as a wrong sound file.
            rule_.soundFile = outcome_.soundFile;
            return outcome_.ok;
        }
        SpectatorRule GetEditedRule() const override { return rule_; }
        bool IsModeSwitchRequested() const override { return outcome_.switchMode; }

    private:
        SpectatorRule rule_;
        Outcome outcome_;
    };
    AlertEditorFactory Factory()
    {
        // The factory holds a pointer to this object, so the object must outlive it. Each call
        // records the rule before the editor changes it and uses up one outcome; front() on an
        // empty deque is undefined, so a test must script at least as many outcomes as editors get
        // opened.
        return [this](const SpectatorRule& rule, bool detailed) -> std::unique_ptr<AlertRuleEditor> {
            runs.push_back({detailed, rule});
            Outcome o = outcomes.front();
            outcomes.pop_front();
            return std::make_unique<Editor>(rule, o);
        };
    }
    std::deque<Outcome> outcomes;
    std::vector<Run> runs;
};

TEST(EditorLoop, ChoosesTheEditorAndSwitchesFromTheCallersRule)
{
    SpectatorRule rule;
    rule.table = "SECURITIES";
    rule.soundFile = "a.wav";
    // Detailed but without a condition: the standard editor.
    {
        ScriptedEditors e;
        e.outcomes = {{false, false, ""}};
        // The caller's own rule is passed here, not a copy, and its "a.wav" is looked for again
        // below, so a cancelled run that wrote to it would be noticed.
        EXPECT_FALSE(EditSpectatorRule(rule, e.Factory()));
        ASSERT_EQ(e.runs.size(), 1u);
        EXPECT_FALSE(e.runs[0].detailed);
    }
    rule.filter = "1 = \x03X\x03";
    rule.conditionText = " [C] = \"X\" ";
    // Detailed, switched to standard (its sound change dropped, its condition
    // cleared as the question said), back to detailed (the condition again),
    // then confirmed.
    {
        ScriptedEditors e;
        // The outcomes are ok, switch and sound file. Runs one and two ask for a switch and leave
        // "b.wav" and "c.wav" behind; only run three confirms, so "d.wav" is the sound expected in
        // the end.
        e.outcomes = {{false, true, "b.wav"}, {false, true, "c.wav"}, {true, false, "d.wav"}};
        SpectatorRule edited = rule;
        EXPECT_TRUE(EditSpectatorRule(edited, e.Factory()));
        ASSERT_EQ(e.runs.size(), 3u);
        EXPECT_TRUE(e.runs[0].detailed);
        EXPECT_EQ(e.runs[0].start, rule);
        EXPECT_FALSE(e.runs[1].detailed);
        EXPECT_EQ(e.runs[1].start.soundFile, "a.wav");
        EXPECT_EQ(e.runs[1].start.filter, "");
        EXPECT_EQ(e.runs[1].start.conditionText, "");
        EXPECT_TRUE(e.runs[2].detailed);
        // Going back to the detailed editor starts from the caller's rule in full, so neither the
        // sound changes nor the cleared condition of the earlier runs may carry over.
        EXPECT_EQ(e.runs[2].start, rule);
        EXPECT_EQ(edited.soundFile, "d.wav");
    }
    // A standard rule keeps its comparison in the standard editor; cancel leaves the rule.
    rule.detailed = false;
    {
        ScriptedEditors e;
        e.outcomes = {{false, false, "x.wav"}};
        SpectatorRule edited = rule;
        EXPECT_FALSE(EditSpectatorRule(edited, e.Factory()));
        EXPECT_FALSE(e.runs[0].detailed);
        // The condition is cleared only on the way from the detailed editor to the standard one.
        // Here the rule is standard from the start, and clearing its filter would lose the
        // comparison the editor is to show.
        EXPECT_EQ(e.runs[0].start.filter, rule.filter);
        EXPECT_EQ(edited, rule);
    }
}

}  // namespace

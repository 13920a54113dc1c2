// The "Фильтр" page's builder over a real table: the machine and readable
// texts term by term, which buttons the phase allows, when the table takes
// the expression, and the values' compared forms.
#include <gtest/gtest.h>

#include <mutex>

#include "platform/Cp1251.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/settings/TableFilterPage.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/ValueKinds.h"
#include "tests/terminal/tables/ExportTestTable.h"

namespace kestra::settings {
namespace {

using tables::test::AddExportColumns;
using tables::test::AddExportRow;

// Builds filter expressions through TableFilterPresenter and judges them by the row marks of a
// real table as well as by their text. A fake view stands in for the controls: a test sets the
// field, operator, value and switch, calls a handler, and reads back what was shown or enabled.
// Each accepted term extends a FilterExpression; while that is complete and the switch is on, the
// table and the window's kept settings follow it. FilterExpression and FilterValue also have tests
// of their own.
struct FakeFilterView : ITableFilterView {
    std::vector<std::pair<std::string, int>> fields;
    int field = -1;
    FilterOp op = FilterOp::Less;
    bool orderingEnabled = true;
    std::vector<std::string> values;
    std::string typed;
    bool use = false;
    std::string shown;
    bool append = false, open = false, close = false, andOr = false;

    void SetFields(const std::vector<std::pair<std::string, int>>& f) override { fields = f; }
    int SelectedField() const override { return field; }
    FilterOp Op() const override { return op; }
    void SelectOp(FilterOp o) override { op = o; }
    void EnableOrderingOps(bool e) override { orderingEnabled = e; }
    void SetValues(const std::vector<std::string>& v) override { values = v; }
    std::string TypedValue() const override { return typed; }
    bool Use() const override { return use; }
    void SetUse(bool u) override { use = u; }
    void ShowExpression(const std::string& r) override { shown = r; }
    void EnableButtons(bool a, bool o, bool c, bool ao) override
    {
        append = a;
        open = o;
        close = c;
        andOr = ao;
    }
};

struct FilterPage : ::testing::Test {
    FilterPage()
    {
        CTRowSet& rows = *table.GetRowSet();
        std::lock_guard lock(table.GetRowsLock());
        AddExportColumns(rows);
        // Quantities 5, 20 and 120 and sums 1500, 50 and 7000 rank the rows differently, so a test
        // can tell which column limited them.
        AddExportRow(rows, "A1", "one", "5", "1500");
        AddExportRow(rows, "B2", "two", "20", "50");
        AddExportRow(rows, "C3", "three", "120", "7000");
    }
    // The codes of the rows the filter lets through.
    std::vector<std::string> Passing()
    {
        std::vector<std::string> out;
        std::lock_guard lock(table.GetRowsLock());
        const CTRowSet& rows = *table.GetRowSet();
        for (int i = 0; i < rows.GetCount(); ++i)
            if (rows.GetRow(i)->GetMark() != 0) out.push_back(std::string(Trim(rows.GetRow(i)->GetText(0))));
        std::sort(out.begin(), out.end());
        return out;
    }
    // Cell text comes padded with blanks to its column's width, which would spoil a comparison
    // with "A1".
    static std::string_view Trim(std::string_view s)
    {
        while (!s.empty() && s.back() == ' ')
            s.remove_suffix(1);
        return s;
    }
    // Sets the controls and presses the append button. OnFieldSelected isn't called, so the
    // operator is used as given, without that handler's switch to Equal for a text field.
    void Term(int field, FilterOp op, std::string value)
    {
        view.field = field;
        view.op = op;
        view.typed = std::move(value);
        presenter.OnAppend();
    }

    CTableData table{"TEST"};
    STableWindowSettings kept;
    FakeFilterView view;
    TableFilterPresenter presenter{table, kept, view};
};

TEST(FilterExpressionText, EachOperatorGivesItsMachineAndReadableTerm)
{
    const struct {
        FilterOp op;
        // \x03 is the quote byte around the value. The literals are split right after it because a
        // hex escape takes in the hex digits that follow: "\x031000" would be read as a single
        // character.
        const char* machine;
        const char* readable;
    } cases[] = {
        {FilterOp::Less,
         "3 < \x03"
         "1000\x03",
         " [Sum] < \"1 000\" "},
        {FilterOp::LessEqual,
         "3 <= \x03"
         "1000\x03",
         " [Sum] <= \"1 000\" "},
        {FilterOp::Equal,
         "3 = \x03"
         "1000\x03",
         " [Sum] = \"1 000\" "},
        {FilterOp::NotEqual,
         "3 <> \x03"
         "1000\x03",
         " [Sum] <> \"1 000\" "},
        {FilterOp::Greater,
         "3 > \x03"
         "1000\x03",
         " [Sum] > \"1 000\" "},
        {FilterOp::GreaterEqual,
         "3 >= \x03"
         "1000\x03",
         " [Sum] >= \"1 000\" "},
    };
    for (const auto& c : cases) {
        FilterExpression e;
        // The field goes by header index in the machine text and by caption in the readable one;
        // likewise 1000 is the compared value and 1 000 the shown one.
        e.AppendTerm(3, "Sum", c.op, "1000", "1 000");
        EXPECT_EQ(e.Machine(), c.machine);
        EXPECT_EQ(e.Readable(), c.readable);
        EXPECT_TRUE(e.Complete());
    }
}

TEST(FilterExpressionText, JoinsAndBracketsInBothTexts)
{
    FilterExpression e;
    e.AppendTerm(2, "Qty", FilterOp::Greater, "x", "10");
    e.AppendAnd();
    e.OpenBracket();
    EXPECT_FALSE(e.Complete());
    e.AppendTerm(0, "Code", FilterOp::Equal, "A", "A");
    e.AppendOr();
    e.AppendTerm(0, "Code", FilterOp::NotEqual, "B", "B");
    // A term has just been added, but the bracket is still open, so the expression isn't complete.
    EXPECT_FALSE(e.Complete());
    e.CloseBracket();
    EXPECT_TRUE(e.Complete());
    EXPECT_EQ(e.Machine(), "2 > \x03x\x03 & (0 = \x03"
                           "A\x03 | 0 <> \x03"
                           "B\x03)");
    EXPECT_EQ(e.Readable(), W(" [Qty] > \"10\"  И ( [Code] = \"A\"  ИЛИ  [Code] <> \"B\" )"));
}

TEST_F(FilterPage, TermsLimitTheTableWhenCompleteAndInUse)
{
    presenter.Load();
    view.use = true;
    presenter.OnUse();
    // 20 and 120 exceed 10 and 5 doesn't; compared as plain text, "5" would rank above "10" and A1
    // would pass too.
    Term(2, FilterOp::Greater, "10");
    EXPECT_EQ(Passing(), (std::vector<std::string>{"B2", "C3"}));
    presenter.OnAnd();
    presenter.OnOpen();
    Term(0, FilterOp::Equal, "C3");
    // An open bracket: the table keeps the last complete expression.
    EXPECT_EQ(Passing(), (std::vector<std::string>{"B2", "C3"}));
    presenter.OnClose();
    EXPECT_EQ(Passing(), (std::vector<std::string>{"C3"}));
    EXPECT_TRUE(kept.useFilter);
    EXPECT_EQ(kept.filterExpr, presenter.Expression().Machine());
    EXPECT_EQ(kept.filterExprScr, W(" [Количество] > \"10\"  И ( [Код] = \"C3\" )"));
}

TEST_F(FilterPage, AmountsCompareWithoutTheirBlanks)
{
    presenter.Load();
    // OnUse isn't called here: appending a term looks at the switch for itself.
    view.use = true;
    // The bound itself counts: 1500 passes, 50 doesn't. The typed blank is dropped before
    // comparing.
    Term(3, FilterOp::GreaterEqual, "1 500");
    EXPECT_EQ(presenter.Expression().Machine(), "3 >= \x03"
                                                "1500\x03");
    EXPECT_EQ(Passing(), (std::vector<std::string>{"A1", "C3"}));
}

TEST_F(FilterPage, WithTheSwitchOffTheTableWaitsUntilItIsTicked)
{
    presenter.Load();
    Term(2, FilterOp::Less, "10");
    EXPECT_EQ(Passing().size(), 3u);
    EXPECT_TRUE(kept.filterExpr.empty());
    view.use = true;
    // Ticking hands over the expression built while the switch was off; of 5, 20 and 120 just 5 is
    // below 10.
    presenter.OnUse();
    EXPECT_EQ(Passing(), (std::vector<std::string>{"A1"}));
    // Incomplete: neither clearing nor ticking the box reaches the table.
    presenter.OnAnd();
    view.use = false;
    presenter.OnUse();
    EXPECT_EQ(Passing(), (std::vector<std::string>{"A1"}));
    EXPECT_TRUE(kept.useFilter);
}

TEST_F(FilterPage, ClearRemovesTheFilterEvenWithTheSwitchOff)
{
    kept.useFilter = true;
    // The quantity is written with leading zeros, ten digits in all; the table, filtered directly,
    // lets through A1 with its 5.
    kept.filterExpr = "2 < \x03"
                      "0000000010\x03";
    kept.filterExprScr = " [x] < \"10\" ";
    table.SetFilter(kept.filterExpr);
    ASSERT_EQ(Passing(), (std::vector<std::string>{"A1"}));
    presenter.Load();
    // Appending a term waits for the switch; Clear doesn't, and it also turns off the kept flag.
    view.use = false;
    presenter.OnClear();
    EXPECT_EQ(Passing().size(), 3u);
    EXPECT_TRUE(kept.filterExpr.empty());
    EXPECT_TRUE(kept.filterExprScr.empty());
    EXPECT_FALSE(kept.useFilter);
}

TEST_F(FilterPage, ButtonsFollowThePhase)
{
    kept.filterExpr = "2 < \x03"
                      "1\x03";
    presenter.Load();
    // A saved expression: only a joining word may follow.
    EXPECT_FALSE(view.append);
    EXPECT_FALSE(view.open);
    EXPECT_FALSE(view.close);
    EXPECT_TRUE(view.andOr);
    presenter.OnOr();
    view.field = 1;
    presenter.OnFieldSelected();
    EXPECT_TRUE(view.append);
    EXPECT_TRUE(view.open);
    EXPECT_FALSE(view.andOr);
    // After a bracket a term may follow; once it's there, closing or joining is possible and
    // appending isn't.
    presenter.OnOpen();
    Term(1, FilterOp::Equal, "one");
    EXPECT_TRUE(view.close);
    EXPECT_TRUE(view.andOr);
    EXPECT_FALSE(view.append);
    // A term may not follow a term.
    const std::string before = presenter.Expression().Machine();
    Term(1, FilterOp::Equal, "two");
    EXPECT_EQ(presenter.Expression().Machine(), before);
}

TEST_F(FilterPage, TextFieldsAllowOnlyEqualityAndListTheirValues)
{
    presenter.Load();
    EXPECT_EQ(view.op, FilterOp::Equal);
    // As if left over from a numeric field: choosing a text field has to put it back to Equal, not
    // merely disable the ordering operators.
    view.op = FilterOp::Greater;
    view.field = 1;
    presenter.OnFieldSelected();
    EXPECT_FALSE(view.orderingEnabled);
    EXPECT_EQ(view.op, FilterOp::Equal);
    // Alphabetical, not in the row order one, two, three.
    EXPECT_EQ(view.values, (std::vector<std::string>{"one", "three", "two"}));
    view.field = 2;
    presenter.OnFieldSelected();
    EXPECT_TRUE(view.orderingEnabled);
    // The field list is sorted by caption and keeps the header indexes.
    ASSERT_EQ(view.fields.size(), 4u);
    EXPECT_EQ(view.fields[0], std::make_pair(W("Код"), 0));
}

TEST_F(FilterPage, AValueHoldingTheQuoteByteIsRefused)
{
    presenter.Load();
    // The byte would end the quoted value early, so the term is dropped and the expression still
    // waits for one.
    Term(1, FilterOp::Equal, std::string("a\x03") + "b");
    EXPECT_TRUE(presenter.Expression().Machine().empty());
    EXPECT_TRUE(presenter.Expression().ExpectsTerm());
}

TEST_F(FilterPage, AnEmptyValueGivesAnEmptyQuotedTerm)
{
    presenter.Load();
    // An empty amount isn't turned into zero: the two quote bytes stand side by side.
    Term(3, FilterOp::Equal, "");
    EXPECT_EQ(presenter.Expression().Machine(), "3 = \x03\x03");
}

TEST(FilterValueForm, TextsArePaddedAsTheCellsCompare)
{
    CTHeader header;
    CTColumn* text = header.AddColumn("CODE", "Code", 6, tables::kKindText, true, -1);
    CTColumn* amount = header.AddColumn("SUM", "Sum", 10, tables::kKindAmount, true, -1);
    // Two letters and four blanks fill the width of 6; the amount loses its blank and isn't filled
    // up to its width of 10.
    EXPECT_EQ(FilterValue(*text, "AB"), "AB    ");
    EXPECT_EQ(FilterValue(*amount, "12 345"), "12345");
}

}  // namespace
}  // namespace kestra::settings

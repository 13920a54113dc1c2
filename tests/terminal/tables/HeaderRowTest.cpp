/*
 * Tests how a header finds, orders and marks its columns, and how rows keep their cells in step
 * with it. Rows read the header of their set, so a column added later or a new number of decimals
 * shows in rows that already exist. Changes are flagged on the object itself and passed upwards,
 * from column to header and from field to row to row set.
 */
#include <gtest/gtest.h>

#include "terminal/tables/CTHeader.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

TEST(CTHeader, FindsColumnsByExactNameOnly)
{
    CTHeader header;
    header.AddColumn("ETC_SHORTNAME", 10, kKindText, -1);
    header.AddColumn("etc_seccode", 12, kKindText, 1);
    header.AddColumn("Etc_SecBoard", 4, kKindText, 0);
    header.AddColumn("buysell", 1, kKindText, -1);
    EXPECT_EQ(header.FindColumn("etc_shortname"), -1);
    EXPECT_EQ(header.FindColumn("ETC_SHORTNAME"), 0);
    EXPECT_EQ(header.FindColumn("ETC_SECCODE"), -1);
    // The three special columns are found whatever their case.
    EXPECT_EQ(header.GetSecurityColumn(), 1);
    EXPECT_EQ(header.GetBoardColumn(), 2);
    EXPECT_EQ(header.GetBuySellColumn(), 3);
    // Only columns whose last argument is not negative belong to the key, here those with 1 and 0.
    EXPECT_EQ(header.GetKeyColumnCount(), 2);
    EXPECT_EQ(header.GetColumnName(2), "Etc_SecBoard");

    CTHeader other;
    other.AddColumn("ETC_BUYSELL", 1, kKindText, -1);
    other.AddColumn("ETC_BUYSELLX", 1, kKindText, -1);
    // The longer ETC_BUYSELLX must not take the place of the column found first.
    EXPECT_EQ(other.GetBuySellColumn(), 0);
    EXPECT_EQ(other.GetBoardColumn(), -1);
    // Clearing must also forget the remembered special columns, or their indexes would point at
    // columns that are gone.
    other.Clear();
    EXPECT_EQ(other.GetColumnCount(), 0);
    EXPECT_EQ(other.GetBuySellColumn(), -1);
    EXPECT_EQ(other.FindColumn("ETC_BUYSELL"), -1);
}

TEST(CTHeader, MoveColumnRenumbersVisibleColumns)
{
    CTHeader header;
    for (int i = 0; i < 6; ++i) {
        std::string name = std::to_string(i);
        name.insert(name.begin(), 'c');
        CTColumn* c = header.AddColumn(name, "", 5, kKindText, true, -1);
        c->SetPosition(i);
    }
    header.GetColumn(5)->SetVisible(false);
    header.GetColumn(5)->SetPosition(2);  // hidden: never renumbered
    // Column 4 goes from position 4 to 1, so the visible columns at 1, 2 and 3 each move up by
    // one.
    header.MoveColumn(4, 1);
    const int expected[] = {0, 2, 3, 4, 1, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(header.GetColumn(i)->GetPosition(), expected[i]) << i;
    // Column 1 and the hidden column 5 both have position 2 now, and only the visible one is
    // found.
    EXPECT_EQ(header.FindColumnAtPosition(2), 1);
    EXPECT_EQ(header.FindColumnAtPosition(9), -1);
    EXPECT_EQ(header.GetVisibleCount(), 5);

    header.MoveColumn(4, 3);  // back to the right: 2 and 3 move down
    const int back[] = {0, 1, 2, 4, 3, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(header.GetColumn(i)->GetPosition(), back[i]) << i;

    header.GetColumn(0)->SetPosition(-1);
    // Columns at 2, 3 and 4 go to 3, 4 and 5, while column 1 stays at 1. The place 0 that column 0
    // left is not filled.
    header.MoveColumn(0, 2);  // from no position: every column at 2 or later moves up
    const int inserted[] = {2, 1, 3, 5, 4, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(header.GetColumn(i)->GetPosition(), inserted[i]) << i;
}

TEST(CTColumn, SettersMarkOnlyWhenTheValueChanges)
{
    CTHeader header;
    CTColumn* column = header.GetColumn(header.AddColumn("a", 5, kKindInteger, -1));
    // Both flags are cleared first, so that what follows shows the effect of the setters alone.
    header.SetChanged(false);
    column->SetChanged(false);
    column->SetWidth(5);
    column->SetKind(kKindInteger);
    // A new column already has 4 decimals, so this changes nothing.
    column->SetDecimals(4);
    EXPECT_FALSE(column->IsChanged());
    EXPECT_FALSE(header.IsChanged());
    column->SetWidth(6);
    EXPECT_TRUE(column->IsChanged());
    EXPECT_TRUE(header.IsChanged());
    header.SetChanged(false);
    column->SetCaption(column->GetCaption());  // texts always mark
    EXPECT_TRUE(header.IsChanged());
    // Returns the position after the step, the same 0 that the copy shows below.
    EXPECT_EQ(column->IncrementPosition(), 0);

    CTColumn copy;
    copy.CopyFrom(*column);
    EXPECT_EQ(copy.GetWidth(), 6);
    EXPECT_EQ(copy.GetDecimals(), 4);
    EXPECT_EQ(copy.GetPosition(), 0);
}

class RowTest : public ::testing::Test {
protected:
    CTRowSet set;
    void SetUp() override
    {
        set.GetHeader().AddColumn("name", 10, kKindText, -1);
        set.GetHeader().AddColumn("price", 8, kKindPrice, -1);
    }
};

// The row is built with two cells. Reading the third gives an empty text without creating a field,
// and only the write makes it. Index 3 lies beyond the header's columns and throws.
TEST_F(RowTest, RowBuiltBeforeAColumnWasAddedGrowsItsCells)
{
    set.AddRow("k");
    CTRow* row = set.GetRow(0);
    set.GetHeader().AddColumn("late", 3, kKindText, -1);
    EXPECT_EQ(row->GetText(2), "");
    EXPECT_EQ(row->GetDisplayText(2), "");
    EXPECT_EQ(row->FindField(2), nullptr);
    row->SetText(2, "xyz");
    EXPECT_EQ(row->GetText(2), "xyz");
    EXPECT_THROW(row->GetField(3), std::invalid_argument);
    EXPECT_THROW(row->GetText(-1), std::invalid_argument);
}

TEST_F(RowTest, TextsByNameAndCleaning)
{
    set.AddRow("k");
    CTRow* row = set.GetRow(0);
    row->SetTextByName("price", "0012345");
    row->SetTextByName("missing", "x");
    // The leading zeros are dropped when the text is set. With two decimals, 12345 is then shown
    // as 123.45.
    EXPECT_EQ(*row->GetTextByName("price"), "12345");
    EXPECT_EQ(row->GetTextByName("missing"), nullptr);
    EXPECT_EQ(row->GetDisplayTextByName("price"), "123.45");  // default decimals 2
    EXPECT_EQ(row->GetDisplayTextByName("missing"), "");
    row->SetTextLength(0, "abcdef", 3);
    EXPECT_EQ(row->GetText(0), "abc");
}

TEST_F(RowTest, OverrideTextLastsUntilTheCellChanges)
{
    set.AddRow("k");
    CTRow* row = set.GetRow(0);
    row->SetText(1, "100");
    CTField* field = row->GetField(1);
    field->SetOverrideText("n/a");
    std::string out;
    field->GetDisplayText(out);
    EXPECT_EQ(out, "n/a");
    field->Format(out, true);
    EXPECT_EQ(out, "n/a");
    // The stored 100 is still there under the override, and with three decimals it shows as 0.100.
    row->SetDecimals(3);  // every cell changes: the override goes
    field->GetDisplayText(out);
    EXPECT_EQ(out, "0.100");
    field->SetOverrideText("x");
    // An empty text removes the override instead of showing an empty cell.
    field->SetOverrideText("");
    EXPECT_EQ(field->GetOverrideText(), nullptr);
}

TEST_F(RowTest, ChangedFlagsReachTheRowAndTheRowSet)
{
    set.AddRow("k");
    CTRow* row = set.GetRow(0);
    set.SetChangedAll(false);
    // The header has a flag of its own, which is cleared apart from those of the rows.
    set.GetHeader().SetChanged(false);
    EXPECT_FALSE(row->IsChanged());
    EXPECT_FALSE(set.IsChanged());
    row->SetMark(1);  // unchanged value: no mark
    EXPECT_FALSE(set.IsChanged());
    row->SetMark(0);
    EXPECT_TRUE(row->IsChanged());
    EXPECT_TRUE(set.GetChangedFlag());
    EXPECT_TRUE(set.IsChanged());
    // The set stops counting as changed once its only changed row is cleared, before its own flag
    // is reset below.
    row->SetChanged(false);
    EXPECT_FALSE(set.IsChanged());
    set.SetChanged(false);
    // Marks the row alone. The set's flag stays down until a cell's text is set.
    row->MarkChanged();
    EXPECT_TRUE(row->IsChanged());
    EXPECT_FALSE(set.GetChangedFlag());
    row->GetField(0)->SetText("a", true);
    EXPECT_TRUE(set.GetChangedFlag());
}

}  // namespace

/*
 * Checks CTRowSet, which numbers its rows in order of addition and keeps a separate sorted order
 * of lines over them. Rows are created for a set, filled, and handed over with a key; later edits
 * reach the order through UpdateRowKeys. The tests follow keys, sort columns, changed flags,
 * filters, views and deletes on small tables, with lines and row indexes checked against each
 * other. At the end RunMixedSequence drives a set and a plain vector model through the same random
 * operations and compares rows, lines and flags.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTRowSetView.h"
#include "terminal/tables/RowFilter.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

std::string Name(const char* prefix, int i)
{
    std::string name(prefix);
    name.append(std::to_string(i));
    return name;
}

// A table of (name, qty): qty an integer column of width 8.
class RowSetTest : public ::testing::Test {
protected:
    CTRowSet set;
    void SetUp() override
    {
        set.GetHeader().AddColumn("name", 6, kKindText, -1);
        set.GetHeader().AddColumn("qty", 8, kKindInteger, -1);
    }
    // Stores the name both as the key and as the text of column 0, and returns the new row's
    // index. Repeated names are allowed and make rows with equal keys.
    int Add(const std::string& key, int qty)
    {
        auto row = std::make_unique<CTRow>(&set);
        row->SetText(0, key);
        row->SetText(1, std::to_string(qty));
        return set.AddRow(key, std::move(row));
    }
    // Walks the lines from the top, turning each position into a row index with GetSortedRow and
    // then into that row's name.
    std::vector<std::string> Lines() const
    {
        std::vector<std::string> names;
        for (int p = 0; p < set.GetCount(); ++p)
            names.push_back(set.GetRow(set.GetSortedRow(p))->GetText(0));
        return names;
    }
    // Asks for the whole range of lines; the numbers that come back are sorted positions, not row
    // indexes.
    std::vector<int> ChangedLines() const { return set.GetChangedLines(0, set.GetCount() - 1); }
};

using Names = std::vector<std::string>;

TEST_F(RowSetTest, WithoutSortColumnsRowsAppearInKeyOrder)
{
    Add("b", 1);
    Add("c", 2);
    Add("a", 3);
    EXPECT_EQ(Lines(), (Names{"a", "b", "c"}));
    // Rows keep their index in order of addition (b 0, c 1, a 2) while the lines read a, b, c. Row
    // 2 is therefore at position 0 below.
    EXPECT_EQ(set.FindRowIndex("c"), 1);
    EXPECT_EQ(set.FindRow("a"), set.GetRow(2));
    EXPECT_EQ(set.FindRowIndex("z"), -1);
    EXPECT_EQ(set.FindRow("z"), nullptr);
    EXPECT_EQ(set.GetKeyText(0), "b");
    EXPECT_EQ(set.GetSortedPosition(2), 0);
    EXPECT_EQ(set.GetSortedRow(3), -1);
    EXPECT_EQ(set.GetSortedPosition(-1), -1);
    // Lookups by key or position answer a miss with -1 or null, whereas GetRow throws on an index
    // out of range.
    EXPECT_THROW(set.GetRow(3), std::invalid_argument);
}

TEST_F(RowSetTest, NegativeNumbersSortAscendingAndDescending)
{
    Add("p5", 5);
    Add("m3", -3);
    Add("p12", 12);
    Add("m40", -40);
    // Each pair is a column and a direction, 1 for ascending and 0 for descending.
    set.RebuildSortIndex({{1, 1}});
    EXPECT_EQ(Lines(), (Names{"m40", "m3", "p5", "p12"}));
    set.RebuildSortIndex({{1, 0}});
    EXPECT_EQ(Lines(), (Names{"p12", "p5", "m3", "m40"}));
    // Rows added later go to their place.
    Add("m7", -7);
    Add("p0", 0);
    EXPECT_EQ(Lines(), (Names{"p12", "p5", "p0", "m3", "m7", "m40"}));
}

TEST_F(RowSetTest, PriceColumnsSortByTheirDisplayedValue)
{
    CTRowSet prices;
    prices.GetHeader().AddColumn("price", 6, kKindPrice, -1);
    // Each row has its own decimals, so the stored digits alone do not give the order: 150 with
    // two decimals is 1.50 and must come before 9 with none.
    const std::pair<const char*, int> rows[] = {{"150", 2}, {"-25", 1}, {"9", 0}, {"-300", 2}};
    for (const auto& [text, decimals] : rows) {
        auto row = std::make_unique<CTRow>(&prices);
        row->SetDecimals(decimals);
        row->SetText(0, text);
        prices.AddRow(text, std::move(row));
    }
    prices.RebuildSortIndex({{0, 1}});
    std::vector<std::string> order;
    for (int p = 0; p < prices.GetCount(); ++p)
        order.push_back(prices.GetSortedRowPtr(p)->GetDisplayText(0));
    EXPECT_EQ(order, (Names{"-3.00", "-2.5", "1.50", "9"}));
}

TEST_F(RowSetTest, TwoSortColumnsOrderByTheFirstThenTheSecond)
{
    Add("a", 2);
    Add("b", 1);
    Add("a", 1);
    Add("b", 2);
    // Names descending, then quantities ascending within a name: b1, b2, a1, a2.
    set.RebuildSortIndex({{0, 0}, {1, 1}});
    std::vector<std::string> order;
    for (int p = 0; p < set.GetCount(); ++p) {
        const CTRow* row = set.GetSortedRowPtr(p);
        order.push_back(row->GetText(0) + row->GetText(1));
    }
    EXPECT_EQ(order, (Names{"b1", "b2", "a1", "a2"}));
}

TEST_F(RowSetTest, AddingMarksTheNewLineAndTheLinesAfterIt)
{
    set.RebuildSortIndex({{1, 1}});
    for (int i = 1; i <= 5; ++i)
        Add(Name("r", i), i * 10);
    set.SetChangedAll(false);
    EXPECT_TRUE(ChangedLines().empty());
    Add("last", 100);
    EXPECT_EQ(ChangedLines(), (std::vector<int>{5}));
    set.SetChangedAll(false);
    Add("first", -1);
    EXPECT_EQ(ChangedLines(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    set.SetChangedAll(false);
    Add("mid", 25);
    EXPECT_EQ(ChangedLines(), (std::vector<int>{3, 4, 5, 6, 7}));
}

TEST_F(RowSetTest, ReKeyingMarksTheLinesBetweenOldAndNewPlace)
{
    set.RebuildSortIndex({{1, 1}});
    for (int i = 0; i < 8; ++i)
        Add(Name("r", i), i);
    set.SetChangedAll(false);
    CTRow* row = set.GetRow(6);
    row->SetText(1, "2");
    // Takes back the row's own mark, so that what is found next comes from UpdateRowKeys alone.
    row->SetChangedFlag(false);
    set.UpdateRowKeys(6);
    // r6 lands after the r2 already holding 2: lines 3 to 6 moved.
    EXPECT_EQ(ChangedLines(), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(Lines(), (Names{"r0", "r1", "r2", "r6", "r3", "r4", "r5", "r7"}));
    set.SetChangedAll(false);
    set.UpdateRowKeys(0);  // unchanged key: only its own line
    EXPECT_EQ(ChangedLines(), (std::vector<int>{0}));
    // A row unmarked inside a marked range stays unmarked, the others not.
    set.MarkLinesChanged(1, 6);
    set.GetSortedRowPtr(3)->SetChangedFlag(false);
    EXPECT_EQ(ChangedLines(), (std::vector<int>{0, 1, 2, 4, 5, 6}));
    set.SetChangedAll(true);
    EXPECT_EQ(ChangedLines().size(), 8u);
}

TEST_F(RowSetTest, KeyedModeBuildsKeysFromKeyColumns)
{
    CTRowSet keyed;
    // In this mode the key is put together from the columns whose last AddColumn argument is 0 or
    // more, in that order, and the key passed to AddRow is not used.
    keyed.SetKeyedMode(true);
    keyed.GetHeader().AddColumn("board", 4, kKindText, 0);
    keyed.GetHeader().AddColumn("code", 12, kKindText, 1);
    keyed.GetHeader().AddColumn("level", 4, kKindTwoDecimals, 2);
    auto row = std::make_unique<CTRow>(&keyed);
    row->SetText(0, "TQBR");
    row->SetText(1, "SBER");
    row->SetText(2, "-150");
    keyed.AddRow("ignored", std::move(row));
    // Negative numbers in keys have their digits inverted behind the '-':
    // -150 normalized is "-01500000".
    EXPECT_EQ(keyed.GetKeyText(0).substr(0, 16), "TQBRSBER        ");
    EXPECT_EQ(keyed.GetRow(0)->GetKey(), keyed.GetKeyText(0));
    // Each digit d becomes 9 - d, so 01500000 turns into 98499999. Plain text comparison then puts
    // larger negatives first: -200 would end in -97999999, which sorts before it.
    EXPECT_EQ(keyed.GetKeyText(0).substr(16), "-98499999");
    EXPECT_EQ(keyed.FindRowIndex("TQBRSBER        -98499999"), 0);

    keyed.GetRow(0)->SetText(1, "GAZP");
    // Rebuilds the key from the edited columns; from here on the old key finds nothing and the new
    // one leads to the same row.
    keyed.UpdateRowKeys(0);
    EXPECT_EQ(keyed.FindRowIndex("TQBRSBER        -98499999"), -1);
    EXPECT_EQ(keyed.FindRowIndex("TQBRGAZP        -98499999"), 0);
}

TEST_F(RowSetTest, ViewModes)
{
    for (int i = 0; i < 10; ++i)
        Add(Name("r", i), i);
    CTRowSetView view(&set);
    EXPECT_EQ(view.GetCount(), 10);
    EXPECT_EQ(view.GetRowIndex(9), 9);
    EXPECT_EQ(view.GetRowIndex(10), -1);
    view.SetLimit(CTRowSetView::kLastN, 3);
    EXPECT_EQ(view.GetCount(), 3);
    EXPECT_EQ(view.GetRowIndex(0), set.GetSortedRow(7));
    EXPECT_EQ(view.GetRowIndex(2), set.GetSortedRow(9));
    EXPECT_EQ(view.GetRowIndex(3), -1);
    view.SetLimit(CTRowSetView::kFirstN, 3);
    EXPECT_EQ(view.GetCount(), 3);
    EXPECT_EQ(view.GetRowIndex(2), set.GetSortedRow(2));
    EXPECT_EQ(view.GetRowIndex(3), -1);
    EXPECT_EQ(view.GetRowIndex(-1), -1);

    CTRowSet small;
    small.AddRow("a");
    small.AddRow("b");
    CTRowSetView last(&small);
    last.SetLimit(CTRowSetView::kLastN, 3);
    EXPECT_EQ(last.GetCount(), 2);
    EXPECT_EQ(last.GetRowIndex(0), 0);
    EXPECT_EQ(last.GetRowIndex(1), 1);
    EXPECT_EQ(last.GetRowIndex(2), -1);
}

// Passes the rows whose quantity is above a limit. std::stoi throws on empty text, and an integer
// cell holding zero reads back empty, so the test that uses this starts its quantities at 1.
class QtyAbove : public RowFilter {
public:
    explicit QtyAbove(int v) : m_value(v) {}
    bool IsEmpty() const override { return false; }
    bool Match(const CTRow& row, const CTHeader&) const override { return std::stoi(row.GetText(1)) > m_value; }

private:
    int m_value;
};

TEST_F(RowSetTest, FilterPassesAndMarks)
{
    for (int i = 1; i <= 4; ++i)
        Add(Name("r", i), i);
    QtyAbove above1(1);
    // Records for each row whether the filter lets it pass; r1 with quantity 1 does not. This
    // result stays with the row and is used again when the marks are set without a filter.
    set.ApplyFilterPass(&above1, false);
    EXPECT_EQ(set.GetRow(0)->GetFilterPass(), 0);
    EXPECT_EQ(set.GetRow(1)->GetFilterPass(), 1);
    QtyAbove above2(2);
    // The answer tells whether any mark changed: true here, and false when the same filter is
    // applied again below.
    EXPECT_TRUE(set.ApplyFilterMark(&above2, false));
    const int marks[] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(set.GetRow(i)->GetMark(), marks[i]) << i;
    EXPECT_FALSE(set.ApplyFilterMark(&above2, false));
    EXPECT_TRUE(set.ApplyFilterMark(nullptr, false));  // empty filter: passes decide
    // Row 1 has quantity 2: above2 left it unmarked, but its earlier pass under above1 now marks
    // it.
    EXPECT_EQ(set.GetRow(1)->GetMark(), 1);
    set.SetMarkAll(0, true);
    EXPECT_EQ(set.GetRow(3)->GetMark(), 0);

    CTIndex names;
    // Fills the index in row order, so element 2 of it is the text of row 2.
    set.BuildColumnIndex(names, 0);
    EXPECT_EQ(names.GetCount(), 4);
    EXPECT_EQ(names.GetKey(2), "r3");
    // The search includes the starting row and goes on to the end. Starting at 3 is already past
    // r3, and a column that does not exist finds nothing.
    EXPECT_EQ(set.FindNextRowByText(0, "r3", 0), 2);
    EXPECT_EQ(set.FindNextRowByText(0, "r3", 3), -1);
    EXPECT_EQ(set.FindNextRowByText(9, "r3", 0), -1);
}

// A row copied out of the set keeps what it held after the set lets the
// row go, and counts among none of the set's lines.
TEST_F(RowSetTest, ACopyOutsideTheSetOutlivesItsRow)
{
    Add("a", 3);
    CTRow* row = set.FindRow("a");
    ASSERT_NE(row, nullptr);
    row->SetDecimals(2);
    row->GetField(0)->SetOverrideText("shown");
    std::unique_ptr<CTRow> copy = CTRow::CopyOutsideTheSet(*row);
    // Lets go of the row that row points to, so only the copy may be read after this.
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(copy->GetText(0), "a");
    EXPECT_EQ(copy->GetText(1), "3");
    EXPECT_EQ(copy->GetDisplayText(0), "shown");
    EXPECT_EQ(copy->GetKey(), "a");
    EXPECT_EQ(copy->GetDecimals(), 2);
}

TEST_F(RowSetTest, DeleteAndClear)
{
    for (int i = 0; i < 5; ++i)
        Add(Name("r", i), i);
    // The rows behind the deleted one move down by one: r2 becomes row 1 and r4 row 3.
    set.DeleteRow(1);
    EXPECT_EQ(set.GetCount(), 4);
    EXPECT_EQ(set.GetRow(1)->GetKey(), "r2");
    EXPECT_EQ(set.FindRowIndex("r4"), 3);
    EXPECT_THROW(set.DeleteRow(4), std::invalid_argument);
    // Deleting by key returns the index the row had, or -1 when no row holds the key, where
    // DeleteRow throws on a bad index.
    EXPECT_EQ(set.DeleteRowByKey("r0"), 0);
    EXPECT_EQ(set.DeleteRowByKey("r0"), -1);
    EXPECT_EQ(Lines(), (Names{"r2", "r3", "r4"}));
    const int added = Add("r9", 9);
    EXPECT_EQ(added, 3);
    EXPECT_EQ(set.GetRowIndex(set.FindRow("r9")), 3);
    set.Clear();
    EXPECT_EQ(set.GetCount(), 0);
    EXPECT_EQ(set.FindRow("r2"), nullptr);
    // Numbering starts again at 0 after a clear.
    EXPECT_EQ(Add("again", 1), 0);
}

// Row indexes, looked up every way, through deletes of the last row and adds
// after them, a delete in the middle, a clear, and a set emptied by deletes
// and filled again at once.
TEST_F(RowSetTest, RowIndexesThroughDeletesOfTheLastRowAndOthers)
{
    // Checks each row's index, address, key and line against one another while walking the set,
    // then returns the keys in index order, each followed by a space. The keys must be unique at
    // this point, since FindRowIndex gives the first holder of a key.
    auto rows = [&] {
        std::string out;
        int i = 0;
        set.ForEachRow([&](const CTRow& row) {
            EXPECT_EQ(set.GetRow(i), &row);
            EXPECT_EQ(set.GetRowIndex(&row), i);
            EXPECT_EQ(set.FindRowIndex(row.GetKey()), i);
            EXPECT_EQ(set.GetKeyText(i), row.GetKey());
            EXPECT_EQ(set.GetSortedRow(set.GetSortedPosition(i)), i);
            out.append(row.GetKey()).append(" ");
            ++i;
        });
        EXPECT_EQ(i, set.GetCount());
        return out;
    };
    // Hands over all the rows in a single AddRows call, the other way in beside AddRow.
    auto addAtOnce = [&](std::initializer_list<const char*> keys) {
        std::vector<CTRowSet::NewRow> added;
        for (const char* key : keys) {
            auto row = std::make_unique<CTRow>(&set);
            row->SetText(0, key);
            added.push_back({key, std::move(row)});
        }
        set.AddRows(std::move(added));
    };
    for (int i = 0; i < 4; ++i)
        Add(Name("r", i), i);
    set.DeleteRow(3);
    set.DeleteRow(2);
    // Rows 3 and 2 are gone, so index 2 is free and is given out again.
    EXPECT_EQ(Add("r4", 4), 2);
    EXPECT_EQ(rows(), "r0 r1 r4 ");
    // Removing the first row shifts all the others, unlike the deletes at the end just before.
    set.DeleteRow(0);
    EXPECT_EQ(rows(), "r1 r4 ");
    EXPECT_EQ(Add("r5", 5), 2);
    EXPECT_EQ(rows(), "r1 r4 r5 ");
    EXPECT_EQ(set.FindNextRowByText(0, "r5", 1), 2);
    EXPECT_EQ(Lines(), (Names{"r1", "r4", "r5"}));

    set.Clear();
    Add("a", 1);
    Add("b", 2);
    // Empties the set from its end without Clear, and the rows added next must still be numbered
    // from 0. Further down the same is done by deleting from the front.
    set.DeleteRow(1);
    set.DeleteRow(0);
    addAtOnce({"c", "d", "e"});
    EXPECT_EQ(rows(), "c d e ");
    set.DeleteRow(0);
    set.DeleteRow(0);
    set.DeleteRow(0);
    addAtOnce({"g", "f", "h"});
    EXPECT_EQ(rows(), "g f h ");
    // Row indexes follow the order given, g, f, h, while the lines follow the keys.
    EXPECT_EQ(Lines(), (Names{"f", "g", "h"}));
    set.DeleteRow(1);
    EXPECT_EQ(rows(), "g h ");
}

// A key held by several rows finds the one that took it first; once that
// row goes, or takes another key, the next one holding it.
TEST_F(RowSetTest, AKeyHeldTwiceFindsTheRowThatTookItFirst)
{
    Add("a", 1);
    Add("b", 2);
    Add("a", 3);
    Add("a", 4);
    EXPECT_EQ(set.FindRowIndex("a"), 0);
    set.DeleteRow(0);
    EXPECT_EQ(set.FindRow("a")->GetText(1), "3");
    // Removes the holder that took the key first, the row with quantity 3, and leaves the one with
    // 4.
    set.DeleteRowByKey("a");
    EXPECT_EQ(set.FindRow("a")->GetText(1), "4");
    // Only b (row 0) and the last "a" (row 1) are left, hence the answer 1.
    EXPECT_EQ(set.DeleteRowByKey("a"), 1);
    EXPECT_EQ(set.FindRow("a"), nullptr);
    EXPECT_EQ(set.FindRowIndex("b"), 0);

    // Into an empty set at once: the same as one by one.
    set.Clear();
    std::vector<CTRowSet::NewRow> rows;
    for (const char* key : {"x", "y", "x"}) {
        auto row = std::make_unique<CTRow>(&set);
        row->SetText(0, key);
        // Numbers the rows 1, 2, 3 so that the two holding "x" can be told apart.
        row->SetText(1, std::to_string(rows.size() + 1));
        rows.push_back({key, std::move(row)});
    }
    set.AddRows(std::move(rows));
    EXPECT_EQ(set.FindRow("x")->GetText(1), "1");
    set.DeleteRow(0);
    EXPECT_EQ(set.FindRow("x")->GetText(1), "3");

    // Keys built from the key column: a row re-keyed away leaves its old key
    // to the next row holding it, and comes after the rows holding its new one.
    CTRowSet keyed;
    keyed.SetKeyedMode(true);
    keyed.GetHeader().AddColumn("code", 4, kKindText, 0);
    keyed.GetHeader().AddColumn("n", 4, kKindInteger, -1);
    for (const char* code : {"AA", "BB", "AA", "BB"}) {
        auto row = std::make_unique<CTRow>(&keyed);
        row->SetText(0, code);
        // The count before adding plus one: AA 1, BB 2, AA 3, BB 4. This column is not part of the
        // key.
        row->SetText(1, std::to_string(keyed.GetCount() + 1));
        keyed.AddRow("", std::move(row));
    }
    // Copies of the full built keys, taken before the edit below changes the key of row 0.
    const std::string aa = keyed.GetKeyText(0), bb = keyed.GetKeyText(1);
    keyed.GetRow(0)->SetText(0, "BB");
    // Row 0 now holds bb but took it last, so the holders of bb queue as 2, 4, 1. The lowest row
    // index does not decide.
    keyed.UpdateRowKeys(0);
    EXPECT_EQ(keyed.FindRow(aa)->GetText(1), "3");
    EXPECT_EQ(keyed.FindRow(bb)->GetText(1), "2");
    keyed.DeleteRow(1);
    EXPECT_EQ(keyed.FindRow(bb)->GetText(1), "4");
    keyed.DeleteRowByKey(bb);
    EXPECT_EQ(keyed.FindRow(bb)->GetText(1), "1");
}

TEST_F(RowSetTest, NewRowsTakeTheDefaultDecimalsAndStep)
{
    set.SetDefaultDecimals(4);
    set.SetDefaultMinStep(5);
    auto row = std::make_unique<CTRow>(&set);
    // Decimals set on a row before it is added win over the set's default; its step was not set,
    // so it takes the default 5.
    row->SetDecimals(1);
    set.AddRow("a", std::move(row));
    set.AddRow("b");
    EXPECT_EQ(set.GetRow(0)->GetDecimals(), 1);
    EXPECT_EQ(set.GetRow(0)->GetMinStep(), 5);
    EXPECT_EQ(set.GetRow(1)->GetDecimals(), 4);
    set.SetFixedRows(-1);
    set.SetFixedColumns(2);
    EXPECT_EQ(set.GetFixedRows(), 1);
    EXPECT_EQ(set.GetFixedColumns(), 2);
    CTRowSet other;
    // A row is built for one particular set, and adding it to another is refused.
    EXPECT_THROW(set.AddRow("x", std::make_unique<CTRow>(&other)), std::invalid_argument);
}

// A mixed sequence of adds, value changes and deletes against a plain model:
// rows in order of addition, lines ordered by (value, placement number), and
// changed flags set exactly as the shifting model would set them.
void RunMixedSequence(bool ascending, uint32_t seed)
{
    CTRowSet set;
    set.GetHeader().AddColumn("qty", 8, kKindInteger, -1);
    set.RebuildSortIndex({{0, ascending ? 1 : 0}});
    // One row of the model, kept at the same index as in the set. The placed number grows with
    // each placement and orders rows of equal value.
    struct Ref {
        std::string key;
        int value;
        uint64_t placed;
        bool changed;
    };
    std::vector<Ref> rows;
    uint64_t placement = 0;
    std::mt19937 rng(seed);
    // Works out the lines from scratch: row indexes sorted by value, then by placement. Descending
    // order negates the value instead of reversing the comparison, so equal values stay in
    // placement order both ways.
    auto lineOrder = [&] {
        std::vector<size_t> order(rows.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const int va = ascending ? rows[a].value : -rows[a].value;
            const int vb = ascending ? rows[b].value : -rows[b].value;
            return va != vb ? va < vb : rows[a].placed < rows[b].placed;
        });
        return order;
    };
    auto lineOf = [&](const std::vector<size_t>& order, size_t index) {
        return static_cast<size_t>(std::find(order.begin(), order.end(), index) - order.begin());
    };
    // Marks the rows on lines from to to, both included, taking the order as it is after the
    // operation.
    auto markLines = [&](const std::vector<size_t>& order, size_t from, size_t to) {
        for (size_t p = from; p <= to && p < order.size(); ++p)
            rows[order[p]].changed = true;
    };
    int nextKey = 0;
    for (int op = 0; op < 8000; ++op) {
        const unsigned choice = rng() % 10;
        // With 300 rows the draws meant for adding go to the update branch instead, which keeps
        // the repeated sorting small.
        if (rows.empty() || (choice < 4 && rows.size() < 300)) {
            // Keys are numbered on and not used twice, so a lookup by key has one right answer.
            // Values run from -1000 to 1000, so equal ones do occur.
            Ref ref{Name("k", nextKey++), static_cast<int>(rng() % 2001) - 1000, ++placement, true};
            auto row = std::make_unique<CTRow>(&set);
            row->SetText(0, std::to_string(ref.value));
            ASSERT_EQ(set.AddRow(ref.key, std::move(row)), static_cast<int>(rows.size()));
            rows.push_back(ref);
            const auto order = lineOrder();
            // The new row's line and all after it have moved, as in
            // AddingMarksTheNewLineAndTheLinesAfterIt.
            markLines(order, lineOf(order, rows.size() - 1), order.size() - 1);
        } else if (choice < 8) {
            const size_t i = rng() % rows.size();
            const int value = static_cast<int>(rng() % 2001) - 1000;
            // Must be read before the model takes the new value, or the old end of the moved range
            // would be lost.
            const size_t before = lineOf(lineOrder(), i);
            set.GetRow(static_cast<int>(i))->SetText(0, std::to_string(value));
            set.UpdateRowKeys(static_cast<int>(i));
            rows[i].changed = true;
            // Drawing the value the row already has keeps its placement; the row is still marked,
            // but no other line moves.
            if (value != rows[i].value) {
                rows[i].value = value;
                rows[i].placed = ++placement;
            }
            const auto order = lineOrder();
            const size_t after = lineOf(order, i);
            markLines(order, std::min(before, after), std::max(before, after));
        } else if (choice < 9) {
            const size_t i = rng() % rows.size();
            // Takes either way of deleting at random. The model sets no flag for it, so a delete
            // must leave the marks of the remaining rows as they were.
            if (rng() % 2) {
                set.DeleteRow(static_cast<int>(i));
            } else {
                ASSERT_EQ(set.DeleteRowByKey(rows[i].key), static_cast<int>(i));
            }
            rows.erase(rows.begin() + static_cast<long>(i));
        } else {
            set.SetChangedAll(false);
            for (auto& r : rows)
                r.changed = false;
        }
        // A full comparison on every 97th operation and after the last one.
        if (op % 97 == 0 || op == 7999) {
            const auto order = lineOrder();
            ASSERT_EQ(set.GetCount(), static_cast<int>(rows.size()));
            for (size_t p = 0; p < order.size(); ++p) {
                const int index = static_cast<int>(order[p]);
                ASSERT_EQ(set.GetSortedRow(static_cast<int>(p)), index) << "op " << op << " line " << p;
                ASSERT_EQ(set.GetSortedPosition(index), static_cast<int>(p));
            }
            bool anyChanged = false;
            for (size_t i = 0; i < rows.size(); ++i) {
                const CTRow* row = set.GetRow(static_cast<int>(i));
                ASSERT_EQ(row->GetKey(), rows[i].key);
                ASSERT_EQ(set.GetKeyText(static_cast<int>(i)), rows[i].key);
                ASSERT_EQ(set.FindRowIndex(rows[i].key), static_cast<int>(i));
                // An integer cell set to 0 reads back as empty text.
                ASSERT_EQ(row->GetText(0), std::to_string(rows[i].value) == "0" ? "" : std::to_string(rows[i].value));
                ASSERT_EQ(row->IsChanged(), rows[i].changed) << "op " << op << " row " << i;
                anyChanged = anyChanged || rows[i].changed;
            }
            // The header has a changed flag of its own; with it cleared, IsChanged must answer
            // from the rows alone.
            set.GetHeader().SetChanged(false);
            ASSERT_EQ(set.IsChanged(), anyChanged);
        }
    }
}

TEST(RowSetModel, MixedAddUpdateDeleteAscending) { RunMixedSequence(true, 7); }
TEST(RowSetModel, MixedAddUpdateDeleteDescending) { RunMixedSequence(false, 11); }

TEST(RowSetModel, TheRowsLockIsReentrant)
{
    CTRowSet set;
    std::lock_guard outer(set.GetRowsLock());
    // With a lock that is not reentrant this second guard on the same thread would never return.
    // AddRow must also work while the caller holds the lock.
    std::lock_guard inner(set.GetRowsLock());
    set.AddRow("a");
    EXPECT_EQ(set.GetCount(), 1);
}

}  // namespace

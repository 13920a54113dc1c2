// The grid's selection is held by the keys of its rows and the names of its
// columns: a selected column or block follows its rows through sorts and
// notices, a row that leaves takes its cells along and no row that comes
// onto its line is selected by that; a notice costs the lines in view, not
// the rows selected. Ctrl+C copies the selected rows as a spreadsheet takes
// them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/testing/FakeGridSource.h"

namespace kestra::ui::selection {
namespace {

using testing::FakeGridSource;
using Lines = std::vector<std::vector<std::string>>;

std::vector<GridColumnInfo> KeyedColumns()
{
    return {{"SECCODE", W("Код"), 0, false, 0}, {"PRICE", W("Цена"), 4, false, 0}, {"NAME", W("Бумага"), 0, false, 0}};
}

std::vector<std::string> Row(const std::string& key) { return {key, key + "-price", W("Бумага ") + key}; }

Lines Keys(const std::vector<std::string>& keys)
{
    Lines rows;
    for (const std::string& key : keys)
        rows.push_back(Row(key));
    return rows;
}

// A source that counts how often a row is looked up by its key.
class CountingSource : public FakeGridSource {
public:
    using FakeGridSource::FakeGridSource;
    int RowOfKey(const std::string& key) const override
    {
        ++lookups;
        return FakeGridSource::RowOfKey(key);
    }
    mutable std::atomic<long> lookups{0};
};

struct Grid {
    explicit Grid(Lines rows) : source(KeyedColumns(), std::move(rows))
    {
        source.keyColumn = 0;
        view.SetGridModel(&model);
        view.resize(500, 300);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    int LineOf(const std::string& key)
    {
        int line = -1;
        source.Mutate([&](Lines& rows) {
            for (std::size_t r = 0; r < rows.size() && line < 0; ++r)
                if (rows[r][0] == key) line = static_cast<int>(r);
        });
        return line;
    }
    void Click(const std::string& key, int column, Qt::KeyboardModifiers keys = {})
    {
        const int line = LineOf(key);
        ASSERT_GE(line, 0) << key;
        view.scrollTo(model.index(line, column));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, keys, view.visualRect(model.index(line, column)).center());
    }
    void ClickHeading(int column)
    {
        QHeaderView* header = view.horizontalHeader();
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2));
    }
    // The selected cells the grid shows, by the key of their row.
    std::set<std::pair<std::string, int>> ShownSelected()
    {
        std::set<std::pair<std::string, int>> out;
        for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
            out.emplace(model.Cell(index.row(), 0).text, index.column());
        return out;
    }
    std::string Copied()
    {
        QGuiApplication::clipboard()->setText(QStringLiteral("<nothing>"));
        QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
        return cp1251::FromUtf8(QGuiApplication::clipboard()->text().toStdString());
    }

    CountingSource source;
    GridModel model{source};
    GridView view;
};

using Cells = std::set<std::pair<std::string, int>>;

// A block of a column (B to D) through a sort and notices: the cells stay
// on their rows; the row that leaves takes its cell along, and neither the
// row that takes its line nor a row new to the table is selected.
TEST(GridSelectionByKey, ABlockOfAColumnFollowsItsRowsAndARowThatLeftTakesItsCellAlong)
{
    Grid g(Keys({"A", "B", "C", "D", "E", "F"}));
    g.Click("B", 1);
    g.Click("D", 1, Qt::ShiftModifier);
    ASSERT_EQ(g.ShownSelected(), (Cells{{"B", 1}, {"C", 1}, {"D", 1}}));

    g.source.Mutate([](Lines& r) { std::reverse(r.begin(), r.end()); });
    g.model.Refresh();
    EXPECT_EQ(g.ShownSelected(), (Cells{{"B", 1}, {"C", 1}, {"D", 1}})) << "sorted the other way round";
    EXPECT_EQ(g.view.SelectedKeys(), (std::vector<std::string>{"D", "C", "B"}));

    // C leaves; X comes first and Y takes the line C had.
    g.source.Mutate([](Lines& r) { r = Keys({"X", "F", "E", "D", "Y", "B", "A"}); });
    g.model.Refresh();
    EXPECT_EQ(g.ShownSelected(), (Cells{{"B", 1}, {"D", 1}}));
    EXPECT_EQ(g.view.SelectedKeys(), (std::vector<std::string>{"D", "B"}));
}

// A shifted click extends the selection from the row clicked first, wherever
// a sort has put it since, not from the row now on its old line.
TEST(GridSelectionByKey, AShiftedClickAfterASortExtendsFromTheRowFirstClicked)
{
    Grid g(Keys({"A", "B", "C", "D", "E", "F"}));
    g.Click("B", 1);
    g.Click("D", 1, Qt::ShiftModifier);
    g.source.Mutate([](Lines& r) { std::reverse(r.begin(), r.end()); });
    g.model.Refresh();
    g.Click("E", 1, Qt::ShiftModifier);
    EXPECT_EQ(g.ShownSelected(), (Cells{{"E", 1}, {"D", 1}, {"C", 1}, {"B", 1}}));

    // The row first clicked leaves: a shifted click then starts from the focus.
    g.source.Mutate([](Lines& r) { r = Keys({"F", "E", "D", "C", "A"}); });
    g.model.Refresh();
    g.Click("C", 1, Qt::ShiftModifier);
    EXPECT_EQ(g.ShownSelected(), (Cells{{"E", 1}, {"D", 1}, {"C", 1}}));
}

// A click on a heading selects the whole column, held by the keys of its
// rows: after a sort, a row gone and a row added, every row it held shows
// its cell selected, in that column only, and the new row none.
TEST(GridSelectionByKey, AColumnSelectedByItsHeadingFollowsItsRows)
{
    Grid g(Keys({"A", "B", "C", "D", "E", "F"}));
    g.ClickHeading(2);
    ASSERT_EQ(g.ShownSelected(), (Cells{{"A", 2}, {"B", 2}, {"C", 2}, {"D", 2}, {"E", 2}, {"F", 2}}));

    g.source.Mutate([](Lines& r) { r = Keys({"F", "E", "X", "D", "B", "A"}); });
    g.model.Refresh();
    EXPECT_EQ(g.ShownSelected(), (Cells{{"A", 2}, {"B", 2}, {"D", 2}, {"E", 2}, {"F", 2}}));
    EXPECT_EQ(g.view.SelectedKeys(), (std::vector<std::string>{"F", "E", "D", "B", "A"}));
}

// The keys of a long table's rows: "S10000" on.
constexpr int kLongTableRows = 3000;
std::vector<std::string> LongTableKeys()
{
    std::vector<std::string> keys;
    for (int i = 0; i < kLongTableRows; ++i)
        keys.push_back("S" + std::to_string(10000 + i));
    return keys;
}

// A whole column of a long table selected, the table sorted again: a notice
// looks rows up by key for the lines in view at most, not for every row the
// selection holds, and the whole column is still selected afterwards.
TEST(GridSelectionCost, ANoticeLooksUpNoMoreRowsThanTheLinesInView)
{
    Grid g(Keys(LongTableKeys()));
    g.ClickHeading(1);
    QCoreApplication::processEvents();
    const int inView = g.view.viewport()->height() / g.view.rowHeight(0) + 2;

    for (int notice = 0; notice < 3; ++notice) {
        g.source.Mutate([](Lines& r) { std::reverse(r.begin(), r.end()); });
        g.source.lookups = 0;
        g.model.Refresh();
        QCoreApplication::processEvents();
        EXPECT_LE(g.source.lookups.load(), inView) << "notice " << notice;
    }
    EXPECT_EQ(g.view.SelectedKeys().size(), static_cast<std::size_t>(kLongTableRows));
    const std::set<std::pair<std::string, int>> shown = g.ShownSelected();
    ASSERT_FALSE(shown.empty());
    for (const auto& [key, column] : shown)
        EXPECT_EQ(column, 1) << key;
}

// ---- the keys of a block

// A block's keys hold what was put in and not taken out, through growth,
// keys taken out and put back, and a copy changed on its own: checked
// against an ordered set after every step of a long run of both.
TEST(BlockKeys, HoldWhatWasPutInAndNotTakenOutThroughGrowthAndCopies)
{
    KeySet keys;
    std::set<std::string> model;
    unsigned seed = 12345;
    const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int i = 0; i < 20000; ++i) {
        // Short keys and keys too long to be held inside the string.
        const unsigned n = next() % 3000;
        const std::string key = n % 2 ? std::to_string(n) : "SHORDERS-" + std::to_string(n) + "-0000000000";
        if (next() % 3 == 0) {
            keys.erase(key);
            model.erase(key);
        } else {
            keys.insert(key);
            model.insert(key);
        }
        ASSERT_EQ(keys.contains(key), model.contains(key)) << i;
        ASSERT_EQ(keys.size(), model.size()) << i;
    }
    const std::set<std::string> listed(keys.begin(), keys.end());
    EXPECT_EQ(listed, model) << "each key there listed once";
    EXPECT_EQ(std::distance(keys.begin(), keys.end()), static_cast<std::ptrdiff_t>(model.size()));
    std::vector<std::string> asked;
    for (unsigned n = 0; n < 3000; ++n) {
        const std::string key = n % 2 ? std::to_string(n) : "SHORDERS-" + std::to_string(n) + "-0000000000";
        EXPECT_EQ(keys.contains(key), model.contains(key)) << key;
        asked.push_back(key);
    }
    EXPECT_FALSE(keys.contains("")) << "a key never put in";
    // Asked all at once, the keys there, gone and never put in, in a
    // shuffled order and repeated: the same answers as one by one.
    for (std::size_t i = asked.size(); i > 1; --i)
        std::swap(asked[i - 1], asked[next() % i]);
    asked.push_back(asked.front());
    asked.push_back("");
    std::vector<const std::string*> each;
    for (const std::string& key : asked)
        each.push_back(&key);
    std::vector<char> held;
    keys.ContainsEach(each, held);
    ASSERT_EQ(held.size(), asked.size());
    for (std::size_t i = 0; i < asked.size(); ++i)
        EXPECT_EQ(held[i] != 0, model.contains(asked[i])) << asked[i];
    held.clear();
    KeySet().ContainsEach(each, held);
    EXPECT_EQ(std::count(held.begin(), held.end(), 1), 0) << "an empty block holds none";

    KeySet copy = keys;
    const std::string some = *model.begin();
    copy.erase(some);
    copy.insert("new");
    EXPECT_TRUE(keys.contains(some)) << "the copy changed alone";
    EXPECT_FALSE(keys.contains("new"));
    EXPECT_EQ(keys.size(), model.size());
    EXPECT_EQ(copy.size(), model.size());
}

// ---- reading the selected rows

// What a selection's steps leave selected, read from its blocks row by row
// (ForEachKey, Reader) as the cells say it (Contains): for selecting,
// deselecting and toggling steps over blocks of rows and columns, columns
// the grid no longer shows among them.
struct Steps {
    const char* what;
    std::vector<std::tuple<GridSelection::Op, std::vector<std::string>, std::vector<std::string>>> steps;
    std::set<std::string> selected;  // the rows with a cell selected in the columns A and B
};

void PrintTo(const Steps& c, std::ostream* out) { *out << c.what; }

class ReadingTheSelection : public ::testing::TestWithParam<Steps> {};

TEST_P(ReadingTheSelection, GivesEachRowWithASelectedCellOnce)
{
    GridSelection selection;
    for (const auto& [op, keys, columns] : GetParam().steps) {
        GridSelection::Step step;
        step.op = op;
        GridSelection::Block block;
        for (const std::string& key : keys)
            block.keys.insert(key);
        block.columns = columns;
        step.blocks.push_back(std::move(block));
        selection.Apply(std::move(step), false, false);
    }
    const std::vector<std::string> shown{"A", "B"};
    std::vector<std::string> given;
    selection.ForEachKey(shown, [&](const std::string& key) {
        given.push_back(key);
        return true;
    });
    std::sort(given.begin(), given.end());
    EXPECT_EQ(given, std::vector<std::string>(GetParam().selected.begin(), GetParam().selected.end())) << "each once";
    const GridSelection::Reader reader(selection, shown);
    const std::vector<std::string> rows{"r1", "r2", "r3", "r4"};
    std::vector<const std::string*> asked;
    for (const std::string& key : rows) {
        EXPECT_EQ(reader.Holds(key, -1), GetParam().selected.contains(key)) << key;
        EXPECT_EQ(selection.RowHas(key, -1, shown), GetParam().selected.contains(key)) << key;
        asked.push_back(&key);
    }
    std::set<std::string> held;
    reader.HoldsEach(asked, [&](std::size_t i) { EXPECT_TRUE(held.insert(rows[i]).second) << rows[i]; });
    EXPECT_EQ(held, GetParam().selected) << "asked all at once";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingTheSelection,
    ::testing::Values(
        Steps{"one block", {{GridSelection::Op::Select, {"r1", "r2"}, {"A"}}}, {"r1", "r2"}},
        Steps{"two blocks overlapping",
              {{GridSelection::Op::Select, {"r1", "r2"}, {"A"}}, {GridSelection::Op::Select, {"r2", "r3"}, {"B"}}},
              {"r1", "r2", "r3"}},
        Steps{"a block of a column not shown", {{GridSelection::Op::Select, {"r1", "r2"}, {"C"}}}, {}},
        Steps{"a deselected row",
              {{GridSelection::Op::Select, {"r1", "r2", "r3"}, {"A"}}, {GridSelection::Op::Deselect, {"r2"}, {"A"}}},
              {"r1", "r3"}},
        Steps{"a row deselected in another column keeps its cell",
              {{GridSelection::Op::Select, {"r1", "r2"}, {"A", "B"}}, {GridSelection::Op::Deselect, {"r2"}, {"A"}}},
              {"r1", "r2"}},
        Steps{"toggled twice",
              {{GridSelection::Op::Select, {"r1"}, {"A"}},
               {GridSelection::Op::Toggle, {"r1", "r2"}, {"A"}},
               {GridSelection::Op::Toggle, {"r1"}, {"A"}}},
              {"r1", "r2"}},
        Steps{"selected again after a deselection",
              {{GridSelection::Op::Select, {"r1", "r2"}, {"A"}},
               {GridSelection::Op::Deselect, {"r1", "r2"}, {"A", "B"}},
               {GridSelection::Op::Select, {"r2", "r4"}, {"B"}}},
              {"r2", "r4"}}),
    [](const auto& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// A whole column of a long table selected: whether exactly one cell is
// selected, and the first rows of it in line order, are read from the rows
// they need, not from every row the selection holds.
TEST(GridSelectionCost, OneCellSelectedAndTheFirstRowsReadNoFurtherThanTheyNeed)
{
    Grid g(Keys(LongTableKeys()));
    g.ClickHeading(1);
    QCoreApplication::processEvents();
    g.source.lookups = 0;
    EXPECT_FALSE(g.view.OneCellSelected());
    EXPECT_LE(g.source.lookups.load(), 2);
    g.source.lookups = 0;
    const auto first = g.view.SelectedRows(2);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].second, "S10000");
    EXPECT_EQ(first[1].second, "S10001");
    EXPECT_EQ(g.source.lookups.load(), 0) << "read down the lines, no row looked up by its key";
}

// ---- Ctrl+C

struct Copy {
    const char* what;
    void (*choose)(Grid&);
    std::string copied;  // Windows-1251
};

void PrintTo(const Copy& c, std::ostream* out) { *out << c.what; }

std::string Line(const std::string& key) { return key + "\t" + key + "-price\t" + W("Бумага ") + key; }

class CopySelection : public ::testing::TestWithParam<Copy> {};

TEST_P(CopySelection, CtrlCCopiesTheSelectedRowsTabSeparatedOrTheFocusCellAlone)
{
    Grid g(Keys({"A", "B", "C", "D", "E"}));
    GetParam().choose(g);
    EXPECT_EQ(g.Copied(), GetParam().copied);
}

INSTANTIATE_TEST_SUITE_P(Choices, CopySelection,
                         ::testing::Values(Copy{"one cell clicked", [](Grid& g) { g.Click("C", 2); }, W("Бумага C")},
                                           Copy{"the focus cell with nothing selected",
                                                [](Grid& g) {
                                                    g.Click("B", 1);
                                                    g.view.selectionModel()->clearSelection();
                                                    ASSERT_TRUE(g.view.currentIndex().isValid());
                                                },
                                                "B-price"},
                                           Copy{"rows B to D by a click and a shifted click",
                                                [](Grid& g) {
                                                    g.Click("B", 0);
                                                    g.Click("D", 0, Qt::ShiftModifier);
                                                },
                                                Line("B") + "\r\n" + Line("C") + "\r\n" + Line("D")},
                                           Copy{"two cells of two rows by a Ctrl click",
                                                [](Grid& g) {
                                                    g.Click("E", 1);
                                                    g.Click("A", 2, Qt::ControlModifier);
                                                },
                                                Line("A") + "\r\n" + Line("E")},
                                           // A click on its first cell, a shifted click on its last.
                                           Copy{"a whole row",
                                                [](Grid& g) {
                                                    g.Click("D", 0);
                                                    g.Click("D", 2, Qt::ShiftModifier);
                                                },
                                                Line("D")},
                                           Copy{"a column by its heading", [](Grid& g) { g.ClickHeading(1); },
                                                Line("A") + "\r\n" + Line("B") + "\r\n" + Line("C") + "\r\n" +
                                                    Line("D") + "\r\n" + Line("E")},
                                           Copy{"the selected rows in the order the table has them now",
                                                [](Grid& g) {
                                                    g.Click("B", 0);
                                                    g.Click("D", 0, Qt::ControlModifier);
                                                    g.source.Mutate([](Lines& r) { std::reverse(r.begin(), r.end()); });
                                                    g.model.Refresh();
                                                },
                                                Line("D") + "\r\n" + Line("B")}),
                         [](const auto& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

}  // namespace
}  // namespace kestra::ui::selection

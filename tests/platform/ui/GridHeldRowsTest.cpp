// The grid's focus cell and selection stay on the rows the user chose while
// the table moves them: a row inserted above, a sort, rows added at the end
// and removed, the whole table reloaded in another order with new columns.
// A row that leaves takes its focus or selection with it; nothing lands on
// the row that took its line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/testing/FakeGridSource.h"

namespace kestra::ui::heldrows {
namespace {

using testing::FakeGridSource;
using Lines = std::vector<std::vector<std::string>>;

std::vector<GridColumnInfo> KeyedColumns(int n = 3)
{
    std::vector<GridColumnInfo> columns;
    for (int c = 0; c < n; ++c)
        columns.push_back({"C" + std::to_string(c), "C" + std::to_string(c), 0, false, 0});
    return columns;
}

// A row of the table: its key in the first column.
std::vector<std::string> Row(const std::string& key) { return {key, key + "-price", key + "-lots"}; }

Lines Keys(const std::vector<std::string>& keys)
{
    Lines rows;
    for (const std::string& key : keys)
        rows.push_back(Row(key));
    return rows;
}

// A grid on the screen over a table whose rows are named by their first
// column, the user's clicks put on it as a mouse gives them.
struct HeldGrid {
    explicit HeldGrid(bool keyed = true)
    {
        source.keyColumn = keyed ? 0 : -1;
        view.SetGridModel(&model);
        view.resize(500, 400);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // The line the table has the key's row on now.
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
        QTest::mouseClick(view.viewport(), Qt::LeftButton, keys, view.visualRect(model.index(line, column)).center());
    }
    // The key of the row the focus cell is on, as the grid shows it.
    std::string FocusRow()
    {
        const QModelIndex current = view.currentIndex();
        return current.isValid() ? model.Cell(current.row(), 0).text : "<none>";
    }
    int FocusColumn() { return view.currentIndex().column(); }
    // The keys of the rows with selected cells, with their selected columns.
    std::set<std::pair<std::string, int>> Selected()
    {
        std::set<std::pair<std::string, int>> out;
        for (const QModelIndex& index : view.selectionModel()->selectedIndexes())
            out.emplace(model.Cell(index.row(), 0).text, index.column());
        return out;
    }

    FakeGridSource source{KeyedColumns(), Keys({"A", "B", "C", "D", "E", "F"})};
    GridModel model{source};
    GridView view;
};

struct Change {
    const char* what;
    std::function<void(FakeGridSource&)> change;
    // Where the focus (on "D", column 2) and the selection ("B" and "D")
    // are after the table's notice: "<none>" when the focus row left.
    std::string focus;
    std::set<std::pair<std::string, int>> selected;
};

void PrintTo(const Change& change, std::ostream* out) { *out << change.what; }

class HeldRows : public ::testing::TestWithParam<Change> {};

TEST_P(HeldRows, TheFocusAndTheSelectionStayOnTheRowsTheUserChose)
{
    HeldGrid g;
    g.Click("B", 1);
    g.Click("D", 2, Qt::ControlModifier);
    ASSERT_EQ(g.FocusRow(), "D");
    ASSERT_EQ(g.Selected(), (std::set<std::pair<std::string, int>>{{"B", 1}, {"D", 2}}));

    GetParam().change(g.source);
    g.model.Refresh();

    EXPECT_EQ(g.FocusRow(), GetParam().focus);
    if (GetParam().focus != "<none>") {
        EXPECT_EQ(g.FocusColumn(), 2);
        EXPECT_EQ(g.view.CurrentKey(), GetParam().focus) << "commands find the focus row by this key";
    } else {
        EXPECT_EQ(g.view.CurrentKey(), "") << "no row is focused";
    }
    EXPECT_EQ(g.Selected(), GetParam().selected);
    std::vector<std::string> keys;
    for (const auto& [key, column] : GetParam().selected)
        keys.push_back(key);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::vector<std::string> selectedKeys = g.view.SelectedKeys();
    std::sort(selectedKeys.begin(), selectedKeys.end());
    EXPECT_EQ(selectedKeys, keys);

    // The next change moves them again from where they are now.
    g.source.Mutate([](Lines& rows) { rows.insert(rows.begin(), Row("Y")); });
    g.model.Refresh();
    EXPECT_EQ(g.FocusRow(), GetParam().focus);
    EXPECT_EQ(g.Selected(), GetParam().selected);
}

const std::set<std::pair<std::string, int>> kBoth{{"B", 1}, {"D", 2}};

INSTANTIATE_TEST_SUITE_P(
    Changes, HeldRows,
    ::testing::Values(
        Change{"a row inserted above both",
               [](FakeGridSource& s) { s.Mutate([](Lines& r) { r.insert(r.begin(), Row("X")); }); }, "D", kBoth},
        Change{"a row inserted between them",
               [](FakeGridSource& s) { s.Mutate([](Lines& r) { r.insert(r.begin() + 2, Row("X")); }); }, "D", kBoth},
        Change{"sorted the other way round",
               [](FakeGridSource& s) { s.Mutate([](Lines& r) { std::reverse(r.begin(), r.end()); }); }, "D", kBoth},
        Change{"rows added at the end and one first",
               [](FakeGridSource& s) {
                   s.Mutate([](Lines& r) {
                       r.push_back(Row("X"));
                       r.push_back(Row("Z"));
                       r.insert(r.begin(), Row("W"));
                   });
               },
               "D", kBoth},
        Change{"rows above removed and the table shorter",
               [](FakeGridSource& s) { s.Mutate([](Lines& r) {
                                           r = Keys({"B", "D"});
                                       }); }, "D", kBoth},
        Change{"the focus row removed",
               [](FakeGridSource& s) { s.Mutate([](Lines& r) { r.erase(r.begin() + 3); }); },
               "<none>",
               {{"B", 1}}},
        Change{"the focus row removed from the end of a shorter table",
               [](FakeGridSource& s) { s.Mutate([](Lines& r) {
                                           r = Keys({"E", "F", "A", "B"});
                                       }); },
               "<none>",
               {{"B", 1}}},
        Change{"every row removed", [](FakeGridSource& s) { s.Mutate([](Lines& r) { r.clear(); }); }, "<none>", {}},
        Change{"reloaded in another order",
               [](FakeGridSource& s) { s.Mutate([](Lines& r) {
                                           r = Keys({"F", "X", "E", "D", "C", "B", "A"});
                                       }); },
               "D", kBoth}),
    [](const ::testing::TestParamInfo<Change>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

// A reload that brings other columns resets the model: the focus and the
// selection come back on their rows, in the columns they had.
TEST(HeldRowsReset, AReloadWithMoreColumnsKeepsTheFocusAndTheSelectionOnTheirRows)
{
    FakeGridSource source(KeyedColumns(4), Keys({"A", "B", "C", "D"}));
    source.keyColumn = 0;
    GridModel model(source);
    GridView view;
    view.SetGridModel(&model);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.selectionModel()->setCurrentIndex(model.index(2, 3), QItemSelectionModel::ClearAndSelect);
    ASSERT_EQ(view.CurrentKey(), "C");

    // Two rows above it, and another column.
    source.Mutate([](Lines& r) { r = Keys({"X", "Y", "A", "B", "C", "D"}); });
    source.SetColumns(KeyedColumns(5));
    model.Refresh();
    ASSERT_EQ(model.columnCount(), 5);
    EXPECT_EQ(view.currentIndex().row(), 4);
    EXPECT_EQ(view.currentIndex().column(), 3);
    EXPECT_EQ(view.CurrentKey(), "C");
    EXPECT_EQ(view.selectionModel()->selectedIndexes().size(), 1);
    EXPECT_EQ(view.selectionModel()->selectedIndexes().front().row(), 4);
}

// The program puts the focus on a row by the key it found it by (the level
// an order moved to, a row a search found): it lands on that row, held by
// that key, though the table changed since the grid last took it; a row no
// line of the grid shows yet gets nothing until the grid has taken it.
TEST(HeldRowsByKey, AFocusPutOnARowByItsKeyIsOnThatRow)
{
    HeldGrid g;
    g.Click("B", 1);
    g.source.Mutate([](Lines& r) { r.insert(r.begin(), Row("X")); });
    ASSERT_TRUE(g.view.SetCurrentKey("D", 2));
    EXPECT_EQ(g.view.CurrentKey(), "D");
    g.model.Refresh();
    EXPECT_EQ(g.FocusRow(), "D");
    EXPECT_EQ(g.FocusColumn(), 2);
    EXPECT_EQ(g.Selected(), (std::set<std::pair<std::string, int>>{{"D", 2}}));
    EXPECT_EQ(g.view.CurrentKey(), "D");

    EXPECT_FALSE(g.view.SetCurrentKey("Q", 0)) << "no row has the key";
    g.source.Mutate([](Lines& r) { r.push_back(Row("Z")); });
    EXPECT_FALSE(g.view.SetCurrentKey("Z", 0)) << "the grid has yet to take the row";
    EXPECT_EQ(g.view.CurrentKey(), "D");
    g.model.Refresh();
    ASSERT_TRUE(g.view.SetCurrentKey("Z", 0));
    EXPECT_EQ(g.FocusRow(), "Z");
}

// A row the user chose that a row added above has pushed past the lines the
// grid has taken so far is still the one selected: a command that wants one
// selected cell (F2, F4 on an order) acts on it before the grid takes the row.
TEST(HeldRowsByKey, ARowPushedPastTheGridsLinesStaysSelected)
{
    HeldGrid g;
    g.Click("F", 1);
    ASSERT_EQ(g.model.CountSelectedCells(2, nullptr), 1);
    g.source.Mutate([](Lines& r) { r.insert(r.begin(), Row("X")); });
    EXPECT_EQ(g.model.CountSelectedCells(2, nullptr), 1) << "before the grid takes the new row";
    const auto rows = g.view.SelectedRows(2);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].second, "F");
    EXPECT_EQ(rows[0].first, 6) << "the line the table has it on now";
    g.model.Refresh();
    EXPECT_EQ(g.model.CountSelectedCells(2, nullptr), 1);
    EXPECT_EQ(g.Selected(), (std::set<std::pair<std::string, int>>{{"F", 1}}));
}

// A table that names its rows by no key keeps the focus on its line, as
// before: there is nothing to find a row by.
TEST(HeldRowsUnkeyed, RowsWithoutKeysKeepTheFocusOnItsLineAndNameNoRow)
{
    HeldGrid g(false);
    g.Click("C", 1);
    g.source.Mutate([](Lines& r) { r.insert(r.begin(), Row("X")); });
    g.model.Refresh();
    EXPECT_EQ(g.view.currentIndex().row(), 2);
    EXPECT_EQ(g.view.CurrentKey(), "") << "no key: a command finds no row by it";
}

// ---- the grid takes the keyboard again

// A window with a box beside the grid, so that the keyboard can leave the
// grid and come back for any reason a trader's hands give it.
struct FocusGrid {
    explicit FocusGrid(bool keyed = true)
    {
        source.keyColumn = keyed ? 0 : -1;
        view = new GridView(&window);
        edit = new QLineEdit(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(edit);
        layout->addWidget(view);
        view->SetGridModel(&model);
        window.resize(500, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void Click(int line, int column)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(model.index(line, column)).center());
    }
    // The keyboard goes to the box, then back to the grid.
    void Leave() { edit->setFocus(Qt::TabFocusReason); }
    void ComeBack(Qt::FocusReason reason) { view->setFocus(reason); }

    FakeGridSource source{KeyedColumns(), Keys({"A", "B", "C", "D", "E", "F"})};
    GridModel model{source};
    QWidget window;
    QLineEdit* edit = nullptr;
    GridView* view = nullptr;
};

struct FocusBack {
    const char* what;
    Qt::FocusReason reason;
};

void PrintTo(const FocusBack& c, std::ostream* out) { *out << c.what; }

class HeldRowsFocusIn : public ::testing::TestWithParam<FocusBack> {};

// The focus row left; the grid then takes the keyboard back (a box closed
// over it, the trader switched windows and back, Tab): no row becomes
// focused by that, so no command acts on one the trader never chose.
TEST_P(HeldRowsFocusIn, AGridWhoseFocusRowLeftTakesTheKeyboardWithNoRowFocused)
{
    FocusGrid g;
    g.Click(3, 2);
    ASSERT_EQ(g.view->CurrentKey(), "D");
    ASSERT_EQ(QApplication::focusWidget(), g.view);
    g.source.Mutate([](Lines& r) { r.erase(r.begin() + 3); });
    g.model.Refresh();
    ASSERT_FALSE(g.view->currentIndex().isValid());
    g.Leave();
    ASSERT_EQ(QApplication::focusWidget(), g.edit);

    g.ComeBack(GetParam().reason);
    ASSERT_EQ(QApplication::focusWidget(), g.view);
    EXPECT_FALSE(g.view->currentIndex().isValid()) << "line " << g.view->currentIndex().row();
    EXPECT_EQ(g.view->CurrentKey(), "");
    EXPECT_TRUE(g.view->selectionModel()->selectedIndexes().isEmpty());
}

// A grid the trader has not clicked yet takes the keyboard with no row
// focused either.
TEST_P(HeldRowsFocusIn, AGridNoRowWasChosenInTakesTheKeyboardWithNoRowFocused)
{
    FocusGrid g;
    g.Leave();
    g.ComeBack(GetParam().reason);
    ASSERT_EQ(QApplication::focusWidget(), g.view);
    EXPECT_FALSE(g.view->currentIndex().isValid()) << "line " << g.view->currentIndex().row();
    EXPECT_EQ(g.view->CurrentKey(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, HeldRowsFocusIn,
    ::testing::Values(FocusBack{"Tab", Qt::TabFocusReason}, FocusBack{"Backtab", Qt::BacktabFocusReason},
                      FocusBack{"ActiveWindow", Qt::ActiveWindowFocusReason}, FocusBack{"Popup", Qt::PopupFocusReason},
                      FocusBack{"Shortcut", Qt::ShortcutFocusReason}, FocusBack{"Other", Qt::OtherFocusReason},
                      FocusBack{"Mouse", Qt::MouseFocusReason}),
    [](const auto& info) { return std::string(info.param.what); });

// A reload with other columns that leaves the focus row out: the grid takes
// the keyboard back with no row focused.
TEST(HeldRowsFocusInAfterReset, AReloadThatLeftTheFocusRowOutLeavesNoRowFocused)
{
    FocusGrid g;
    g.Click(2, 1);
    ASSERT_EQ(g.view->CurrentKey(), "C");
    g.source.Mutate([](Lines& r) { r = Keys({"X", "A", "B", "D"}); });
    g.source.SetColumns(KeyedColumns(4));
    g.model.Refresh();
    ASSERT_EQ(g.model.columnCount(), 4);
    EXPECT_FALSE(g.view->currentIndex().isValid());
    g.Leave();
    g.ComeBack(Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(g.view->currentIndex().isValid()) << "line " << g.view->currentIndex().row();
}

// A table that names its rows by no key keeps the focus on its line; when
// that line goes (the table is shorter now) the focus goes with it, not to
// the line before.
TEST(HeldRowsUnkeyed, TheFocusLineGoneLeavesNoLineFocused)
{
    FocusGrid g(false);
    g.Click(5, 1);
    ASSERT_EQ(g.view->currentIndex().row(), 5);
    g.source.Mutate([](Lines& r) { r.pop_back(); });
    g.model.Refresh();
    EXPECT_FALSE(g.view->currentIndex().isValid()) << "line " << g.view->currentIndex().row();
    g.Leave();
    g.ComeBack(Qt::ActiveWindowFocusReason);
    EXPECT_FALSE(g.view->currentIndex().isValid()) << "line " << g.view->currentIndex().row();
}

// Letters typed into the grid choose no row: it has no search as you type.
TEST(HeldRowsTyped, TypedTextLeavesTheFocusWhereItIs)
{
    FocusGrid g;
    g.ComeBack(Qt::OtherFocusReason);
    QTest::keyClicks(g.view, "C");
    EXPECT_FALSE(g.view->currentIndex().isValid()) << "line " << g.view->currentIndex().row();
    g.Click(1, 0);
    QTest::keyClicks(g.view, "E");
    EXPECT_EQ(g.view->CurrentKey(), "B");
    EXPECT_EQ(g.view->SelectedKeys(), std::vector<std::string>{"B"});
}

// ---- a click lands on the row the grid painted there

// The table changed after the grid painted it and before the grid took the
// change (its notice is on the way): a click on a line holds the row the
// trader saw there, not the one the table has on that line by now.
TEST(HeldRowsPainted, AClickHoldsTheRowPaintedOnTheLine)
{
    struct Case {
        const char* what;
        Qt::KeyboardModifiers keys;
    } cases[] = {{"a click", {}}, {"a Ctrl click", Qt::ControlModifier}};
    for (const Case& c : cases) {
        HeldGrid g;
        g.view.viewport()->repaint();
        g.source.Mutate([](Lines& r) { r.insert(r.begin(), Row("X")); });
        QTest::mouseClick(g.view.viewport(), Qt::LeftButton, c.keys, g.view.visualRect(g.model.index(1, 1)).center());
        EXPECT_EQ(g.view.CurrentKey(), "B") << c.what;
        EXPECT_EQ(g.view.SelectedKeys(), std::vector<std::string>{"B"}) << c.what;
        g.model.Refresh();
        EXPECT_EQ(g.FocusRow(), "B") << c.what;
        EXPECT_EQ(g.view.currentIndex().row(), 2) << c.what;
    }
}

}  // namespace
}  // namespace kestra::ui::heldrows

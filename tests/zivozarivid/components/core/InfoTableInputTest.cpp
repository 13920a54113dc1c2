// The table's answers to the wheel, the mouse and the keys, and the text of
// its clipboard export.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Cp1251.h"
#include "tests/common/TestSupport.h"
#include "tests/zivozarivid/components/core/CellTestSupport.h"
#include "tests/zivozarivid/components/core/RecordingExcel.h"
#include "zivozarivid/components/core/InfoTableModel.h"

namespace kestra::components {
namespace {

class InputTable final : public TInfoTableModel {
public:
    int ControlWidth() const override { return 300; }
    int ControlHeight() const override { return 200; }
    void DrawRaster() override {}
    void ShowError(const std::string& text) override { errors.push_back(text); }
    std::vector<std::string> errors;
    int SystemScrollBarWidth() const override { return 16; }
    void ApplyScrollBar(bool, int, int, int) override {}
    ITextPainter& GetTextPainter() override { return text; }
    void FocusTable() override { ++focused; }
    void LOG(const std::string& line) override { log.push_back(line); }
    std::vector<std::string> log;
    void SetControlCursor(int c) override { cursor = c; }
    void SetClipboardText(const std::string& t) override { clipboard = t; }
    // The window's timer: the test runs its ticks.
    void StartAutoScrollTimer(int periodMs) override { timerPeriod = periodMs; }
    void StopAutoScrollTimer() override { timerPeriod = 0; }
    int timerPeriod = 0;
    int focused = 0;
    int cursor = 0;
    std::string clipboard = "(none)";
    test::BlockTextPainter text;
};

class Input : public ::testing::Test {
protected:
    void Make(int rows, std::initializer_list<const char*> titles = {"A", "B", "C", "D"})
    {
        t.EndFillIndexes();
        for (const char* title : titles) {
            TCol* c = t.AddColumn();
            c->SetWidth(50);
            c->SetTitle(title);
        }
        t.SetRowsCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < t.GetColsCount(); ++c)
                t.GetCells(c, r).Text = std::to_string(r).insert(0, 1, static_cast<char>('a' + c));
        t.RePaint();
    }
    void Key(int key, int shift = 0) { t.KeyDown(key, shift); }
    int RowY(int r) const { return 17 + r * 20 + 10; }
    std::string Titles()
    {
        std::string s;
        for (int i = 0; i < t.GetColsCount(); ++i)
            s += t.GetCols(i)->Title;
        return s;
    }
    InputTable t;
};

TEST_F(Input, WheelMovesThreeRowsANotch)
{
    Make(100);
    t.SetVerticalPos(80, 100);
    struct Row {
        int delta;
        int pos;
    };
    const Row rows[] = {{120, 40}, {30, 40}, {-120, 100}, {-240, 220}, {1200, 0}};
    for (const Row& r : rows) {
        EXPECT_TRUE(t.DoMouseWheel(0, r.delta));
        EXPECT_EQ(t.VerticalPos(), r.pos) << r.delta;
    }
}

TEST_F(Input, ClickMovesTheCursorAndLeavesNoSelection)
{
    Make(5);
    t.MouseDown(TInfoTableModel::mbLeft, 0, 20, RowY(2));
    EXPECT_EQ(t.GetItemIndex(), 2);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{2, 2}));
    EXPECT_EQ(t.focused, 1);
    t.MouseUp(TInfoTableModel::mbLeft, 0, 20, RowY(2));
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{-1, -1}));
    // A drag with the button held selects the rows between.
    t.MouseDown(TInfoTableModel::mbLeft, 0, 20, RowY(1));
    t.MouseMove(TInfoTableModel::ssLeft, 22, RowY(3));
    t.MouseUp(TInfoTableModel::mbLeft, 0, 22, RowY(3));
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{1, 3}));
    EXPECT_EQ(t.GetItemIndex(), 3);
    // Cell events carry the column and the row.
    std::vector<int> down;
    t.OnCellDown = [&](TInfoTableModel*, int, int column, int row) { down = {column, row}; };
    t.MouseDown(TInfoTableModel::mbLeft, 0, 120, RowY(4));
    EXPECT_EQ(down, (std::vector<int>{2, 4}));
}

// The table's trace lines: the mouse handlers, and why it takes the focus.
TEST_F(Input, TraceLinesOfTheMouseTheFocusAndTheScrollBars)
{
    Make(30);
    t.log.clear();
    t.MouseDown(TInfoTableModel::mbLeft, 0, 20, RowY(2));
    t.MouseUp(TInfoTableModel::mbLeft, 0, 20, RowY(2));
    t.Click();
    t.DblClick();
    t.MouseUp(TInfoTableModel::mbLeft, 0, 20, RowY(2));
    // Paging and line steps focus the table; absolute positions do not.
    t.WMVScroll(3, NoValue);
    t.WMHScroll(1, NoValue);
    t.WMVScroll(80, 40);
    // A dragged thumb focuses on its first step only.
    t.WMVScroll(5, 20);
    EXPECT_TRUE(t.GetScrollingState());
    t.WMVScroll(5, 30);
    t.WMVScroll(4, NoValue);
    EXPECT_FALSE(t.GetScrollingState());
    const std::vector<std::string> expected = {
        "MouseDown",
        "SetFocus",
        "MouseUp",
        "OnClick",
        "OnDblClick",
        "MouseUp",
        "VerticalScrolling...  SetFocus()",
        "HorizontalScrolling...  SetFocus()",
        "VerticalScrolling...  SetFocus()",
    };
    EXPECT_EQ(t.log, expected);
    EXPECT_EQ(t.focused, 4);

    // To the bottom: focused. Rows added while following the bottom scroll
    // there again without taking the focus.
    t.log.clear();
    t.WMVScroll(7, NoValue);
    EXPECT_EQ(t.log, (std::vector<std::string>{"VerticalScrolling...  SetFocus()"}));
    t.log.clear();
    const int bottom = t.VerticalPos();
    t.SetRowsCount(31);
    EXPECT_EQ(t.VerticalPos(), bottom + 20);
    EXPECT_TRUE(t.log.empty());
}

// The host hears of mouse moves that no drag takes, with the client point.
TEST_F(Input, MouseMovesReachTheHostOutsideDrags)
{
    Make(5);
    std::vector<std::pair<int, int>> moves;
    t.OnMouseMove = [&](TInfoTableModel* sender, int shift, int x, int y) {
        EXPECT_EQ(sender, &t);
        EXPECT_EQ(shift, TInfoTableModel::ssShift);
        moves.emplace_back(x, y);
    };
    t.MouseMove(TInfoTableModel::ssShift, 30, RowY(1));
    // A press on a title holds a column drag: the moves are the drag's.
    t.MouseDown(TInfoTableModel::mbLeft, 0, 20, 5);
    t.MouseMove(TInfoTableModel::ssShift | TInfoTableModel::ssLeft, 21, 5);
    t.MouseUp(TInfoTableModel::mbLeft, 0, 21, 5);
    t.MouseMove(TInfoTableModel::ssShift, 60, RowY(2));
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{30, RowY(1)}, {60, RowY(2)}}));
}

TEST_F(Input, ShiftArrowsSelectAndShrink)
{
    Make(10);
    t.SetItemIndex(3);
    Key(TInfoTableModel::VK_DOWN, TInfoTableModel::ssShift);
    EXPECT_EQ(t.GetItemIndex(), 4);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{3, 4}));
    Key(TInfoTableModel::VK_UP, TInfoTableModel::ssShift);
    EXPECT_EQ(t.GetItemIndex(), 3);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{3, 3}));
    Key(TInfoTableModel::VK_UP, TInfoTableModel::ssShift);
    Key(TInfoTableModel::VK_UP, TInfoTableModel::ssShift);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{1, 3}));
    Key(TInfoTableModel::VK_DOWN);
    EXPECT_EQ(t.GetItemIndex(), 2);
    EXPECT_FALSE(t.SelectionExtended());
    Key(TInfoTableModel::VK_END, TInfoTableModel::ssShift);
    EXPECT_EQ(t.GetItemIndex(), 9);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{2, 9}));
    Key(TInfoTableModel::VK_HOME, TInfoTableModel::ssShift);
    EXPECT_EQ(t.GetItemIndex(), 0);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{0, 9}));
}

TEST_F(Input, PagingHomeAndEnd)
{
    Make(40, {"A", "B", "C", "D", "E", "F", "G", "H"});
    const int max = 40 * 20 - (200 - 17 - 16);
    Key(TInfoTableModel::VK_NEXT);
    EXPECT_EQ(t.VerticalPos(), 200 - 17 - 16 + 1);
    Key(TInfoTableModel::VK_END, TInfoTableModel::ssCtrl);
    EXPECT_EQ(t.VerticalPos(), max);
    Key(TInfoTableModel::VK_NEXT);  // at the bottom: no change
    EXPECT_EQ(t.VerticalPos(), max);
    EXPECT_EQ(t.HorizontalPos(), 0);
    Key(TInfoTableModel::VK_END);  // alone: the right end
    EXPECT_EQ(t.HorizontalPos(), 400 - (300 - 16));
    Key(TInfoTableModel::VK_HOME);
    EXPECT_EQ(t.HorizontalPos(), 0);
    Key(TInfoTableModel::VK_HOME, TInfoTableModel::ssCtrl);
    EXPECT_EQ(t.VerticalPos(), 0);
    Key(TInfoTableModel::VK_RIGHT);
    EXPECT_EQ(t.HorizontalPos(), 50);
}

TEST_F(Input, SelectAllAndCopy)
{
    Make(5);
    Key('A', TInfoTableModel::ssCtrl);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{0, 4}));
    Key('A', TInfoTableModel::ssCtrl);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{-1, -1}));
    t.SetSelectInfo({2, 4});
    Key('C', TInfoTableModel::ssCtrl);
    EXPECT_EQ(t.clipboard, "a2\tb2\tc2\td2\r\na3\tb3\tc3\td3\r\na4\tb4\tc4\td4");
    Key('C');  // without Ctrl nothing
    t.SetSelectInfo({-1, -1});
    t.SetRowsCount(0);
    t.clipboard = "(none)";
    Key('C', TInfoTableModel::ssCtrl);
    EXPECT_EQ(t.clipboard, "(none)");
}

TEST_F(Input, ClipboardText)
{
    Make(2, {"A", "B"});
    t.GetCells(0, 0).Text = "a";
    t.GetCells(1, 0).Text = "b";
    t.GetCells(0, 1).Text = W("ц");
    t.GetCells(1, 1).Text = "d";
    std::string expected = "a\tb\r\n";
    expected += W("ц");
    expected += "\td";
    EXPECT_EQ(t.GetXLS(0, 0, 2, 2), expected);
    EXPECT_EQ(t.GetXLS(0, 0, 0, 2), "");
    EXPECT_EQ(t.GetXLS(1, 1, 5, 9), "d");
    t.ExportToClipboard(0, 0, 1, 1);
    EXPECT_EQ(t.clipboard, "a");
}

TEST_F(Input, ColumnBorderResizeStopsAtFourPixels)
{
    Make(3);
    std::vector<int> resized;
    t.OnColumnResize = [&](TInfoTableModel*, int column, int width) { resized = {column, width}; };
    t.MouseMove(0, 51, RowY(0));
    EXPECT_TRUE(t.BorderHover());
    EXPECT_EQ(t.cursor, TInfoTableModel::crHSplit);
    t.MouseDown(TInfoTableModel::mbLeft, 0, 51, RowY(0));
    t.MouseMove(TInfoTableModel::ssLeft, 30, RowY(0));
    EXPECT_EQ(t.GetCols(0)->Width, 29);
    t.MouseMove(TInfoTableModel::ssLeft, -40, RowY(0));
    EXPECT_EQ(t.GetCols(0)->Width, 4);
    t.MouseUp(TInfoTableModel::mbLeft, 0, -40, RowY(0));
    EXPECT_EQ(resized, (std::vector<int>{0, 4}));
    EXPECT_EQ(t.GetItemIndex(), -1);  // no row was clicked

    t.GetCols(1)->Sizable = false;
    t.MouseMove(0, 4 + 50, RowY(0));
    EXPECT_FALSE(t.BorderHover());
    EXPECT_EQ(t.cursor, TInfoTableModel::crDefault);
}

TEST_F(Input, ColumnMovedByDraggingItsTitle)
{
    Make(3);
    t.SORT(0);
    std::vector<int> moved;
    t.OnChangeColumnPos = [&](TInfoTableModel*, int from, int to) { moved = {from, to}; };
    t.MouseDown(TInfoTableModel::mbLeft, 0, 10, 5);
    t.MouseMove(TInfoTableModel::ssLeft, 130, 5);
    EXPECT_TRUE(t.ColumnDragging);
    EXPECT_EQ(t.cursor, TInfoTableModel::crDrag);
    t.MouseMove(TInfoTableModel::ssLeft, 131, 5);
    t.MouseUp(TInfoTableModel::mbLeft, 0, 131, 5);
    EXPECT_FALSE(t.ColumnDragging);
    EXPECT_EQ(Titles(), "BCAD");
    EXPECT_EQ(moved, (std::vector<int>{0, 2}));
    EXPECT_EQ(t.GetCells(2, 1).Text, "a1");  // the cells went with their column
    EXPECT_EQ(t.SortList(), (std::vector<int>{2}));
    EXPECT_EQ(t.LastSortedColumn(), 2);
    EXPECT_EQ(t.GetIndexes()[0], 2);
    // The moved column counts as the sorted one: a double click on its title
    // sorts it the other way at once.
    t.ColumnDoubleClick(2);
    EXPECT_FALSE(t.GetCols(2)->StdOrder);
    EXPECT_EQ(t.GetCells(2, 0).Text, "a2");

    // With the first column fixed it does not move.
    t.FixFirstColumn = true;
    t.MouseDown(TInfoTableModel::mbLeft, 0, 10, 5);
    t.MouseMove(TInfoTableModel::ssLeft, 130, 5);
    EXPECT_FALSE(t.ColumnDragging);
    t.MouseUp(TInfoTableModel::mbLeft, 0, 130, 5);
    EXPECT_EQ(Titles(), "BCAD");
}

TEST_F(Input, SwappingAndMovingColumnsDirectly)
{
    Make(2);
    t.SwapColumns(0, 3);
    EXPECT_EQ(Titles(), "DBCA");
    EXPECT_EQ(t.GetCells(0, 0).Text, "d0");
    t.ChangeColumnPos(3, 1);
    EXPECT_EQ(Titles(), "DABC");
    try {
        t.SwapColumns(1, 7);
        FAIL();
    } catch (const EInfoTableExcept& e) {
        std::string expected = W("Перемещение столбца невозможно - НЕДОПУСТИМЫЙ ИНДЕКС !!!");
        expected += "\n Column1 = 1; Column2 = 7; ColsCount = 4;";
        EXPECT_EQ(e.what(), expected);
    }
}

TEST_F(Input, RowDragEventsUnclamped)
{
    Make(3);
    t.GetRows(1)->Movable = true;
    TRow* started = nullptr;
    std::vector<int> during, ended;
    t.OnStartMoveRow = [&](TInfoTableModel*, TRow* row) { started = row; };
    t.OnRowMove = [&](TInfoTableModel*, TRow*, int up, int down) { during = {up, down}; };
    t.OnEndRowEvent = [&](TInfoTableModel*, int from, int up, int down) { ended = {from, up, down}; };
    t.MouseDown(TInfoTableModel::mbLeft, 0, 20, 17 + 20 + 5);
    t.MouseMove(TInfoTableModel::ssLeft, 20, 17 + 20 + 5 + 20);
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->Cell(0).Text, "a1");
    EXPECT_TRUE(t.RowDragging);
    EXPECT_EQ(during, (std::vector<int>{1, 1}));  // the move starts where the button went down
    t.MouseMove(TInfoTableModel::ssLeft, 20, 17 + 20 + 5 + 20);
    EXPECT_EQ(during, (std::vector<int>{2, 2}));
    t.MouseMove(TInfoTableModel::ssLeft, 20, 190);
    EXPECT_EQ(during, (std::vector<int>{-1, -1}));
    t.MouseUp(TInfoTableModel::mbLeft, 0, 20, 190);
    // Floating row at 185: rows 8 and 9 of a three-row table.
    EXPECT_EQ(ended, (std::vector<int>{1, 8, 9}));
    EXPECT_FALSE(t.RowDragging);
    EXPECT_EQ(t.GetCells(0, 1).Text, "a1");  // the application reorders, not the table
}

}  // namespace
}  // namespace kestra::components

namespace kestra::components {
namespace {

TEST_F(Input, WorkbookExportCellByCell)
{
    Make(3, {"A", "B"});
    test::ExcelRecord rec;
    t.ExcelFactory = test::Recording(rec);
    EXPECT_EQ(t.ExportToExcel(0, 0, 2, 0), nullptr);
    EXPECT_EQ(t.errors, (std::vector<std::string>{W("Экспорт в EXCEL некоректен!")}));
    EXPECT_FALSE(t.ExportSucceeded());
    EXPECT_TRUE(rec.calls.empty());  // refused before starting anything
    EXPECT_TRUE(t.ExportTo_XLS(1, 1, 5, 5, "out.xlsx"));
    EXPECT_TRUE(t.ExportSucceeded());
    EXPECT_EQ(rec.calls, (std::vector<std::string>{"Add", W("Name Экспорт Из Терминала"), "Value 1,1:1,1 = 'b1'",
                                                   "Value 2,1:2,1 = 'b2'", "SaveAs out.xlsx", "Quit"}));
}

}  // namespace
}  // namespace kestra::components

namespace kestra::components {
namespace {

// Dragging past an edge goes on scrolling while the mouse stays there: the
// window's timer runs the steps (here the test runs them).
TEST_F(Input, DragSelectionPastTheBottomGoesOnByItself)
{
    Make(4000);  // 9 rows fully in view (183 pixels), rows 0 .. 8
    t.MouseDown(TInfoTableModel::mbLeft, 0, 20, RowY(2));
    // On the last fully visible row: three rows a step.
    t.MouseMove(TInfoTableModel::ssLeft, 20, RowY(8));
    EXPECT_EQ(t.timerPeriod, 100);
    EXPECT_TRUE(t.AutoScrolling());
    EXPECT_EQ(t.GetItemIndex(), 11);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{2, 11}));
    EXPECT_EQ(t.VerticalPos(), 60);  // row 11 is the last fully visible one
    t.AutoScrollTick();
    EXPECT_EQ(t.GetItemIndex(), 14);
    EXPECT_EQ(t.VerticalPos(), 120);
    // Two rows below it: the row under the mouse, and 2 x 4000 / 400 more.
    struct Step {
        int cursor;
        int pos;
    };
    const int below = 17 + 10 * 20 + 5;  // under the grid's bottom (200)
    t.MouseMove(TInfoTableModel::ssLeft, 20, below);
    EXPECT_EQ(t.GetItemIndex(), 14);  // moves while the loop runs wait for its step
    for (const Step& s : {Step{16 + 20, 120 + 22 * 20}, Step{38 + 20, 560 + 22 * 20}}) {
        t.AutoScrollTick();
        EXPECT_EQ(t.GetItemIndex(), s.cursor);
        EXPECT_EQ(t.VerticalPos(), s.pos);
        EXPECT_EQ(t.LastFullyVisibleRow(), s.cursor);
    }
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{2, 58}));
    // Back inside the view the loop ends at once and the move selects as usual.
    t.MouseMove(TInfoTableModel::ssLeft, 20, RowY(4));
    EXPECT_FALSE(t.AutoScrolling());
    EXPECT_EQ(t.timerPeriod, 0);
    EXPECT_EQ(t.GetItemIndex(), 54);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{2, 54}));
    EXPECT_EQ(t.VerticalPos(), 1000);
    // Out again, then the button goes up: no more steps.
    t.MouseMove(TInfoTableModel::ssLeft, 20, below);
    EXPECT_TRUE(t.AutoScrolling());
    EXPECT_EQ(t.VerticalPos(), 1440);
    t.MouseUp(TInfoTableModel::mbLeft, 0, 20, below);
    EXPECT_FALSE(t.AutoScrolling());
    EXPECT_EQ(t.timerPeriod, 0);
    t.AutoScrollTick();
    EXPECT_EQ(t.VerticalPos(), 1440);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{2, 80}));
    // Above the rows it runs upwards the same way; other mouse input waits.
    EXPECT_EQ(t.TopRow(), 72);
    t.MouseDown(TInfoTableModel::mbLeft, 0, 20, RowY(4));
    t.MouseMove(TInfoTableModel::ssLeft, 20, 10);
    EXPECT_EQ(t.GetItemIndex(), 71 - 10);
    EXPECT_EQ(t.TopRow(), 61);
    EXPECT_FALSE(t.DoMouseWheel(0, 120));
    t.AutoScrollTick();
    EXPECT_EQ(t.GetItemIndex(), 50);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{50, 76}));
    t.MouseUp(TInfoTableModel::mbLeft, 0, 20, 10);
    EXPECT_TRUE(t.DoMouseWheel(0, 120));
}

TEST_F(Input, SelectionAtASideScrollsTwentyPixelsAStep)
{
    Make(5, {"A", "B", "C", "D", "E", "F", "G", "H"});  // 400 pixels in 300, no vertical bar
    t.MouseDown(TInfoTableModel::mbLeft, 0, 100, RowY(1));
    t.MouseMove(TInfoTableModel::ssLeft, 290, RowY(2));
    EXPECT_EQ(t.HorizontalPos(), 20);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{1, 2}));
    for (int pos : {40, 60, 80, 100, 100}) {
        t.AutoScrollTick();
        EXPECT_EQ(t.HorizontalPos(), pos);
    }
    t.MouseMove(TInfoTableModel::ssLeft, 5, RowY(2));
    EXPECT_TRUE(t.AutoScrolling());
    t.AutoScrollTick();
    EXPECT_EQ(t.HorizontalPos(), 80);
    t.MouseUp(TInfoTableModel::mbLeft, 0, 5, RowY(2));
    EXPECT_FALSE(t.AutoScrolling());
}

TEST_F(Input, ColumnHeldAtTheRightEdgeScrollsUntilTheEnd)
{
    Make(3, {"A", "B", "C", "D", "E", "F", "G", "H"});  // 400 pixels in 300
    t.MouseDown(TInfoTableModel::mbLeft, 0, 10, 5);
    t.MouseMove(TInfoTableModel::ssLeft, 290, 5);  // the move starts where the button went down
    EXPECT_TRUE(t.ColumnDragging);
    EXPECT_FALSE(t.AutoScrolling());
    t.MouseMove(TInfoTableModel::ssLeft, 290, 5);  // the image at the right edge
    EXPECT_EQ(t.timerPeriod, 10);
    EXPECT_EQ(t.HorizontalPos(), 12);
    for (int pos : {24, 36, 48, 60, 72, 84, 96, 100}) {
        t.AutoScrollTick();
        EXPECT_EQ(t.HorizontalPos(), pos);
        EXPECT_TRUE(t.AutoScrolling());
    }
    t.AutoScrollTick();  // nowhere further to go
    EXPECT_FALSE(t.AutoScrolling());
    EXPECT_EQ(t.timerPeriod, 0);
    t.MouseUp(TInfoTableModel::mbLeft, 0, 290, 5);
    EXPECT_EQ(Titles(), "BCDEFGHA");
}

TEST_F(Input, RowHeldAtTheBottomScrollsFivePixelsAStep)
{
    Make(40);
    t.GetRows(1)->Movable = true;
    std::vector<int> during;
    t.OnRowMove = [&](TInfoTableModel*, TRow*, int up, int down) { during = {up, down}; };
    t.MouseDown(TInfoTableModel::mbLeft, 0, 20, 17 + 20 + 5);
    t.MouseMove(TInfoTableModel::ssLeft, 20, 17 + 20 + 8);
    ASSERT_TRUE(t.RowDragging);
    EXPECT_FALSE(t.AutoScrolling());
    t.MouseMove(TInfoTableModel::ssLeft, 100, 185);  // within 30 pixels of the bottom
    EXPECT_EQ(t.timerPeriod, 10);
    EXPECT_EQ(t.VerticalPos(), 5);
    for (int pos : {10, 15}) {
        t.AutoScrollTick();
        EXPECT_EQ(t.VerticalPos(), pos);
    }
    // The last step was taken at 10 pixels, where the rows start with row 1:
    // the floating row (180 .. 199) is over rows 9 and 10.
    EXPECT_EQ(during, (std::vector<int>{9, 10}));
    t.MouseMove(TInfoTableModel::ssLeft, 100, 100);
    EXPECT_FALSE(t.AutoScrolling());
    EXPECT_EQ(t.VerticalPos(), 15);
    // Near the top it goes back up and stops at the first row.
    t.MouseMove(TInfoTableModel::ssLeft, 100, 40);
    EXPECT_EQ(t.VerticalPos(), 10);
    t.AutoScrollTick();
    t.AutoScrollTick();
    EXPECT_EQ(t.VerticalPos(), 0);
    EXPECT_TRUE(t.AutoScrolling());
    t.AutoScrollTick();
    EXPECT_FALSE(t.AutoScrolling());
    t.MouseUp(TInfoTableModel::mbLeft, 0, 100, 40);
    EXPECT_FALSE(t.RowDragging);
}

// A workbook that cannot be saved raises the workbook program's error to the
// caller and leaves no file; a block refused saves nothing and says so.
TEST_F(Input, WorkbookThatCannotBeSavedRaisesAndLeavesNoFile)
{
    Make(3, {"A", "B"});
    kestra::test::TempDir dir;
    EXPECT_THROW(t.ExportTo_XLS(0, 0, 2, 3, (dir / "missing" / "x.xlsx").string()), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    EXPECT_FALSE(t.ExportTo_XLS(0, 0, 2, 0, (dir / "x.xlsx").string()));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace kestra::components

// The table component without a window: columns and their ColIndex map, rows,
// cursor and selection, hit tests, and painting checked by buffer pixels.
#include <gtest/gtest.h>

#include <climits>

#include "platform/Cp1251.h"
#include "tests/zivozarivid/components/core/CellTestSupport.h"
#include "zivozarivid/components/core/InfoTableModel.h"

namespace kestra::components {
namespace {

constexpr TRgb kModelGrid = RGBColor(192, 192, 192);
constexpr TRgb kSecond = RGBColor(238, 238, 238);
constexpr TRgb kModelRed = RGBColor(255, 0, 0);

// The window a table needs, without a screen.
class ModelTable final : public TInfoTableModel {
public:
    int ControlWidth() const override { return width; }
    int ControlHeight() const override { return height; }
    void DrawRaster() override { ++rasters; }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    int SystemScrollBarWidth() const override { return 16; }
    void ApplyScrollBar(bool vertical, int range, int, int position) override
    {
        (vertical ? vRange : hRange) = range;
        (void)position;
    }
    ITextPainter& GetTextPainter() override { return text; }
    void FocusTable() override { ++focused; }
    void LOG(const std::string& line) override { log.push_back(line); }
    std::vector<std::string> log;
    void SetControlCursor(int c) override { cursor = c; }
    void SetClipboardText(const std::string& t) override { clipboard = t; }
    void StartAutoScrollTimer(int) override {}
    void StopAutoScrollTimer() override {}
    int focused = 0;
    int cursor = 0;
    std::string clipboard;

    TRgb At(int x, int y) { return GetBuffer().Pixel(x, y); }
    void Columns(std::initializer_list<int> widths)
    {
        for (int w : widths)
            AddColumn()->SetWidth(w);
    }

    int width = 300;
    int height = 200;
    int rasters = 0;
    int vRange = -1;
    int hRange = -1;
    std::vector<std::string> errors;
    test::BlockTextPainter text;
};

std::string What(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EInfoTableExcept& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(InfoTableModelTest, DefaultsAndTheListOfTables)
{
    auto t = std::make_unique<ModelTable>();
    EXPECT_EQ(t->GetDefRowHeight(), 20);
    EXPECT_EQ(t->GetTitleHeight(), 17);
    EXPECT_TRUE(t->GetRightAlign());
    EXPECT_FALSE(t->GetHasOwnRowHeight());
    EXPECT_FALSE(t->GetShowEndLine());
    EXPECT_TRUE(t->ShowCursor && t->ShowCursorBorders && t->ShowSelecting && t->LastColumnResized);
    EXPECT_FALSE(t->FixFirstColumn);
    EXPECT_EQ(t->GetAlphaBlend(), 220);
    EXPECT_EQ(t->GranColor, 12341852u);
    EXPECT_EQ(t->CursorBorderColor, 0u);
    EXPECT_EQ(t->GetItemIndex(), -1);
    EXPECT_EQ(t->GetSelectInfo(), (TSelectInfo{-1, -1}));
    EXPECT_TRUE(t->IndexFilling());
    EXPECT_EQ(t->GetcsStandart2().GetCellColor(), kSecond);
    EXPECT_EQ(t->GetcsSelected().GetCellColor(), RGBColor(182, 202, 234));
    EXPECT_EQ(t->rasters, 0);  // nothing painted while being made
    t->SetAlphaBlend(300);
    EXPECT_EQ(t->GetAlphaBlend(), 220);
    t->SetAlphaBlend(0);
    EXPECT_EQ(t->GetAlphaBlend(), 0);
    ASSERT_FALSE(TInfoTableModel::Tables().empty());
    EXPECT_EQ(TInfoTableModel::Tables().back(), t.get());
    ModelTable* raw = t.get();
    t.reset();
    EXPECT_TRUE(TInfoTableModel::Tables().empty() || TInfoTableModel::Tables().back() != raw);
}

TEST(InfoTableModelTest, ColIndexesWhileFillingAndAfterLoading)
{
    ModelTable t;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.AddColumn()->ColIndex, -1);
    EXPECT_EQ(t.GenerateColIndex(0), -1);
    t.GetCols(0)->SetColIndex(0);
    t.GetCols(1)->SetColIndex(1);
    t.GetCols(2)->SetColIndex(3);
    t.Loaded();
    EXPECT_EQ(t.GenerateColIndex(0), 2);
    EXPECT_EQ(t.GetIndexes(), (std::vector<int>{0, 1, 0, 2}));
    EXPECT_EQ(t.GetColByIndex(3), t.GetCols(2));
    // A new column looks for a free ColIndex from its position on.
    EXPECT_EQ(t.AddColumn()->ColIndex, 4);
    EXPECT_EQ(t.GenerateColIndex(0), 2);
    EXPECT_EQ(t.GetMaxColIndex(), 4);
    // Outside filling a ColIndex another column has is refused; -1 is taken.
    t.GetCols(0)->SetColIndex(3);
    EXPECT_EQ(t.GetCols(0)->ColIndex, 0);
    t.GetCols(0)->SetColIndex(-1);
    EXPECT_EQ(t.GetCols(0)->ColIndex, -1);
    t.BeginFillIndexes();
    for (int i = 0; i < t.GetColsCount(); ++i)
        EXPECT_EQ(t.GetCols(i)->ColIndex, -1);
    EXPECT_EQ(t.GenerateColIndex(0), -1);
}

TEST(InfoTableModelTest, DeletedColumnLeavesTheMapUntilRecalculated)
{
    ModelTable t;
    t.EndFillIndexes();
    t.Columns({50, 60});
    EXPECT_EQ(t.GetCols(1)->ColIndex, 1);
    t.SetRowsCount(2);
    t.GetCells(0, 1).Text = "a";
    t.GetCells(1, 1).Text = "b";
    t.DeleteColumn(0);
    t.DeleteColumn(5);  // ignored
    EXPECT_EQ(t.GetColsCount(), 1);
    EXPECT_EQ(t.GetIndexes()[1], 1);
    EXPECT_EQ(t.GetRows(1)->Count(), 1);
    EXPECT_EQ(t.GetCells(0, 1).Text, "b");
    t.RecalculateIndexes();
    EXPECT_EQ(t.GetIndexes()[1], 0);

    t.AddColumn()->SetColIndex(-1);
    t.GetCols(1)->ColIndex = -1;
    t.AddColumn();
    t.DeleteFailedColumns();
    EXPECT_EQ(t.GetColsCount(), 2);
}

TEST(InfoTableModelTest, SetColsCountGivesEveryRowItsCells)
{
    ModelTable t;
    t.EndFillIndexes();
    t.SetRowsCount(3);
    t.SetColsCount(4);
    EXPECT_EQ(t.GetColsCount(), 4);
    EXPECT_EQ(t.GetRows(2)->Count(), 4);
    EXPECT_EQ(t.GetCols(3)->ColIndex, 3);
    EXPECT_EQ(t.TotalColsWidth(), 400);
    t.SetColsCount(-1);
    EXPECT_EQ(t.GetColsCount(), 4);
    t.SetColsCount(2);
    EXPECT_EQ(t.GetRows(0)->Count(), 2);
    EXPECT_EQ(t.TotalColsWidth(), 200);
    t.GetCols(1)->SetVisible(false);
    EXPECT_EQ(t.TotalColsWidth(), 100);
    t.GetCols(0)->SetWidth(-5);
    EXPECT_EQ(t.GetCols(0)->Width, 100);
}

TEST(InfoTableModelTest, IndexErrors)
{
    ModelTable t;
    t.EndFillIndexes();
    t.Columns({10, 10});
    t.SetRowsCount(3);
    EXPECT_EQ(What([&] { t.GetCols(2); }), W("Неправильное обращение к ячейке (TCell) по индексу 2. Всего ячеек: 2."));
    EXPECT_EQ(What([&] { t.GetColByIndex(7); }),
              W("Неправильное обращение к ячейке (TCell) по индексу 7. Всего ячеек: 2."));
    EXPECT_EQ(What([&] { t.GetRows(-1); }), W("Неправильное обращение к строке (TRow) по индексу -1. Всего строк: 3."));
    // Cells check the column first, then the row.
    EXPECT_EQ(What([&] { t.GetCells(5, 9); }),
              W("Неправильное обращение к ячейке (TCell) по индексу 5. Всего ячеек: 2."));
    EXPECT_EQ(What([&] { t.GetCells(1, 9); }),
              W("Неправильное обращение к строке (TRow) по индексу 9. Всего строк: 3."));
}

TEST(InfoTableModelTest, FindingAndFillingColumns)
{
    ModelTable t;
    t.EndFillIndexes();
    t.FillColumn(t.AddColumn(), TKestraHeaderItem(W("  SECCODE "), W(" Код "), 0));
    t.FillColumn(t.AddColumn(), TKestraHeaderItem("PRICE", W("Цена"), 1));
    EXPECT_EQ(t.GetCols(0)->Title, W("Код"));
    EXPECT_EQ(t.GetCols(0)->TitleCell.Text, W("Код"));
    EXPECT_EQ(t.GetCols(0)->STR_ID, "SECCODE");
    EXPECT_EQ(t.GetStringColNumber(W("цена")), 1);
    EXPECT_EQ(t.GetStringColNumber("x"), -1);
    EXPECT_EQ(t.GetStrIDColNumber("price"), 1);
    EXPECT_EQ(t.GetStrIDColIndex("SecCode"), 0);
    EXPECT_EQ(t.GetStrIDColIndex("none"), -1);
    EXPECT_EQ(t.FindColumn("PRICE"), t.GetCols(1));
    bool added = true;
    EXPECT_EQ(t.FindOrAddColumn("PRICE", &added), t.GetCols(1));
    EXPECT_FALSE(added);
    TCol* made = t.FindOrAddColumn("VOLUME", &added);
    EXPECT_TRUE(added);
    EXPECT_EQ(made, t.GetCols(2));
    EXPECT_EQ(made->STR_ID, "");

    const std::pair<int, TColStyle> styles[] = {{1, csFixed},  {2, csInteger},  {3, csBOOL},   {6, csDate},
                                                {7, csTime},   {8, csDateTime}, {0, csString}, {4, csString},
                                                {5, csString}, {9, csString}};
    for (auto [code, style] : styles) {
        t.FillColumn(2, TKestraHeaderItem("n", "c", static_cast<std::uint8_t>(code)));
        EXPECT_EQ(t.GetCols(2)->Style, style) << code;
    }
}

TEST(InfoTableModelTest, RowsCursorAndSelection)
{
    ModelTable t;
    t.EndFillIndexes();
    t.Columns({100});
    t.SetRowsCount(10);
    EXPECT_EQ(t.TotalRowsHeight(), 200);
    std::vector<int> cursorEvents;
    t.OnCursorChange = [&](TInfoTableModel* sender, int n) {
        EXPECT_EQ(sender, &t);
        cursorEvents.push_back(n);
    };
    t.SetItemIndex(8);
    t.SetSelectInfo({-5, 100});
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{0, 9}));
    EXPECT_EQ(t.SelectionAnchor(), 0);
    EXPECT_TRUE(t.IsRowSelected(9));
    t.SetSelectInfo({12, 3});
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{9, 3}));
    t.SetSelectInfo({2, 7});
    t.SetRowsCount(5);  // below the cursor: the cursor moves to the new last row
    EXPECT_EQ(t.GetItemIndex(), 4);
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{2, 4}));
    EXPECT_EQ(t.TotalRowsHeight(), 100);
    t.SetItemIndex(t.GetRowsCount());
    EXPECT_EQ(t.GetItemIndex(), -1);
    EXPECT_EQ(cursorEvents, (std::vector<int>{8, 4, -1}));
    t.SetRowsCount(2);  // the selection's anchor is gone: no selection
    EXPECT_EQ(t.GetSelectInfo(), (TSelectInfo{-1, -1}));
    t.SetRowsCount(-3);
    EXPECT_EQ(t.GetRowsCount(), 2);

    TRow* second = t.GetRows(1);
    t.DeleteRow(0);
    t.DeleteRow(4);
    EXPECT_EQ(t.GetRowsCount(), 1);
    EXPECT_EQ(t.GetRows(0), second);
    EXPECT_EQ(t.TotalRowsHeight(), 20);
    t.RePaint();
    EXPECT_EQ(t.RowNumber(second), 0);
    EXPECT_EQ(t.RowNumber(nullptr), -1);
}

TEST(InfoTableModelTest, OwnRowHeights)
{
    ModelTable t;
    t.EndFillIndexes();
    t.Columns({100});
    t.SetRowsCount(3);
    const int heights[] = {10, 30, 20};
    for (int i = 0; i < 3; ++i) {
        t.GetRows(i)->Height = heights[i];
        t.GetRows(i)->UseDefaultHeight = i == 2;
    }
    EXPECT_EQ(t.GetRows(1)->GetHeight(), 20);  // the table's switch is off
    t.SetHasOwnRowHeight(true);
    EXPECT_EQ(t.TotalRowsHeight(), 10 + 30 + 20);
    t.RePaint();
    // Rows from the title down: 17..27, 27..57, 57..77.
    EXPECT_EQ(t.CorrespondRow(17 + 5), 0);
    EXPECT_EQ(t.CorrespondRow(17 + 35), 1);
    EXPECT_EQ(t.CorrespondRow(17 + 45), 2);
    EXPECT_EQ(t.CorrespondRow(17 + 90), 3);
    EXPECT_EQ(t.CorrespondRow(0), -1);
}

TEST(InfoTableModelTest, ARowsOwnHeightIsTakenAsARowAScreenCanShow)
{
    // Whatever a host writes into a row's Height: at least one pixel, at
    // most a part's height (4096), as the table's default row height.
    ModelTable t;
    t.EndFillIndexes();
    t.Columns({100});
    t.SetRowsCount(1);
    t.SetHasOwnRowHeight(true);
    TRow& row = *t.GetRows(0);
    row.UseDefaultHeight = false;
    struct Case {
        int written;
        int taken;
    };
    for (const Case& c : {Case{1, 1}, Case{37, 37}, Case{4096, 4096}, Case{4097, 4096}, Case{INT_MAX, 4096}, Case{0, 1},
                          Case{-5, 1}, Case{-100000, 1}, Case{-INT_MAX, 1}, Case{INT_MIN, 1}}) {
        SCOPED_TRACE(c.written);
        row.Height = c.written;
        EXPECT_EQ(row.GetHeight(), c.taken);
        t.CalcRowsHeight();
        EXPECT_EQ(t.TotalRowsHeight(), c.taken);
    }
}

TEST(InfoTableModelTest, TheSumOfRowHeightsAndColumnWidthsIsNeverNegative)
{
    // Large heights and widths written into the fields, in every mix of
    // signs: the totals are the bounded parts' sums, in range.
    ModelTable t;
    t.EndFillIndexes();
    t.Columns({100, 100, 100});
    t.SetRowsCount(5);
    t.SetHasOwnRowHeight(true);
    const int heights[] = {INT_MAX, INT_MAX, -INT_MAX, 1 << 30, 1100000000};
    for (int i = 0; i < 5; ++i) {
        t.GetRows(i)->UseDefaultHeight = false;
        t.GetRows(i)->Height = heights[i];
    }
    t.CalcRowsHeight();
    EXPECT_EQ(t.TotalRowsHeight(), 4096 + 4096 + 1 + 4096 + 4096);
    t.GetCols(0)->Width = INT_MAX;
    t.GetCols(1)->Width = INT_MAX;
    t.GetCols(2)->Width = INT_MIN;
    t.CalcColsWidth();
    EXPECT_EQ(t.TotalColsWidth(), 4096 + 4096);
    t.SetUpScrollBars();
    EXPECT_EQ(t.vRange, 4096 * 4 + 1);
    EXPECT_EQ(t.hRange, 4096 * 2);
    // Rows changed after the sum was taken and then removed: the running sum
    // is off the rows' heights, never below nothing.
    for (int i = 0; i < 5; ++i)
        t.GetRows(i)->Height = 4096;
    t.SetRowsCount(0);
    EXPECT_EQ(t.TotalRowsHeight(), 0);
    t.SetRowsCount(3);
    t.CalcRowsHeight();
    EXPECT_EQ(t.TotalRowsHeight(), 3 * 20);
}

TEST(InfoTableModelTest, PaintingARowOfAnyHeightWalksOnlyTheRowsInView)
{
    // One row of a hundred thousand written -INT_MAX high: the paint shows
    // the rows a 200-pixel table shows, as with the default height, and
    // asks for the texts of those rows only.
    ModelTable t;
    t.EndFillIndexes();
    t.Columns({100});
    t.SetRowsCount(100000);
    t.SetHasOwnRowHeight(true);
    for (int i = 0; i < 100000; ++i)
        t.GetCells(0, i).Text = "r";
    t.GetRows(3)->UseDefaultHeight = false;
    t.GetRows(3)->Height = -INT_MAX;
    t.CalcRowsHeight();
    t.RePaint();
    t.text.drawn.clear();
    t.RePaint();
    EXPECT_EQ(t.TotalRowsHeight(), 99999 * 20 + 1);
    // Rows 0 to 2 from the title (17) down, row 3 one pixel, rows 4 to 10
    // from 78 on, the last of them starting above the bottom (200); the
    // texts drawn are those of these rows at most.
    EXPECT_EQ(t.LastVisibleRow(), 10);
    EXPECT_LE(t.text.drawn.size(), 11u);
}

TEST(InfoTableModelTest, ColumnsAndRowsTogetherMakeNoMoreCellsThanTheBound)
{
    // Each count within its own bound, their product within 2^24 cells: the
    // count that would pass it is refused with the table's error before a
    // cell is made, and the table keeps what it had.
    ModelTable t;
    t.EndFillIndexes();
    t.SetRowsCount(100000);
    EXPECT_EQ(What([&] { t.SetColsCount(168); }),
              W("SetColsCount(168): Количество ячеек не может быть больше 16777216 !"));
    EXPECT_EQ(What([&] { t.SetColsCount(1024); }),
              W("SetColsCount(1024): Количество ячеек не может быть больше 16777216 !"));
    EXPECT_EQ(t.GetColsCount(), 0);
    t.SetRowsCount(0);
    t.SetColsCount(40);
    EXPECT_EQ(What([&] { t.SetRowsCount(419431); }),
              W("SetRowsCount(419431): Количество ячеек не может быть больше 16777216 !"));
    EXPECT_EQ(t.GetRowsCount(), 0);
    t.SetRowsCount(1000);
    t.SetColsCount(1024);
    EXPECT_EQ(t.GetRows(999)->Count(), 1024);
}

TEST(InfoTableModelTest, AColumnsIdentityIsKeptWithinTheMapsBound)
{
    // The setter refuses an identity above 65535 or below -1 as it refuses a
    // repeated one; one written into the field past it is found by searching
    // and makes the map no larger.
    ModelTable t;
    t.EndFillIndexes();
    t.Columns({50, 60, 70});
    for (int refused : {65536, INT_MAX, -2, INT_MIN}) {
        SCOPED_TRACE(refused);
        t.GetCols(1)->SetColIndex(refused);
        EXPECT_EQ(t.GetCols(1)->ColIndex, 1);
    }
    t.GetCols(1)->SetColIndex(65535);
    EXPECT_EQ(t.GetCols(1)->ColIndex, 65535);
    t.RecalculateIndexes();
    EXPECT_EQ(t.GetIndexes().size(), 65536u);
    EXPECT_EQ(t.GetColByIndex(65535), t.GetCols(1));
    t.GetCols(2)->ColIndex = INT_MAX;
    t.GetCols(0)->ColIndex = -7;
    t.RecalculateIndexes();
    EXPECT_EQ(t.GetIndexes().size(), 65536u);
    EXPECT_EQ(t.GetColNumber(INT_MAX), 2);
    EXPECT_EQ(t.GetColNumber(-7), 0);
}

TEST(InfoTableModelTest, HitTests)
{
    ModelTable t;
    t.EndFillIndexes();
    t.Columns({50, 60, 70, 40});
    t.SetRowsCount(30);
    t.RePaint();
    EXPECT_EQ(t.CorrespondRow(17 + 45), 2);
    EXPECT_EQ(t.CorrespondRow(17), 0);
    EXPECT_EQ(t.CorrespondRow(5), -1);
    t.SetVerticalPos(80, 40);
    EXPECT_EQ(t.TopRow(), 2);
    EXPECT_EQ(t.CorrespondRow(17 + 5), 2);
    EXPECT_EQ(t.CorrespondRow(5), 1);

    t.GetCols(2)->SetVisible(false);
    struct Row {
        int x;
        int column;
        int left;
        int right;
    };
    const Row rows[] = {{10, 0, 0, 50},     {55, 1, 50, 110}, {120, 3, 110, 300},
                        {290, 3, 110, 300}, {300, -1, 0, 0},  {-1, -1, 0, 0}};
    for (const Row& r : rows) {
        int column, right, left;
        t.CorrespondColumn(r.x, &column, &right, &left);
        EXPECT_EQ(column, r.column) << r.x;
        EXPECT_EQ(left, r.left) << r.x;
        EXPECT_EQ(right, r.right) << r.x;
    }
}

class Painting : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.EndFillIndexes();
        t.Columns({50, 60});
        t.SetRowsCount(5);
    }
    ModelTable t;
};

TEST_F(Painting, StripesInPairsOfRowsContinuedBelowTheLastRow)
{
    t.RePaint();
    const TRgb expected[] = {rgbWhite, rgbWhite, kSecond, kSecond, rgbWhite, rgbWhite, kSecond, kSecond};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(t.At(20, 17 + i * 20 + 10), expected[i]) << "row " << i;
    // The title row in the columns' style, under the last line in the rows' grid colour.
    EXPECT_EQ(t.At(20, 8), rgbBtnFace);
    EXPECT_EQ(t.At(20, t.height - 1), kModelGrid);
    EXPECT_EQ(t.HBarHeight(), 0);
    EXPECT_EQ(t.LastVisibleRow(), 4);
}

TEST_F(Painting, ScrolledHalfARowStartsWithTheNextRowUnderTheTitle)
{
    t.SetRowsCount(40);
    for (int i = 0; i < 40; ++i)
        t.GetCells(0, i).Text = std::to_string(i).insert(0, 1, 'r');
    t.text.drawn.clear();
    t.SetVerticalPos(80, 30);
    EXPECT_EQ(t.VerticalPos(), 30);
    EXPECT_EQ(t.TopRow(), 2);
    ASSERT_FALSE(t.text.drawn.empty());
    EXPECT_EQ(t.text.drawn.front().Text, "r2");
    EXPECT_LT(t.text.drawn.front().Y, 17 + 20);
    EXPECT_EQ(t.At(20, 17 + 10), kSecond);  // row 2's colour right under the title
    EXPECT_EQ(t.VBarWidth(), 16);
    EXPECT_EQ(t.vRange, 800);
}

TEST_F(Painting, NoVisibleColumnsPaintsOnlyTheBackground)
{
    t.GetcsStandart1().SetCellColor(kModelRed);
    t.GetCols(0)->SetVisible(false);
    t.GetCols(1)->SetVisible(false);
    t.RePaint();
    for (int y : {2, 8, 30, 70, 150})
        for (int x : {0, 20, 150, 299})
            EXPECT_EQ(t.At(x, y), kModelRed) << x << "," << y;
}

TEST_F(Painting, LastColumnStretchedToTheRightEdgeOrOnePixelWider)
{
    t.RePaint();
    EXPECT_EQ(t.At(299, 30), kModelGrid);  // the right border at the client's edge
    EXPECT_EQ(t.At(109, 30), rgbWhite);
    EXPECT_EQ(t.At(50, 30), kModelGrid);  // the second column's left border
    EXPECT_EQ(t.GetCols(1)->StretchedWidth, 300 - 51);
    t.SetRightAlign(false);
    EXPECT_EQ(t.At(110, 30), kModelGrid);  // 61 pixels from x 50
    EXPECT_EQ(t.At(109, 30), rgbWhite);
    EXPECT_EQ(t.At(299, 30), rgbWhite);
}

TEST_F(Painting, CursorFrameAndSelection)
{
    t.CursorBorderColor = kModelRed;
    t.GetcsSelected().DrawOptions = {doCellColor};
    t.SetItemIndex(1);
    t.SetSelectInfo({3, 3});
    // Row 0 draws its bottom in the cursor colour (the frame's top), row 1
    // the frame's bottom and, in its first column, the frame's left side.
    EXPECT_EQ(t.At(20, 17 + 19), kModelRed);
    EXPECT_EQ(t.At(20, 17 + 39), kModelRed);
    EXPECT_EQ(t.At(0, 17 + 30), kModelRed);
    EXPECT_EQ(t.At(50, 17 + 30), kModelGrid);
    EXPECT_EQ(t.At(20, 17 + 3 * 20 + 10), RGBColor(182, 202, 234));
    // A selection of just the cursor row is not shown as a selection.
    t.SetSelectInfo({1, 1});
    EXPECT_EQ(t.At(20, 17 + 30), rgbWhite);
    t.ShowCursorBorders = false;
    t.RePaint();
    EXPECT_EQ(t.At(20, 17 + 19), kModelGrid);
}

TEST_F(Painting, DataRowTextsForColumnsNotFilled)
{
    // Only columns of the cells are filled from the cells by default.
    t.GetCells(1, 0).Text = "cell";
    t.text.drawn.clear();
    t.RePaint();
    ASSERT_EQ(t.text.drawn.size(), 1u);
    EXPECT_EQ(t.text.drawn[0].Text, "cell");
}

TEST_F(Painting, DragImagesBlendIntoTheBuffer)
{
    t.RePaint();
    t.GetBuffer().Fill(RGBColor(100, 100, 100));
    t.GetWorkBitmap().CreateDIB(10, 5);
    t.GetWorkBitmap().Fill(RGBColor(200, 50, 0));
    t.ColumnImageX = -3;
    t.DrawColumnBitmap();
    // 100 + (100 * 220 >> 8), 100 + (-50 * 220 >> 8), 100 + (-100 * 220 >> 8) + 50.
    EXPECT_EQ(t.At(6, 4), RGBColor(185, 57, 64));
    EXPECT_EQ(t.At(7, 4), RGBColor(100, 100, 100));
    EXPECT_EQ(t.At(0, 5), RGBColor(100, 100, 100));
    t.FloatingRowY = 50;
    t.DrawRowBitmap();
    EXPECT_EQ(t.At(9, 50), RGBColor(185, 57, 114));
    EXPECT_EQ(t.At(9, 55), RGBColor(100, 100, 100));
}

}  // namespace
}  // namespace kestra::components

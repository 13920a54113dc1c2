// Sorting of the table: multi-column sorts, title double clicks, appended
// rows put in place (by the same case-insensitive order as the full sort),
// the cursored row kept, specialised filling and the diagnostic dump.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/Cp1251.h"
#include "tests/zivozarivid/components/core/CellTestSupport.h"
#include "zivozarivid/components/core/InfoTableModel.h"

namespace kestra::components {
namespace {

// Runs the table model without a window: this subclass answers the control calls with fixed sizes,
// empty bodies or recorded values, so that sorting can be checked on texts alone. A test appends
// rows with Fill, sorts them with SORT or a title double click, and compares a column read back as
// one string. Tests of appended rows call Fill again and pass the number of new rows to
// ReSortWithAddedRows, which counts on the new rows being at the bottom and the older ones being
// sorted already. Others watch the scroll position and the cursor, or let the model write its
// column indexes to a temporary file.
class SortTable final : public TInfoTableModel {
public:
    int ControlWidth() const override { return 300; }
    int ControlHeight() const override { return height; }
    void DrawRaster() override {}
    void ShowError(const std::string& text) override { errors.push_back(text); }
    int SystemScrollBarWidth() const override { return 16; }
    void ApplyScrollBar(bool, int, int, int) override {}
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

    // Rows of texts, one column per entry.
    void Fill(const std::vector<std::vector<std::string>>& rows)
    {
        // Rows go below those already there, so a second Fill after a sort leaves the new rows
        // unsorted at the bottom, where ReSortWithAddedRows looks for them.
        const int first = GetRowsCount();
        SetRowsCount(first + static_cast<int>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r)
            for (std::size_t c = 0; c < rows[r].size(); ++c)
                GetCells(static_cast<int>(c), first + static_cast<int>(r)).Text = rows[r][c];
    }
    // The texts of one column, top to bottom, joined by blanks.
    std::string Column(int c)
    {
        std::string s;
        for (int r = 0; r < GetRowsCount(); ++r)
            s += (r ? " " : "") + GetCells(c, r).Text;
        return s;
    }
    // The view tests depend on this height: with it 8 rows of 20 pixels are fully visible.
    int height = 200;
    std::vector<std::string> errors;
    test::BlockTextPainter text;
};

// Gives each test a fresh table with three columns: column 0 keeps its default style, column 1
// compares as integers and column 2 as booleans.
class Sorting : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called before the columns are created, as in the tables the tests build for themselves.
        t.EndFillIndexes();
        t.SetColsCount(3);
        t.GetCols(1)->Style = csInteger;
        t.GetCols(2)->Style = csBOOL;
    }
    SortTable t;
};

TEST_F(Sorting, ByTwoColumnsRunsOfEqualKeysByTheNext)
{
    // The two rows with "a" are ordered by their numbers, 4 before 30, where a comparison of texts
    // would put "30" first. "B" with 1 precedes "b" with 2, so the case of the letter does not
    // decide before the second column does.
    t.Fill({{"b", "2"}, {"a", "30"}, {"B", "1"}, {"a", "4"}, {"c", "-1"}});
    t.SORT({0, 1});
    EXPECT_EQ(t.Column(0) + "|" + t.Column(1), "a a B b c|4 30 1 2 -1");
    EXPECT_EQ(t.LastSortedColumn(), 0);
    // The title mark goes on the primary key: ST_1 for the standard order, ST_2 further down for
    // the reversed one.
    EXPECT_EQ(t.GetCols(0)->TitleCell.Bitmap, TBitmapLoader::Instance().CellBitmap("ST_1"));
    t.GetCols(1)->StdOrder = false;
    // The new list replaces {0, 1}, so the mark has to leave column 0 as well as appear on column
    // 1.
    t.SORT(1);
    EXPECT_EQ(t.Column(1), "30 4 2 1 -1");
    EXPECT_EQ(t.GetCols(0)->TitleCell.Bitmap, nullptr);
    EXPECT_EQ(t.GetCols(1)->TitleCell.Bitmap, TBitmapLoader::Instance().CellBitmap("ST_2"));
    // Switching the sort off clears the mark and the list but leaves the rows where the last sort
    // put them.
    t.DisableSort();
    EXPECT_EQ(t.GetCols(1)->TitleCell.Bitmap, nullptr);
    EXPECT_TRUE(t.SortList().empty());
    EXPECT_EQ(t.Column(1), "30 4 2 1 -1");
}

// A column of names sorts as the user's language orders words: "Ёлка"
// beside "ель", not before every Cyrillic word.
TEST_F(Sorting, NamesInTheOrderOfTheAlphabetWithYoBesideYe)
{
    t.Fill({{W("Яндекс")},
            {W("Ёлка")},
            {"beta"},
            {W("ель")},
            {W("Сбербанк")},
            {W("газпром")},
            {"Alpha"},
            {W("Лукойл")},
            {W("жук")}});
    // In Windows-1251 the codes of "Ё" (A8) and "ё" (B8) lie below that of "А" (C0), so comparing
    // bytes would put both ahead of the other Cyrillic words.
    t.SORT(0);
    EXPECT_EQ(cp1251::ToUtf8(t.Column(0)), "Alpha beta газпром ель Ёлка жук Лукойл Сбербанк Яндекс");
    // "ё" counts as a letter of its own right after "е": "ёж" follows "ель" although "ж" precedes
    // "л", and then precedes "Ёлка" by its second letter.
    t.Fill({{W("ёж")}});
    EXPECT_TRUE(t.ReSortWithAddedRows(1));
    EXPECT_EQ(cp1251::ToUtf8(t.Column(0)), "Alpha beta газпром ель ёж Ёлка жук Лукойл Сбербанк Яндекс");
}

TEST_F(Sorting, BooleansFalseFirstWhateverTheTexts)
{
    t.Fill({{"1", "", W("да")}, {"2", "", "0"}, {"3", "", "Yes"}, {"4", "", ""}, {"5", "", "+"}});
    t.SORT(2);
    const std::string order = t.Column(0);
    // Rows 2 and 4, with "0" and an empty text, are both false and so have equal keys; either may
    // come first.
    EXPECT_TRUE(order.rfind("2 4", 0) == 0 || order.rfind("4 2", 0) == 0) << order;
}

TEST_F(Sorting, ListCutToFiveAndBadColumnsRefused)
{
    t.SetColsCount(7);
    t.Fill({{"x"}});
    // Six columns are asked for; the first five stay as keys and column 1, the last, is dropped.
    t.SORT({6, 5, 4, 3, 2, 1});
    EXPECT_EQ(t.SortList(), (std::vector<int>{6, 5, 4, 3, 2}));
    try {
        t.SORT({1, 9});
        FAIL();
    } catch (const EInfoTableExcept& e) {
        EXPECT_EQ(e.what(), W("Таблица не может быть отсортирована,\n т.к. столбца №9 не существует!"));
    }
    // The list is stored before its columns are checked, so the refused one is what SortList
    // returns after the exception.
    EXPECT_EQ(t.SortList(), (std::vector<int>{1, 9}));
}

TEST_F(Sorting, WithoutRowsTheListIsKeptButNoMarkChanges)
{
    t.SORT(1);
    EXPECT_EQ(t.SortList(), (std::vector<int>{1}));
    // -1 means that no sort has been carried out, even though the list already names column 1.
    EXPECT_EQ(t.LastSortedColumn(), -1);
    EXPECT_EQ(t.GetCols(1)->TitleCell.Bitmap, nullptr);
}

TEST_F(Sorting, TitleDoubleClicks)
{
    t.Fill({{"b", "2"}, {"a", "1"}, {"c", "3"}});
    int notices = 0;
    t.OnSortColumnsChange = [&](TInfoTableModel*) { ++notices; };
    t.ColumnDoubleClick(0);
    EXPECT_EQ(t.Column(0), "a b c");
    t.ColumnDoubleClick(0);  // the sorted column again: the other way
    EXPECT_EQ(t.Column(0), "c b a");
    t.ColumnDoubleClick(0);
    EXPECT_EQ(t.Column(0), "a b c");
    t.GetCols(1)->StdOrder = false;
    t.ColumnDoubleClick(1);  // another column becomes the primary key, in its own order
    // The clicked column moves to the front and the former primary key stays behind it as the
    // second key.
    EXPECT_EQ(t.SortList(), (std::vector<int>{1, 0}));
    EXPECT_EQ(t.Column(1), "3 2 1");
    // One notice for each of the four clicks so far, including those that merely turned the
    // direction round.
    EXPECT_EQ(notices, 4);
    t.GetCols(2)->Sortable = false;
    t.ColumnDoubleClick(2);
    // A click on a column that is not sortable is ignored without an exception, unlike the next
    // one, whose index is past the last column.
    EXPECT_EQ(t.SortList(), (std::vector<int>{1, 0}));
    try {
        t.ColumnDoubleClick(3);
        FAIL();
    } catch (const EInfoTableExcept& e) {
        EXPECT_EQ(e.what(), W("НЕДОПУСТИМЫЙ ИНДЕКС!!!\nN = 3"));
    }
}

TEST_F(Sorting, AppendedRowsLandWhereTheDisplayedOrderSays)
{
    t.Fill({{"e", "1"}, {"a", "2"}, {"C", "3"}});
    t.SORT(0);
    EXPECT_EQ(t.Column(0), "a C e");
    // Capitals and small letters alike, as in the full sort; a key equal to an
    // existing one goes before it.
    t.Fill({{"D", "4"}, {"b", "5"}, {"c", "6"}, {"A", "7"}});
    // The argument is the number of new rows at the bottom. The numbers in column 1 show where
    // each went: "A" (7) before "a" (2), "c" (6) before "C" (3).
    EXPECT_TRUE(t.ReSortWithAddedRows(4));
    EXPECT_EQ(t.Column(0), "A a b c C D e");
    EXPECT_EQ(t.Column(1), "7 2 5 6 3 4 1");
    // The full sort agrees with that order (up to rows with equal keys).
    t.ReSort();
    std::string lowered = cp1251::Lower(t.Column(0));
    EXPECT_EQ(lowered, "a a b c c d e");
}

TEST_F(Sorting, AppendedRowsByTwoColumnsAndDescending)
{
    t.Fill({{"a", "1"}, {"a", "5"}, {"b", "2"}});
    t.SORT({0, 1});
    t.Fill({{"a", "3"}, {"b", "1"}, {"0", "9"}});
    // "a" with 3 lands between 1 and 5 by the second key, "b" with 1 goes before 2, and "0" goes
    // to the top.
    t.ReSortWithAddedRows(3);
    EXPECT_EQ(t.Column(0) + "|" + t.Column(1), "0 a a a b b|9 1 3 5 1 2");

    SortTable d;
    d.EndFillIndexes();
    d.SetColsCount(1);
    d.GetCols(0)->StdOrder = false;
    d.Fill({{"m"}});
    d.SORT(0);
    d.Fill({{"a"}});
    // With the order reversed "a" belongs below "m", so the search for the place must follow the
    // column's direction.
    d.ReSortWithAddedRows(1);
    EXPECT_EQ(d.Column(0), "m a");
}

TEST_F(Sorting, AppendedCountsAndMessages)
{
    t.Fill({{"b"}, {"a"}});
    EXPECT_FALSE(t.ReSortWithAddedRows(0));
    EXPECT_FALSE(t.ReSortWithAddedRows(1));  // no sort list yet
    t.SortList();
    t.SORT(0);
    t.Fill({{"c"}, {"0"}});
    EXPECT_TRUE(t.ReSortWithAddedRows(4));  // all of them: a full sort
    EXPECT_EQ(t.Column(0), "0 a b c");
    // Returns the text of the exception, or an empty string when none is thrown.
    const auto what = [&](int n) {
        try {
            t.ReSortWithAddedRows(n);
        } catch (const EInfoTableExcept& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    EXPECT_EQ(what(-1), W("ReSortWithAddedRows(-1): Количество не может быть отрицательным!"));
    EXPECT_EQ(what(5), W("ReSortWithAddedRows(5): Количество не может быть больше количества имеющихся строк (4) !"));
    try {
        // With four rows the valid positions are 0 to 3, so 4 is the first one refused.
        t.TestRowPosition(4);
        FAIL();
    } catch (const EInfoTableExcept& e) {
        EXPECT_EQ(e.what(), W("TestRowPosition(4): Не существует такой строки!"));
    }
}

TEST_F(Sorting, RowAddedAboveTheViewKeepsTheVisibleRowsInPlace)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 40; ++i) {
        char key[8];
        // Two digits make the order of texts equal to that of numbers; without the zero "r10"
        // would come before "r2".
        std::snprintf(key, sizeof key, "r%02d", i);
        rows.push_back({key});
    }
    t.Fill(rows);
    t.SORT(0);
    t.SetVerticalPos(80, 200);
    EXPECT_EQ(t.TopRow(), 10);
    t.Fill({{"r005"}});
    // "r005" sorts between "r00" and "r01", above the view. The position grows by one row, from
    // 200 to 220, so the same rows stay on screen and the result is false.
    EXPECT_FALSE(t.ReSortWithAddedRows(1));
    EXPECT_EQ(t.GetCells(0, 1).Text, "r005");
    EXPECT_EQ(t.VerticalPos(), 220);
    EXPECT_EQ(t.GetCells(0, t.TopRow()).Text, "r10");
    // A row placed among the visible ones changes what is shown.
    t.Fill({{"r12a"}});
    // "r12a" lands at row 14, inside the view that starts at row 11, so the position stays and the
    // result is true.
    EXPECT_TRUE(t.ReSortWithAddedRows(1));
    EXPECT_EQ(t.VerticalPos(), 220);
}

TEST_F(Sorting, CursoredRowKeptAfterAResort)
{
    t.Fill({{"c"}, {"a"}, {"d"}});
    t.SetItemIndex(0);  // "c"
    t.SORT(0);
    t.SetItemIndex(1);
    EXPECT_EQ(t.GetCells(0, 1).Text, "c");
    // Changing the top row's text makes the order stale: "a" becomes "z" and must go to the
    // bottom, which moves "c" and the cursor from row 1 to row 0.
    t.GetCells(0, 0).Text = "z";
    t.ReSortWithCursoredRow();
    EXPECT_EQ(t.Column(0), "c d z");
    EXPECT_EQ(t.GetItemIndex(), 0);
    EXPECT_EQ(t.GetCells(0, t.GetItemIndex()).Text, "c");
}

TEST_F(Sorting, CursoredRowFollowedIntoViewWhenItWasInView)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < 40; ++i) {
        char key[8];
        std::snprintf(key, sizeof key, "r%02d", i);
        rows.push_back({key});
    }
    t.Fill(rows);
    t.SORT(0);
    ASSERT_EQ(t.LastFullyVisibleRow(), 7);  // 8 rows in 167 pixels
    t.SetItemIndex(3);
    t.GetCells(0, 3).Text = "r99";
    t.ReSortWithCursoredRow();
    EXPECT_EQ(t.GetItemIndex(), 39);
    EXPECT_EQ(t.GetCells(0, 39).Text, "r99");
    EXPECT_EQ(t.LastFullyVisibleRow(), 39);  // the view went with it
    // The view scrolls just far enough to make row 39 the last full one: 39 - 8 + 1 = 32.
    EXPECT_EQ(t.TopRow(), 32);
    // A cursored row out of view is followed by the cursor only.
    t.SetVerticalPos(80, 0);
    t.GetCells(0, 39).Text = "r205";
    t.ReSortWithCursoredRow();
    // "r03" has become "r99", so 20 rows, "r00" to "r20" without "r03", precede "r205", which
    // gives index 20.
    EXPECT_EQ(t.GetItemIndex(), 20);
    EXPECT_EQ(t.GetCells(0, 20).Text, "r205");
    EXPECT_EQ(t.VerticalPos(), 0);
}

TEST_F(Sorting, AppendedRowEqualToSeveralGoesBeforeThem)
{
    t.Fill({{"b", "1"}, {"a", "2"}, {"b", "3"}, {"c", "4"}});
    t.SORT(0);
    t.Fill({{"B", "5"}});
    EXPECT_TRUE(t.ReSortWithAddedRows(1));
    EXPECT_EQ(t.Column(0), "a B b b c");
    EXPECT_EQ(t.GetCells(1, 1).Text, "5");
}

TEST_F(Sorting, AppendedRowPlacedByTheColumnInWhichItDiffers)
{
    t.GetCols(1)->StdOrder = false;
    t.GetCols(2)->Style = csString;
    t.Fill({{"a", "2", "z"}, {"a", "1", "z"}, {"b", "1", "x"}});
    t.SORT({0, 1, 2});
    // Column 1 descends but ties here, so the direction must come from column 2, where "y" goes
    // before "z". Using the direction of column 1 would put the new row after row 1.
    t.Fill({{"a", "1", "y"}});  // equal to row 1 but in the third column, which ascends
    t.ReSortWithAddedRows(1);
    EXPECT_EQ(t.Column(1) + "|" + t.Column(2), "2 1 1 1|z y z x");
}

// Rows appended to a table sorted by three columns (text ascending, number
// descending, text ascending) land in the order the table shows: every row
// in order with the next, capitals and small letters alike.
TEST_F(Sorting, AppendedRowsByThreeColumnsKeepTheShownOrder)
{
    t.GetCols(1)->StdOrder = false;
    t.GetCols(2)->Style = csString;
    // The fixed seed gives the same rows on every run, so a failure can be repeated.
    std::mt19937 random(7);
    const char* letters[] = {"a", "A", "b", "B", "c"};
    const char* thirds[] = {"x", "Y", "z"};
    // Ignoring case there are 3 * 4 * 3 = 36 different keys, so 50 rows are bound to contain equal
    // ones.
    const auto some = [&](int n) {
        std::vector<std::vector<std::string>> rows;
        for (int i = 0; i < n; ++i)
            rows.push_back({letters[random() % 5], std::to_string(random() % 4), thirds[random() % 3]});
        return rows;
    };
    t.Fill(some(30));
    t.SORT({0, 1, 2});
    t.Fill(some(20));
    t.ReSortWithAddedRows(20);
    ASSERT_EQ(t.GetRowsCount(), 50);
    // Negating the number turns the descending column into an ascending one, so a plain comparison
    // of tuples matches the shown order.
    const auto key = [&](int r) {
        return std::make_tuple(cp1251::Lower(t.GetCells(0, r).Text), -std::stoi(t.GetCells(1, r).Text),
                               cp1251::Lower(t.GetCells(2, r).Text));
    };
    for (int r = 0; r + 1 < 50; ++r)
        EXPECT_LE(key(r), key(r + 1)) << "rows " << r << " and " << r + 1;
}

TEST_F(Sorting, SortListFollowsMovedColumns)
{
    t.Fill({{"a", "1"}});
    t.SORT({2, 0});
    t.BeginMoveColumns();
    // The calls nest: the sort list is renumbered at the outermost end, when column 2 has become
    // column 1, and one end too many throws.
    t.BeginMoveColumns();
    t.DeleteColumn(1);  // positions change; ColIndex values stay
    t.EndMoveColumns();
    EXPECT_EQ(t.SortList(), (std::vector<int>{2, 0}));
    t.EndMoveColumns();
    EXPECT_EQ(t.SortList(), (std::vector<int>{1, 0}));
    try {
        t.EndMoveColumns();
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "EndMoveColumns(): cntMoveColumns = -1");
    }
}

TEST_F(Sorting, TextsHeldOnlyForFilledColumns)
{
    SortTable s;
    s.EndFillIndexes();
    s.SetColsCount(6);  // ColIndex 0 .. 5
    // Owns the data rows; the table rows get plain pointers to them through Object.
    std::vector<std::unique_ptr<TKestraRow>> data;
    const char* values[][2] = {{"b", "20"}, {"a", "10"}, {"c", "30"}};
    s.SetRowsCount(3);
    for (int r = 0; r < 3; ++r) {
        data.push_back(std::make_unique<TKestraRow>());
        auto* v5 = new TKestraInt;
        v5->SetStr(values[r][1]);
        data.back()->Field(5).Attach(std::unique_ptr<TKestraType>(v5));
        auto* v1 = new TKestraInt;
        v1->SetStr(values[r][1]);
        data.back()->Field(1).Attach(std::unique_ptr<TKestraType>(v1));
        s.GetRows(r)->Object = data.back().get();
        // Text is written for column 5 alone. Column 1 has its value in the data row's field, and
        // its cells are filled from there when it becomes a sort key.
        s.GetCells(5, r).Text = values[r][1];
    }
    s.InitAsSpecializeFiled({5});
    EXPECT_TRUE(s.IsColumnStdFilling(5));
    EXPECT_FALSE(s.IsColumnStdFilling(1));
    s.SORT({5, 1});
    EXPECT_EQ(s.Column(5), "10 20 30");
    EXPECT_EQ(s.Column(1), "10 20 30");  // a sorted column holds its texts
    TSortedIntVector sorted;
    s.GetSpecializeSortedColumns(&sorted);
    ASSERT_EQ(sorted.Count(), 1);
    // Lists the sorted columns that are not among the specialised ones, so column 5 is left out.
    EXPECT_EQ(sorted[0], 1);
    s.SORT(5);  // column 1 leaves the sort list: its texts go, the specialised ones stay
    // Three empty texts joined by two blanks.
    EXPECT_EQ(s.Column(1), "  ");
    EXPECT_EQ(s.Column(5), "10 20 30");
    EXPECT_FALSE(s.IsColumnStdFilling(1));
}

TEST(InfoTableDumpTest, SaveIndexes)
{
    SortTable t;
    t.EndFillIndexes();
    t.AddColumn()->SetTitle(W("Код"));
    t.AddColumn()->STR_ID = "PRICE";
    // The process number keeps test runs going on at the same time from sharing a file.
    const auto file = std::filesystem::temp_directory_path() / ("kestra-indexes-" + std::to_string(::getpid()));
    ASSERT_TRUE(t.SaveIndexes(file.string()));
    // Binary mode keeps the "\r\n" line ends as written, so they can be compared exactly.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::filesystem::remove(file);
    EXPECT_EQ(text.str(), W("столбец №0; Title = Код; STR_ID = ; Index = 0;\r\n"
                            "столбец №1; Title = ; STR_ID = PRICE; Index = 1;\r\n"
                            "\r\n"
                            "индексы: ( 0 1 )\r\n"));
}

// The file's name is a text like any other: a Cyrillic folder, written
// with the "\\" separator a stored name may have, names that folder.
TEST(InfoTableDumpTest, SaveIndexesNamesTheFileByItsText)
{
    SortTable t;
    t.EndFillIndexes();
    t.AddColumn()->STR_ID = "PRICE";
    const auto base = std::filesystem::temp_directory_path() / ("kestra-indexes-" + std::to_string(::getpid()));
    const auto folder = base / "Индексы";
    std::filesystem::create_directories(folder);
    // The path is passed in Windows-1251, while the folder was created from a UTF-8 literal; both
    // must lead to the same place on disk.
    const bool saved = t.SaveIndexes(W(base.string() + "\\Индексы\\таблица.txt"));
    const bool there = std::filesystem::is_regular_file(folder / "таблица.txt");
    // Both results are taken beforehand, since the folder and the file are gone after this.
    std::filesystem::remove_all(base);
    EXPECT_TRUE(saved);
    EXPECT_TRUE(there);
}

}  // namespace
}  // namespace kestra::components

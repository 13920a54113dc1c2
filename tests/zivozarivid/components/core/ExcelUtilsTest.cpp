// The workbook unit: the calls it makes (against a recording program) and the
// .xlsx files its own back end writes, read back from their sheet XML.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/Cp1251.h"
#include "tests/zivozarivid/components/core/RecordingExcel.h"

namespace kestra::components {
namespace {

using test::ExcelRecord;
using test::Recording;
using Calls = std::vector<std::string>;

TEST(ExcelUtilTest, NewWorkbookNamesItsSheetAndKeepsTheDataArea)
{
    // Declared outside the block because it must outlive the workbook, whose destructor records
    // Quit in it.
    ExcelRecord rec;
    {
        TExcelUtil excel(W("Лист"), 1, 2, 3, 4, Recording(rec));
        ASSERT_FALSE(excel.IsEmpty());
        EXPECT_EQ(rec.calls, (Calls{"Add", W("Name Лист")}));
        // The numbers given are left 1, top 2, three columns and four rows, counted from zero. The
        // range is first row, first column, last row, last column, counted from one. The caption
        // takes row 3, so the data covers rows 4 to 7 and columns 2 to 4.
        EXPECT_EQ(excel.Range(), (TExcelRange{4, 2, 7, 4}));
        EXPECT_EQ(excel.GetCaptionRange(), (TExcelRange{3, 2, 3, 4}));
        // A range given by its own numbers is not moved down for a caption: top 0 becomes row 1.
        EXPECT_EQ(excel.Range(0, 0, 2, 1), (TExcelRange{1, 1, 1, 2}));
        EXPECT_EQ(excel.GetCells(0, 4), (TExcelRange{1, 5, 1, 5}));
        EXPECT_FALSE(excel.GetClosed());
    }
    EXPECT_EQ(rec.calls.back(), "Quit");
}

TEST(ExcelUtilTest, RefusedSheetNameFallsBackAndFailedStartGivesNoWorkbook)
{
    ExcelRecord rec;
    rec.refusedSheetName = "a:b";
    TExcelUtil excel("a:b", 0, 0, 1, 1, Recording(rec));
    // The refused name is tried first, then the fixed one, and the workbook is kept.
    EXPECT_EQ(rec.calls, (Calls{"Add", "Name a:b", W("Name Таблица")}));

    ExcelRecord refused;
    refused.refuseAdd = true;
    // NewExcel turns a failed start into a null pointer, whereas the constructor below leaves an
    // empty object that has to be asked.
    EXPECT_EQ(TExcelUtil::NewExcel("x", 0, 0, 1, 1, Recording(refused)), nullptr);
    EXPECT_EQ(refused.calls, (Calls{"Add"}));  // nothing to quit

    ExcelRecord file;
    file.refuseOpen = true;
    TExcelUtil opened("book.xlsx", Recording(file));
    EXPECT_TRUE(opened.IsEmpty());
    EXPECT_TRUE(opened.GetClosed());
}

TEST(ExcelUtilTest, ProgramClosedByTheUserIsDroppedWithoutQuit)
{
    ExcelRecord rec;
    {
        TExcelUtil excel("s", 0, 0, 1, 1, Recording(rec));
        rec.gone = true;
        // GetClosed is what finds the program gone and lets go of it, so it is called before
        // IsEmpty here.
        EXPECT_TRUE(excel.GetClosed());
        EXPECT_TRUE(excel.IsEmpty());
        EXPECT_THROW(excel.SaveToFile("x.xlsx"), std::runtime_error);
    }
    // The destructor has run by now and must not send Quit to a program that is no longer there.
    EXPECT_EQ(rec.calls, (Calls{"Add", "Name s"}));
}

TEST(ExcelUtilTest, RowsCellsAndBold)
{
    ExcelRecord rec;
    TExcelUtil excel("s", 1, 2, 3, 4, Recording(rec));
    // Drops the calls made by the constructor, so the list below holds only what this test asks
    // for.
    rec.calls.clear();
    // Inserting no rows makes no call: the expected list begins with the second insert, rows 5 to
    // 7.
    excel.InsertRows(5, 0);
    excel.InsertRows(5, 3);
    // Rows and cells count from zero here and from one in the program, so row 2 is recorded as 3.
    excel.BoldRow(2);
    excel.SetCellsValue(0, 1, std::string("t"));
    EXPECT_EQ(std::get<std::string>(excel.GetCellsValue(3, 0)), "v");
    TVariantArray row = excel.GetRowArray();
    ASSERT_EQ(row.Cols, 3);
    // The column comes before the row, so this fills the third of the three columns and leaves the
    // first two empty.
    SetDataCellValue(row, 2, 0, "z");
    // The row is counted inside the data area, not on the sheet: the data starts at row 4, so row
    // 1 of it is 5.
    excel.ApplyRowArray(1, row);
    excel.SetVisible(true);
    EXPECT_EQ(rec.calls, (Calls{"Insert 5:7 -4121", "Bold 3,1:3,16384 true", "Value 1,2:1,2 = 't'", "Get 4,1",
                                "Value 5,2:5,4 = empty empty 'z'", "Visible -1"}));
}

TEST(ExcelUtilTest, BulkTransferSwitchesUpdatingOffAroundIt)
{
    // Screen updating goes off first and comes back last, so the other switches and the write
    // itself happen while the screen is still.
    const Calls begin{"ScreenUpdating false", "EnableEvents false", "Interactive false", "UserControl false",
                      "Calculation -4135"};
    const Calls end{"EnableEvents true", "Interactive true", "UserControl true", "Calculation -4105",
                    "ScreenUpdating true"};
    ExcelRecord rec;
    TExcelUtil excel("s", 0, 0, 2, 1, Recording(rec));
    TVariantArray data = excel.CreateDataArray();
    data.At(0, 0) = std::string("a");
    data.At(0, 1) = 2.0;
    rec.calls.clear();
    excel.ApplyDataArray(data);
    Calls expected = begin;
    // One data row under the caption in row 1, written as a single range and not cell by cell.
    expected.push_back("Value 2,1:2,2 = 'a' 2");
    expected.insert(expected.end(), end.begin(), end.end());
    EXPECT_EQ(rec.calls, expected);

    // A failed write still switches updating back on, and the failure reaches the caller.
    rec.calls.clear();
    rec.failWrite = true;
    EXPECT_THROW(excel.ApplyDataArray(data, {1, 1, 1, 2}), std::runtime_error);
    EXPECT_EQ(rec.calls.back(), "ScreenUpdating true");

    // When updating cannot be switched off nothing is written.
    rec.calls.clear();
    rec.failWrite = false;
    rec.refuseProperty = true;
    excel.ApplyDataArray(data);
    // The refused first switch ends the transfer quietly: no exception, no further switches and no
    // write.
    EXPECT_EQ(rec.calls, (Calls{"ScreenUpdating false"}));
}

TEST(ExcelHelpersTest, IntPosAndNumberTexts)
{
    const std::int32_t items[] = {4, 7, 7, -1};
    // Of two equal items the first one's index is given.
    EXPECT_EQ(IntPos(7, items, 4), 1);
    EXPECT_EQ(IntPos(-1, items, 4), 3);
    EXPECT_EQ(IntPos(5, items, 4), -1);
    // The count limits the search, so an item that is in the array is not found when the count is
    // 0.
    EXPECT_EQ(IntPos(4, items, 0), -1);
    // The texts below are written with a point, and 12,5 is refused only under this separator, so
    // the test stops if it is another.
    ASSERT_EQ(CurrentDecimalSeparator(), '.');
    struct Row {
        const char* text;
        bool ok;
    };
    // Empty text and a trailing separator pass. A second separator, a minus anywhere but first, or
    // a letter does not.
    const Row rows[] = {{"", true},     {"-12.5", true}, {"12,5", false}, {"1.2.3", false},
                        {"1-2", false}, {"--1", false},  {"12a", false},  {"0.", true}};
    for (const Row& r : rows)
        EXPECT_EQ(CheckStrFloat(std::string(r.text)), r.ok) << r.text;
    TVariant v = std::string("x");
    FreeVariant(v);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
}

// A member of a written workbook, read with the system's unzip.
std::string ZipMember(const std::filesystem::path& file, const std::string& member)
{
    // The quotes keep a path with spaces in one piece for the shell.
    const std::string command = "unzip -p '" + file.string() + "' " + member;
    std::string out;
    // If the command cannot be started the result is empty, and the searches for expected text
    // then fail.
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

class XlsxFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process number and the test's name keep runs side by side from sharing a directory.
        dir =
            std::filesystem::temp_directory_path() / ("kestra-xlsx-" + std::to_string(::getpid()) + "-" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A process number can come round again, so whatever an earlier run left under this name
        // is cleared first.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(XlsxFileTest, WorkbookWrittenWholeWithTextsNumbersAndBoldCaptions)
{
    // No program is passed, so the workbook is written by the unit's own back end.
    auto excel = TExcelUtil::NewExcel(W("Экспорт"), 0, 0, 2, 2);
    ASSERT_NE(excel, nullptr);
    TVariantArray caption = excel->GetCaptionArray();
    SetDataCellValue(caption, 0, 0, W("Код"));
    SetDataCellValue(caption, 1, 0, W("Цена"));
    excel->ApplyDataArray(caption, excel->GetCaptionRange());
    excel->BoldRow(0);
    TVariantArray data = excel->CreateDataArray();
    SetDataCellValue(data, 0, 0, W("абв"));
    // At takes the row first and SetDataCellValue the column first. This is therefore column B of
    // the first data row, while x&y below goes to column A of the second.
    data.At(0, 1) = 12.5;
    SetDataCellValue(data, 0, 1, "x&y");
    excel->ApplyDataArray(data);
    excel->InsertRows(2, 1);  // the first data row moves down to row 3
    const auto file = dir / "out.xlsx";
    excel->SaveToFile(file.string());
    excel.reset();

    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_FALSE(std::filesystem::exists(dir / "out.xlsx.tmp"));
    const std::string book = ZipMember(file, "xl/workbook.xml");
    // The names were passed in through W, and the XML is compared with the plain literal, so the
    // writer has to convert the text.
    EXPECT_NE(book.find("name=\"Экспорт\""), std::string::npos) << book;
    const std::string strings = ZipMember(file, "xl/sharedStrings.xml");
    for (const char* s : {"<t>Код</t>", "<t>Цена</t>", "<t>абв</t>", "<t>x&amp;y</t>"})
        EXPECT_NE(strings.find(s), std::string::npos) << s << "\n" << strings;
    const std::string sheet = ZipMember(file, "xl/worksheets/sheet1.xml");
    // The bold caption carries a style number and the data cells none. Texts are marked as shared
    // strings, while 12.5 is stored as a plain value.
    EXPECT_NE(sheet.find("<c r=\"A1\" s=\"1\" t=\"s\">"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<c r=\"A3\" t=\"s\">"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<c r=\"B3\"><v>12.5</v></c>"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("<c r=\"A4\" t=\"s\">"), std::string::npos) << sheet;
    // The inserted row 2 has no cells. An empty sheet text would pass this check too, so it counts
    // only together with those above.
    EXPECT_EQ(sheet.find("r=\"A2\""), std::string::npos) << sheet;
}

TEST_F(XlsxFileTest, FailedSaveLeavesTheOldFileAndNoTemporary)
{
    const auto file = dir / "keep.xlsx";
    {
        // The stream is closed at the end of this block, so the old content is on disk before
        // anything is saved over it.
        std::ofstream(file) << "old";
    }
    TExcelUtil excel("s", 0, 0, 1, 1);
    // A missing directory is a failure and is not created on the way.
    EXPECT_THROW(excel.SaveToFile((dir / "missing" / "x.xlsx").string()), std::runtime_error);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    excel.SaveToFile(file.string());
    EXPECT_NE(ZipMember(file, "xl/workbook.xml").find("name=\"s\""), std::string::npos);
    // One entry means that only keep.xlsx is there and no temporary file was left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()), 1);
    // Workbooks cannot be read: opening one gives no program.
    EXPECT_TRUE(TExcelUtil(file.string()).IsEmpty());
}

}  // namespace
}  // namespace kestra::components

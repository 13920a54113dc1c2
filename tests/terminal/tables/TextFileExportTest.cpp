/*
 * Checks the text export of a table: heading, row order, append and truncate, and what happens
 * when the file cannot be opened or written. The fixture fills a row set and calls
 * ExportRowsToFile directly, then compares the complete file contents. One test goes through
 * CTableExport instead, with a host that collects the error messages. The last tests cover the
 * time stamp and the default choice of database columns.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "ExportTestTable.h"
#include "platform/FilePath.h"
#include "terminal/tables/ExcelExportQueue.h"
#include "terminal/tables/ExportValues.h"
#include "terminal/tables/TableExport.h"
#include "terminal/tables/TextFileExport.h"
#include "tests/common/TestSupport.h"

using namespace kestra::tables;
using namespace kestra::tables::test;

namespace {

class TextFileExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AddExportColumns(set);
        // B is added before A, so the order in the file shows that rows are sorted by key and not
        // written as they were added.
        AddExportRow(set, "B", W("Бета"), "20", "0");
        AddExportRow(set, "A", "O'Neil", "1234567", "2500");
        AddExportRow(set, "C", "hidden", "3", "3", /*mark=*/0);
    }
    // Returns the whole file, not just what this call added, so the tests also see what earlier
    // exports left behind.
    std::string Export(bool truncate, const std::string& stamp)
    {
        EXPECT_EQ(ExportRowsToFile(set, file, truncate, stamp), FileExportResult::Written);
        return kestra::test::ReadFile(file);
    }
    CTRowSet set;
    kestra::test::TempDir dir;
    // Declared after dir because its initializer uses dir, and members are initialized in order of
    // declaration.
    std::filesystem::path file = dir / "out.txt";
};

// The export puts the time column in front itself; its text is the stamp passed in.
const std::string kHeading = W("Время\tКод\tНазвание\tКоличество\tСумма") + "\r\n";

std::string Lines(const std::string& stamp)
{
    // Sorted by key; the unmarked row is left out; numbers lose their blanks;
    // an amount of zero shows as nothing.
    return stamp + "\tA\tO'Neil\t1234567\t2500\r\n" + stamp + "\tB\t" + W("Бета") + "\t20\t\r\n";
}

TEST_F(TextFileExportTest, AppendWritesTheHeadingOnceAndAddsEveryExportsRows)
{
    EXPECT_EQ(Export(false, "01.02.2024 10:00:00"), kHeading + Lines("01.02.2024 10:00:00"));
    EXPECT_EQ(Export(false, "01.02.2024 10:00:05"),
              kHeading + Lines("01.02.2024 10:00:00") + Lines("01.02.2024 10:00:05"));
}

TEST_F(TextFileExportTest, TruncateLeavesTheHeadingAndTheRowsOfTheLastExport)
{
    Export(true, "01.02.2024 10:00:00");
    // Unmarking A makes the second export shorter, so a line left over from the first would show.
    set.GetRow(set.FindRowIndex("A"))->SetMark(0);
    EXPECT_EQ(Export(true, "01.02.2024 10:00:05"), kHeading + "01.02.2024 10:00:05\tB\t" + W("Бета") + "\t20\t\r\n");
}

TEST_F(TextFileExportTest, AppendToAFileWithContentWritesNoHeading)
{
    // The heading depends on whether the file already has content, not on who wrote it.
    kestra::test::WriteFile(file, "old\r\n");
    EXPECT_EQ(Export(false, "s"), "old\r\n" + Lines("s"));
}

TEST_F(TextFileExportTest, HiddenColumnsAreLeftOutAndOverrideTextsExported)
{
    set.GetHeader().GetColumn(1)->SetVisible(false);
    // Field 2 is the quantity. The override text replaces the stored 1234567 and loses its blanks
    // like a stored number, giving 7654321.
    set.GetRow(set.FindRowIndex("A"))->GetField(2)->SetOverrideText("7 654 321");
    EXPECT_EQ(Export(true, "s"), W("Время\tКод\tКоличество\tСумма") + "\r\ns\tA\t7654321\t2500\r\ns\tB\t20\t\r\n");
}

TEST_F(TextFileExportTest, AFileThatCannotBeOpenedIsSkipped)
{
    std::string error;
    // The folder "missing" does not exist and the export does not create it.
    EXPECT_EQ(ExportRowsToFile(set, dir / "missing" / "out.txt", true, "s", &error), FileExportResult::NotOpened);
    EXPECT_FALSE(error.empty());
}

// The table's text export as its settings name the file: Windows-1251 text.
class FileHost final : public TableExportHost {
public:
    bool HasExportRight() const override { return true; }
    std::string GetCaption() const override { return "T"; }
    void ReportExportStopped(const std::string&) override {}
    void ShowFileError(const std::string& text) override { errors.push_back(text); }
    // A fixed time lets the test build the expected stamp with FormatExportTimeStamp(0).
    std::time_t Now() const override { return 0; }
    std::vector<std::string> errors;
};

TEST_F(TextFileExportTest, TheTablesExportWritesToACyrillicFolderAndTellsOnlyAWriteFailure)
{
    std::filesystem::create_directories(dir / "Документы");
    FileHost host;
    std::mutex lock;
    ExcelExportQueue queue([] { return std::unique_ptr<ExcelWorkbook>(); });
    // The table is given pointers to the host, queue and lock, so these are declared first and
    // destroyed after it.
    CTableExport table(set, {&host, &queue, &lock, {}});
    const auto exportTo = [&](const std::string& name) {
        STableExportSettings settings;
        settings.fileExport = true;
        settings.fileName = name;
        settings.fileTruncate = true;
        table.ApplySettings(settings);
        // Marks the rows as changed before each run, so a run does not depend on the state the one
        // before it left.
        set.SetChangedAll(true);
        table.RunExport();
    };
    const std::string folderText = kestra::platform::PathText(dir.path()) + W("/Документы");
    exportTo(folderText + W("/выгрузка.txt"));
    EXPECT_EQ(kestra::test::ReadFile(dir / "Документы" / "выгрузка.txt"), kHeading + Lines(FormatExportTimeStamp(0)));
    EXPECT_TRUE(host.errors.empty());
    // A file that cannot be opened is skipped without a message.
    exportTo(folderText + "/missing/out.txt");
    EXPECT_TRUE(host.errors.empty());
    // A failure while writing is shown, naming the file.
    exportTo("/dev/full");
    // On Linux /dev/full opens normally but fails writes for lack of space, so this message comes
    // from writing and not from opening.
    ASSERT_EQ(host.errors.size(), 1u);
    EXPECT_NE(host.errors[0].find("/dev/full"), std::string::npos) << host.errors[0];
}

TEST(ExportValuesTest, TimeStampIsDayMonthYearAndTime)
{
    std::tm parts{};
    // The year counts from 1900 and the month from 0, so month 2 is March. With tm_isdst at -1,
    // mktime works out daylight saving itself.
    parts.tm_year = 2024 - 1900;
    parts.tm_mon = 2;
    parts.tm_mday = 5;
    parts.tm_hour = 9;
    parts.tm_min = 7;
    parts.tm_sec = 3;
    parts.tm_isdst = -1;
    EXPECT_EQ(FormatExportTimeStamp(std::mktime(&parts)), "05.03.2024 09:07:03");
}

TEST(ExportValuesTest, DefaultDatabaseColumnsLeaveOutTheTablesList)
{
    CTRowSet set;
    for (const char* name : {"ETC_SECCODE", "ETC_PERIOD", "ETC_PRICE"})
        set.GetHeader().AddColumn(name, 4, 0, -1);
    // For RPQUOTES the column ETC_PERIOD, index 1, is left out. The table name is matched with
    // case, so "rpquotes" keeps all three columns.
    EXPECT_EQ(DefaultDatabaseColumns(set.GetHeader(), "RPQUOTES"), (std::vector<int>{0, 2}));
    EXPECT_EQ(DefaultDatabaseColumns(set.GetHeader(), "rpquotes"), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(DefaultDatabaseColumns(set.GetHeader(), "ORDERS"), (std::vector<int>{0, 1, 2}));
}

}  // namespace

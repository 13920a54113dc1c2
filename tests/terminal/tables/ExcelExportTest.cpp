/*
 * Checks the path from a table to an Excel workbook at two depths. The first tests put a recording
 * workbook behind the export queue and compare the calls it receives. The later ones let the queue
 * write real xlsx files and look into their XML. In both, an exporter or the test itself enqueues
 * jobs, a worker thread carries them out through a workbook session, and the outcome comes back in
 * the job's target. The results are therefore read only after WaitIdle.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <future>
#include <thread>

#include "ExportTestTable.h"
#include "XlsxTestFiles.h"
#include "terminal/core/StrUtils.h"
#include "terminal/tables/ExcelExportQueue.h"
#include "terminal/tables/TableExport.h"
#include "tests/common/TestSupport.h"

using namespace kestra::tables;
using namespace kestra::tables::test;
using ::testing::ElementsAre;

namespace {

// Records every call of every session it makes, in order.
struct Recorder {
    // Guards what the worker adds while the test thread reads. The three preset results are plain
    // fields, so a test sets them before it queues jobs or while the queue is idle.
    std::mutex lock;
    std::vector<std::string> calls;
    std::vector<ExcelRowBlock> blocks;
    ExcelResult writeResult = ExcelResult::Ok;
    ExcelResult openResult = ExcelResult::Failed;  // no file at the path
    ExcelResult refreshResult = ExcelResult::Ok;
    int refreshes = 0;
    void Add(std::string call)
    {
        std::lock_guard l(lock);
        calls.push_back(std::move(call));
    }
    // Hands over the calls and leaves the list empty, so each Take shows only what happened since
    // the one before.
    std::vector<std::string> Take()
    {
        std::lock_guard l(lock);
        return std::exchange(calls, {});
    }
};

class RecordingWorkbook final : public ExcelWorkbook {
public:
    explicit RecordingWorkbook(Recorder& r) : m_r(r) {}
    ExcelResult Open(const std::string& path) override
    {
        m_r.Add("Open " + path);
        return m_r.openResult;
    }
    ExcelResult Refresh() override
    {
        // A refresh is counted but not added to the calls, so the expected call lists below do not
        // mention it.
        std::lock_guard l(m_r.lock);
        ++m_r.refreshes;
        return m_r.refreshResult;
    }
    ExcelResult Add() override
    {
        m_r.Add("Add");
        return ExcelResult::Ok;
    }
    ExcelResult SaveAs(const std::string& path) override
    {
        m_r.Add("SaveAs " + path);
        return ExcelResult::Ok;
    }
    ExcelResult EnsureSheet(const std::string& name) override
    {
        m_r.Add("EnsureSheet " + name);
        return ExcelResult::Ok;
    }
    ExcelResult ClearRange(const std::string& sheet, int r1, int c1, int r2, int c2) override
    {
        m_r.Add(FormatStr("Clear %s %d,%d-%d,%d", sheet.c_str(), r1, c1, r2, c2));
        return ExcelResult::Ok;
    }
    // Records the first column, the row offset and the last column, then the keys of the block. A
    // key plus the offset is the sheet row: key 3 with offset 1 lands in row 4.
    ExcelResult WriteRows(const std::string& sheet, int first, int offset, int last, const ExcelRowBlock& rows) override
    {
        std::string keys;
        for (const auto& [n, texts] : rows) {
            keys += ' ';
            keys += std::to_string(n);
        }
        // Add takes the lock and gives it back before the next line takes it again. A std::mutex
        // must not be locked twice by one thread, so the two steps cannot share one guard.
        m_r.Add(FormatStr("Write %s %d %d %d rows", sheet.c_str(), first, offset, last) + keys);
        std::lock_guard l(m_r.lock);
        m_r.blocks.push_back(rows);
        return m_r.writeResult;
    }
    ExcelResult Flush() override
    {
        m_r.Add("Flush");
        return ExcelResult::Ok;
    }
    void Close() override { m_r.Add("Close"); }

private:
    // Sessions hold a reference only, so the recorder has to outlive the queue that owns them.
    Recorder& m_r;
};

// Answers with a fixed caption and time, so results do not depend on the run, and keeps the texts
// it is told for the tests to compare.
class ExcelHost final : public TableExportHost {
public:
    bool HasExportRight() const override { return true; }
    std::string GetCaption() const override { return "T"; }
    void ReportExportStopped(const std::string& text) override { stopped.push_back(text); }
    void ShowFileError(const std::string& text) override { fileErrors.push_back(text); }
    std::time_t Now() const override { return 0; }
    std::vector<std::string> stopped, fileErrors;
};

// X and Y of 1 leave the first column and the first row free: the captions start at column 2, row
// 2, which is cell B2.
STableExportSettings ExcelSettings(const std::string& dir, const std::string& book, const std::string& sheet)
{
    STableExportSettings s;
    s.excelExport = true;
    s.excelDir = dir;
    s.excelBook = book;
    s.excelSheet = sheet;
    s.excelX = 1;
    s.excelY = 1;
    return s;
}

class ExcelExportTest : public ::testing::Test {
protected:
    // The factory gives each session a workbook of its own, but all of them write into the one
    // recorder, so calls of different sessions stay in one order.
    ExcelExportTest() : queue([this] { return std::make_unique<RecordingWorkbook>(recorder); })
    {
        AddExportColumns(set);
        AddExportRow(set, "A", "a", "1", "10");
        // With mark 0 this row is left out of the export and takes no row number.
        AddExportRow(set, "B", "b", "2", "20", /*mark=*/0);
        AddExportRow(set, "C", "c", "3", "30");
    }
    // Declared before the queue, so it is destroyed after it. The worker may use the recorder for
    // as long as the queue lives.
    Recorder recorder;
    ExcelExportQueue queue;
    ExcelHost host;
    CTRowSet set;
    std::mutex exportLock;
    // Passes pointers to the fixture's own members, so an exporter made from them must not outlive
    // the fixture.
    CTableExport::Services Services() { return {&host, &queue, &exportLock, {}}; }
};

// Open answers Failed by default, which stands for a missing file, so Add and SaveAs follow.
// Clearing and writing each ensure the sheet first, and one Flush ends the pass.
TEST_F(ExcelExportTest, AFullExportClearsTheAreaThenWritesCaptionsAndEveryMarkedRow)
{
    set.SetName("ORDERS");
    CTableExport exporter(set, Services());
    exporter.ApplySettings(ExcelSettings("/tmp/", "book", "S1"));
    exporter.RunExport();
    queue.WaitIdle();
    // Four columns, three rows: rows 1..6 and columns 1..7 cleared; the block
    // written from column X+1 = 2 to X+1+lastPosition = 5.
    EXPECT_THAT(recorder.Take(),
                ElementsAre("Open /tmp/book.xlsx", "Add", "SaveAs /tmp/book.xlsx", "EnsureSheet S1", "Clear S1 1,1-6,7",
                            "EnsureSheet S1", "Write S1 2 1 5 rows 1 2 3", "Flush"));
    // Needed before the block is indexed below. Key 1 holds the captions and the marked rows
    // follow: A is 2 and C is 3.
    ASSERT_EQ(recorder.blocks.size(), 1u);
    EXPECT_EQ(recorder.blocks[0].at(1),
              (std::vector<std::string>{W("Код"), W("Название"), W("Количество"), W("Сумма")}));
    EXPECT_EQ(recorder.blocks[0].at(3), (std::vector<std::string>{"C", "c", "3", "30"}));
    // A full export that went well takes the request for a full rewrite back, which lets the next
    // export be partial.
    EXPECT_EQ(exporter.GetExcelTarget().fullRewrite, 0);
}

TEST_F(ExcelExportTest, UnsetPlacesGiveTheDefaultBookAndASheetNamedAsTheTablesCaption)
{
    set.SetName("SECURITIES");
    CTableExport exporter(set, Services());
    exporter.ApplySettings(ExcelSettings("", "", ""));
    exporter.RunExport();
    queue.WaitIdle();
    const std::vector<std::string> calls = recorder.Take();
    // Opening, adding, saving and ensuring the sheet make four calls. The checks below index 0 and
    // 3, so a shorter list must stop the test here.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_TRUE(calls[0].ends_with("/" + W("Данные VOVADE") + ".xlsx")) << calls[0];
    // The sheet name comes from the host's GetCaption, which returns T, and not from the name
    // given to the row set.
    EXPECT_EQ(calls[3], "EnsureSheet T");
}

TEST_F(ExcelExportTest, APartialExportSendsOnlyChangedRowsAtTheirRowNumbers)
{
    CTableExport exporter(set, Services());
    exporter.ApplySettings(ExcelSettings("/tmp/", "book.xlsx", "S1"));
    exporter.RunExport();
    queue.WaitIdle();
    // Drops the record of the first, full export, so that the final check sees the partial one
    // alone.
    recorder.Take();
    recorder.blocks.clear();

    exporter.RunExport();  // nothing changed: nothing queued
    set.GetRow(set.FindRowIndex("C"))->SetChanged(true);
    // Leaves row C as the only change made here. The expected write accordingly has no key 1, the
    // captions.
    set.GetHeader().SetChanged(false);
    // The session of the first export is still open, so no Open, Add or SaveAs is expected, and a
    // partial export clears nothing.
    exporter.RunExport();
    queue.WaitIdle();
    // The unmarked row B takes no number: C is the second marked row, row 3.
    EXPECT_THAT(recorder.Take(), ElementsAre("EnsureSheet S1", "Write S1 2 1 5 rows 3", "Flush"));
}

TEST_F(ExcelExportTest, AFailedJobSendsTheTableBackToAFullRewrite)
{
    CTableExport exporter(set, Services());
    exporter.ApplySettings(ExcelSettings("/tmp/", "book", "S1"));
    // Must be set before the export runs, since the worker reads it during the write.
    recorder.writeResult = ExcelResult::Failed;
    exporter.RunExport();
    queue.WaitIdle();
    // The worker reports the failure through the target. With the value back at 1, the next export
    // sends the whole table instead of relying on rows that may not have arrived.
    EXPECT_EQ(exporter.GetExcelTarget().fullRewrite, 1);
}

// A partial job holds only some rows, which is not enough for a workbook just made. The rows are
// still written, but the target is set to ask for all of them.
TEST_F(ExcelExportTest, APartialJobForANewSessionAsksForAFullRewrite)
{
    ExcelExportTarget target;
    target.fullRewrite = 0;
    auto block = std::make_unique<ExcelRowBlock>();
    (*block)[2] = {"x"};
    // X is 2 and the last column is 0, so the write runs from column 2+1 = 3 to 2+1+0 = 3. Y is 3,
    // so the block's key 2 lands in sheet row 5. The final false makes the job partial.
    queue.Enqueue(&target, {"/tmp/other", "S", 2, 3}, std::move(block), 1, 1, 0, false);
    queue.WaitIdle();
    EXPECT_THAT(recorder.Take(), ElementsAre("Open /tmp/other.xlsx", "Add", "SaveAs /tmp/other.xlsx", "EnsureSheet S",
                                             "Write S 3 3 3 rows 2", "Flush"));
    EXPECT_EQ(target.fullRewrite, 1);
}

// Only where there is no file is a new workbook made; one the session could
// not read stays as it is, and the jobs' failures are told.
TEST_F(ExcelExportTest, AFileTheSessionCannotReadIsNeverReplacedByANewWorkbook)
{
    for (const ExcelResult opened : {ExcelResult::Unreadable, ExcelResult::ForeignFile}) {
        recorder.openResult = opened;
        ExcelExportTarget target;
        target.fullRewrite = 0;
        auto block = std::make_unique<ExcelRowBlock>();
        (*block)[2] = {"x"};
        // The result's number becomes part of the path, so neither pass can meet the session of
        // the other. The jobs are full ones, and even those must not replace the file.
        queue.Enqueue(&target, {"/tmp/unread" + std::to_string(static_cast<int>(opened)), "S", 2, 3}, std::move(block),
                      1, 1, 0, true);
        queue.WaitIdle();
        const std::vector<std::string> calls = recorder.Take();
        // An empty list would satisfy both checks below without proving anything, so it is ruled
        // out first.
        ASSERT_FALSE(calls.empty());
        EXPECT_THAT(calls, ::testing::Not(::testing::Contains("Add")));
        EXPECT_THAT(calls, ::testing::Not(::testing::Contains(::testing::StartsWith("SaveAs"))));
    }
}

// The first job of each pass brings the session up to date with its file;
// one that read its file anew asks the table for every row, as a new one does.
TEST_F(ExcelExportTest, ASessionThatReadItsFileAnewAsksForEveryRow)
{
    ExcelExportTarget target;
    const auto partial = [&] {
        // Reset for each pass, so a later value of 1 can only come from that pass.
        target.fullRewrite = 0;
        auto block = std::make_unique<ExcelRowBlock>();
        (*block)[2] = {"x"};
        // Both jobs go in with one Enqueue and name the same file, so they form one pass. A
        // refresh for each job would show as a count of 2.
        std::vector<ExcelExportJob> jobs(2);
        for (ExcelExportJob& job : jobs) {
            job.target = &target;
            job.placement = {"/tmp/again", "S", 1, 1};
            // A job owns its rows through a unique_ptr, so each one needs its own copy of the
            // block.
            job.rows = std::make_unique<ExcelRowBlock>(*block);
            job.lastColumn = 0;
            job.full = false;
        }
        queue.Enqueue(std::move(jobs));
        queue.WaitIdle();
    };
    partial();  // a new session
    // Forgets whatever opening the session counted. The worker is idle after WaitIdle, so the
    // field can be set without the lock.
    recorder.refreshes = 0;
    partial();
    EXPECT_EQ(recorder.refreshes, 1);
    // The session was kept and its refresh answered Ok, so partial rows are enough and nothing
    // more is asked for.
    EXPECT_EQ(target.fullRewrite, 0);
    recorder.refreshResult = ExcelResult::Reopened;
    partial();
    EXPECT_EQ(target.fullRewrite, 1);
}

TEST_F(ExcelExportTest, CancelledJobsAreNeverCarriedOut)
{
    // Jobs belong to the target they were queued with, and CancelJobs picks them by that address.
    // Each job here therefore has a target of its own.
    ExcelExportTarget blocker, gone, kept;
    std::promise<void> gate;
    // A shared future can be copied, so every workbook the factory makes can wait for the same
    // gate.
    std::shared_future<void> open = gate.get_future().share();
    // The first pass waits in its job until the gate opens, so that the next
    // jobs wait in the queue meanwhile.
    ExcelExportQueue held([&] {
        struct Held final : ExcelWorkbook {
            Recorder& r;
            std::shared_future<void> open;
            Held(Recorder& r, std::shared_future<void> o) : r(r), open(std::move(o)) {}
            ExcelResult Open(const std::string&) override { return ExcelResult::Ok; }
            ExcelResult Refresh() override { return ExcelResult::Ok; }
            ExcelResult Add() override { return ExcelResult::Ok; }
            ExcelResult SaveAs(const std::string&) override { return ExcelResult::Ok; }
            ExcelResult EnsureSheet(const std::string& name) override
            {
                // Only the sheet name is recorded, and it tells which job ran. It is recorded
                // before the wait, so the test can see that the worker has arrived.
                r.Add(name);
                if (name == "blocker") open.wait();
                return ExcelResult::Ok;
            }
            ExcelResult ClearRange(const std::string&, int, int, int, int) override { return ExcelResult::Ok; }
            ExcelResult WriteRows(const std::string&, int, int, int, const ExcelRowBlock&) override
            {
                return ExcelResult::Ok;
            }
            ExcelResult Flush() override { return ExcelResult::Ok; }
            void Close() override {}
        };
        return std::make_unique<Held>(recorder, open);
    });
    held.Enqueue(&blocker, {"/tmp/b", "blocker", 1, 1}, nullptr, 1, 1, 0, true);
    // Take also removes the name blocker from the record, which is why the final list holds kept
    // alone.
    while (recorder.Take().empty())
        std::this_thread::yield();  // the worker is in its first pass
    held.Enqueue(&gone, {"/tmp/b", "gone", 1, 1}, nullptr, 1, 1, 0, true);
    held.Enqueue(&kept, {"/tmp/b", "kept", 1, 1}, nullptr, 1, 1, 0, true);
    // Runs in its own thread because the worker is still held. Should the call wait for the
    // running pass, the test can still go on and open the gate.
    std::thread cancel([&] { held.CancelJobs(&gone); });
    // Two jobs are waiting and the running one is not counted, so a count of 1 means that gone has
    // left the queue and kept is still in it.
    while (held.GetQueuedCount() != 1)
        std::this_thread::yield();
    // The gate has to open before the join and WaitIdle, or the held worker would never finish and
    // the test would hang.
    gate.set_value();
    cancel.join();
    held.WaitIdle();
    EXPECT_THAT(recorder.Take(), ElementsAre("kept"));
}

// The whole text must be a number and must contain one point: 12.50 becomes 12.5, while 12, 1,5
// and 1.5x stay text.
TEST(CellTextToVariantTest, OnlyWholeNumbersWithAPointBecomeNumbers)
{
    const struct {
        const char* text;
        bool number;
        double value;
    } cases[] = {{"0.5", true, 0.5},  {"12.50", true, 12.5}, {"-3.25", true, -3.25}, {"12", false, 0},
                 {"1.2.3", false, 0}, {"1,5", false, 0},     {"", false, 0},         {"1.5x", false, 0}};
    for (const auto& c : cases) {
        const ExcelCell cell = CellTextToVariant(c.text);
        // Stops the test on a wrong kind, because std::get below would throw if the cell held no
        // double.
        ASSERT_EQ(std::holds_alternative<double>(cell), c.number) << c.text;
        if (c.number) {
            EXPECT_DOUBLE_EQ(std::get<double>(cell), c.value);
        }
    }
}

TEST(ExcelFilePathTest, ABookWithoutExtensionBecomesAnXlsxFile)
{
    EXPECT_EQ(ExcelFilePath("/tmp/Data"), "/tmp/Data.xlsx");
    EXPECT_EQ(ExcelFilePath("/tmp/Data.xlsx"), "/tmp/Data.xlsx");
    // The point in my.dir belongs to a folder, so it does not count as an extension of the book.
    EXPECT_EQ(ExcelFilePath("/tmp/my.dir/Data"), "/tmp/my.dir/Data.xlsx");
}

// Sheets are numbered from 1 inside the archive, in the order in which they were added to the
// workbook.
std::string SheetXml(const std::filesystem::path& file, int sheet)
{
    return Unzipped(file, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
}

TEST(XlsxExportTest, TheWorkbookHoldsCaptionsAndRowsInTheirCells)
{
    kestra::test::TempDir dir;
    // Made without a factory, this queue writes real files.
    ExcelExportQueue queue;
    ExcelHost host;
    CTRowSet set;
    AddExportColumns(set);
    AddExportRow(set, "A", W("Привет"), "1", "10");
    AddExportRow(set, "B", "b", "2", "20", /*mark=*/0);
    AddExportRow(set, "C", "c", "3", "12.50");
    std::mutex exportLock;
    CTableExport exporter(set, {&host, &queue, &exportLock, {}});
    exporter.ApplySettings(ExcelSettings(dir.path().string() + "/", W("Данные"), W("Лист")));
    exporter.RunExport();
    queue.WaitIdle();

    const auto file = dir / "Данные.xlsx";
    ASSERT_TRUE(std::filesystem::exists(file));
    // The mark by which the terminal knows its own workbooks.
    EXPECT_THAT(Unzipped(file, "docProps/custom.xml"), ::testing::HasSubstr("name=\"KestraTableExport\""));
    EXPECT_TRUE(IsOwnWorkbookFile(file.string()));
    const std::string xml = SheetXml(file, 1);
    // Captions in row 2 from column B; the first marked row in row 3, the
    // next marked row (the unmarked one takes no row) in row 4.
    EXPECT_THAT(xml, ::testing::HasSubstr("<c r=\"B2\" t=\"inlineStr\">"));
    // Four columns starting at B end at E, so this is the caption of the last one.
    EXPECT_THAT(xml, ::testing::HasSubstr("<c r=\"E2\" t=\"inlineStr\">"));
    EXPECT_THAT(xml, ::testing::HasSubstr("<c r=\"C3\" t=\"inlineStr\"><is><t>Привет</t></is></c>"));
    // Row C is the second marked row, so it is in row 4. Its sum of 12.50 contains a point and is
    // stored as the number 12.5.
    EXPECT_THAT(xml, ::testing::HasSubstr("<c r=\"E4\"><v>12.5</v></c>"));
    // X of 1 keeps column A empty. Two marked rows end at row 4, so row 5 must not exist either.
    EXPECT_EQ(xml.find("r=\"A2\""), std::string::npos);
    EXPECT_EQ(xml.find("r=\"B5\""), std::string::npos);
    EXPECT_THAT(xml, ::testing::HasSubstr("<t>Количество</t>"));
    EXPECT_THAT(xml, ::testing::HasSubstr("<t>c</t>"));
    EXPECT_EQ(xml.find("<t>b</t>"), std::string::npos);
    // Kept as text: a number without a point.
    EXPECT_THAT(xml, ::testing::HasSubstr("<t>10</t>"));
    // The parts a workbook program needs to open the file.
    EXPECT_THAT(Unzipped(file, "xl/workbook.xml"), ::testing::HasSubstr("<sheet name=\"Лист\" sheetId=\"1\""));
    EXPECT_THAT(Unzipped(file, "[Content_Types].xml"), ::testing::HasSubstr("/xl/worksheets/sheet1.xml"));
    EXPECT_THAT(Unzipped(file, "xl/_rels/workbook.xml.rels"), ::testing::HasSubstr("worksheets/sheet1.xml"));

    // A later export brings the change into the file, the other rows as they were.
    set.GetRow(set.FindRowIndex("C"))->SetText(1, "cc");
    exporter.RunExport();
    queue.WaitIdle();
    const std::string changed = SheetXml(file, 1);
    EXPECT_THAT(changed, ::testing::HasSubstr("<t>cc</t>"));
    EXPECT_THAT(changed, ::testing::HasSubstr("<c r=\"C3\" t=\"inlineStr\"><is><t>Привет</t></is></c>"));
    // No temporary file may be left beside the workbook once the queue is idle.
    EXPECT_FALSE(std::filesystem::exists(dir / "Данные.xlsx.tmp"));
}

TEST(XlsxExportTest, AForeignWorkbookIsToldOnceAndAgainOnlyAfterTheFileWasWrittenWell)
{
    kestra::test::TempDir dir;
    const auto file = dir / "book.xlsx";
    kestra::test::WriteFile(file, "the user's own workbook");
    ExcelExportQueue queue;
    ExcelHost host;
    CTRowSet set;
    AddExportColumns(set);
    AddExportRow(set, "A", "a", "1", "10");
    std::mutex exportLock;
    CTableExport exporter(set, {&host, &queue, &exportLock, {}});
    exporter.ApplySettings(ExcelSettings(dir.path().string() + "/", "book", "S"));
    const std::string told = W("Экспорт в Excel: файл '") + dir.path().string() + "/book.xlsx" +
                             W("' создан не терминалом и не будет перезаписан");
    // The text differs in each pass, so there is always something to export and each pass meets
    // the foreign file again. The message must still come once, not three times.
    for (int pass = 0; pass < 3; ++pass) {
        set.GetRow(0)->SetText(1, "a" + std::to_string(pass));
        set.GetRow(0)->SetChanged(true);
        exporter.RunExport();
        queue.WaitIdle();
    }
    EXPECT_EQ(kestra::test::ReadFile(file), "the user's own workbook");
    EXPECT_THAT(host.stopped, ElementsAre(told));

    // The user moves the file away: the export writes, and a later foreign
    // file is told of again.
    std::filesystem::remove(file);
    // No cell is edited before this run. The jobs before it failed, and a failed job asks for a
    // full rewrite, so the table is sent whole.
    exporter.RunExport();
    queue.WaitIdle();
    EXPECT_TRUE(IsOwnWorkbookFile(file.string()));
    kestra::test::WriteFile(file, "another workbook");
    set.GetRow(0)->SetText(1, "b");
    set.GetRow(0)->SetChanged(true);
    exporter.RunExport();
    queue.WaitIdle();
    EXPECT_EQ(kestra::test::ReadFile(file), "another workbook");
    // The good write in between ended the silence, so the same text is told a second time.
    EXPECT_THAT(host.stopped, ElementsAre(told, told));
}

TEST(XlsxExportTest, AWorkbookTheTerminalDidNotWriteIsNeverOverwritten)
{
    kestra::test::TempDir dir;
    const auto file = dir / "mine.xlsx";
    kestra::test::WriteFile(file, "the user's own workbook");
    ExcelExportQueue queue;
    ExcelExportTarget target;
    target.fullRewrite = 0;
    // The job goes straight into the queue, with no exporter or host. It is a full one without
    // rows, and the refusal shows only in the target and in the untouched file.
    queue.Enqueue(&target, {dir.path().string() + "/mine.xlsx", "S", 1, 1}, nullptr, 1, 1, 0, true);
    queue.WaitIdle();
    EXPECT_EQ(kestra::test::ReadFile(file), "the user's own workbook");
    EXPECT_EQ(target.fullRewrite, 1);
}

TEST(XlsxExportTest, TwoTablesShareOneWorkbookEachOnItsSheet)
{
    kestra::test::TempDir dir;
    ExcelExportQueue queue;
    ExcelExportTarget first, second;
    const std::string path = dir.path().string() + "/shared";
    // Key 1 with an offset of 1 gives row 2, and X of 1 gives column B, so both texts are expected
    // in B2 of their own sheets.
    auto block = [](const char* text) {
        auto b = std::make_unique<ExcelRowBlock>();
        (*b)[1] = {text};
        return b;
    };
    queue.Enqueue(&first, {path, "One", 1, 1}, block("first"), 1, 1, 0, true);
    queue.Enqueue(&second, {path, "Two", 1, 1}, block("second"), 1, 1, 0, true);
    queue.WaitIdle();
    const auto file = dir / "shared.xlsx";
    // Read after both jobs are done, so it also shows that adding the second sheet kept the first
    // one's cells.
    EXPECT_THAT(SheetXml(file, 1), ::testing::HasSubstr("<c r=\"B2\" t=\"inlineStr\"><is><t>first</t></is></c>"));
    EXPECT_THAT(SheetXml(file, 2), ::testing::HasSubstr("<c r=\"B2\" t=\"inlineStr\"><is><t>second</t></is></c>"));
}

}  // namespace

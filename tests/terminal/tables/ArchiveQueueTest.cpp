#include "terminal/tables/ArchiveQueue.h"

#include "platform/Cp1251.h"
#include "terminal/tables/ArchiveNames.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <sys/stat.h>

namespace {

using kestra::ArchiveQueue;
using kestra::test::ReadFile;
using kestra::test::TempDir;
using kestra::test::WriteFile;
namespace fs = std::filesystem;

CTime64 Day(int d, int h = 0, int mi = 0)
{
    CTime64 t;
    t.SetParts(2024, 1, d, h, mi);
    return t;
}

std::time_t Midnight(int d) { return Day(d).GetDateAsTime(); }

// A chart whose day files hold "day:<n>" for day n of January 2024; reading
// one makes it hold that day. "empty" content adds no day, as a file without
// records does.
class FakeChart : public kestra::IArchiveChart {
public:
    std::string GetBoard() const override { return board; }
    std::string GetCode() const override { return code; }
    std::string GetArchiveTable() const override { return table; }
    int GetPeriodIndex() const override { return period; }
    kestra::ArchiveHistory GetHistory() const override { return history; }
    bool MarkArchiveRequested() override { return !std::exchange(requested, true); }
    void PruneDaysBefore(std::time_t cutOff) override
    {
        cutOffs.push_back(cutOff);
        std::erase_if(held, [cutOff](std::time_t day) { return day < cutOff; });
    }
    bool HoldsDay(std::time_t midnight) override
    {
        ++asked;
        return held.contains(midnight);
    }
    void AddArchiveData(std::string_view bytes) override
    {
        added.emplace_back(bytes);
        if (bytes.starts_with("day:")) held.insert(Midnight(std::stoi(std::string(bytes.substr(4)))));
    }
    void NotifyViews() override { ++notifies; }

    std::string board = "TQBR";
    std::string code = "SBER";
    std::string table = "ALL_TRADES";
    int period = 1;
    kestra::ArchiveHistory history{1, 3, 0, 0};
    bool requested = false;
    std::set<std::time_t> held;
    std::vector<std::string> added;
    std::vector<std::time_t> cutOffs;
    int notifies = 0;
    int asked = 0;  // days asked about
};

class QueueJournal : public kestra::IJournalSink {
public:
    void AddJournalLine(std::string_view text) override { lines.emplace_back(text); }
    std::vector<std::string> lines;
};

class ArchiveQueueTest : public ::testing::Test {
protected:
    ArchiveQueueTest() { fs::create_directories(programFolder); }

    std::unique_ptr<ArchiveQueue> MakeQueue(const fs::path& program)
    {
        kestra::ArchiveQueueSetup setup{programFolder, program, [] { return Day(5); }};
        return std::make_unique<ArchiveQueue>(std::move(setup), journal);
    }

    fs::path DayFile(int d, const std::string& period = "1 minute") const
    {
        return programFolder / "Archive/Archive/ALL_TRADES/TQBR/SBER" / period / kestra::ArchiveDayFileName(2024, 1, d);
    }
    void PutDay(int d, const std::string& content = {}) const
    {
        fs::create_directories(DayFile(d).parent_path());
        WriteFile(DayFile(d), content.empty() ? "day:" + std::to_string(d) : content);
    }

    // A stand-in downloader: records its arguments and folder, runs `body`,
    // notes its end in "ended.txt" and ends with `ending` (an exit or a kill).
    fs::path WriteProgram(const std::string& body, const std::string& ending) const
    {
        const fs::path program = dir.path() / "bin" / "zivozarivid";
        fs::create_directories(program.parent_path());
        WriteFile(program, "#!/bin/sh\n"
                           "printf '%s\\n' \"$0\" \"$@\" > args.txt\n"
                           "pwd >> runs.txt\n" +
                               body + "\necho >> ended.txt\n" + ending + "\n");
        ::chmod(program.c_str(), 0755);
        return program;
    }
    // Waits for "go" in its folder (a minute at most, so none outlives a test).
    static constexpr const char* kWaitForGo =
        "n=0; while [ ! -e go ] && [ $n -lt 6000 ]; do sleep 0.01; n=$((n+1)); done";

    std::string NewDayBody(int d) const
    {
        return "mkdir -p 'Archive/ALL_TRADES/TQBR/SBER/1 minute' && printf 'day:" + std::to_string(d) +
               "' > 'Archive/ALL_TRADES/TQBR/SBER/1 minute/" + kestra::ArchiveDayFileName(2024, 1, d) + "'";
    }

    // Runs the worker's cycles until the condition holds (a guard against a
    // hang, not a timing check).
    static bool CycleUntil(ArchiveQueue& queue, const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            queue.RunArchiveQueue();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    std::vector<std::string> Lines(const fs::path& file) const
    {
        std::vector<std::string> lines;
        std::istringstream in(ReadFile(file));
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    TempDir dir;
    const fs::path programFolder = dir.path() / "home";
    QueueJournal journal;
};

TEST_F(ArchiveQueueTest, RequestsThatQueueNothing)
{
    auto queue = MakeQueue("/nonexistent/zivozarivid");
    EXPECT_FALSE(queue->QueueArchiveRequest(nullptr, false, false));

    auto noBoard = std::make_shared<FakeChart>();
    noBoard->board.clear();
    auto noCode = std::make_shared<FakeChart>();
    noCode->code.clear();
    EXPECT_FALSE(queue->QueueArchiveRequest(noBoard, false, false));
    EXPECT_FALSE(queue->QueueArchiveRequest(noCode, false, false));
    EXPECT_FALSE(noBoard->requested);
    EXPECT_FALSE(noCode->requested);

    auto chart = std::make_shared<FakeChart>();
    EXPECT_TRUE(queue->QueueArchiveRequest(chart, false, false));
    EXPECT_FALSE(queue->QueueArchiveRequest(chart, true, true));  // a chart asks once
    EXPECT_EQ(queue->GetJobCount(), 1u);
    EXPECT_TRUE(journal.lines.empty());

    for (const auto& [board, code, table] :
         {std::tuple{"..", "SBER", "ALL_TRADES"}, std::tuple{"TQBR", "../../x", "ALL_TRADES"},
          std::tuple{"TQBR", "SBER", "A/B"}, std::tuple{"TQBR", "SB ER", "ALL_TRADES"}}) {
        auto bad = std::make_shared<FakeChart>();
        bad->board = board;
        bad->code = code;
        bad->table = table;
        journal.lines.clear();
        EXPECT_FALSE(queue->QueueArchiveRequest(bad, false, false));
        ASSERT_EQ(journal.lines.size(), 1u);
        EXPECT_NE(journal.lines[0].find(W("недопустимое имя")), std::string::npos);
        EXPECT_TRUE(bad->cutOffs.empty());
    }
    EXPECT_EQ(queue->GetJobCount(), 1u);
}

TEST_F(ArchiveQueueTest, CutOffIsTodayForKeepOrReloadElseFirstDay)
{
    auto queue = MakeQueue("/nonexistent/zivozarivid");
    const std::tuple<bool, bool, std::time_t> cases[] = {
        {false, false, Midnight(2)}, {true, false, Midnight(5)}, {false, true, Midnight(5)}, {true, true, Midnight(5)}};
    for (const auto& [keep, reload, cutOff] : cases) {
        auto chart = std::make_shared<FakeChart>();  // 3 days back from the 5th
        chart->held = {Midnight(1), Midnight(2), Midnight(4)};
        ASSERT_TRUE(queue->QueueArchiveRequest(chart, keep, reload));
        EXPECT_EQ(chart->cutOffs, std::vector<std::time_t>{cutOff}) << keep << reload;
    }
}

TEST_F(ArchiveQueueTest, DaysOfTheRangeAreReadInclusiveOnceEach)
{
    for (int d : {1, 2, 3, 5, 6})
        PutDay(d);  // the 4th is missing; the 1st and 6th lie outside
    PutDay(7, "empty");
    auto queue = MakeQueue("/nonexistent/zivozarivid");
    auto chart = std::make_shared<FakeChart>();
    chart->held = {Midnight(3)};

    CArcLoader job;
    job.chart = chart;
    job.board = "TQBR";
    job.code = "SBER";
    job.from = Day(2, 15, 30);  // a time of day does not move the first date
    job.to = Day(5, 9, 0);
    queue->LoadArchiveDays(job);
    EXPECT_EQ(chart->added, (std::vector<std::string>{"day:2", "day:5"}));
    EXPECT_EQ(chart->notifies, 1);

    // Nothing is handed over twice: held days and files read before are skipped.
    PutDay(4);
    job.to = Day(7);
    queue->LoadArchiveDays(job);
    EXPECT_EQ(chart->added, (std::vector<std::string>{"day:2", "day:5", "day:4", "day:6", "empty"}));
    queue->LoadArchiveDays(job);
    EXPECT_EQ(chart->added.size(), 5u);
    EXPECT_EQ(chart->notifies, 3);

    // A one-day range reads one file; another period reads its own folder.
    auto other = std::make_shared<FakeChart>();
    job.chart = other;
    job.loadedFiles.clear();
    job.from = job.to = Day(6);
    queue->LoadArchiveDays(job);
    EXPECT_EQ(other->added, std::vector<std::string>{"day:6"});
    other->period = 0;
    other->held.clear();
    job.loadedFiles.clear();
    queue->LoadArchiveDays(job);
    EXPECT_EQ(other->added.size(), 1u);
}

// A range read is the day files of it that are on disk: a range to the
// calendar's end (a stored end far in the future) costs the files in the
// folder, not a look at each of its millions of days; a name that is no
// day's is not read.
TEST_F(ArchiveQueueTest, ARangeOfAnyLengthCostsTheDayFilesThereAre)
{
    for (int d : {2, 6})
        PutDay(d);
    const fs::path folder = DayFile(1).parent_path();
    WriteFile(folder / "99991231", "far");
    WriteFile(folder / "20240230", "no such day");
    WriteFile(folder / "2024010", "short");
    WriteFile(folder / "notes.txt", "no day");
    auto queue = MakeQueue("/nonexistent/zivozarivid");
    auto chart = std::make_shared<FakeChart>();
    CArcLoader job;
    job.chart = chart;
    job.board = "TQBR";
    job.code = "SBER";
    job.from = Day(1);
    job.to.SetParts(9999, 12, 31, 23, 59, 59);
    queue->LoadArchiveDays(job);
    EXPECT_EQ(chart->added, (std::vector<std::string>{"day:2", "day:6", "far"}));
    EXPECT_EQ(chart->asked, 3);
}

TEST_F(ArchiveQueueTest, DatesTheCalendarCannotHoldEndTheReading)
{
    PutDay(1);
    auto queue = MakeQueue("/nonexistent/zivozarivid");
    auto chart = std::make_shared<FakeChart>();
    CArcLoader job;
    job.chart = chart;
    job.board = "TQBR";
    job.code = "SBER";
    job.from.SetParts(1899, 12, 31);
    job.to = Day(1);
    queue->LoadArchiveDays(job);
    EXPECT_TRUE(chart->added.empty());
    EXPECT_EQ(chart->notifies, 1);
}

TEST_F(ArchiveQueueTest, ProgramThatCannotStartDropsTheJobWithAJournalLine)
{
    PutDay(3);
    auto queue = MakeQueue(dir.path() / "missing" / "zivozarivid");
    auto chart = std::make_shared<FakeChart>();
    ASSERT_TRUE(queue->QueueArchiveRequest(chart, false, false));
    queue->RunArchiveQueue();
    EXPECT_EQ(queue->GetJobCount(), 0u);
    EXPECT_EQ(chart->added, std::vector<std::string>{"day:3"});  // the days on disk stay
    ASSERT_EQ(journal.lines.size(), 1u);
    EXPECT_EQ(journal.lines[0].rfind(W("Не удалось запустить программу загрузки архива ") +
                                         (dir.path() / "missing" / "zivozarivid").string(),
                                     0),
              0u)
        << journal.lines[0];
}

// Whatever way the downloader ends, the job reads what arrived and goes;
// an end other than a complete job (0) or days missing (75, asked again)
// is a failure the trader is told of in the journal.
TEST_F(ArchiveQueueTest, AnyEndOfTheProgramFinishesTheJob)
{
    struct Case {
        const char* ending;
        std::vector<std::string> journal;
    };
    const Case cases[] = {
        {"exit 0", {}},
        {"exit 1", {W("Загрузка архива завершилась с ошибкой, код 1: SBER")}},
        {"exit 3", {W("Загрузка архива завершилась с ошибкой, код 3: SBER")}},
        {"exit 255", {W("Загрузка архива завершилась с ошибкой, код 255: SBER")}},
        {"kill -9 $$", {W("Загрузка архива прервана: SBER")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ending);
        fs::remove_all(programFolder);
        journal.lines.clear();
        PutDay(3);
        auto queue = MakeQueue(WriteProgram(NewDayBody(4), c.ending));
        auto chart = std::make_shared<FakeChart>();
        ASSERT_TRUE(queue->QueueArchiveRequest(chart, false, false));
        queue->RunArchiveQueue();  // reads the 3rd, starts the download
        EXPECT_EQ(chart->added, std::vector<std::string>{"day:3"});
        ASSERT_EQ(queue->GetJobCount(), 1u);
        ASSERT_TRUE(CycleUntil(*queue, [&] { return queue->GetJobCount() == 0; }));
        // After the program: only the day that was not held yet.
        EXPECT_EQ(chart->added, (std::vector<std::string>{"day:3", "day:4"}));
        EXPECT_EQ(chart->notifies, 2);
        EXPECT_EQ(journal.lines, c.journal);
        // It ran in the program folder's "Archive".
        EXPECT_EQ(Lines(programFolder / "Archive" / "runs.txt"),
                  std::vector<std::string>{fs::canonical(programFolder / "Archive").string()});
    }
}

// The downloader's exit code 75 says days are missing that asking again may
// bring: the job reads what arrived and starts it again, a reload as a
// reload (the days it could not have anew kept their old files, which only
// a reload asks for again), and reads what the second run brings.
TEST_F(ArchiveQueueTest, AnIncompleteDownloadIsAskedAgainForWhatIsMissing)
{
    PutDay(3);
    const std::string firstRun = "if [ \"$(wc -l < runs.txt)\" -eq 1 ]; then " + NewDayBody(4) +
                                 "; echo >> ended.txt; exit 75; fi; " + NewDayBody(5);
    auto queue = MakeQueue(WriteProgram(firstRun, "exit 0"));
    auto chart = std::make_shared<FakeChart>();
    ASSERT_TRUE(queue->QueueArchiveRequest(chart, false, true));
    ASSERT_TRUE(CycleUntil(*queue, [&] { return queue->GetJobCount() == 0; }));

    EXPECT_EQ(chart->added, (std::vector<std::string>{"day:3", "day:4", "day:5"}));
    EXPECT_EQ(Lines(programFolder / "Archive" / "runs.txt").size(), 2u);
    const auto args = Lines(programFolder / "Archive" / "args.txt");  // the second run's
    ASSERT_EQ(args.size(), 9u);
    EXPECT_EQ(args[7], "-caller:Kestra");
    EXPECT_EQ(args.back(), "-reload");
    EXPECT_TRUE(journal.lines.empty());
}

// A downloader that keeps ending incomplete is started a bounded number of
// times; the job then ends with what arrived and a journal line.
TEST_F(ArchiveQueueTest, ADownloadThatStaysIncompleteEndsAfterBoundedRunsWithAJournalLine)
{
    auto queue = MakeQueue(WriteProgram(NewDayBody(4), "exit 75"));
    auto chart = std::make_shared<FakeChart>();
    ASSERT_TRUE(queue->QueueArchiveRequest(chart, false, false));
    ASSERT_TRUE(CycleUntil(*queue, [&] { return queue->GetJobCount() == 0; }));

    EXPECT_EQ(Lines(programFolder / "Archive" / "runs.txt").size(), 3u);
    EXPECT_EQ(chart->added, std::vector<std::string>{"day:4"});
    EXPECT_EQ(journal.lines, std::vector<std::string>{W("Архив загружен не полностью: SBER")});
}

TEST_F(ArchiveQueueTest, ProgramGetsTheJobsArgumentVector)
{
    const fs::path program = WriteProgram("", "exit 0");
    const std::string to = std::to_string(Day(5).GetValue());
    for (const bool reload : {false, true}) {
        auto queue = MakeQueue(program);
        auto chart = std::make_shared<FakeChart>();
        chart->period = 6;
        ASSERT_TRUE(queue->QueueArchiveRequest(chart, false, reload));
        ASSERT_TRUE(CycleUntil(*queue, [&] { return queue->GetJobCount() == 0; }));
        std::vector<std::string> expected{program.string(),
                                          "-code:SBER",
                                          "-board:TQBR",
                                          "-table:ALL_TRADES",
                                          "-period:1D",
                                          "-to:" + to,
                                          "-from:" + std::to_string(Day(2).GetValue()),
                                          "-caller:Kestra"};
        if (reload) expected.push_back("-reload");
        EXPECT_EQ(Lines(programFolder / "Archive" / "args.txt"), expected);
    }

    // An explicit range goes as given; a chart that does not ask for history gets today.
    const std::tuple<kestra::ArchiveHistory, CTime64, CTime64> ranges[] = {
        {{2, 0, Day(2, 10, 30).GetDateTimeRecord(), Day(4, 18, 45).GetDateTimeRecord()},
         Day(2, 10, 30),
         Day(4, 18, 45)},
        {{0, 10, 0, 0}, Day(5), Day(5)},
        {{1, 0, 0, 0}, Day(5), Day(5)},
    };
    for (const auto& [history, from, to] : ranges) {
        auto queue = MakeQueue(program);
        auto chart = std::make_shared<FakeChart>();
        chart->history = history;
        ASSERT_TRUE(queue->QueueArchiveRequest(chart, false, false));
        ASSERT_TRUE(CycleUntil(*queue, [&] { return queue->GetJobCount() == 0; }));
        const auto args = Lines(programFolder / "Archive" / "args.txt");
        ASSERT_EQ(args.size(), 8u);
        EXPECT_EQ(args[5], "-to:" + std::to_string(to.GetValue()));
        EXPECT_EQ(args[6], "-from:" + std::to_string(from.GetValue()));
    }
}

TEST_F(ArchiveQueueTest, OnlyTheOldestJobAdvancesAndARunningOneStays)
{
    const fs::path program = WriteProgram(kWaitForGo, "exit 0");
    auto queue = MakeQueue(program);
    auto first = std::make_shared<FakeChart>();
    auto second = std::make_shared<FakeChart>();
    second->code = "GAZP";
    ASSERT_TRUE(queue->QueueArchiveRequest(first, false, false));
    ASSERT_TRUE(queue->QueueArchiveRequest(second, false, false));

    for (int i = 0; i < 5; ++i)
        queue->RunArchiveQueue();
    EXPECT_EQ(queue->GetJobCount(), 2u);
    EXPECT_EQ(first->notifies, 1);   // read once before the start
    EXPECT_EQ(second->notifies, 0);  // not touched while the first runs
    ASSERT_TRUE(CycleUntil(*queue, [&] { return fs::exists(programFolder / "Archive" / "runs.txt"); }));

    WriteFile(programFolder / "Archive" / "go", "");
    ASSERT_TRUE(CycleUntil(*queue, [&] { return queue->GetJobCount() == 0; }));
    EXPECT_EQ(first->notifies, 2);
    EXPECT_EQ(second->notifies, 2);
    EXPECT_EQ(Lines(programFolder / "Archive" / "runs.txt").size(), 2u);
    EXPECT_EQ(Lines(programFolder / "Archive" / "args.txt").at(1), "-code:GAZP");
}

TEST_F(ArchiveQueueTest, ClosedChartsLoseTheirJobs)
{
    const fs::path program = WriteProgram(kWaitForGo, "exit 0");
    auto queue = MakeQueue(program);
    auto running = std::make_shared<FakeChart>();
    auto waiting = std::make_shared<FakeChart>();
    auto gone = std::make_shared<FakeChart>();
    ASSERT_TRUE(queue->QueueArchiveRequest(running, false, false));
    ASSERT_TRUE(queue->QueueArchiveRequest(waiting, false, false));
    ASSERT_TRUE(queue->QueueArchiveRequest(gone, false, false));
    queue->RunArchiveQueue();
    gone.reset();

    // The closing chart's running job goes; so does the job of a chart already gone.
    queue->CancelJobsOf(running.get());
    EXPECT_EQ(queue->GetJobCount(), 1u);
    WriteFile(programFolder / "Archive" / "go", "");
    ASSERT_TRUE(CycleUntil(*queue, [&] { return queue->GetJobCount() == 0; }));
    EXPECT_EQ(waiting->notifies, 2);
    // The dropped job's program was left to finish on its own.
    ASSERT_TRUE(CycleUntil(*queue, [&] { return Lines(programFolder / "Archive" / "ended.txt").size() == 2; }));

    // A chart that closes while queued: its job is dropped without a start.
    fs::remove(programFolder / "Archive" / "runs.txt");
    auto closing = std::make_shared<FakeChart>();
    ASSERT_TRUE(queue->QueueArchiveRequest(closing, false, false));
    closing.reset();
    queue->RunArchiveQueue();
    EXPECT_EQ(queue->GetJobCount(), 0u);
    EXPECT_FALSE(fs::exists(programFolder / "Archive" / "runs.txt"));

    ASSERT_TRUE(queue->QueueArchiveRequest(running = std::make_shared<FakeChart>(), false, false));
    queue->ReleaseAll();
    EXPECT_EQ(queue->GetJobCount(), 0u);
    EXPECT_TRUE(journal.lines.empty());
}

}  // namespace

// The one queue of workbook write jobs of the table exports and its worker
// thread, which carries them out with one workbook session per file, and
// writes each file only when its cells changed, at most once every few
// seconds (see ExcelWritePacing).
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "terminal/tables/ExcelWorkbook.h"

namespace kestra::tables {

// The workbook part of a table's export settings. The queue only ever sets
// its full-rewrite mark; the placement travels with each job.
struct ExcelExportTarget {
    bool enabled = false;
    std::string book;
    std::string sheet;
    std::string folder;
    int x = 1;  // sheet columns left free before the table
    int y = 1;  // sheet rows left free above it
    // Non-zero: the next export of the table rewrites every row.
    std::atomic<int> fullRewrite{1};
};

// Where a job writes, taken from the target when the job is made.
struct SExcelPlacement {
    std::string path;  // folder followed directly by book
    std::string sheet;
    int x = 1;
    int y = 1;
    static SExcelPlacement Of(const ExcelExportTarget& target)
    {
        return {target.folder + target.book, target.sheet, target.x, target.y};
    }
};

// The workbook file of a path: ".xlsx" added when the book has no extension.
std::string ExcelFilePath(const std::string& path);

// Where the failures of a table's workbook are told: the first failure of a
// workbook path, and again only after the path was written well once more.
class ExcelFailureJournal {
public:
    virtual ~ExcelFailureJournal() = default;
    virtual void ReportExcelFailure(const std::string& text) = 0;
};

// The journal text of a failure of the workbook file.
std::string ExcelFailureText(ExcelResult result, const std::string& file);

struct ExcelExportJob {
    ExcelExportTarget* target = nullptr;
    SExcelPlacement placement;
    std::unique_ptr<ExcelRowBlock> rows;  // null: clear the table's area
    int lastColumn = 0;
    int columnCount = 0;
    int rowCount = 0;
    bool full = true;
    // Lives as long as the target; null: failures are not told.
    ExcelFailureJournal* journal = nullptr;
};

// How often a workbook file is written. A ticking table changes its cells
// every second, and each write copies the whole file, the trader's part of
// it too: the changes of the jobs carried out are held back until the file
// was last written at least `least` ago, and a large file waits longer, so
// that its writes average no more than `bytesPerSecond`. A change that comes
// after a quiet time is written at once; the last change held back is
// written when its time comes, or when the queue ends.
struct ExcelWritePacing {
    using Clock = std::chrono::steady_clock;
    std::chrono::milliseconds least{5000};
    double bytesPerSecond = 5e6;
    // What tells the time; empty: the steady clock.
    std::function<Clock::time_point()> clock;
};

class ExcelExportQueue {
public:
    using WorkbookFactory = std::function<std::unique_ptr<ExcelWorkbook>()>;

    // Without a factory the sessions are .xlsx files.
    explicit ExcelExportQueue(WorkbookFactory factory = {}, ExcelWritePacing pacing = {});
    // Discards the queued jobs, lets the worker write what it held back and
    // close every session, and waits for it.
    ~ExcelExportQueue();
    ExcelExportQueue(const ExcelExportQueue&) = delete;
    ExcelExportQueue& operator=(const ExcelExportQueue&) = delete;

    // The queue of the process.
    static ExcelExportQueue& Global();

    // Queues a job (the queue owns the block from now on) and wakes the
    // worker, which is started by the first call. Any thread.
    void Enqueue(ExcelExportTarget* target, SExcelPlacement placement, std::unique_ptr<ExcelRowBlock> rows,
                 int columnCount, int rowCount, int lastColumn, bool full);
    // Queues jobs that one pass carries out together (a clear job and the
    // rows that follow it), so the file is never written between them.
    void Enqueue(std::vector<ExcelExportJob> jobs);
    // Drops the target's queued jobs and waits for a pass under way to end,
    // so the target may be freed afterwards.
    void CancelJobs(const ExcelExportTarget* target);
    // Jobs waiting for the next pass.
    size_t GetQueuedCount();
    // Waits until the worker has carried out every job queued so far; the
    // writes the pacing holds back may still wait.
    void WaitCarriedOut();
    // Waits until the worker has carried out every job queued so far and
    // written every file they changed, at once.
    void WaitIdle();
    // Paces the writes from now on as `pacing` says (the queue of the
    // process is made with the steady clock and the default rates).
    void SetPacing(ExcelWritePacing pacing);

private:
    using Clock = ExcelWritePacing::Clock;
    // A table whose rows a session holds and has not written yet.
    struct Unwritten {
        ExcelExportTarget* target = nullptr;
        ExcelFailureJournal* journal = nullptr;
    };

    void Run();
    Clock::time_point Now() const;
    // When the first of the files held back may be written; nullopt: none is.
    std::optional<Clock::time_point> NextWrite() const;
    void CarryOut(ExcelExportJob& job, std::set<std::string>& refreshed);
    // Writes the files whose time came (every file held back when `now`).
    void WriteDue(bool now);
    // Tells the journal of a failure of the path unless it was told already.
    void ReportFailure(const std::string& path, ExcelResult result, ExcelFailureJournal* journal);
    // The session of the job's path; the first job of a pass for a path
    // brings an open session up to date with its file.
    ExcelWorkbook* GetWorkbook(ExcelExportJob& job, bool firstOfPass);
    // The rows the session held unwritten are gone: their tables rewrite them all.
    void ForgetUnwritten(const std::string& path);
    void DropWorkbook(const std::string& path);

    WorkbookFactory m_factory;
    // Guards the pacing, which the worker reads with or without m_lock
    // (taken after it).
    mutable std::mutex m_pacingLock;
    ExcelWritePacing m_pacing;
    // The sessions by workbook path: used by the worker thread alone.
    std::map<std::string, std::unique_ptr<ExcelWorkbook>> m_workbooks;
    // The paths whose failure the journal was told of (worker thread alone).
    std::set<std::string> m_failedPaths;
    // The paths whose file was told to have other names that keep the old
    // file (worker thread alone).
    std::set<std::string> m_toldOtherNames;
    // When each path may be written again (worker thread alone).
    std::map<std::string, Clock::time_point> m_nextWrite;
    // Guards the jobs, the worker's state and what the worker holds unwritten
    // (not held while jobs are carried out).
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<ExcelExportJob> m_jobs;
    // The paths whose sessions hold changes not written, with the tables they
    // came from: changed by the worker during a pass, by CancelJobs between
    // passes, under the lock.
    std::map<std::string, std::vector<Unwritten>> m_unwritten;
    bool m_running = false;
    bool m_busy = false;      // a pass is under way
    bool m_writeNow = false;  // WaitIdle asks for what is held back
    int m_cancelling = 0;     // CancelJobs calls waiting: no pass starts meanwhile
    std::thread m_worker;
};

}  // namespace kestra::tables

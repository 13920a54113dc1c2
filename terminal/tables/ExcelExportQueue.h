// The one queue of workbook write jobs of the table exports and its worker
// thread, which carries them out with one workbook session per file.
#pragma once
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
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

class ExcelExportQueue {
public:
    using WorkbookFactory = std::function<std::unique_ptr<ExcelWorkbook>()>;

    // Without a factory the sessions are .xlsx files.
    explicit ExcelExportQueue(WorkbookFactory factory = {});
    // Discards the queued jobs, lets the worker close every session and waits for it.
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
    // Waits until the worker has carried out every job queued so far.
    void WaitIdle();

private:
    void Run();
    struct Touched {
        std::vector<ExcelExportTarget*> targets;
        ExcelFailureJournal* journal = nullptr;
    };
    void CarryOut(ExcelExportJob& job, std::map<std::string, Touched>& touched);
    // Tells the journal of a failure of the path unless it was told already.
    void ReportFailure(const std::string& path, ExcelResult result, ExcelFailureJournal* journal);
    // The session of the job's path; the first job of a pass for a path
    // brings an open session up to date with its file.
    ExcelWorkbook* GetWorkbook(ExcelExportJob& job, bool firstOfPass);
    void DropWorkbook(const std::string& path);

    WorkbookFactory m_factory;
    // The sessions by workbook path: used by the worker thread alone.
    std::map<std::string, std::unique_ptr<ExcelWorkbook>> m_workbooks;
    // The paths whose failure the journal was told of (worker thread alone).
    std::set<std::string> m_failedPaths;
    // Guards the jobs and the worker's state (not held while jobs are carried out).
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<ExcelExportJob> m_jobs;
    bool m_running = false;
    bool m_busy = false;    // a pass is under way
    unsigned m_passes = 0;  // passes ended
    std::thread m_worker;
};

}  // namespace kestra::tables

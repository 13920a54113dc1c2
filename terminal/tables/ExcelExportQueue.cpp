#include "terminal/tables/ExcelExportQueue.h"

#include <algorithm>
#include <utility>

#include "platform/Cp1251.h"

namespace kestra::tables {

std::string ExcelFilePath(const std::string& path)
{
    const size_t name = path.find_last_of('/');
    const size_t dot = path.find('.', name == std::string::npos ? 0 : name + 1);
    return dot == std::string::npos ? path + ".xlsx" : path;
}

std::string ExcelFailureText(ExcelResult result, const std::string& file)
{
    if (result == ExcelResult::ForeignFile)
        return W("Экспорт в Excel: файл '") + file + W("' создан не терминалом и не будет перезаписан");
    if (result == ExcelResult::Unreadable)
        return W("Экспорт в Excel: файл '") + file + W("' не удалось прочитать, он оставлен без изменений");
    return W("Экспорт в Excel: не удалось записать файл '") + file + "'";
}

ExcelExportQueue::ExcelExportQueue(WorkbookFactory factory) : m_factory(std::move(factory))
{
    if (!m_factory) m_factory = [] { return MakeXlsxWorkbook(); };
}

ExcelExportQueue::~ExcelExportQueue()
{
    {
        std::lock_guard lock(m_lock);
        // Jobs still waiting are never written.
        m_jobs.clear();
        m_running = false;
    }
    m_wake.notify_all();
    // A pass only writes files, so it ends: waiting for it keeps the worker
    // from outliving the queue.
    if (m_worker.joinable()) m_worker.join();
}

ExcelExportQueue& ExcelExportQueue::Global()
{
    static ExcelExportQueue queue;
    return queue;
}

void ExcelExportQueue::Enqueue(ExcelExportTarget* target, SExcelPlacement placement,
                               std::unique_ptr<ExcelRowBlock> rows, int columnCount, int rowCount, int lastColumn,
                               bool full)
{
    std::vector<ExcelExportJob> jobs(1);
    ExcelExportJob& job = jobs.front();
    job.target = target;
    job.placement = std::move(placement);
    job.rows = std::move(rows);
    job.lastColumn = lastColumn;
    job.columnCount = columnCount;
    job.rowCount = rowCount;
    job.full = full;
    Enqueue(std::move(jobs));
}

void ExcelExportQueue::Enqueue(std::vector<ExcelExportJob> jobs)
{
    {
        std::lock_guard lock(m_lock);
        if (!m_worker.joinable()) {
            m_running = true;
            m_worker = std::thread([this] { Run(); });
        }
        for (ExcelExportJob& job : jobs) {
            if (!job.rows) {
                // A clear job belongs to a full rewrite.
                job.lastColumn = 0;
                job.full = true;
            }
            m_jobs.push_back(std::move(job));
        }
    }
    m_wake.notify_one();
}

void ExcelExportQueue::CancelJobs(const ExcelExportTarget* target)
{
    std::unique_lock lock(m_lock);
    std::erase_if(m_jobs, [target](const ExcelExportJob& job) { return job.target == target; });
    // A pass under way may still carry out or mark the target.
    const unsigned pass = m_passes;
    m_idle.wait(lock, [&] { return !m_busy || m_passes != pass; });
}

size_t ExcelExportQueue::GetQueuedCount()
{
    std::lock_guard lock(m_lock);
    return m_jobs.size();
}

void ExcelExportQueue::WaitIdle()
{
    std::unique_lock lock(m_lock);
    m_idle.wait(lock, [this] { return !m_running || (m_jobs.empty() && !m_busy); });
}

void ExcelExportQueue::Run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return !m_running || !m_jobs.empty(); });
        if (!m_running) break;
        // One pass carries out the jobs queued so far, without the lock, so
        // that producers never wait for files being written.
        std::deque<ExcelExportJob> jobs = std::exchange(m_jobs, {});
        m_busy = true;
        lock.unlock();

        // The targets each session wrote for in this pass: a failed flush sends
        // them all back to a full rewrite.
        std::map<std::string, Touched> touched;
        for (ExcelExportJob& job : jobs)
            CarryOut(job, touched);
        jobs.clear();
        for (auto& [path, written] : touched) {
            const auto it = m_workbooks.find(path);
            if (it == m_workbooks.end()) continue;
            const ExcelResult result = it->second->Flush();
            if (result == ExcelResult::Ok) {
                m_failedPaths.erase(path);
                continue;
            }
            ReportFailure(path, result, written.journal);
            if (result == ExcelResult::SessionLost) DropWorkbook(path);
            for (ExcelExportTarget* target : written.targets)
                target->fullRewrite = 1;
        }

        lock.lock();
        m_busy = false;
        ++m_passes;
        m_idle.notify_all();
    }
    lock.unlock();
    for (auto& [path, workbook] : m_workbooks)
        workbook->Close();
    m_workbooks.clear();
    lock.lock();
    m_idle.notify_all();
}

void ExcelExportQueue::CarryOut(ExcelExportJob& job, std::map<std::string, Touched>& touched)
{
    ExcelWorkbook* workbook = GetWorkbook(job, !touched.contains(job.placement.path));
    const SExcelPlacement& at = job.placement;
    ExcelResult result;
    if (!job.rows) {
        result = workbook->ClearRange(at.sheet, at.y, at.x, at.y + job.rowCount + 2, at.x + job.columnCount + 2);
    } else {
        result = workbook->WriteRows(at.sheet, at.x + 1, at.y, at.x + job.lastColumn + 1, *job.rows);
        job.rows.reset();
    }
    if (result == ExcelResult::SessionLost) {
        DropWorkbook(at.path);
    } else {
        Touched& written = touched[at.path];
        auto& targets = written.targets;
        if (std::find(targets.begin(), targets.end(), job.target) == targets.end()) targets.push_back(job.target);
        if (!written.journal) written.journal = job.journal;
    }
    if (result != ExcelResult::Ok) {
        ReportFailure(at.path, result, job.journal);
        job.target->fullRewrite = 1;
    }
}

void ExcelExportQueue::ReportFailure(const std::string& path, ExcelResult result, ExcelFailureJournal* journal)
{
    if (!journal || m_failedPaths.contains(path)) return;
    m_failedPaths.insert(path);
    journal->ReportExcelFailure(ExcelFailureText(result, ExcelFilePath(path)));
}

ExcelWorkbook* ExcelExportQueue::GetWorkbook(ExcelExportJob& job, bool firstOfPass)
{
    const std::string& path = job.placement.path;
    auto it = m_workbooks.find(path);
    if (it == m_workbooks.end()) {
        it = m_workbooks.emplace(path, m_factory()).first;
        ExcelWorkbook& workbook = *it->second;
        const std::string file = ExcelFilePath(path);
        // Only where there is no file is a new workbook made: a file that is
        // there stays as it is unless the session could read it.
        if (workbook.Open(file) == ExcelResult::Failed) {
            workbook.Add();
            workbook.SaveAs(file);
        }
        // A session opened for a partial update may lack the rows written before.
        if (!job.full) job.target->fullRewrite = 1;
    } else if (firstOfPass && it->second->Refresh() == ExcelResult::Reopened && !job.full) {
        // So with a session that read its file anew.
        job.target->fullRewrite = 1;
    }
    it->second->EnsureSheet(job.placement.sheet);
    return it->second.get();
}

void ExcelExportQueue::DropWorkbook(const std::string& path)
{
    const auto it = m_workbooks.find(path);
    if (it == m_workbooks.end()) return;
    it->second->Close();
    m_workbooks.erase(it);
}

}  // namespace kestra::tables

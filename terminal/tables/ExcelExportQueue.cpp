#include "terminal/tables/ExcelExportQueue.h"

#include <algorithm>
#include <filesystem>
#include <utility>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"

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
    if (result == ExcelResult::ReadOnly)
        return W("Экспорт в Excel: файл '") + file + W("' доступен только для чтения, он оставлен без изменений");
    // The export writes a new file and puts it in the old one's place: where
    // it cannot, the trader reads why the book is not updated.
    if (result == ExcelResult::OwnerNotKept)
        return W("Экспорт в Excel: файл '") + file +
               W("' принадлежит другому пользователю или группе, их нельзя сохранить при записи, он оставлен без "
                 "изменений");
    if (result == ExcelResult::FolderReadOnly)
        return W("Экспорт в Excel: файл '") + file + W("' не записан: в его папке нельзя создавать файлы");
    if (result == ExcelResult::OtherNamesKeepOld)
        return W("Экспорт в Excel: у файла '") + file +
               W("' есть другие имена (жёсткие ссылки), под ними остаётся прежнее содержимое");
    return W("Экспорт в Excel: не удалось записать файл '") + file + "'";
}

ExcelExportQueue::ExcelExportQueue(WorkbookFactory factory, ExcelWritePacing pacing)
    : m_factory(std::move(factory)), m_pacing(std::move(pacing))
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
    // A pass under way may still carry out or mark the target; no pass
    // starts while this call waits, and between passes the rows held back
    // forget the target.
    ++m_cancelling;
    m_idle.wait(lock, [this] { return !m_busy; });
    for (auto& [path, tables] : m_unwritten)
        std::erase_if(tables, [target](const Unwritten& u) { return u.target == target; });
    --m_cancelling;
    lock.unlock();
    m_wake.notify_all();
}

size_t ExcelExportQueue::GetQueuedCount()
{
    std::lock_guard lock(m_lock);
    return m_jobs.size();
}

void ExcelExportQueue::WaitCarriedOut()
{
    std::unique_lock lock(m_lock);
    m_idle.wait(lock, [this] { return !m_running || (m_jobs.empty() && !m_busy); });
}

void ExcelExportQueue::WaitIdle()
{
    std::unique_lock lock(m_lock);
    if (!m_running) return;
    m_writeNow = true;
    m_wake.notify_all();
    m_idle.wait(lock, [this] { return !m_running || (m_jobs.empty() && !m_busy && !m_writeNow); });
}

void ExcelExportQueue::SetPacing(ExcelWritePacing pacing)
{
    {
        std::lock_guard lock(m_pacingLock);
        m_pacing = std::move(pacing);
    }
    // A wait for the next write was measured by the pacing before.
    m_wake.notify_all();
}

ExcelWritePacing::Clock::time_point ExcelExportQueue::Now() const
{
    std::lock_guard lock(m_pacingLock);
    return m_pacing.clock ? m_pacing.clock() : Clock::now();
}

std::optional<ExcelWritePacing::Clock::time_point> ExcelExportQueue::NextWrite() const
{
    std::optional<Clock::time_point> next;
    for (const auto& [path, tables] : m_unwritten) {
        const auto found = m_nextWrite.find(path);
        const Clock::time_point at = found == m_nextWrite.end() ? Clock::time_point::min() : found->second;
        if (!next || at < *next) next = at;
    }
    return next;
}

void ExcelExportQueue::Run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        // Jobs, a write asked for or due, or the end; nothing while a
        // CancelJobs call waits between passes.
        while (m_running) {
            if (m_cancelling == 0) {
                if (!m_jobs.empty() || m_writeNow) break;
                const auto next = NextWrite();
                if (next && *next <= Now()) break;
                if (next) {
                    m_wake.wait_for(lock, *next - Now());
                    continue;
                }
            }
            m_wake.wait(lock);
        }
        if (!m_running) break;
        // One pass carries out the jobs queued so far, without the lock, so
        // that producers never wait for files being written.
        std::deque<ExcelExportJob> jobs = std::exchange(m_jobs, {});
        const bool writeNow = std::exchange(m_writeNow, false);
        m_busy = true;
        lock.unlock();

        std::set<std::string> refreshed;
        for (ExcelExportJob& job : jobs)
            CarryOut(job, refreshed);
        jobs.clear();
        WriteDue(writeNow);

        lock.lock();
        m_busy = false;
        m_idle.notify_all();
    }
    lock.unlock();
    // What the sessions hold is written before they close, so nothing carried
    // out is lost at the end; the tables may be gone, and hear of nothing.
    for (const auto& [path, tables] : m_unwritten)
        if (const auto it = m_workbooks.find(path); it != m_workbooks.end()) it->second->Flush();
    m_unwritten.clear();
    for (auto& [path, workbook] : m_workbooks)
        workbook->Close();
    m_workbooks.clear();
    lock.lock();
    m_idle.notify_all();
}

void ExcelExportQueue::WriteDue(bool now)
{
    for (auto it = m_unwritten.begin(); it != m_unwritten.end();) {
        const std::string& path = it->first;
        auto& next = m_nextWrite[path];
        if (!now && Now() < next) {
            ++it;
            continue;
        }
        const auto session = m_workbooks.find(path);
        const ExcelResult result = session == m_workbooks.end() ? ExcelResult::Ok : session->second->Flush();
        // The next write waits its time, the longer the larger the file.
        std::error_code ec;
        const auto size = std::filesystem::file_size(platform::FilePath(ExcelFilePath(path)), ec);
        Clock::duration least;
        double bytesPerSecond = 0;
        {
            std::lock_guard lock(m_pacingLock);
            least = m_pacing.least;
            bytesPerSecond = m_pacing.bytesPerSecond;
        }
        const auto spread = std::chrono::duration<double>(ec ? 0.0 : static_cast<double>(size) / bytesPerSecond);
        next = Now() + std::max<Clock::duration>(least, std::chrono::duration_cast<Clock::duration>(spread));
        if (result == ExcelResult::Ok || result == ExcelResult::OtherNamesKeepOld) {
            m_failedPaths.erase(path);
            if (result == ExcelResult::OtherNamesKeepOld && m_toldOtherNames.insert(path).second) {
                const auto told = std::find_if(it->second.begin(), it->second.end(),
                                               [](const Unwritten& u) { return u.journal != nullptr; });
                if (told != it->second.end())
                    told->journal->ReportExcelFailure(ExcelFailureText(result, ExcelFilePath(path)));
            }
            it = m_unwritten.erase(it);
            continue;
        }
        // Every table whose rows were held back for the file rewrites them all.
        ExcelFailureJournal* journal = nullptr;
        for (const Unwritten& u : it->second) {
            u.target->fullRewrite = 1;
            if (!journal) journal = u.journal;
        }
        ReportFailure(path, result, journal);
        if (result == ExcelResult::SessionLost) DropWorkbook(path);
        it = m_unwritten.erase(it);
    }
}

void ExcelExportQueue::CarryOut(ExcelExportJob& job, std::set<std::string>& refreshed)
{
    const SExcelPlacement& at = job.placement;
    ExcelWorkbook* workbook = GetWorkbook(job, refreshed.insert(at.path).second);
    ExcelResult result;
    if (!job.rows) {
        result = workbook->ClearRange(at.sheet, at.y, at.x, at.y + job.rowCount + 2, at.x + job.columnCount + 2);
    } else {
        result = workbook->WriteRows(at.sheet, at.x + 1, at.y, at.x + job.lastColumn + 1, *job.rows);
        job.rows.reset();
    }
    if (result == ExcelResult::SessionLost) {
        ForgetUnwritten(at.path);
        DropWorkbook(at.path);
    } else {
        std::lock_guard lock(m_lock);
        auto& tables = m_unwritten[at.path];
        if (std::none_of(tables.begin(), tables.end(), [&](const Unwritten& u) { return u.target == job.target; }))
            tables.push_back({job.target, job.journal});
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
    } else if (firstOfPass && it->second->Refresh() == ExcelResult::Reopened) {
        // So with a session that read its file anew, and with the tables
        // whose rows it held unwritten.
        if (!job.full) job.target->fullRewrite = 1;
        ForgetUnwritten(path);
    }
    it->second->EnsureSheet(job.placement.sheet);
    return it->second.get();
}

void ExcelExportQueue::ForgetUnwritten(const std::string& path)
{
    std::lock_guard lock(m_lock);
    const auto found = m_unwritten.find(path);
    if (found == m_unwritten.end()) return;
    for (const Unwritten& u : found->second)
        u.target->fullRewrite = 1;
    m_unwritten.erase(found);
}

void ExcelExportQueue::DropWorkbook(const std::string& path)
{
    const auto it = m_workbooks.find(path);
    if (it == m_workbooks.end()) return;
    it->second->Close();
    m_workbooks.erase(it);
}

}  // namespace kestra::tables

#include "terminal/tables/ArchiveQueue.h"

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/core/AtomicFile.h"
#include "terminal/tables/ArchiveNames.h"

#include <algorithm>
#include <stdexcept>

namespace kestra {
namespace {

CTime64 ClockToday()
{
    CTime64 today;
    today.SetToday();
    return today;
}

// The date part only: ranges are walked day by day from the first date to
// the last, whatever time of day they were given with.
CTime64 DateOf(CTime64 time)
{
    int year = 0, month = 0, day = 0;
    time.GetParts(&year, &month, &day);
    CTime64 date;
    date.SetParts(year, month, day);
    return date;
}

std::string RefusedNameLine(std::string_view value)
{
    return W("Архив не запрошен: недопустимое имя \"") + std::string(value) + "\"";
}

}  // namespace

ArchiveQueue::ArchiveQueue(ArchiveQueueSetup setup, IJournalSink& journal)
    : programFolder_(std::filesystem::absolute(setup.programFolder)),
      program_(setup.program.empty() ? FindArchiveProgram(programFolder_, OwnExecutablePath())
                                     : std::filesystem::absolute(setup.program)),
      workingFolder_(programFolder_ / kArchiveFolder), today_(setup.today ? std::move(setup.today) : ClockToday),
      journal_(journal)
{
}

ArchiveQueue::~ArchiveQueue() = default;

bool ArchiveQueue::QueueArchiveRequest(const std::shared_ptr<IArchiveChart>& chart, bool keepFromToday, bool reload)
{
    if (!chart) return false;
    auto job = std::make_unique<CArcLoader>();
    job->board = chart->GetBoard();
    job->code = chart->GetCode();
    if (job->board.empty() || job->code.empty() || !chart->MarkArchiveRequested()) return false;
    if (std::string table = chart->GetArchiveTable(); !table.empty()) job->table = std::move(table);
    job->chart = chart;
    job->reload = reload;
    // These become folder names and downloader arguments.
    for (const std::string* value : {&job->table, &job->board, &job->code}) {
        if (!IsSafeArchiveName(*value)) {
            journal_.AddJournalLine(RefusedNameLine(*value));
            return false;
        }
    }

    const CTime64 today = today_();
    std::time_t cutOff = 0;
    try {
        const ArchiveHistory history = chart->GetHistory();
        job->from = job->to = today;
        if (history.mode == 1) {
            job->from.SubtractDays(history.days);
        } else if (history.mode == 2) {
            job->from.SetFromTime(history.from);
            job->to.SetFromTime(history.to);
        }
        cutOff = (keepFromToday || reload ? today : job->from).GetDateAsTime();
    } catch (const std::invalid_argument&) {
        return false;  // a range the calendar cannot hold asks for nothing
    }
    chart->PruneDaysBefore(cutOff);

    std::lock_guard lock(archiveLock_);
    jobs_.push_back(std::move(job));
    return true;
}

void ArchiveQueue::RunArchiveQueue()
{
    std::lock_guard lock(archiveLock_);
    if (jobs_.empty()) return;
    CArcLoader& job = *jobs_.front();
    if (job.IsStarted()) {
        if (!job.HasEnded()) return;
        job.CloseHandles();
        LoadArchiveDays(job);
        const int exitCode = job.GetExitCode();
        if (exitCode == kArchiveExitIncomplete) {
            // Starting the downloader again asks only for what is missing:
            // it skips the days already on disk, or, on a reload, the days
            // it could not have anew kept their old files and are asked for
            // again with the rest of the range.
            if (job.runs < kArchiveJobRuns && StartJob(job)) return;
            journal_.AddJournalLine(W("Архив загружен не полностью: ") + job.code);
        } else if (exitCode < 0) {
            // Killed, or ended without a code: the trader must not be left
            // waiting for days that will not come.
            journal_.AddJournalLine(W("Загрузка архива прервана: ") + job.code);
        } else if (exitCode != kArchiveExitComplete) {
            journal_.AddJournalLine(W("Загрузка архива завершилась с ошибкой, код ") + std::to_string(exitCode) + ": " +
                                    job.code);
        }
        jobs_.pop_front();
        return;
    }
    // Days already on disk show at once, before the download begins.
    LoadArchiveDays(job);
    if (!StartJob(job)) jobs_.pop_front();
}

bool ArchiveQueue::StartJob(CArcLoader& job)
{
    ArchiveCommand command{job.code, job.board, job.table, 0, job.from, job.to, job.reload};
    if (auto chart = job.chart.lock())
        command.periodIndex = chart->GetPeriodIndex();
    else
        return false;  // the chart has closed: nobody wants the download
    const auto argv = BuildArchiveCommand(program_, command);
    if (!argv) {
        journal_.AddJournalLine(W("Архив не запрошен: недопустимый период или имя инструмента ") + job.code);
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(workingFolder_, ec);
    if (const auto error = job.Start(*argv, workingFolder_)) {
        journal_.AddJournalLine(W("Не удалось запустить программу загрузки архива ") + platform::PathText(program_) +
                                ": " + error.message());
        return false;
    }
    ++job.runs;
    return true;
}

void ArchiveQueue::LoadArchiveDays(CArcLoader& job) const
{
    const auto chart = job.chart.lock();
    if (!chart) return;
    const auto folder = ArchiveDayFolder(programFolder_, job.table, job.board, job.code, chart->GetPeriodIndex());
    if (folder) {
        const CTime64 last = DateOf(job.to);
        for (CTime64 day = DateOf(job.from); day <= last; day.AddDays(1)) {
            int year = 0, month = 0, dayOfMonth = 0;
            day.GetParts(&year, &month, &dayOfMonth);
            std::time_t midnight = 0;
            try {
                if (year > 9999) break;
                midnight = day.GetDateAsTime();
            } catch (const std::invalid_argument&) {
                break;  // before 1900 or beyond the calendar: read no further
            }
            if (chart->HoldsDay(midnight)) continue;
            std::string path = (*folder / ArchiveDayFileName(year, month, dayOfMonth)).string();
            if (job.loadedFiles.contains(path)) continue;
            const auto bytes = ReadWholeFile(path);
            if (!bytes) continue;  // missing or unreadable: skipped
            job.loadedFiles.insert(std::move(path));
            chart->AddArchiveData(*bytes);
        }
    }
    chart->NotifyViews();
}

void ArchiveQueue::CancelJobsOf(const IArchiveChart* chart)
{
    std::lock_guard lock(archiveLock_);
    std::erase_if(jobs_, [chart](const std::unique_ptr<CArcLoader>& job) {
        const auto owner = job->chart.lock();
        return !owner || owner.get() == chart;
    });
}

void ArchiveQueue::ReleaseAll()
{
    std::lock_guard lock(archiveLock_);
    jobs_.clear();
}

std::size_t ArchiveQueue::GetJobCount() const
{
    std::lock_guard lock(archiveLock_);
    return jobs_.size();
}

}  // namespace kestra

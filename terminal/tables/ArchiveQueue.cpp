#include "terminal/tables/ArchiveQueue.h"

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/FolderNames.h"
#include "terminal/core/AtomicFile.h"
#include "terminal/tables/ArchiveNames.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace kestra {
namespace {

CTime64 ClockToday()
{
    CTime64 today;
    today.SetToday();
    return today;
}

// The date part only: a range's days are its dates from the first to the
// last, whatever time of day they were given with.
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
        // The range's day files that are on disk, by date: the folder's
        // names, not every day of the range, so that a range of any length
        // (a stored end far in the future) costs the files there are.
        const CTime64 first = DateOf(job.from), last = DateOf(job.to);
        bool readable = true;
        try {
            (void)first.GetDateAsTime();
        } catch (const std::invalid_argument&) {
            readable = false;  // a first day before the calendar: nothing is read
        }
        std::vector<std::pair<CTime64, std::string>> days;
        std::error_code ec;
        for (std::string& name : readable ? platform::FolderNames(*folder, &ec) : std::vector<std::string>()) {
            const std::optional<CTime64> day = ArchiveDayOfFileName(name);
            if (day && !(*day < first) && !(last < *day)) days.emplace_back(*day, std::move(name));
        }
        std::sort(days.begin(), days.end(),
                  [](const auto& a, const auto& b) { return a.first.GetValue() < b.first.GetValue(); });
        for (auto& [day, name] : days) {
            std::time_t midnight = 0;
            try {
                midnight = day.GetDateAsTime();
            } catch (const std::invalid_argument&) {
                break;  // beyond the calendar: read no further
            }
            if (chart->HoldsDay(midnight)) continue;
            std::string path = (*folder / name).string();
            if (job.loadedFiles.contains(path)) continue;
            const auto bytes = ReadWholeFile(path);
            if (!bytes) continue;  // unreadable: skipped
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

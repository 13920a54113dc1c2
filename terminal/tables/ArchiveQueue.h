// The data store's queue of archive jobs: charts queue jobs on the UI thread;
// the storage worker starts the downloader for the oldest job, polls it in
// later cycles and, when it has ended, hands the job's day files to its chart.
#pragma once
#include "terminal/tables/ArcLoader.h"
#include "terminal/tables/ArchiveChart.h"

#include <cstddef>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

namespace kestra {

struct ArchiveQueueSetup {
    // The program folder (absolute); the downloader runs in its "Archive".
    std::filesystem::path programFolder;
    // The downloader; empty: FindArchiveProgram beside the terminal.
    std::filesystem::path program;
    // Today's local midnight; empty: the clock's.
    std::function<CTime64()> today;
};

class ArchiveQueue {
public:
    ArchiveQueue(ArchiveQueueSetup setup, IJournalSink& journal);
    ~ArchiveQueue();
    ArchiveQueue(const ArchiveQueue&) = delete;
    ArchiveQueue& operator=(const ArchiveQueue&) = delete;

    // UI thread. Queues a job for the chart's range once per chart, after
    // pruning the chart's days before the cut-off (today when keepFromToday or
    // reload is set, else the range's first day). False when nothing was
    // queued: no chart, no board or code, asked before, or a name that cannot
    // be a folder (that one with a journal line).
    bool QueueArchiveRequest(const std::shared_ptr<IArchiveChart>& chart, bool keepFromToday, bool reload);
    // Storage worker, once per cycle: advances the oldest job only. A job not
    // started gets its days on disk read, then its downloader started (a start
    // that fails drops the job with a journal line); a started one is polled,
    // and once its process has ended its remaining days are read and it goes.
    // A downloader that ended with days missing is started again for them, up
    // to kArchiveJobRuns runs of the job; a job still incomplete then goes
    // with a journal line.
    void RunArchiveQueue();
    // Hands the job's day files its chart does not hold yet to the chart, then
    // lets the chart repaint. Touches only the job, not the queue.
    void LoadArchiveDays(CArcLoader& job) const;
    // Drops the jobs of a chart that is closing (without holding its lock).
    void CancelJobsOf(const IArchiveChart* chart);
    // Drops every job (log-out); running downloaders finish on their own.
    void ReleaseAll();

    std::size_t GetJobCount() const;
    const std::filesystem::path& GetProgram() const { return program_; }
    // <program folder>/Archive, where the downloader runs.
    const std::filesystem::path& GetWorkingFolder() const { return workingFolder_; }

private:
    bool StartJob(CArcLoader& job);  // false: drop the job

    const std::filesystem::path programFolder_;
    const std::filesystem::path program_;
    const std::filesystem::path workingFolder_;
    const std::function<CTime64()> today_;
    IJournalSink& journal_;

    // The archive lock: guards jobs_; taken before any chart's lock.
    mutable std::mutex archiveLock_;
    std::deque<std::unique_ptr<CArcLoader>> jobs_;
};

}  // namespace kestra

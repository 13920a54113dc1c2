// What archive jobs need of a chart model and of the event journal; the chart
// model and the data store implement these.
#pragma once
#include <ctime>
#include <string>
#include <string_view>

namespace kestra {

// How far back a chart wants its history.
struct ArchiveHistory {
    // 1: `days` back from today; 2: the explicit range `from`..`to`
    // (calendar times, local); anything else: today only.
    int mode = 0;
    int days = 0;
    std::time_t from = 0;
    std::time_t to = 0;
};

// One chart as the archive queue sees it. The queue calls these on the
// storage worker (and QueueArchiveRequest's on the UI thread) while it holds
// its archive lock: the archive lock comes before a chart's lock.
class IArchiveChart {
public:
    virtual ~IArchiveChart() = default;

    virtual std::string GetBoard() const = 0;
    virtual std::string GetCode() const = 0;
    // The archive table the chart reads, "ALL_TRADES" unless it names another.
    virtual std::string GetArchiveTable() const = 0;
    // The chart's current period index, 0-6.
    virtual int GetPeriodIndex() const = 0;
    virtual ArchiveHistory GetHistory() const = 0;
    // Sets the chart's archive-requested flag; false when it was set already.
    virtual bool MarkArchiveRequested() = 0;
    // Under the chart's lock: deletes the day series dated before the cut-off
    // (local midnight), brings the others to the chart's current period with
    // their totals, then recomputes the bars and areas.
    virtual void PruneDaysBefore(std::time_t cutOffMidnight) = 0;
    // Under the chart's lock: whether the chart holds data for the day whose
    // local midnight is given.
    virtual bool HoldsDay(std::time_t midnight) = 0;
    // Parses the whole content of one day file into the chart.
    virtual void AddArchiveData(std::string_view bytes) = 0;
    // Repaints the chart's windows after a batch of days.
    virtual void NotifyViews() = 0;
};

// Where lines for the user's event journal go.
class IJournalSink {
public:
    virtual ~IJournalSink() = default;
    virtual void AddJournalLine(std::string_view text) = 0;
};

}  // namespace kestra

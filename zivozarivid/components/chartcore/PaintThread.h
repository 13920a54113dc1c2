// The chart control's background work: the time scale shared by all panes, one
// data manager per security, and the paint thread that lays newly loaded days
// on the scale and wakes the control. Qt-free, so it is tested under the
// thread checker without a window.
#pragma once
#include "zivozarivid/components/chartcore/DataMgr.h"
#include "zivozarivid/components/chartcore/Scale.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace kestra::components {

// Places the days the data managers report on the time scale every 100 ms and
// then wakes the control once per batch.
class TPaintThread final : public TDayPoster {
public:
    // hasWindow: whether the control can be woken now; wake: posts the redraw
    // (called with no lock held). Both run on this thread. The thread starts at once.
    TPaintThread(TScale& scale, std::function<bool()> hasWindow, std::function<void()> wake);
    // Stops and joins the thread.
    ~TPaintThread();
    TPaintThread(const TPaintThread&) = delete;
    TPaintThread& operator=(const TPaintThread&) = delete;

    // Called by the data managers' threads. The day's first and last times are
    // read here, on the thread that writes them, so the paint thread never
    // reads a day that a manager is filling.
    void PostDay(TDataDay* day) override;
    void Stop();
    // Drops the days of a stopped manager still waiting to be placed, after
    // any being placed now; they count as placed. Called without the
    // scale's lock.
    void Forget(const TDataMgr& manager);
    // How many days the managers have posted, and how many of those the
    // scale holds and has been updated for (read under the scale's lock): a
    // control drawn when the two are equal shows every day posted.
    std::uint64_t Posted() const { return posted_.load(); }
    std::uint64_t Placed() const { return placed_; }

private:
    struct Entry {
        TDataDay* day;
        Time64 first;
        Time64 last;
    };
    void Execute(std::stop_token stop);

    TScale& scale_;
    std::function<bool()> hasWindow_;
    std::function<void()> wake_;
    // Guards the day queue; taken inside the scale's lock, never around it.
    std::mutex queueLock_;
    std::deque<Entry> days_;
    std::condition_variable_any sleep_;
    std::atomic<std::uint64_t> posted_{0};
    std::uint64_t placed_ = 0;     // under the scale's lock
    std::uint64_t unapplied_ = 0;  // placed, the scale not yet updated for them
    std::jthread thread_;
};

// Whom a data set is looked up or made for. The host is handed the manager
// and feeds it for as long as it likes, so a manager it was handed lives as
// long as the control; one the chart made for its own series may give way to
// a new data set once no series shows it.
enum class TDataFor { Host, Series };

// What a chart control owns besides its drawing: the scale, the data managers
// and the paint thread. Destruction stops the managers first (they post to the
// paint thread), then the paint thread (it changes the scale), then frees the
// scale.
class TTrendData {
public:
    // Without a paint thread (a control on a form being designed) the managers
    // are given nowhere to post and stop at once.
    TTrendData(std::int32_t width, Time64 now, bool withPaintThread, std::function<bool()> hasWindow,
               std::function<void()> wake);
    ~TTrendData();
    TTrendData(const TTrendData&) = delete;
    TTrendData& operator=(const TTrendData&) = delete;

    TScale& Scale() { return *scale_; }
    // The first manager whose security equals the given one; null when none.
    // A manager found for the host is the host's from then on (TDataFor).
    TDataMgr* FindData(const TSec& sec, TDataFor forWhom = TDataFor::Host);
    // Null for null; else the security's manager, created (its thread started)
    // for a copy of the settings when there is none yet. A chart keeps
    // kMaxChartSeries (ScreenBounds.h) managers at most: to make room for a
    // new one, a manager made for the chart's series that no series shows
    // (TDataMgr::HasSeries) and the host was never handed is released with
    // its data. Null, with nothing released, when there is no such manager:
    // every one is shown or the host's. Called without the scale's lock.
    TDataMgr* AddData(const TTrendSettings* settings, TDataFor forWhom = TDataFor::Host);
    // Whether the host was handed the manager, which then lives as long as
    // this object.
    bool HostHolds(const TDataMgr* manager) const { return hostHolds_.contains(manager); }
    const std::vector<std::unique_ptr<TDataMgr>>& Managers() const { return managers_; }
    bool HasPaintThread() const { return paint_ != nullptr; }
    // The paint thread's counts of days (TPaintThread::Posted, Placed); 0
    // without one.
    std::uint64_t DaysPosted() const { return paint_ ? paint_->Posted() : 0; }
    std::uint64_t DaysPlaced() const { return paint_ ? paint_->Placed() : 0; }

private:
    std::unique_ptr<TScale> scale_;
    std::unique_ptr<TPaintThread> paint_;
    std::vector<std::unique_ptr<TDataMgr>> managers_;
    // The managers the host was handed: never released before this object.
    std::set<const TDataMgr*> hostHolds_;
};

}  // namespace kestra::components

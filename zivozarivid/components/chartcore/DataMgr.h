// The bar store of one chart data set and the thread that fills it: ticks of
// the request being served become bars of seven periods per day, and drawing
// code reads bars of a period over a time range with their extremes.
#pragma once
#include "zivozarivid/Arch.h"
#include "zivozarivid/Time64.h"
#include "zivozarivid/components/chartcore/ArchTypes.h"
#include "zivozarivid/components/chartcore/ScaleDay.h"
#include "zivozarivid/components/core/MoneyType.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kestra::components {

class TDataDay;

// Kind of a bar not made from an archive record.
inline constexpr std::int32_t kEmptyBarKind = 99999;
// The periods a day keeps bars for, in store order.
inline constexpr std::array<std::int32_t, 7> kBarPeriods = {0, 1, 5, 10, 30, 50, 60};
// Store index of a period code; -1 for the day and unknown codes.
int BarPeriodIndex(std::int32_t period);

struct TBarEx {
    TKestraFixed Open;
    TKestraFixed Close;
    TKestraFixed Low;
    TKestraFixed High;
    TKestraFixed Volume;
    Time64 Time;
    TDataDay* Day = nullptr;
    std::int32_t Kind = kEmptyBarKind;
    std::uint8_t Locked = 0;

    TBarEx() = default;
    explicit TBarEx(const zivozarivid::TBar& bar);
};

// The data of one trading day: running day values and the bars of each period.
class TDataDay {
public:
    TScaleDay* ScaleDay = nullptr;
    Time64 FirstTime;
    Time64 LastTime;
    TKestraFixed High;
    TKestraFixed Low;
    TKestraFixed Open;
    TKestraFixed Close;
    TKestraFixed Volume;
    std::array<std::map<Time64, TBarEx>, 7> Bars;

    Time64 GetFirstTime() const { return FirstTime; }
    Time64 GetLastTime() const { return LastTime; }
    // Takes the bar into the day values and the period's map; true when a new
    // bar was stored (not merged, not dropped).
    bool AddBar(const zivozarivid::TBar* bar, std::int32_t period, bool noMerge);
    // Adds copies of the bar, floored to each coarser period, to those maps.
    void Propagate(const zivozarivid::TBar& bar, std::int32_t period);
    // Bars of a period over [from, to] with the extremes; each given target is
    // widened, never reset. A day not yet laid out on the scale yields nothing.
    // Each listed bar's Day is this day.
    void GetBars(Time64 from, Time64 to, std::int32_t period, std::vector<TBarEx>* out, TKestraFixed* minLow,
                 TKestraFixed* maxHigh, TKestraFixed* maxVolume);

private:
    bool Store(const zivozarivid::TBar& bar, int index, bool noMerge);
};

// One trade as the feed delivers it: raw fixed-point price and volume.
struct TTick {
    Time64 Time;
    std::int64_t Price = 0;
    std::int64_t Volume = 0;
};

// A request the manager serves: its producer queues ticks and marks it
// complete; the manager marks it served once it has drained it.
class TDataRequest {
public:
    void Push(const TTick& tick);
    void SetComplete() { complete_.store(true); }
    bool IsComplete() const { return complete_.load(); }
    bool IsServed() const { return served_.load(); }
    void SetServed() { served_.store(true); }
    bool Pop(TTick& tick);

private:
    std::mutex mutex_;
    std::deque<TTick> ticks_;
    std::atomic<bool> complete_{false};
    std::atomic<bool> served_{false};
};

// A series attached to a data set; the manager deletes the ones handed back.
class TChartSeries {
public:
    virtual ~TChartSeries() = default;
};

// Where the manager reports a day it changed (the control's paint thread).
// It must outlive every manager that posts to it.
class TDayPoster {
public:
    virtual void PostDay(TDataDay* day) = 0;

protected:
    ~TDayPoster() = default;
};

class TDataMgr {
public:
    // Starts the thread at once. Without a poster the thread ends at its first pass.
    TDataMgr(const TTrendSettings& settings, TDayPoster* view);
    // Stops the thread and joins it before anything it uses is freed, then
    // deletes the attached series and those still queued.
    ~TDataMgr();
    TDataMgr(const TDataMgr&) = delete;
    TDataMgr& operator=(const TDataMgr&) = delete;

    const TSec& Sec() const { return sec_; }
    // Taken by the thread while it adds bars; readers of bars hold it too.
    std::mutex& Lock() { return lock_; }

    void AddItem(TChartSeries* series);
    // From this call on the manager owns the series.
    void RemoveItem(TChartSeries* series);
    // The series attached so far, in attach order.
    std::vector<TChartSeries*> Items();
    // Whether a series given to the manager is still shown: attached or
    // queued for attaching, and not handed back.
    bool HasSeries();
    // Whether the day is one of the manager's.
    bool OwnsDay(const TDataDay* day) const;
    // Stops the thread and joins it; nothing is posted after it returns.
    void Stop();
    // Makes the request the one served; its ticks go to the intraday day.
    void SetRequest(std::shared_ptr<TDataRequest> request);

    // Store operations: the caller holds Lock().
    TDataDay* AddBar(const zivozarivid::TBar* bar, std::int32_t period, bool intraday, bool noMerge,
                     bool* added = nullptr);
    void AddTick(const TTick& tick);
    TDataDay* GetOrCreateDay(Time64 time);
    void GetBars(Time64 from, Time64 to, std::int32_t period, bool intradayOnly, std::vector<TBarEx>* out,
                 TKestraFixed* minLow, TKestraFixed* maxHigh, TKestraFixed* maxVolume);
    const TBarEx* GetLastBar(std::int32_t period);
    TDataDay& Intraday() { return intraday_; }
    std::map<std::int32_t, TDataDay>& Days() { return days_; }

private:
    void Execute(std::stop_token stop);
    bool ServeItems(const std::stop_token& stop);
    void ServeRequest(const std::stop_token& stop);

    TSec sec_;
    std::map<std::int32_t, TDataDay> days_;
    TDataDay intraday_;
    TDayPoster* view_;
    std::mutex lock_;

    std::mutex queueLock_;
    std::shared_ptr<TDataRequest> request_;
    std::deque<TChartSeries*> addQueue_;
    std::deque<TChartSeries*> removeQueue_;
    std::vector<TChartSeries*> items_;

    std::jthread thread_;
};

}  // namespace kestra::components

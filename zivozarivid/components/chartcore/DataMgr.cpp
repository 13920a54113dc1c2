#include "zivozarivid/components/chartcore/DataMgr.h"

#include <algorithm>
#include <chrono>

namespace kestra::components {

int BarPeriodIndex(std::int32_t period)
{
    for (std::size_t i = 0; i < kBarPeriods.size(); ++i)
        if (kBarPeriods[i] == period) return static_cast<int>(i);
    return -1;
}

TBarEx::TBarEx(const zivozarivid::TBar& bar)
    : Open(TKestraFixed::FromRaw(bar.Open)), Close(TKestraFixed::FromRaw(bar.Close)),
      Low(TKestraFixed::FromRaw(bar.Low)), High(TKestraFixed::FromRaw(bar.High)),
      Volume(TKestraFixed::FromRaw(bar.Volume)), Time(Time64::FromValue(bar.Time)),
      Kind(static_cast<std::int8_t>(bar.Kind))
{
}

namespace {

// A null value (a raw price or volume whose decimals are past the type's)
// has no place on a scale and widens nothing.
void WidenLow(TKestraFixed* target, const TKestraFixed& v)
{
    if (target && !v.IsNull() && (target->IsZero() || v < *target)) *target = v;
}

void WidenHigh(TKestraFixed* target, const TKestraFixed& v)
{
    if (target && !v.IsNull() && (target->IsZero() || v > *target)) *target = v;
}

}  // namespace

bool TDataDay::Store(const zivozarivid::TBar& bar, int index, bool noMerge)
{
    const TBarEx made(bar);
    auto& map = Bars[static_cast<std::size_t>(index)];
    auto [it, inserted] = map.try_emplace(made.Time, made);
    if (!inserted && !noMerge && !it->second.Locked) {
        // A null value merged into a bar changes none of its values: the
        // bar keeps its last close, its extremes and its volume.
        TBarEx& stored = it->second;
        if (!made.Close.IsNull()) stored.Close = made.Close;
        if (!made.Low.IsNull() && (stored.Low.IsNull() || made.Low < stored.Low)) stored.Low = made.Low;
        if (!made.High.IsNull() && (stored.High.IsNull() || made.High > stored.High)) stored.High = made.High;
        if (!made.Volume.IsNull()) stored.Volume = stored.Volume.IsNull() ? made.Volume : stored.Volume + made.Volume;
    }
    if (FirstTime.GetValue() == 0 || FirstTime > made.Time) FirstTime = made.Time;
    if (LastTime.GetValue() == 0 || LastTime < made.Time) LastTime = made.Time;
    return inserted;
}

bool TDataDay::AddBar(const zivozarivid::TBar* bar, std::int32_t period, bool noMerge)
{
    const int index = BarPeriodIndex(period);
    if (!bar || index < 0) return false;
    const TBarEx made(*bar);
    // The day's values take no null, as a merged bar's do not.
    WidenHigh(&High, made.High);
    WidenLow(&Low, made.Low);
    if (Open.IsZero() && !made.Open.IsNull()) Open = made.Open;
    if (!made.Close.IsNull()) Close = made.Close;
    if (!made.Volume.IsNull()) Volume += made.Volume;
    return Store(*bar, index, noMerge);
}

void TDataDay::Propagate(const zivozarivid::TBar& bar, std::int32_t period)
{
    for (std::size_t i = 0; i < kBarPeriods.size(); ++i) {
        if (kBarPeriods[i] <= period) continue;
        const std::int64_t length = PeriodToMilliseconds(kBarPeriods[i]);
        zivozarivid::TBar copy = bar;
        copy.Time = bar.Time / length * length;
        Store(copy, static_cast<int>(i), false);
    }
}

void TDataDay::GetBars(Time64 from, Time64 to, std::int32_t period, std::vector<TBarEx>* out, TKestraFixed* minLow,
                       TKestraFixed* maxHigh, TKestraFixed* maxVolume)
{
    if (!ScaleDay) return;
    // Every listed bar names the day it came from: drawing places a bar on
    // the time scale through its day and stops at a bar without one.
    auto take = [&](const TBarEx& bar) {
        if (out) {
            out->push_back(bar);
            out->back().Day = this;
        }
        WidenLow(minLow, bar.Low);
        WidenHigh(maxHigh, bar.High);
        WidenHigh(maxVolume, bar.Volume);
    };
    if (period == si1Day) {
        TBarEx day;
        day.Open = Open;
        day.Close = Close;
        day.Low = Low;
        day.High = High;
        day.Volume = Volume;
        day.Time = FirstTime;
        day.Day = this;
        take(day);
        return;
    }
    const int index = BarPeriodIndex(period);
    if (index < 0) return;
    const auto& map = Bars[static_cast<std::size_t>(index)];
    auto it = map.lower_bound(from);
    if (it == map.end()) return;
    if (it != map.begin()) {
        const auto before = std::prev(it);
        if ((before->first + Time64::FromValue(PeriodToMilliseconds(period))) >= from) it = before;
    }
    for (; it != map.end() && it->first <= to; ++it)
        take(it->second);
}

void TDataRequest::Push(const TTick& tick)
{
    const std::lock_guard guard(mutex_);
    ticks_.push_back(tick);
}

bool TDataRequest::Pop(TTick& tick)
{
    const std::lock_guard guard(mutex_);
    if (ticks_.empty()) return false;
    tick = ticks_.front();
    ticks_.pop_front();
    return true;
}

TDataMgr::TDataMgr(const TTrendSettings& settings, TDayPoster* view)
    : sec_(settings), view_(view), thread_([this](std::stop_token stop) { Execute(stop); })
{
}

void TDataMgr::Stop()
{
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

TDataMgr::~TDataMgr()
{
    Stop();
    const std::lock_guard guard(queueLock_);
    // A series handed back before it was attached sits in both queues.
    for (TChartSeries* s : removeQueue_) {
        std::erase(items_, s);
        std::erase(addQueue_, s);
        delete s;
    }
    for (TChartSeries* s : addQueue_)
        items_.push_back(s);
    for (TChartSeries* s : items_)
        delete s;
    items_.clear();
}

void TDataMgr::AddItem(TChartSeries* series)
{
    if (!series) return;
    const std::lock_guard guard(queueLock_);
    addQueue_.push_back(series);
}

void TDataMgr::RemoveItem(TChartSeries* series)
{
    if (!series) return;
    const std::lock_guard guard(queueLock_);
    removeQueue_.push_back(series);
}

std::vector<TChartSeries*> TDataMgr::Items()
{
    const std::lock_guard guard(queueLock_);
    return items_;
}

bool TDataMgr::HasSeries()
{
    const std::lock_guard guard(queueLock_);
    const auto kept = [this](TChartSeries* s) {
        return std::find(removeQueue_.begin(), removeQueue_.end(), s) == removeQueue_.end();
    };
    return std::any_of(items_.begin(), items_.end(), kept) || std::any_of(addQueue_.begin(), addQueue_.end(), kept);
}

bool TDataMgr::OwnsDay(const TDataDay* day) const
{
    if (day == &intraday_) return true;
    return std::any_of(days_.begin(), days_.end(), [day](const auto& d) { return &d.second == day; });
}

void TDataMgr::SetRequest(std::shared_ptr<TDataRequest> request)
{
    const std::lock_guard guard(queueLock_);
    request_ = std::move(request);
}

TDataDay* TDataMgr::GetOrCreateDay(Time64 time) { return &days_[time.ToYYYYMMDD()]; }

TDataDay* TDataMgr::AddBar(const zivozarivid::TBar* bar, std::int32_t period, bool intraday, bool noMerge, bool* added)
{
    if (!bar) return nullptr;
    // Every bar the chart keeps lies inside the times a chart places.
    zivozarivid::TBar placed = *bar;
    placed.Time = ChartTime(Time64::FromValue(bar->Time)).GetValue();
    TDataDay* day = intraday ? &intraday_ : GetOrCreateDay(Time64::FromValue(placed.Time));
    const bool stored = day->AddBar(&placed, period, noMerge);
    day->Propagate(placed, period);
    if (added) *added = stored;
    return day;
}

void TDataMgr::AddTick(const TTick& tick)
{
    const zivozarivid::TBar bar(tick.Time.GetValue(), tick.Price, tick.Price, tick.Price, tick.Price, tick.Volume);
    AddBar(&bar, siTicks, true, true);
}

void TDataMgr::GetBars(Time64 from, Time64 to, std::int32_t period, bool intradayOnly, std::vector<TBarEx>* out,
                       TKestraFixed* minLow, TKestraFixed* maxHigh, TKestraFixed* maxVolume)
{
    if (intradayOnly) {
        intraday_.GetBars(from, to, period, out, minLow, maxHigh, maxVolume);
        return;
    }
    // Days without trading between the two ends are simply absent; a range
    // whose ends fall on such days still collects the days inside it. A range
    // that ends on a day before the one it starts on holds no day.
    const std::int32_t first = ChartTime(from).ToYYYYMMDD();
    const std::int32_t last = ChartTime(to).ToYYYYMMDD();
    if (first > last) return;
    const auto end = days_.upper_bound(last);
    for (auto it = days_.lower_bound(first); it != end; ++it)
        it->second.GetBars(from, to, period, out, minLow, maxHigh, maxVolume);
}

const TBarEx* TDataMgr::GetLastBar(std::int32_t period)
{
    const int index = BarPeriodIndex(period);
    if (index < 0) return nullptr;
    const auto& own = intraday_.Bars[static_cast<std::size_t>(index)];
    if (!own.empty()) return &own.rbegin()->second;
    if (days_.empty()) return nullptr;
    const auto& last = days_.rbegin()->second.Bars[static_cast<std::size_t>(index)];
    return last.empty() ? nullptr : &last.rbegin()->second;
}

bool TDataMgr::ServeItems(const std::stop_token& stop)
{
    const std::lock_guard guard(queueLock_);
    while (!removeQueue_.empty()) {
        if (stop.stop_requested()) return false;
        TChartSeries* s = removeQueue_.front();
        // A series handed back before it was attached is never attached.
        std::erase(addQueue_, s);
        removeQueue_.pop_front();
        std::erase(items_, s);
        delete s;
    }
    while (!addQueue_.empty()) {
        if (stop.stop_requested()) return false;
        items_.push_back(addQueue_.front());
        addQueue_.pop_front();
    }
    return true;
}

void TDataMgr::ServeRequest(const std::stop_token& stop)
{
    std::shared_ptr<TDataRequest> request;
    {
        const std::lock_guard guard(queueLock_);
        request = request_;
    }
    if (!request) return;
    // The producer queues every tick before it marks the request complete, so
    // a request seen complete before the drain is fully drained by it.
    const bool complete = request->IsComplete();
    TTick tick;
    while (!stop.stop_requested() && request->Pop(tick)) {
        {
            const std::lock_guard guard(lock_);
            AddTick(tick);
        }
        view_->PostDay(&intraday_);
    }
    if (complete && !stop.stop_requested()) {
        request->SetServed();
        const std::lock_guard guard(queueLock_);
        if (request_ == request) request_.reset();
    }
}

void TDataMgr::Execute(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        if (!view_) return;
        if (!ServeItems(stop)) return;
        ServeRequest(stop);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

}  // namespace kestra::components

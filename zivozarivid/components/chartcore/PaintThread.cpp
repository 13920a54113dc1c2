#include "zivozarivid/components/chartcore/PaintThread.h"

#include "zivozarivid/components/core/ScreenBounds.h"

#include <algorithm>
#include <chrono>

namespace kestra::components {

TPaintThread::TPaintThread(TScale& scale, std::function<bool()> hasWindow, std::function<void()> wake)
    : scale_(scale), hasWindow_(std::move(hasWindow)), wake_(std::move(wake)),
      thread_([this](std::stop_token stop) { Execute(stop); })
{
}

TPaintThread::~TPaintThread() { Stop(); }

void TPaintThread::Stop()
{
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void TPaintThread::PostDay(TDataDay* day)
{
    if (!day) return;
    const std::lock_guard guard(queueLock_);
    days_.push_back({day, day->FirstTime, day->LastTime});
    ++posted_;
}

void TPaintThread::Execute(std::stop_token stop)
{
    while (!stop.stop_requested()) {
        bool placed = false;
        for (;;) {
            // A day is taken and placed under the scale's lock, so a manager
            // released meanwhile (Forget) never has a day of its in flight.
            const std::lock_guard scaleGuard(scale_.Lock());
            Entry entry{};
            {
                const std::lock_guard guard(queueLock_);
                if (days_.empty() || stop.stop_requested()) break;
                entry = days_.front();
                days_.pop_front();
            }
            entry.day->ScaleDay = scale_.AddTime(entry.first);
            scale_.AddTime(entry.last);
            placed = true;
            ++unapplied_;
        }
        if (placed && hasWindow_ && hasWindow_()) {
            {
                const std::lock_guard scaleGuard(scale_.Lock());
                scale_.Update();
                placed_ += unapplied_;
                unapplied_ = 0;
            }
            if (wake_) wake_();
        }
        std::unique_lock lock(queueLock_);
        sleep_.wait_for(lock, stop, std::chrono::milliseconds(100), [] { return false; });
    }
}

void TPaintThread::Forget(const TDataMgr& manager)
{
    const std::lock_guard scaleGuard(scale_.Lock());
    const std::lock_guard guard(queueLock_);
    placed_ += std::erase_if(days_, [&manager](const Entry& e) { return manager.OwnsDay(e.day); });
}

TTrendData::TTrendData(std::int32_t width, Time64 now, bool withPaintThread, std::function<bool()> hasWindow,
                       std::function<void()> wake)
    : scale_(std::make_unique<TScale>(width, now))
{
    if (withPaintThread) paint_ = std::make_unique<TPaintThread>(*scale_, std::move(hasWindow), std::move(wake));
}

TTrendData::~TTrendData()
{
    // The paint thread writes into the managers' days: it stops first. The
    // managers may still post while they stop; the stopped thread's queue
    // takes their days and nobody reads them again.
    if (paint_) paint_->Stop();
    managers_.clear();
    hostHolds_.clear();
    paint_.reset();
    scale_.reset();
}

TDataMgr* TTrendData::FindData(const TSec& sec, TDataFor forWhom)
{
    for (const auto& m : managers_)
        if (SameSec(m->Sec(), sec)) {
            if (forWhom == TDataFor::Host) hostHolds_.insert(m.get());
            return m.get();
        }
    return nullptr;
}

TDataMgr* TTrendData::AddData(const TTrendSettings* settings, TDataFor forWhom)
{
    if (!settings) return nullptr;
    if (TDataMgr* found = FindData(*settings, forWhom)) return found;
    // Each data set runs a thread: a chart keeps no more than it shows
    // series. One the chart made for series it no longer shows gives way to
    // a new one; one the host holds a pointer to never does, so the host is
    // refused instead, by the null it can see.
    if (managers_.size() >= static_cast<std::size_t>(kMaxChartSeries)) {
        const auto idle = std::find_if(managers_.begin(), managers_.end(),
                                       [this](const auto& m) { return !HostHolds(m.get()) && !m->HasSeries(); });
        if (idle == managers_.end()) return nullptr;
        (*idle)->Stop();
        if (paint_) paint_->Forget(**idle);
        managers_.erase(idle);
    }
    TDataMgr* made = managers_.emplace_back(std::make_unique<TDataMgr>(*settings, paint_.get())).get();
    if (forWhom == TDataFor::Host) hostHolds_.insert(made);
    return made;
}

}  // namespace kestra::components

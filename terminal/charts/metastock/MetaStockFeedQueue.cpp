#include "terminal/charts/metastock/MetaStockFeedQueue.h"

#include "platform/Cp1251.h"

#include <algorithm>
#include <deque>
#include <thread>

namespace kestra::metastock {

TradeValues KitValues(const MetaStockTradeRecord& record)
{
    TradeValues out{};
    std::copy(record.values.begin(), record.values.end(), out.begin());
    std::copy(record.utc.begin(), record.utc.end(), out.begin() + record.values.size());
    return out;
}

void SteadyFeedClock::Sleep(std::chrono::milliseconds pause) { std::this_thread::sleep_for(pause); }

bool SteadyFeedClock::WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                              std::chrono::milliseconds limit, const std::function<bool()>& done)
{
    return cv.wait_for(lock, limit, done);
}

// What the worker shares with the queue. The worker holds it too, so a
// worker that outlives the queue (the kit hung at exit) touches nothing freed.
struct MetaStockFeedQueue::Shared {
    struct Entry {
        std::uint64_t id = 0;  // the record's place in the order of pushes
        MetaStockTradeRecord record;
    };

    FeedQueueServices services;
    std::shared_ptr<IFeedClock> clock;

    mutable std::mutex lock;  // guards everything below but the callbacks
    std::deque<Entry> queue;
    std::uint64_t nextId = 1;
    bool wake = false;  // the auto-reset wake event
    std::condition_variable wakeCv;
    bool exited = false;  // the exit event
    std::condition_variable exitCv;
    bool running = false;  // the worker has been started and not told to end
    bool started = false;
    std::uint64_t passes = 0;
    std::thread worker;

    // Held while a callback runs; the queue's destructor takes it before it
    // lets the callbacks' targets go.
    std::mutex callbackLock;
    bool callbacksGone = false;

    void Journal(int type, const std::string& text)
    {
        std::lock_guard held(callbackLock);
        if (!callbacksGone && services.journal) services.journal(type, text);
    }
    void GiveUp()
    {
        std::lock_guard held(callbackLock);
        if (!callbacksGone && services.giveUp) services.giveUp();
    }
    // Removes the record of that id when it is still the oldest: a record
    // that RemoveSymbol or Clear took away meanwhile is not replaced by
    // dropping another.
    void PopIfFront(std::uint64_t id)
    {
        if (!queue.empty() && queue.front().id == id) queue.pop_front();
    }
};

MetaStockFeedQueue::MetaStockFeedQueue(FeedQueueServices services) : shared_(std::make_shared<Shared>())
{
    shared_->clock = services.clock ? services.clock : std::make_shared<SteadyFeedClock>();
    shared_->services = std::move(services);
}

MetaStockFeedQueue::~MetaStockFeedQueue()
{
    std::unique_lock held(shared_->lock);
    if (shared_->started) {
        shared_->queue.clear();
        shared_->running = false;
        shared_->wake = true;
        shared_->wakeCv.notify_all();
        const bool ended =
            shared_->clock->WaitFor(shared_->exitCv, held, kExitWait, [this] { return shared_->exited; });
        std::thread worker = std::move(shared_->worker);
        held.unlock();
        // A worker stuck in the kit is left to end on its own; it holds the
        // shared state and calls nothing outside it any more.
        if (ended)
            worker.join();
        else
            worker.detach();
    } else {
        held.unlock();
    }
    std::lock_guard callbacks(shared_->callbackLock);
    shared_->callbacksGone = true;
}

void MetaStockFeedQueue::Push(std::vector<MetaStockTradeRecord> records)
{
    if (records.empty()) return;
    std::lock_guard held(shared_->lock);
    if (!shared_->started) {
        shared_->started = true;
        shared_->running = true;
        shared_->worker = std::thread(&MetaStockFeedQueue::Work, shared_);
    }
    for (auto& record : records)
        shared_->queue.push_back({shared_->nextId++, std::move(record)});
    shared_->wake = true;
    shared_->wakeCv.notify_all();
}

void MetaStockFeedQueue::RemoveSymbol(std::string_view symbol)
{
    std::lock_guard held(shared_->lock);
    std::erase_if(shared_->queue, [&](const Shared::Entry& e) { return e.record.symbol == symbol; });
}

void MetaStockFeedQueue::Clear()
{
    std::lock_guard held(shared_->lock);
    shared_->queue.clear();
}

std::size_t MetaStockFeedQueue::Size() const
{
    std::lock_guard held(shared_->lock);
    return shared_->queue.size();
}

bool MetaStockFeedQueue::IsWorkerStarted() const
{
    std::lock_guard held(shared_->lock);
    return shared_->started;
}

std::uint64_t MetaStockFeedQueue::PassCount() const
{
    std::lock_guard held(shared_->lock);
    return shared_->passes;
}

void MetaStockFeedQueue::Work(std::shared_ptr<Shared> s)
{
    IMetaStockKit& kit = *s->services.kit;
    std::unique_lock held(s->lock);
    for (;;) {
        s->wakeCv.wait(held, [&] { return s->wake; });
        s->wake = false;
        if (!s->running) break;
        ++s->passes;
        int sent = 0, failures = 0;
        while (!s->queue.empty()) {
            if (sent >= kRecordsPerPass) {
                // Let the producers in before the next pass.
                s->wake = true;
                break;
            }
            const Shared::Entry entry = s->queue.front();
            held.unlock();
            ++failures;
            int status = 0;
            const int accepted = kit.SendTrade(entry.record.symbol.c_str(), KitValues(entry.record), &status);
            enum class Next { Sent, Retry, Drop, GiveUp } next = Next::Retry;
            if (accepted != 0) {
                next = Next::Sent;
            } else if (status == kStatusNotStarted) {
                next = Next::GiveUp;
            } else if (status == kStatusBusy) {
                s->clock->Sleep(kRetryPause);
                if (failures >= kBusyTries) next = Next::GiveUp;
            } else if (failures >= kOtherTries) {
                next = Next::Drop;
            } else {
                s->clock->Sleep(kRetryPause);
            }
            if (next == Next::Drop)
                s->Journal(2, W("Сделка не принята MetaStock и пропущена: ") + entry.record.symbol + W(", код ") +
                                  std::to_string(status));
            held.lock();
            if (!s->running) break;
            switch (next) {
            case Next::Sent:
                ++sent;
                failures = 0;
                s->PopIfFront(entry.id);
                break;
            case Next::Drop:
                failures = 0;
                s->PopIfFront(entry.id);
                break;
            case Next::GiveUp:
                s->queue.clear();
                held.unlock();
                s->GiveUp();
                s->Journal(2, W("Связь с MetaStock потеряна."));
                held.lock();
                failures = 0;
                break;
            case Next::Retry: break;
            }
            if (!s->running) break;
        }
        if (!s->running) break;
    }
    s->exited = true;
    s->exitCv.notify_all();
}

}  // namespace kestra::metastock

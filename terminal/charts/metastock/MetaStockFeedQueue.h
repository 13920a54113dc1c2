// The process-wide queue of trade records for MetaStock and its worker
// thread. Producers (the chart models) push records, oldest first; the
// worker, started by the first push, hands at most eleven records per pass
// to the kit outside the queue lock, retries a busy kit and gives the feed
// up when the kit stays busy or its server is not started.
//
// Lock order: a chart model's lock before the queue lock. The worker takes
// only the queue lock and never holds it while it calls the kit or sleeps.
#pragma once
#include "terminal/charts/metastock/MetaStockKit.h"
#include "terminal/charts/model/ChartServices.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestra::metastock {

using charts::MetaStockTradeRecord;

// The record's values in the kit's order.
TradeValues KitValues(const MetaStockTradeRecord& record);

// The waits of the feed: the pause between tries and the bounded wait for
// the worker at exit. Tests give a clock that only records them.
class IFeedClock {
public:
    virtual ~IFeedClock() = default;
    virtual void Sleep(std::chrono::milliseconds pause) = 0;
    // Waits on `cv` (with `lock` held) until `done` or the limit has passed;
    // the final value of `done`.
    virtual bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock,
                         std::chrono::milliseconds limit, const std::function<bool()>& done) = 0;
};

class SteadyFeedClock final : public IFeedClock {
public:
    void Sleep(std::chrono::milliseconds pause) override;
    bool WaitFor(std::condition_variable& cv, std::unique_lock<std::mutex>& lock, std::chrono::milliseconds limit,
                 const std::function<bool()>& done) override;
};

struct FeedQueueServices {
    std::shared_ptr<IMetaStockKit> kit;
    std::shared_ptr<IFeedClock> clock;  // null: the steady clock
    // On the worker thread, without the queue lock: the feed is given up
    // (the queue is empty by then).
    std::function<void()> giveUp;
    // On the worker thread, without the queue lock: a journal record.
    std::function<void(int type, const std::string& text)> journal;
};

class MetaStockFeedQueue {
public:
    static constexpr int kRecordsPerPass = 11;
    static constexpr std::chrono::milliseconds kRetryPause{55};
    // A busy kit is tried this many times in a row before the feed is given up.
    static constexpr int kBusyTries = 4;
    // Another refusal: the record is tried this many times, then dropped.
    static constexpr int kOtherTries = 4;
    static constexpr std::chrono::milliseconds kExitWait{2500};

    explicit MetaStockFeedQueue(FeedQueueServices services);
    // Records still queued are lost; the worker gets kExitWait to end.
    ~MetaStockFeedQueue();
    MetaStockFeedQueue(const MetaStockFeedQueue&) = delete;
    MetaStockFeedQueue& operator=(const MetaStockFeedQueue&) = delete;

    // Starts the worker on first use, appends the records in order and wakes it.
    void Push(std::vector<MetaStockTradeRecord> records);
    // Erases every queued record of the symbol (case-sensitive).
    void RemoveSymbol(std::string_view symbol);
    void Clear();
    std::size_t Size() const;
    bool IsWorkerStarted() const;
    // Passes the worker has begun since it started (each hands at most
    // kRecordsPerPass records to the kit).
    std::uint64_t PassCount() const;

private:
    struct Shared;
    static void Work(std::shared_ptr<Shared> shared);

    std::shared_ptr<Shared> shared_;
};

}  // namespace kestra::metastock

// The running terminal's MetaStock feed: the feed server that the settings
// store starts and stops, and the queue the chart models push their trades
// to. One for the program's lifetime; it outlives every settings store.
#pragma once
#include "terminal/charts/metastock/MetaStockFeedQueue.h"
#include "terminal/charts/metastock/MetaStockKit.h"
#include "terminal/charts/model/ChartServices.h"
#include "terminal/core/ConfigServices.h"

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kestra::metastock {

struct MetaStockFeedServices {
    std::shared_ptr<IMetaStockKit> kit;
    std::shared_ptr<IFeedClock> clock;  // null: the steady clock
    // Runs a task on the user-interface thread (the settings store lives there).
    std::function<void(std::function<void()>)> postToUi;
    // On the user-interface thread, after the feed was lost: switch the
    // feed server off through the settings store of the moment.
    std::function<void()> switchFeedOff;
    // A journal record; from any thread.
    std::function<void(int type, const std::string& text)> journal;
    // On the user-interface thread: a failed start of the feed server, told
    // to the user.
    std::function<void(const std::string& text)> showFailure;
};

class MetaStockFeed final : public kestra::IMetaStockFeed, public charts::IMetaStockFeed {
public:
    explicit MetaStockFeed(MetaStockFeedServices services);
    ~MetaStockFeed() override;

    // The feed server (settings store side).
    std::optional<std::uint64_t> StartServer() override;
    void StopServer() override;
    bool IsServerRunning() const { return serverRunning_.load(); }

    // Whether the user of this login holds the export right.
    void SetExportRight(bool held) { exportRight_.store(held); }

    // The chart models' side.
    bool IsExportAllowed() const override { return serverRunning_.load() && exportRight_.load(); }
    void Push(std::vector<MetaStockTradeRecord> records) override;

    MetaStockFeedQueue& Queue() { return *queue_; }

private:
    void OnLost();

    MetaStockFeedServices services_;
    std::atomic<bool> serverRunning_{false};
    std::atomic<bool> exportRight_{true};
    std::unique_ptr<MetaStockFeedQueue> queue_;
};

}  // namespace kestra::metastock

/*
 * Joins the feed server and the trade queue behind one object. Starting and stopping the server
 * sets the running flag that, with the export right, decides whether exporting is allowed. Pushed
 * records go straight to the queue, and when the queue gives up, the flag drops at once.
 */
#include "terminal/charts/metastock/MetaStockFeed.h"

#include "platform/Cp1251.h"

namespace kestra::metastock {

MetaStockFeed::MetaStockFeed(MetaStockFeedServices services) : services_(std::move(services))
{
    FeedQueueServices q;
    q.kit = services_.kit;
    q.clock = services_.clock;
    // The callback holds a bare pointer to this object, so the queue must not outlive it.
    q.giveUp = [this] { OnLost(); };
    q.journal = services_.journal;
    queue_ = std::make_unique<MetaStockFeedQueue>(std::move(q));
}

// The queue goes first: its worker calls back into this object.
MetaStockFeed::~MetaStockFeed() { queue_.reset(); }

std::optional<std::uint64_t> MetaStockFeed::StartServer()
{
    int status = 0;
    const std::uint32_t thread = services_.kit->StartServer(&status);
    // Thread number 0 means failure; the status only selects the message text.
    if (thread == 0) {
        serverRunning_.store(false);
        const std::string text = status == kStatusNotStarted
                                     ? W("Сервер для MetaStock не запущен: MetaStock на этом компьютере недоступен.")
                                     : W("Сервер для MetaStock не запущен, код ") + std::to_string(status) + ".";
        if (services_.showFailure) services_.showFailure(text);
        return std::nullopt;
    }
    serverRunning_.store(true);
    return thread;
}

void MetaStockFeed::StopServer()
{
    // Cleared before the server stops, so IsExportAllowed already answers false during the
    // shutdown.
    serverRunning_.store(false);
    int status = 0;
    services_.kit->StopServer(&status);
}

void MetaStockFeed::Push(std::vector<MetaStockTradeRecord> records) { queue_->Push(std::move(records)); }

void MetaStockFeed::OnLost()
{
    // The producers stop at once; the settings store's mark follows on its
    // own thread.
    serverRunning_.store(false);
    if (services_.postToUi && services_.switchFeedOff) services_.postToUi(services_.switchFeedOff);
}

}  // namespace kestra::metastock

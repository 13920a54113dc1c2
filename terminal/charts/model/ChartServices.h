// What the chart model calls outside itself, each through a small interface
// implemented above or beside it: the MetaStock feed queue and the data
// store's history requests.
#pragma once
#include "terminal/tables/ArchiveChart.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kestra::charts {

// One trade or bar for MetaStock: nine 32-bit values, then the UTC year,
// month, day, hour, minute and second.
struct MetaStockTradeRecord {
    std::string symbol;
    std::array<std::int32_t, 9> values{};
    std::array<int, 6> utc{};
};

// The process-wide MetaStock feed queue, as a chart sees it.
class IMetaStockFeed {
public:
    virtual ~IMetaStockFeed() = default;
    // The feed server runs and the user holds the export right.
    virtual bool IsExportAllowed() const = 0;
    // Queues the records in order under the queue's lock (a chart calls it
    // holding its own lock only for the bars of an export start).
    virtual void Push(std::vector<MetaStockTradeRecord> records) = 0;
};

// The data store's archive requests.
class IChartHistory {
public:
    virtual ~IChartHistory() = default;
    // Called without the chart lock.
    virtual bool QueueArchiveRequest(const std::shared_ptr<IArchiveChart>& chart, bool keepFromToday, bool reload) = 0;
};

}  // namespace kestra::charts

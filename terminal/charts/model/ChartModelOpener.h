// Opens the chart model of a security key in the running data store, the way
// a chart window (or the MetaStock export) does: bound to the reference row
// set of the key's market, registered as a table process (one model per key),
// subscribed, wanted on the server, and its history requested.
#pragma once
#include "terminal/charts/model/ChartData.h"

#include <memory>
#include <string>
#include <string_view>

class CDataStorage;

namespace kestra::charts {

// The data store's archive queue as the chart's history service.
class StoreChartHistory : public IChartHistory {
public:
    explicit StoreChartHistory(CDataStorage& store) : store_(store) {}
    bool QueueArchiveRequest(const std::shared_ptr<IArchiveChart>& chart, bool keepFromToday, bool reload) override;

private:
    CDataStorage& store_;
};

// "TradeOpenTime" (default "10:30") and "MicexMarket" of the store's session.
ChartSessionRules ReadChartSessionRules(const CDataStorage& store);

// The reference row set a key is looked up in and what kind of source it is:
// "^I" the indexes, "^F" the FORTS and "^R" the RTS securities, "^D" the
// derivatives-market instruments, no suffix the exchange's securities.
std::pair<const CTRowSet*, ChartSource> ChartRowSetFor(CDataStorage& store, std::string_view key);

// The key of a security of a source table: board and code as given, followed
// by "^R" for "rts_securities", "^F" for "forts_securities", "^I" for
// "indexinfo", nothing otherwise.
std::string SecurityKeyOf(std::string_view board, std::string_view code, std::string_view table);

// The chart of the key at the period: the one the store holds already, or a
// new one. Null when the security is not in its row set. The window (may be
// empty) is subscribed to the model's notices.
std::shared_ptr<CChartData> OpenChartModel(CDataStorage& store, ChartServices services, std::string_view key,
                                           int period, const CTableProcess::WindowRef& window);

}  // namespace kestra::charts

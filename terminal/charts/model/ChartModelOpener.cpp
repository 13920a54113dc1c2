/*
 * Finds or creates the chart of a security key and readies it for use. A two-character suffix on
 * the key picks the row set the chart binds to, and SecurityKeyOf writes suffixes that
 * ChartRowSetFor reads back, so the two must change together. OpenChartModel offers a fresh chart
 * to the store but goes on with whatever object the store returns, so a second opening can share
 * the first one's model.
 */
#include "terminal/charts/model/ChartModelOpener.h"

#include "terminal/core/StrUtils.h"
#include "terminal/core/Time64.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/DerivativesTables.h"

namespace kestra::charts {

bool StoreChartHistory::QueueArchiveRequest(const std::shared_ptr<IArchiveChart>& chart, bool keepFromToday,
                                            bool reload)
{
    return store_.QueueArchiveRequest(chart, keepFromToday, reload);
}

ChartSessionRules ReadChartSessionRules(const CDataStorage& store)
{
    ChartSessionRules rules;
    const std::string open = store.GetSessionParameter("TradeOpenTime");
    // The default 10:30 is 10 * 3600 + 30 * 60 = 37800 seconds, the same value a CStockChartData
    // starts with.
    rules.tradeOpenSeconds = ParseTimeOfDay(open.empty() ? "10:30" : open);
    rules.micexMarket = AtoI(store.GetSessionParameter("MicexMarket"));
    return rules;
}

std::string SecurityKeyOf(std::string_view board, std::string_view code, std::string_view table)
{
    std::string key(board);
    key += code;
    if (table == "rts_securities")
        key += "^R";
    else if (table == "forts_securities")
        key += "^F";
    else if (table == "indexinfo")
        key += "^I";
    return key;
}

std::pair<const CTRowSet*, ChartSource> ChartRowSetFor(CDataStorage& store, std::string_view key)
{
    // A suffix needs at least one character before it, so the bare key "^F" has none and is looked
    // up in the securities.
    const std::string_view suffix = key.size() >= 3 && key[key.size() - 2] == '^' ? key.substr(key.size() - 2) : "";
    if (suffix == "^I") return {store.GetReferenceSet("indexinfo"), ChartSource::Indexes};
    if (suffix == "^F") return {store.GetReferenceSet("forts_securities"), ChartSource::Other};
    if (suffix == "^R") return {store.GetReferenceSet("rts_securities"), ChartSource::Other};
    if (suffix == "^D") return {store.GetDerivatives().GetSecInfo().GetRowSet(), ChartSource::Derivatives};
    return {store.GetReferenceSet("securities"), ChartSource::Securities};
}

std::shared_ptr<CChartData> OpenChartModel(CDataStorage& store, ChartServices services, std::string_view key,
                                           int period, const CTableProcess::WindowRef& window)
{
    const auto [rows, source] = ChartRowSetFor(store, key);
    auto chart = std::make_shared<CChartData>(services, ReadChartSessionRules(store), key, rows, source);
    if (!chart->IsBound()) return nullptr;
    chart->SetPeriod(period, true);
    auto held = std::dynamic_pointer_cast<CChartData>(store.AddTable(chart));
    if (!held) return nullptr;  // another kind of table holds the name
    if (!window.expired()) held->Subscribe(window);
    held->SetRefreshFlag(1);
    // Only a newly registered chart asks for history; opening one the store already holds queues
    // nothing here.
    if (held == chart) held->RequestHistory(true, false);
    // Woken last, when the refresh flag and the history request are already in place.
    store.WakeWorker();
    return held;
}

}  // namespace kestra::charts

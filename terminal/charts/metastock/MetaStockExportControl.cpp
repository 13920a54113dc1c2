/*
 * Moves a chart model's export between off, enabled and active, and mirrors each change in the
 * stored export list. Starting and stopping change the model under its chart lock, then update the
 * list after that lock is released. Adding opens a model by key, gives it a symbol and passes
 * through the same parameter and start steps as an existing chart. The bulk operations walk the
 * open models whose export is enabled, while the restore walks the stored list.
 */
#include "terminal/charts/metastock/MetaStockExportControl.h"

#include "platform/Cp1251.h"
#include "terminal/charts/model/ChartModelOpener.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/core/Config.h"
#include "terminal/tables/CDataStorage.h"

#include <mutex>

namespace kestra::metastock {

using charts::CChartData;

bool IsValidExportSymbol(std::string_view symbol)
{
    for (const char c : symbol) {
        // The unsigned value matters where char is signed: letters above 0x7f would be negative
        // there and be refused as control bytes. An empty symbol passes.
        const auto b = static_cast<unsigned char>(c);
        if (c == ':' || c == ';' || b < 0x20 || b == 0x7f) return false;
    }
    return true;
}

MetaStockExportControl::MetaStockExportControl(CConfig& config, CDataStorage& store, MetaStockFeedQueue& queue,
                                               charts::ChartServices chartServices)
    : config_(config), store_(store), queue_(queue), chartServices_(chartServices)
{
}

bool MetaStockExportControl::IsMetaStockExportOn(const CChartData& chart)
{
    std::lock_guard lock(chart.ChartLock());
    return chart.IsMetaStockExportActive() && chart.GetRefreshFlag() != 0;
}

// Updates the entry under the chart's key or adds one, so repeated starts and stops don't pile up
// duplicates.
void MetaStockExportControl::NoteListed(const CChartData& chart, int exportOn)
{
    const std::string symbol = chart.GetMetaStockSymbol();
    if (MetaStockExportEntry* entry = config_.FindExportItem(chart.GetKey())) {
        entry->symbol = symbol;
        entry->exportOn = exportOn;
    } else {
        config_.AddExportItem(chart.GetKey(), symbol, exportOn);
    }
}

bool MetaStockExportControl::StartMetaStockExport(CChartData& chart, bool send, const std::string* symbol)
{
    {
        std::lock_guard lock(chart.ChartLock());
        if (symbol) chart.SetMetaStockSymbol(*symbol);
        const bool active = chart.IsMetaStockExportActive();
        // Enables the export but keeps the active state as it was; it becomes active only after
        // the loaded bars have been handed over.
        chart.SetMetaStockExport(true, active);
        // An active export whose refresh flag is 0 is not treated as running and goes through the
        // whole start again.
        if (active && chart.GetRefreshFlag() != 0) return false;
        // Today's bars go first (only while the feed runs); the trades that
        // follow go as they come.
        if (send) chart.ExportBarsToMetaStock();
        chart.SetMetaStockExport(true, true);
        chart.SetPermanent(true);
        chart.SetRefreshFlag(1);
    }
    NoteListed(chart, 1);
    store_.WakeWorker();
    return true;
}

bool MetaStockExportControl::StopMetaStockExport(CChartData& chart)
{
    {
        std::lock_guard lock(chart.ChartLock());
        if (!chart.IsMetaStockExportActive()) return false;
        // Drops what the queue holds under the symbol the chart has now, so the symbol must not
        // change before this call.
        queue_.RemoveSymbol(chart.GetMetaStockSymbol());
        chart.StopMetaStockTrades();
        chart.SetPermanent(false);
        // With subscribers left, the chart goes on refreshing for them after its export ends.
        if (chart.GetSubscriberCount() == 0) chart.SetRefreshFlag(0);
    }
    NoteListed(chart, 0);
    return true;
}

bool MetaStockExportControl::SetMetaStockExportParams(CChartData& chart, bool enable, bool send)
{
    {
        std::lock_guard lock(chart.ChartLock());
        chart.SetMetaStockExport(true, chart.IsMetaStockExportActive());
    }
    // An existing entry is left alone here; if the export then starts, NoteListed rewrites it.
    // With enable false nothing is started, and a running export is not stopped.
    if (!config_.FindExportItem(chart.GetKey()))
        config_.AddExportItem(chart.GetKey(), chart.GetMetaStockSymbol(), enable ? 1 : 0);
    if (enable) StartMetaStockExport(chart, send);
    return true;
}

bool MetaStockExportControl::RemoveMetaStockExport(CChartData& chart)
{
    // Stopping comes first because it does nothing once the active state is cleared. It also
    // writes a list entry, so the entry is removed last; the other order would put it back.
    StopMetaStockExport(chart);
    {
        std::lock_guard lock(chart.ChartLock());
        chart.SetMetaStockExport(false, false);
    }
    config_.RemoveExportItem(chart.GetKey());
    return true;
}

bool MetaStockExportControl::AddMetaStockExport(const std::string& key, const std::string& symbol, bool enable,
                                                bool send)
{
    // The key's market suffix chooses the instruments table, as a chart
    // window of that key would.
    auto chart = charts::OpenChartModel(store_, chartServices_, key, charts::kDefaultPeriod, {});
    if (!chart) {
        store_.AddJournalRecord(2, W("Экспорт в MetaStock: инструмент не найден: ") + key);
        return false;
    }
    // The symbol is set before the parameters because a new list entry copies it from the chart.
    chart->SetMetaStockSymbol(symbol);
    return SetMetaStockExportParams(*chart, enable, send);
}

std::vector<std::shared_ptr<CChartData>> MetaStockExportControl::ExportCharts() const
{
    std::vector<std::shared_ptr<CChartData>> out;
    // A copy of the list: the storage worker may change it meanwhile.
    for (const auto& table : store_.GetOpenTables())
        if (auto chart = std::dynamic_pointer_cast<CChartData>(table); chart && chart->IsMetaStockExportEnabled())
            out.push_back(std::move(chart));
    return out;
}

void MetaStockExportControl::StartAll(bool send)
{
    for (const auto& chart : ExportCharts())
        StartMetaStockExport(*chart, send);
}

void MetaStockExportControl::StopAll()
{
    for (const auto& chart : ExportCharts())
        StopMetaStockExport(*chart);
}

void MetaStockExportControl::RestoreAtStartup()
{
    const bool autoStart = config_.Main().autoStartExportOnStartup;
    // A copy: the operations below write into the list.
    std::vector<MetaStockExportEntry> entries = config_.GetExportList();
    for (MetaStockExportEntry& e : entries) {
        // With automatic start off, an entry saved with exportOn 1 becomes 0 in both the copy and
        // the list, so its model is opened but not started. With it on, entries saved as 0 still
        // stay off.
        if (!autoStart) {
            e.exportOn = 0;
            if (MetaStockExportEntry* listed = config_.FindExportItem(e.chartName)) listed->exportOn = 0;
        }
        AddMetaStockExport(e.chartName, e.symbol, e.exportOn != 0, true);
    }
}

}  // namespace kestra::metastock

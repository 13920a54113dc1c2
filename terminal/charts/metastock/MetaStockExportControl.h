// The MetaStock export operations: a chart model's export switched on and
// off, the settings store's export list kept in step, all configured exports
// started or stopped, and the list restored when the data is ready after a
// login. It keeps no state: the chart models and the settings store do.
// User-interface thread only (the export list is not locked).
#pragma once
#include "terminal/charts/metastock/MetaStockFeedQueue.h"
#include "terminal/charts/model/ChartData.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CConfig;
class CDataStorage;

namespace kestra::metastock {

// Whether an export-list symbol may be stored: the list's own separators
// (":" and ";") and control bytes would break the stored list.
bool IsValidExportSymbol(std::string_view symbol);

class MetaStockExportControl {
public:
    // `chartServices` serve the window-less models the export list opens.
    MetaStockExportControl(CConfig& config, CDataStorage& store, MetaStockFeedQueue& queue,
                           charts::ChartServices chartServices);

    static bool IsMetaStockExportOn(const charts::CChartData& chart);
    // True when it switched the export on. `symbol` (when given) becomes the
    // chart's MetaStock symbol first; `send`: today's bars go first.
    bool StartMetaStockExport(charts::CChartData& chart, bool send, const std::string* symbol = nullptr);
    // True when the export was active.
    bool StopMetaStockExport(charts::CChartData& chart);
    bool SetMetaStockExportParams(charts::CChartData& chart, bool enable, bool send);
    bool RemoveMetaStockExport(charts::CChartData& chart);
    // A window-less model of the key with its export set up; false when the
    // key names no instrument.
    bool AddMetaStockExport(const std::string& key, const std::string& symbol, bool enable, bool send);

    // Every open chart model whose export is enabled.
    std::vector<std::shared_ptr<charts::CChartData>> ExportCharts() const;
    void StartAll(bool send);
    void StopAll();
    // The data is ready after a login: every list entry gets its model, and
    // the exports start only when "AutoStartExportOnStartup" is on.
    void RestoreAtStartup();

private:
    void NoteListed(const charts::CChartData& chart, int exportOn);

    CConfig& config_;
    CDataStorage& store_;
    MetaStockFeedQueue& queue_;
    charts::ChartServices chartServices_;
};

}  // namespace kestra::metastock

// What a chart window asks of the MetaStock export: the feed its model pushes
// trades to, and its own export command and close rule. The program hands
// its one to the chart windows.
#pragma once
#include "terminal/charts/model/ChartData.h"

namespace kestra::metastock {

class IMetaStockChartExports {
public:
    virtual ~IMetaStockChartExports() = default;
    // For the services of a new chart model.
    virtual charts::IMetaStockFeed* Feed() = 0;
    virtual bool IsExportOn(const charts::CChartData& chart) = 0;
    // True when the export was switched on; today's loaded bars go first
    // when asked.
    virtual bool StartExport(charts::CChartData& chart, bool withLoadedData) = 0;
    // True when the export was active.
    virtual bool StopExport(charts::CChartData& chart) = 0;
};

}  // namespace kestra::metastock

/*
 * Holds one process-wide pointer to the chart export interface, null until set and never deleted
 * here.
 */
#include "terminal/charts/metastock/MetaStockExports.h"

namespace kestra::metastock {

namespace {
IMetaStockChartExports* g_exports = nullptr;
}

IMetaStockChartExports* InstalledChartExports() { return g_exports; }

void SetInstalledChartExports(IMetaStockChartExports* exports) { g_exports = exports; }

}  // namespace kestra::metastock

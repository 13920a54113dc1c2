// The MetaStock feed as the program puts it together: the kit of this
// machine (a test gives a recording one) behind the feed service of every
// settings store, the export list restored when the data is ready, the
// application's export commands, and the MetaStock pages of the settings
// window.
#pragma once
#include "terminal/charts/metastock/MetaStockExports.h"
#include "terminal/charts/metastock/MetaStockKit.h"
#include "terminal/shell/MetaStockHooks.h"

#include <memory>

class CConfig;

namespace kestra::shell {
class CBrokerApp;
struct BrokerAppParts;
}  // namespace kestra::shell

namespace kestra::metastockui {

// Makes the program's feed over the kit and has every settings store the
// parts make use it. Call before the application is made.
void InstallMetaStock(shell::BrokerAppParts& parts, std::shared_ptr<metastock::IMetaStockKit> kit);

// The export commands' dialogs and operations, the chart windows' export
// calls and the MetaStock pages. The program makes one after the application.
class MetaStockWindows final : public shell::IMetaStockWindows, public metastock::IMetaStockChartExports {
public:
    explicit MetaStockWindows(shell::CBrokerApp& app);
    ~MetaStockWindows() override;

    void ShowExportList() override;
    void ShowExportAddSecurity() override;
    void StartAllExports(bool withLoadedData) override;
    void StopAllExports() override;

    charts::IMetaStockFeed* Feed() override;
    bool IsExportOn(const charts::CChartData& chart) override;
    bool StartExport(charts::CChartData& chart, bool withLoadedData) override;
    bool StopExport(charts::CChartData& chart) override;

private:
    // The settings stores' side: the export list set up when the data is ready.
    class Restore final : public shell::IMetaStockRestore {
    public:
        void RestoreExports(CConfig& config) override;
    };

    shell::CBrokerApp& app_;
    Restore restore_;
};

}  // namespace kestra::metastockui

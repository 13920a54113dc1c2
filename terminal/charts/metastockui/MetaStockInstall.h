// The MetaStock feed as the program puts it together: the kit of this
// machine (a test gives a recording one) behind the feed service of every
// settings store, the export list restored when the data is ready, the
// application's export commands, and the MetaStock pages of the settings
// window.
#pragma once
#include "terminal/charts/metastock/MetaStockExports.h"
#include "terminal/charts/metastock/MetaStockKit.h"
#include "terminal/charts/metastockui/MetaStockContext.h"
#include "terminal/shell/MetaStockHooks.h"

#include <memory>
#include <optional>

class CConfig;

namespace kestra::shell {
class CBrokerApp;
struct BrokerAppParts;
}  // namespace kestra::shell

namespace kestra::metastockui {

// Makes the program's feed over the kit and has every settings store the
// parts make use it. Call before the application is made; the result goes
// to the MetaStockWindows.
std::shared_ptr<MetaStockProgram> InstallMetaStock(shell::BrokerAppParts& parts,
                                                   std::shared_ptr<metastock::IMetaStockKit> kit);

// The export commands' dialogs and operations, the chart windows' export
// calls and the MetaStock pages. The program makes one after the application.
class MetaStockWindows final : public shell::IMetaStockWindows, public metastock::IMetaStockChartExports {
public:
    MetaStockWindows(shell::CBrokerApp& app, std::shared_ptr<MetaStockProgram> program);
    ~MetaStockWindows() override;

    void ShowExportList() override;
    void ShowExportAddSecurity() override;
    void StartAllExports(bool withLoadedData) override;
    void StopAllExports() override;

    // What the dialogs and pages work on; nullopt while not logged in.
    std::optional<MetaStockContext> Context();

    charts::IMetaStockFeed* Feed() override;
    bool IsExportOn(const charts::CChartData& chart) override;
    bool StartExport(charts::CChartData& chart, bool withLoadedData) override;
    bool StopExport(charts::CChartData& chart) override;

private:
    // The settings stores' side: the export list set up when the data is ready.
    class Restore final : public shell::IMetaStockRestore {
    public:
        explicit Restore(MetaStockWindows& owner) : owner_(owner) {}
        void RestoreExports(CConfig& config) override;

    private:
        MetaStockWindows& owner_;
    };

    shell::CBrokerApp& app_;
    std::shared_ptr<MetaStockProgram> program_;
    Restore restore_;
};

}  // namespace kestra::metastockui

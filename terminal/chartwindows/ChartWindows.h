// The chart windows as the application opens them: the template of chart
// documents, the opener that binds a chart key to its model in the data
// store (history asked for through the downloader) and opens its window,
// and the build-chart dialog over one instruments table.
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Application.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/WindowOpeners.h"
#include "terminal/tablewindows/RowOrders.h"

class CDataStorage;

namespace kestra::charts {
class StoreChartHistory;
}
namespace kestra::metastock {
class IMetaStockChartExports;
}

namespace kestra::chartwindows {

class CChartDoc;

// The template of chart windows: CChartDoc in the terminal's child frame with a CChartView.
std::unique_ptr<ui::DocTemplate> MakeChartsTemplate();

// Puts the chart windows' template into the parts the application starts with.
void InstallChartWindows(shell::BrokerAppParts& parts);

// The chart key of a chart model's name (the key followed by "C").
std::string ChartKeyOfModelName(std::string_view name);

class ChartWindowOpener final : public shell::IChartWindows {
public:
    explicit ChartWindowOpener(shell::CBrokerApp& app);
    ~ChartWindowOpener() override;

    std::optional<shell::ChartChoice> ChooseInstrument(std::string_view table) override;
    // What the build-chart command says when the chosen instrument left the list.
    static std::string InstrumentGoneText(const std::string& instrument);
    ui::Document* OpenChart(const std::string& key) override;
    // The order services the charts' instrument commands use.
    void SetRowOrders(const tablewindows::RowOrderParts& parts) { rowOrders_ = parts; }
    // The program's export of charts to MetaStock, which the chart windows
    // feed and whose commands they run (null: none).
    void SetChartExports(metastock::IMetaStockChartExports* exports) { exports_ = exports; }

    // The open chart documents.
    std::vector<CChartDoc*> ChartDocuments() const;

private:
    shell::CBrokerApp& app_;
    tablewindows::RowOrderParts rowOrders_;
    metastock::IMetaStockChartExports* exports_ = nullptr;
    CDataStorage* historyStore_ = nullptr;
    std::unique_ptr<charts::StoreChartHistory> history_;
};

}  // namespace kestra::chartwindows

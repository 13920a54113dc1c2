// The document of a chart window: the chart model it shows, the look of its
// two panes, the lines drawn on it, the chart-wide commands (chart type,
// grid, reload, the settings pages, the MetaStock export) and the closing
// rule of an exporting chart.
#pragma once
#include <memory>
#include <string>

#include "terminal/charts/ChartArea.h"
#include "terminal/charts/ChartSettings.h"
#include "terminal/core/ConfigServices.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/settings/ChartPageDocument.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/shell/WindowOpeners.h"
#include "terminal/tablewindows/RowOrders.h"

namespace kestra::charts {
class CChartData;
}
namespace kestra::metastock {
class IMetaStockChartExports;
}

namespace kestra::chartwindows {

class CChartView;

// Chart commands of the document.
inline constexpr unsigned ID_CHART_FORMAT = 32885;
inline constexpr unsigned ID_CHART_COLORS = 32805;
inline constexpr unsigned ID_CHART_EXPORT = 32884;
inline constexpr unsigned ID_CHART_TECH_LINES = 33081;
inline constexpr unsigned ID_CHART_LINE = 32986;
inline constexpr unsigned ID_CHART_BARS = 32987;
inline constexpr unsigned ID_CHART_CANDLES = 32988;
inline constexpr unsigned ID_CHART_GRID = 33012;
inline constexpr unsigned ID_CHART_RELOAD = 32902;
inline constexpr unsigned ID_CHART_DOWNLOAD_AGAIN = 33130;
inline constexpr unsigned ID_CHART_METASTOCK = 33040;

class CChartDoc : public CDocumentBase,
                  public shell::IChartDocument,
                  public ILayoutDocument,
                  public IChartSettingsDocument,
                  public settings::IChartPageDocument,
                  public settings::IChartLookWindow {
public:
    CChartDoc();

    // What the chart pages of the settings window ask of the window.
    std::shared_ptr<charts::CChartData> ChartModel() override { return chart_; }
    charts::ChartPanes& ChartPanes() override { return panes_; }
    void RecalcPlots() override;
    void RecalcViewLayout() override;
    void RedrawAreas() override;
    void ApplyLook() override;
    void RedrawPlots(bool modified) override;
    void ZoomChart(bool today) override;
    ~CChartDoc() override;

    // Set by the opener before the document is initialised.
    void SetChart(std::shared_ptr<charts::CChartData> chart, std::string key);
    charts::CChartData* GetChart() const { return chart_.get(); }
    const std::shared_ptr<charts::CChartData>& ChartPtr() const { return chart_; }
    charts::ChartPanes& Panes() { return panes_; }
    charts::ChartAreaShared& Shared() { return shared_; }
    CChartView* GetView() const;

    bool OnNewDocument() override;
    void OnCloseDocument() override;
    void ShowContextMenu(int screenX, int screenY) override;

    // IChartDocument: the chart key the window was opened with.
    std::string ChartName() const override { return key_; }
    // ILayoutDocument: an entry "CH" 0x01 key of the saved layout.
    std::string GetKind() const override { return "CH"; }
    std::string GetName() const override { return key_; }
    void SaveWindowAndSettings() override;

    // IConfigDocument / IChartSettingsDocument
    IChartSettingsDocument* AsChart() override { return this; }
    std::string GetChartName() const override;
    bool IsMetaStockExporting() const override;
    std::vector<std::string> ApplyChartSettings(const SChartWindowSettings& settings, const CConfig& store,
                                                const std::string& own, const std::string& tmpl) override;
    // The model holds the export settings, so what the chart's export page
    // changes is what the window saves and what its menu offers.
    std::string GetMetaStockSymbol() const override { return chart_ ? chart_->GetMetaStockSymbol() : std::string(); }
    bool GetMetaStockExport() const override { return chart_ && chart_->IsMetaStockExportEnabled(); }
    int GetDelta() const override;
    // The chart's font is its axes' ("Fnt").
    SLogFont GetFont() const override { return charts::GetAxeFont(panes_); }
    void SaveChartKeys(CConfig& store, const std::string& section) override;

    // The program's export of charts to MetaStock (null: none; the model's
    // own export marks then).
    void SetChartExports(metastock::IMetaStockChartExports* exports) { exports_ = exports; }

    // The order services the instrument's order commands use (null: none).
    void SetRowOrders(const tablewindows::RowOrderParts* parts) { rowOrders_ = parts; }
    const tablewindows::RowOrderParts* RowOrders() const { return rowOrders_; }

    // "Разрешить экспорт в MetaStock": starts or stops this chart's export.
    void OnMetaStock();
    // The model's export state: an export started from the export list, by
    // command 33157 or at start-up is this window's too.
    bool IsExportActive() const;
    // "Перезагрузить актиный график": the model drops its days at its next
    // update and asks for history again; the server sends the live table
    // again from its start.
    void Reload();

private:
    void RegisterCommands();
    void OpenSettingsPage(int pageId);

    metastock::IMetaStockChartExports* exports_ = nullptr;
    std::shared_ptr<charts::CChartData> chart_;
    std::string key_;
    charts::ChartPanes panes_;
    charts::ChartAreaShared shared_;
    const tablewindows::RowOrderParts* rowOrders_ = nullptr;
};

}  // namespace kestra::chartwindows

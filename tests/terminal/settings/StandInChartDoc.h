// A chart window's document as the settings pages see it, for the assembled
// tests of the chart pages: a chart model of the running data store, its
// two panes, and the chart keys saved through the settings store.
#pragma once
#include "terminal/charts/ChartSettings.h"
#include "terminal/charts/model/ChartModelOpener.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/core/Config.h"
#include "terminal/core/WindowSettings.h"
#include "terminal/settings/ChartPageDocument.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/shell/ShellDataStore.h"

#include <memory>

namespace kestra::settings::test {

class StandInChartDoc final : public CDocumentBase, public IChartPageDocument, public IChartSettingsDocument {
public:
    std::shared_ptr<charts::CChartData> chart;
    charts::ChartPanes panes;
    int plotLayouts = 0, viewLayouts = 0, redraws = 0;

    std::shared_ptr<charts::CChartData> ChartModel() override { return chart; }
    charts::ChartPanes& ChartPanes() override { return panes; }
    void RecalcPlots() override { ++plotLayouts; }
    void RecalcViewLayout() override { ++viewLayouts; }
    void RedrawAreas() override { ++redraws; }

    IChartSettingsDocument* AsChart() override { return this; }
    std::string GetChartName() const override { return chart->GetName(); }
    bool IsMetaStockExporting() const override { return chart->IsMetaStockExportActive(); }
    void ApplyChartSettings(const SChartWindowSettings&, const CConfig&, const std::string&,
                            const std::string&) override
    {
    }
    std::string GetMetaStockSymbol() const override { return chart->GetMetaStockSymbol(); }
    bool GetMetaStockExport() const override { return chart->IsMetaStockExportEnabled(); }
    int GetDelta() const override { return 0; }
    SLogFont GetFont() const override { return {}; }
    void SaveChartKeys(CConfig& store, const std::string& section) override
    {
        std::lock_guard lock(chart->ChartLock());
        charts::SaveChartSettings(*chart, panes, store.GetUserFile().GetSection(section));
    }
};

// Opens a stand-in chart window of the key in the application's chart
// template (which the test's parts make of stand-in documents).
inline StandInChartDoc* OpenStandInChart(shell::CBrokerApp& app, const std::string& key)
{
    ui::DocTemplate* t = app.GetTemplate(shell::TemplateKind::Charts);
    auto* data = dynamic_cast<shell::ShellDataStore*>(app.DataStore());
    if (!t || !data || !app.GetMainFrame()) return nullptr;
    auto chart = charts::OpenChartModel(data->Store(), charts::ChartServices{nullptr, nullptr, &data->Store()}, key,
                                        charts::kDefaultPeriod, {});
    if (!chart) return nullptr;
    auto* doc = dynamic_cast<StandInChartDoc*>(t->CreateDocument());
    if (!doc) return nullptr;
    doc->chart = chart;
    doc->SetDocumentKey(ChartDocumentKey(chart->GetName()));
    ui::ChildFrame* frame = t->CreateFrame(*doc, *app.GetMainFrame());
    if (!doc->OnNewDocument()) return nullptr;
    doc->SetTitle(chart->GetChartTitle());
    t->InitialUpdateFrame(frame, *doc, true);
    return doc;
}

// The parts' chart template makes stand-in chart documents.
inline void InstallStandInCharts(shell::BrokerAppParts& parts)
{
    auto previous = std::move(parts.docTemplate);
    parts.docTemplate = [previous](const shell::TemplateDesc& desc) -> std::unique_ptr<ui::DocTemplate> {
        if (desc.kind != shell::TemplateKind::Charts) return previous ? previous(desc) : nullptr;
        ui::DocTemplate::Factories f;
        f.document = [] { return std::make_unique<StandInChartDoc>(); };
        f.view = [] { return new ui::View; };
        return std::make_unique<ui::DocTemplate>(shell::kDocTemplateResource, std::move(f));
    };
}

}  // namespace kestra::settings::test

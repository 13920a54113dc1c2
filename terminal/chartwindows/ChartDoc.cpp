/*
 * Ties one chart model to its window: it holds the model and the pane settings, carries out the
 * chart commands and passes changes on to the view. SetChart has to come before OnNewDocument,
 * which refuses to open without a model. Settings then flow into the model and panes through
 * ApplyChartSettings and back out through SaveChartKeys. Drawing is left to the view, which is
 * looked up on each use and may be absent. On closing, the running export is settled first, then
 * the view is cut off from the model, and only then does the base class close the document.
 */
#include "terminal/chartwindows/ChartDoc.h"

#include "terminal/charts/metastock/MetaStockExports.h"

#include "platform/Cp1251.h"
#include "platform/ui/Application.h"
#include "platform/ui/Services.h"
#include "terminal/charts/ChartViewRules.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/chartwindows/ChartView.h"
#include "terminal/core/Config.h"
#include "terminal/core/IniFile.h"
#include "terminal/settings/ConfigTree.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/shell/BrokerApp.h"

#include <ctime>
#include <limits>
#include <mutex>

namespace kestra::chartwindows {

using charts::CChartData;

namespace {

// Without an application object there is nobody to ask, and the answer counts as no, so the action
// asked about is not taken.
bool AskYesNo(const std::string& text)
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!app) return false;
    ui::MessageBoxRequest question;
    question.text = text;
    question.icon = ui::MbIcon::Question;
    question.buttons = ui::MbButtons::YesNo;
    return app->Boxes().Show(question, nullptr).button == ui::IDYES;
}

// Falls back to 2 when there is no application or no configuration.
int ChartCloseAction()
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    CConfig* config = app ? app->Configuration() : nullptr;
    return config ? config->Main().chartCloseAction : 2;
}

}  // namespace

CChartDoc::CChartDoc() { RegisterCommands(); }

CChartDoc::~CChartDoc() = default;

void CChartDoc::SetChart(std::shared_ptr<CChartData> chart, std::string key)
{
    // chart_ shares ownership of the model, while shared_.chart is a plain pointer to the same
    // object. The two must change together, or the plain one could outlive its model.
    chart_ = std::move(chart);
    key_ = std::move(key);
    shared_.chart = chart_.get();
    // The instrument is written behind the upper pane only.
    panes_.upper.bkgrText = chart_ ? chart_->GetAreaCaption() : std::string();
    panes_.lower.bkgrText.clear();
}

CChartView* CChartDoc::GetView() const
{
    // Returns the first view that is a CChartView and null when there is none, so each caller has
    // to test the result.
    for (ui::View* v : GetViews())
        if (auto* view = dynamic_cast<CChartView*>(v)) return view;
    return nullptr;
}

// The security key the chart model is named by (its table-process key adds a
// letter of its own).
std::string CChartDoc::GetChartName() const { return chart_ ? chart_->GetTableName() : key_; }

bool CChartDoc::OnNewDocument()
{
    if (!chart_) return false;
    SetDocumentKey(ChartDocumentKey(chart_->GetName()));
    // Without a settings store every key takes its default.
    if (!Store()) charts::LoadChartSettings(*chart_, panes_, nullptr, nullptr);
    if (!CDocumentBase::OnNewDocument()) return false;
    SetTitle(chart_->GetChartTitle());
    return true;
}

std::vector<std::string> CChartDoc::ApplyChartSettings(const SChartWindowSettings& settings, const CConfig& store,
                                                       const std::string& own, const std::string& tmpl)
{
    if (!chart_) return {};
    // The second argument hands the current activity back to the model, so loading settings
    // neither starts nor stops a running export.
    if (settings.metaStockRead) {
        chart_->SetMetaStockSymbol(settings.metaStockSymbol);
        chart_->SetMetaStockExport(settings.metaStockExport, chart_->IsMetaStockExportActive());
    }
    if (settings.font) charts::SetAxeFont(panes_, *settings.font);
    // Taken before loading, because the load can change the model's period. If the chart opened at
    // 5 and the settings say 15, GetPeriod already returns 15 afterwards, and only this copy shows
    // that ChangePeriod is needed.
    const int before = chart_->GetPeriod();
    std::vector<std::string> notes = charts::LoadChartSettings(*chart_, panes_, store.GetUserFile().FindSection(own),
                                                               store.GetUserFile().FindSection(tmpl), own, tmpl);
    // History was asked for at the period the chart opened with.
    if (chart_->GetPeriod() != before) chart_->ChangePeriod(chart_->GetPeriod());
    // The title and the look are refreshed last, so that they reflect the loaded settings.
    SetTitle(chart_->GetChartTitle());
    if (CChartView* view = GetView()) view->ApplyLook();
    return notes;
}

void CChartDoc::SaveChartKeys(CConfig& store, const std::string& section)
{
    if (!chart_) return;
    charts::SaveChartSettings(*chart_, panes_, store.GetUserFile().GetSection(section));
}

bool CChartDoc::IsMetaStockExporting() const { return IsExportActive(); }

bool CChartDoc::IsExportActive() const { return chart_ && chart_->IsMetaStockExportActive(); }

void CChartDoc::Reload()
{
    if (!chart_) return;
    // Nothing is reloaded within this call: it leaves two marks on the model and wakes the data
    // store's worker. The marks are set before the wake-up so that the worker finds them when it
    // runs.
    chart_->SetResetOnNextUpdate(true);
    chart_->SetParameterRefreshWanted(true);
    if (shell::CBrokerApp* app = shell::CBrokerApp::Get())
        if (shell::IDataStore* data = app->DataStore()) data->WakeWorker();
}

int CChartDoc::GetDelta() const { return chart_ ? chart_->GetPeriod() : 0; }

void CChartDoc::SaveWindowAndSettings()
{
    SaveWindowPlacement(false, false);
    SaveSettings(false, false);
}

void CChartDoc::ShowContextMenu(int screenX, int screenY)
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    // The menu stays closed until the settings are loaded.
    if (!app || !IsSettingsLoaded()) return;
    app->TrackPopupMenu(app->ChartPopupMenuFor(), screenX, screenY);
}

void CChartDoc::OpenSettingsPage(int pageId)
{
    // The chart's own pages sit under its item of the settings window, which
    // takes this document as the object they edit.
    settings::CConfigSettings::SetSettingsObject(this);
    // The window is opened only after the settings object is set, as its pages edit whichever
    // document was set last.
    settings::CConfigSettings::ShowSettingsWindow(pageId);
}

void CChartDoc::RecalcPlots()
{
    if (CChartView* view = GetView()) view->RecalcLayout();
}

void CChartDoc::RecalcViewLayout()
{
    if (CChartView* view = GetView()) view->RecalcLayout();
}

void CChartDoc::RedrawAreas()
{
    // Same as RedrawPlots with modified set to true.
    if (CChartView* view = GetView()) view->RedrawPlots(true);
}

void CChartDoc::ApplyLook()
{
    if (CChartView* view = GetView()) view->ApplyLook();
}

void CChartDoc::RedrawPlots(bool modified)
{
    if (CChartView* view = GetView()) view->RedrawPlots(modified);
}

void CChartDoc::ZoomChart(bool today)
{
    if (CChartView* view = GetView()) view->Zoom(today ? ID_CHART_TODAY : ID_CHART_WHOLE);
}

void CChartDoc::OnMetaStock()
{
    // The menu item is enabled by the same condition, so this covers calls that arrive by another
    // way.
    if (!GetMetaStockExport()) return;
    // When there is no export service, the branches below change the model's export state
    // directly.
    metastock::IMetaStockChartExports* exports = exports_;
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!app) return;
    if (!IsExportActive()) {
        ui::MessageBoxRequest question;
        question.text = W("Экспортировать в MetaStock уже загруженные данные?\n\n(нет - экспортирование по мере "
                          "загрузки, загруженные к данному моменту данные не экспортируются)");
        question.icon = ui::MbIcon::Question;
        question.buttons = ui::MbButtons::YesNoCancel;
        const int answer = app->Boxes().Show(question, nullptr).button;
        // Yes and no both start the export and differ only in whether the bars already loaded are
        // written. Any other answer, such as cancel, leaves everything as it was.
        if (answer != ui::IDYES && answer != ui::IDNO) return;
        if (exports) {
            // The program's export: the feed takes the trades and keeps the
            // model's state, which it leaves off when it could not start.
            exports->StartExport(*chart_, answer == ui::IDYES);
        } else if (answer == ui::IDYES) {
            chart_->ExportBarsToMetaStock();
        } else {
            // The first flag is the export setting and the second says whether the export is
            // running. Stopping below clears only the second, so the setting survives.
            chart_->SetMetaStockExport(true, true);
        }
    } else if (AskYesNo(W("Прекратить экспорт?\n\n(возобновить экспорт с места прерывания будет невозможно)"))) {
        if (exports)
            exports->StopExport(*chart_);
        else
            chart_->SetMetaStockExport(true, false);
    }
}

void CChartDoc::OnCloseDocument()
{
    // The wait cursor lasts until the end of the function, because its object lives that long.
    ui::WaitCursor wait;
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    const bool mainClosing = app && app->GetMainFrame() && app->GetMainFrame()->IsClosing();
    // The question is passed as a function, so a box appears only if DecideCloseExport calls it.
    // If the user says no, or there is no application to show the box, it receives false.
    const charts::CloseExportDecision decision =
        charts::DecideCloseExport(IsExportActive(), mainClosing, ChartCloseAction(),
                                  [] { return AskYesNo(W("Прекратить экспорт в MetaStock?")); });
    // The export is stopped while the model is still attached. Without an export service the
    // setting keeps its present value and only the running state is cleared, unlike the menu
    // command, which sets it to true.
    if (decision.stop && chart_) {
        if (metastock::IMetaStockChartExports* exports = exports_)
            exports->StopExport(*chart_);
        else
            chart_->SetMetaStockExport(chart_->IsMetaStockExportEnabled(), false);
    }
    // The main window's export-stop mark, which the next load of the main
    // settings reads.
    if (decision.touched && app && app->GetMainFrame()) app->GetMainFrame()->SetFeedDecision(decision.markStop);
    // Unsubscribing needs the view's target, so it comes before the view lets go of the chart.
    // Both come before the base class closes the document, while the view can still be found.
    if (CChartView* view = GetView()) {
        if (chart_) chart_->UnsubscribeDocument(view->Target());
        view->DetachChart();
    }
    CDocumentBase::OnCloseDocument();
}

// Runs from the constructor, before any model or view is set. The handlers therefore capture this
// and look up chart_ and the view when the command is used, testing for null where they need them.
void CChartDoc::RegisterCommands()
{
    OnCommand(ID_CHART_FORMAT, [this] { OpenSettingsPage(settings::page::kChartFormat); });
    OnCommand(ID_CHART_COLORS, [this] { OpenSettingsPage(settings::page::kChartColors); });
    OnCommand(ID_CHART_EXPORT, [this] { OpenSettingsPage(settings::page::kChartExport); });
    OnCommand(ID_CHART_TECH_LINES, [this] { OpenSettingsPage(settings::page::kTechAnalysis); });
    static constexpr unsigned kTypes[] = {ID_CHART_BARS, ID_CHART_LINE, ID_CHART_CANDLES};  // types 0, 1, 2
    for (int type = 0; type < 3; ++type) {
        // type is captured by value, because the loop variable is gone by the time the command
        // runs.
        OnCommand(kTypes[type], [this, type] {
            if (CChartView* view = GetView()) view->SetChartType(type);
        });
        OnUpdate(kTypes[type], [this, type](ui::CmdUI& ui) {
            ui.Enable();
            // The check mark follows the upper pane's type, so exactly the matching one of the
            // three items is marked.
            ui.SetCheck(panes_.upper.chartType == type);
        });
    }
    OnCommand(ID_CHART_GRID, [this] {
        panes_.upper.grid = !panes_.upper.grid;
        // Only the upper pane's flag is flipped directly. The lower pane is synchronised before
        // the redraw, so that the new pictures are made from the final settings.
        if (chart_) charts::SyncLowerArea(panes_, 2, chart_->view.autoPrice, chart_->view.autoVol);
        // The grid lies in the cached background: both pictures are drawn again.
        if (CChartView* view = GetView()) view->RedrawPlots(true);
    });
    OnUpdate(ID_CHART_GRID, [this](ui::CmdUI& ui) {
        ui.Enable();
        ui.SetCheck(panes_.upper.grid);
    });
    OnCommand(ID_CHART_RELOAD, [this] { Reload(); });
    OnCommand(ID_CHART_DOWNLOAD_AGAIN, [this] {
        // A missing chart ends the handler before the question is shown. After a yes, the mark of
        // the earlier archive request is cleared before history is requested again.
        if (!chart_ || !AskYesNo(W("Вы действительно хотите перезакачать данные ") + GetTitle())) return;
        chart_->ClearArchiveRequested();
        chart_->RequestHistory(true, true);
    });
    OnCommand(ID_CHART_METASTOCK, [this] { OnMetaStock(); });
    OnUpdate(ID_CHART_METASTOCK, [this](ui::CmdUI& ui) {
        // The item can be unavailable and still show a check mark, as the two states are read
        // separately.
        ui.Enable(GetMetaStockExport());
        ui.SetCheck(IsExportActive());
    });
}

}  // namespace kestra::chartwindows

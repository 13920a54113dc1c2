/*
 * Opens chart windows and lets the user pick an instrument for one. Installation wraps the
 * template factory already in the application's parts, so chart requests get a CChartDoc template
 * and other kinds go on to the earlier factory. The opener turns a chart key into a model from the
 * current data store, ties it to a new document and view, and discards the new window if the model
 * or the document refuses. The history source is shared by the charts of one store.
 */
#include "terminal/chartwindows/ChartWindows.h"

#include "terminal/charts/metastock/MetaStockExports.h"

#include <mutex>

#include "platform/Cp1251.h"
#include "platform/ui/Frames.h"
#include "platform/ui/WinIds.h"
#include "terminal/charts/model/ChartData.h"
#include "terminal/charts/model/ChartModelOpener.h"
#include "terminal/charts/model/ChartPeriods.h"
#include "terminal/chartwindows/BuildChartDlg.h"
#include "terminal/chartwindows/ChartDoc.h"
#include "terminal/chartwindows/ChartView.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/AppMenus.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/DerivativesTables.h"

namespace kestra::chartwindows {

std::unique_ptr<ui::DocTemplate> MakeChartsTemplate()
{
    ui::DocTemplate::Factories f;
    f.document = [] { return std::make_unique<CChartDoc>(); };
    f.frame = [] { return new CChildFrame; };
    f.view = [] { return new CChartView; };
    return std::make_unique<ui::DocTemplate>(shell::kDocTemplateResource, std::move(f), shell::DocumentMenu());
}

void InstallChartWindows(shell::BrokerAppParts& parts)
{
    // The earlier factory is moved out before the member is overwritten; the new one holds it, so
    // other template kinds stay reachable. With no earlier factory they get null.
    auto others = std::move(parts.docTemplate);
    parts.docTemplate = [others](const shell::TemplateDesc& desc) -> std::unique_ptr<ui::DocTemplate> {
        if (desc.kind == shell::TemplateKind::Charts) return MakeChartsTemplate();
        return others ? others(desc) : nullptr;
    };
}

ChartWindowOpener::ChartWindowOpener(shell::CBrokerApp& app) : app_(app)
{
    // A saved layout names a chart window by its model's name: the key and "C".
    app_.SetLayoutRestorer("CH", [this](const std::string& name) { app_.ShowChart(ChartKeyOfModelName(name)); });
}

std::string ChartKeyOfModelName(std::string_view name)
{
    // One trailing C at most is dropped: "ABCC" gives "ABC", and a name without it is its own key.
    if (name.ends_with('C')) name.remove_suffix(1);
    return std::string(name);
}

// The restorer captures this, so it is taken out before the opener goes; a later layout restore
// would call into a destroyed object.
ChartWindowOpener::~ChartWindowOpener() { app_.SetLayoutRestorer("CH", nullptr); }

std::optional<shell::ChartChoice> ChartWindowOpener::ChooseInstrument(std::string_view table)
{
    CDataStorage* store = app_.Storage();
    if (!store) return std::nullopt;
    CTRowSet* rows =
        table == "fo_secinfo" ? store->GetDerivatives().GetSecInfo().GetRowSet() : store->GetReferenceSet(table);
    if (!rows) return std::nullopt;
    std::vector<BuildChartEntry> entries;
    {
        // The lock covers only the building of the entries. Held through DoModal, it would keep
        // its other users waiting for as long as the dialog is open.
        std::lock_guard lock(rows->GetRowsLock());
        entries = BuildChartEntries(*rows, table);
    }
    CBuildChartDlg dialog(std::move(entries), app_.GetMainFrame());
    // OK can come with no entry chosen. The negative index is turned away before the cast to
    // size_t below would make it huge.
    if (dialog.DoModal() != ui::IDOK || dialog.ChosenEntry() < 0) return std::nullopt;
    const BuildChartEntry& chosen = dialog.Entries()[static_cast<std::size_t>(dialog.ChosenEntry())];
    // The list may have been reloaded from the server while the dialog was
    // open: an instrument no longer listed gets no chart.
    bool listed = chosen.rowKey.empty();
    // An entry without a row key cannot be looked up, so it counts as still listed.
    if (!listed) {
        std::lock_guard lock(rows->GetRowsLock());
        listed = rows->FindRow(chosen.rowKey) != nullptr;
    }
    if (!listed) {
        // The message names the instrument by the text before the first tab; without a tab, find
        // gives npos and substr takes the whole text.
        app_.Boxes().Show(InstrumentGoneText(TrimRight(chosen.text.substr(0, chosen.text.find('\t')))), {},
                          ui::MbIcon::Warning);
        return std::nullopt;
    }
    return shell::ChartChoice{chosen.code, chosen.board};
}

std::string ChartWindowOpener::InstrumentGoneText(const std::string& instrument)
{
    return W("Инструмента ") + instrument +
           W(" больше нет в справочнике: справочник обновился с сервера. Выберите инструмент снова.");
}

ui::Document* ChartWindowOpener::OpenChart(const std::string& key)
{
    CDataStorage* store = app_.Storage();
    ui::DocTemplate* t = app_.GetTemplate(shell::TemplateKind::Charts);
    ui::MainFrame* main = app_.GetMainFrame();
    if (!store || !t || !main) return nullptr;
    // The history source is built over one store, so it is made anew when the application's store
    // is a different one.
    if (historyStore_ != store) {
        history_ = std::make_unique<charts::StoreChartHistory>(*store);
        historyStore_ = store;
    }
    auto* doc = dynamic_cast<CChartDoc*>(t->CreateDocument());
    if (!doc) return nullptr;
    ui::ChildFrame* frame = t->CreateFrame(*doc, *main);
    CChartView* view = doc->GetView();
    charts::ChartServices services;
    services.history = history_.get();
    // The chart's journal lines (values the MetaStock feed cannot take) go to the login's journal.
    services.journal = store;
    if (exports_) services.feed = exports_->Feed();
    auto chart = charts::OpenChartModel(*store, services, key, charts::kDefaultPeriod,
                                        view ? CTableProcess::WindowRef(view->Target()) : CTableProcess::WindowRef());
    if (!chart) {
        // CreateFrame gave a plain pointer; the unique_ptr deletes the frame on return, so a
        // refused key leaves no empty window.
        std::unique_ptr<ui::ChildFrame> refused(frame);
        return nullptr;
    }
    doc->SetChart(chart, key);
    doc->SetRowOrders(&rowOrders_);
    doc->SetChartExports(exports_);
    if (!doc->OnNewDocument()) {
        // The view's target was handed to OpenChartModel, so it is unsubscribed before its frame
        // is deleted and the chart keeps no subscriber without a window.
        if (view) chart->UnsubscribeDocument(view->Target());
        std::unique_ptr<ui::ChildFrame> refused(frame);
        return nullptr;
    }
    t->InitialUpdateFrame(frame, *doc, true);
    // A document left without views after the initial update has no window to show, and the caller
    // gets null.
    if (doc->GetViews().empty()) return nullptr;
    return doc;
}

std::vector<CChartDoc*> ChartWindowOpener::ChartDocuments() const
{
    std::vector<CChartDoc*> out;
    if (ui::DocTemplate* t = app_.GetTemplate(shell::TemplateKind::Charts))
        for (ui::Document* d : t->Documents())
            if (auto* chart = dynamic_cast<CChartDoc*>(d); chart && !d->IsClosing()) out.push_back(chart);
    return out;
}

}  // namespace kestra::chartwindows

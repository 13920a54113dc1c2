#include "terminal/charts/metastockui/MetaStockInstall.h"

#include "terminal/charts/metastockui/MetaStockContext.h"
#include "terminal/charts/metastockui/MetaStockDialogs.h"
#include "terminal/charts/metastockui/MetaStockPages.h"
#include "terminal/charts/model/ChartModelOpener.h"
#include "terminal/core/Config.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/ShellDataStore.h"

#include <QApplication>
#include <QMetaObject>

namespace kestra::metastockui {

namespace {

metastock::MetaStockFeed* g_feed = nullptr;

// The history service of the data store of the moment. The window-less models
// of a login point at it; it is kept after the login, as the models may be.
charts::IChartHistory* HistoryOf(CDataStorage& store)
{
    static std::vector<std::pair<CDataStorage*, std::unique_ptr<charts::StoreChartHistory>>> kept;
    if (kept.empty() || kept.back().first != &store)
        kept.emplace_back(&store, std::make_unique<charts::StoreChartHistory>(store));
    return kept.back().second.get();
}

CConfig* StoreOf(shell::CBrokerApp& app)
{
    auto* store = dynamic_cast<shell::ConfigSettingsStore*>(app.Settings());
    return store ? &store->Config() : nullptr;
}

void PostToUi(std::function<void()> task)
{
    if (QCoreApplication* qt = QCoreApplication::instance())
        QMetaObject::invokeMethod(qt, std::move(task), Qt::QueuedConnection);
}

}  // namespace

void MetaStockWindows::Restore::RestoreExports(CConfig& config)
{
    shell::CBrokerApp* app = shell::CBrokerApp::Get();
    if (!app || !g_feed) return;
    g_feed->SetExportRight(shell::HasRight(app->GetUserRights(), UserRight::Export));
    std::optional<MetaStockContext> context = CurrentContext(*app);
    if (!context || context->config != &config) return;
    context->Control().RestoreAtStartup();
}

metastock::MetaStockFeed* ProgramFeed() { return g_feed; }

std::optional<MetaStockContext> CurrentContext(shell::CBrokerApp& app)
{
    CConfig* config = StoreOf(app);
    auto* data = dynamic_cast<shell::ShellDataStore*>(app.DataStore());
    if (!config || !data || !g_feed) return std::nullopt;
    MetaStockContext c;
    c.config = config;
    c.store = &data->Store();
    c.feed = g_feed;
    c.chartServices = charts::ChartServices{HistoryOf(data->Store()), g_feed, &data->Store()};
    c.boxes = &app.Boxes();
    return c;
}

void InstallMetaStock(shell::BrokerAppParts& parts, std::shared_ptr<metastock::IMetaStockKit> kit)
{
    metastock::MetaStockFeedServices services;
    services.kit = std::move(kit);
    services.postToUi = PostToUi;
    services.switchFeedOff = [] {
        if (shell::CBrokerApp* app = shell::CBrokerApp::Get())
            if (CConfig* config = StoreOf(*app)) config->SetMetaStockFeed(false);
    };
    // The worker's journal lines reach the journal of the login of the moment.
    services.journal = [](int type, const std::string& text) {
        PostToUi([type, text] {
            if (shell::CBrokerApp* app = shell::CBrokerApp::Get())
                if (shell::IDataStore* data = app->DataStore()) data->AddJournalRecord(type, text);
        });
    };
    services.showFailure = [](const std::string& text) {
        if (shell::CBrokerApp* app = shell::CBrokerApp::Get()) {
            app->AddMessage(text);
            if (shell::IDataStore* data = app->DataStore()) data->AddJournalRecord(2, text);
        }
    };
    // The feed goes with the parts; the program's pointer goes with it.
    std::shared_ptr<metastock::MetaStockFeed> feed(new metastock::MetaStockFeed(std::move(services)),
                                                   [](metastock::MetaStockFeed* f) {
                                                       if (g_feed == f) g_feed = nullptr;
                                                       delete f;
                                                   });
    g_feed = feed.get();
    auto make = std::move(parts.settingsStore);
    parts.settingsStore = [make, feed](const std::filesystem::path& programFolder) {
        std::unique_ptr<shell::ISettingsStore> store = make ? make(programFolder) : nullptr;
        if (auto* config = dynamic_cast<shell::ConfigSettingsStore*>(store.get())) {
            config->Config().Services().feed = feed.get();
        }
        return store;
    };
    parts.keepAlive.push_back(feed);
}

MetaStockWindows::MetaStockWindows(shell::CBrokerApp& app) : app_(app)
{
    shell::SetMetaStockWindows(this);
    shell::SetMetaStockRestore(&restore_);
    metastock::SetInstalledChartExports(this);
    RegisterMetaStockPages(app_);
}

MetaStockWindows::~MetaStockWindows()
{
    if (metastock::InstalledChartExports() == this) metastock::SetInstalledChartExports(nullptr);
    if (shell::InstalledMetaStockWindows() == this) shell::SetMetaStockWindows(nullptr);
    if (shell::InstalledMetaStockRestore() == &restore_) shell::SetMetaStockRestore(nullptr);
}

void MetaStockWindows::ShowExportList()
{
    std::optional<MetaStockContext> context = CurrentContext(app_);
    if (!context) return;
    DlgMetaStockExportList dlg(*context);
    dlg.DoModal();
}

void MetaStockWindows::ShowExportAddSecurity()
{
    std::optional<MetaStockContext> context = CurrentContext(app_);
    if (!context) return;
    DlgMetaStockExportAddSecurity dlg(*context);
    dlg.DoModal();
}

void MetaStockWindows::StartAllExports(bool withLoadedData)
{
    if (std::optional<MetaStockContext> context = CurrentContext(app_)) context->Control().StartAll(withLoadedData);
}

void MetaStockWindows::StopAllExports()
{
    if (std::optional<MetaStockContext> context = CurrentContext(app_)) context->Control().StopAll();
}

charts::IMetaStockFeed* MetaStockWindows::Feed() { return g_feed; }

bool MetaStockWindows::IsExportOn(const charts::CChartData& chart)
{
    return metastock::MetaStockExportControl::IsMetaStockExportOn(chart);
}

bool MetaStockWindows::StartExport(charts::CChartData& chart, bool withLoadedData)
{
    std::optional<MetaStockContext> context = CurrentContext(app_);
    return context && context->Control().StartMetaStockExport(chart, withLoadedData);
}

bool MetaStockWindows::StopExport(charts::CChartData& chart)
{
    std::optional<MetaStockContext> context = CurrentContext(app_);
    return context && context->Control().StopMetaStockExport(chart);
}

}  // namespace kestra::metastockui

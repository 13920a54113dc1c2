/*
 * Connects the MetaStock feed to the application: its callbacks, its settings and the windows'
 * commands. InstallMetaStock creates the program object and wraps the settings-store factory so
 * that each configuration it yields knows the feed. MetaStockWindows then announces the
 * application through a shared link, which the feed's callbacks read when they run. Each command
 * builds a fresh context and does nothing when there is no login.
 */
#include "terminal/charts/metastockui/MetaStockInstall.h"

#include "terminal/charts/metastockui/MetaStockContext.h"
#include "terminal/charts/metastockui/MetaStockDialogs.h"
#include "terminal/charts/metastockui/MetaStockPages.h"
#include "terminal/charts/model/ChartModelOpener.h"
#include "terminal/core/Config.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/tables/CDataStorage.h"

#include <QApplication>
#include <QMetaObject>

namespace kestra::metastockui {

namespace {

// Queues the task for the event loop of the application object's thread, so it never runs inside
// the caller. Without an application object the task is dropped.
void PostToUi(std::function<void()> task)
{
    if (QCoreApplication* qt = QCoreApplication::instance())
        QMetaObject::invokeMethod(qt, std::move(task), Qt::QueuedConnection);
}

// The callbacks hold the link by shared pointer and look up the application when they run. They
// can thus outlive the program object, and they do nothing while the link is null.
metastock::MetaStockFeedServices FeedServices(std::shared_ptr<metastock::IMetaStockKit> kit,
                                              const std::shared_ptr<MetaStockProgram::AppLink>& link)
{
    metastock::MetaStockFeedServices services;
    services.kit = std::move(kit);
    services.postToUi = PostToUi;
    // Reads the link directly instead of posting, so it has to be called on the user-interface
    // thread.
    services.switchFeedOff = [link] {
        if (link->app)
            if (CConfig* config = link->app->Configuration()) config->SetMetaStockFeed(false);
    };
    // The worker's journal lines reach the journal of the login of the moment.
    services.journal = [link](int type, const std::string& text) {
        // The worker only posts; the link is read inside the task, on the user-interface thread.
        // The text is captured by value because the caller's reference may be gone by then.
        PostToUi([link, type, text] {
            if (link->app)
                if (shell::IDataStore* data = link->app->DataStore()) data->AddJournalRecord(type, text);
        });
    };
    services.showFailure = [link](const std::string& text) {
        if (shell::CBrokerApp* app = link->app) {
            app->AddMessage(text);
            if (shell::IDataStore* data = app->DataStore()) data->AddJournalRecord(2, text);
        }
    };
    return services;
}

}  // namespace

// link_ is declared before feed_ and so is already made when FeedServices copies it; swapping the
// two members would break this.
MetaStockProgram::MetaStockProgram(std::shared_ptr<metastock::IMetaStockKit> kit)
    : feed_(FeedServices(std::move(kit), link_))
{
}

charts::IChartHistory* MetaStockProgram::HistoryOf(CDataStorage& store)
{
    // The same store gets the same history object again, so pointers handed out earlier stay
    // valid. A different store would replace the object and end the old one.
    if (historyStore_ != &store) {
        history_ = std::make_unique<charts::StoreChartHistory>(store);
        historyStore_ = &store;
    }
    return history_.get();
}

std::optional<MetaStockContext> MetaStockProgram::ContextOf(shell::CBrokerApp& app)
{
    CConfig* config = app.Configuration();
    CDataStorage* data = app.Storage();
    if (!config || !data) return std::nullopt;
    MetaStockContext c;
    c.config = config;
    c.store = data;
    c.feed = &feed_;
    c.chartServices = charts::ChartServices{HistoryOf(*data), &feed_, data};
    c.boxes = &app.Boxes();
    return c;
}

void MetaStockWindows::Restore::RestoreExports(CConfig& config)
{
    // The right is set before the checks below, so the feed learns it even when nothing is
    // restored.
    owner_.program_->Feed().SetExportRight(shell::HasRight(owner_.app_.GetUserRights(), UserRight::Export));
    std::optional<MetaStockContext> context = owner_.Context();
    // Only the configuration of the running application is restored, since Control() works on that
    // one.
    if (!context || context->config != &config) return;
    context->Control().RestoreAtStartup();
}

std::shared_ptr<MetaStockProgram> InstallMetaStock(shell::BrokerAppParts& parts,
                                                   std::shared_ptr<metastock::IMetaStockKit> kit)
{
    auto program = std::make_shared<MetaStockProgram>(std::move(kit));
    // The earlier factory is moved out and called from inside the new one, so whatever was
    // installed before still makes the store.
    auto make = std::move(parts.settingsStore);
    metastock::MetaStockFeed* feed = &program->Feed();
    parts.settingsStore = [make, feed](const std::filesystem::path& programFolder) {
        std::unique_ptr<shell::ISettingsStore> store = make ? make(programFolder) : nullptr;
        // The feed is set before the store is handed out, so its users find it there from the
        // start. A missing factory, store or configuration is passed over.
        if (CConfig* config = store ? store->Configuration() : nullptr) config->Services().feed = feed;
        return store;
    };
    // The feed goes with the parts, whose settings stores use it.
    parts.keepAlive.push_back(program);
    return program;
}

MetaStockWindows::MetaStockWindows(shell::CBrokerApp& app, std::shared_ptr<MetaStockProgram> program)
    : app_(app), program_(std::move(program)), restore_(*this)
{
    program_->SetApplication(&app_);
    app_.SetMetaStock(this, &restore_);
    RegisterMetaStockPages(app_, *program_);
}

// The application lets go of this object first; then the link is cleared, so feed tasks still in
// the queue find no application.
MetaStockWindows::~MetaStockWindows()
{
    app_.ForgetMetaStock(this, &restore_);
    program_->SetApplication(nullptr);
}

void MetaStockWindows::ShowExportList()
{
    std::optional<MetaStockContext> context = Context();
    if (!context) return;
    DlgMetaStockExportList dlg(*context);
    dlg.DoModal();
}

void MetaStockWindows::ShowExportAddSecurity()
{
    std::optional<MetaStockContext> context = Context();
    if (!context) return;
    DlgMetaStockExportAddSecurity dlg(*context);
    dlg.DoModal();
}

void MetaStockWindows::StartAllExports(bool withLoadedData)
{
    if (std::optional<MetaStockContext> context = Context()) context->Control().StartAll(withLoadedData);
}

void MetaStockWindows::StopAllExports()
{
    if (std::optional<MetaStockContext> context = Context()) context->Control().StopAll();
}

std::optional<MetaStockContext> MetaStockWindows::Context() { return program_->ContextOf(app_); }

charts::IMetaStockFeed* MetaStockWindows::Feed() { return &program_->Feed(); }

bool MetaStockWindows::IsExportOn(const charts::CChartData& chart)
{
    return metastock::MetaStockExportControl::IsMetaStockExportOn(chart);
}

// False when there is no login, as well as when the control reports false.
bool MetaStockWindows::StartExport(charts::CChartData& chart, bool withLoadedData)
{
    std::optional<MetaStockContext> context = Context();
    return context && context->Control().StartMetaStockExport(chart, withLoadedData);
}

bool MetaStockWindows::StopExport(charts::CChartData& chart)
{
    std::optional<MetaStockContext> context = Context();
    return context && context->Control().StopMetaStockExport(chart);
}

}  // namespace kestra::metastockui

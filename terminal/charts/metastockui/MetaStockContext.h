// What the MetaStock dialogs and pages work on: the settings store and the
// data store of the login, the program's feed, and the message boxes.
// User-interface thread only; valid while the login lasts.
#pragma once
#include "terminal/charts/metastock/MetaStockExportControl.h"
#include "terminal/charts/metastock/MetaStockFeed.h"

#include <memory>
#include <optional>

class CConfig;
class CDataStorage;

namespace kestra::ui {
class MessageBoxService;
}
namespace kestra::shell {
class CBrokerApp;
}

namespace kestra::metastockui {

struct MetaStockContext {
    CConfig* config = nullptr;
    CDataStorage* store = nullptr;
    metastock::MetaStockFeed* feed = nullptr;
    charts::ChartServices chartServices;
    ui::MessageBoxService* boxes = nullptr;

    metastock::MetaStockExportControl Control() const
    {
        return metastock::MetaStockExportControl(*config, *store, feed->Queue(), chartServices);
    }
};

// The program's feed and the history service the window-less models of the
// data store use. InstallMetaStock makes it; the application's parts and the
// MetaStockWindows hold it.
class MetaStockProgram {
public:
    // The feed over the kit of this machine (a test gives a recording one).
    explicit MetaStockProgram(std::shared_ptr<metastock::IMetaStockKit> kit);

    metastock::MetaStockFeed& Feed() { return feed_; }
    // The application whose journal and settings the feed's notices reach;
    // null while there is none. User-interface thread only.
    void SetApplication(shell::CBrokerApp* app) { link_->app = app; }
    // The context of the running application; nullopt while it is not logged
    // in (no settings store or data store).
    std::optional<MetaStockContext> ContextOf(shell::CBrokerApp& app);

    // Shared with the tasks the feed posts, which may run after the program.
    struct AppLink {
        shell::CBrokerApp* app = nullptr;
    };

private:
    // One store serves the program from its start to its end; the models of
    // that store point at its history service as long as they live.
    charts::IChartHistory* HistoryOf(CDataStorage& store);

    std::shared_ptr<AppLink> link_ = std::make_shared<AppLink>();
    metastock::MetaStockFeed feed_;
    CDataStorage* historyStore_ = nullptr;
    std::unique_ptr<charts::IChartHistory> history_;
};

}  // namespace kestra::metastockui

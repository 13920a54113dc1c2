// What the MetaStock dialogs and pages work on: the settings store and the
// data store of the login, the program's feed, and the message boxes.
// User-interface thread only; valid while the login lasts.
#pragma once
#include "terminal/charts/metastock/MetaStockExportControl.h"
#include "terminal/charts/metastock/MetaStockFeed.h"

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

// The program's feed, made once by InstallMetaStock; null before.
metastock::MetaStockFeed* ProgramFeed();

// The context of the running application; nullopt while it is not logged in
// (no settings store or data store).
std::optional<MetaStockContext> CurrentContext(shell::CBrokerApp& app);

}  // namespace kestra::metastockui

// The alert engine's services over the running terminal's data store: its
// open tables, reference sets, session role and event journal; notices go to
// the main window through the function the application gives. The data store
// changes at each login: the current one is set and cleared here.
#pragma once
#include <functional>
#include <mutex>

#include "terminal/alerts/engine/AlertEngine.h"

class CDataStorage;

namespace kestra::tables {
class StoreSession;
}

namespace kestra::alerts {

class StoreSpectatorServices final : public SpectatorServices {
public:
    using NoticePoster = std::function<void(SpectatorNotice)>;

    explicit StoreSpectatorServices(NoticePoster post);
    // The store the tables are found in and the session whose role the texts
    // read; null while there is none.
    void SetStore(CDataStorage* store, tables::StoreSession* session);

    std::shared_ptr<CTableProcess> FindTable(std::string_view name) const override;
    // The store's open tables; none while there is no store.
    std::vector<std::shared_ptr<CTableProcess>> OpenTables() const;
    SpectatorTextContext TextContext() const override;
    std::string LocalTime(const char* format) const override;
    void AppendJournal(const std::vector<std::pair<std::string, std::string>>& lines) override;
    void PostNotice(SpectatorNotice notice) override;
    void ReportUnreadRules(int count) override;
    void ReportRuleNotes(const std::vector<std::string>& notes) override;

private:
    CDataStorage* Store() const;

    NoticePoster post_;
    mutable std::mutex storeMutex_;  // guards store_
    CDataStorage* store_ = nullptr;
    tables::StoreSession* session_ = nullptr;
};

}  // namespace kestra::alerts

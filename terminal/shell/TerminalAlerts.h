// The alert-rule engine of the running terminal, one for the whole run: the
// data store of each login hands it its merges, the main frame reads rules
// and matched rows for the sounds, the settings store loads and saves the
// rules through it, and its notices reach the main window as messages.
#pragma once
#include <memory>
#include <mutex>

#include "platform/Messages.h"
#include "terminal/alerts/engine/AlertEngine.h"
#include "terminal/alerts/engine/StoreAlertServices.h"
#include "terminal/core/ConfigServices.h"
#include "terminal/shell/AlertNotices.h"

namespace kestra::ui {
class DocTemplate;
}

namespace kestra::shell {

class TerminalAlerts final : public ISpectatorEngine, public kestra::IConfigAlerts {
public:
    TerminalAlerts();
    ~TerminalAlerts() override;

    alerts::TableSpectator& Engine() { return engine_; }
    // The data store as the alerts see it: its tables, reference sets and role.
    const alerts::StoreSpectatorServices& Services() const { return services_; }
    // The store of the current login and its session; null when it goes.
    void SetStore(CDataStorage* store, tables::StoreSession* session);
    // Where the notices are posted.
    void SetWindow(std::weak_ptr<platform::MessageTarget> window);

    // ISpectatorEngine
    SpectatorRuleInfo GetRule(int ruleId) override;
    bool HasMatchedRows(int ruleId) override;
    void SetSoundPlaying(int ruleId, bool playing) override;
    // Also what the settings store calls when it reads the main settings:
    // the rules are kept by table name until their tables are open.
    void LoadRules(const std::string& text) override;

    // IConfigAlerts
    std::string GetRulesText() const override;
    void ClearRules() override;

private:
    void Post(alerts::SpectatorNotice notice);

    std::mutex windowMutex_;  // guards window_
    std::weak_ptr<platform::MessageTarget> window_;
    alerts::StoreSpectatorServices services_;
    alerts::TableSpectator engine_;
};

// The unread-notice viewer's template: the viewer form in the terminal's
// child frame, reaching the running application's main frame and settings.
std::unique_ptr<ui::DocTemplate> MakeSpectatorNotificationsTemplate();

}  // namespace kestra::shell

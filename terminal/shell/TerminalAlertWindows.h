// The alert rule dialogs of the running terminal: the rules list of the
// alerts menu command and the alerts panel, and the rule editor of a table
// window's "Добавить оповещение...", over the current login's data store and
// the terminal's one alert engine.
#pragma once
#include "terminal/alerts/AlertDialogServices.h"
#include "terminal/shell/WindowOpeners.h"

namespace kestra::shell {

class TerminalAlerts;

class TerminalAlertWindows final : public IAlertWindows, public alerts::AlertDialogServices {
public:
    explicit TerminalAlertWindows(TerminalAlerts& alerts) : alerts_(alerts) {}

    // IAlertWindows
    void ShowAlertRules() override;
    void ShowSmsNotifications() override;
    bool IsSpectatorTable(std::string_view table) const override;
    void AddAlertRule(std::string_view table, const std::vector<std::string>& rowKeys) override;
    void ForwardMerges(const std::shared_ptr<CTableData>& computed, const std::string& sourceTable) override;

    // alerts::AlertDialogServices
    std::shared_ptr<CTableProcess> FindTable(std::string_view name) const override;
    std::vector<std::shared_ptr<CTableProcess>> OpenTables() const override;
    alerts::SpectatorTextContext TextContext() const override;
    tables::ReferenceReading HoldReferenceSets() override;
    ui::MessageBoxService& Boxes() override;
    ui::FileDialogService& Files() override;
    alerts::TableSpectator& Engine() override;

private:
    TerminalAlerts& alerts_;
};

}  // namespace kestra::shell

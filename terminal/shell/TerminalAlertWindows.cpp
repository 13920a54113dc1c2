#include "terminal/shell/TerminalAlertWindows.h"

#include "platform/Cp1251.h"
#include "terminal/alerts/AlertRulesDlg.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/TerminalAlerts.h"

namespace kestra::shell {
namespace {

CBrokerApp& App() { return *CBrokerApp::Get(); }

}  // namespace

void TerminalAlertWindows::ShowAlertRules()
{
    if (!CBrokerApp::Get()) return;
    // Modal and without a parent, as the menu command opens it.
    alerts::AlertRulesDlg dlg(*this);
    dlg.DoModal();
}

void TerminalAlertWindows::ShowSmsNotifications()
{
    if (!CBrokerApp::Get()) return;
    Boxes().Show(W("Это окно пока недоступно."), W("СМС уведомления"), ui::MbIcon::Information);
}

bool TerminalAlertWindows::IsSpectatorTable(std::string_view table) const
{
    return alerts::IsSpectatorTable(table, TextContext().role);
}

void TerminalAlertWindows::AddAlertRule(std::string_view table, const std::vector<std::string>& rowKeys)
{
    if (!CBrokerApp::Get() || !IsSpectatorTable(table)) return;
    // Keys the stored rules could not hold back are not offered to the rule.
    alerts::SpectatorKeys keys;
    for (const std::string& key : rowKeys)
        if (!key.empty() && alerts::IsStorableSpectatorKey(key)) keys.insert(key);
    alerts::AddTableAlert(*this, std::string(table), keys, App().GetMainFrame());
}

std::shared_ptr<CTableProcess> TerminalAlertWindows::FindTable(std::string_view name) const
{
    return alerts_.Services().FindTable(name);
}

std::vector<std::shared_ptr<CTableProcess>> TerminalAlertWindows::OpenTables() const
{
    return alerts_.Services().OpenTables();
}

alerts::SpectatorTextContext TerminalAlertWindows::TextContext() const { return alerts_.Services().TextContext(); }

ui::MessageBoxService& TerminalAlertWindows::Boxes() { return App().Boxes(); }

ui::FileDialogService& TerminalAlertWindows::Files() { return App().FileDialogs(); }

alerts::TableSpectator& TerminalAlertWindows::Engine() { return alerts_.Engine(); }

}  // namespace kestra::shell

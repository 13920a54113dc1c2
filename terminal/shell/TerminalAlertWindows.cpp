/*
 * Opens the alert and SMS dialogs modally over the main frame and answers what they ask for while
 * they run. The rule dialogs take this object as their services; the SMS dialog takes a small
 * adapter made for that one run. Table lookups, role and engine come from alerts_, message boxes
 * and file dialogs from the application. Nothing is cached here, so each call sees the store and
 * session of that moment.
 */
#include "terminal/shell/TerminalAlertWindows.h"

#include "platform/Cp1251.h"
#include "terminal/alerts/AlertRulesDlg.h"
#include "terminal/alerts/SmsDialogs.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/NetNovaSession.h"
#include "terminal/shell/TerminalAlerts.h"

namespace kestra::shell {
namespace {

// The SMS dialogs' requests go over the current login's server session.
class SessionSmsServices final : public alerts::SmsServices {
public:
    explicit SessionSmsServices(TerminalAlertWindows& windows) : windows_(windows) {}

    std::shared_ptr<JsonTask> RequestJson(std::string_view text, JsonReplyHandler handler) override
    {
        CNetNova* net = Net();
        if (!net) return nullptr;
        // An empty result becomes a null task, so the caller has one failure value to test, the
        // same as when there is no session.
        return net->ParseJson(text, std::move(handler), kJsonNoLimit).value_or(nullptr);
    }
    void SendJson(const Json::Value& document) override
    {
        // Without a session the document is dropped, and the caller is not told.
        if (CNetNova* net = Net()) net->RequestJsonAsync(document, {}, kJsonNoLimit);
    }
    std::shared_ptr<CTableProcess> FindTable(std::string_view name) const override { return windows_.FindTable(name); }
    const CTRowSet* ReferenceSecurities() const override { return windows_.TextContext().securities; }
    tables::ReferenceReading HoldReferenceSets() override { return windows_.HoldReferenceSets(); }
    void Tell(const std::string& text) override
    {
        if (CBrokerApp* app = CBrokerApp::Get()) app->Boxes().Show(text, W("СМС уведомления"), ui::MbIcon::Warning);
    }

private:
    static CNetNova* Net()
    {
        // The application pointer is used untested because ShowSmsNotifications, the one place
        // that makes this class, has checked it first. A missing store, or a session of another
        // kind, gives null.
        IDataStore* store = CBrokerApp::Get()->DataStore();
        auto* session = store ? dynamic_cast<NetNovaSession*>(store->Session()) : nullptr;
        return session ? &session->Net() : nullptr;
    }

    TerminalAlertWindows& windows_;
};

}  // namespace

void TerminalAlertWindows::ShowAlertRules()
{
    if (!CBrokerApp::Get()) return;
    // Modal, over the main window, as the menu command opens it.
    alerts::AlertRulesDlg dlg(*this, CBrokerApp::Get()->GetMainFrame());
    dlg.DoModal();
}

void TerminalAlertWindows::ShowSmsNotifications()
{
    if (!CBrokerApp::Get()) return;
    // Declared before the dialog so that it outlives it: locals are destroyed in reverse order.
    SessionSmsServices services(*this);
    alerts::DlgSmsNotifications dlg(services, CBrokerApp::Get()->GetMainFrame());
    dlg.DoModal();
}

bool TerminalAlertWindows::IsSpectatorTable(std::string_view table) const
{
    // The role is read on each call, so the answer can change with the login.
    return alerts::IsSpectatorTable(table, TextContext().role);
}

void TerminalAlertWindows::AddAlertRule(std::string_view table, const std::vector<std::string>& rowKeys)
{
    if (!CBrokerApp::Get() || !IsSpectatorTable(table)) return;
    // Keys the stored rules could not hold back are not offered to the rule.
    alerts::SpectatorKeys keys;
    for (const std::string& key : rowKeys)
        if (!key.empty() && alerts::IsStorableSpectatorKey(key)) keys.insert(key);
    // The call is made even when no key passed the filter, so an empty set reaches the rule too.
    alerts::AddTableAlert(*this, std::string(table), keys, CBrokerApp::Get()->GetMainFrame());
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

tables::ReferenceReading TerminalAlertWindows::HoldReferenceSets()
{
    CBrokerApp* app = CBrokerApp::Get();
    // Without an application the caller gets a default reading, which it can hold and drop like a
    // real one.
    return app ? app->HoldReferenceSets(true) : tables::ReferenceReading();
}

// Needs a living application, as does Files(); the methods above that open dialogs check for one
// before they start.
ui::MessageBoxService& TerminalAlertWindows::Boxes() { return CBrokerApp::Get()->Boxes(); }

ui::FileDialogService& TerminalAlertWindows::Files() { return CBrokerApp::Get()->FileDialogs(); }

alerts::TableSpectator& TerminalAlertWindows::Engine() { return alerts_.Engine(); }

void TerminalAlertWindows::ForwardMerges(const std::shared_ptr<CTableData>& computed, const std::string& sourceTable)
{
    // The engine gets the computed data under the source table's name, not under a name of its
    // own.
    alerts_.Engine().SetTableProcess(computed, sourceTable);
}

}  // namespace kestra::shell

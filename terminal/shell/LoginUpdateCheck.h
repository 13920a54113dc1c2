// The update check with the terminal's own windows: the offer in its dialog
// with the reminder check box, the reminder kept in the machine-wide
// settings, the browser for the download address, and the terminal closed
// without saving when a mandatory update is declined.
#pragma once
#include <functional>
#include <string>

#include "platform/ui/Services.h"
#include "terminal/core/UpdateCheck.h"
#include "terminal/shell/ShellInterfaces.h"

namespace kestra::shell {

class CBrokerApp;

struct UpdateCheckParts {
    ui::MessageBoxService& boxes;
    ISettingsStore& settings;
    std::function<bool(const std::string& url)> openUrl;
    std::function<void()> closeTerminal;
    std::function<platform::CivilDate()> today;  // empty: the system's
    ui::ShellService* shell;                     // opens the offer's link; null: the desktop's
};

// True when something was offered or told.
bool RunUpdateCheck(UpdateCheckParts& parts, const UpdateParameters& parameters, bool atLogin);

// The check as the session runs it (at login, or by the menu command), with
// the application's store, boxes and main window.
std::function<bool(const UpdateParameters&, bool atLogin)> MakeLoginUpdateCheck(CBrokerApp& app);

}  // namespace kestra::shell

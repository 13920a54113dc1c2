// The settings subsystem as the application reaches it: the settings window
// behind the "Параметры..." commands, the network-profile dialog behind the
// login dialog's "..." and the server choice behind command 33119. The
// program makes one after the application and installs it.
#pragma once
#include "platform/ui/QtServices.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/shell/LoginDlg.h"
#include "terminal/shell/WindowOpeners.h"

namespace kestra::shell {
class CBrokerApp;
struct BrokerAppParts;
}  // namespace kestra::shell

namespace kestra::settings {

// The settings template of the parts makes the settings window; the other
// templates stay as the parts make them.
void InstallSettingsTemplate(shell::BrokerAppParts& parts);

class SettingsWindows final : public shell::ISettingsWindows, public shell::INetProfileEditor {
public:
    // Registers the global pages, which reach the application's settings store.
    explicit SettingsWindows(shell::CBrokerApp& app);

    void ShowSettings(shell::SettingsPage page) override;
    void BringSettingsToTop() override { CConfigSettings::BringSettingsWindowToTop(); }
    void ShowDocumentSettings(ui::Document& doc, shell::SettingsPage page) override;
    std::string Edit(const std::string& profilePath) override;
    // The server choice dialog; nothing without a session.
    void SelectServer();
    // The colour and font dialogs of the colour pages (null: the toolkit's own).
    void SetColorDialogs(ui::ColorDialogService* colors) { colors_ = colors ? colors : &ownColors_; }
    void SetFontDialogs(ui::FontDialogService* fonts) { fonts_ = fonts ? fonts : &ownFonts_; }

private:
    shell::CBrokerApp& app_;
    CConfigSettings settings_;
    ui::QtColorDialogService ownColors_;
    ui::ColorDialogService* colors_ = &ownColors_;
    ui::QtFontDialogService ownFonts_;
    ui::FontDialogService* fonts_ = &ownFonts_;
};

}  // namespace kestra::settings

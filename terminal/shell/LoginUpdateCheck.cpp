/*
 * Runs the update check against the terminal's own windows and settings. RunUpdateCheck wraps the
 * parts it is given in four small adapters, for prompts, the stored reminder, opening links and
 * closing the terminal, and hands them to CheckForUpdate, whose answer it returns.
 * MakeLoginUpdateCheck builds a callable that gathers those parts from the application at each
 * run. The adapters hold references, not copies, so the parts have to outlive the check.
 */
#include "terminal/shell/LoginUpdateCheck.h"

#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/UrlLaunch.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/UpdateDlg.h"

namespace kestra::shell {
namespace {

class DialogUpdateUi : public UpdateUi {
public:
    DialogUpdateUi(ui::MessageBoxService& boxes, ui::ShellService* shell) : boxes_(boxes), shell_(shell) {}
    void ShowNotice(const std::string& text) override { boxes_.Show(text, {}, ui::MbIcon::Information); }
    UpdateDialogResult ShowUpdateDialog(const UpdateDialogData& data) override
    {
        // Modal, over the trader's window once the main window shows (the window
        // layer gives it that parent); it may come before, on its own.
        CUpdateDialog dialog(boxes_, shell_);
        dialog.m_version = data.version;
        dialog.m_address = data.setupUrl;
        dialog.m_remind = data.remind;
        dialog.m_mandatory = data.mandatory;
        // Blocks until the dialog closes. A result other than IDOK counts as declined, but the
        // reminder choice is read back from the dialog either way.
        const bool accepted = dialog.DoModal() == ui::IDOK;
        return {accepted, dialog.m_remind};
    }
    void ShowError(const std::string& text) override { boxes_.Show(text, {}, ui::MbIcon::Error); }
    void ShowWarning(const std::string& text, const std::string& caption) override
    {
        boxes_.Show(text, caption, ui::MbIcon::Warning);
    }

private:
    ui::MessageBoxService& boxes_;
    ui::ShellService* shell_;
};

// "Startup"/"NotifyAlways", "LastNotifyDate", "LastNotifyVersion" of the
// machine-wide file, as the store read them at start (by their rules, a bad
// one named there) and keeps them.
class MachineReminder : public UpdateSettings {
public:
    explicit MachineReminder(ISettingsStore& settings) : settings_(settings) {}
    UpdateReminder LoadReminder() const override { return settings_.GetUpdateReminder(); }
    void SaveReminder(const UpdateReminder& r) override { settings_.SetUpdateReminder(r); }

private:
    ISettingsStore& settings_;
};

class Opener : public UrlOpener {
public:
    explicit Opener(std::function<bool(const std::string&)>& open) : open_(open) {}
    // An empty function falls back to OpenUrlInBrowser.
    bool OpenUrl(const std::string& url) override { return open_ ? open_(url) : OpenUrlInBrowser(url); }

private:
    std::function<bool(const std::string&)>& open_;
};

class Closer : public TerminalCloser {
public:
    explicit Closer(std::function<void()>& close) : close_(close) {}
    void CloseTerminal() override
    {
        // With no function set, a request to close does nothing.
        if (close_) close_();
    }

private:
    std::function<void()>& close_;
};

}  // namespace

bool RunUpdateCheck(UpdateCheckParts& parts, const UpdateParameters& parameters, bool atLogin)
{
    // The adapters are locals and end with this call, so nothing may keep services beyond it.
    DialogUpdateUi ui(parts.boxes, parts.shell);
    MachineReminder reminder(parts.settings);
    Opener opener(parts.openUrl);
    Closer closer(parts.closeTerminal);
    UpdateServices services{ui, opener, closer, reminder, parts.today};
    return CheckForUpdate(parameters, parts.settings.ProductVersion(), services, atLogin);
}

std::function<bool(const UpdateParameters&, bool atLogin)> MakeLoginUpdateCheck(CBrokerApp& app)
{
    // The application is captured by reference and must outlive the callable. Frame and settings
    // are fetched at each run because either may be null; the check is then skipped with false,
    // the same answer as when nothing was offered or told.
    return [&app](const UpdateParameters& parameters, bool atLogin) {
        CMainFrame* frame = app.GetMainFrame();
        ISettingsStore* settings = app.Settings();
        if (!frame || !settings) return false;
        UpdateCheckParts parts{frame->Boxes(),
                               *settings,
                               [&app](const std::string& url) { return app.Shell().OpenUrl(url); },
                               [&app] {
                                   // Closing for the update: nothing is saved at log-out.
                                   app.SetSaveAtLogout(false);
                                   // Asked for only after the flag is cleared, so that a log-out
                                   // on the way to the exit already finds saving off.
                                   app.RequestExit();
                               },
                               {},
                               &app.Shell()};
        return RunUpdateCheck(parts, parameters, atLogin);
    };
}

}  // namespace kestra::shell

#include "terminal/shell/LoginUpdateCheck.h"

#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/core/UrlLaunch.h"
#include "terminal/shell/BrokerApp.h"

namespace kestra::shell {
namespace {

class BoxUpdateUi : public UpdateUi {
public:
    explicit BoxUpdateUi(ui::MessageBoxService& boxes) : boxes_(boxes) {}
    void ShowNotice(const std::string& text) override { boxes_.Show(text, {}, ui::MbIcon::Information); }
    UpdateDialogResult ShowUpdateDialog(const UpdateDialogData& data) override
    {
        ui::MessageBoxRequest request;
        request.text = update_text::NewVersionLine() + "\n" + update_text::VersionLabel() + " " + data.version + "\n" +
                       update_text::AddressLine() + "\n" + data.setupUrl + "\n\n" + update_text::DownloadButton() + "?";
        request.caption = update_text::DialogTitle();
        request.icon = ui::MbIcon::Information;
        request.buttons = ui::MbButtons::YesNo;
        request.checkText = update_text::RemindCheckBox();
        request.checked = data.remind;
        for (;;) {
            const ui::MessageBoxResult answer = boxes_.Show(request);
            if (answer.button == ui::IDYES) return {true, answer.checked};
            const bool mayEnd = UpdateDialogMayCancel(data.mandatory, [this] {
                return boxes_.Show(update_text::MandatoryCancelQuestion(), update_text::WarningCaption(),
                                   ui::MbIcon::Warning, ui::MbButtons::YesNo) == ui::IDYES;
            });
            if (mayEnd) return {false, answer.checked};
            request.checked = answer.checked;
        }
    }
    void ShowError(const std::string& text) override { boxes_.Show(text, {}, ui::MbIcon::Error); }
    void ShowWarning(const std::string& text, const std::string& caption) override
    {
        boxes_.Show(text, caption, ui::MbIcon::Warning);
    }

private:
    ui::MessageBoxService& boxes_;
};

// "Startup"/"NotifyAlways", "LastNotifyDate", "LastNotifyVersion" of the machine-wide file.
class MachineReminder : public UpdateSettings {
public:
    explicit MachineReminder(ISettingsStore& settings) : settings_(settings) {}
    UpdateReminder LoadReminder() const override
    {
        UpdateReminder r;
        r.notifyAlways = AtoI(settings_.GetMachineString("Startup", "NotifyAlways", "1"));
        r.lastNotifyDate = static_cast<long>(AtoF(settings_.GetMachineString("Startup", "LastNotifyDate", "0")));
        r.lastNotifyVersion = settings_.GetMachineString("Startup", "LastNotifyVersion");
        return r;
    }
    void SaveReminder(const UpdateReminder& r) override
    {
        settings_.SetMachineString("Startup", "NotifyAlways", std::to_string(r.notifyAlways));
        settings_.SetMachineString("Startup", "LastNotifyDate", std::to_string(r.lastNotifyDate));
        settings_.SetMachineString("Startup", "LastNotifyVersion", r.lastNotifyVersion);
    }

private:
    ISettingsStore& settings_;
};

class Opener : public UrlOpener {
public:
    explicit Opener(std::function<bool(const std::string&)>& open) : open_(open) {}
    bool OpenUrl(const std::string& url) override { return open_ ? open_(url) : OpenUrlInBrowser(url); }

private:
    std::function<bool(const std::string&)>& open_;
};

class Closer : public TerminalCloser {
public:
    explicit Closer(std::function<void()>& close) : close_(close) {}
    void CloseTerminal() override
    {
        if (close_) close_();
    }

private:
    std::function<void()>& close_;
};

}  // namespace

bool RunUpdateCheck(UpdateCheckParts& parts, const UpdateParameters& parameters, bool atLogin)
{
    BoxUpdateUi ui(parts.boxes);
    MachineReminder reminder(parts.settings);
    Opener opener(parts.openUrl);
    Closer closer(parts.closeTerminal);
    UpdateServices services{ui, opener, closer, reminder, parts.today};
    return CheckForUpdate(parameters, parts.settings.ProductVersion(), services, atLogin);
}

std::function<bool(const UpdateParameters&, bool atLogin)> MakeLoginUpdateCheck(CBrokerApp& app)
{
    return [&app](const UpdateParameters& parameters, bool atLogin) {
        CMainFrame* frame = app.GetMainFrame();
        ISettingsStore* settings = app.Settings();
        if (!frame || !settings) return false;
        UpdateCheckParts parts{frame->Boxes(),
                               *settings,
                               {},
                               [&app, frame] {
                                   // Closing for the update: nothing is saved at log-out.
                                   app.SetSaveAtLogout(false);
                                   platform::Message close;
                                   close.id = ui::WM_CLOSE;
                                   frame->Target()->Post(std::move(close));
                               },
                               {}};
        return RunUpdateCheck(parts, parameters, atLogin);
    };
}

}  // namespace kestra::shell

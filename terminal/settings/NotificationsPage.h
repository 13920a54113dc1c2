// The "Оповещения" page: what happens when an instrument alert fires. The
// alerts read these four values each time one fires; the page only edits
// them in the settings store, each change at once.
#pragma once
#include "platform/ui/SettingsHost.h"

#include <string>

class CConfig;

namespace kestra::ui {
class FileDialogService;
}

namespace kestra::settings {

inline constexpr int IDC_NOTIFY_SHOW_WINDOW = 1353;
inline constexpr int IDC_NOTIFY_SHOW_TABLE = 1592;
inline constexpr int IDC_NOTIFY_PLAY_SOUND = 1535;
inline constexpr int IDC_NOTIFY_OWN_SOUND = 1546;
inline constexpr int IDC_NOTIFY_SOUND_PATH = 1331;
inline constexpr int IDC_NOTIFY_BROWSE = 1549;

// The page's rules, free of the window layer.
class NotificationsPresenter {
public:
    struct Controls {
        bool showWindow = false;
        bool showTable = false;
        bool playSound = false;
        bool ownSound = false;
        std::string soundPath;
        // The path edit and "..." are usable.
        bool pathEnabled = false;
    };

    explicit NotificationsPresenter(CConfig& config) : config_(config) {}
    // The controls as loading fills them.
    Controls Load() const;
    // A click on one of the three plain boxes.
    void SetShowWindow(bool on);
    void SetShowTable(bool on);
    void SetPlaySound(bool on);
    // Every change of the path edit's text.
    void SetSoundPath(const std::string& path);
    // A click on "Пользовательский звук": the controls as they now are.
    Controls SetOwnSound(Controls controls, bool on);

private:
    CConfig& config_;
};

class FormCfgSecurityNotifications : public ui::SettingsPage {
    Q_OBJECT
public:
    FormCfgSecurityNotifications(CConfig& config, ui::FileDialogService& files, QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    bool OnKillActive() override { return true; }

private:
    void Show(const NotificationsPresenter::Controls& controls);
    NotificationsPresenter::Controls Current() const;
    void Browse();

    NotificationsPresenter presenter_;
    ui::FileDialogService& files_;
    bool showing_ = false;
};

}  // namespace kestra::settings

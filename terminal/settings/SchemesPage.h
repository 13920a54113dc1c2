// The "Настройки" page: whole sets of settings rather than single options.
// The server's standard schemes, the user's numbered profiles (names,
// switching, importing), all settings saved to or loaded from a chosen file,
// and the main window's screens (clearing the current one, copying it to
// another). The settings store does the saving, loading and switching.
#pragma once
#include "platform/ui/SettingsHost.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CConfig;

namespace kestra::ui {
class MessageBoxService;
class FileDialogService;
}  // namespace kestra::ui

namespace kestra::settings {

inline constexpr int IDC_SCHEMES_LIST = 1167;
inline constexpr int IDC_SCHEMES_DESCRIPTION = 1331;
inline constexpr int IDC_SCHEMES_LOAD = 1373;
inline constexpr int IDC_PROFILES_LIST = 1374;
inline constexpr int IDC_PROFILE_NAME = 1332;
inline constexpr int IDC_PROFILE_SAVE_NAME = 1379;
inline constexpr int IDC_PROFILE_CHOOSE = 1375;
inline constexpr int IDC_PROFILE_IMPORT = 1376;
inline constexpr int IDC_SETTINGS_IN_FILE = 1269;
inline constexpr int IDC_SETTINGS_PATH = 1270;
inline constexpr int IDC_SETTINGS_BROWSE = 1271;
inline constexpr int IDC_SETTINGS_SAVE = 1272;
inline constexpr int IDC_SETTINGS_LOAD = 1273;
inline constexpr int IDC_SCREEN_CLEAR = 1603;
inline constexpr int IDC_SCREEN_COPY = 1408;
inline constexpr int IDC_SCREEN_TARGET = 1407;

inline constexpr int kMaxProfileNameLength = 50;
inline constexpr int kMaxSettingsPathLength = 500;

// One row of the server's "schemes" table.
struct SchemeRow {
    std::string id;
    std::string name;
    std::string desc;
};

// A scheme's description as shown: every "~" a line break.
std::string SchemeDescriptionText(std::string_view desc);
// The profile names of the stored tab-separated text, at most one per
// profile number 0..`maxProfile`, in their positions.
std::vector<std::string> SplitProfileNames(std::string_view text, int maxProfile);
// The stored text of names by profile number: each name followed by a tab.
std::string JoinProfileNames(const std::vector<std::string>& names);
// The screen suffix of the copy list's entry: "1".."9", "A" for the tenth.
std::string ScreenSuffix(int entry);

struct SchemesPageServices {
    // The rows of the "schemes" table, in table order.
    std::function<std::vector<SchemeRow>()> schemes;
    // Closes every table, chart and news window.
    std::function<void()> closeAllWindows;
    // Brings the settings window to the top, on this page.
    std::function<void()> bringToTop;
};

class CFormSchemes : public ui::SettingsPage {
    Q_OBJECT
public:
    CFormSchemes(CConfig& config, ui::MessageBoxService& boxes, ui::FileDialogService& files,
                 SchemesPageServices services, QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    bool OnKillActive() override { return true; }

    // The settings file remembered for the run of the program.
    static std::string& RememberedFile();

private:
    void OnSchemeChanged();
    void OnLoadScheme();
    void UpdateProfileControls();
    void OnSaveName();
    void OnChooseProfile(bool makeCurrent);
    void OnInFile(bool on);
    void OnBrowse();
    void OnSaveFile();
    void OnLoadFile();
    void OnClearScreen();
    void OnCopyScreen();
    void EnablePath();
    void BringWindowToTop();

    CConfig& config_;
    ui::MessageBoxService& boxes_;
    ui::FileDialogService& files_;
    SchemesPageServices services_;
    std::vector<SchemeRow> rows_;
    std::string schemeId_;
    int profile_ = -1;
};

}  // namespace kestra::settings

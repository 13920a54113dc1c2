// The login dialog: user name and password (capitals, at most 12), the
// settings profile and the network profile to connect through. It only
// checks that all four are given; the login flow does the rest.
#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Dialog.h"
#include "terminal/shell/LoginRules.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace kestra::shell {

inline constexpr int IDD_LOGIN = 133;
inline constexpr int IDC_LOGIN_TITLE = 1404;
inline constexpr int IDC_LOGIN_USER = 1000;
inline constexpr int IDC_LOGIN_PASSWORD = 1001;
inline constexpr int IDC_LOGIN_SETTINGS = 1329;
inline constexpr int IDC_LOGIN_NETPROFILE = 1330;
inline constexpr int IDC_LOGIN_EDIT_NETPROFILE = 1311;
inline constexpr int IDC_LOGIN_HELP = 1179;
inline constexpr int IDC_LOGIN_VERSION = 1273;

// The network-profile dialog behind "...": given the profile to edit (empty
// for a new one), the path it saved under, empty when none.
class INetProfileEditor {
public:
    virtual ~INetProfileEditor() = default;
    virtual std::string Edit(const std::string& profilePath) = 0;
};

// What the dialog shows besides the login fields, read from the settings store.
struct LoginDialogSetup {
    std::filesystem::path programFolder;
    std::string lastDir;       // "Startup"/"m_sLastDir"
    std::string profileNames;  // tab-separated
    int highestProfile = 5;
    std::string version;
    INetProfileEditor* netProfileEditor = nullptr;
    // The help menu at the button's lower right corner (the button is hidden).
    std::function<void(QPoint globalPos)> helpMenu;
};

class CLoginDlg : public ui::Dialog {
    Q_OBJECT
public:
    explicit CLoginDlg(LoginDialogSetup setup, QWidget* parent = nullptr);

    // In: preselected; out after OK: chosen (Windows-1251).
    int m_nSettingsIndex = 0;
    std::string m_strUser;
    std::string m_strPassword;
    std::string m_strVersion;
    std::string m_strNetProfile;  // full path of the chosen profile file
    std::vector<std::string> m_profilePaths;

    bool OnInitDialog() override;
    // Lists the profile files; true when at least one is listed.
    bool FillNetProfiles();
    void OnOK() override;
    void OnEditNetProfile();
    void OnHelpMenu();
    void DoDataExchange(ui::DataExchange& dx) override;

    bool IsOkEnabled() const;

private:
    void UpdateOkButton();

    LoginDialogSetup setup_;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QComboBox* settings_ = nullptr;
    QComboBox* netProfiles_ = nullptr;
    QPushButton* ok_ = nullptr;
    QPushButton* help_ = nullptr;
};

}  // namespace kestra::shell

// The network-profile dialog: creates, loads, edits, saves and deletes
// "*.netprof" files. The caller sets the profile path before DoModal and
// reads it afterwards (empty after "Отмена").
#pragma once
#include "platform/ui/Dialog.h"
#include "terminal/settings/NetProfileFile.h"

#include <filesystem>
#include <functional>
#include <string>

namespace kestra::ui {
class FileDialogService;
class MessageBoxService;
}  // namespace kestra::ui

namespace kestra::settings {

inline constexpr int IDD_SCP_CFG = 182;
inline constexpr int IDC_SCP_USER = 1323;
inline constexpr int IDC_SCP_PASSWORD = 1324;
inline constexpr int IDC_SCP_TIMEOUT = 1325;
inline constexpr int IDC_SCP_HOST = 1326;
inline constexpr int IDC_SCP_PORT = 1327;
inline constexpr int IDC_SCP_NO_PROXY = 1317;
inline constexpr int IDC_SCP_SOCKS4 = 1318;
inline constexpr int IDC_SCP_SOCKS4A = 1319;
inline constexpr int IDC_SCP_SOCKS5 = 1320;
inline constexpr int IDC_SCP_HTTP11 = 1321;
inline constexpr int IDC_SCP_AUTH = 1322;
inline constexpr int IDC_SCP_ARCHIVE = 1331;
inline constexpr int IDC_SCP_SERVERS = 1345;
inline constexpr int IDC_SCP_RESERVE = 1346;
inline constexpr int IDC_SCP_REMEMBER_DIR = 1592;
inline constexpr int IDC_SCP_SAVE = 1499;
inline constexpr int IDC_SCP_SAVE_AS = 1500;
inline constexpr int IDC_SCP_NEW = 1501;
inline constexpr int IDC_SCP_DELETE = 1503;
inline constexpr int IDC_SCP_LOAD = 1373;

// The file filter of the profile dialogs (the file dialog's own form).
inline constexpr const char* kNetProfileFilter = "*.netprof|*.netprof||";

struct NetProfileDialogServices {
    ui::MessageBoxService* boxes = nullptr;
    ui::FileDialogService* files = nullptr;
    std::filesystem::path programFolder;
    std::function<int()> sessionTimeout;
    std::function<std::string()> getLastDir;
    std::function<void(const std::string&)> setLastDir;
};

class CDlgScpCfg : public ui::Dialog {
    Q_OBJECT
public:
    explicit CDlgScpCfg(NetProfileDialogServices services, QWidget* parent = nullptr);

    std::string m_strPath;  // the profile file, empty for a new profile
    SNetProfileFields m_fields;
    std::string m_sLastDir;  // the folder memory, as the settings store holds it

    bool ReadNetProfile();
    // Reads the controls and writes them to the profile path; false, with
    // nothing written, when a value was refused or the file could not be written.
    bool WriteNetProfile();

    bool OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;

private:
    enum class WriteResult { Refused, Failed, Written };
    WriteResult Write();
    void Exchange(ui::DataExchange& dx, SNetProfileFields& fields);
    // The controls into `fields`; false, with `fields` as they were, when a
    // value is refused (its message shown, the focus on its control).
    bool ReadControls(SNetProfileFields& fields);
    void RefreshControls();
    void StartNew();
    void OnSave();
    void OnSaveAs();
    void OnLoad();
    void OnDelete();
    void OnRememberDir();
    void OnCancel() override;
    int SessionTimeout() const;
    void Error(const std::string& text);

    NetProfileDialogServices services_;
    bool refreshing_ = false;
};

}  // namespace kestra::settings

// The "Интерфейс" page: the terminal's user-interface options in the
// settings store's main settings (order entry confirmation and closing, the
// journal, pop-up messages, window scrolling and snapping, decoding of
// codes, the order book's look). Each change is stored at once.
#pragma once
#include "platform/ui/SettingsHost.h"
#include "terminal/core/MainSettings.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

class CConfig;

namespace kestra::ui {
class MessageBoxService;
class FileDialogService;
}  // namespace kestra::ui
namespace kestra::shell {
class ISession;
class IMessageProKeySetup;
}  // namespace kestra::shell

namespace kestra::settings {

inline constexpr int IDC_UI_SUBMIT = 1204;
inline constexpr int IDC_UI_SUBMIT_DELAY = 1325;
inline constexpr int IDC_UI_SUBMIT_SPIN = 1671;
inline constexpr int IDC_UI_AUTO_CLOSE = 1353;
inline constexpr int IDC_UI_KILL_ON_EDIT = 1592;
inline constexpr int IDC_UI_AUTO_LOG = 1205;
inline constexpr int IDC_UI_MF_SCROLL = 1208;
inline constexpr int IDC_UI_WND_ALIGN = 1209;
inline constexpr int IDC_UI_SAVE_ON_CLOSE = 1186;
inline constexpr int IDC_UI_DECODE_SECCODE = 1445;
inline constexpr int IDC_UI_DECODE_SECBOARD = 1446;
inline constexpr int IDC_UI_REPLACE_CP_BS = 1447;
inline constexpr int IDC_UI_REVERT_BIDS = 1536;
inline constexpr int IDC_UI_HIGHLIGHT_OWN = 1535;
inline constexpr int IDC_UI_BOOST = 1210;
inline constexpr int IDC_UI_MSG_NEVER = 1341;
inline constexpr int IDC_UI_MSG_ERRORS = 1342;
inline constexpr int IDC_UI_MSG_ALL = 1343;
inline constexpr int IDC_UI_USER_MSG = 1444;
inline constexpr int IDC_UI_SIGN = 1206;
inline constexpr int IDC_UI_SIGN_MESSAGE_PRO = 1546;
inline constexpr int IDC_UI_CHANGE_CERTIFICATE = 1190;
inline constexpr int IDC_UI_CLEAR_JOURNAL = 1189;
inline constexpr int IDC_UI_CHANGE_PASSWORD = 1188;
inline constexpr int IDC_UI_LOAD_EMISSIONS = 1492;

// A check box of the page and the main setting it stores.
struct InterfaceOption {
    int control;
    const char* text;  // UTF-8
    bool SMainSettings::*member;
    bool restartNotice;  // "Возможно, потребуется перезапустить программу."
};
const std::vector<InterfaceOption>& InterfaceOptions();

// The lines of an emission file into the map (emptied first): the key is the
// trimmed line up to its first tab, the value the rest with every blank
// removed; lines with an empty key are skipped. A later line of the same key
// wins. Returns the number of lines taken.
int ReadEmissionLines(std::string_view text, std::map<std::string, std::string>& map);

// What the page's signing switches and journal button reach beyond the store.
struct InterfacePageServices {
    // The logged-in session the password change goes to; null without one.
    std::function<shell::ISession*()> session;
    // The certificate choice without its automatic start: 1 when a
    // certificate is chosen after it, 0 when none is.
    std::function<int()> changeCertificate;
    shell::IMessageProKeySetup* keySetup = nullptr;  // the signing-key set-up dialog
    std::function<void()> clearJournal;              // every row of the journal removed
};

class CFormCfgUI : public ui::SettingsPage {
    Q_OBJECT
public:
    CFormCfgUI(CConfig& config, ui::MessageBoxService& boxes, ui::FileDialogService& files,
               InterfacePageServices services, QWidget* parent = nullptr);
    void OnInitialUpdate() override;
    bool OnKillActive() override { return true; }

private:
    void OnOption(const InterfaceOption& option, bool on);
    void OnSubmit(bool on);
    void OnDelay();
    void OnScroll(bool on);
    void OnMessages();
    void OnChangePassword();
    void OnLoadEmissions();
    void OnSign(bool on);
    void OnChangeCertificate();
    void OnSignMessagePro(bool on);
    void OnClearJournal();

    CConfig& config_;
    ui::MessageBoxService& boxes_;
    ui::FileDialogService& files_;
    InterfacePageServices services_;
    bool loaded_ = false;
};

}  // namespace kestra::settings

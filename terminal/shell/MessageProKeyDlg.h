// The key set-up of the first signing method (dialog 413 "Параметры ключа
// Message-PRO"): the key carrier and the certificate, or the token, set up
// with the process's signer on OK; cancelling switches that signing off.
#pragma once
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/Dialog.h"
#include "terminal/core/MessageProSigner.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kestra {
namespace ui {
class FileDialogService;
class MessageBoxService;
}  // namespace ui
}  // namespace kestra

namespace kestra::shell {

inline constexpr int IDD_MESSAGEPRO_KEY = 413;
inline constexpr int IDC_MP_KEY_PATH = 1331;
inline constexpr int IDC_MP_CERT_PATH = 1332;
inline constexpr int IDC_MP_KEY_BROWSE = 1554;
inline constexpr int IDC_MP_CERT_BROWSE = 1557;
inline constexpr int IDC_MP_TOKEN = 1353;

struct MessageProKeySettings {
    std::string keyContainer;     // "MessageProKeyContainer"
    std::string certificateFile;  // "MessageProCertificateFile"
    bool signingOn = true;        // "SignTransWithMessagePro"
};

struct MessageProKeyServices {
    CMessageProSigner& signer;
    ui::MessageBoxService& boxes;
    ui::FileDialogService& files;
    // The folder browser; nullopt when nothing was chosen.
    std::function<std::optional<std::string>(const std::string& title)> chooseFolder;
};

class DlgMessageProKeySetup : public ui::Dialog {
    Q_OBJECT
public:
    DlgMessageProKeySetup(MessageProKeySettings& settings, MessageProKeyServices services, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void OnToken(bool on);

    MessageProKeySettings& settings_;
    MessageProKeyServices services_;
    QLineEdit* key_ = nullptr;
    QLineEdit* certificate_ = nullptr;
    QPushButton* keyBrowse_ = nullptr;
    QPushButton* certificateBrowse_ = nullptr;
    QCheckBox* token_ = nullptr;
};

}  // namespace kestra::shell

// The password-change dialog: user, old password, new password and its
// confirmation. The caller sends the change itself with the values read
// after OK (SendPasswordChange).
#pragma once
#include "platform/ui/Dialog.h"
#include "platform/ui/Services.h"
#include "terminal/shell/ServerCommands.h"
#include <optional>
#include <string>

class CPwdEdit;

namespace kestra {

inline constexpr int IDD_CHANGE_PASSWORD = 146;
inline constexpr int IDC_PWD_USER = 1064;
inline constexpr int IDC_PWD_OLD = 1065;
inline constexpr int IDC_PWD_NEW = 1066;
inline constexpr int IDC_PWD_CONFIRM = 1067;
inline constexpr int kPasswordMaxLength = 12;

// The refusal text of a new password and its confirmation, checked in
// order: length, letters and digits, confirmation; nullopt when accepted.
std::optional<std::string> CheckNewPassword(const std::string& password, const std::string& confirmation);

}  // namespace kestra

class CChangePwdDlg : public kestra::ui::Dialog {
    Q_OBJECT
public:
    explicit CChangePwdDlg(kestra::ui::MessageBoxService& boxes, QWidget* parent = nullptr);

    // Preset by the caller; read after OK (passwords upper-case).
    std::string userId;
    std::string oldPassword;
    std::string newPassword;
    std::string confirmation;

    bool OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(kestra::ui::DataExchange& dx) override;
    bool IsOkEnabled() const;

private:
    void UpdateOkButton();

    kestra::ui::MessageBoxService& boxes_;
    class QPushButton* ok_ = nullptr;
};

namespace kestra {
// Sends the change the dialog was closed with (command 3).
void SendPasswordChange(IServerCommands& session, const CChangePwdDlg& dialog);
}  // namespace kestra

/*
 * Asks for a password in a modal dialog and hands it back as an optional string.
 */
#include "terminal/shell/TokenPasswordDlg.h"

#include <QLineEdit>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "terminal/shell/DialogParts.h"

namespace kestra::shell {
DlgMessageProETokenPassword::DlgMessageProETokenPassword(QWidget* parent) : Dialog(IDD_TOKEN_PASSWORD, parent)
{
    password_ = LayOutPasswordDialog(*this, W("Доступ к eToken"), W("Введите пароль для доступа к eToken:"),
                                     IDC_TOKEN_PASSWORD);
}

void DlgMessageProETokenPassword::DoDataExchange(ui::DataExchange& dx) { dx.Text(IDC_TOKEN_PASSWORD, m_password); }

std::optional<std::string> TokenPasswordPrompt::AskTokenPassword()
{
    if (!OnUiThread()) return std::nullopt;
    DlgMessageProETokenPassword dialog;
    if (dialog.DoModal() != ui::IDOK) return std::nullopt;
    // OK on an empty field returns an empty string, not nullopt, so the caller can tell it from a
    // cancelled dialog.
    return dialog.m_password;
}

}  // namespace kestra::shell

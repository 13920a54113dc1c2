/*
 * Asks for the passphrase of a secret key file in a modal dialog and returns it as a SecretText.
 * The prompt runs the dialog; the dialog passes OK and Cancel to its presenter, which calls back
 * into it to show the file name and to take the typed text out of the edit.
 */
#include "terminal/shell/KeyPassphraseDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/shell/DialogParts.h"

namespace kestra::shell {
namespace {

using kestra::ui::Q;

}  // namespace

void KeyPassphrasePresenter::Load() { view_.ShowKeyFile(platform::PathText(keyFile_)); }

// An empty edit also sets a result, so OK with nothing typed differs from Cancel.
void KeyPassphrasePresenter::OnOK() { result_ = view_.TakePassphrase(); }

void KeyPassphrasePresenter::OnCancel()
{
    // Taking the text empties the edit; the copy obtained is wiped, not kept.
    view_.TakePassphrase().Wipe();
    result_.reset();
}

DlgKeyPassphrase::DlgKeyPassphrase(std::filesystem::path keyFile, QWidget* parent)
    : Dialog(IDD_KEY_PASSPHRASE, parent), presenter_(*this, std::move(keyFile))
{
    file_ = new QLabel(this);
    ui::SetControlId(file_, IDC_KEY_PASSPHRASE_FILE);
    passphrase_ =
        LayOutPasswordDialog(*this, W("Пароль секретного ключа"),
                             W("Введите пароль для доступа к секретному ключу из файла"), IDC_KEY_PASSPHRASE, file_);
}

bool DlgKeyPassphrase::OnInitDialog()
{
    Dialog::OnInitDialog();
    presenter_.Load();
    return true;
}

void DlgKeyPassphrase::OnOK()
{
    // Must come before EndDialog, so that the result is in place when DoModal returns.
    presenter_.OnOK();
    EndDialog(ui::IDOK);
}

void DlgKeyPassphrase::OnCancel()
{
    presenter_.OnCancel();
    EndDialog(ui::IDCANCEL);
}

void DlgKeyPassphrase::ShowKeyFile(const std::string& name) { file_->setText(Q(name)); }

SecretText DlgKeyPassphrase::TakePassphrase()
{
    QString typed = passphrase_->text();
    passphrase_->clear();
    QByteArray utf8 = typed.toUtf8();
    SecretText secret(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    // The copies made here are overwritten before they are let go.
    utf8.fill('\0');
    typed.fill(QChar(u'\0'));
    return secret;
}

std::optional<SecretText> KeyPassphraseDialogPrompt::AskKeyPassphrase(const std::filesystem::path& keyFile)
{
    // Qt widgets may be used only on the GUI thread; a call from another thread gets the same
    // empty answer as a cancel.
    if (!OnUiThread()) return std::nullopt;
    DlgKeyPassphrase dialog(keyFile, QApplication::activeWindow());
    if (dialog.DoModal() != ui::IDOK) return std::nullopt;
    return dialog.TakeResult();
}

}  // namespace kestra::shell

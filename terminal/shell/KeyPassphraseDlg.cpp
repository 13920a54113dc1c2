#include "terminal/shell/KeyPassphraseDlg.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"

namespace kestra::shell {
namespace {

using kestra::ui::Q;

}  // namespace

void KeyPassphrasePresenter::Load() { view_.ShowKeyFile(cp1251::FromUtf8(keyFile_.string())); }

void KeyPassphrasePresenter::OnOK() { result_ = view_.TakePassphrase(); }

void KeyPassphrasePresenter::OnCancel()
{
    view_.TakePassphrase().Wipe();
    result_.reset();
}

DlgKeyPassphrase::DlgKeyPassphrase(std::filesystem::path keyFile, QWidget* parent)
    : Dialog(IDD_KEY_PASSPHRASE, parent), presenter_(*this, std::move(keyFile))
{
    setWindowTitle(Q(W("Пароль секретного ключа")));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(Q(W("Введите пароль для доступа к секретному ключу из файла")), this));
    file_ = new QLabel(this);
    ui::SetControlId(file_, IDC_KEY_PASSPHRASE_FILE);
    column->addWidget(file_);
    passphrase_ = new QLineEdit(this);
    passphrase_->setEchoMode(QLineEdit::Password);
    ui::SetControlId(passphrase_, IDC_KEY_PASSPHRASE);
    column->addWidget(passphrase_);
    auto* row = new QHBoxLayout;
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    ui::SetControlId(ok, ui::IDOK);
    auto* cancel = new QPushButton(Q(W("Отмена")), this);
    ui::SetControlId(cancel, ui::IDCANCEL);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    column->addLayout(row);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    passphrase_->setFocus();
}

bool DlgKeyPassphrase::OnInitDialog()
{
    Dialog::OnInitDialog();
    presenter_.Load();
    return true;
}

void DlgKeyPassphrase::OnOK()
{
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
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return std::nullopt;
    DlgKeyPassphrase dialog(keyFile, QApplication::activeWindow());
    if (dialog.DoModal() != ui::IDOK) return std::nullopt;
    return dialog.TakeResult();
}

}  // namespace kestra::shell

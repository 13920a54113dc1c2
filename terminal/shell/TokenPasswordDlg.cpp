#include "terminal/shell/TokenPasswordDlg.h"

#include <QCoreApplication>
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

DlgMessageProETokenPassword::DlgMessageProETokenPassword(QWidget* parent) : Dialog(IDD_TOKEN_PASSWORD, parent)
{
    setWindowTitle(Q(W("Доступ к eToken")));
    auto* column = new QVBoxLayout(this);
    column->addWidget(new QLabel(Q(W("Введите пароль для доступа к eToken:")), this));
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    ui::SetControlId(password_, IDC_TOKEN_PASSWORD);
    column->addWidget(password_);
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
    password_->setFocus();
}

void DlgMessageProETokenPassword::DoDataExchange(ui::DataExchange& dx) { dx.Text(IDC_TOKEN_PASSWORD, m_password); }

std::optional<std::string> TokenPasswordPrompt::AskTokenPassword()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) return std::nullopt;
    DlgMessageProETokenPassword dialog;
    if (dialog.DoModal() != ui::IDOK) return std::nullopt;
    return dialog.m_password;
}

}  // namespace kestra::shell

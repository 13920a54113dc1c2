/*
 * Builds the password form and guards its way out. Each edit's text change runs UpdateOkButton, so
 * OK can be pressed only while all four fields hold text. OnOK then reads the fields into the
 * public strings, upper-cases the passwords and closes only when CheckNewPassword has no
 * objection. The dialog sends nothing itself: its owner calls SendPasswordChange after an OK.
 */
#include "terminal/shell/ChangePwdDlg.h"

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "terminal/shell/DialogParts.h"
#include "terminal/shell/InputControls.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <algorithm>

namespace kestra {
namespace {

// Shows and keeps typed letters in upper case, as the login dialog does.
class UpperCaseValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // QLineEdit shows the text as the validator leaves it, so rewriting the input changes what
        // was typed. Nothing is refused here, whatever its characters.
        input = input.toUpper();
        return Acceptable;
    }
};

}  // namespace

// Sizes are counted in bytes of the string. "ABCDEFG1" passes, "ABCDEFGH" has the length but no
// digit, and "ABCDEF1" stops at the length with 7. Other characters are accepted as long as one
// Latin letter and one digit are present.
std::optional<std::string> CheckNewPassword(const std::string& password, const std::string& confirmation)
{
    if (password.size() <= 7) return W("Длина пароля не может быть меньше 8 символов!");
    const bool letter = std::any_of(password.begin(), password.end(),
                                    [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
    const bool digit = std::any_of(password.begin(), password.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!letter || !digit) return W("Пароль должен содержать латинские буквы и цифры!");
    if (confirmation != password) return W("Ошибка при подтверждении пароля!");
    return std::nullopt;
}

// The confirmation stays behind; the order of the arguments is user, old password, new password.
void SendPasswordChange(IServerCommands& session, const CChangePwdDlg& dialog)
{
    session.SendCommand(netcmd::kPassword, {dialog.userId, dialog.oldPassword, dialog.newPassword});
}

}  // namespace kestra

using namespace kestra;

CChangePwdDlg::CChangePwdDlg(ui::MessageBoxService& boxes, QWidget* parent)
    : Dialog(IDD_CHANGE_PASSWORD, parent), boxes_(boxes)
{
    setWindowTitle(ToQt(W("Смена пароля")));
    auto* grid = new QGridLayout(this);
    auto addEdit = [&](int row, int id, const char* label, QLineEdit* edit) {
        grid->addWidget(new QLabel(ToQt(W(label)), this), row, 0);
        ui::SetControlId(edit, id);
        edit->setMaxLength(kPasswordMaxLength);
        grid->addWidget(edit, row, 1);
        connect(edit, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
        return edit;
    };
    // The user is shown but cannot be typed, so an empty userId keeps OK disabled.
    addEdit(0, IDC_PWD_USER, "Идентификатор:", new QLineEdit(this))->setEnabled(false);
    auto* upper = new UpperCaseValidator(this);
    // Row 2 is left free for the new password, which has a control of its own type.
    for (auto [row, id, label] :
         {std::tuple{1, IDC_PWD_OLD, "Старый пароль:"}, {3, IDC_PWD_CONFIRM, "Подтверждение:"}}) {
        QLineEdit* e = addEdit(row, id, label, new QLineEdit(this));
        e->setEchoMode(QLineEdit::Password);
        e->setValidator(upper);
    }
    auto* fresh = new CPwdEdit(this);
    fresh->SetUpperCase(true);
    addEdit(2, IDC_PWD_NEW, "Новый пароль:", fresh);
    auto* note = new QLabel(ToQt(W("В качестве пароля можно использовать выражение (8-12 символов), которое должно "
                                   "содержать любую комбинацию латинских букв и цифр.")),
                            this);
    note->setWordWrap(true);
    grid->addWidget(note, 4, 0, 1, 2);
    // Set last, so no edit may get text earlier in the constructor: its change would reach
    // UpdateOkButton while ok_ is still null.
    ok_ = AddOkCancel(*this, grid, 5, W("Ввести"), W("Отмена")).first;
}

void CChangePwdDlg::DoDataExchange(ui::DataExchange& dx)
{
    dx.Text(IDC_PWD_USER, userId, kPasswordMaxLength);
    dx.Text(IDC_PWD_OLD, oldPassword, kPasswordMaxLength);
    dx.Text(IDC_PWD_NEW, newPassword, kPasswordMaxLength);
    dx.Text(IDC_PWD_CONFIRM, confirmation, kPasswordMaxLength);
}

bool CChangePwdDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    // With the old password preset, typing starts at the new one.
    if (!oldPassword.empty()) Control(IDC_PWD_NEW)->setFocus();
    UpdateOkButton();
    return true;
}

bool CChangePwdDlg::IsOkEnabled() const { return ok_->isEnabled(); }

void CChangePwdDlg::UpdateOkButton()
{
    bool all = true;
    // A control that is not found counts as an empty field.
    for (int id : {IDC_PWD_USER, IDC_PWD_OLD, IDC_PWD_NEW, IDC_PWD_CONFIRM})
        if (auto* e = Control<QLineEdit>(id); !e || e->text().isEmpty()) all = false;
    ok_->setEnabled(all);
}

void CChangePwdDlg::OnOK()
{
    if (!UpdateData(true)) return;
    // Done before the check, so "abcd1234" confirmed as "ABCD1234" matches, and the strings
    // checked are the ones sent later.
    for (std::string* s : {&oldPassword, &newPassword, &confirmation})
        cp1251::MakeUpper(*s);
    if (auto refusal = CheckNewPassword(newPassword, confirmation)) {
        boxes_.Show(*refusal, {}, ui::MbIcon::Warning);
        return;
    }
    EndDialog(ui::IDOK);
}

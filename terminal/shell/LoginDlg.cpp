/*
 * Builds the login window and keeps its controls in step with the public members the caller sets
 * before and reads after. The constructor makes the controls, and OnInitDialog fills both lists
 * and then lets the base class copy the members into the edits. Both lists are shown sorted, so
 * each row carries as item data its index in the unsorted list, and that index, never the row
 * number, goes into a member or looks up a path. FillNetProfiles runs again after the profile
 * editor, and UpdateOkButton has to follow it. OnOK checks the fields and stores the choices
 * before the base class closes the dialog.
 */
#include "terminal/shell/LoginDlg.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <numeric>

#include "terminal/shell/ShellResources.h"

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"

namespace kestra::shell {
namespace {

using kestra::ui::Q;
using kestra::ui::S;

// Letters become capitals as they are typed.
void MakeUpperCaseEdit(QLineEdit* edit)
{
    // textEdited fires for the user's edits but not for setText, so the handler does not call
    // itself; for the same reason text the program puts in is not capitalised here.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        const QString upper = text.toUpper();
        if (upper == text) return;
        const int pos = edit->cursorPosition();
        // Capitals can be longer than what was typed ("ß" becomes "SS"), so the text is cut to the
        // limit again. setText moves the cursor to the end, hence the saved position, held within
        // the new length.
        edit->setText(upper.left(edit->maxLength()));
        edit->setCursorPosition(std::min(pos, static_cast<int>(edit->text().size())));
    });
}

}  // namespace

CLoginDlg::CLoginDlg(LoginDialogSetup setup, QWidget* parent) : Dialog(IDD_LOGIN, parent), setup_(std::move(setup))
{
    setWindowFlag(Qt::FramelessWindowHint);  // no caption
    auto* grid = new QGridLayout(this);

    auto* title = new QLabel(this);
    ui::SetControlId(title, IDC_LOGIN_TITLE);
    EnsureShellResources();
    title->setPixmap(QPixmap(QStringLiteral(":/REGISTRY/LOGIN_TITLE")));
    grid->addWidget(title, 0, 0, 1, 3);

    auto label = [this](const char* text) { return new QLabel(Q(W(text)), this); };
    user_ = new QLineEdit(this);
    ui::SetControlId(user_, IDC_LOGIN_USER);
    user_->setMaxLength(kLoginFieldMax);
    MakeUpperCaseEdit(user_);
    password_ = new QLineEdit(this);
    ui::SetControlId(password_, IDC_LOGIN_PASSWORD);
    password_->setMaxLength(kLoginFieldMax);
    password_->setEchoMode(QLineEdit::Password);
    MakeUpperCaseEdit(password_);
    settings_ = new QComboBox(this);
    ui::SetControlId(settings_, IDC_LOGIN_SETTINGS);
    settings_->setEditable(true);
    // Without NoInsert, Enter on typed text would add a row with no item data, which toInt() would
    // read as profile 0.
    settings_->setInsertPolicy(QComboBox::NoInsert);
    netProfiles_ = new QComboBox(this);
    ui::SetControlId(netProfiles_, IDC_LOGIN_NETPROFILE);
    auto* edit = new QPushButton(QStringLiteral("..."), this);
    ui::SetControlId(edit, IDC_LOGIN_EDIT_NETPROFILE);

    grid->addWidget(label("Пользователь"), 1, 0);
    grid->addWidget(user_, 1, 1);
    grid->addWidget(label("Пароль"), 2, 0);
    grid->addWidget(password_, 2, 1);
    grid->addWidget(label("Настройка"), 3, 0);
    grid->addWidget(settings_, 3, 1);
    grid->addWidget(label("Сетевая настройка"), 4, 0);
    grid->addWidget(netProfiles_, 4, 1);
    grid->addWidget(edit, 4, 2);

    auto* buttons = new QHBoxLayout;
    ok_ = new QPushButton(Q(W("Вход (Enter)")), this);
    ui::SetControlId(ok_, ui::IDOK);
    ok_->setDefault(true);
    auto* cancel = new QPushButton(Q(W("Отмена (Esc)")), this);
    ui::SetControlId(cancel, ui::IDCANCEL);
    help_ = new QPushButton(Q(W("&Справка >")), this);
    ui::SetControlId(help_, IDC_LOGIN_HELP);
    help_->hide();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    buttons->addWidget(help_);
    grid->addLayout(buttons, 5, 1, 1, 2);

    auto* version = new QLabel(QStringLiteral("ver"), this);
    ui::SetControlId(version, IDC_LOGIN_VERSION);
    grid->addWidget(version, 6, 0);

    connect(ok_, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
    connect(edit, &QPushButton::clicked, this, [this] { OnEditNetProfile(); });
    connect(help_, &QPushButton::clicked, this, [this] { OnHelpMenu(); });
}

void CLoginDlg::DoDataExchange(ui::DataExchange& dx)
{
    // The edits are found by the control ids set in the constructor. The version goes only to its
    // label and is not read back.
    dx.Text(IDC_LOGIN_USER, m_strUser, kLoginFieldMax);
    dx.Text(IDC_LOGIN_PASSWORD, m_strPassword, kLoginFieldMax);
    if (!dx.Saving()) dx.Text(IDC_LOGIN_VERSION, m_strVersion);
}

bool CLoginDlg::OnInitDialog()
{
    FillNetProfiles();
    m_strVersion = setup_.version;

    settings_->clear();
    const std::vector<std::string> names = SettingsProfileNames(setup_.profileNames, setup_.highestProfile);
    // Item data is the profile number. With names {"Main", "alt"} the rows are alt (data 1) and
    // Main (data 0), so a preselected index of 0 is found at row 1.
    for (std::size_t i : ListBoxOrder(names))
        settings_->addItem(Q(names[i]), static_cast<int>(i));
    settings_->setCurrentIndex(settings_->findData(m_nSettingsIndex));
    // A remembered number that is no longer listed gives row -1. The top row is taken instead and
    // the member follows it; an empty list leaves nothing selected, and OnOK then refuses.
    if (settings_->currentIndex() < 0 && settings_->count() > 0) {
        settings_->setCurrentIndex(0);
        m_nSettingsIndex = settings_->itemData(0).toInt();
    }

    Dialog::OnInitDialog();  // the members into the controls
    UpdateOkButton();
    // The keys start in the first field the trader has to fill: the password
    // when the user is known (remembered from the last login, or given).
    (user_->text().isEmpty() ? user_ : password_)->setFocus(Qt::OtherFocusReason);
    return true;
}

// Reads the folder afresh and selects the profile m_strNetProfile names, so set that member before
// calling. Entries, m_profilePaths and texts are filled in step and share one index, which is what
// the rows carry.
bool CLoginDlg::FillNetProfiles()
{
    const std::vector<NetProfileEntry> entries =
        ListNetProfiles(NetProfileFolder(setup_.programFolder, setup_.lastDir));
    m_profilePaths.clear();
    netProfiles_->clear();
    std::vector<std::string> texts;
    for (const NetProfileEntry& e : entries) {
        m_profilePaths.push_back(e.path);
        texts.push_back(e.text);
    }
    for (std::size_t i : ListBoxOrder(texts))
        netProfiles_->addItem(Q(texts[i]), static_cast<int>(i));
    // The choice is an index into entries, so findData turns it into a row. It is -1 only when no
    // profile was found.
    const int chosen = ChooseNetProfile(entries, m_strNetProfile);
    netProfiles_->setCurrentIndex(chosen < 0 ? -1 : netProfiles_->findData(chosen));
    return netProfiles_->count() > 0;
}

// With a field missing the dialog stays open and result() does not become IDOK; LoginDialogRunner
// relies on that to show the dialog when the command line gave too little.
void CLoginDlg::OnOK()
{
    const LoginFocus focus = CheckLoginFields(S(user_->text()), S(password_->text()), settings_->currentIndex() >= 0,
                                              netProfiles_->currentIndex() >= 0);
    if (focus != LoginFocus::None) {
        (focus == LoginFocus::User ? user_ : password_)->setFocus();
        return;
    }
    // The two list choices are not part of DoDataExchange, so they are stored by hand, and before
    // the base class ends the dialog.
    m_nSettingsIndex = settings_->currentData().toInt();
    const auto path = static_cast<std::size_t>(netProfiles_->currentData().toInt());
    if (path < m_profilePaths.size()) m_strNetProfile = m_profilePaths[path];
    Dialog::OnOK();
}

// The selected path goes into m_strNetProfile before the editor opens, so the refill selects the
// same profile again when nothing was saved. A saved path replaces it, and a new profile is then
// the one selected.
void CLoginDlg::OnEditNetProfile()
{
    if (!setup_.netProfileEditor) return;
    std::string edited;
    if (netProfiles_->currentIndex() >= 0) {
        const auto path = static_cast<std::size_t>(netProfiles_->currentData().toInt());
        if (path < m_profilePaths.size()) edited = m_strNetProfile = m_profilePaths[path];
    }
    std::string saved = setup_.netProfileEditor->Edit(edited);
    if (!saved.empty()) m_strNetProfile = std::move(saved);
    FillNetProfiles();
    // The editor may have added the first profile or removed the last one, so the button is set
    // again after the refill.
    UpdateOkButton();
}

void CLoginDlg::OnHelpMenu()
{
    if (setup_.helpMenu) setup_.helpMenu(help_->mapToGlobal(help_->rect().bottomRight()));
}

bool CLoginDlg::IsOkEnabled() const { return ok_->isEnabled(); }

// Only the network profile decides here, since the user cannot supply one by typing; the other
// fields are checked in OnOK. A filled list always gets a selection, so OK is enabled whenever a
// profile is listed.
void CLoginDlg::UpdateOkButton() { ok_->setEnabled(netProfiles_->currentIndex() >= 0); }

}  // namespace kestra::shell

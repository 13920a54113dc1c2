/*
 * Collects an addressee and a message and sends them to the server when OK is pressed. The
 * constructor limits the length of both fields, OnInitDialog fills the list from the recent
 * correspondents, and OnOK reads the fields, refuses empty ones and sends before it closes. The
 * caller must set presetAddressee before the dialog is initialised.
 */
#include "terminal/shell/ChatMsgDlg.h"

#include "platform/Cp1251.h"
#include "terminal/shell/DialogParts.h"
#include "terminal/shell/InputControls.h"
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace kestra;

CDlgChatMsg::CDlgChatMsg(IServerCommands& session, ui::MessageBoxService& boxes, std::vector<std::string> recentNicks,
                         QWidget* parent)
    : Dialog(IDD_CHAT_MESSAGE, parent), session_(session), boxes_(boxes), recentNicks_(std::move(recentNicks))
{
    setWindowTitle(ToQt(W("Отправка сообщения")));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(ToQt(W("Адресат:")), this), 0, 0);
    addresseeBox_ = new CComboBoxCM(this);
    ui::SetControlId(addresseeBox_, IDC_CHAT_ADDRESSEE);
    addresseeBox_->lineEdit()->setMaxLength(kChatAddresseeMaxLength);
    grid->addWidget(addresseeBox_, 0, 1);
    grid->addWidget(new QLabel(ToQt(W("Сообщение (не более 250 символов):")), this), 1, 0, 1, 2);
    auto* text = new QLineEdit(this);
    ui::SetControlId(text, IDC_CHAT_MESSAGE);
    text->setMaxLength(kChatMessageMaxLength);
    grid->addWidget(text, 2, 0, 1, 2);
    AddOkCancel(*this, grid, 3, W("Отправить"), W("Отмена"));
}

void CDlgChatMsg::DoDataExchange(ui::DataExchange& dx)
{
    dx.Text(IDC_CHAT_ADDRESSEE, addressee, kChatAddresseeMaxLength);
    dx.Text(IDC_CHAT_MESSAGE, message, kChatMessageMaxLength);
}

bool CDlgChatMsg::OnInitDialog()
{
    for (const std::string& nick : recentNicks_) {
        addresseeBox_->addItem(ToQt(nick));
        // The newest item is at count() - 1, so the preset nick is selected as soon as it is
        // added.
        if (nick == presetAddressee) addresseeBox_->setCurrentIndex(addresseeBox_->count() - 1);
    }
    // Covers a preset that is not in the list, and clears the first item, which the combo selects
    // by itself, when there is no preset.
    addresseeBox_->setEditText(ToQt(presetAddressee));
    return true;
}

void CDlgChatMsg::OnOK()
{
    if (!UpdateData(true)) return;
    // Only an empty string is refused; spaces alone pass. The dialog stays open after a refusal.
    if (addressee.empty()) {
        boxes_.Show(W("Необходимо заполнить поле адресата!"), {}, ui::MbIcon::Warning);
        return;
    }
    if (message.empty()) {
        boxes_.Show(W("Необходимо ввести текст сообщения!"), {}, ui::MbIcon::Warning);
        return;
    }
    session_.SendCommand(netcmd::kMessage, {addressee, message});
    EndDialog(ui::IDOK);
}

/*
 * Lets the trader pick a server and passes the chosen row to ApplyServerChoice, which works on the
 * session. The constructor only builds the widgets; OnInitDialog then reads the server groups and
 * fills the list. Rows and entries_ share one order, so a row number is also an index into
 * entries_. OnOK closes the dialog only when the session was switched.
 */
#include "terminal/settings/DlgSelectServer.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Services.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestra::settings {

CDlgSelectServer::CDlgSelectServer(IServerChoiceSession& session, ui::MessageBoxService& boxes, QWidget* parent)
    : Dialog(IDD_SELECT_SERVER, parent), session_(session), boxes_(boxes)
{
    setWindowTitle(QString::fromUtf8("Выберите сервер"));
    // The list grows with the dialog; the buttons stay at the bottom centre.
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget;
    ui::SetControlId(list_, IDC_SERVER_LIST);
    // OK switches to the server chosen, and none is until the trader chooses.
    ui::KeepNoRowOnFocus(*list_);
    layout->addWidget(list_, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("OK");
    ui::SetControlId(ok, ui::IDOK);
    ok->setDefault(true);
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"));
    ui::SetControlId(cancel, ui::IDCANCEL);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addStretch();
    layout->addLayout(buttons);
    setSizeGripEnabled(false);
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool CDlgSelectServer::OnInitDialog()
{
    Dialog::OnInitDialog();
    entries_ = ServerChoiceEntries(session_.ServerGroups());
    // One row is added for each entry, in the same order. Sorting or filtering the list alone
    // would make OnOK pass the row of a different server.
    for (const ServerChoiceEntry& e : entries_)
        list_->addItem(QString::fromStdString(cp1251::ToUtf8(e.text)));
    // A negative result leaves the list without a current row; currentRow() is then -1 until the
    // trader picks one.
    const int initial = InitialServerChoice(entries_, session_.CurrentGroup(), session_.CurrentAddress());
    if (initial >= 0) list_->setCurrentRow(initial);
    return true;
}

void CDlgSelectServer::OnOK()
{
    // After NoSelection or the "already connected" notice the dialog stays open, so another server
    // can be chosen.
    switch (ApplyServerChoice(session_, entries_, list_->currentRow())) {
    case ServerChoiceOutcome::NoSelection: return;
    case ServerChoiceOutcome::AlreadyConnected:
        boxes_.Show(W("Вы уже подключены к данному серверу!"), {}, ui::MbIcon::Information);
        return;
    case ServerChoiceOutcome::Switched: EndDialog(ui::IDOK); return;
    }
}

}  // namespace kestra::settings

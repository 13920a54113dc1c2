/*
 * Lets the user give the signer a key carrier and a certificate, or the token for both, and stores
 * the choice in the caller's settings. OnInitDialog fills the controls from settings_, the browse
 * buttons and the token box change only the controls, and OnOK copies the paths back and hands
 * them to the signer. The dialog ends with IDOK once the signer accepts them; OnCancel ends it
 * only after a confirmed warning. The settings, the signer and the box and file services are held
 * by reference, so they must outlive the dialog.
 */
#include "terminal/shell/MessageProKeyDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "platform/Cp1251.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/Services.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/MessageProSigner.h"
#include "terminal/shell/DialogParts.h"

namespace kestra::shell {
namespace {

using kestra::ui::Q;
// Converts the edit's UTF-8 text to Windows-1251, the encoding in which settings_ and the signer
// get the paths.
std::string Text(const QLineEdit* e) { return cp1251::FromUtf8(e->text().toStdString()); }

}  // namespace

DlgMessageProKeySetup::DlgMessageProKeySetup(MessageProKeySettings& settings, MessageProKeyServices services,
                                             QWidget* parent)
    : Dialog(IDD_MESSAGEPRO_KEY, parent), settings_(settings), services_(std::move(services))
{
    setWindowTitle(Q(W("Параметры ключа Message-PRO")));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(Q(W("Путь к ключевому носителю:")), this), 0, 0, 1, 2);
    key_ = new QLineEdit(this);
    ui::SetControlId(key_, IDC_MP_KEY_PATH);
    keyBrowse_ = new QPushButton("...", this);
    ui::SetControlId(keyBrowse_, IDC_MP_KEY_BROWSE);
    grid->addWidget(key_, 1, 0);
    grid->addWidget(keyBrowse_, 1, 1);
    grid->addWidget(new QLabel(Q(W("Путь к сертификату")), this), 2, 0, 1, 2);
    certificate_ = new QLineEdit(this);
    ui::SetControlId(certificate_, IDC_MP_CERT_PATH);
    certificateBrowse_ = new QPushButton("...", this);
    ui::SetControlId(certificateBrowse_, IDC_MP_CERT_BROWSE);
    grid->addWidget(certificate_, 3, 0);
    grid->addWidget(certificateBrowse_, 3, 1);
    token_ = new QCheckBox(Q(W("Использовать eToken")), this);
    ui::SetControlId(token_, IDC_MP_TOKEN);
    grid->addWidget(token_, 4, 0, 1, 2);
    grid->addLayout(OkCancelRow(*this), 5, 0, 1, 2);

    connect(token_, &QCheckBox::toggled, this, [this](bool on) { OnToken(on); });
    connect(keyBrowse_, &QPushButton::clicked, this, [this] {
        // Calling an empty std::function throws, so without a folder browser the button does
        // nothing.
        if (!services_.chooseFolder) return;
        if (auto folder = services_.chooseFolder(W("Выберите папку ключевого носителя"))) key_->setText(Q(*folder));
    });
    connect(certificateBrowse_, &QPushButton::clicked, this, [this] {
        ui::FileDialogRequest request;
        request.defaultExt = "pem";
        request.filter = W("Файлы сертификатов (*.pem)|*.pem|Все файлы|*.*|");
        if (auto path = services_.files.Choose(request, this)) certificate_->setText(Q(*path));
    });
}

bool DlgMessageProKeySetup::OnInitDialog()
{
    key_->setText(Q(settings_.keyContainer));
    certificate_->setText(Q(settings_.certificateFile));
    // Exact case: a path typed otherwise is a folder of that name.
    if (settings_.keyContainer == kTokenPath) {
        key_->setEnabled(false);
        keyBrowse_->setEnabled(false);
        // Without the blocker setChecked would run OnToken, which writes the token path into both
        // fields: a key on the token with a certificate in "a.pem" would lose that certificate
        // path.
        const QSignalBlocker quiet(token_);
        token_->setChecked(true);
    }
    if (settings_.certificateFile == kTokenPath) {
        certificate_->setEnabled(false);
        certificateBrowse_->setEnabled(false);
    }
    return Dialog::OnInitDialog();
}

void DlgMessageProKeySetup::OnToken(bool on)
{
    if (on) {
        key_->setText(Q(kTokenPath));
        certificate_->setText(Q(kTokenPath));
    }
    // The casts give the braced list one element type, which could not be deduced from the
    // differing pointer types.
    for (QWidget* w : {static_cast<QWidget*>(key_), static_cast<QWidget*>(certificate_),
                       static_cast<QWidget*>(keyBrowse_), static_cast<QWidget*>(certificateBrowse_)})
        w->setEnabled(!on);
}

void DlgMessageProKeySetup::OnOK()
{
    settings_.keyContainer = Text(key_);
    settings_.certificateFile = Text(certificate_);
    // When Setup fails, its error text is shown and the dialog stays open for another try.
    if (!services_.signer.Setup(settings_.keyContainer, settings_.certificateFile)) {
        services_.boxes.Show(services_.signer.GetLastErrorText(), {}, ui::MbIcon::Error);
        return;
    }
    EndDialog(ui::IDOK);
}

void DlgMessageProKeySetup::OnCancel()
{
    // Any answer but Yes goes back to the open dialog and leaves signingOn as it was.
    if (services_.boxes.Show(W("Подпись заявок с помощью Message-PRO будет отключена. Вы уверены?"), {},
                             ui::MbIcon::Warning, ui::MbButtons::YesNo) != ui::IDYES)
        return;
    settings_.signingOn = false;
    EndDialog(ui::IDCANCEL);
}

}  // namespace kestra::shell

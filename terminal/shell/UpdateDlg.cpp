#include "terminal/shell/UpdateDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <string_view>

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/Services.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/UpdateCheck.h"
#include "terminal/core/UrlLaunch.h"
#include "terminal/shell/DisplayControls.h"

namespace kestra::shell {
namespace {

using kestra::ui::Q;

// The widest a text the server sends may make the dialog, in characters.
constexpr int kWidestTextChars = 60;

}  // namespace

CUpdateDialog::CUpdateDialog(ui::MessageBoxService& boxes, ui::ShellService* shell, QWidget* parent)
    : Dialog(IDD_UPDATE, parent), boxes_(boxes)
{
    setWindowTitle(Q(update_text::DialogTitle()));
    auto* grid = new QGridLayout(this);
    auto* newVersion = new QLabel(Q(update_text::NewVersionLine()), this);
    ui::SetControlId(newVersion, IDC_UPDATE_NEW_VERSION);
    newVersion->setWordWrap(true);
    grid->addWidget(newVersion, 0, 0, 1, 2);
    grid->addWidget(new QLabel(Q(update_text::VersionLabel()), this), 1, 0);
    auto* version = new QLabel(Q(update_text::VersionPlaceholder()), this);
    ui::SetControlId(version, IDC_UPDATE_VERSION);
    grid->addWidget(version, 1, 1);
    auto* addressLine = new QLabel(Q(update_text::AddressLine()), this);
    ui::SetControlId(addressLine, IDC_UPDATE_ADDRESS_LINE);
    grid->addWidget(addressLine, 2, 0, 1, 2);
    link_ = new CHyperLink(this, shell);
    ui::SetControlId(link_, IDC_UPDATE_LINK);
    grid->addWidget(link_, 3, 0, 1, 2);
    auto* remind = new QCheckBox(Q(update_text::RemindCheckBox()), this);
    ui::SetControlId(remind, IDC_UPDATE_REMIND);
    grid->addWidget(remind, 4, 0, 1, 2);
    auto* row = new QHBoxLayout;
    auto* download = new QPushButton(Q(update_text::DownloadButton()), this);
    download->setDefault(true);
    ui::SetControlId(download, ui::IDOK);
    auto* cancel = new QPushButton(Q(update_text::CancelButton()), this);
    ui::SetControlId(cancel, ui::IDCANCEL);
    row->addStretch();
    row->addWidget(download);
    row->addWidget(cancel);
    grid->addLayout(row, 5, 0, 1, 2);
    connect(download, &QPushButton::clicked, this, [this] { OnOK(); });
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

bool CUpdateDialog::OnInitDialog()
{
    // The server's address and version may be of any length: the dialog
    // keeps its buttons on the screen, and what does not fit is elided, to
    // be read in the tip as far as the screen shows it.
    const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
    int widest = fontMetrics().averageCharWidth() * kWidestTextChars;
    if (!screen.isEmpty()) widest = std::min(widest, screen.width() / 2);
    const auto tip = [this](std::string_view text) { return Q(ui::ShownOnScreen(text, *this)); };
    // The address comes from the server: it is shown as sent, as far as the
    // link shows it, but only a web address is ever opened.
    link_->setText(Q(ui::ShownCellText(m_address, widest)));
    link_->SetAddress(IsBrowsableUrl(m_address) ? m_address : std::string());
    const bool done = Dialog::OnInitDialog();
    link_->setMaximumWidth(widest);
    link_->setToolTip(tip(m_address));
    if (auto* version = Control<QLabel>(IDC_UPDATE_VERSION)) {
        version->setMaximumWidth(widest);
        // Elided in the middle from its two ends only, each no longer than
        // the label has pixels and one: no more of it is measured.
        const std::string_view whole = m_version;
        const std::size_t keep = static_cast<std::size_t>(ui::ShownCharacters(widest));
        const QString ends =
            whole.size() > 2 * keep ? Q(whole.substr(0, keep)) + Q(whole.substr(whole.size() - keep)) : Q(whole);
        version->setText(version->fontMetrics().elidedText(ends, Qt::ElideMiddle, widest));
        version->setToolTip(tip(whole));
    }
    return done;
}

void CUpdateDialog::DoDataExchange(ui::DataExchange& dx)
{
    // The label gets no more of the server's version than a cell keeps; it
    // is elided to what it shows once the dialog is set up.
    if (!dx.Saving()) {
        std::string shown(ui::ShownCellText(m_version));
        dx.Text(IDC_UPDATE_VERSION, shown);
    }
    dx.Check(IDC_UPDATE_REMIND, m_remind);
}

void CUpdateDialog::OnCancel()
{
    const bool mayEnd = UpdateDialogMayCancel(m_mandatory, [this] {
        return boxes_.Show(update_text::MandatoryCancelQuestion(), update_text::WarningCaption(), ui::MbIcon::Warning,
                           ui::MbButtons::YesNo) == ui::IDYES;
    });
    if (!mayEnd) return;
    UpdateData(true);
    EndDialog(ui::IDCANCEL);
}

}  // namespace kestra::shell

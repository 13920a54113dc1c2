/*
 * Shows which certificate is chosen for signing and lets the user change it. CDlgSelectCert
 * displays the description of the caller's CertificateChoice and, in OnChange, passes it with the
 * store and the picker to ChooseCertificate. DialogCertificatePicker is a picker that runs a modal
 * PickerDialog over the candidates and returns the position of the chosen one. The store, picker
 * and choice are held by reference and must outlive the dialog.
 */
#include "terminal/shell/SelectCertDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ModalRunner.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"

namespace kestra::shell {
namespace {

using kestra::ui::Q;

// The candidates as lines of a list: subject, issuer and validity.
class PickerDialog final : public ui::Dialog {
public:
    PickerDialog(const std::vector<StoredCertificate>& candidates, const std::string& title, QWidget* parent)
        : Dialog(parent)
    {
        setWindowTitle(Q(title));
        auto* layout = new QVBoxLayout(this);
        list_ = new QListWidget(this);
        ui::KeepNoRowOnFocus(*list_);
        // Lines are added in the candidates' order and the list is not sorted, so a row number is
        // also an index into the vector. Pick relies on this.
        for (const StoredCertificate& c : candidates) {
            // Each candidate is wrapped as a choice so that it gets the same description as in the
            // main dialog.
            CertificateChoice one{true, c};
            QStringList lines;
            for (const std::string& line : DescribeCertificateChoice(one))
                lines << Q(line);
            list_->addItem(lines.join("; "));
        }
        // With a first row selected, OK gives a candidate at once. An empty list keeps row -1,
        // which Pick turns into no choice.
        if (list_->count() > 0) list_->setCurrentRow(0);
        layout->addWidget(list_);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        ui::SetControlId(buttons->button(QDialogButtonBox::Ok), ui::IDOK);
        ui::SetControlId(buttons->button(QDialogButtonBox::Cancel), ui::IDCANCEL);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(buttons);
    }
    int Row() const { return list_->currentRow(); }

private:
    QListWidget* list_;
};

}  // namespace

std::optional<std::size_t> DialogCertificatePicker::Pick(const std::vector<StoredCertificate>& candidates,
                                                         const std::string& title)
{
    PickerDialog dialog(candidates, title, parent_);
    // Cancelling and pressing OK with no current row both come back as nullopt, so the cast below
    // never sees a negative row.
    if (dialog.DoModal() != ui::IDOK || dialog.Row() < 0) return std::nullopt;
    return static_cast<std::size_t>(dialog.Row());
}

void DialogCertificatePicker::ShowMessage(const std::string& text)
{
    // Where every box runs: over the trader's window when none is named.
    ui::ShowBox(parent_, text, ui::MbIcon::None);
}

CDlgSelectCert::CDlgSelectCert(const CertificateStore& store, CertificatePicker& picker, CertificateChoice& choice,
                               bool automatic, QWidget* parent)
    : Dialog(parent), store_(store), picker_(picker), choice_(choice), automatic_(automatic)
{
    setWindowTitle(Q(W("Выбор сертификата")));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    ui::KeepNoRowOnFocus(*list_);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // The description lines appear in text order, not in the order DescribeCertificateChoice
    // returns them.
    list_->setSortingEnabled(true);
    ui::SetControlId(list_, IDC_CERT_DESCRIPTION);
    layout->addWidget(list_);
    auto* row = new QHBoxLayout;
    change_ = new QPushButton(Q(W("изменить...")), this);
    ui::SetControlId(change_, IDC_CERT_CHANGE);
    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    ui::SetControlId(ok, ui::IDOK);
    row->addWidget(change_);
    row->addStretch();
    row->addWidget(ok);
    layout->addLayout(row);
    connect(change_, &QPushButton::clicked, this, [this] { OnChange(); });
    connect(ok, &QPushButton::clicked, this, [this] { OnOK(); });
}

bool CDlgSelectCert::OnInitDialog()
{
    FillList();
    // Delayed until events are processed again, so that initialisation finishes first: OnChange
    // opens further windows and then ends this dialog.
    if (automatic_) QTimer::singleShot(0, this, [this] { OnChange(); });
    return Dialog::OnInitDialog();
}

void CDlgSelectCert::OnChange()
{
    // The dialog is disabled while the choice runs, so neither button can be pressed a second time
    // in the meantime.
    change_->setEnabled(false);
    setEnabled(false);
    // The current time is taken anew at each change, not once when the dialog opens.
    ChooseCertificate(store_, picker_, std::time(nullptr), choice_);
    change_->setEnabled(true);
    setEnabled(true);
    FillList();
    // Ends with IDOK whether or not a certificate was picked, so the outcome has to be read from
    // the caller's choice, not from the dialog's result.
    if (automatic_) EndDialog(ui::IDOK);
}

void CDlgSelectCert::FillList()
{
    list_->clear();
    for (const std::string& line : DescribeCertificateChoice(choice_))
        list_->addItem(Q(line));
}

}  // namespace kestra::shell

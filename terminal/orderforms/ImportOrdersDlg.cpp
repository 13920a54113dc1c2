#include "terminal/orderforms/ImportOrdersDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/ui/Controls.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/presenters/OrderFileImport.h"

namespace kestra::orderforms {

using kestra::ui::Q;

namespace {

constexpr int kProgressSteps = 1000;

}  // namespace

CDlgImportOrdRes::CDlgImportOrdRes(std::string path, orders::OrderServices& services, orders::OrderSendServices& send,
                                   QWidget* parent)
    : Dialog(IDD_IMPORT_ORDERS, parent), path_(std::move(path)), services_(services), send_(send),
      slices_(new QTimer(this))
{
    setWindowTitle(QString::fromUtf8("Импорт заявок"));
    auto* layout = new QVBoxLayout(this);
    auto* result = new QLabel(QString::fromUtf8("..."), this);
    ui::SetControlId(result, IDC_IMPORT_RESULT);
    layout->addWidget(result);
    auto* progress = new QProgressBar(this);
    ui::SetControlId(progress, IDC_IMPORT_PROGRESS);
    progress->setRange(0, kProgressSteps);
    progress->setValue(0);
    layout->addWidget(progress);
    auto* label = new QLabel(QString::fromUtf8("Следующие заявки не были импортированы из-за ошибок:"), this);
    ui::SetControlId(label, IDC_IMPORT_REFUSED_LABEL);
    layout->addWidget(label);
    auto* list = new ui::ListView(this);
    ui::SetControlId(list, IDC_IMPORT_REFUSED);
    layout->addWidget(list);
    auto* ok = new QPushButton(QString::fromUtf8("OK"), this);
    ui::SetControlId(ok, ui::IDOK);
    ok->setDefault(true);
    ok->setEnabled(false);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    // Stops the import; Enter does not, only a click or Esc.
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"), this);
    ui::SetControlId(cancel, ui::IDCANCEL);
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // Each slice runs once the program has handled what came meanwhile.
    slices_->setInterval(0);
    connect(slices_, &QTimer::timeout, this, [this] { RunSlice(); });
}

CDlgImportOrdRes::~CDlgImportOrdRes() = default;

int CDlgImportOrdRes::Imported() const { return import_ ? import_->Imported() : 0; }

bool CDlgImportOrdRes::Importing() const { return import_ && !finished_; }

bool CDlgImportOrdRes::OnInitDialog()
{
    Dialog::OnInitDialog();
    import_ = std::make_unique<OrderFileImport>(platform::FilePath(path_), services_, send_);
    if (!import_->Opened()) {
        Finish();
        return true;
    }
    Control<ui::ListView>(IDC_IMPORT_REFUSED)->SetColumns({{W("Строка"), 55}, {W("Ошибка"), 200}, {W("Текст"), 360}});
    // The wait shows on the dialog only: the rest of the program answers.
    setCursor(Qt::BusyCursor);
    slices_->start();
    return true;
}

void CDlgImportOrdRes::RunSlice()
{
    if (finished_) return;
    import_->Step(OrderFileImport::Clock::now() + kSlice);
    // The slice's refused lines go into the list in one go.
    std::vector<ui::ListView::Row> refused;
    for (OrderFileImport::Refusal& refusal : import_->TakeRefusals())
        refused.push_back({{FormatStr("%d", refusal.line), std::move(refusal.error), std::move(refusal.text)}});
    Control<ui::ListView>(IDC_IMPORT_REFUSED)->AddRows(refused);
    Control<QProgressBar>(IDC_IMPORT_PROGRESS)->setValue(static_cast<int>(import_->Progress() * kProgressSteps));
    if (sliceDone_) sliceDone_();
    if (import_->Done()) {
        Finish();
    } else if (import_->Waiting()) {
        // Nothing to read until the file is still: the next look comes
        // after a pause, the program going on meanwhile.
        Control<QLabel>(IDC_IMPORT_RESULT)->setText(Q(import_->WaitText()));
        slices_->setInterval(static_cast<int>(kLookAgain.count()));
    }
}

void CDlgImportOrdRes::Finish()
{
    if (finished_) return;
    finished_ = true;
    slices_->stop();
    unsetCursor();
    Control<QLabel>(IDC_IMPORT_RESULT)->setText(Q(import_->ResultText()));
    Control<QProgressBar>(IDC_IMPORT_PROGRESS)->hide();
    Control<QPushButton>(ui::IDCANCEL)->hide();
    auto* ok = Control<QPushButton>(ui::IDOK);
    ok->setEnabled(true);
    ok->setFocus();
    auto* list = Control<ui::ListView>(IDC_IMPORT_REFUSED);
    if (!import_->Opened()) {
        // No line was read: there is no table of lines to show.
        list->hide();
        Control<QLabel>(IDC_IMPORT_REFUSED_LABEL)->hide();
        return;
    }
    if (list->RowCount() == 0) {
        list->setEnabled(false);
        Control<QLabel>(IDC_IMPORT_REFUSED_LABEL)->setEnabled(false);
    }
}

void CDlgImportOrdRes::OnOK()
{
    if (Importing()) return;
    Dialog::OnOK();
}

void CDlgImportOrdRes::OnCancel()
{
    if (!Importing()) {
        Dialog::OnCancel();
        return;
    }
    // What the slices read stays; the lines after them are not read.
    import_->Stop();
    RunSlice();
}

void CDlgImportOrdRes::done(int result)
{
    // A dialog ended while it reads (the program closing) reads no more.
    if (Importing()) {
        import_->Stop();
        RunSlice();
    }
    Dialog::done(result);
}

}  // namespace kestra::orderforms

/*
 * Fetches a web address into a file while a dialog shows how far it has come. OnInitDialog opens
 * the output and starts the request; after that the reply's signals drive the work: OnHeaders
 * takes the announced length, OnData appends blocks, and OnDone chooses between committing the
 * file and Fail. The counters total_ and length_ feed both the display and the final completeness
 * check.
 */
#include "terminal/shell/DownloadProgress.h"

#include "platform/Cp1251.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/Services.h"
#include "platform/ui/WinIds.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/DialogParts.h"
#include <QLabel>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace kestra {

int DownloadPercent(std::int64_t total, std::int64_t length, bool last)
{
    if (last) return 100;
    if (length <= 0) return 0;
    // Multiplying as double keeps a large byte count from overflowing. 2 of 3 bytes gives 66.67,
    // shown as 67; 995 of 1000 gives 99.5, shown as 100 before the end.
    const double percent = std::round(static_cast<double>(total) * 100.0 / static_cast<double>(length));
    return static_cast<int>(std::min(percent, 100.0));
}

std::string DownloadLabel(int percent) { return FormatStr(W("Загружено %d%%").c_str(), percent); }

}  // namespace kestra

using namespace kestra;

DlgDownloadProgress::DlgDownloadProgress(std::string address, std::string outputFile, QWidget* parent)
    : Dialog(kestra::IDD_DOWNLOAD_PROGRESS, parent), address_(std::move(address)), outputFile_(std::move(outputFile))
{
    setWindowTitle(ToQt(W("Идёт загрузка обновлений")));
    auto* box = new QVBoxLayout(this);
    bar_ = new QProgressBar(this);
    ui::SetControlId(bar_, IDC_DOWNLOAD_PROGRESS);
    // An empty range makes Qt draw a busy bar, which stays until OnHeaders learns a length.
    bar_->setRange(0, 0);
    label_ = new QLabel(ToQt(DownloadLabel(0)), this);
    ui::SetControlId(label_, IDC_DOWNLOAD_LABEL);
    auto* cancel = new QPushButton(ToQt(W("Отмена")), this);
    ui::SetControlId(cancel, ui::IDCANCEL);
    box->addWidget(bar_);
    box->addWidget(label_);
    box->addWidget(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
}

DlgDownloadProgress::~DlgDownloadProgress()
{
    if (reply_) {
        // Disconnecting comes first because abort() emits finished at once, which would call
        // OnDone on a dialog being destroyed.
        reply_->disconnect(this);
        reply_->abort();
    }
}

bool DlgDownloadProgress::OnInitDialog()
{
    file_ = std::make_unique<QSaveFile>(ui::QPath(outputFile_));
    // Only web addresses are fetched: a file or other scheme would read local data.
    if (!ui::IsWebAddress(address_) || !file_->open(QIODevice::WriteOnly)) {
        Fail();
        return true;
    }
    QNetworkRequest request(QUrl(QString::fromStdString(address_)));
    // A fresh copy every time, never one from a cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    request.setRawHeader("Pragma", "no-cache");
    reply_ = network_.get(request);
    connect(reply_, &QNetworkReply::metaDataChanged, this, &DlgDownloadProgress::OnHeaders);
    connect(reply_, &QNetworkReply::readyRead, this, &DlgDownloadProgress::OnData);
    connect(reply_, &QNetworkReply::finished, this, &DlgDownloadProgress::OnDone);
    OnProgress(0, false);
    return true;
}

void DlgDownloadProgress::OnHeaders()
{
    const QVariant length = reply_->header(QNetworkRequest::ContentLengthHeader);
    if (length.isValid()) {
        length_ = length.toLongLong();
        // The bar counts in int, so its range stops at INT32_MAX, and OnProgress clips the value
        // to match; the label works from the 64-bit counts.
        bar_->setRange(0, static_cast<int>(std::min<std::int64_t>(length_, INT32_MAX)));
        bar_->setValue(0);
    }
}

void DlgDownloadProgress::OnData()
{
    if (cancelled_ || !reply_) return;
    const QByteArray block = reply_->readAll();
    if (block.isEmpty()) return;
    // A short write counts as failed, and total_ grows only by blocks written whole.
    if (file_->write(block) != block.size()) {
        reply_->abort();  // the failure is taken up when the reply finishes
        return;
    }
    total_ += block.size();
    OnProgress(total_, false);
}

void DlgDownloadProgress::OnDone()
{
    if (cancelled_ || !reply_) return;
    // Takes whatever is still buffered, so that total_ is final before it is compared with
    // length_.
    OnData();
    const int status = reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A length_ still at -1 means none was announced; then the status and the absence of an error
    // decide alone.
    const bool whole = reply_->error() == QNetworkReply::NoError && status >= 200 && status < 300 &&
                       (length_ < 0 || total_ == length_);
    reply_->deleteLater();
    // A body cut short (fewer bytes than announced, a broken connection) is a failure.
    if (!whole || !file_->commit()) {
        Fail();
        return;
    }
    finished_ = true;
    OnProgress(total_, true);
}

void DlgDownloadProgress::OnProgress(std::int64_t total, bool last)
{
    if (length_ > 0) bar_->setValue(static_cast<int>(std::min<std::int64_t>(total, bar_->maximum())));
    label_->setText(ToQt(DownloadLabel(DownloadPercent(total, length_, last))));
    if (last) EndDialog(ui::IDOK);
}

void DlgDownloadProgress::Fail()
{
    // Drops the temporary file and leaves an existing target as it was.
    if (file_) file_->cancelWriting();
    finished_ = false;
    // The dialog may still be starting: end it once the event loop runs.
    QMetaObject::invokeMethod(
        this, [this] { EndDialog(ui::IDOK); }, Qt::QueuedConnection);
}

void DlgDownloadProgress::OnCancel()
{
    // Set before abort(), whose immediate finished signal would otherwise make OnDone treat the
    // cancel as a failure and end the dialog with IDOK.
    cancelled_ = true;
    if (reply_) {
        reply_->abort();
        reply_->deleteLater();
    }
    if (file_) file_->cancelWriting();
    EndDialog(ui::IDCANCEL);
}

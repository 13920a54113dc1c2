// The progress dialog of a file download over HTTP(S): the body is written
// to a temporary file beside the target and takes the target's name only
// when the whole body arrived. IDOK with Finished() is success; IDOK
// without it means the file or the address could not be used or the
// transfer broke off; IDCANCEL means the user cancelled.
#pragma once
#include "platform/ui/Dialog.h"
#include <QNetworkAccessManager>
#include <QPointer>
#include <QSaveFile>
#include <cstdint>
#include <memory>
#include <string>

class QNetworkReply;
class QProgressBar;
class QLabel;

namespace kestra {
inline constexpr int IDD_DOWNLOAD_PROGRESS = 391;
inline constexpr int IDC_DOWNLOAD_PROGRESS = 1547;
inline constexpr int IDC_DOWNLOAD_LABEL = 1548;

// The percentage shown: 100 at the end, else total of length, rounded and
// at most 100; 0 while the length is unknown.
int DownloadPercent(std::int64_t total, std::int64_t length, bool last);
// "Загружено %d%%".
std::string DownloadLabel(int percent);
}  // namespace kestra

class DlgDownloadProgress : public kestra::ui::Dialog {
    Q_OBJECT
public:
    // `address` must be an http or https address; `outputFile` a path, as
    // the program keeps its texts (Windows-1251).
    DlgDownloadProgress(std::string address, std::string outputFile, QWidget* parent = nullptr);
    ~DlgDownloadProgress() override;

    bool Finished() const { return finished_; }
    std::int64_t Total() const { return total_; }
    std::int64_t ContentLength() const { return length_; }

    bool OnInitDialog() override;
    void OnCancel() override;

private:
    void OnHeaders();
    void OnData();
    void OnDone();
    void OnProgress(std::int64_t total, bool last);
    void Fail();

    std::string address_;
    std::string outputFile_;
    QNetworkAccessManager network_;
    QPointer<QNetworkReply> reply_;
    std::unique_ptr<QSaveFile> file_;
    QProgressBar* bar_ = nullptr;
    QLabel* label_ = nullptr;
    std::int64_t length_ = -1;
    std::int64_t total_ = 0;
    bool finished_ = false;
    bool cancelled_ = false;
};

// The certificate choice of the second signing method (dialog 230 "Выбор
// сертификата"): the chosen certificate's description and "изменить...",
// which offers the certificates of the user's store valid now.
#pragma once
#include <functional>

#include "platform/ui/Dialog.h"
#include "terminal/core/SignerStore.h"

class QListWidget;
class QPushButton;

namespace kestra::shell {

inline constexpr int IDC_CERT_DESCRIPTION = 1167;
inline constexpr int IDC_CERT_CHANGE = 1018;

// The list the choice is made from, a dialog of its own ("Выбор сертификата").
class DialogCertificatePicker final : public CertificatePicker {
public:
    explicit DialogCertificatePicker(QWidget* parent = nullptr) : parent_(parent) {}
    std::optional<std::size_t> Pick(const std::vector<StoredCertificate>& candidates,
                                    const std::string& title) override;
    void ShowMessage(const std::string& text) override;

private:
    QWidget* parent_;
};

class CDlgSelectCert : public ui::Dialog {
    Q_OBJECT
public:
    // `automatic`: the choice starts as the dialog opens, and the dialog
    // closes when it is over.
    CDlgSelectCert(const CertificateStore& store, CertificatePicker& picker, CertificateChoice& choice,
                   bool automatic = true, QWidget* parent = nullptr);

    bool OnInitDialog() override;
    // There is no cancel: Escape and the close box do nothing.
    void OnCancel() override {}
    // The "изменить..." step.
    void OnChange();

private:
    void FillList();

    const CertificateStore& store_;
    CertificatePicker& picker_;
    CertificateChoice& choice_;
    bool automatic_;
    QListWidget* list_ = nullptr;
    QPushButton* change_ = nullptr;
};

}  // namespace kestra::shell

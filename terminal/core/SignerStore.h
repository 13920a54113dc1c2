// The second signing method's certificate store: a folder of the user's
// certificates (PEM, each with its key beside it or in the same file), the
// choice of the signing certificate, and signing with it.
#pragma once
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "terminal/core/KeyPassphrases.h"
#include "terminal/core/Signer.h"

namespace kestra {

struct StoredCertificate {
    std::filesystem::path certificateFile;
    // The key: a file of the same name with the extension ".key", or the
    // certificate file itself when the key is in it; empty when none.
    std::filesystem::path keyFile;
    std::string issuer;   // Windows-1251
    std::string subject;  // Windows-1251
    std::time_t validFrom = 0;
    std::time_t validTo = 0;
};

class CertificateStore {
public:
    explicit CertificateStore(std::filesystem::path folder);
    const std::filesystem::path& Folder() const { return folder_; }
    // Every readable certificate of the folder, by file name.
    std::vector<StoredCertificate> List() const;
    // Those valid at `now` (the key is not asked for).
    std::vector<StoredCertificate> FindValidAt(std::time_t now) const;

private:
    std::filesystem::path folder_;
};

// $XDG_CONFIG_HOME/kestra/certificates (~/.config/... when unset).
std::filesystem::path DefaultCertificateStoreFolder();

// The chosen signing certificate, kept by the settings store.
struct CertificateChoice {
    bool chosen = false;
    StoredCertificate certificate;
};

// What the certificate choice dialog asks of the window layer.
class CertificatePicker {
public:
    virtual ~CertificatePicker() = default;
    // Lets the user pick one of `candidates` under `title`; nullopt when
    // the user picked none.
    virtual std::optional<std::size_t> Pick(const std::vector<StoredCertificate>& candidates,
                                            const std::string& title) = 0;
    // A message box with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
};

// The dialog's "изменить..." step: offers the certificates valid at `now`;
// none valid shows "Действительных сертификатов не найдено." and keeps the
// previous choice, as does picking none. True when the choice changed.
bool ChooseCertificate(const CertificateStore& store, CertificatePicker& picker, std::time_t now,
                       CertificateChoice& choice);

// The dialog's list lines for a choice: "Сертификат не выбран." or the
// issuer, subject and validity lines (dates as DD.MM.YYYY, local).
std::vector<std::string> DescribeCertificateChoice(const CertificateChoice& choice);

// Signs with the chosen certificate, or, when none was chosen, with the
// first certificate of the store (by file name) valid at the time that has
// a key. The key is read again for each signing; a protected one opens with
// the passphrase of the login session (asked the first time).
class CertificateSigner {
public:
    virtual ~CertificateSigner() = default;
    // PKCS#7 SignedData (DER) over `data`; 0 or an error code of the table.
    virtual int Sign(std::string_view data, std::string& der) = 0;
};

class StoreCertificateSigner : public CertificateSigner {
public:
    using ChoiceSource = std::function<CertificateChoice()>;
    using Clock = std::function<std::time_t()>;
    // Without passphrases a protected key never opens.
    StoreCertificateSigner(CertificateStore store, ChoiceSource choice, KeyPassphrases* passphrases,
                           Clock clock = nullptr);
    int Sign(std::string_view data, std::string& der) override;

private:
    CertificateStore store_;
    ChoiceSource choice_;
    KeyPassphrases* passphrases_;
    Clock clock_;
};

// Loads the certificate and key of a store entry and checks the validity.
int LoadStoredIdentity(const StoredCertificate& entry, KeyPassphrases* passphrases, std::time_t now,
                       SigningIdentity& identity);

}  // namespace kestra

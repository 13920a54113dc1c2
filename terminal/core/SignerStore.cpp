/*
 * Turns a folder of certificate files into entries, lets the user choose one, and signs data with
 * the chosen entry or the first usable one. An entry holds file paths and display data, not key
 * material. Both the picker and Sign take their candidates from FindValidAt, which filters what
 * List reads from the folder anew on each call. LoadStoredIdentity opens the certificate and key
 * at signing time, so a file removed after the choice shows up there as an error code.
 */
#include "terminal/core/SignerStore.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include <openssl/err.h>
#include <openssl/x509.h>

#include "platform/Cp1251.h"
#include "terminal/core/SignerErrors.h"

namespace kestra {

namespace fs = std::filesystem;
namespace se = signer_error;

namespace {

// True when the file holds a private key block (the key then travels with
// the certificate).
bool HoldsKey(const fs::path& p)
{
    // Looks for the end of the PEM header line, so plain, "RSA" and "ENCRYPTED" blocks all match.
    // Nothing is decoded and no password is needed; an unreadable file counts as holding no key.
    const std::optional<std::string> bytes = ReadSmallFile(p);
    return bytes && bytes->find("PRIVATE KEY-----") != std::string::npos;
}

std::string DateText(std::time_t t)
{
    struct tm parts {};
    localtime_r(&t, &parts);
    char text[48];
    // tm_mon counts from 0 and tm_year from 1900: tm_mday 5, tm_mon 0, tm_year 130 gives
    // "05.01.2030".
    std::snprintf(text, sizeof text, "%02d.%02d.%04d", parts.tm_mday, parts.tm_mon + 1, parts.tm_year + 1900);
    return text;
}

}  // namespace

CertificateStore::CertificateStore(fs::path folder) : folder_(std::move(folder)) {}

std::vector<StoredCertificate> CertificateStore::List() const
{
    std::vector<StoredCertificate> result;
    std::error_code ec;
    // The error_code overload keeps a missing or inaccessible folder from throwing; it simply
    // yields an empty list.
    if (folder_.empty() || !fs::is_directory(folder_, ec)) return result;
    for (const fs::path& file : FilesByName(folder_, {".pem", ".crt", ".cer"})) {
        UniqueX509 certificate;
        // One unreadable file is skipped and does not spoil the rest of the list.
        if (LoadCertificate(file, certificate) != se::kOk) continue;
        StoredCertificate entry;
        entry.certificateFile = file;
        fs::path keyFile = file;
        keyFile.replace_extension(".key");
        // A key file beside the certificate wins over a key inside it: "trade.crt" is paired with
        // "trade.key" when that exists, and only otherwise searched itself. With neither, keyFile
        // stays empty and the entry is still listed.
        if (fs::is_regular_file(keyFile, ec))
            entry.keyFile = keyFile;
        else if (HoldsKey(file))
            entry.keyFile = file;
        entry.issuer = CertificateIssuer(certificate.get());
        entry.subject = CertificateSubject(certificate.get());
        entry.validFrom = CertificateNotBefore(certificate.get());
        entry.validTo = CertificateNotAfter(certificate.get());
        result.push_back(std::move(entry));
    }
    return result;
}

std::vector<StoredCertificate> CertificateStore::FindValidAt(std::time_t now) const
{
    std::vector<StoredCertificate> all = List();
    // Both ends are inclusive: with validTo 100, a certificate is kept at 100 and dropped at 101.
    std::erase_if(all, [now](const StoredCertificate& c) { return now < c.validFrom || now > c.validTo; });
    return all;
}

fs::path DefaultCertificateStoreFolder()
{
    // A variable set to an empty string counts as unset. With neither variable usable the result
    // is an empty path, which List treats as an empty store.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "kestra" / "certificates";
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home) / ".config" / "kestra" / "certificates";
    return {};
}

bool ChooseCertificate(const CertificateStore& store, CertificatePicker& picker, std::time_t now,
                       CertificateChoice& choice)
{
    const std::vector<StoredCertificate> candidates = store.FindValidAt(now);
    std::optional<std::size_t> picked;
    if (!candidates.empty()) picked = picker.Pick(candidates, W("Выбор сертификата"));
    // An index past the end is handled like an empty list, so the access below stays in range:
    // with 3 candidates, 3 is refused. A cancelled pick returns quietly further down.
    if (candidates.empty() || (picked && *picked >= candidates.size())) {
        picker.ShowMessage(W("Действительных сертификатов не найдено."));
        return false;
    }
    if (!picked) return false;
    choice.chosen = true;
    choice.certificate = candidates[*picked];
    return true;
}

std::vector<std::string> DescribeCertificateChoice(const CertificateChoice& choice)
{
    if (!choice.chosen) return {W("Сертификат не выбран.")};
    const StoredCertificate& c = choice.certificate;
    return {"Issuer: " + c.issuer, "Subject: " + c.subject,
            W("Действителен с ") + DateText(c.validFrom) + W(" по ") + DateText(c.validTo)};
}

int LoadStoredIdentity(const StoredCertificate& entry, KeyPassphrases* passphrases, std::time_t now,
                       SigningIdentity& identity)
{
    if (const int code = LoadCertificate(entry.certificateFile, identity.certificate); code != se::kOk) return code;
    if (entry.keyFile.empty()) return se::kKeyFileMissing;
    // Without passphrases the key is read with no prompt to ask for a password.
    const int keyCode = passphrases ? passphrases->LoadPrivateKey(entry.keyFile, identity.key)
                                    : LoadPrivateKey(entry.keyFile, nullptr, identity.key);
    if (keyCode != se::kOk) return keyCode;
    const bool matches = X509_check_private_key(identity.certificate.get(), identity.key.get()) == 1;
    // A mismatch leaves entries in OpenSSL's per-thread error queue; clearing them keeps a later
    // call from reporting them as its own.
    ERR_clear_error();
    if (!matches) return se::kKeyDoesNotMatch;
    return CheckValidity(identity.certificate.get(), now);
}

StoreCertificateSigner::StoreCertificateSigner(CertificateStore store, ChoiceSource choice, KeyPassphrases* passphrases,
                                               Clock clock)
    : store_(std::move(store)), choice_(std::move(choice)), passphrases_(passphrases), clock_(std::move(clock))
{
    // Sign calls the clock unconditionally, so an empty one is replaced here.
    if (!clock_) clock_ = [] { return std::time(nullptr); };
}

int StoreCertificateSigner::Sign(std::string_view data, std::string& der)
{
    der.clear();
    // Taken once, so the search and the validity check judge by the same moment.
    const std::time_t now = clock_();
    const CertificateChoice choice = choice_ ? choice_() : CertificateChoice{};
    std::optional<StoredCertificate> entry;
    if (choice.chosen) {
        // A chosen certificate is not filtered by date here. If it has expired, LoadStoredIdentity
        // returns the error and no other certificate is tried.
        entry = choice.certificate;
    } else {
        for (StoredCertificate& candidate : store_.FindValidAt(now))
            if (!candidate.keyFile.empty()) {
                entry = std::move(candidate);
                break;
            }
    }
    if (!entry) return se::kNoValidCertificate;
    SigningIdentity identity;
    if (const int code = LoadStoredIdentity(*entry, passphrases_, now, identity); code != se::kOk) return code;
    return SignPkcs7(identity, data, der);
}

}  // namespace kestra

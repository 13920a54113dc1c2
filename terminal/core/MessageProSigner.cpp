/*
 * Builds one signing identity from a key, its certificate and any authority certificates, then
 * signs data with it as PKCS#7. Setup drops the old identity, lets DoSetup load a new one into a
 * local, and publishes it as context_ only when every step succeeded. Sign uses context_ until
 * Close or the next Setup. The mutex covers the shared members but is released while DoSetup loads
 * files.
 */
#include "terminal/core/MessageProSigner.h"

#include <cstdlib>
#include <exception>

#include <openssl/err.h>
#include <openssl/x509.h>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/core/SignerErrors.h"

namespace kestra {

namespace fs = std::filesystem;
namespace se = signer_error;

namespace {

// An empty variable counts as unset. With neither one usable the result is empty, and the default
// environment then has two empty paths.
fs::path ConfigFolder()
{
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return fs::path(xdg) / "kestra";
    if (const char* home = std::getenv("HOME"); home && *home) return fs::path(home) / ".config" / "kestra";
    return {};
}

bool NamesToken(std::string_view path) { return cp1251::EqualNoCase(path, kTokenPath); }

}  // namespace

MessageProEnvironment DefaultMessageProEnvironment()
{
    const fs::path folder = ConfigFolder();
    if (folder.empty()) return {};
    MessageProEnvironment env{folder / "token.p12", folder / "ca"};
    std::error_code ec;
    // Clearing the path makes DoSetup skip the authorities instead of trying to load a folder that
    // is not there. The token file is not tested here, because only a token key needs it.
    if (!fs::exists(env.authorities, ec)) env.authorities.clear();
    return env;
}

std::optional<std::string> MessageProKeyName(std::string_view keyPath)
{
    // "etoken:\" gives "etoken:\0001", with the caller's letter case kept. DoSetup uses only
    // whether there is a name, to choose the token file.
    if (NamesToken(keyPath)) return std::string(keyPath) + "0001";
    return std::nullopt;
}

std::string MessageProCertificateName(std::string_view certificatePath)
{
    std::string name(certificatePath);
    if (NamesToken(certificatePath)) name += "ce01";
    return name;
}

CMessageProSigner::CMessageProSigner(MessageProEnvironment environment, Clock clock)
    : environment_(std::move(environment)), clock_(std::move(clock))
{
    // Calling an empty std::function throws, so a missing clock is replaced by the system time.
    if (!clock_) clock_ = [] { return std::time(nullptr); };
}

CMessageProSigner::~CMessageProSigner() = default;

void CMessageProSigner::SetPasswordPrompt(PasswordPrompt* prompt)
{
    std::lock_guard lock(mutex_);
    prompt_ = prompt;
}

void CMessageProSigner::SetKeyPassphrases(KeyPassphrases* passphrases)
{
    std::lock_guard lock(mutex_);
    passphrases_ = passphrases;
}

// Fills `out` only on success; otherwise returns the failing step's code with its text in `error`.
// It reads environment_ and clock_ without the lock because they are set in the constructor alone.
int CMessageProSigner::DoSetup(std::string_view keyPath, std::string_view certificatePath,
                               std::unique_ptr<SigningIdentity>& out, std::string& error)
{
    PasswordPrompt* prompt;
    KeyPassphrases* passphrases;
    {
        // The pointers are copied so that the lock is free while a dialog is open. Both objects
        // must therefore stay alive until the set-up returns.
        std::lock_guard lock(mutex_);
        prompt = prompt_;
        passphrases = passphrases_;
    }
    // Opening the library for the key path: only an absent path can fail here.
    if (keyPath.empty()) {
        error = GetMessageProErrorText(se::kKeyNotGiven);
        return se::kKeyNotGiven;
    }
    auto identity = std::make_unique<SigningIdentity>();

    // The private key; a token's key and certificate come from its file,
    // opened with the token's password; a key on disk with the passphrase
    // of its file.
    const std::optional<std::string> keyName = MessageProKeyName(keyPath);
    const fs::path keySource = keyName ? environment_.tokenFile : platform::FilePath(keyPath);
    UniqueX509 bundled;
    // A token goes to the password prompt even when session passphrases exist. A key on disk uses
    // the passphrases, or the prompt when none are registered.
    const int keyCode = keyName || !passphrases ? LoadPrivateKey(keySource, prompt, identity->key, &bundled)
                                                : passphrases->LoadPrivateKey(keySource, identity->key, &bundled);
    if (keyCode != se::kOk) {
        error = W("Загрузка ключа: ") + GetMessageProErrorText(keyCode);
        return keyCode;
    }

    // Certificate-authority certificates travel with every signature.
    if (!environment_.authorities.empty()) {
        if (const int code = LoadAuthorities(environment_.authorities, identity->extra); code != se::kOk) {
            error = W("Загрузка сертификатов удостоверяющего центра: ") + GetMessageProErrorText(code);
            return code;
        }
    }

    // The signer's certificate.
    const std::string certificateName = MessageProCertificateName(certificatePath);
    int code = se::kOk;
    // The two names differ only for the token, so this branch serves a token or an empty path. An
    // empty path with a key file that held a certificate takes that certificate; if the key
    // brought none, the error depends on whether a path was given.
    if (certificateName != certificatePath || certificatePath.empty()) {
        // The token's own certificate, or the one that came with the key.
        if (bundled)
            identity->certificate = std::move(bundled);
        else
            code = certificatePath.empty() ? se::kCertificateNotGiven : se::kCertificateRead;
    } else {
        code = LoadCertificate(platform::FilePath(certificatePath), identity->certificate);
    }
    // Runs only with a certificate loaded. A mismatched pair is refused here, before it could
    // produce signatures that do not verify.
    if (code == se::kOk && X509_check_private_key(identity->certificate.get(), identity->key.get()) != 1)
        code = se::kKeyDoesNotMatch;
    // OpenSSL keeps errors in a per-thread queue; entries left by the steps above could be
    // mistaken for those of a later call.
    ERR_clear_error();
    if (code == se::kOk) code = CheckValidity(identity->certificate.get(), clock_());
    if (code != se::kOk) {
        error = W("Регистрация сертификата: ") + GetMessageProErrorText(code);
        return code;
    }
    out = std::move(identity);
    return se::kOk;
}

bool CMessageProSigner::Setup(std::string_view keyPath, std::string_view certificatePath)
{
    {
        // From here until the new identity is stored, HasContext is false and Sign reports that
        // nothing is initialised.
        std::lock_guard lock(mutex_);
        lastError_.clear();
        context_.reset();
    }
    std::unique_ptr<SigningIdentity> identity;
    std::string error;
    int code;
    try {
        code = DoSetup(keyPath, certificatePath, identity, error);
    } catch (const std::exception&) {
        code = -1;
        error = W("Ошибка при инициализации Message-PRO");
    }
    std::lock_guard lock(mutex_);
    if (code != se::kOk) {
        lastError_ = error;
        return false;
    }
    context_ = std::move(identity);
    return true;
}

bool CMessageProSigner::Sign(std::string_view data, std::string& signedBytes)
{
    // Held for the whole signature, so that Setup or Close on another thread cannot free the
    // identity while it is in use.
    std::lock_guard lock(mutex_);
    lastError_.clear();
    signedBytes.clear();
    try {
        int code = se::kNotInitialised;
        if (context_) {
            // Checked again at each signature, since a certificate valid at set-up can expire
            // during a long session.
            code = CheckValidity(context_->certificate.get(), clock_());
            if (code == se::kOk) code = SignPkcs7(*context_, data, signedBytes);
        }
        if (code != se::kOk) {
            lastError_ = GetMessageProErrorText(code);
            // Drops partial output, so the caller finds an empty string after a failure.
            signedBytes.clear();
            return false;
        }
        return true;
    } catch (const std::exception&) {
        lastError_ = W("Ошибка при подписи данных");
        signedBytes.clear();
        return false;
    }
}

std::string CMessageProSigner::GetLastErrorText() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

bool CMessageProSigner::HasContext() const
{
    std::lock_guard lock(mutex_);
    return context_ != nullptr;
}

void CMessageProSigner::Close()
{
    std::lock_guard lock(mutex_);
    context_.reset();
}

}  // namespace kestra

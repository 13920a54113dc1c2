// The files order signing reads: a key file (PKCS#12, or PEM, possibly
// encrypted: the password asked for is given or refused by the input), a
// certificate file (PEM or DER) with the names and dates the certificate
// list shows, and a file of authority certificates. A key and certificate
// that belong together sign a transaction text when the first byte asks.
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include "terminal/core/Signer.h"

using namespace kestra;

namespace {

// Between the key's, the certificate's and the authorities' bytes.
constexpr std::string_view kFileEnd = "\xff\xfe"
                                      "FILE";

class Prompt : public PasswordPrompt {
public:
    explicit Prompt(bool answers) : answers_(answers) {}
    std::optional<std::string> AskTokenPassword() override
    {
        if (!answers_) return std::nullopt;
        return std::string("secret");
    }

private:
    bool answers_;
};

std::string NextFile(std::string_view& rest)
{
    const std::size_t end = rest.find(kFileEnd);
    std::string file(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + kFileEnd.size());
    return file;
}

}  // namespace

// The readers allocate many small pieces per file: without filling each new
// piece and with shorter allocation stacks a run goes several times faster,
// and every freed or overrun piece is still caught.
extern "C" const char* __asan_default_options() { return "max_malloc_fill_size=0:malloc_context_size=8"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) return 0;
    const std::uint8_t choice = data[0];
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string keyFile = NextFile(rest);
    const std::string certificateFile = NextFile(rest);
    const std::string authoritiesFile = NextFile(rest);

    SigningIdentity identity;
    Prompt prompt(choice & 1);
    UniqueX509 bundled;
    ReadPrivateKey(keyFile, (choice & 2) ? &prompt : nullptr, identity.key, &bundled);
    if (ReadCertificate(certificateFile, identity.certificate) == 0) {
        (void)CertificateIssuer(identity.certificate.get());
        (void)CertificateSubject(identity.certificate.get());
        (void)CertificateNotBefore(identity.certificate.get());
        (void)CertificateNotAfter(identity.certificate.get());
        (void)CheckValidity(identity.certificate.get(), static_cast<std::time_t>(1700000000));
    } else if (bundled) {
        identity.certificate = std::move(bundled);
    }
    identity.extra.reset(sk_X509_new_null());
    if (identity.extra) ReadAuthorities(authoritiesFile, identity.extra.get());
    // Signing costs far more than reading: only when the input asks.
    if ((choice & 4) && identity.key && identity.certificate &&
        X509_check_private_key(identity.certificate.get(), identity.key.get()) == 1 &&
        EVP_PKEY_get_bits(identity.key.get()) <= 2048) {
        std::string der;
        (void)SignPkcs7(identity, "TRANS_ID=1;ACTION=NEW_ORDER;", der);
    }
    ERR_clear_error();
    return 0;
}

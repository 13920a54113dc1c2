// Order-signing back end: a private key and its certificate read from files
// (PEM or PKCS#12), and the PKCS#7 SignedData (attached, signer certificate
// included) that both signing methods put behind their prefixes.
#pragma once
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/x509.h>

namespace kestra {

// Asks the user for the password of a protected key: the token dialog.
class PasswordPrompt {
public:
    virtual ~PasswordPrompt() = default;
    // The entered password; nullopt when the user cancelled.
    virtual std::optional<std::string> AskTokenPassword() = 0;
};

// Puts the password the prompt gives, with its terminating zero, into the
// buffer of `size` bytes and returns its length. -1 when the user cancelled,
// and also when the password does not fit: nothing is ever written past the
// buffer, and a cut password would only fail later as a wrong one.
int MessageProPasswordCallback(PasswordPrompt* prompt, char* buffer, int size);

struct EvpPkeyFree {
    void operator()(EVP_PKEY* p) const;
};
struct X509Free {
    void operator()(X509* p) const;
};
struct X509StackFree {
    void operator()(STACK_OF(X509) * p) const;
};
using UniqueKey = std::unique_ptr<EVP_PKEY, EvpPkeyFree>;
using UniqueX509 = std::unique_ptr<X509, X509Free>;
using UniqueX509Stack = std::unique_ptr<STACK_OF(X509), X509StackFree>;

// A key with its certificate and the extra certificates (authorities) that
// travel with each signature.
struct SigningIdentity {
    UniqueKey key;
    UniqueX509 certificate;
    UniqueX509Stack extra;
};

// The regular files of a folder whose extension (compared in lower case)
// is one of `extensions` (all files when empty), sorted by name.
std::vector<std::filesystem::path> FilesByName(const std::filesystem::path& folder,
                                               std::initializer_list<std::string_view> extensions = {});
// Whole small file (up to 1 MiB); nullopt when it cannot be read.
std::optional<std::string> ReadSmallFile(const std::filesystem::path& path);

// Result codes below are those of GetMessageProErrorText (0: success).

// Reads a private key: a PKCS#12 file, a PEM key file (possibly encrypted),
// or a key-carrier folder holding one such file (the first by name). When
// the file also carries a certificate it goes into *certificate.
int LoadPrivateKey(const std::filesystem::path& path, PasswordPrompt* prompt, UniqueKey& key,
                   UniqueX509* certificate = nullptr);
// Reads a certificate file, PEM or DER.
int LoadCertificate(const std::filesystem::path& path, UniqueX509& certificate);
// Reads certificate-authority certificates from a PEM file or a folder of them.
int LoadAuthorities(const std::filesystem::path& location, UniqueX509Stack& authorities);
// The same readers over a file's bytes: a key (PKCS#12, or PEM), a
// certificate (PEM or DER), and the PEM certificates of an authorities file,
// added to the stack.
int ReadPrivateKey(const std::string& bytes, PasswordPrompt* prompt, UniqueKey& key, UniqueX509* certificate = nullptr);
int ReadCertificate(const std::string& bytes, UniqueX509& certificate);
void ReadAuthorities(const std::string& bytes, STACK_OF(X509) * authorities);
// 0 when the certificate is valid at `now`; otherwise why not.
int CheckValidity(X509* certificate, std::time_t now);

// PKCS#7 SignedData in DER over `data` (attached, binary, the signer's
// certificate included).
int SignPkcs7(const SigningIdentity& identity, std::string_view data, std::string& der);

// Certificate times as calendar seconds (UTC).
std::time_t CertificateNotBefore(X509* certificate);
std::time_t CertificateNotAfter(X509* certificate);
// Issuer and subject as one-line texts, Windows-1251.
std::string CertificateIssuer(X509* certificate);
std::string CertificateSubject(X509* certificate);

}  // namespace kestra

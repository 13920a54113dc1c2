/*
 * Loads a private key, a certificate and authority certificates from disk and makes PKCS#7
 * signatures with them. The Load functions check paths and read files, then hand the bytes to the
 * Read functions, which tell PEM from binary by content. Passwords come from a PasswordPrompt, and
 * the result codes keep a cancelled prompt, a wrong password and a file that is no key apart,
 * since the folder search in LoadPrivateKey depends on the difference. OpenSSL objects are held by
 * owning pointers, and its error queue is cleared after many of the calls so that old entries are
 * not taken for a later failure.
 */
#include "terminal/core/Signer.h"

#include <algorithm>
#include <cstring>
#include <system_error>
#include <vector>

#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

#include "platform/Cp1251.h"
#include "terminal/core/SignerErrors.h"

namespace kestra {

namespace fs = std::filesystem;
namespace se = signer_error;

void EvpPkeyFree::operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
void X509Free::operator()(X509* p) const { X509_free(p); }
// Frees the certificates along with the stack, so a certificate pushed onto an owned stack must
// have no other owner.
void X509StackFree::operator()(STACK_OF(X509) * p) const { sk_X509_pop_free(p, X509_free); }

// Returns the password's length, or -1 when there is no prompt, the user cancels or the text does
// not fit. The closing NUL needs room as well: a buffer of 8 takes at most 7 characters.
int MessageProPasswordCallback(PasswordPrompt* prompt, char* buffer, int size)
{
    if (prompt == nullptr || buffer == nullptr || size <= 0) return -1;
    std::optional<std::string> password = prompt->AskTokenPassword();
    if (!password) return -1;
    int result = -1;
    if (password->size() < static_cast<std::size_t>(size)) {
        std::memcpy(buffer, password->c_str(), password->size() + 1);
        result = static_cast<int>(password->size());
    }
    // Wipes the plain text from the string before its memory is given back.
    OPENSSL_cleanse(password->data(), password->size());
    return result;
}

namespace {

struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using UniqueBio = std::unique_ptr<BIO, BioFree>;

// Reads a whole file; nullopt when it cannot be opened.
std::optional<std::string> ReadAll(const fs::path& path)
{
    UniqueBio bio(BIO_new_file(path.c_str(), "rb"));
    if (!bio) return std::nullopt;
    std::string bytes;
    char chunk[4096];
    int n;
    while ((n = BIO_read(bio.get(), chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(n));
    return bytes;
}

// The BIO reads the string's own memory without copying it, so the bytes must outlive it and stay
// unchanged.
UniqueBio MemoryBio(const std::string& bytes)
{
    return UniqueBio(BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())));
}

// The password hand-over for OpenSSL's PEM reader: it remembers whether the
// user cancelled, so that a cancel is not reported as a wrong password.
struct PemPasswordState {
    PasswordPrompt* prompt = nullptr;
    bool asked = false;
    bool cancelled = false;
};

int PemPassword(char* buffer, int size, int /*rwflag*/, void* user)
{
    auto* state = static_cast<PemPasswordState*>(user);
    // The reader tries its decoders in turn and asks each for the password:
    // a user who cancelled is not asked again for the same key.
    if (state->cancelled) return -1;
    // Lets ReadPrivateKey tell a failed decryption from data that held no key: only the former
    // gets as far as asking.
    state->asked = true;
    const int length = MessageProPasswordCallback(state->prompt, buffer, size);
    if (length < 0) state->cancelled = true;
    return length < 0 ? -1 : length;
}

// Searches the whole text because PEM files may carry readable lines before the first header.
bool LooksLikePem(const std::string& bytes) { return bytes.find("-----BEGIN ") != std::string::npos; }

// Sets the key only on success. The certificate is set only if the container has one, and the
// other certificates in it are freed.
int LoadPkcs12(const std::string& bytes, PasswordPrompt* prompt, UniqueKey& key, UniqueX509* certificate)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, static_cast<long>(bytes.size())),
                                                        &PKCS12_free);
    if (!p12) return se::kKeyRead;
    std::vector<char> password(1024, '\0');
    const char* pass = nullptr;
    // A container without a password may have been made with an empty string or with none at all,
    // and the two give different MACs. Both are tried before the user is asked.
    if (PKCS12_verify_mac(p12.get(), "", 0))
        pass = "";
    else if (PKCS12_verify_mac(p12.get(), nullptr, 0))
        pass = nullptr;
    else {
        const int length = MessageProPasswordCallback(prompt, password.data(), static_cast<int>(password.size()));
        if (length < 0) return se::kInterrupted;
        if (!PKCS12_verify_mac(p12.get(), password.data(), length)) {
            OPENSSL_cleanse(password.data(), password.size());
            return se::kWrongPassword;
        }
        pass = password.data();
    }
    EVP_PKEY* k = nullptr;
    X509* c = nullptr;
    STACK_OF(X509)* ca = nullptr;
    const int ok = PKCS12_parse(p12.get(), pass, &k, &c, &ca);
    // Wiped only after parsing, because pass may point into this buffer.
    OPENSSL_cleanse(password.data(), password.size());
    // The holders take over before the result is checked, so nothing leaks on the failure return.
    UniqueKey keyHolder(k);
    UniqueX509 certHolder(c);
    UniqueX509Stack caHolder(ca);
    if (!ok || !keyHolder) return se::kKeyRead;
    key = std::move(keyHolder);
    if (certificate && certHolder) *certificate = std::move(certHolder);
    return se::kOk;
}

int LoadKeyFile(const fs::path& path, PasswordPrompt* prompt, UniqueKey& key, UniqueX509* certificate)
{
    const std::optional<std::string> bytes = ReadAll(path);
    if (!bytes) return se::kKeyRead;
    return ReadPrivateKey(*bytes, prompt, key, certificate);
}

}  // namespace

// Replaces whatever the key held when the data is PEM, even on failure. A null certificate pointer
// means the caller does not want the one stored beside the key.
int ReadPrivateKey(const std::string& bytes, PasswordPrompt* prompt, UniqueKey& key, UniqueX509* certificate)
{
    if (!LooksLikePem(bytes)) return LoadPkcs12(bytes, prompt, key, certificate);
    PemPasswordState state{prompt};
    {
        UniqueBio bio = MemoryBio(bytes);
        key.reset(PEM_read_bio_PrivateKey(bio.get(), nullptr, &PemPassword, &state));
    }
    ERR_clear_error();
    if (!key) {
        if (state.cancelled) return se::kInterrupted;
        return state.asked ? se::kWrongPassword : se::kKeyRead;
    }
    if (certificate) {
        // Reading the key has moved the first BIO forward, and the certificate may stand before
        // the key, so the search starts again from the top. Finding none is no error and leaves
        // the pointer null.
        UniqueBio bio = MemoryBio(bytes);
        certificate->reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
        ERR_clear_error();
    }
    return se::kOk;
}

int ReadCertificate(const std::string& bytes, UniqueX509& certificate)
{
    UniqueBio bio = MemoryBio(bytes);
    if (LooksLikePem(bytes))
        certificate.reset(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
    else
        certificate.reset(d2i_X509_bio(bio.get(), nullptr));
    ERR_clear_error();
    return certificate ? se::kOk : se::kCertificateRead;
}

// Appends each PEM certificate until a read fails, which is also how the end of the data shows
// itself; the error this leaves behind is cleared.
void ReadAuthorities(const std::string& bytes, STACK_OF(X509) * authorities)
{
    UniqueBio bio = MemoryBio(bytes);
    while (X509* c = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr))
        if (!sk_X509_push(authorities, c)) X509_free(c);
    ERR_clear_error();
}

// With no extensions given, every regular file matches. Extensions are lower-cased first, so
// ".PEM" is found by ".pem". A folder that cannot be opened gives an empty list.
std::vector<fs::path> FilesByName(const fs::path& folder, std::initializer_list<std::string_view> extensions)
{
    std::vector<fs::path> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        const std::string ext = cp1251::Lower(entry.path().extension().string());
        if (extensions.size() == 0 || std::find(extensions.begin(), extensions.end(), ext) != extensions.end())
            files.push_back(entry.path());
    }
    // Directory order is unspecified; sorting makes the choice of key in LoadPrivateKey
    // repeatable.
    std::sort(files.begin(), files.end());
    return files;
}

std::optional<std::string> ReadSmallFile(const fs::path& path)
{
    std::error_code ec;
    const auto size = fs::file_size(path, ec);
    // A file of exactly 1048576 bytes is still read.
    if (ec || size > 1024 * 1024) return std::nullopt;
    return ReadAll(path);
}

// In a folder, the first file by name that yields a key wins. With a.pem holding just a
// certificate and b.key a key, a.pem gives kKeyRead and the search moves on to b.key. If no file
// holds a key, the result is kKeyFileMissing, not kKeyRead.
int LoadPrivateKey(const fs::path& path, PasswordPrompt* prompt, UniqueKey& key, UniqueX509* certificate)
{
    if (path.empty()) return se::kKeyNotGiven;
    std::error_code ec;
    if (fs::is_directory(path, ec)) {
        for (const fs::path& candidate : FilesByName(path, {".p12", ".pfx", ".key", ".pem"})) {
            const int code = LoadKeyFile(candidate, prompt, key, certificate);
            // A file that is not a key (a lone certificate) is skipped; a
            // cancelled or refused password ends the search.
            if (code != se::kKeyRead) return code;
        }
        return se::kKeyFileMissing;
    }
    if (!fs::exists(path, ec)) return se::kKeyFileMissing;
    return LoadKeyFile(path, prompt, key, certificate);
}

int LoadCertificate(const fs::path& path, UniqueX509& certificate)
{
    if (path.empty()) return se::kCertificateNotGiven;
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return se::kCertificateFileMissing;
    const std::optional<std::string> bytes = ReadAll(path);
    if (!bytes) return se::kCertificateRead;
    return ReadCertificate(*bytes, certificate);
}

// The old authorities are dropped first, even if loading then fails. One file that cannot be
// opened fails the whole load, while a file without PEM certificates just adds nothing, as long as
// one certificate is found overall.
int LoadAuthorities(const fs::path& location, UniqueX509Stack& authorities)
{
    authorities.reset(sk_X509_new_null());
    if (!authorities) return se::kNoMemory;
    std::error_code ec;
    std::vector<fs::path> files;
    if (fs::is_directory(location, ec)) {
        files = FilesByName(location);
    } else if (fs::is_regular_file(location, ec)) {
        files.push_back(location);
    } else {
        return se::kCaFileMissing;
    }
    for (const fs::path& file : files) {
        const std::optional<std::string> bytes = ReadAll(file);
        if (!bytes) return se::kCaRead;
        ReadAuthorities(*bytes, authorities.get());
    }
    return sk_X509_num(authorities.get()) > 0 ? se::kOk : se::kCaRead;
}

// The start of the period counts as valid and its end as expired, because X509_cmp_time reports
// equal times as earlier. For a period from 100 to 200, a time of 100 or 199 passes and 200 is
// expired.
int CheckValidity(X509* certificate, std::time_t now)
{
    if (X509_cmp_time(X509_get0_notBefore(certificate), &now) > 0) return se::kCertificateNotYetValid;
    if (X509_cmp_time(X509_get0_notAfter(certificate), &now) < 0) return se::kCertificateExpired;
    return se::kOk;
}

// The output is emptied first, so a failure never leaves an earlier signature in it.
int SignPkcs7(const SigningIdentity& identity, std::string_view data, std::string& der)
{
    der.clear();
    if (!identity.key || !identity.certificate) return se::kNotInitialised;
    UniqueBio in(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())));
    if (!in) return se::kNoMemory;
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> p7(
        PKCS7_sign(identity.certificate.get(), identity.key.get(), identity.extra.get(), in.get(), PKCS7_BINARY),
        &PKCS7_free);
    if (!p7) {
        ERR_clear_error();
        return se::kSigning;
    }
    unsigned char* out = nullptr;
    // With a null pointer passed in, OpenSSL allocates the buffer, which is why it is released
    // with OPENSSL_free below.
    const int length = i2d_PKCS7(p7.get(), &out);
    if (length <= 0) {
        ERR_clear_error();
        return se::kSigning;
    }
    der.assign(reinterpret_cast<const char*>(out), static_cast<std::size_t>(length));
    OPENSSL_free(out);
    return se::kOk;
}

namespace {

// Gives 0 for a missing or unreadable time. Certificate times are in UTC, hence timegm; mktime
// would shift them by the local zone.
std::time_t ToTimeT(const ASN1_TIME* t)
{
    struct tm parts {};
    if (t == nullptr || !ASN1_TIME_to_tm(t, &parts)) return 0;
    return timegm(&parts);
}

std::string NameText(const X509_NAME* name)
{
    UniqueBio bio(BIO_new(BIO_s_mem()));
    // The separator is a number within the flags, not a set of bits, so the old one is masked out
    // first: 1 for the RFC 2253 style combined with 2 for comma and space would give 3, a
    // semicolon. Dropping ESC_MSB keeps non-ASCII letters as UTF-8 instead of escapes, ready for
    // the conversion below.
    const unsigned long flags =
        (XN_FLAG_RFC2253 & ~XN_FLAG_SEP_MASK & ~static_cast<unsigned long>(ASN1_STRFLGS_ESC_MSB)) |
        XN_FLAG_SEP_CPLUS_SPC;
    X509_NAME_print_ex(bio.get(), name, 0, flags);
    char* data = nullptr;
    // The data still belongs to the BIO, so it is converted before the BIO goes out of scope.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return cp1251::FromUtf8(std::string_view(data, length > 0 ? static_cast<std::size_t>(length) : 0));
}

}  // namespace

std::time_t CertificateNotBefore(X509* certificate) { return ToTimeT(X509_get0_notBefore(certificate)); }
std::time_t CertificateNotAfter(X509* certificate) { return ToTimeT(X509_get0_notAfter(certificate)); }
std::string CertificateIssuer(X509* certificate) { return NameText(X509_get_issuer_name(certificate)); }
std::string CertificateSubject(X509* certificate) { return NameText(X509_get_subject_name(certificate)); }

}  // namespace kestra

/*
 * The helpers here make the keys, certificates and files the signing tests need, and read back
 * what was signed, all with OpenSSL. MakeIdentity builds a key with a self-signed certificate; the
 * writers store these as PEM or PKCS#12; the readers open a DER message to verify it or look for a
 * certificate. Smart pointers own the OpenSSL objects. A failed step in making or writing throws,
 * while the readers report failure by their result.
 */
#include "tests/terminal/core/TestCertificates.h"

#include <stdexcept>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>

namespace kestra::test {

namespace {
struct BioFree {
    void operator()(BIO* p) const { BIO_free(p); }
};
using UniqueBio = std::unique_ptr<BIO, BioFree>;

void Check(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(what);
}

// The file is opened in binary mode, as PKCS#12 is not text, and an existing one is overwritten.
// It is closed when the returned pointer goes, so each writer's file is complete once that writer
// returns.
UniqueBio FileBio(const std::filesystem::path& p)
{
    UniqueBio bio(BIO_new_file(p.c_str(), "wb"));
    Check(bio != nullptr, "open for writing");
    return bio;
}
}  // namespace

TestIdentity MakeIdentity(const std::string& commonName, long fromOffset, long toOffset)
{
    TestIdentity id;
    id.key.reset(EVP_EC_gen("P-256"));
    Check(id.key != nullptr, "key");
    id.certificate.reset(X509_new());
    X509* c = id.certificate.get();
    // Versions are numbered from zero, so 2 means X.509 version 3.
    X509_set_version(c, 2);
    // Every identity has the same serial number. PKCS#7 names a signer by issuer and serial, so
    // identities used together need different common names.
    ASN1_INTEGER_set(X509_get_serialNumber(c), 7);
    // Offsets are in seconds from now and may be negative: -86400 is one day ago.
    X509_gmtime_adj(X509_getm_notBefore(c), fromOffset);
    X509_gmtime_adj(X509_getm_notAfter(c), toOffset);
    // The name still belongs to the certificate, so the entries go straight into it and it must
    // not be freed here.
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "C", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("RU"), -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(commonName.c_str()),
                               -1, -1, 0);
    // The issuer is a copy of the subject, so it can be set only after both entries have been
    // added.
    X509_set_issuer_name(c, name);
    X509_set_pubkey(c, id.key.get());
    // Signing comes last because the signature covers every field set above. The call returns the
    // signature's length, hence the test for more than zero.
    Check(X509_sign(c, id.key.get(), EVP_sha256()) > 0, "sign certificate");
    return id;
}

void WriteKeyPem(const std::filesystem::path& p, EVP_PKEY* key, const std::string& password)
{
    UniqueBio bio = FileBio(p);
    // An empty password means no cipher, and the key is then written unencrypted.
    const EVP_CIPHER* cipher = password.empty() ? nullptr : EVP_aes_256_cbc();
    Check(PEM_write_bio_PrivateKey(bio.get(), key, cipher, reinterpret_cast<const unsigned char*>(password.data()),
                                   static_cast<int>(password.size()), nullptr, nullptr) == 1,
          "write key");
}

void WriteTraditionalKeyPem(const std::filesystem::path& p, EVP_PKEY* key, const std::string& password)
{
    UniqueBio bio = FileBio(p);
    // This form keeps the encryption details in header lines of the PEM text, whereas the function
    // above writes PKCS#8.
    Check(PEM_write_bio_PrivateKey_traditional(bio.get(), key, EVP_aes_256_cbc(),
                                               reinterpret_cast<const unsigned char*>(password.data()),
                                               static_cast<int>(password.size()), nullptr, nullptr) == 1,
          "write traditional key");
}

void WriteCertificatePem(const std::filesystem::path& p, X509* certificate)
{
    UniqueBio bio = FileBio(p);
    Check(PEM_write_bio_X509(bio.get(), certificate) == 1, "write certificate");
}

void WritePkcs12(const std::filesystem::path& p, const TestIdentity& identity, const std::string& password)
{
    // "0001" is the friendly name stored with the key. The zeros leave the ciphers and iteration
    // counts to the library's defaults.
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(
        PKCS12_create(password.c_str(), "0001", identity.key.get(), identity.certificate.get(), nullptr, 0, 0, 0, 0, 0),
        &PKCS12_free);
    Check(p12 != nullptr, "pkcs12");
    UniqueBio bio = FileBio(p);
    Check(i2d_PKCS12_bio(bio.get(), p12.get()) == 1, "write pkcs12");
}

bool VerifySignedData(const std::string& der, X509* certificate, std::string& content)
{
    // d2i_PKCS7 moves the pointer it is given, so it gets one of its own.
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> p7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())),
                                                     &PKCS7_free);
    // A detached signature has no content to give back, so it counts as a failure and leaves
    // content untouched.
    if (!p7 || !PKCS7_type_is_signed(p7.get()) || PKCS7_is_detached(p7.get())) return false;
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(), &X509_STORE_free);
    // The certificate is self-signed, so putting it in the store makes it its own trusted root and
    // the chain ends there.
    X509_STORE_add_cert(store.get(), certificate);
    UniqueBio out(BIO_new(BIO_s_mem()));
    // No certificates are passed in: the signer's must come from the message.
    const bool ok = PKCS7_verify(p7.get(), nullptr, store.get(), nullptr, out.get(), PKCS7_BINARY) == 1;
    // A failed verification leaves entries in the thread's error queue, which a later OpenSSL call
    // could mistake for its own.
    ERR_clear_error();
    char* data = nullptr;
    const long length = BIO_get_mem_data(out.get(), &data);
    // The bytes belong to the BIO and are copied before it is freed. This happens even when
    // verification failed, so callers must look at the result before using content.
    content.assign(data, length > 0 ? static_cast<std::size_t>(length) : 0);
    return ok;
}

bool SignedDataCarriesCertificate(const std::string& der, X509* certificate)
{
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<PKCS7, decltype(&PKCS7_free)> p7(d2i_PKCS7(nullptr, &p, static_cast<long>(der.size())),
                                                     &PKCS7_free);
    if (!p7 || !PKCS7_type_is_signed(p7.get())) return false;
    // A message without certificates may have a null list here; its count is then -1 and the loop
    // does not run.
    STACK_OF(X509)* certs = p7->d.sign->cert;
    for (int i = 0; i < sk_X509_num(certs); ++i)
        if (X509_cmp(sk_X509_value(certs, i), certificate) == 0) return true;
    return false;
}

std::string DecodeBase64(const std::string& text)
{
    // Decoding gives three bytes for four characters, so the length of the text is more than
    // enough room.
    std::string out(text.size(), '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (n < 0) return {};
    // The decoder counts padding as zero bytes, so each '=' at the end takes one off: "Zg==" gives
    // 3, then 2, then 1.
    std::size_t length = static_cast<std::size_t>(n);
    if (!text.empty() && text.back() == '=') --length;
    if (text.size() > 1 && text[text.size() - 2] == '=') --length;
    out.resize(length);
    return out;
}

}  // namespace kestra::test

// Throwaway keys and self-signed certificates made at test time for the
// signing tests; nothing secret is kept in the tree.
#pragma once
#include <ctime>
#include <filesystem>
#include <string>

#include "terminal/core/Signer.h"

namespace kestra::test {

struct TestIdentity {
    UniqueKey key;
    UniqueX509 certificate;
};

// A fresh P-256 key and a certificate for it valid from now + fromOffset to
// now + toOffset seconds, subject CN=`commonName`.
TestIdentity MakeIdentity(const std::string& commonName, long fromOffset = -3600, long toOffset = 86400 * 30);

void WriteKeyPem(const std::filesystem::path& p, EVP_PKEY* key, const std::string& password = {});
// The key in its algorithm's own PEM form, encrypted with the password
// named in the block's headers (as `openssl rsa -aes256` or `openssl ec
// -aes256` writes it).
void WriteTraditionalKeyPem(const std::filesystem::path& p, EVP_PKEY* key, const std::string& password);
void WriteCertificatePem(const std::filesystem::path& p, X509* certificate);
void WritePkcs12(const std::filesystem::path& p, const TestIdentity& identity, const std::string& password);

// Verifies a DER SignedData against `certificate` as the only trusted one;
// returns the signed content, or nullopt-like "" with ok=false.
bool VerifySignedData(const std::string& der, X509* certificate, std::string& content);
// The certificate inside the SignedData whose subject matches the signer.
bool SignedDataCarriesCertificate(const std::string& der, X509* certificate);

std::string DecodeBase64(const std::string& text);

}  // namespace kestra::test

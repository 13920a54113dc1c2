// Error codes of the order-signing back end and their Russian texts: the
// only form in which a signing failure is ever shown to the user.
#pragma once
#include <string>

namespace kestra {

// Codes the signing back end reports (a subset of the table's codes).
namespace signer_error {
inline constexpr int kOk = 0;
inline constexpr int kBadParameter = 2;
inline constexpr int kCertificateNotYetValid = 9;
inline constexpr int kCertificateExpired = 10;
inline constexpr int kNoMemory = 17;
inline constexpr int kWrongPassword = 104;
inline constexpr int kKeyNotGiven = 106;
inline constexpr int kKeyRead = 107;
inline constexpr int kKeyDoesNotMatch = 109;
inline constexpr int kSigning = 116;
inline constexpr int kNotInitialised = 161;
inline constexpr int kCaRead = 164;
inline constexpr int kCertificateNotGiven = 165;
inline constexpr int kCertificateRead = 166;
inline constexpr int kCertificateFileMissing = 167;
inline constexpr int kKeyFileMissing = 168;
inline constexpr int kCryptoInit = 178;
inline constexpr int kInterrupted = 184;
inline constexpr int kCaFileMissing = 196;
inline constexpr int kNoValidCertificate = 209;
}  // namespace signer_error

// The Russian text of a signing error code; "Неизвестная ошибка" for a code
// the table does not hold. Windows-1251 bytes.
std::string GetMessageProErrorText(int code);

// How many codes the table holds.
int MessageProErrorCount();

}  // namespace kestra

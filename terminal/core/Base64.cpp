/*
 * Encodes bytes with the platform's encoder, passing the line length that breaks the text.
 */
#include "terminal/core/Base64.h"

namespace kestra {

namespace {

constexpr std::size_t kLineLength = 72;

}  // namespace

bool CBase64Coding::Encode(const void* data, std::size_t length, std::string& output)
{
    output = platform::EncodeBase64(data, length, kLineLength);
    return true;
}

}  // namespace kestra

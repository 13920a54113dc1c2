/*
 * Packs each three input bytes into four alphabet characters; the string overload allocates by
 * Base64Size, calls the raw overload on that buffer and cuts it to the count returned.
 */
#include "terminal/core/EncodeBase64.h"

namespace kestra {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

std::size_t EncodeBase64(const unsigned char* bytes, std::size_t length, char* output)
{
    char* out = output;
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const unsigned v = (unsigned{bytes[i]} << 16) | (unsigned{bytes[i + 1]} << 8) | bytes[i + 2];
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    // One or two bytes can remain: "M" becomes "TQ==" and "Ma" becomes "TWE=".
    const std::size_t rest = length - i;
    if (rest > 0) {
        unsigned v = unsigned{bytes[i]} << 16;
        if (rest == 2)
            v |= unsigned{bytes[i + 1]} << 8;
        *out++ = kAlphabet[(v >> 18) & 63];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    return static_cast<std::size_t>(out - output);
}

std::string EncodeBase64(std::string_view bytes)
{
    // For lengths divisible by three this is four characters too many (3 bytes reserve 8, use 4),
    // so the resize must drop the surplus zeros.
    std::string out(Base64Size(bytes.size()), '\0');
    out.resize(EncodeBase64(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), out.data()));
    return out;
}

}  // namespace kestra

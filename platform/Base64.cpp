/*
 * Packs every three input bytes into a 24-bit value and emits it as four 6-bit characters, through
 * one lambda that also breaks the lines.
 */
#include "platform/Base64.h"

#include <cstdint>

namespace kestra::platform {

std::string EncodeBase64(const void* data, std::size_t length, std::size_t lineLength)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const auto* p = static_cast<const std::uint8_t*>(data);
    // Rounds up to whole groups: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    const std::size_t encoded = (length + 2) / 3 * 4;
    std::string out;
    out.reserve(encoded + (lineLength ? encoded / lineLength * 2 : 0));
    std::size_t column = 0;
    const auto put = [&](char c) {
        out.push_back(c);
        // A last line that is exactly full gets its "\r\n" too.
        if (lineLength && ++column == lineLength) {
            out += "\r\n";
            column = 0;
        }
    };
    std::size_t i = 0;
    for (; i + 2 < length; i += 3) {
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    // One byte left gives two characters and "==", two give three and "=".
    if (i < length) {
        const bool two = i + 1 < length;
        const std::uint32_t v = (p[i] << 16) | (two ? p[i + 1] << 8 : 0);
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(two ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    return out;
}

}  // namespace kestra::platform

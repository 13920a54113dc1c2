#include "terminal/core/Base64.h"

#include <cstdint>

namespace kestra {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::size_t kLineLength = 72;

// Appends the encoding, breaking lines after every lineLength characters when
// lineLength is not 0.
void Encode(const std::uint8_t* p, std::size_t n, std::size_t lineLength, std::string& out)
{
    out.reserve(out.size() + Base64Size(n) + (lineLength ? Base64Size(n) / lineLength * 2 : 0));
    std::size_t column = 0;
    auto put = [&](char c) {
        out.push_back(c);
        if (lineLength && ++column == lineLength) {
            out += "\r\n";
            column = 0;
        }
    };
    std::size_t i = 0;
    for (; i + 2 < n; i += 3) {
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    if (i < n) {
        const bool two = i + 1 < n;
        const std::uint32_t v = (p[i] << 16) | (two ? p[i + 1] << 8 : 0);
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(two ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
}

}  // namespace

bool CBase64Coding::Encode(const void* data, std::size_t length, std::string& output)
{
    output.clear();
    kestra::Encode(static_cast<const std::uint8_t*>(data), length, kLineLength, output);
    return true;
}

std::string EncodeBase64(const void* data, std::size_t length)
{
    std::string out;
    Encode(static_cast<const std::uint8_t*>(data), length, 0, out);
    return out;
}

}  // namespace kestra

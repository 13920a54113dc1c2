// Base64 encoding: the line-broken form of the Base64 coder and the one-line
// form used inside protocol headers and signatures.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/Base64.h"

namespace kestra {

// Standard Base64 with "\r\n" after every 72 encoded characters.
class CBase64Coding {
public:
    virtual ~CBase64Coding() = default;
    // Replaces output with the encoding of the bytes. Always true.
    virtual bool Encode(const void* data, std::size_t length, std::string& output);
};

// Standard Base64 ("=" padding) on one line.
using platform::EncodeBase64;
// Room an encoding on one line needs, with a spare group: length / 3 * 4 + 4.
inline std::size_t Base64Size(std::size_t length) { return length / 3 * 4 + 4; }

}  // namespace kestra

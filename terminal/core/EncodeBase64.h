// Standard Base64 on one line (RFC 4648 alphabet, "=" padding, no line
// breaks): the form JSON documents and order signatures carry.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kestra {

// Size of an output buffer that always holds the encoding of `length` bytes.
constexpr std::size_t Base64Size(std::size_t length) { return length / 3 * 4 + 4; }

// Encodes `length` bytes into `output` (at least Base64Size(length) bytes);
// returns the number of characters written. No terminating zero is added.
std::size_t EncodeBase64(const unsigned char* bytes, std::size_t length, char* output);

std::string EncodeBase64(std::string_view bytes);

}  // namespace kestra

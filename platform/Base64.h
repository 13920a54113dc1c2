// Base64 with the standard alphabet and "=" padding, on one line or broken
// into lines, shared by the terminal and the downloader.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace kestra::platform {

// The encoding of the bytes; with a line length, "\r\n" follows every that
// many encoded characters.
std::string EncodeBase64(const void* data, std::size_t length, std::size_t lineLength = 0);
inline std::string EncodeBase64(std::string_view bytes) { return EncodeBase64(bytes.data(), bytes.size()); }

}  // namespace kestra::platform

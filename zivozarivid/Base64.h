// Base64 (standard alphabet, "=" filler, no line breaks) for the HTTP proxy's
// Basic credentials.
#pragma once
#include <string>
#include <string_view>

namespace kestra::zivo {

std::string Base64Encode(std::string_view bytes);

}  // namespace kestra::zivo

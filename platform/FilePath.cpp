/*
 * Converts path texts to file system paths and back, and checks single names.
 */
#include "platform/FilePath.h"

#include <algorithm>

#include "platform/Cp1251.h"

namespace kestra::platform {

std::filesystem::path FilePath(std::string_view text)
{
    std::string utf8 = cp1251::ToUtf8(text);
    // Done after the conversion: in UTF-8 the "\" byte is never part of a longer character.
    std::replace(utf8.begin(), utf8.end(), '\\', '/');
    return std::filesystem::path(std::move(utf8));
}

std::string PathText(const std::filesystem::path& path) { return cp1251::FromUtf8(path.native()); }

bool IsPlainName(std::string_view text)
{
    // The length 3 keeps the NUL in the set. "a..b" is refused too; an empty text passes.
    return text.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos &&
           text.find("..") == std::string_view::npos;
}

}  // namespace kestra::platform

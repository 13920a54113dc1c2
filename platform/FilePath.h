// Where a path crosses between the program's text and the file system. A
// path the program shows, takes from a field or a dialog, or keeps in a
// settings file is text like any other (Windows-1251); the file system names
// files in its own encoding (UTF-8 here). Every file the program opens or
// writes by such a text goes through FilePath, and every path of the file
// system it shows or stores goes through PathText, so a folder named
// "Документы" is the same folder on both sides.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>

namespace kestra::platform {

// The file system's path for a path text. "\" separators of a stored
// path become "/".
std::filesystem::path FilePath(std::string_view text);

// The text of a file system path. Characters that Windows-1251 cannot hold
// become "?".
std::string PathText(const std::filesystem::path& path);

// Whether a text may become one name inside a path without naming another
// folder: no "/", "\" or NUL, and no "..".
bool IsPlainName(std::string_view text);

}  // namespace kestra::platform

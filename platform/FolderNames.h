// Listing a folder where memory may run out. The standard library's folder
// iterator makes each entry's path in steps that may not throw, so memory
// it cannot get there ends the process; here the names are read with the
// system's own calls, and memory that cannot be had is std::bad_alloc,
// thrown to the caller like any other.
#pragma once
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace kestra::platform {

// The names of the folder's entries, without "." and "..", in the order the
// file system gives them. When the folder cannot be read, the names read
// before (none when it cannot be opened), with the reason in *ec. Throws
// std::bad_alloc when memory for the listing cannot be had.
std::vector<std::string> FolderNames(const std::filesystem::path& folder, std::error_code* ec = nullptr);

}  // namespace kestra::platform

// Making a folder with the folders above it that are missing, where the
// reason of a failure matters: the standard library's create_directories
// reports its last call's reason, so a folder above that the system had no
// memory to look at reads as one that is missing. Here the reason is that
// of the call that failed.
#pragma once
#include <filesystem>
#include <system_error>

namespace kestra::platform {

// Makes `folder` and every folder above it that is missing; true when it is
// a folder on return. False with the reason of the call that failed in
// `ec`: a name on the way that is no folder is std::errc::not_a_directory.
bool MakeFolders(const std::filesystem::path& folder, std::error_code& ec);

}  // namespace kestra::platform

// The temporary folder both programs share: $XDG_RUNTIME_DIR when set, else
// ${TMPDIR:-/tmp}/kestra-<uid>, created with mode 0700 and refused when
// another user owns it. The terminal writes the downloader's settings file
// there and the downloader reads it.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace kestra::platform {

// The folder, created when missing; nullopt (with a reason in *error) when it
// cannot be made or is not safely ours.
std::optional<std::filesystem::path> TempFolder(std::string* error = nullptr);

}  // namespace kestra::platform

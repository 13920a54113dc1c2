// The temporary folder both programs share: $XDG_RUNTIME_DIR when set, else
// ${TMPDIR:-/tmp}/kestra-<uid>, created with mode 0700 and refused when
// another user owns it. The terminal writes the downloader's settings file
// there and the downloader reads it.
#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

namespace kestra::platform {

// The folder, created when missing; nullopt (with a reason in *error) when it
// cannot be made or is not safely ours. *reason gets the system's reason when
// a call on the folder failed (cleared otherwise): a folder the system had no
// memory to look at is not a missing one.
std::optional<std::filesystem::path> TempFolder(std::string* error = nullptr, std::error_code* reason = nullptr);

// The same folder, made and checked the same way, its name written into
// `name` (zero-ended, at most `size` bytes with the zero) without taking
// any memory: for a program that must still say, in a file there, that it
// has none. False when the folder cannot be had or its name does not fit,
// with the system's reason in *reason when a call on the folder failed (0
// otherwise).
bool TempFolderName(char* name, std::size_t size, int* reason = nullptr);

}  // namespace kestra::platform

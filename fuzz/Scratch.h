// Where a fuzz target that reads files writes them: a folder of its own in
// memory when the system has one (a run writes files thousands of times a
// second), else in the temporary folder.
#pragma once
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace kestra::fuzz {

inline std::filesystem::path ScratchFolder(std::string_view name)
{
    std::error_code ec;
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm", ec)
                                           ? std::filesystem::path("/dev/shm")
                                           : std::filesystem::temp_directory_path();
    std::filesystem::path folder = base / ("kestra-fuzz-" + std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder, ec);
    return folder;
}

}  // namespace kestra::fuzz

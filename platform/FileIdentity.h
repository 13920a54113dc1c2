// What tells one state of a file on disk from another, for a reader or a
// writer that must notice another program writing the file meanwhile, or
// putting another file in its place.
#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

struct stat;

namespace kestra::platform {

// Any write of the file, or another file put in its place, changes it.
struct FileIdentity {
    std::uint64_t device = 0, inode = 0, size = 0;
    std::int64_t seconds = 0, nanoseconds = 0;
    bool known = true;  // false: the file is there but could not be looked at
    friend bool operator==(const FileIdentity& a, const FileIdentity& b)
    {
        return a.known && b.known && a.device == b.device && a.inode == b.inode && a.size == b.size &&
               a.seconds == b.seconds && a.nanoseconds == b.nanoseconds;
    }
};
// The identity of the file a stat() or fstat() looked at.
FileIdentity IdentityFromStat(const struct stat& st);
// The identity of the file open as `fd`; not known when it cannot be looked at.
FileIdentity IdentityOfOpen(int fd);
// nullopt: there is no such file.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& file);
// When the file was last written, by the system's clock.
std::chrono::system_clock::time_point LastWritten(const FileIdentity& id);

}  // namespace kestra::platform

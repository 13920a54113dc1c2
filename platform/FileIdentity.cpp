/*
 * Builds identities from stat results, by path or by descriptor, and turns the stored modification
 * time back into a clock time.
 */
#include "platform/FileIdentity.h"

#include <sys/stat.h>

#include <cerrno>

namespace kestra::platform {

FileIdentity IdentityFromStat(const struct stat& st)
{
    FileIdentity id;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    id.size = static_cast<std::uint64_t>(st.st_size);
    id.seconds = st.st_mtim.tv_sec;
    id.nanoseconds = st.st_mtim.tv_nsec;
    return id;
}

FileIdentity IdentityOfOpen(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) == 0) return IdentityFromStat(st);
    FileIdentity unknown;
    // An unknown identity equals nothing, not even another unknown one, so comparing with it reads
    // as a change.
    unknown.known = false;
    return unknown;
}

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) {
        // ENOTDIR means a name higher in the path is no folder, so the file cannot exist; other
        // failures leave that open.
        if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
        FileIdentity unknown;
        unknown.known = false;
        return unknown;
    }
    return IdentityFromStat(st);
}

std::chrono::system_clock::time_point LastWritten(const FileIdentity& id)
{
    const auto since = std::chrono::seconds(id.seconds) + std::chrono::nanoseconds(id.nanoseconds);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(since));
}

}  // namespace kestra::platform

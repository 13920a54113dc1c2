// Replacing a file safely: the new bytes go to a temporary file beside the
// target and are renamed over it once whole, so a crash of the program leaves
// either the old file or the new one, never half of one. To hold across a
// power loss too, the bytes must be on disk before the rename: by default
// they are flushed, renamed, then the folder is flushed (see Flush for the
// lighter way a caller writing many files into one folder may choose).
#pragma once
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace kestra::platform {

// Permission bits of new files (the process umask still applies).
inline constexpr unsigned kNormalFileMode = 0666;
// Files that hold a password: readable by their owner only.
inline constexpr unsigned kPrivateFileMode = 0600;

// What of a save is on disk when WriteFileAtomically returns.
enum class Flush {
    // The bytes are on disk before the rename; the rename itself becomes
    // durable when the caller flushes the folder (FlushFolder), once for all
    // the files it wrote there. A power loss leaves the old file or the new
    // one, whole, and never the target's name on a file without its bytes.
    Bytes,
    // The bytes before the rename, and the folder after it.
    All,
};

// Writes `bytes` as the new content of `target`. False (with the reason in
// *ec) when any step fails; the old file is then untouched and no temporary
// file is left behind. `flush` says what is on disk on return. The temporary
// file is named ".<target's name>.tmp-<process id>-<number>"; a process ended
// between its write and its rename leaves it behind (see
// RemoveLeftoverTemporaries).
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode = kNormalFileMode,
                         std::error_code* ec = nullptr, Flush flush = Flush::All);

// A new content for a file written piece by piece, for content too large to
// hold in memory, in three steps that may run on different threads: Write
// as the bytes come, Sync to put them on disk (the slow step: several files'
// syncs may run at once), Commit to rename the file over the target. Until
// Commit the file has no name where the file system can make such files, so
// a process ended before it leaves nothing behind; elsewhere it has the
// temporary name WriteFileAtomically gives. One thread at a time.
class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    // A file not committed is dropped.
    ~AtomicFileWriter();
    AtomicFileWriter(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter& operator=(AtomicFileWriter&& other) noexcept;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Starts the new content of `target` (dropping one started before);
    // false, with the reason in Error(), when the file cannot be made.
    bool Open(const std::filesystem::path& target, unsigned mode = kNormalFileMode);
    // Appends the bytes; false once any step has failed.
    bool Write(std::string_view bytes);
    // Starts writing the bytes out without waiting for them. Sync still
    // puts them on disk; started first for many files, their syncs then
    // find the bytes on their way, and the file system commits the files
    // together instead of one by one. Where it cannot be started, Sync
    // does it all.
    void StartWriteback();
    // Puts the bytes, and the size that reads them back, on disk.
    bool Sync();
    // Renames the file over the target; the rename lasts once the caller
    // flushes the folder (FlushFolder). On failure the old file stays and
    // nothing is left behind.
    bool Commit();
    // As Commit, for a target that must not be there yet: the file takes the
    // name only where there is none. When another file took it meanwhile,
    // that file stays as it is and Error() is std::errc::file_exists.
    bool CommitNew();
    // Drops the file; the target stays as it was.
    void Discard();

    bool IsOpen() const { return fd_ >= 0; }
    // The new file's descriptor while it is open (-1 otherwise), for what a
    // caller sets on it (its owner, its mode) or copies into it at its end.
    int Fd() const { return fd_; }
    // Why the last step failed; clear while none has.
    std::error_code Error() const { return error_; }
    const std::filesystem::path& Target() const { return target_; }

private:
    bool Fail();

    int fd_ = -1;
    bool named_ = false;  // the file has its temporary name (temp_)
    std::filesystem::path target_;
    std::filesystem::path temp_;
    unsigned mode_ = kNormalFileMode;
    std::error_code error_;
};

// One temporary file found by RemoveLeftoverTemporaries.
struct LeftoverTemporary {
    std::string name;  // its name in the folder
    bool removed = false;
};

// Makes the renames and removals made in `folder` durable; false when it
// cannot, with the reason in *ec.
bool FlushFolder(const std::filesystem::path& folder, std::error_code* ec = nullptr);

// Removes from `folder` the temporary files that WriteFileAtomically left
// there for targets whose names `isTarget` accepts. A file is taken only when
// its name is exactly one WriteFileAtomically makes, the process it names has
// ended on this machine, and it was last written more than `olderThan` ago:
// the folder may be shared with other machines, whose process numbers mean
// nothing here, so only a file's age tells that its writer is done with it.
// Returns them, each with whether it could be removed. Throws std::bad_alloc
// when memory for the folder's listing cannot be had.
std::vector<LeftoverTemporary> RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                                                         bool (*isTarget)(std::string_view name),
                                                         std::chrono::milliseconds olderThan);

// The whole content of a file; nullopt with the reason in *ec when it cannot
// be read (std::errc::no_such_file_or_directory when it does not exist). A
// name that is no plain file (a pipe, a device, a folder) is not read, never
// waited on: std::errc::invalid_argument.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::error_code* ec = nullptr);

}  // namespace kestra::platform

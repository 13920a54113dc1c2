// Replacing a file safely: the new bytes go to a temporary file beside the
// target and are renamed over it once whole, so a crash of the program leaves
// either the old file or the new one, never half of one. To hold across a
// power loss too, the bytes must be on disk before the rename: by default
// they are flushed, renamed, then the folder is flushed (see Flush for the
// lighter ways a caller writing many files may choose).
#pragma once
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

namespace kestra::platform {

// Permission bits of new files (the process umask still applies).
inline constexpr unsigned kNormalFileMode = 0666;
// Files that hold a password: readable by their owner only.
inline constexpr unsigned kPrivateFileMode = 0600;

// What of a save is on disk when WriteFileAtomically returns.
enum class Flush {
    // Nothing is waited for; a power loss soon after may leave an empty or
    // partly written file under the target's name. Only for a file that
    // replaces nothing, by a caller that hands it to a FileFlusher.
    None,
    // The bytes are on disk before the rename; the rename itself becomes
    // durable when the caller flushes the folder (FileFlusher::Finish). A
    // power loss leaves the old file or the new one, whole.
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

// One temporary file found by RemoveLeftoverTemporaries.
struct LeftoverTemporary {
    std::string name;  // its name in the folder
    bool removed = false;
};

// Removes from `folder` the temporary files that WriteFileAtomically left
// there for targets whose names `isTarget` accepts, written by a process that
// has ended (one still running may yet rename its file). Only regular files
// named exactly as WriteFileAtomically names them are taken; returns them,
// each with whether it could be removed.
std::vector<LeftoverTemporary> RemoveLeftoverTemporaries(const std::filesystem::path& folder,
                                                         bool (*isTarget)(std::string_view name));

// Puts files on disk on a thread of its own as they are handed over, so the
// writer goes on while the disk works; Finish waits for the rest and commits
// their names. Finish is called at the latest by the destructor; a file added
// after it is waited for at once, and its name committed by the next Finish.
class FileFlusher {
public:
    FileFlusher();
    ~FileFlusher();
    FileFlusher(const FileFlusher&) = delete;
    FileFlusher& operator=(const FileFlusher&) = delete;

    void Add(std::filesystem::path file);
    // Returns when every file added is on disk, and its name in its folder;
    // false when one of them could not be put there.
    bool Finish();

private:
    void Run();

    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<std::filesystem::path> queue_;
    std::vector<std::filesystem::path> folders_;
    bool finishing_ = false;
    bool ok_ = true;
    std::thread worker_;
};

// The whole content of a file; nullopt with the reason in *ec when it cannot
// be read (std::errc::no_such_file_or_directory when it does not exist).
std::optional<std::string> ReadWholeFile(const std::filesystem::path& file, std::error_code* ec = nullptr);

}  // namespace kestra::platform

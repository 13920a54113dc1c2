// Replacing a file safely: the new bytes go to a temporary file beside the
// target, are flushed to disk and renamed over it, so a crash leaves either
// the old file or the new one, never half of one.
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

// Writes `bytes` as the new content of `target`. False (with the reason in
// *ec) when any step fails; the old file is then untouched and no temporary
// file is left behind. Unless `flush` is false, the bytes and the rename are
// on disk before it returns; a caller writing many files may leave that out
// and hand them to a FileFlusher instead.
bool WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes, unsigned mode = kNormalFileMode,
                         std::error_code* ec = nullptr, bool flush = true);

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

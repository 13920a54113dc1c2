// Reading and replacing settings files while other programs may hold them:
// an advisory lock (shared to read, exclusive to replace) stands in for
// Windows share modes, and a busy file is tried again a few times.
#pragma once
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace kestra {

enum class FileAccessResult { Ok, Missing, Busy, Failed };

// One attempt at reading or replacing a settings file.
class ISettingsFileAccess {
public:
    virtual ~ISettingsFileAccess() = default;
    // The whole file, read under a shared lock.
    virtual FileAccessResult Read(const std::filesystem::path& file, std::string& bytes) = 0;
    // Replaces the file atomically while holding an exclusive lock on the old one.
    virtual FileAccessResult Write(const std::filesystem::path& file, std::string_view bytes, unsigned mode) = 0;
    virtual void Sleep(std::chrono::milliseconds pause) = 0;
};

// The real files, with flock; the pause between tries is injectable.
class LockedSettingsFiles final : public ISettingsFileAccess {
public:
    using Sleeper = std::function<void(std::chrono::milliseconds)>;
    explicit LockedSettingsFiles(Sleeper sleeper = {});
    FileAccessResult Read(const std::filesystem::path& file, std::string& bytes) override;
    FileAccessResult Write(const std::filesystem::path& file, std::string_view bytes, unsigned mode) override;
    void Sleep(std::chrono::milliseconds pause) override;

private:
    Sleeper sleeper_;
};

inline constexpr int kSettingsFileTries = 5;
inline constexpr std::chrono::milliseconds kSettingsFileRetryPause{200};

// Read or Write tried up to kSettingsFileTries times with the pause between
// tries; a missing file is not tried again.
FileAccessResult ReadSettingsFile(ISettingsFileAccess& access, const std::filesystem::path& file, std::string& bytes);
FileAccessResult WriteSettingsFile(ISettingsFileAccess& access, const std::filesystem::path& file,
                                   std::string_view bytes, unsigned mode);

}  // namespace kestra

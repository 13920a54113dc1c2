// The downloader's application object: reads the command line and the
// settings file the terminal leaves in the temporary folder, keeps the run
// log "ArchiveLoader.log" there, and runs one archive job.
#pragma once
#include "zivozarivid/CommandLine.h"
#include "zivozarivid/Time64.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace kestra::zivozarivid {

// Results of a job.
inline constexpr int kDownloadDone = 0;        // every day of the range the server listed is on disk
inline constexpr int kDownloadNoDays = 1;      // the server listed no day
inline constexpr int kDownloadIncomplete = 2;  // the day loop ran to its end, but days of the range are missing
// Every day was written, but the folder could not be flushed: its days may
// not be there after a power loss.
inline constexpr int kDownloadNotOnDisk = 3;
inline constexpr int kDownloadNotFormed = -1;  // the list request could not be formed
inline constexpr int kDownloadFailed = -2;     // the list request failed
inline constexpr int kDownloadNoFolder = -3;   // the output folder could not be created

// Exit codes of the program. The terminal asks again for a job that ended
// with kExitIncomplete; any other code ends the job.
inline constexpr int kExitComplete = 0;     // every day of the job is on disk, or the server has none
inline constexpr int kExitFailed = 1;       // the job cannot be done as asked (names, folder, an error)
inline constexpr int kExitRefused = 64;     // the command line was refused
inline constexpr int kExitIncomplete = 75;  // days are missing that asking again may bring

// The exit code of a run: nothing for a refused command line, else the job's result.
int ExitCodeOf(std::optional<int> result);

// The job as the command line gives it; the download step packs it into the
// archive list request.
struct TArchiveJob {
    std::string code;
    std::string board;
    std::uint8_t period = 159;
    Time64 from;
    Time64 to;
};

class TArchiveLoader {
public:
    // How a refused command line is shown: caption and text (Windows-1251).
    using MessageBoxFn = std::function<void(const std::string& caption, const std::string& text)>;
    // Stands in for Download (tests run the entry without an archive server).
    using DownloadFn = std::function<int(TArchiveLoader&)>;

    // Empty texts and zeros; opens the run log, emptied for this run.
    TArchiveLoader();
    // Logs the end and closes the run log.
    virtual ~TArchiveLoader();
    TArchiveLoader(const TArchiveLoader&) = delete;
    TArchiveLoader& operator=(const TArchiveLoader&) = delete;

    // 1 when the line was accepted and the request filled; 0 after a refusal
    // shown to the user (no settings file is written then).
    int ParseCommandLine(std::string_view line);
    // Fills Request and Reload; a missing "to" is one day before now. Returns 1.
    int SetRequest(const std::string& code, const std::string& board, int period, bool fromGiven, bool toGiven,
                   Time64 from, Time64 to, bool reload);
    // Creates the settings file with defaults when none exists; an existing one is never changed.
    void WriteDefaultSettings();
    // Fills the connection fields from the settings file; a missing file or key gives the default.
    void ReadSettings();
    // Logs the start, reads the settings and runs the download.
    int Run();
    // The download step: the day list, the output folder and the day files.
    int Download();
    // Appends an entry to the run log: a line break, the local date and time, ": ", the text.
    // Takes no memory of its own.
    void Log(std::string_view text);
    // Logs that the job was ended by memory it could not get; takes no memory.
    void LogNoMemory();

    // "<Caller>ArchiveLoader.ini" in the temporary folder: the exact name when
    // it exists, else a file whose name matches it without regard to letter
    // case, else the exact name. Empty when there is no temporary folder.
    std::filesystem::path SettingsFileName() const;

    void SetMessageBox(MessageBoxFn fn) { messageBox_ = std::move(fn); }
    void SetDownloadStep(DownloadFn fn) { downloadStep_ = std::move(fn); }

    bool Reload = false;
    std::string Caller;
    std::string Table;
    std::int32_t Hid = 0;
    std::string Ip;  // dotted IPv4 text or a host name
    std::int32_t Port = 0;
    bool UseProxy = false;
    std::string ProxyIP;  // dotted IPv4 text or a host name
    std::int32_t ProxyPort = 0;
    bool ProxyAuth = false;
    std::string ProxyLogin;
    std::string ProxyPassword;
    std::string ProxyType;  // "SOCKS5" or "HTTP", compared upper-cased
    std::string Directory;
    TArchiveJob Request;

private:
    int RandomPort();
    // Opens the run log, emptied, taking no memory.
    void OpenRunLog();

    int runLog_ = -1;  // the run log's descriptor; -1 when it could not be opened
    std::mt19937 random_;
    MessageBoxFn messageBox_;
    DownloadFn downloadStep_;
};

// The whole program: opens the run log, parses the line and runs the job.
// Nothing when the command line was refused, else the job's result; an
// exception becomes a run log line and the result -1, memory that could not
// be had anywhere the line "Загрузка прервана ошибкой: не хватило памяти".
// Never throws.
std::optional<int> RunArchiveLoader(std::string_view commandLine, TArchiveLoader::MessageBoxFn messageBox = {},
                                    TArchiveLoader::DownloadFn download = {}) noexcept;
// The same for the program's arguments (after its name), joined into the
// line once the run log is open.
std::optional<int> RunArchiveLoader(int argc, const char* const* argv) noexcept;

}  // namespace kestra::zivozarivid

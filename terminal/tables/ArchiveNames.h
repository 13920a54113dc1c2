// Names the terminal shares with the archive downloader: chart period codes and
// folder names, the day-file paths under the program folder, the downloader's
// argument vector and where its program is found.
#pragma once
#include "terminal/core/Time64.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestra {

inline constexpr int kArchivePeriodCount = 7;
// The caller name the downloader gets; it picks its settings file by it.
inline constexpr std::string_view kArchiveCaller = "Kestra";
// The program folder's sub-folder the downloader runs in; its own output
// folder of the same name sits inside.
inline constexpr std::string_view kArchiveFolder = "Archive";
// The downloader's file name.
inline constexpr std::string_view kArchiveProgramName = "zivozarivid";
// The downloader's exit code when every day of the job is on disk.
inline constexpr int kArchiveExitComplete = 0;
// The downloader's exit code when days of the job are missing that asking
// again may bring (its other codes end the job).
inline constexpr int kArchiveExitIncomplete = 75;
// How many times one job starts the downloader at most.
inline constexpr int kArchiveJobRuns = 3;

// "T", "1M", "5M", "15M", "30M", "1H", "1D" by the chart's period index 0-6.
std::optional<std::string_view> ArchivePeriodCode(int periodIndex);
// "Ticks", "1 minute", "5 minutes", "15 minutes", "30 minutes", "1 hour",
// "1 day" by the chart's period index 0-6.
std::optional<std::string_view> ArchivePeriodFolder(int periodIndex);

// False for a value that cannot be one folder name ("/", "\", NUL, "." or
// ".."), nor one word of the downloader's command line (blank, control byte or
// quote: the downloader joins its arguments and splits them again at those).
bool IsSafeArchiveName(std::string_view value);

// The folder of one security's day files at one period:
// <program folder>/Archive/Archive/<table>/<board>/<code>/<period folder>.
// Table, board and code are upper-cased as the downloader names its folders.
// Nothing when a value is refused or the period index is out of range.
std::optional<std::filesystem::path> ArchiveDayFolder(const std::filesystem::path& programFolder,
                                                      std::string_view table, std::string_view board,
                                                      std::string_view code, int periodIndex);
// "YYYYMMDD".
std::string ArchiveDayFileName(int year, int month, int day);
// The date a day file's name stands for (midnight of it), when the name is
// the one ArchiveDayFileName gives that date; nothing for any other name.
std::optional<CTime64> ArchiveDayOfFileName(std::string_view name);

// What one download job asks for.
struct ArchiveCommand {
    std::string code;
    std::string board;
    std::string table;
    int periodIndex = 0;
    CTime64 from;
    CTime64 to;
    bool reload = false;
};

// The downloader's argument vector: the program, "-code:", "-board:",
// "-table:", "-period:", "-to:", "-from:" (millisecond counts in decimal),
// "-caller:Kestra" and, for a reload, "-reload". Nothing when a value is
// refused or the period index is out of range.
std::optional<std::vector<std::string>> BuildArchiveCommand(const std::filesystem::path& program,
                                                            const ArchiveCommand& command);

// Where the downloader is: the first executable file of
// <program folder>/Archive/zivozarivid (the installed layout), the folder of
// the terminal's own executable, and ../zivozarivid/ from there (the build
// tree); the first of them when none exists. Always an absolute path.
std::filesystem::path FindArchiveProgram(const std::filesystem::path& programFolder,
                                         const std::filesystem::path& ownExecutable);
// The running program's own executable file (empty when unknown).
std::filesystem::path OwnExecutablePath();

}  // namespace kestra

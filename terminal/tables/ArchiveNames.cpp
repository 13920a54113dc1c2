/*
 * Turns a chart's table, board, code and period index into what the archive downloader and the
 * terminal must agree on: the day-file folder, the day-file names and the downloader's argument
 * list. One period table serves both the folder and the command, so a given index means the same
 * period in each. Names pass one shared check before they enter a path or an argument, and a
 * refusal comes back as an empty optional. The code that locates the downloader is separate and
 * depends on the file system.
 */
#include "terminal/tables/ArchiveNames.h"

#include <algorithm>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "terminal/core/StrUtils.h"

#include <array>
#include <unistd.h>

namespace kestra {
namespace {

struct PeriodName {
    std::string_view code;
    std::string_view folder;
};

// The position in this array is the chart's period index, so reordering rows changes both the code
// sent and the folder read: index 2 gives "5M" and "5 minutes".
constexpr std::array<PeriodName, kArchivePeriodCount> kPeriods{{
    {"T", "Ticks"},
    {"1M", "1 minute"},
    {"5M", "5 minutes"},
    {"15M", "15 minutes"},
    {"30M", "30 minutes"},
    {"1H", "1 hour"},
    {"1D", "1 day"},
}};

const PeriodName* FindPeriod(int index)
{
    // The range is tested before the cast, since -1 as a std::size_t would be a huge index. The
    // pointer stays valid because the array is static.
    return index >= 0 && index < kArchivePeriodCount ? &kPeriods[static_cast<std::size_t>(index)] : nullptr;
}

bool IsExecutableFile(const std::filesystem::path& file)
{
    // The error_code overload makes a missing file a plain false instead of an exception. The
    // regular-file test matters because directories usually carry the execute bit too, and the
    // build tree has a folder with the program's name.
    std::error_code ec;
    return std::filesystem::is_regular_file(file, ec) && ::access(file.c_str(), X_OK) == 0;
}

}  // namespace

std::optional<std::string_view> ArchivePeriodCode(int periodIndex)
{
    if (const PeriodName* p = FindPeriod(periodIndex)) return p->code;
    return std::nullopt;
}

std::optional<std::string_view> ArchivePeriodFolder(int periodIndex)
{
    if (const PeriodName* p = FindPeriod(periodIndex)) return p->folder;
    return std::nullopt;
}

bool IsSafeArchiveName(std::string_view value)
{
    if (value.empty() || value == "." || value == "..") return false;
    for (const char c : value) {
        // Cyrillic letters in CP1251 lie above 0x7F; as a signed char they would be negative and
        // fail the control-byte test below.
        const auto b = static_cast<unsigned char>(c);
        if (b <= 0x20 || b == 0x7F || c == '/' || c == '\\' || c == '"' || c == '\'') return false;
    }
    return true;
}

std::optional<std::filesystem::path> ArchiveDayFolder(const std::filesystem::path& programFolder,
                                                      std::string_view table, std::string_view board,
                                                      std::string_view code, int periodIndex)
{
    const auto period = ArchivePeriodFolder(periodIndex);
    if (!period || !IsSafeArchiveName(table) || !IsSafeArchiveName(board) || !IsSafeArchiveName(code))
        return std::nullopt;
    // The names are texts: the file system names the folders in its own
    // encoding, as the downloader does.
    return programFolder / kArchiveFolder / kArchiveFolder / platform::FilePath(cp1251::Upper(table)) /
           platform::FilePath(cp1251::Upper(board)) / platform::FilePath(cp1251::Upper(code)) / *period;
}

std::string ArchiveDayFileName(int year, int month, int day) { return FormatStr("%04d%02d%02d", year, month, day); }

std::optional<CTime64> ArchiveDayOfFileName(std::string_view name)
{
    if (name.size() != 8 || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto number = [&](std::size_t at, std::size_t n) {
        int v = 0;
        for (std::size_t i = at; i < at + n; ++i)
            v = v * 10 + (name[i] - '0');
        return v;
    };
    const int year = number(0, 4), month = number(4, 2), day = number(6, 2);
    if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    CTime64 date;
    date.SetParts(year, month, day);
    // The parts are read back and formatted again: "20240230" passes the range checks above, but
    // no date gives those parts back, so the name is refused.
    int y = 0, m = 0, d = 0;
    date.GetParts(&y, &m, &d);
    // A day past its month's end is no day of it.
    if (ArchiveDayFileName(y, m, d) != name) return std::nullopt;
    return date;
}

std::optional<std::vector<std::string>> BuildArchiveCommand(const std::filesystem::path& program,
                                                            const ArchiveCommand& command)
{
    const auto period = ArchivePeriodCode(command.periodIndex);
    // The names go out in the case given, whereas ArchiveDayFolder upper-cases them for the path.
    if (!period || !IsSafeArchiveName(command.code) || !IsSafeArchiveName(command.board) ||
        !IsSafeArchiveName(command.table))
        return std::nullopt;
    std::vector<std::string> argv{
        program.string(),
        "-code:" + command.code,
        "-board:" + command.board,
        "-table:" + command.table,
        "-period:" + std::string(*period),
        "-to:" + std::to_string(command.to.GetValue()),
        "-from:" + std::to_string(command.from.GetValue()),
        "-caller:" + std::string(kArchiveCaller),
    };
    if (command.reload) argv.emplace_back("-reload");
    return argv;
}

std::filesystem::path FindArchiveProgram(const std::filesystem::path& programFolder,
                                         const std::filesystem::path& ownExecutable)
{
    std::vector<std::filesystem::path> candidates{std::filesystem::absolute(programFolder) / kArchiveFolder /
                                                  kArchiveProgramName};
    if (!ownExecutable.empty()) {
        const auto own = std::filesystem::absolute(ownExecutable).parent_path();
        candidates.push_back(own / kArchiveProgramName);
        // For a terminal at /b/app/kestra this adds /b/zivozarivid/zivozarivid, after
        // /b/app/zivozarivid from the line before.
        candidates.push_back(own.parent_path() / kArchiveProgramName / kArchiveProgramName);
    }
    for (const auto& candidate : candidates)
        if (IsExecutableFile(candidate)) return candidate;
    // Nothing was found, so the installed location is returned; starting it then fails and the
    // journal line names that path.
    return candidates.front();
}

std::filesystem::path OwnExecutablePath()
{
    std::error_code ec;
    auto own = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : own;
}

}  // namespace kestra

#include "zivozarivid/Tarchiveloader.h"

#include <optional>

#include "platform/Cp1251.h"
#include "platform/FilePath.h"
#include "platform/FolderNames.h"
#include "platform/TempFolder.h"
#include "zivozarivid/Failure.h"
#include "zivozarivid/vcl/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <new>
#include <sys/uio.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kestra::zivozarivid {
namespace {

constexpr std::string_view kSettingsSuffix = "ArchiveLoader.ini";
constexpr std::string_view kRunLogName = "ArchiveLoader.log";
constexpr std::string_view kCaption = "Archive Loader";

void ShowOnStderr(const std::string& caption, const std::string& text)
{
    const std::string line = caption + ": " + cp1251::ToUtf8(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// Says on stderr, taking no memory, that the run has no run log, and why
// (the system's reason `error`; 0: the temporary folder is not one to use):
// the job's lines go nowhere else, and a run the system has no memory for
// must not pass in silence.
void SayNoRunLog(int error)
{
    constexpr std::string_view head = ": журнал ArchiveLoader.log не открыт: ";
    constexpr std::string_view noMemory = "не хватило памяти";
    constexpr std::string_view noFolder = "временная папка недоступна";
    const std::string_view reason = error == 0             ? noFolder
                                    : NoMemoryError(error) ? noMemory
                                                           : std::string_view(std::strerror(error));
    char lineBreak[] = "\n";
    iovec parts[] = {{const_cast<char*>(kCaption.data()), kCaption.size()},
                     {const_cast<char*>(head.data()), head.size()},
                     {const_cast<char*>(reason.data()), reason.size()},
                     {lineBreak, 1}};
    [[maybe_unused]] const ssize_t written = ::writev(STDERR_FILENO, parts, 4);
}

}  // namespace

TArchiveLoader::TArchiveLoader()
    : random_(static_cast<std::mt19937::result_type>(std::chrono::steady_clock::now().time_since_epoch().count() ^
                                                     std::chrono::system_clock::now().time_since_epoch().count())),
      messageBox_(ShowOnStderr)
{
    OpenRunLog();
}

void TArchiveLoader::OpenRunLog()
{
    // Named and opened without memory: a run that has none from its start
    // still says so.
    char name[PATH_MAX];
    int error = 0;
    if (!platform::TempFolderName(name, sizeof name, &error)) {
        SayNoRunLog(error);
        return;
    }
    const std::size_t folder = std::strlen(name);
    if (folder + 1 + kRunLogName.size() + 1 > sizeof name) {
        SayNoRunLog(ENAMETOOLONG);
        return;
    }
    name[folder] = '/';
    std::memcpy(name + folder + 1, kRunLogName.data(), kRunLogName.size());
    name[folder + 1 + kRunLogName.size()] = '\0';
    // The folder is private to the user; the log is still never followed
    // through a link and is readable by its owner only.
    runLog_ = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (runLog_ < 0) SayNoRunLog(errno);
}

TArchiveLoader::~TArchiveLoader()
{
    Log(kEndLine.View());
    if (runLog_ >= 0) ::close(runLog_);
}

void TArchiveLoader::LogNoMemory() { Log(kNoMemoryLine.View()); }

void TArchiveLoader::Log(std::string_view text)
{
    if (runLog_ < 0) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%d.%m.%Y %H:%M:%S", &local);
    // Written in one call from its pieces, taking no memory: the line that
    // says memory ran out must get to the file too. Each entry reaches the
    // file at once: a run that ends in any way, even killed, leaves a log
    // that says all it did up to then.
    char lineBreak[] = "\n";
    char colon[] = ": ";
    iovec parts[] = {{lineBreak, 1}, {stamp, n}, {colon, 2}, {const_cast<char*>(text.data()), text.size()}};
    std::size_t left = 1 + n + 2 + text.size();
    iovec* part = parts;
    int count = 4;
    while (left > 0) {
        const ssize_t written = ::writev(runLog_, part, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        left -= static_cast<std::size_t>(written);
        // A write cut short goes on where it stopped.
        for (auto w = static_cast<std::size_t>(written); w > 0 && count > 0;) {
            if (w >= part->iov_len) {
                w -= part->iov_len;
                ++part;
                --count;
            } else {
                part->iov_base = static_cast<char*>(part->iov_base) + w;
                part->iov_len -= w;
                w = 0;
            }
        }
    }
}

int TArchiveLoader::ParseCommandLine(std::string_view line)
{
    Log(W("Командная строка: ") + std::string(line));
    CommandLineJob job;
    std::string error;
    if (!ParseArchiveCommandLine(line, job, error)) {
        if (messageBox_) messageBox_(std::string(kCaption), error);
        return 0;
    }
    Table = job.table;
    Caller = job.caller;
    WriteDefaultSettings();
    return SetRequest(job.code, job.board, job.period, job.fromGiven, job.toGiven, job.from, job.to, job.reload);
}

int TArchiveLoader::SetRequest(const std::string& code, const std::string& board, int period, bool fromGiven,
                               bool toGiven, Time64 from, Time64 to, bool reload)
{
    Request.code = code;
    Request.board = board;
    Request.period = static_cast<std::uint8_t>(period & 0xFF);
    Request.from = fromGiven ? from : Time64();
    Request.to = toGiven ? to : Time64(Now() - 1.0);
    Reload = reload;
    return 1;
}

std::filesystem::path TArchiveLoader::SettingsFileName() const
{
    std::error_code reason;
    const auto folder = platform::TempFolder(nullptr, &reason);
    // A folder the system has no memory to look at holds the settings all
    // the same: they are not to be taken for defaults.
    ThrowIfMemoryRefused(reason);
    if (!folder) return {};
    // The caller's name is a text: the file system's names are compared as texts too.
    const std::string name = Caller + std::string(kSettingsSuffix);
    const std::filesystem::path exact = *folder / platform::FilePath(name);
    // The terminal and the command line need not agree on the letter case of
    // the caller, and a file system that tells cases apart can hold both
    // spellings (a default file written once, the terminal's file rewritten
    // at each login): the newest of them holds the current settings.
    std::optional<std::string> newest;
    std::filesystem::file_time_type newestTime{};
    for (const std::string& entry : platform::FolderNames(*folder)) {
        if (!cp1251::EqualNoCase(platform::PathText(std::filesystem::path(entry)), name)) continue;
        const std::filesystem::path file = *folder / entry;
        // A file the system has no memory to look at is not missing for it:
        // no other spelling stands in.
        std::error_code fileError;
        const bool regular = std::filesystem::is_regular_file(file, fileError);
        ThrowIfMemoryRefused(fileError);
        if (!regular) continue;
        const auto written = std::filesystem::last_write_time(file, fileError);
        ThrowIfMemoryRefused(fileError);
        if (fileError) continue;
        // Equal times: the first name in byte order, so the choice is repeatable.
        if (!newest || written > newestTime || (written == newestTime && entry < *newest)) {
            newest = entry;
            newestTime = written;
        }
    }
    return newest ? *folder / *newest : exact;
}

int TArchiveLoader::RandomPort() { return std::uniform_int_distribution<int>(1024, 65534)(random_); }

void TArchiveLoader::WriteDefaultSettings()
{
    const std::filesystem::path name = SettingsFileName();
    if (name.empty()) return;
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(name, ec);
    ThrowIfMemoryRefused(ec);
    if (std::filesystem::exists(status)) return;
    TIniFile ini(name);
    ini.WriteInteger("Network", "HID", 102);
    ini.WriteString("Network", "IP", "127.0.0.1");
    ini.WriteInteger("Network", "Port", RandomPort());
    ini.WriteBool("Proxy", "UseProxy", false);
    ini.WriteString("Proxy", "ProxyIP", "127.0.0.1");
    ini.WriteInteger("Proxy", "ProxyPort", RandomPort());
    ini.WriteBool("Proxy", "ProxyAuth", false);
    ini.WriteString("Proxy", "ProxyLogin", "");
    ini.WriteString("Proxy", "ProxyPassword", "");
    ini.WriteString("Proxy", "ProxyType", "");
    ini.WriteString("Output", "Directory", "Archive");
    ini.UpdateFile();
}

void TArchiveLoader::ReadSettings()
{
    const std::filesystem::path name = SettingsFileName();
    Log(W("Загрузка конфигурации из файла ") + platform::PathText(name));
    const TIniFile ini(name);
    Hid = ini.ReadInteger("Network", "HID", 102);
    Ip = ini.ReadString("Network", "IP", "127.0.0.1");
    Port = ini.ReadInteger("Network", "Port", RandomPort());
    UseProxy = ini.ReadBool("Proxy", "UseProxy", false);
    ProxyIP = ini.ReadString("Proxy", "ProxyIP", "127.0.0.1");
    ProxyPort = ini.ReadInteger("Proxy", "ProxyPort", RandomPort());
    ProxyAuth = ini.ReadBool("Proxy", "ProxyAuth", false);
    ProxyLogin = ini.ReadString("Proxy", "ProxyLogin", "");
    ProxyPassword = ini.ReadString("Proxy", "ProxyPassword", "");
    ProxyType = ini.ReadString("Proxy", "ProxyType", "");
    Directory = ini.ReadString("Output", "Directory", "");
    Log(W("Загружена конфигурация:\n\tHID:") + std::to_string(Hid) + "\n\tIP:" + Ip + W("\n\tПорт:") +
        std::to_string(Port) + W("\n\tКаталог:") + Directory);
}

int TArchiveLoader::Run()
{
    Log(W("Запуск приложения"));
    ReadSettings();
    return downloadStep_ ? downloadStep_(*this) : Download();
}

int ExitCodeOf(std::optional<int> result)
{
    if (!result) return kExitRefused;
    switch (*result) {
    case kDownloadDone:
    case kDownloadNoDays: return kExitComplete;
    case kDownloadIncomplete:
    case kDownloadNotOnDisk:
    case kDownloadFailed: return kExitIncomplete;
    default: return kExitFailed;
    }
}

namespace {

// The whole program, the command line given by `line` once the run log is
// open: a line that needs memory to be made is made where a failure to
// get it is said.
template <typename LineFn>
std::optional<int> RunLoader(const LineFn& line, TArchiveLoader::MessageBoxFn messageBox,
                             TArchiveLoader::DownloadFn download) noexcept
{
    try {
        TArchiveLoader loader;
        try {
            if (messageBox) loader.SetMessageBox(std::move(messageBox));
            if (download) loader.SetDownloadStep(std::move(download));
            if (loader.ParseCommandLine(line()) != 1) return std::nullopt;
            return loader.Run();
        } catch (const std::bad_alloc&) {
            loader.LogNoMemory();
        } catch (const std::exception& e) {
            try {
                loader.Log(W("Загрузка прервана ошибкой: ") + e.what());
            } catch (const std::bad_alloc&) {
                loader.LogNoMemory();
            }
        } catch (...) {
            try {
                loader.Log(W("Загрузка прервана ошибкой."));
            } catch (const std::bad_alloc&) {
                loader.LogNoMemory();
            }
        }
    } catch (...) {
    }
    return kDownloadNotFormed;
}

}  // namespace

std::optional<int> RunArchiveLoader(std::string_view commandLine, TArchiveLoader::MessageBoxFn messageBox,
                                    TArchiveLoader::DownloadFn download) noexcept
{
    return RunLoader([commandLine] { return commandLine; }, std::move(messageBox), std::move(download));
}

std::optional<int> RunArchiveLoader(int argc, const char* const* argv) noexcept
{
    return RunLoader([argc, argv] { return JoinCommandLine(argc, argv); }, {}, {});
}

}  // namespace kestra::zivozarivid

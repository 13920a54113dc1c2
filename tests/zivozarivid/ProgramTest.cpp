// Runs the built program as the terminal does: arguments as a vector, the
// shared temporary folder given through the environment.
#include "platform/Cp1251.h"
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "testing/ProxyDouble.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;

namespace kestra::zivozarivid {
namespace {

using kestra::test::BinaryDir;
using kestra::test::ReadFile;
using kestra::test::TempDir;

// The program beside this test program in the build tree.
std::string ProgramPath()
{
    if (std::getenv("KESTRA_BINARY_DIR")) return (BinaryDir() / "zivozarivid" / "zivozarivid").string();
    const auto self = std::filesystem::read_symlink("/proc/self/exe");  // <build>/tests/zivozarivid/<test>
    return (self.parent_path().parent_path().parent_path() / "zivozarivid" / "zivozarivid").string();
}

// The test-only library that watches and upsets the program's file calls
// when preloaded (filefaults/FileFaults.cpp says what it does).
std::string FileFaultsPath()
{
    const char* name = "libzivozarivid_file_faults.so";
    if (std::getenv("KESTRA_BINARY_DIR")) return (BinaryDir() / "tests" / "zivozarivid" / name).string();
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// The environment that preloads it with the given setting. A sanitizer's
// runtime would otherwise refuse to come second.
std::vector<std::string> FileFaults(const std::string& setting)
{
    const char* asan = std::getenv("ASAN_OPTIONS");
    return {"LD_PRELOAD=" + FileFaultsPath(), "KESTRA_FILE_FAULTS=" + setting,
            "ASAN_OPTIONS=" + std::string(asan ? asan : "") + ":verify_asan_link_order=0"};
}

// The test-only library that refuses the program's main thread memory when
// preloaded (allocfaults/AllocFaults.cpp says how).
std::string AllocFaultsPath()
{
    const char* name = "libzivozarivid_alloc_faults.so";
    if (std::getenv("KESTRA_BINARY_DIR")) return (BinaryDir() / "tests" / "zivozarivid" / name).string();
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

// The environment in which the main thread's allocation number `failing`
// fails (none when 0), and which has the number of allocations the main
// thread made written into `count` when the program ends by itself.
std::vector<std::string> AllocFaults(long failing, const std::filesystem::path& count = {})
{
    std::vector<std::string> env = {"LD_PRELOAD=" + AllocFaultsPath(), "KESTRA_ALLOC_FAIL=" + std::to_string(failing)};
    if (!count.empty()) env.push_back("KESTRA_ALLOC_COUNT=" + count.string());
    return env;
}

// The environment in which the threads named `thread` (the main thread when
// empty) are refused their allocation number `failing`, or with `from` every
// one from that number on, and which has the number of allocations those
// threads made written into `count` when the program ends by itself.
std::vector<std::string> AllocFaultsOf(const std::string& thread, long failing, bool from = false,
                                       const std::filesystem::path& count = {})
{
    std::vector<std::string> env = AllocFaults(0, count);
    env[1] = "KESTRA_ALLOC_FAIL=" + std::to_string(failing) + (from ? "+" : "");
    if (!thread.empty()) env.push_back("KESTRA_ALLOC_THREAD=" + thread);
    return env;
}

// The environment that has the preloaded library (upsetting nothing) write
// the program's peak resident memory into the file when it exits.
std::vector<std::string> PeakMemoryTo(const std::filesystem::path& file)
{
    std::vector<std::string> env = FileFaults("");
    env.push_back("KESTRA_PEAK_RSS=" + file.string());
    return env;
}

// The peak resident memory the program wrote there, in kB; -1 when it wrote
// none (it did not end by itself).
long long PeakMemoryKb(const std::filesystem::path& file)
{
    if (!std::filesystem::exists(file)) return -1;
    return std::stoll(ReadFile(file));
}

// Sanitizer builds take far more memory than the program needs, and reserve
// more address space than any limit a test could give.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Starts the program; its process id, or -1. `extra` holds NAME=VALUE
// settings of the environment that take the place of this process's own.
// A limit (in kB) caps the address space the program may have, as the
// user's limit does. What it says on stderr goes to `errors`, when given.
pid_t StartProgram(const TempDir& temp, std::vector<std::string> args, const std::filesystem::path& folder = {},
                   const std::vector<std::string>& extra = {}, long addressSpaceKb = 0,
                   const std::filesystem::path& errors = {})
{
    std::string program = ProgramPath();
    std::vector<std::string> env = extra;
    env.push_back("XDG_RUNTIME_DIR=" + temp.path().string());
    for (char** e = environ; *e; ++e) {
        const std::string_view entry(*e);
        const std::string_view name = entry.substr(0, entry.find('=') + 1);
        if (std::none_of(env.begin(), env.end(), [&](const std::string& own) { return own.starts_with(name); }))
            env.emplace_back(entry);
    }
    args.insert(args.begin(), program);
    if (addressSpaceKb > 0) {
        // The shell sets the limit, then becomes the program.
        args.insert(args.begin(),
                    {"sh", "-c", "ulimit -v " + std::to_string(addressSpaceKb) + " && exec \"$0\" \"$@\""});
        program = "/bin/sh";
    }
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.empty() ? "/dev/null" : errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Its exit code once it has ended; -2000 when a signal ended it.
int WaitProgram(pid_t pid)
{
    if (pid < 0) return -1000;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
}

int RunProgram(const TempDir& temp, std::vector<std::string> args, const std::filesystem::path& folder = {},
               const std::vector<std::string>& extra = {}, long addressSpaceKb = 0,
               const std::filesystem::path& errors = {})
{
    return WaitProgram(StartProgram(temp, std::move(args), folder, extra, addressSpaceKb, errors));
}

// Exit codes: 0 only with every day of the job on disk, 75 when asking again
// may bring what is missing, 64 for a refused command line.
TEST(ProgramTest, RefusedLineEndsWithTheUsageExitCode)
{
    TempDir temp;
    EXPECT_EQ(RunProgram(temp, {"-code:SBER", "-board:TQBR", "-period:20M"}), 64);
    const std::string log = ReadFile(temp / "ArchiveLoader.log");
    EXPECT_NE(log.find(W("Командная строка: -code:SBER -board:TQBR -period:20M")), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(temp / "KESTRAArchiveLoader.ini"));
}

// The default settings name a port where no server listens: the day list
// cannot be had, which asking again (with the terminal's settings) may mend.
TEST(ProgramTest, AcceptedLineWritesSettingsAndRunsTheJob)
{
    TempDir temp;
    EXPECT_EQ(RunProgram(temp, {"-code:SBER", "-board:TQBR", "-table:ALL_TRADES", "-period:1D", "-to:758592000000",
                                "-from:0", "-caller:Kestra", ""}),
              75);
    EXPECT_TRUE(std::filesystem::exists(temp / "KESTRAArchiveLoader.ini"));
    const std::string log = ReadFile(temp / "ArchiveLoader.log");
    EXPECT_NE(log.find(W("Запуск приложения")), std::string::npos) << log;
    EXPECT_EQ(log.substr(log.size() - W("Загрузка завершена").size()), W("Загрузка завершена"));
}

// A job as the terminal runs it: the days of one-minute bars a double
// serves, the settings file the terminal wrote naming the double, and the
// arguments of a range of the days (from the first day given to the last).
class ProgramJob {
public:
    // closeAfter: the double closes each connection after that many replies (0: never).
    ProgramJob(int dayCount, std::size_t first, std::size_t last, bool compressReplies = false, int closeAfter = 0)
        : served(testing::DayFolder(fixture.path(), "ALL_TRADES", "TQBR", "SBER", 5)),
          days(testing::WriteDays(served, 5, 20240110, dayCount, 20)),
          server(Options(fixture.path(), compressReplies, closeAfter))
    {
        SetDirectory("Archive");
        args = {"-code:SBER",
                "-board:TQBR",
                "-table:ALL_TRADES",
                "-period:1M",
                "-to:" + std::to_string(testing::DayStart(days[last]) + 1),
                "-from:" + std::to_string(testing::DayStart(days[first])),
                "-caller:Kestra",
                ""};
    }

    // Writes the settings file as the terminal does, with the output folder
    // given (Windows-1251).
    void SetDirectory(const std::string& directory) const
    {
        kestra::test::WriteFile(temp / "KestraArchiveLoader.ini",
                                "[Network]\nHID=102\nIP=127.0.0.1\nPort=" + std::to_string(server.Port()) +
                                    "\n[Output]\nDirectory=" + directory + "\n");
    }
    // Writes the settings file as the terminal does for a server reached
    // through a proxy of the type given (the settings' own word for it).
    void SetProxy(const std::string& type, std::uint16_t port) const
    {
        kestra::test::WriteFile(temp / "KestraArchiveLoader.ini",
                                "[Network]\nHID=102\nIP=127.0.0.1\nPort=" + std::to_string(server.Port()) +
                                    "\n[Proxy]\nUseProxy=1\nProxyIP=127.0.0.1\nProxyPort=" + std::to_string(port) +
                                    "\nProxyType=" + type + "\n[Output]\nDirectory=Archive\n");
    }
    // Runs the program in the terminal's archive folder; its exit code.
    int Run(const std::vector<std::string>& extra = {}, long addressSpaceKb = 0)
    {
        return RunProgram(temp, args, terminalArchive.path(), extra, addressSpaceKb);
    }
    // Runs it as Run does; what it said on stderr into *said.
    int RunSaying(const std::vector<std::string>& extra, std::string* said)
    {
        const std::filesystem::path errors = terminalArchive.path() / "stderr.txt";
        const int exit = RunProgram(temp, args, terminalArchive.path(), extra, 0, errors);
        *said = ReadFile(errors);
        return exit;
    }
    pid_t Start(const std::vector<std::string>& extra)
    {
        return StartProgram(temp, args, terminalArchive.path(), extra);
    }
    std::string Day(std::int32_t day) const { return ReadFile(folder / std::to_string(day)); }
    std::string Served(std::int32_t day) const { return ReadFile(served / std::to_string(day)); }
    // The day files of the job's folder and their bytes.
    std::map<std::int32_t, std::string> Days() const
    {
        std::map<std::int32_t, std::string> bytes;
        for (const std::int32_t day : days)
            if (std::filesystem::exists(folder / std::to_string(day))) bytes[day] = Day(day);
        return bytes;
    }
    // The server's data changes, so a replaced day shows.
    void ChangeServed() const
    {
        for (const std::int32_t day : days)
            kestra::test::WriteFile(served / std::to_string(day), "new " + std::to_string(day));
    }
    // Fetches the job's days, then changes the server's data and has the
    // next run reload them; the days as the first run left them.
    std::map<std::int32_t, std::string> FetchThenReload()
    {
        EXPECT_EQ(Run(), 0);
        auto fetched = Days();
        ChangeServed();
        args.back() = "-reload";
        return fetched;
    }
    // Runs the job and ends it with the signal as it is about to rename the
    // day's new file into place; the name of the temporary file it leaves,
    // empty when it never came that far.
    std::string KillBeforeRenameOf(std::int32_t day, int signal)
    {
        const std::filesystem::path mark = temp / "stalled";
        std::filesystem::remove(mark);
        const pid_t pid = Start(FileFaults("stall:" + std::to_string(day) + ":" + mark.string()));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (pid > 0 && !std::filesystem::exists(mark) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (pid > 0) ::kill(pid, signal);
        EXPECT_EQ(WaitProgram(pid), -2000);
        if (!std::filesystem::exists(mark)) return {};
        return std::filesystem::path(ReadFile(mark)).filename().string();
    }
    // Makes a file of the job's folder last written an hour ago: longer
    // than a job waits for anything.
    void Age(const std::string& name) const
    {
        std::filesystem::last_write_time(folder / name,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    }
    // The names in the job's folder that are not a day's.
    std::set<std::string> Others() const
    {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.size() != 8 || !std::all_of(name.begin(), name.end(), ::isdigit)) names.insert(name);
        }
        return names;
    }
    // The run log's line that holds the text; empty when none does.
    std::string LogLine(const std::string& text) const
    {
        const std::string log = ReadFile(temp / "ArchiveLoader.log");
        const std::size_t at = log.find(text);
        if (at == std::string::npos) return {};
        const std::size_t start = log.rfind('\n', at);
        const std::size_t end = log.find('\n', at);
        return log.substr(start == std::string::npos ? 0 : start + 1, end == std::string::npos ? end : end - start - 1);
    }
    int DayRequests() const
    {
        int n = 0;
        for (const auto& r : server.Requests())
            n += r.Kind == 5;
        return n;
    }

    TempDir temp, fixture, terminalArchive;
    const std::filesystem::path served;
    const std::vector<std::int32_t> days;
    testing::ArchiveServerDouble server;
    std::vector<std::string> args;
    const std::filesystem::path folder = terminalArchive / "Archive/ALL_TRADES/TQBR/SBER/1 minute";

private:
    static testing::ArchiveServerOptions Options(const std::filesystem::path& root, bool compressReplies,
                                                 int closeAfter)
    {
        testing::ArchiveServerOptions options;
        options.Root = root;
        options.CompressReplies = compressReplies;
        options.CloseAfterReplies = closeAfter;
        // A compressed frame of a gigabyte takes a megabyte on the wire, a plain one the gigabyte.
        options.UnaskedFrames = compressReplies ? 3 : 1;
        return options;
    }
};

// The days the run log names as written ("Ответ записан в файл …/DAY").
std::set<std::int32_t> DaysLoggedWritten(const std::string& log, const std::string& folderText)
{
    std::set<std::int32_t> days;
    const std::string mark = W("Ответ записан в файл ") + folderText;
    for (std::size_t at = log.find(mark); at != std::string::npos; at = log.find(mark, at + 1))
        days.insert(std::stoi(log.substr(at + mark.size(), 8)));
    return days;
}

// The days on disk after a run, each checked whole: as the server serves it.
std::set<std::int32_t> WholeDaysOnDisk(ProgramJob& job)
{
    std::set<std::int32_t> onDisk;
    for (const auto& [day, bytes] : job.Days()) {
        EXPECT_EQ(bytes, job.Served(day)) << day;
        onDisk.insert(day);
    }
    return onDisk;
}

// As the terminal runs a job: started in its archive folder with the settings
// it wrote, the day files land in "Archive" below that folder.
TEST(ProgramTest, AJobFetchesTheMissingDaysOfItsRange)
{
    ProgramJob job(6, 1, 5);
    EXPECT_EQ(job.Run(), 0);
    for (std::size_t i = 1; i < job.days.size(); ++i)
        EXPECT_EQ(job.Day(job.days[i]), job.Served(job.days[i]));
    EXPECT_FALSE(std::filesystem::exists(job.folder / std::to_string(job.days[0])));
    EXPECT_EQ(job.DayRequests(), 5);

    EXPECT_EQ(job.Run(), 0);
    EXPECT_EQ(job.DayRequests(), 5);

    job.args.back() = "-reload";
    EXPECT_EQ(job.Run(), 0);
    EXPECT_EQ(job.DayRequests(), 10);
    const auto seen = job.server.Requests();
    EXPECT_EQ(seen.front().Id, 1);
    EXPECT_EQ(seen.front().Hid, 102);
    EXPECT_EQ(seen.front().SourceHid, 0);
    EXPECT_NE(ReadFile(job.temp / "ArchiveLoader.log").find(W("Получен список идентификаторов. Количество: 6")),
              std::string::npos);
}

// A day whose every request is lost with its connection is missing at the
// end: the job says so with the exit code that has the terminal ask again,
// and the next run fetches only that day.
TEST(ProgramTest, AJobWithADayMissingDoesNotEndWithZero)
{
    ProgramJob job(3, 0, 2);
    const std::int32_t lost = job.days[1];
    std::atomic<bool> failing = true;
    job.server.SetPolicy([&](const testing::ArchiveRequestSeen& r) {
        return failing && r.DayId == lost ? testing::ArchiveAction::CutOff : testing::ArchiveAction::Answer;
    });

    EXPECT_EQ(job.Run(), 75);
    EXPECT_FALSE(std::filesystem::exists(job.folder / std::to_string(lost)));
    EXPECT_EQ(job.Day(job.days[2]), job.Served(job.days[2]));
    EXPECT_NE(ReadFile(job.temp / "ArchiveLoader.log").find(W("Не загружено дней: 1")), std::string::npos);

    failing = false;
    const std::size_t before = job.server.Requests().size();
    EXPECT_EQ(job.Run(), 0);
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), job.Served(day)) << day;
    const auto seen = job.server.Requests();
    ASSERT_EQ(seen.size(), before + 2);  // the list and the missing day
    EXPECT_EQ(seen.back().DayId, lost);
}

// A reload as the terminal runs it: a server that lists its days and then
// drops every connection before a day's reply leaves each day file as it
// was, and the job ends with the code that has the terminal ask again; a
// sound server's days then replace every file.
TEST(ProgramTest, AReloadTheServerCannotAnswerKeepsEveryDayAndEndsWith75)
{
    ProgramJob job(4, 0, 3);
    const auto before = job.FetchThenReload();

    std::atomic<bool> dropping = true;
    job.server.SetPolicy([&](const testing::ArchiveRequestSeen& r) {
        return dropping && r.Kind == 5 ? testing::ArchiveAction::Close : testing::ArchiveAction::Answer;
    });
    EXPECT_EQ(job.Run(), 75);
    EXPECT_EQ(job.Days(), before);
    EXPECT_NE(ReadFile(job.temp / "ArchiveLoader.log").find(W("Не загружено дней: 4")), std::string::npos);

    dropping = false;
    EXPECT_EQ(job.Run(), 0);
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), "new " + std::to_string(day)) << day;
}

// One file call the preloaded library traced: "write", "fsync",
// "fdatasync" or "syncfs" and the file's path, or "rename" and both paths,
// and the file's identity, "<dev>:<ino>" (tabs between the fields: the
// period folders' names hold spaces). A day's new file may have no name
// while it is written and flushed: its identity tells it.
struct FileCall {
    std::string call;
    std::filesystem::path path, to;
    std::string file;
    // The device of the file, from its identity.
    std::string Device() const { return file.substr(0, file.find(':')); }
};

std::vector<FileCall> TracedCalls(const std::filesystem::path& trace)
{
    std::vector<FileCall> calls;
    std::istringstream lines(ReadFile(trace));
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        FileCall c;
        c.call = fields.at(0);
        c.path = fields.at(1);
        if (c.call == "rename") c.to = fields.at(2);
        c.file = fields.back();
        calls.push_back(std::move(c));
    }
    return calls;
}

// Every day, new or replacing a file, is on disk before it is renamed into
// place (its own file flushed after its last write), and its folder is
// flushed after the renames (before the job ends): a power loss never leaves
// a day's name on a file without its bytes, and leaves the old day or the
// new one, whole.
TEST(ProgramTest, EveryDayIsOnDiskBeforeItsRename)
{
    ProgramJob job(3, 0, 2);
    const auto runTraced = [&](const std::string& name) {
        SCOPED_TRACE(name);
        const std::filesystem::path trace = job.temp / name;
        EXPECT_EQ(job.Run(FileFaults("trace:" + trace.string())), 0);
        const auto calls = TracedCalls(trace);
        const auto folder = std::filesystem::canonical(job.folder);
        for (const std::int32_t day : job.days) {
            EXPECT_EQ(job.Day(day), job.Served(day)) << day;
            const auto rename = std::find_if(calls.begin(), calls.end(), [&](const FileCall& c) {
                return c.call == "rename" && c.to.filename() == std::to_string(day);
            });
            ASSERT_NE(rename, calls.end()) << day;
            EXPECT_TRUE(rename->path.filename().string().starts_with("." + std::to_string(day) + ".tmp-")) << day;
            // After the day's last write: a flush of the file itself.
            const auto written = std::find_if(std::make_reverse_iterator(rename), calls.rend(), [&](const FileCall& c) {
                return c.call == "write" && c.file == rename->file;
            });
            ASSERT_NE(written, calls.rend()) << "no write of the day traced: " << day;
            EXPECT_TRUE(std::any_of(written.base(), rename,
                                    [&](const FileCall& c) {
                                        return (c.call == "fsync" || c.call == "fdatasync") && c.file == rename->file;
                                    }))
                << "the day was not on disk before its rename: " << day;
            EXPECT_TRUE(std::any_of(rename, calls.end(),
                                    [&](const FileCall& c) { return c.call == "fsync" && c.path == folder; }))
                << "the folder was not flushed after the rename: " << day;
        }
    };
    runTraced("first.trace");
    job.ChangeServed();
    job.args.back() = "-reload";
    runTraced("reload.trace");
}

// A job flushes its own files and nothing else: never a whole file system
// (nor every file system), which would make it wait for what other programs
// have not written yet, and write that out too. Every flush it makes is of
// a file of its folder, or of the folder itself; a first download and a
// reload, of more days than one batch of flushes takes.
TEST(ProgramTest, AJobFlushesOnlyItsOwnFiles)
{
    ProgramJob job(150, 0, 149);
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reload" : "first download");
        if (reload) {
            job.ChangeServed();
            job.args.back() = "-reload";
        }
        const std::filesystem::path trace = job.temp / (reload ? "reload.trace" : "first.trace");
        EXPECT_EQ(job.Run(FileFaults("trace:" + trace.string())), 0);
        for (const std::int32_t day : job.days)
            EXPECT_EQ(job.Day(day), job.Served(day)) << day;
        const auto folder = std::filesystem::canonical(job.folder).string();
        int flushes = 0;
        for (const FileCall& c : TracedCalls(trace)) {
            EXPECT_NE(c.call, "syncfs") << c.path;
            EXPECT_NE(c.call, "sync");
            if (c.call != "fsync" && c.call != "fdatasync") continue;
            ++flushes;
            // A day's new file may have no name yet: the system shows it in
            // its folder, marked deleted.
            EXPECT_TRUE(c.path == folder || c.path.parent_path() == folder) << c.call << " " << c.path;
        }
        EXPECT_GE(flushes, 150);
    }
}

// A thread the program cannot start (the system has no more to give) fails
// the job: the run log says which thread and why, and ends as every run's
// does; the program ends by itself with the exit code of a failure, never an
// abort. Each of its threads in turn is refused, until the job has all it
// needs and fetches its days.
TEST(ProgramTest, AThreadThatCannotStartFailsTheJobWithALine)
{
    ProgramJob job(3, 0, 2);
    bool fetched = false;
    for (int started = 0; started < 64 && !fetched; ++started) {
        SCOPED_TRACE("threads started: " + std::to_string(started));
        const int exit = job.Run(FileFaults("threads:" + std::to_string(started)));
        const std::string log = ReadFile(job.temp / "ArchiveLoader.log");
        EXPECT_TRUE(log.ends_with(W("Загрузка завершена"))) << cp1251::ToUtf8(log);
        if (exit == 0) {
            fetched = true;
            break;
        }
        EXPECT_EQ(exit, 1) << cp1251::ToUtf8(log);
        EXPECT_NE(job.LogLine(W("Загрузка прервана ошибкой: Не удалось запустить ")), "") << cp1251::ToUtf8(log);
        if (std::filesystem::exists(job.folder)) {
            EXPECT_EQ(job.Others(), std::set<std::string>{});
        }
    }
    EXPECT_TRUE(fetched);
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), job.Served(day)) << day;
}

// A socket the system has no memory for is memory refused, not a server
// that cannot be reached: the job ends at once with the memory line and the
// exit code of a failure, no request waits out its time-out, and the days
// already in are in place, whole and named.
// The server closes every connection after each reply, so that every day
// needs a socket of its own; each socket in turn is refused, until the job
// has all it needs and fetches its days.
TEST(ProgramTest, ASocketTheSystemHasNoMemoryForEndsTheJobWithTheMemoryLine)
{
    ProgramJob job(3, 0, 2, false, 1);
    const std::string folderText = W(std::filesystem::weakly_canonical(job.folder).string() + "/");
    bool fetched = false;
    for (int made = 0; made < 16 && !fetched; ++made) {
        SCOPED_TRACE("sockets made: " + std::to_string(made));
        std::filesystem::remove_all(job.folder);
        const int exit = job.Run(FileFaults("sockets:" + std::to_string(made)));
        const std::string log = ReadFile(job.temp / "ArchiveLoader.log");
        const std::string said = cp1251::ToUtf8(log);
        EXPECT_TRUE(log.ends_with(W("Загрузка завершена"))) << said;
        const std::set<std::int32_t> onDisk = WholeDaysOnDisk(job);
        EXPECT_EQ(DaysLoggedWritten(log, folderText), onDisk) << said;
        if (exit == 0) {
            fetched = true;
            break;
        }
        EXPECT_EQ(exit, 1) << said;
        EXPECT_NE(job.LogLine(W("Загрузка прервана ошибкой: не хватило памяти")), "") << said;
        EXPECT_EQ(job.LogLine(W("Превышен таймаут ожидания.")), "") << said;
    }
    EXPECT_TRUE(fetched);
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), job.Served(day)) << day;
}

// Runs `sweep` for each of `lanes` lanes, on a thread each, side by side;
// each lane counts itself in `swept` once it went through its whole share.
void SweepSideBySide(int lanes, const std::function<void(int lane)>& sweep, const std::atomic<int>& swept)
{
    std::vector<std::thread> jobs;
    for (int lane = 0; lane < lanes; ++lane)
        jobs.emplace_back(sweep, lane);
    for (std::thread& job : jobs)
        job.join();
    EXPECT_EQ(swept.load(), lanes);
}

// Where a case below has the system refuse memory to a look at the
// terminal's settings file.
struct SettingsCase {
    const char* name;
    const char* calls;  // the calls refused, as the test library names them
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class SettingsWithoutMemory : public ::testing::TestWithParam<SettingsCase> {};

// The settings file the system has no memory to open or to look at is
// memory refused at the start of the job, not a file to read as empty nor
// one missing, for which defaults would be written anew: the job ends with
// the memory line and the exit code of a failure, asks nothing with
// settings it has not read, and leaves the terminal's settings as they
// were and no other beside them, so that the next run reads them.
TEST_P(SettingsWithoutMemory, EndTheJobWithTheMemoryLine)
{
    ProgramJob job(3, 0, 2);
    const std::filesystem::path settings = job.temp / "KestraArchiveLoader.ini";
    const std::string written = ReadFile(settings);
    const int exit = job.Run(FileFaults("nomemory:" + std::string(GetParam().calls) + ":KestraArchiveLoader.ini"));
    const std::string log = ReadFile(job.temp / "ArchiveLoader.log");
    const std::string said = cp1251::ToUtf8(log);
    EXPECT_EQ(exit, 1) << said;
    EXPECT_NE(job.LogLine(W("Загрузка прервана ошибкой: не хватило памяти")), "") << said;
    EXPECT_TRUE(log.ends_with(W("Загрузка завершена"))) << said;
    EXPECT_EQ(ReadFile(settings), written);
    std::set<std::string> settingsFiles;
    for (const auto& entry : std::filesystem::directory_iterator(job.temp.path()))
        if (entry.path().filename().string().ends_with("ArchiveLoader.ini"))
            settingsFiles.insert(entry.path().filename().string());
    EXPECT_EQ(settingsFiles, std::set<std::string>{"KestraArchiveLoader.ini"});
    EXPECT_EQ(job.server.Requests().size(), 0u);
    EXPECT_EQ(job.Run(), 0) << "the run after it";
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), job.Served(day)) << day;
}

INSTANTIATE_TEST_SUITE_P(Looks, SettingsWithoutMemory,
                         ::testing::Values(SettingsCase{"looking for it", "open+stat+lstat"},
                                           SettingsCase{"looking at it as a link", "lstat"},
                                           SettingsCase{"opening it", "open"}));

// The shared temporary folder the system has no memory to look at is memory
// refused at the start of the job, not a folder without settings: the job
// ends with the exit code of a failure (the run log, in that folder, cannot
// be had either: stderr says so) and asks nothing with settings it has not
// read, never the code that would have the terminal run it again.
TEST(ProgramTest, ATemporaryFolderTheSystemHasNoMemoryToLookAtEndsTheJob)
{
    ProgramJob job(3, 0, 2);
    const std::filesystem::path settings = job.temp / "KestraArchiveLoader.ini";
    const std::string written = ReadFile(settings);
    std::string said;
    EXPECT_EQ(job.RunSaying(FileFaults("nomemory:stat:" + job.temp.path().filename().string()), &said), 1);
    EXPECT_EQ(said, "Archive Loader: журнал ArchiveLoader.log не открыт: не хватило памяти\n");
    EXPECT_EQ(ReadFile(settings), written);
    EXPECT_FALSE(std::filesystem::exists(job.folder));
    EXPECT_EQ(job.server.Requests().size(), 0u);
    EXPECT_EQ(job.Run(), 0) << "the run after it";
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), job.Served(day)) << day;
}

// A run log the system has no memory to open: the job runs without it, and
// says so on stderr, the only place left to say it.
TEST(ProgramTest, ARunLogTheSystemHasNoMemoryToOpenIsNamedOnStderr)
{
    ProgramJob job(3, 0, 2);
    std::string said;
    EXPECT_EQ(job.RunSaying(FileFaults("nomemory:open:ArchiveLoader.log"), &said), 0);
    EXPECT_EQ(said, "Archive Loader: журнал ArchiveLoader.log не открыт: не хватило памяти\n");
    EXPECT_FALSE(std::filesystem::exists(job.temp / "ArchiveLoader.log"));
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), job.Served(day)) << day;
}

// Where a case below has the system refuse memory to a call on the job's
// folder, one above it, or one of the job's days.
enum class Named { JobFolder, FolderAbove, Day };
struct FolderCallCase {
    const char* name;
    const char* calls;  // the calls refused, as the test library names them
    Named named;        // the folder or file whose calls are refused (the job's second day)
    bool reload;        // a reload of the days fetched, the second no longer served
};

void PrintTo(const FolderCallCase& c, std::ostream* os) { *os << c.name; }

class FolderCallWithoutMemory : public ::testing::TestWithParam<FolderCallCase> {};

// A call on the job's folder or its days that the system has no memory for
// is memory refused, not a folder that cannot be made, a day that is not on
// disk nor one that cannot be removed: the job ends with the memory line
// and the exit code of a failure; every day on disk is whole, the days in
// place named written, and the next run fetches every day.
TEST_P(FolderCallWithoutMemory, EndsTheJobWithTheMemoryLine)
{
    const FolderCallCase& c = GetParam();
    ProgramJob job(3, 0, 2);
    std::map<std::int32_t, std::string> before;
    if (c.reload) {
        ASSERT_EQ(job.Run(), 0);
        before = job.Days();
        std::filesystem::remove(job.served / std::to_string(job.days[1]));
        job.args.back() = "-reload";
    }
    const std::string name = c.named == Named::Day           ? std::to_string(job.days[1])
                             : c.named == Named::FolderAbove ? job.folder.parent_path().filename().string()
                                                             : job.folder.filename().string();
    const int exit = job.Run(FileFaults("nomemory:" + std::string(c.calls) + ":" + name));
    const std::string log = ReadFile(job.temp / "ArchiveLoader.log");
    const std::string said = cp1251::ToUtf8(log);
    EXPECT_EQ(exit, 1) << said;
    EXPECT_NE(job.LogLine(W("Загрузка прервана ошибкой: не хватило памяти")), "") << said;
    EXPECT_TRUE(log.ends_with(W("Загрузка завершена"))) << said;
    const std::string folderText = W(std::filesystem::weakly_canonical(job.folder).string() + "/");
    std::set<std::int32_t> written;
    for (const auto& [day, bytes] : job.Days()) {
        const auto old = before.find(day);
        EXPECT_TRUE(bytes == job.Served(day) || (old != before.end() && bytes == old->second)) << day;
        if (old == before.end()) written.insert(day);
    }
    if (!c.reload) {
        EXPECT_EQ(DaysLoggedWritten(log, folderText), written) << said;
    }
    EXPECT_EQ(job.Run(), 0) << "the run after it";
    for (const std::int32_t day : job.days) {
        if (std::filesystem::exists(job.served / std::to_string(day))) {
            EXPECT_EQ(job.Day(day), job.Served(day)) << day;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Calls, FolderCallWithoutMemory,
    ::testing::Values(
        FolderCallCase{"looking at the job's folder to make it", "stat", Named::JobFolder, false},
        FolderCallCase{"making the job's folder", "mkdir", Named::JobFolder, false},
        FolderCallCase{"looking at a folder above the job's to make it", "stat", Named::FolderAbove, false},
        FolderCallCase{"flushing the job's folder once its days are in place", "openfolder", Named::JobFolder, false},
        FolderCallCase{"looking for a day on disk", "stat", Named::Day, false},
        FolderCallCase{"removing a day the server no longer lists", "remove", Named::Day, true}));

// Where a sweep below has the system refuse a socket call its memory.
struct SocketCallCase {
    const char* name;
    const char* calls;  // the calls refused, as the test library counts them
    const char* proxy;  // the proxy type the settings name; straight to the server when empty
};

void PrintTo(const SocketCallCase& c, std::ostream* os) { *os << c.name; }

class SocketCallWithoutMemory : public ::testing::TestWithParam<SocketCallCase> {};

// A connect, a send or a receive the system has no memory for is memory
// refused, not a server or a proxy that cannot be reached nor a connection
// that broke: the job ends at once with the memory line and the exit code
// of a failure, no request waits out its time-out, and the days already in
// are in place, whole and named. The server closes every connection after
// each reply, so that every day needs a connection (and a proxy's
// handshake) of its own; each call in turn is refused, and every one after
// it, until the job has all it needs and fetches its days.
TEST_P(SocketCallWithoutMemory, EndsTheJobWithTheMemoryLine)
{
    const SocketCallCase& c = GetParam();
    ProgramJob job(3, 0, 2, false, 1);
    std::optional<testing::ProxyDouble> proxy;
    if (*c.proxy) {
        proxy.emplace(std::string_view(c.proxy) == "SOCKS5" ? testing::ProxyKind::Socks5 : testing::ProxyKind::Http);
        ASSERT_TRUE(proxy->Start());
        job.SetProxy(c.proxy, proxy->Port());
    }
    const std::string folderText = W(std::filesystem::weakly_canonical(job.folder).string() + "/");
    bool fetched = false;
    for (int passed = 0; passed < 64 && !fetched; ++passed) {
        SCOPED_TRACE(std::string(c.calls) + " passed: " + std::to_string(passed));
        std::filesystem::remove_all(job.folder);
        const int exit = job.Run(FileFaults(std::string(c.calls) + ":" + std::to_string(passed)));
        const std::string log = ReadFile(job.temp / "ArchiveLoader.log");
        const std::string said = cp1251::ToUtf8(log);
        EXPECT_TRUE(log.ends_with(W("Загрузка завершена"))) << said;
        const std::set<std::int32_t> onDisk = WholeDaysOnDisk(job);
        EXPECT_EQ(DaysLoggedWritten(log, folderText), onDisk) << said;
        EXPECT_EQ(job.LogLine(W("Превышен таймаут ожидания.")), "") << said;
        if (exit == 0) {
            fetched = true;
            break;
        }
        EXPECT_EQ(exit, 1) << said;
        EXPECT_NE(job.LogLine(W("Загрузка прервана ошибкой: не хватило памяти")), "") << said;
        if (::testing::Test::HasFailure()) return;
    }
    EXPECT_TRUE(fetched);
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), job.Served(day)) << day;
}

INSTANTIATE_TEST_SUITE_P(Calls, SocketCallWithoutMemory,
                         ::testing::Values(SocketCallCase{"a connect to the server", "connects", ""},
                                           SocketCallCase{"a send to the server", "sends", ""},
                                           SocketCallCase{"a receive from the server", "receives", ""},
                                           SocketCallCase{"a connect to a SOCKS5 proxy", "connects", "SOCKS5"},
                                           SocketCallCase{"a send through a SOCKS5 proxy", "sends", "SOCKS5"},
                                           SocketCallCase{"a receive through a SOCKS5 proxy", "receives", "SOCKS5"},
                                           SocketCallCase{"a send through an HTTP proxy", "sends", "HTTP"},
                                           SocketCallCase{"a receive through an HTTP proxy", "receives", "HTTP"}));

// Memory the program cannot get fails the job, never the program: whichever
// allocation of the main thread fails (it reads the settings, lists the
// temporary folder and the job's folder, and runs the job), the program
// ends by itself with an exit code, its run log says that memory ran out
// (or that a thread, which needs memory too, could not be started) and ends
// as every run's does, and every day file is whole and in place, old or
// new. A reload of a folder of days, with each allocation of a sound run's
// in turn refused; the allocations are shared out among a few jobs that
// run side by side.
TEST(ProgramTest, AnAllocationThatFailsEndsTheJobWithALineNeverAnAbort)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator cannot be stood in for";
    constexpr int kJobs = 4;
    std::atomic<int> failedRuns = 0;
    std::atomic<int> swept = 0;  // jobs that refused every allocation in their share
    const auto sweep = [&](int lane) {
        ProgramJob job(3, 0, 2);
        const auto first = job.FetchThenReload();
        std::map<std::int32_t, std::string> renewed;
        for (const std::int32_t day : job.days)
            renewed[day] = job.Served(day);
        // Another machine's downloader is writing a day there, the file
        // written anew before every run: the job's look for temporary files
        // left behind lists it, and leaves it.
        const std::string writing = "." + std::to_string(job.days[1]) + ".tmp-" +
                                    std::to_string(std::stol(ReadFile("/proc/sys/kernel/pid_max")) + 1) + "-0";
        const std::filesystem::path count = job.fixture / "allocations";
        kestra::test::WriteFile(job.folder / writing, "half a day");
        ASSERT_EQ(job.Run(AllocFaults(0, count)), 0);
        const long allocations = std::stol(ReadFile(count));
        ASSERT_GT(allocations, 100);
        const std::filesystem::path logFile = job.temp / "ArchiveLoader.log";
        for (long failing = lane + 1; failing <= allocations; failing += kJobs) {
            SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations));
            // The server's days change at every run, so a day replaced shows.
            for (const auto& [day, bytes] : failing % 2 ? first : renewed)
                kestra::test::WriteFile(job.served / std::to_string(day), bytes);
            kestra::test::WriteFile(job.folder / writing, "half a day");
            std::filesystem::remove(logFile);
            const int exit = job.Run(AllocFaults(failing));
            ASSERT_NE(exit, -2000) << "the program did not end by itself";
            ASSERT_TRUE(exit == 0 || exit == 1 || exit == 75) << exit;
            failedRuns += exit != 0;
            // None, or empty, only when the memory refused was needed to
            // open the run log: the program then runs without one.
            const std::string log = std::filesystem::exists(logFile) ? ReadFile(logFile) : "";
            if (!log.empty()) {
                EXPECT_TRUE(log.ends_with(W("Загрузка завершена"))) << cp1251::ToUtf8(log);
                EXPECT_EQ(log.find("bad_alloc"), std::string::npos) << cp1251::ToUtf8(log);
                if (exit != 0) {
                    EXPECT_TRUE(job.LogLine(W("не хватило памяти")) != "" ||
                                job.LogLine(W("Загрузка прервана ошибкой: Не удалось запустить ")) != "")
                        << cp1251::ToUtf8(log);
                }
            }
            const auto days = job.Days();
            ASSERT_EQ(days.size(), job.days.size());
            for (const auto& [day, bytes] : days)
                EXPECT_TRUE(bytes == first.at(day) || bytes == renewed.at(day)) << day;
            EXPECT_EQ(job.Others(), std::set<std::string>{writing});
            if (::testing::Test::HasFailure()) return;
        }
        ++swept;
    };
    SweepSideBySide(kJobs, sweep, swept);
    EXPECT_GT(failedRuns.load(), 0);
}

// Where a sweep below refuses memory.
struct MemoryCase {
    const char* name;
    const char* thread;  // the name the threads refused give themselves; the main thread when empty
    bool compressed;     // the server compresses its replies
    int closeAfter;      // the server closes each connection after that many replies (0: never)
    long step;           // every step-th allocation is refused in turn
};

void PrintTo(const MemoryCase& c, std::ostream* os) { *os << c.name; }

class MemoryRefused : public ::testing::TestWithParam<MemoryCase> {};

// Memory refused to any of the program's threads, at any point of a job,
// ends the job, never hangs it nor loses a request: whichever allocation of
// the thread fails, the program ends by itself with exit code 0 (the job
// was done) or 1 (ended), and then its run log says that memory, or a
// thread (which needs memory to start), could not be had; no request waits
// out its time-out, no reply is blamed on the server, every day on disk is
// whole, and named written in the run log (none that is not on disk); a
// sound run after it fetches every day. Each allocation a sound run of the
// thread makes is refused in turn (every fifth on the main thread, which
// makes many), on a server that closes every connection after each reply,
// so that the sending thread connects for every day, or one that
// compresses its replies, so that the receiving thread inflates them; the
// allocations are shared out among a few jobs that run side by side.
TEST_P(MemoryRefused, EndsTheJobWithALineNeverAHang)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator cannot be stood in for";
    const MemoryCase& c = GetParam();
    constexpr int kJobs = 4;
    std::atomic<int> ended = 0;  // runs the memory refused ended
    std::atomic<int> swept = 0;  // jobs that refused every allocation of their share
    const auto sweep = [&](int lane) {
        ProgramJob job(3, 0, 2, c.compressed, c.closeAfter);
        const std::filesystem::path count = job.fixture / "allocations";
        ASSERT_EQ(job.Run(AllocFaultsOf(c.thread, 0, false, count)), 0);
        // A sound run's count, and a few more: a job that connects at other
        // moments makes a few more.
        const long allocations = std::stol(ReadFile(count)) + 8;
        const std::filesystem::path logFile = job.temp / "ArchiveLoader.log";
        const std::string folderText = W(std::filesystem::weakly_canonical(job.folder).string() + "/");
        for (long failing = 1 + lane * c.step; failing <= allocations; failing += kJobs * c.step) {
            SCOPED_TRACE("allocation " + std::to_string(failing) + " of " + std::to_string(allocations));
            std::filesystem::remove_all(job.folder);
            std::filesystem::remove(logFile);
            const int exit = job.Run(AllocFaultsOf(c.thread, failing));
            ASSERT_NE(exit, -2000) << "the program did not end by itself";
            const std::string log = ReadFile(logFile);
            const std::string said = cp1251::ToUtf8(log);
            EXPECT_TRUE(exit == 0 || exit == 1) << exit << "\n" << said;
            EXPECT_TRUE(log.ends_with(W("Загрузка завершена"))) << said;
            EXPECT_EQ(job.LogLine(W("Превышен таймаут ожидания.")), "") << said;
            EXPECT_EQ(job.LogLine(W("Ответ сервера")), "") << said;
            EXPECT_EQ(log.find("bad_alloc"), std::string::npos) << said;
            if (exit == 1) {
                ++ended;
                // Memory, wherever it ran out, is said in the one memory
                // line; a thread that could not start, by its own.
                const std::string why = job.LogLine(W("Загрузка прервана ошибкой: "));
                EXPECT_TRUE(why.ends_with(W("Загрузка прервана ошибкой: не хватило памяти")) ||
                            why.find(W("Загрузка прервана ошибкой: Не удалось запустить ")) != std::string::npos)
                    << said;
            }
            const std::set<std::int32_t> onDisk = WholeDaysOnDisk(job);
            if (exit == 0) {
                EXPECT_EQ(onDisk.size(), job.days.size());
            }
            EXPECT_EQ(DaysLoggedWritten(log, folderText), onDisk) << said;
            if (std::filesystem::exists(job.folder)) {
                EXPECT_EQ(job.Others(), std::set<std::string>{});
            }
            if (exit != 0) {
                EXPECT_EQ(job.Run(), 0) << "the run after it";
                for (const std::int32_t day : job.days)
                    EXPECT_EQ(job.Day(day), job.Served(day)) << day;
            }
            if (::testing::Test::HasFailure()) return;
        }
        ++swept;
    };
    SweepSideBySide(kJobs, sweep, swept);
    // The threads that help put days on disk only wait and flush: they
    // take no memory, and none is refused them.
    if (std::string_view(c.thread) != "zivo-flush-help") {
        EXPECT_GT(ended.load(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Threads, MemoryRefused,
    ::testing::Values(MemoryCase{"the sending thread, connecting for every day", "zivo-send", false, 1, 1},
                      MemoryCase{"the receiving thread, reading every day on a new connection", "zivo-recv", false, 1,
                                 1},
                      MemoryCase{"the receiving thread, inflating the replies", "zivo-recv", true, 0, 1},
                      MemoryCase{"the trace logger's thread", "zivo-log", false, 1, 1},
                      MemoryCase{"the thread that puts the days on disk", "zivo-flush", false, 0, 1},
                      MemoryCase{"the threads that help it", "zivo-flush-help", false, 0, 1},
                      MemoryCase{"the main thread, connecting for every day", "", false, 1, 5}));

// Memory short from the very start of a run, and from any later moment on:
// the run log still says that memory ran out, and ends as every run's does;
// the program ends by itself with the exit code of a failure.
TEST(ProgramTest, MemoryGoneFromTheStartOrAnyLaterMomentEndsTheRunWithALine)
{
    if (kSanitized) GTEST_SKIP() << "a sanitizer's allocator cannot be stood in for";
    ProgramJob job(3, 0, 2);
    const std::filesystem::path count = job.fixture / "allocations";
    ASSERT_EQ(job.Run(AllocFaultsOf("", 0, false, count)), 0);
    const long allocations = std::stol(ReadFile(count));
    const std::filesystem::path logFile = job.temp / "ArchiveLoader.log";
    // Every one of the first allocations, then every 37th.
    for (long from = 1; from <= allocations; from += from < 40 ? 1 : 37) {
        SCOPED_TRACE("from allocation " + std::to_string(from) + " of " + std::to_string(allocations));
        std::filesystem::remove_all(job.folder);
        std::filesystem::remove(logFile);
        const int exit = job.Run(AllocFaultsOf("", from, true));
        const std::string log = std::filesystem::exists(logFile) ? ReadFile(logFile) : "";
        // 0 only when memory went once the job was done.
        EXPECT_TRUE(exit == 1 || (exit == 0 && job.Days().size() == job.days.size())) << exit;
        if (exit == 1) {
            EXPECT_NE(job.LogLine(W("Загрузка прервана ошибкой: не хватило памяти")), "") << cp1251::ToUtf8(log);
        }
        EXPECT_TRUE(log.ends_with(W("Загрузка завершена"))) << cp1251::ToUtf8(log);
        for (const auto& [day, bytes] : job.Days())
            EXPECT_EQ(bytes, job.Served(day)) << day;
        if (::testing::Test::HasFailure()) return;
    }
}

// A reload whose day cannot be written (the disk is full) keeps that day's
// old file and leaves no temporary file; the day counts as missing.
TEST(ProgramTest, AReloadWhoseDayCannotBeWrittenKeepsItsOldFile)
{
    ProgramJob job(3, 0, 2);
    const auto before = job.FetchThenReload();
    const std::int32_t full = job.days[1];
    EXPECT_EQ(job.Run(FileFaults("nospace:" + std::to_string(full))), 75);
    EXPECT_EQ(job.Day(full), before.at(full));
    EXPECT_EQ(job.Day(job.days[0]), "new " + std::to_string(job.days[0]));
    EXPECT_EQ(job.Day(job.days[2]), "new " + std::to_string(job.days[2]));
    EXPECT_EQ(job.Others(), std::set<std::string>{});
    EXPECT_TRUE(job.LogLine(W("Ошибка при записи данных в файл ")).ends_with("/" + std::to_string(full)));
    EXPECT_NE(job.LogLine(W("Не загружено дней: 1")), "");
}

// A reload killed after a day's new bytes are written but before they
// replace its file (by the terminal closing, or a kill) leaves every day it
// had not replaced as it was, and its temporary file behind; a later job for
// the folder removes that file and nothing else.
TEST(ProgramTest, AReloadKilledBeforeARenameKeepsEveryOldDayAndALaterJobRemovesItsTemporaryFile)
{
    for (const int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        ProgramJob job(3, 0, 2);
        const auto before = job.FetchThenReload();
        const std::string leftover = job.KillBeforeRenameOf(job.days[1], signal);
        ASSERT_NE(leftover, "") << "the reload never came to the rename of " << job.days[1];
        EXPECT_EQ(job.Others(), std::set<std::string>{leftover});
        EXPECT_EQ(job.Day(job.days[0]), "new " + std::to_string(job.days[0]));
        EXPECT_EQ(job.Day(job.days[1]), before.at(job.days[1]));
        EXPECT_EQ(job.Day(job.days[2]), before.at(job.days[2]));

        const auto interrupted = job.Days();
        job.Age(leftover);
        job.args.back() = "";
        EXPECT_EQ(job.Run(), 0);
        EXPECT_EQ(job.Others(), std::set<std::string>{});
        EXPECT_EQ(job.Days(), interrupted);
        EXPECT_TRUE(job.LogLine(W("Удаление ") + leftover).ends_with(W("Удаление ") + leftover + W(" ОК")));
    }
}

// The next job removes a killed run's temporary file as soon as it comes to
// the folder, whatever the server's list then is: one that names no day, or
// one that cannot be had.
TEST(ProgramTest, AKilledRunsTemporaryFileIsRemovedWhateverTheNextList)
{
    struct Case {
        const char* list;
        bool fails;
        int exit;
    };
    for (const Case c : {Case{"empty", false, 0}, Case{"failing", true, 75}}) {
        SCOPED_TRACE(c.list);
        ProgramJob job(3, 0, 2);
        job.FetchThenReload();
        const std::string leftover = job.KillBeforeRenameOf(job.days[1], SIGKILL);
        ASSERT_NE(leftover, "") << "the reload never came to the rename of " << job.days[1];
        const auto interrupted = job.Days();
        job.Age(leftover);
        if (c.fails) {
            job.server.SetPolicy([](const testing::ArchiveRequestSeen& r) {
                return r.Kind == 3 ? testing::ArchiveAction::Close : testing::ArchiveAction::Answer;
            });
        } else {
            for (const std::int32_t day : job.days)
                std::filesystem::remove(job.served / std::to_string(day));
        }
        job.args.back() = "";
        EXPECT_EQ(job.Run(), c.exit);
        EXPECT_EQ(job.Others(), std::set<std::string>{});
        EXPECT_EQ(job.Days(), interrupted);
        EXPECT_NE(job.LogLine(W("Удаление ") + leftover + W(" ОК")), "");
    }
}

// A folder may be shared with another machine whose downloader is writing a
// day there: its temporary file names a process this machine does not have.
// While that file is fresh the job leaves it to its writer; such a file left
// long ago is removed.
TEST(ProgramTest, AFreshTemporaryFileOfAWriterOnAnotherMachineIsKept)
{
    ProgramJob job(3, 0, 2);
    ASSERT_EQ(job.Run(), 0);
    // No process here has a number above the system's largest.
    const std::string elsewhere = std::to_string(std::stol(ReadFile("/proc/sys/kernel/pid_max")) + 1);
    const std::string writing = "." + std::to_string(job.days[1]) + ".tmp-" + elsewhere + "-0";
    const std::string abandoned = "." + std::to_string(job.days[2]) + ".tmp-" + elsewhere + "-3";
    kestra::test::WriteFile(job.folder / writing, "half a day");
    kestra::test::WriteFile(job.folder / abandoned, "left");
    job.Age(abandoned);
    EXPECT_EQ(job.Run(), 0);
    EXPECT_EQ(job.Others(), std::set<std::string>{writing});
    EXPECT_EQ(ReadFile(job.folder / writing), "half a day");
}

// The server's answer must not wipe an archive when it names no day of the
// job's range: a reload then removes nothing and says so, and the job has no
// day missing. The server here lists every day it holds: none at all, or
// only days of another month.
TEST(ProgramTest, AReloadTheServerListsNoDayOfTheRangeForRemovesNothing)
{
    struct Case {
        const char* held;
        int otherDays;
    };
    for (const Case c : {Case{"no day", 0}, Case{"days of another month", 4}}) {
        SCOPED_TRACE(c.held);
        ProgramJob job(3, 0, 2);
        ASSERT_EQ(job.Run(), 0);
        const auto before = job.Days();
        for (const std::int32_t day : job.days)
            std::filesystem::remove(job.served / std::to_string(day));
        if (c.otherDays > 0) testing::WriteDays(job.served, 5, 20240301, c.otherDays, 20);
        job.args.back() = "-reload";
        EXPECT_EQ(job.Run(), 0);
        EXPECT_EQ(job.Days(), before);
        EXPECT_NE(job.LogLine(W("Получен список идентификаторов. Количество: ") + std::to_string(c.otherDays)), "");
        EXPECT_NE(job.LogLine(W("Сервер не назвал ни одного дня: файлы не удалены.")), "");
        EXPECT_EQ(job.DayRequests(), 3);  // the first run's
    }
}

// A disk that cannot flush the job's folder may lose the renames of the
// job's days: the job says so in its run log and ends with the code that
// has the terminal ask again, and the next run, on a sound disk, finds every
// day in place and asks for none.
TEST(ProgramTest, AFolderThatCannotBeFlushedEndsTheJobWith75)
{
    ProgramJob job(3, 0, 2);
    EXPECT_EQ(job.Run(FileFaults("foldereio")), 75);
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), job.Served(day)) << day;
    const std::string folderText = W(std::filesystem::canonical(job.folder).string() + "/");
    EXPECT_NE(job.LogLine(W("Ошибка при записи на диск каталога ") + folderText), "");
    EXPECT_EQ(job.LogLine(W("Не загружено дней")), "");

    EXPECT_EQ(job.Run(), 0);
    EXPECT_EQ(job.DayRequests(), 3);  // the first run's
    EXPECT_EQ(job.LogLine(W("Ошибка при записи на диск каталога ")), "");
}

// The run log is Windows-1251 text like every text of the program, paths
// too; the settings' output folder is such a text. A folder with Cyrillic
// letters, the program's own or the one the settings name, is the folder of
// that name on disk and reads in the run log as it is written.
TEST(ProgramTest, CyrillicFoldersAreNamedAndLoggedAsWritten)
{
    struct Case {
        const char* programFolder;  // where the program runs (UTF-8, as the file system names it)
        const char* directory;      // the settings' "Directory" (UTF-8 here, Windows-1251 in the file)
        const char* output;         // the base folder that follows, under the program's
    };
    for (const Case c : {Case{"Папка терминала", "Archive", "Archive"}, Case{"terminal", "Мой архив", "Мой архив"},
                         Case{"Папка терминала", ".\\Архив\\Дни", "Архив/Дни"}}) {
        SCOPED_TRACE(c.directory);
        ProgramJob job(2, 0, 1);
        job.SetDirectory(W(c.directory));
        const std::filesystem::path program = job.terminalArchive / c.programFolder;
        std::filesystem::create_directories(program);
        EXPECT_EQ(RunProgram(job.temp, job.args, program), 0);
        const std::string sub = std::string(c.output) + "/ALL_TRADES/TQBR/SBER/1 minute";
        const std::filesystem::path folder = program / sub;
        for (const std::int32_t day : job.days)
            EXPECT_EQ(ReadFile(folder / std::to_string(day)), job.Served(day)) << day;
        const std::string folderText = W(std::filesystem::canonical(program).string() + "/" + sub + "/");
        EXPECT_NE(job.LogLine(W("Создание каталога ") + folderText), "");
        EXPECT_NE(job.LogLine(W("Ответ записан в файл ") + folderText + std::to_string(job.days[1])), "");
        EXPECT_NE(job.LogLine(W("\tКаталог:") + W(c.directory)), "");
    }
}

// A server that sends what the downloader did not ask for, or far more than
// it asked for: a day list, a day's reply repeated after the day has come,
// and replies under ids nobody asked for, each of which would take a
// gigabyte once read, compressed (a megabyte on the wire) and plain. The
// downloader reads every frame through its fixed buffer: its memory stays
// small, as it does when the system allows it little, the job ends with
// its exit code and the run log names the reply it refused or dropped.
TEST(ProgramTest, RepliesThatWouldTakeAGigabyteCostTheProgramNoMoreThanItsBuffer)
{
    struct Case {
        const char* name;
        testing::ArchiveAction action;
        bool onList;  // else on the first day
        int exit;
        std::vector<std::string> lines;  // the run log's lines that name what happened
    };
    const std::string dropped = W("Отброшен ответ сервера, которого не ждали: сообщение ");
    const Case cases[] = {
        {"a day list of a gigabyte",
         testing::ArchiveAction::Huge,
         true,
         75,
         {W("Запрос завершен с ошибкой. Ответ сервера отвергнут: данные ответа (1000000000 байт) больше допустимых "
            "для этого запроса (800005 байт)."),
          W("Ошибка в процессе загрузки идентификаторов файлов! Код -2.")}},
        // The list is message 1, the first day message 2.
        {"a day's reply repeated", testing::ArchiveAction::RepeatedHuge, false, 0, {dropped + "2, "}},
        {"replies nobody asked for", testing::ArchiveAction::UnaskedHuge, false, 0, {dropped + "1000002, "}},
    };
    // The user's limit on the address space: far less than a gigabyte.
    constexpr long kLimitKb = 256 * 1024;
    for (const Case& c : cases) {
        for (const bool compressed : {true, false}) {
            for (const long limit : {0L, kLimitKb}) {
                SCOPED_TRACE(std::string(c.name) + (compressed ? ", compressed" : ", plain") +
                             (limit ? ", address space limited" : ""));
                if (limit && kSanitized) continue;
                ProgramJob job(3, 0, 2, compressed);
                const std::int32_t first = job.days[0];
                job.server.SetPolicy([&](const testing::ArchiveRequestSeen& r) {
                    const bool hit = c.onList ? r.Kind == 3 : r.DayId == first;
                    return hit ? c.action : testing::ArchiveAction::Answer;
                });
                const std::filesystem::path peak = job.temp / "peak";
                EXPECT_EQ(job.Run(PeakMemoryTo(peak), limit), c.exit);
                const std::string log = ReadFile(job.temp / "ArchiveLoader.log");
                for (const std::string& line : c.lines)
                    EXPECT_NE(job.LogLine(line), "") << cp1251::ToUtf8(log);
                EXPECT_TRUE(log.ends_with(W("Загрузка завершена"))) << cp1251::ToUtf8(log);
                if (c.exit == 0) {
                    for (const std::int32_t day : job.days)
                        EXPECT_EQ(job.Day(day), job.Served(day)) << day;
                }
                const long long peakKb = PeakMemoryKb(peak);
                EXPECT_GT(peakKb, 0) << "the program did not end by itself";
                if (!kSanitized) {
                    EXPECT_LT(peakKb, 64 * 1024);
                }
            }
        }
    }
}

// A frame nobody waited for whose header announces a length no frame can
// have cannot be read past: its connection ends there, the run log says the
// reply was refused for its length (not that it was merely dropped), and
// the day whose reply it cut off is asked again and written.
TEST(ProgramTest, AStrayFrameOfAnImpossibleLengthIsLoggedAsRefusedForItsLength)
{
    ProgramJob job(3, 0, 2);
    const std::int32_t first = job.days[0];
    std::atomic<bool> once = true;
    job.server.SetPolicy([&](const testing::ArchiveRequestSeen& r) {
        return r.DayId == first && once.exchange(false) ? testing::ArchiveAction::StrayLength
                                                        : testing::ArchiveAction::Answer;
    });
    EXPECT_EQ(job.Run(), 0);
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), job.Served(day)) << day;
    const std::string log = cp1251::ToUtf8(ReadFile(job.temp / "ArchiveLoader.log"));
    // The list is message 1, the first day message 2.
    EXPECT_NE(job.LogLine(W("Ответ сервера отвергнут: сообщение 1000002, длина данных 2147483647 байт вне "
                            "допустимых пределов (0..1000000000).")),
              "")
        << log;
    EXPECT_EQ(job.LogLine(W("Отброшен ответ сервера, которого не ждали")), "") << log;
    EXPECT_NE(job.LogLine(W("Повторный запрос идентификатора ") + std::to_string(first)), "") << log;
}

// A day whose file cannot be put on disk is not written: the run log says
// so, and only so; the days around it are written, each said once.
TEST(ProgramTest, ADayThatCannotBeFlushedIsLoggedOnlyAsNotWritten)
{
    ProgramJob job(3, 0, 2);
    const auto before = job.FetchThenReload();
    const std::int32_t failing = job.days[1];
    EXPECT_EQ(job.Run(FileFaults("syncfail:" + std::to_string(failing))), 75);
    EXPECT_EQ(job.Day(failing), before.at(failing));
    const std::string folderText = W(std::filesystem::canonical(job.folder).string() + "/");
    const std::string log = ReadFile(job.temp / "ArchiveLoader.log");
    EXPECT_EQ(DaysLoggedWritten(log, folderText), (std::set<std::int32_t>{job.days[0], job.days[2]}))
        << cp1251::ToUtf8(log);
    EXPECT_NE(job.LogLine(W("Ошибка при записи данных в файл ") + folderText + std::to_string(failing)), "");
    EXPECT_NE(job.LogLine(W("Не загружено дней: 1")), "");
}

// The run log names a day written only once it is in place: a reload
// killed while one day waits for its rename has named none of the days
// from that one on, though the later ones had already come.
TEST(ProgramTest, ARunLogOfAKilledJobNamesWrittenOnlyTheDaysInPlace)
{
    ProgramJob job(12, 0, 11);
    const auto before = job.FetchThenReload();
    const std::size_t stopped = 6;
    const std::string leftover = job.KillBeforeRenameOf(job.days[stopped], SIGKILL);
    ASSERT_NE(leftover, "") << "the reload never came to the rename of " << job.days[stopped];
    const std::string folderText = W(std::filesystem::canonical(job.folder).string() + "/");
    const std::string log = ReadFile(job.temp / "ArchiveLoader.log");
    std::set<std::int32_t> inPlace;
    for (const std::int32_t day : job.days)
        if (job.Day(day) != before.at(day)) inPlace.insert(day);
    EXPECT_EQ(inPlace, (std::set<std::int32_t>(job.days.begin(), job.days.begin() + stopped)));
    const auto named = DaysLoggedWritten(log, folderText);
    EXPECT_TRUE(std::includes(inPlace.begin(), inPlace.end(), named.begin(), named.end()))
        << "named written: " << named.size() << " days, the last " << (named.empty() ? 0 : *named.rbegin()) << "\n"
        << cp1251::ToUtf8(log);
}

// The days of a job are put on disk side by side and renamed in their
// order: a reload killed while one day waits for its rename has replaced
// the days before it, and no other, and leaves only that day's temporary
// file (the days after it have no name yet).
TEST(ProgramTest, AReloadKilledAmidItsDaysFlushesHasReplacedTheDaysBeforeTheOneStopped)
{
    ProgramJob job(12, 0, 11);
    const auto before = job.FetchThenReload();
    const std::size_t stopped = 6;
    const std::string leftover = job.KillBeforeRenameOf(job.days[stopped], SIGKILL);
    ASSERT_NE(leftover, "") << "the reload never came to the rename of " << job.days[stopped];
    EXPECT_EQ(job.Others(), std::set<std::string>{leftover});
    for (std::size_t i = 0; i < job.days.size(); ++i) {
        const std::int32_t day = job.days[i];
        EXPECT_EQ(job.Day(day), i < stopped ? "new " + std::to_string(day) : before.at(day)) << day;
    }
}

}  // namespace
}  // namespace kestra::zivozarivid

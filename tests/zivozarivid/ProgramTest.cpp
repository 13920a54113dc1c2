// Runs the built program as the terminal does: arguments as a vector, the
// shared temporary folder given through the environment.
#include "platform/Cp1251.h"
#include "testing/ArchiveFixture.h"
#include "testing/ArchiveServerDouble.h"
#include "tests/common/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

int RunProgram(const TempDir& temp, std::vector<std::string> args, const std::filesystem::path& folder = {})
{
    const std::string program = ProgramPath();
    std::vector<std::string> env{"XDG_RUNTIME_DIR=" + temp.path().string()};
    for (char** e = environ; *e; ++e)
        if (std::string_view(*e).rfind("XDG_RUNTIME_DIR=", 0) != 0) env.emplace_back(*e);
    args.insert(args.begin(), program);
    std::vector<char*> argv, envp;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1000;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -2000;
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
    ProgramJob(int dayCount, std::size_t first, std::size_t last)
        : served(testing::DayFolder(fixture.path(), "ALL_TRADES", "TQBR", "SBER", 5)),
          days(testing::WriteDays(served, 5, 20240110, dayCount, 20)), server(Options(fixture.path()))
    {
        kestra::test::WriteFile(temp / "KestraArchiveLoader.ini",
                                "[Network]\nHID=102\nIP=127.0.0.1\nPort=" + std::to_string(server.Port()) +
                                    "\n[Output]\nDirectory=Archive\n");
        args = {"-code:SBER",
                "-board:TQBR",
                "-table:ALL_TRADES",
                "-period:1M",
                "-to:" + std::to_string(testing::DayStart(days[last]) + 1),
                "-from:" + std::to_string(testing::DayStart(days[first])),
                "-caller:Kestra",
                ""};
    }

    // Runs the program in the terminal's archive folder; its exit code.
    int Run() { return RunProgram(temp, args, terminalArchive.path()); }
    std::string Day(std::int32_t day) const { return ReadFile(folder / std::to_string(day)); }
    std::string Served(std::int32_t day) const { return ReadFile(served / std::to_string(day)); }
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
    static testing::ArchiveServerOptions Options(const std::filesystem::path& root)
    {
        testing::ArchiveServerOptions options;
        options.Root = root;
        return options;
    }
};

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
    ASSERT_EQ(job.Run(), 0);
    std::map<std::int32_t, std::string> before;
    for (const std::int32_t day : job.days)
        before[day] = job.Day(day);
    // The server's data changes after the first run, so a replaced day shows.
    for (const std::int32_t day : job.days)
        kestra::test::WriteFile(job.served / std::to_string(day), "new " + std::to_string(day));

    std::atomic<bool> dropping = true;
    job.server.SetPolicy([&](const testing::ArchiveRequestSeen& r) {
        return dropping && r.Kind == 5 ? testing::ArchiveAction::Close : testing::ArchiveAction::Answer;
    });
    job.args.back() = "-reload";
    EXPECT_EQ(job.Run(), 75);
    for (const auto& [day, bytes] : before)
        EXPECT_EQ(job.Day(day), bytes) << day;
    EXPECT_NE(ReadFile(job.temp / "ArchiveLoader.log").find(W("Не загружено дней: 4")), std::string::npos);

    dropping = false;
    EXPECT_EQ(job.Run(), 0);
    for (const std::int32_t day : job.days)
        EXPECT_EQ(job.Day(day), "new " + std::to_string(day)) << day;
}

}  // namespace
}  // namespace kestra::zivozarivid

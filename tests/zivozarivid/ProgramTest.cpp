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

// As the terminal runs a job: started in its archive folder with the settings
// it wrote, the day files land in "Archive" below that folder.
TEST(ProgramTest, AJobFetchesTheMissingDaysOfItsRange)
{
    TempDir temp, fixture, terminalArchive;
    const auto served = testing::DayFolder(fixture.path(), "ALL_TRADES", "TQBR", "SBER", 5);
    const auto days = testing::WriteDays(served, 5, 20240110, 6, 20);
    testing::ArchiveServerOptions options;
    options.Root = fixture.path();
    testing::ArchiveServerDouble server(options);
    kestra::test::WriteFile(temp / "KestraArchiveLoader.ini",
                            "[Network]\nHID=102\nIP=127.0.0.1\nPort=" + std::to_string(server.Port()) +
                                "\n[Output]\nDirectory=Archive\n");
    const std::vector<std::string> job{"-code:SBER",
                                       "-board:TQBR",
                                       "-table:ALL_TRADES",
                                       "-period:1M",
                                       "-to:" + std::to_string(testing::DayStart(days[5]) + 1),
                                       "-from:" + std::to_string(testing::DayStart(days[1])),
                                       "-caller:Kestra"};
    const auto dayRequests = [&] {
        int n = 0;
        for (const auto& r : server.Requests())
            n += r.Kind == 5;
        return n;
    };

    auto args = job;
    args.push_back("");
    EXPECT_EQ(RunProgram(temp, args, terminalArchive.path()), 0);
    const auto folder = terminalArchive / "Archive/ALL_TRADES/TQBR/SBER/1 minute";
    for (std::size_t i = 1; i < days.size(); ++i)
        EXPECT_EQ(ReadFile(folder / std::to_string(days[i])), ReadFile(served / std::to_string(days[i])));
    EXPECT_FALSE(std::filesystem::exists(folder / std::to_string(days[0])));
    EXPECT_EQ(dayRequests(), 5);

    EXPECT_EQ(RunProgram(temp, args, terminalArchive.path()), 0);
    EXPECT_EQ(dayRequests(), 5);

    args.back() = "-reload";
    EXPECT_EQ(RunProgram(temp, args, terminalArchive.path()), 0);
    EXPECT_EQ(dayRequests(), 10);
    const auto seen = server.Requests();
    EXPECT_EQ(seen.front().Id, 1);
    EXPECT_EQ(seen.front().Hid, 102);
    EXPECT_EQ(seen.front().SourceHid, 0);
    EXPECT_NE(ReadFile(temp / "ArchiveLoader.log").find(W("Получен список идентификаторов. Количество: 6")),
              std::string::npos);
}

// A day whose every request is lost with its connection is missing at the
// end: the job says so with the exit code that has the terminal ask again,
// and the next run fetches only that day.
TEST(ProgramTest, AJobWithADayMissingDoesNotEndWithZero)
{
    TempDir temp, fixture, terminalArchive;
    const auto served = testing::DayFolder(fixture.path(), "ALL_TRADES", "TQBR", "SBER", 5);
    const auto days = testing::WriteDays(served, 5, 20240110, 3, 20);
    testing::ArchiveServerOptions options;
    options.Root = fixture.path();
    testing::ArchiveServerDouble server(options);
    std::atomic<bool> failing = true;
    server.SetPolicy([&](const testing::ArchiveRequestSeen& r) {
        return failing && r.DayId == days[1] ? testing::ArchiveAction::CutOff : testing::ArchiveAction::Answer;
    });
    kestra::test::WriteFile(temp / "KestraArchiveLoader.ini",
                            "[Network]\nHID=102\nIP=127.0.0.1\nPort=" + std::to_string(server.Port()) +
                                "\n[Output]\nDirectory=Archive\n");
    const std::vector<std::string> job{"-code:SBER",
                                       "-board:TQBR",
                                       "-table:ALL_TRADES",
                                       "-period:1M",
                                       "-to:" + std::to_string(testing::DayStart(days[2]) + 1),
                                       "-from:" + std::to_string(testing::DayStart(days[0])),
                                       "-caller:Kestra",
                                       ""};
    const auto folder = terminalArchive / "Archive/ALL_TRADES/TQBR/SBER/1 minute";

    EXPECT_EQ(RunProgram(temp, job, terminalArchive.path()), 75);
    EXPECT_FALSE(std::filesystem::exists(folder / std::to_string(days[1])));
    EXPECT_EQ(ReadFile(folder / std::to_string(days[2])), ReadFile(served / std::to_string(days[2])));
    EXPECT_NE(ReadFile(temp / "ArchiveLoader.log").find(W("Не загружено дней: 1")), std::string::npos);

    failing = false;
    const std::size_t before = server.Requests().size();
    EXPECT_EQ(RunProgram(temp, job, terminalArchive.path()), 0);
    for (const std::int32_t day : days)
        EXPECT_EQ(ReadFile(folder / std::to_string(day)), ReadFile(served / std::to_string(day))) << day;
    const auto seen = server.Requests();
    ASSERT_EQ(seen.size(), before + 2);  // the list and the missing day
    EXPECT_EQ(seen.back().DayId, days[1]);
}

}  // namespace
}  // namespace kestra::zivozarivid

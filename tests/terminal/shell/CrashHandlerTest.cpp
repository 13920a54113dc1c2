/*
 * Checks how a crash is reported and when the program is started again. The first tests call the
 * path, sending, relaunch and notice functions directly, with tables of input and expected result.
 * The last three run a separate program that really crashes: each writes a crash count to
 * "crashes_left" in a temporary folder, lets RunChildAndDescendants start the program there and
 * wait for all it leaves behind, and then reads "starts.log" and the reports. The wait must come
 * first, as a relaunched instance outlives the one that crashed.
 */
#include "terminal/shell/CrashHandler.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/Cp1251.h"
#include "tests/common/TestSupport.h"

namespace {

using namespace std::chrono_literals;
using kestra::test::BinaryDir;
using kestra::test::TempDir;

TEST(CrashHandler, ReportPath)
{
    EXPECT_EQ(kestra::crash::ReportPath("/opt/ruzore", 42), "/opt/ruzore/broker_crash_42.dmp");
    EXPECT_EQ(kestra::crash::ReportPath("/opt/ruzore/", 42), "/opt/ruzore/broker_crash_42.dmp");
    EXPECT_EQ(kestra::crash::ReportPath("", 7), "broker_crash_7.dmp");
}

TEST(CrashHandler, OnlyOwnReportsInTheProgramFolderMayBeSent)
{
    // None of the named reports is created, so acceptance here depends on the place and the name
    // alone. "sub" does exist, so that "sub/../" can be resolved on disk.
    TempDir dir;
    std::filesystem::create_directories(dir / "sub");
    const std::string folder = dir.path().string();
    struct Case {
        std::string named;
        bool accepted;
    } cases[] = {
        {"broker_crash_123.dmp", true},
        {folder + "/broker_crash_123.dmp", true},
        {folder + "/sub/../broker_crash_5.dmp", true},
        {folder + "/sub/broker_crash_5.dmp", false},
        {"/etc/broker_crash_5.dmp", false},
        {"broker_crash_.dmp", false},
        {"broker_crash_12x.dmp", false},
        {"broker_crash_12.dmp.txt", false},
        {folder + "/Config/main.icfm", false},
        {"../broker_crash_1.dmp", false},
    };
    for (auto& c : cases) {
        auto r = kestra::crash::SendableReport(dir.path(), c.named);
        EXPECT_EQ(r.has_value(), c.accepted) << c.named;
        if (r) {
            // An accepted name comes back as a full path in the resolved folder, even when it was
            // given bare or by way of "sub/..".
            EXPECT_EQ(r->parent_path(), std::filesystem::weakly_canonical(dir.path())) << c.named;
        }
    }
}

TEST(CrashHandler, RelaunchGuardTable)
{
    using ms = std::chrono::milliseconds;
    // The guard is measured from the relaunch: 60999 - 1000 = 59999 ms still blocks, 61000 - 1000
    // = 60000 ms no longer does.
    struct Case {
        std::optional<ms> relaunchedAt;
        ms now;
        bool relaunch;
    } cases[] = {
        {std::nullopt, ms(5), true},   // a first crash
        {ms(1000), ms(1000), false},   // at once after a relaunch
        {ms(1000), ms(60999), false},  // just inside the guard
        {ms(1000), ms(61000), true},   // a full minute later
    };
    for (auto& c : cases)
        EXPECT_EQ(kestra::crash::ShouldRelaunch(c.relaunchedAt, c.now), c.relaunch) << c.now.count();
}

TEST(CrashHandler, NoticeTexts)
{
    EXPECT_EQ(kestra::crash::NoticeTitle(), W("VOVADE - Критическая ошибка"));
    EXPECT_EQ(kestra::crash::NoticeText("/x/broker_crash_1.dmp"),
              W("Произошла критическая ошибка. Приложение будет закрыто.\nОтчёт об ошибке сохранён в файл: "
                "/x/broker_crash_1.dmp"));
}

// Starts the crashing program in `folder` and waits for it and every process
// it left behind (this process adopts them while the test runs).
void RunChildAndDescendants(const std::filesystem::path& folder)
{
    // Without this an instance whose parent has crashed would be handed to another process, and
    // waitpid below would never see it.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    std::string exe = (BinaryDir() / "tests" / "terminal" / "shell" / "shell_crash_child").string();
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // After fork the child leaves only through execv or _exit, so it never goes on running the
        // tests or flushes the parent's buffers a second time.
        if (chdir(folder.c_str()) != 0) _exit(126);
        // Values inherited from the environment of the test run would make the first start look
        // like a relaunched one.
        unsetenv(kestra::crash::kReportVariable);
        unsetenv(kestra::crash::kRelaunchVariable);
        char* argv[] = {exe.data(), nullptr};
        execv(exe.c_str(), argv);
        _exit(127);
    }
    auto deadline = std::chrono::steady_clock::now() + 60s;
    for (;;) {
        int status = 0;
        // Polls for any child instead of blocking, so that the deadline can be kept. A positive
        // result has reaped one process and the loop asks again at once; 0 means some are still
        // running.
        pid_t done = waitpid(-1, &status, WNOHANG);
        if (done < 0) break;  // no children left
        if (done == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "crash child did not finish";
                break;
            }
            std::this_thread::sleep_for(5ms);
        }
    }
    prctl(PR_SET_CHILD_SUBREAPER, 0);
}

struct Start {
    std::string pid, notice;
};

// Each entry is three words split at white space: the first is dropped, then come the process id
// and the notice. A path with a space would therefore upset the reading. A missing log gives an
// empty list.
std::vector<Start> ReadStarts(const std::filesystem::path& folder)
{
    std::vector<Start> out;
    std::ifstream in(folder / "starts.log");
    std::string word, pid, notice;
    while (in >> word >> pid >> notice)
        out.push_back({pid, notice});
    return out;
}

TEST(CrashHandler, CrashWritesReportAndRelaunchesOnce)
{
    TempDir dir;
    // One crash to spend: the first instance uses it up and the relaunched one ends normally,
    // which makes two starts.
    kestra::test::WriteFile(dir / "crashes_left", "1");
    RunChildAndDescendants(dir.path());

    auto starts = ReadStarts(dir.path());
    ASSERT_EQ(starts.size(), 2u);
    std::string report = (dir.path() / ("broker_crash_" + starts[0].pid + ".dmp")).string();
    EXPECT_EQ(starts[0].notice, "-");
    EXPECT_EQ(starts[1].notice, report);  // the new instance is told where the report is

    std::string text = kestra::test::ReadFile(report);
    // rfind with position 0 matches only at the very start of the text. Signal 11 is SIGSEGV, here
    // from an access through a null address.
    EXPECT_EQ(text.rfind("Signal: 11\nAddress: 0x0000000000000000\nVersion: ", 0), 0u) << text;
    EXPECT_NE(text.find("\nBacktrace:\n"), std::string::npos);
    EXPECT_NE(text.find("shell_crash_child"), std::string::npos);  // the frames name the program
}

// The new instance is told the report's path as text: a program folder
// with a Cyrillic name reads as it is named.
TEST(CrashHandler, TheNewInstanceIsToldTheReportInACyrillicFolderAsText)
{
    TempDir dir;
    const std::filesystem::path folder = dir / "Терминал";
    std::filesystem::create_directories(folder);
    kestra::test::WriteFile(folder / "crashes_left", "1");
    RunChildAndDescendants(folder);

    auto starts = ReadStarts(folder);
    ASSERT_EQ(starts.size(), 2u);
    // The path on disk is in UTF-8, so it goes through W before it is compared with the notice.
    EXPECT_EQ(starts[1].notice, W((folder / ("broker_crash_" + starts[0].pid + ".dmp")).string()));
}

TEST(CrashHandler, SecondCrashSoonAfterRelaunchDoesNotRelaunch)
{
    TempDir dir;
    // More crashes than the guard lets happen: the second instance crashes too, but too soon after
    // its relaunch for a third start. Both leave a report, and 5 - 2 = 3 crashes remain.
    kestra::test::WriteFile(dir / "crashes_left", "5");
    RunChildAndDescendants(dir.path());

    auto starts = ReadStarts(dir.path());
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(dir / ("broker_crash_" + starts[0].pid + ".dmp")));
    EXPECT_TRUE(std::filesystem::exists(dir / ("broker_crash_" + starts[1].pid + ".dmp")));
    EXPECT_EQ(kestra::test::ReadFile(dir / "crashes_left"), "3");
}

}  // namespace

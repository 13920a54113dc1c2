// The terminal program started where the machine-wide settings file was
// deleted or overwritten with random bytes, beside a user's settings file of
// his own and the shipped defaults: it says so once, logs the user in with
// his own settings and leaves his file as it was; the defaults are for a
// user who has no file.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "tests/terminal/e2e/TerminalProcess.h"
#include "tests/terminal/e2e/XScreen.h"

namespace {

using namespace std::chrono_literals;
using kestra::test::TerminalProcess;
using kestra::test::XScreen;

constexpr auto kMachineWait = 30s;

// His own settings: a key of his, the window he works in and its settings.
const std::string kUserFile = "[MainWindow]\nMarker=KEEPME\n\n[MF]\nDocs=TBL\x01SECURITIES;\n\n"
                              "[TBLSECURITIES]\nOwn=KEPT\n\n";

struct MachineFileCase {
    const char* name;
    bool garbage;  // random bytes in its place; else deleted
};

void PrintTo(const MachineFileCase& c, std::ostream* os) { *os << c.name; }

struct LostMachineFile : kestra::test::TerminalOnDoubleBase, ::testing::WithParamInterface<MachineFileCase> {};

TEST_P(LostMachineFile, LeavesTheUsersFileAsItWasAndSaysSoOnce)
{
    XScreen screen(1280, 1024);
    ASSERT_TRUE(screen.Started()) << "Xvfb did not start (package xvfb)";
    std::filesystem::create_directories(folder / "Config");
    std::filesystem::copy_file(kestra::test::BinaryDir() / "terminal/Config/default.icf",
                               folder / "Config/default.icf");
    const std::filesystem::path userFile = folder / "Config/_DEMO_0.icf";
    kestra::test::WriteFile(userFile, kUserFile);
    const std::filesystem::path machineFile = folder / "Config/main.icfm";
    if (GetParam().garbage) {
        std::mt19937 random(146);
        std::string bytes(2048, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random() & 0xff);
        kestra::test::WriteFile(machineFile, bytes);
    }

    TerminalProcess terminal(folder.path(), {"/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"},
                             {{"DISPLAY", screen.Display()}});
    ASSERT_TRUE(terminal.Started());
    // The box that names the file; read, it is closed.
    const auto box = screen.WaitForWindow(kestra::test::Titled("Ruzore", "dialog"), kMachineWait);
    ASSERT_TRUE(box) << "nothing named the machine-wide file\n" << TerminalLog();
    screen.Close(box->id);
    ASSERT_TRUE(WaitForOpenedTable()) << TerminalLog();
    terminal.Signal(SIGTERM);
    const std::optional<int> status = terminal.WaitForExit(kMachineWait);
    ASSERT_TRUE(status.has_value()) << TerminalLog();

    const std::vector<XScreen::Window>& mapped = screen.Mapped();
    EXPECT_EQ(std::count_if(mapped.begin(), mapped.end(), [](const XScreen::Window& w) { return w.kind == "dialog"; }),
              1)
        << "it is said once";
    const std::string user = kestra::test::ReadFile(userFile);
    EXPECT_NE(user.find("Marker=KEEPME"), std::string::npos) << user;
    EXPECT_NE(user.find("Own=KEPT"), std::string::npos) << user;
    const std::string machine = kestra::test::ReadFile(machineFile);
    EXPECT_NE(machine.find("LastLogin=DEMO"), std::string::npos) << machine;
}

INSTANTIATE_TEST_SUITE_P(DeletedOrGarbage, LostMachineFile,
                         ::testing::Values(MachineFileCase{"Deleted", false}, MachineFileCase{"Garbage", true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

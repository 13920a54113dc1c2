// The terminal program started on a screen of 800 x 600 with a layout
// saved on a larger one: the main window and the windows inside it open
// where they can be seen and reached, and that is the place written back.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/terminal/e2e/TerminalProcess.h"
#include "tests/terminal/e2e/XScreen.h"

namespace {

using namespace std::chrono_literals;
using kestra::test::TerminalProcess;
using kestra::test::XScreen;

constexpr auto kPlacedWait = 30s;
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

struct StoredRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Every "WndRect" of a settings text, by its section.
std::vector<std::pair<std::string, StoredRect>> StoredRects(const std::string& text)
{
    std::vector<std::pair<std::string, StoredRect>> out;
    std::istringstream lines(text);
    std::string line, section;
    while (std::getline(lines, line)) {
        if (line.starts_with('[')) section = line.substr(1, line.find(']') - 1);
        if (!line.starts_with("WndRect=")) continue;
        StoredRect r;
        std::istringstream values(line.substr(8));
        values >> r.left >> r.top >> r.right >> r.bottom;
        out.emplace_back(section, r);
    }
    return out;
}

using SmallScreen = kestra::test::TerminalOnDoubleBase;

TEST_F(SmallScreen, ALayoutSavedOnALargerScreenOpensWhereItCanBeSeen)
{
    XScreen screen(kScreenWidth, kScreenHeight);
    ASSERT_TRUE(screen.Started()) << "Xvfb did not start (package xvfb)";
    std::filesystem::create_directories(folder / "Config");
    // Saved at 1200,700 - 2800,1700; the securities window at 900,500 in it.
    const std::filesystem::path userFile = folder / "Config/_DEMO_0.icf";
    kestra::test::WriteFile(userFile, "[MainWindow1]\nWndRect=1200\t700\t2800\t1700\nWndShow=1\n\n"
                                      "[MF]\nDocs=TBL\x01SECURITIES;\n\n"
                                      "[TBL\x01SECURITIES1]\nWndRect=900\t500\t1300\t800\nWndShow=1\n\n");
    kestra::test::WriteFile(folder / "Config/main.icfm", "[Startup]\nFirst=0\n");

    TerminalProcess terminal(folder.path(), {"/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"},
                             {{"DISPLAY", screen.Display()}});
    ASSERT_TRUE(terminal.Started());
    ASSERT_TRUE(WaitForOpenedTable()) << TerminalLog();
    const auto main = screen.WaitForWindow(
        [](const XScreen::Window& w) { return w.kind == "normal" && w.title.starts_with("Ruzore"); }, kPlacedWait);
    ASSERT_TRUE(main) << TerminalLog();
    // The main window on the screen, as the window system has it.
    const auto onScreen = [](const XScreen::Window& w) {
        return w.x >= 0 && w.y >= 0 && w.x + w.width <= kScreenWidth && w.y + w.height <= kScreenHeight;
    };
    ASSERT_TRUE(screen.WaitForWindow(
        [&](const XScreen::Window& w) { return w.id == main->id && onScreen(w) && w.width >= 200; }, kPlacedWait))
        << "the main window is at " << main->x << "," << main->y << " " << main->width << "x" << main->height;

    terminal.Signal(SIGTERM);
    ASSERT_TRUE(terminal.WaitForExit(kPlacedWait).has_value()) << TerminalLog();
    // What is written back is where the windows were: the next start is on the screen too.
    const auto rects = StoredRects(kestra::test::ReadFile(userFile));
    StoredRect mainRect;
    bool mainSaved = false, childSaved = false;
    for (const auto& [section, r] : rects)
        if (section == "MainWindow1") {
            mainRect = r;
            mainSaved = true;
        }
    ASSERT_TRUE(mainSaved);
    EXPECT_GE(mainRect.left, 0);
    EXPECT_GE(mainRect.top, 0);
    EXPECT_LE(mainRect.right, kScreenWidth);
    EXPECT_LE(mainRect.bottom, kScreenHeight);
    for (const auto& [section, r] : rects) {
        if (section.starts_with("MainWindow")) continue;
        childSaved = childSaved || section == "TBL\x01SECURITIES1";
        // Inside the main window's client area, which is smaller than the window.
        EXPECT_GE(r.left, 0) << section;
        EXPECT_GE(r.top, 0) << section;
        EXPECT_LE(r.right, mainRect.right - mainRect.left) << section;
        EXPECT_LE(r.bottom, mainRect.bottom - mainRect.top) << section;
    }
    EXPECT_TRUE(childSaved);
}

}  // namespace

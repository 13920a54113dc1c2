// Full screen covers the whole screen, with and without a window manager
// (the program runs it again on a 1024x768 screen under one), whether the
// trader turns it on or the stored layout opens in it; leaving it puts the
// window back at its normal place with its frame.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QGuiApplication>

#include <string>

#include "platform/ui/WindowPolicy.h"
#include "tests/common/WindowSystem.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::screen {
namespace {

struct FullScreenRoad {
    const char* name;
    bool stored;  // the stored layout opens in full screen; else the trader's command turns it on
};

const FullScreenRoad kFullScreenRoads[] = {
    {"ByTheCommand", false},
    {"FromTheStoredLayout", true},
};

void PrintTo(const FullScreenRoad& road, std::ostream* os) { *os << road.name; }

// The main window's normal place, well inside any screen the tests run on.
const QRect kNormalPlace(100, 100, 800, 600);

struct FullScreen : ScreenTerminal, ::testing::WithParamInterface<FullScreenRoad> {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/main.icfm", "[Startup]\nFirst=0\nFirstStart_DEMO=0\n");
        test::WriteFile("Config/_DEMO_0.icf", "[MainWindow1]\nWndRect=100\t100\t900\t700\nWndShow=1\nbFullScr=" +
                                                  std::string(GetParam().stored ? "TRUE" : "FALSE") +
                                                  "\n\n[MF1]\nDocs=\n\n[Startup]\ncfg=1\n\n");
    }
    // The window, as the X server shows it, covers the whole screen: no
    // frame around it (or one of nothing).
    bool CoversTheScreen(const test::ShownWindow& w)
    {
        return w.viewable && w.inside == x.Screen() && (!w.frame || w.frame->isNull());
    }
    // The window shows normally at its normal place, framed under a window
    // manager, and the program asks nothing more of the window manager.
    bool AtTheNormalPlace(const test::ShownWindow& w)
    {
        const bool managed = x.HasWindowManager();
        return w.viewable && !w.maximised && w.inside == kNormalPlace && managed == w.frame.has_value() &&
               (!managed || ui::PlaceSettled(Main()));
    }
    test::WindowSystem x;
};

TEST_P(FullScreen, CoversTheScreenAndGoesBackToTheNormalPlace)
{
    if (!GetParam().stored) {
        ASSERT_TRUE(x.WaitFor(
            Main(), [&](const test::ShownWindow& w) { return AtTheNormalPlace(w); }, kWaitMs))
            << "the main window opened at " << x.Of(Main()).Text();
        Main().ExecuteCommand(shell::CMainFrame::ID_FULL_SCREEN);
    }
    ASSERT_TRUE(Main().IsFullScreen());
    ASSERT_TRUE(x.WaitFor(
        Main(), [&](const test::ShownWindow& w) { return CoversTheScreen(w); }, kWaitMs))
        << "full screen at " << x.Of(Main()).Text();
    ui::test::Drain();
    EXPECT_TRUE(CoversTheScreen(x.Of(Main()))) << "then at " << x.Of(Main()).Text();

    Main().ExecuteCommand(shell::CMainFrame::ID_FULL_SCREEN);
    EXPECT_FALSE(Main().IsFullScreen());
    EXPECT_TRUE(x.WaitFor(
        Main(), [&](const test::ShownWindow& w) { return AtTheNormalPlace(w); }, kWaitMs))
        << "back at " << x.Of(Main()).Text();
    ui::test::Drain();
    EXPECT_TRUE(AtTheNormalPlace(x.Of(Main()))) << "then at " << x.Of(Main()).Text();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, FullScreen, ::testing::ValuesIn(kFullScreenRoads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::screen

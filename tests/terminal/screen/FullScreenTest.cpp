// Full screen covers the whole screen, with and without a window manager
// (the program runs it again on a 1024x768 screen under one), whether the
// trader turns it on or the stored layout opens in it; leaving it puts the
// window back at its normal place with its frame.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QGuiApplication>

#include <string>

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
    static QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }
    // The window and what the window system shows of it both cover the screen.
    bool CoversTheScreen() { return Main().geometry() == Screen() && Main().frameGeometry() == Screen(); }
};

TEST_P(FullScreen, CoversTheScreenAndGoesBackToTheNormalPlace)
{
    if (!GetParam().stored) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Main().geometry() == kNormalPlace; }, kWaitMs))
            << "the main window opened at " << Main().geometry().x() << "," << Main().geometry().y();
        Main().ExecuteCommand(shell::CMainFrame::ID_FULL_SCREEN);
    }
    ASSERT_TRUE(Main().IsFullScreen());
    ASSERT_TRUE(QTest::qWaitFor([&] { return CoversTheScreen(); }, kWaitMs))
        << "full screen at " << Main().frameGeometry().x() << "," << Main().frameGeometry().y() << " "
        << Main().frameGeometry().width() << "x" << Main().frameGeometry().height();
    ui::test::Drain();
    EXPECT_TRUE(CoversTheScreen());

    Main().ExecuteCommand(shell::CMainFrame::ID_FULL_SCREEN);
    EXPECT_FALSE(Main().IsFullScreen());
    EXPECT_TRUE(QTest::qWaitFor([&] { return Main().geometry() == kNormalPlace; }, kWaitMs))
        << "back at " << Main().geometry().x() << "," << Main().geometry().y() << " " << Main().geometry().width()
        << "x" << Main().geometry().height();
}

INSTANTIATE_TEST_SUITE_P(MainWindow, FullScreen, ::testing::ValuesIn(kFullScreenRoads),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::screen

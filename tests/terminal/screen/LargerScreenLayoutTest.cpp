// A layout saved maximised on a larger screen, opened on this one (the
// program runs it again on a 1024x768 screen, with and without a window
// manager): the main window's normal place, which it shows without a window
// manager and goes back to when the trader restores it, lies on this screen,
// the windows inside it lie in its client area as it opens, and the place
// written back is the one it has here. So too when the window manager
// frames the window only after the layout has been applied: the program
// holds the X server while it starts, so that the window manager can act on
// nothing (frame, maximise) before the program has logged in.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <xcb/xcb.h>

#include <QGuiApplication>

#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>

#include "terminal/shell/FrameConfigShell.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::screen {
namespace {

// The normal place of a main window saved maximised, in parts of this
// screen's width and height: from a screen half as large again.
struct SavedLayout {
    const char* name;
    double left, top, width, height;
};

const SavedLayout kLayouts[] = {
    // Beyond this screen's right edge, near its bottom: nothing of it here.
    {"OffTheScreen", 1.17, 0.91, 0.55, 0.5},
    // Begun on this screen, larger than it: its right part and bottom off it.
    {"LargerThanTheScreen", 0.2, 0.2, 1.46, 1.17},
};

void PrintTo(const SavedLayout& layout, std::ostream* os) { *os << layout.name; }

// When the window manager hears of the main window: as it comes, or only
// once the layout has been applied.
enum class FrameReport { AsItComes, AfterTheLayout };

using LayoutCase = std::tuple<SavedLayout, FrameReport>;

std::string LayoutCaseName(const ::testing::TestParamInfo<LayoutCase>& info)
{
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == FrameReport::AfterTheLayout ? "_FramedAfterTheLayout" : "");
}

// A window manager runs on the test's X server.
bool UnderAWindowManager()
{
    const char* manager = std::getenv("KESTRA_XVFB_WINDOW_MANAGER");
    return manager && *manager;
}

// The program's own connection to the X server, which a hold keeps serving
// while every other client (the window manager) waits.
xcb_connection_t* ProgramConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

struct LargerScreenLayout : ScreenTerminal, ::testing::WithParamInterface<LayoutCase> {
    void SeedProgramFolder() override
    {
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        const SavedLayout& l = std::get<0>(GetParam());
        const int left = static_cast<int>(screen.width() * l.left);
        const int top = static_cast<int>(screen.height() * l.top);
        const int right = left + static_cast<int>(screen.width() * l.width);
        const int bottom = top + static_cast<int>(screen.height() * l.height);
        const auto rect = [](int a, int b, int c, int d) {
            return std::to_string(a) + "\t" + std::to_string(b) + "\t" + std::to_string(c) + "\t" + std::to_string(d);
        };
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/main.icfm", "[Startup]\nFirst=0\nFirstStart_DEMO=0\n");
        // The securities window stood at the right of the larger screen's
        // client area, the orders window at its bottom.
        test::WriteFile("Config/_DEMO_0.icf",
                        "[MainWindow1]\nWndRect=" + rect(left, top, right, bottom) + "\nWndShow=3\n\n" +
                            "[MF1]\nDocs=TBL\x01SECURITIES;TBL\x01SHORDERS;\n\n" + "[TBL\x01SECURITIES1]\nWndRect=" +
                            rect(right - left - 500, 40, right - left - 100, 340) + "\nWndShow=1\n\n" +
                            "[TBL\x01SHORDERS1]\nWndRect=" + rect(60, bottom - top - 300, 560, bottom - top - 100) +
                            "\nWndShow=1\n\n" + "[Startup]\ncfg=1\n\n");
        if (std::get<1>(GetParam()) == FrameReport::AfterTheLayout) HoldTheServer(true);
    }
    // The layout has been applied at the login.
    void LoggedIn() override { HoldTheServer(false); }
    void TearDown() override
    {
        HoldTheServer(false);
        ScreenTerminal::TearDown();
    }
    void HoldTheServer(bool hold)
    {
        xcb_connection_t* connection = ProgramConnection();
        if (!connection || hold == held_) return;
        if (hold)
            xcb_grab_server(connection);
        else
            xcb_ungrab_server(connection);
        xcb_flush(connection);
        held_ = hold;
    }
    // The room the screen gives windows.
    static QRect Room() { return QGuiApplication::primaryScreen()->availableGeometry(); }
    // The client area as its windows are placed in it.
    QRect ClientArea() { return QRect(QPoint(0, 0), Area().viewport()->size()); }

    bool held_ = false;
};

TEST_P(LargerScreenLayout, OpensAndRestoresOnThisScreen)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return Doc("SECURITIES") && Doc("SHORDERS"); }, kWaitMs))
        << "the layout's windows did not open";
    // Shown as the window system has it: a window manager maximises it (once
    // it has framed it, which may come after the layout), and without one it
    // shows its normal place.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Main().isMaximized() && Room().contains(Main().frameGeometry()); }, kWaitMs))
        << (Main().isMaximized() ? "maximised" : "not maximised") << ", the main window is at "
        << Main().frameGeometry().x() << "," << Main().frameGeometry().y();
    ui::test::Drain();
    ASSERT_TRUE(Main().isMaximized());
    EXPECT_TRUE(Room().contains(Main().frameGeometry()));
    // The normal place the layout is saved with now lies on this screen.
    const SRect kept = shell::FrameConfigShell().GetMainWindow()->GetPlacement().normal;
    EXPECT_TRUE(Room().contains(QRect(QPoint(kept.left, kept.top), QPoint(kept.right - 1, kept.bottom - 1))))
        << kept.left << "," << kept.top << " " << kept.Width() << "x" << kept.Height();
    const QRect maximised = Main().geometry();
    // The layout's windows lie in the client area the main window has once
    // it is shown, also when they opened before the window manager framed
    // and maximised it.
    for (QMdiSubWindow* w : ShownWindows(Area()))
        EXPECT_TRUE(ClientArea().contains(w->geometry()))
            << w->windowTitle().toStdString() << " at " << w->x() << "," << w->y() << " " << w->width() << "x"
            << w->height() << " in " << ClientArea().width() << "x" << ClientArea().height();

    // The trader restores it.
    const bool moves = Main().normalGeometry() != Main().geometry();
    Main().showNormal();
    if (UnderAWindowManager() && moves) {
        // The window manager puts it back at the place it kept.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Main().geometry() != maximised; }, kWaitMs));
    }
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !Main().isMaximized() && Room().contains(Main().frameGeometry()); }, kWaitMs))
        << "restored to " << Main().frameGeometry().x() << "," << Main().frameGeometry().y() << " "
        << Main().frameGeometry().width() << "x" << Main().frameGeometry().height();

    // What is written back is where it is now.
    app->Logout();
    std::istringstream saved(test::ReadFile("Config/_DEMO_0.icf"));
    std::string line, section;
    bool found = false;
    while (std::getline(saved, line)) {
        if (line.starts_with('[')) section = line;
        if (section != "[MainWindow1]" || !line.starts_with("WndRect=")) continue;
        std::istringstream values(line.substr(8));
        int left = 0, top = 0, right = 0, bottom = 0;
        values >> left >> top >> right >> bottom;
        EXPECT_TRUE(Room().contains(QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)))) << line;
        found = true;
    }
    EXPECT_TRUE(found);
}

INSTANTIATE_TEST_SUITE_P(SavedMaximised, LargerScreenLayout,
                         ::testing::Combine(::testing::ValuesIn(kLayouts),
                                            ::testing::Values(FrameReport::AsItComes, FrameReport::AfterTheLayout)),
                         LayoutCaseName);

}  // namespace
}  // namespace kestra::screen

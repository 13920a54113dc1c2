// The windows of a stored layout come back in the stacking the trader left:
// the window on top at the save is on top at the next start, and active
// (the keys that act on the active window act on it), whatever order the
// layout lists them in. The program runs these tests under a window manager
// too.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/Document.h"
#include "platform/ui/Frames.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::screen {
namespace {

// The layout's windows as the save lists them: bottom-most first.
struct Stacking {
    const char* name;
    std::vector<const char*> tables;
};

const Stacking kStackings[] = {
    {"OrdersOnTop", {"SECURITIES", "SHORDERS", "STOPORDERS"}},
    {"SecuritiesOnTop", {"STOPORDERS", "SHORDERS", "SECURITIES"}},
    {"OrdersBetween", {"SECURITIES", "STOPORDERS", "SHORDERS"}},
};

void PrintTo(const Stacking& s, std::ostream* os) { *os << s.name; }

std::string Joined(const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names)
        text += n + " ";
    return text;
}

struct WindowStack : ScreenTerminal, ::testing::WithParamInterface<Stacking> {
    void SeedProgramFolder() override
    {
        std::string docs, sections;
        int i = 0;
        for (const char* table : GetParam().tables) {
            docs += std::string("TBL\x01") + table + ";";
            // Each over a part of the one below it.
            const int left = 20 + 60 * i, top = 20 + 40 * i;
            sections += std::string("[TBL\x01") + table + "1]\nWndRect=" + std::to_string(left) + "\t" +
                        std::to_string(top) + "\t" + std::to_string(left + 360) + "\t" + std::to_string(top + 240) +
                        "\nWndShow=1\n\n";
            ++i;
        }
        std::filesystem::create_directories("Config");
        test::WriteFile("Config/main.icfm", "[Startup]\nFirst=0\nFirstStart_DEMO=0\n");
        test::WriteFile("Config/_DEMO_0.icf", "[MainWindow1]\nWndRect=20\t20\t980\t740\nWndShow=1\n\n[MF1]\nDocs=" +
                                                  docs + "\n\n" + sections + "[Startup]\ncfg=1\n\n");
    }

    // The table each of the layout's windows shows, bottom-most first.
    std::vector<std::string> LayoutStack()
    {
        std::vector<std::string> out;
        for (QMdiSubWindow* w : Area().subWindowList(QMdiArea::StackingOrder)) {
            if (!w->isVisible()) continue;
            for (const char* table : GetParam().tables)
                if (Doc(table) && Doc(table)->GetFrame() == w) out.push_back(table);
        }
        return out;
    }
    // The layout as it is saved ("Docs"), bottom-most first.
    std::vector<std::string> SavedStack()
    {
        std::istringstream saved(test::ReadFile("Config/_DEMO_0.icf"));
        std::string line, section;
        std::vector<std::string> out;
        while (std::getline(saved, line)) {
            if (line.starts_with('[')) section = line;
            if (section != "[MF1]" || !line.starts_with("Docs=")) continue;
            std::string items = line.substr(5);
            for (std::size_t at; (at = items.find(';')) != std::string::npos; items.erase(0, at + 1)) {
                const std::string item = items.substr(0, at);
                const std::size_t name = item.find('\x01');
                // The journal opens by itself at the login, behind his windows.
                if (name != std::string::npos && item.substr(name + 1) != "!LOG!") out.push_back(item.substr(name + 1));
            }
        }
        return out;
    }
};

TEST_P(WindowStack, TheTopWindowAtTheSaveIsOnTopAndActive)
{
    const std::vector<std::string> stored(GetParam().tables.begin(), GetParam().tables.end());
    ASSERT_TRUE(QTest::qWaitFor([&] { return LayoutStack().size() == stored.size(); }, kWaitMs))
        << "open: " << Joined(LayoutStack());
    // He is in the terminal (a window manager gives it the keyboard; without
    // one, his click does).
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    ui::test::Drain();
    EXPECT_EQ(Joined(LayoutStack()), Joined(stored));
    // The one on top is the active window.
    QMdiSubWindow* active = Area().activeSubWindow();
    ASSERT_NE(active, nullptr) << "no window is active";
    EXPECT_EQ(active, Doc(stored.back())->GetFrame()) << active->windowTitle().toStdString();

    // Saved again as it came back.
    app->Logout();
    EXPECT_EQ(Joined(SavedStack()), Joined(stored));
}

TEST_P(WindowStack, TheWindowTheTraderBringsUpIsOnTopAtTheSave)
{
    const std::vector<std::string> stored(GetParam().tables.begin(), GetParam().tables.end());
    ASSERT_TRUE(QTest::qWaitFor([&] { return LayoutStack().size() == stored.size(); }, kWaitMs));
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main(), kWaitMs));
    ui::test::Drain();
    // He clicks the bottom-most one, on the part of it no other covers.
    QMdiSubWindow* bottom = Doc(stored.front())->GetFrame();
    QTest::mouseClick(bottom, Qt::LeftButton, {}, QPoint(20, bottom->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Area().activeSubWindow() == bottom; }, kWaitMs));
    std::vector<std::string> now(stored.begin() + 1, stored.end());
    now.push_back(stored.front());
    EXPECT_EQ(Joined(LayoutStack()), Joined(now));

    app->Logout();
    EXPECT_EQ(Joined(SavedStack()), Joined(now));
}

INSTANTIATE_TEST_SUITE_P(Stacking, WindowStack, ::testing::ValuesIn(kStackings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::screen

// The terminal put together as main does (every window kind, the order side,
// the settings window, the MetaStock windows), started in a fresh program
// folder and logged in to the trading-server double of the demo market, on
// the X server the test program runs on; and what the screen tests share:
// reading the screen back, comparing it with the widgets' own rendering,
// patterns that must never show.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/charts/metastock/MetaStockKit.h"
#include "terminal/charts/metastockui/MetaStockInstall.h"
#include "terminal/chartwindows/ChartWindows.h"
#include "terminal/settings/SettingsWindows.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellDialogs.h"
#include "terminal/shell/TerminalOrders.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/MarketData.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"

namespace kestra::tablewindows {
class CBrokerDoc;
}
namespace kestra::ui {
class GridView;
}

namespace kestra::screen {

// What is on the screen now, once everything asked to paint has reached it.
QImage GrabScreen();
// The screen inside `global` (screen coordinates).
QImage GrabScreen(const QRect& global);
// The window's own rendering of itself, top-level or child, at its size.
QImage Render(QWidget& widget);
// Waits until the part of the screen under `widget` shows what the widget
// renders (all of its pixels); false when it still differs when the time
// is up. `mismatch` gets the first differing point (widget coordinates).
bool ScreenShows(QWidget& widget, QPoint* mismatch = nullptr);
// Pixels of `image` that have exactly the colour `c`.
int CountColour(const QImage& image, QColor c);

// A child window of the main frame that paints nothing but a pattern of two
// colours no window of the terminal uses: where it shows through another
// window, that window failed to paint.
QWidget* AddPatternWindow(QMdiArea& area, const QRect& geometry);
inline const QColor kPatternA(255, 0, 255);
inline const QColor kPatternB(0, 255, 0);

// The child windows shown, in the order they were opened.
std::vector<QMdiSubWindow*> ShownWindows(QMdiArea& area);
// The screen shows the window's top band as the window draws it: nothing
// lies over its caption.
bool CaptionInSight(QMdiSubWindow& window);
// Points of the client area that lie in no window shown and do not show
// the area's plain background.
int StrayPoints(QMdiArea& area);

class ScreenTerminal : public ::testing::Test {
protected:
    static constexpr int kWaitMs = 20000;

    // Files written into the program folder before the program starts.
    virtual void SeedProgramFolder() {}
    // The double's settings before it starts (the user's session parameters).
    virtual void EditConfig(testing::TradingConfig&) {}
    // The double's market before it starts (markets added, rows changed).
    virtual void EditMarket(testing::MarketData&) {}
    // The main window's size before the first windows open in it; empty:
    // the size it takes by itself.
    virtual QSize MainWindowSize() const { return {}; }
    // The program folder, under the test's own folder (UTF-8 names).
    virtual std::filesystem::path ProgramFolder() const { return dir.path(); }
    // Changes to the program's parts before it is put together (a service
    // the test watches in place of the desktop's).
    virtual void EditParts(shell::BrokerAppParts&) {}
    // False: the set-up returns once logged in, before the main window has
    // acted on the login's data-ready notice (for a test that holds it back).
    virtual bool WaitForTheData() const { return true; }
    // Once logged in, before the set-up waits for the data and for the main
    // window to show (the stored layout has been applied by then).
    virtual void LoggedIn() {}
    // The program's command line after its name: by default the user, his
    // password, the network profile and an immediate login.
    virtual std::vector<std::string> Arguments() const
    {
        return {"/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
    }
    // The dialogs of the start, answered as the trader would, before the
    // program starts.
    virtual void ScriptTheStart(ui::testing::DialogScript&) {}

    void SetUp() override;
    void TearDown() override;

    shell::CMainFrame& Main() { return *app->GetMainFrame(); }
    QMdiArea& Area() { return *Main().MdiArea(); }
    // The window of a server table, and its grid once it shows the table.
    tablewindows::CBrokerDoc* Doc(std::string_view table);
    ui::GridView* Grid(std::string_view table);
    // Closes the shown windows one after another with their caption's close
    // button, the oldest or the newest first, and checks after each that the
    // others kept their places and sizes and their captions in sight, also
    // once the quiet tables have been told again, and that nothing of it
    // stayed.
    void CloseEveryWindowByItsButton(bool newestFirst = false);
    // Tells every table window of its table again, as the main window tells
    // the quiet ones every few seconds, and returns once each has handled
    // that notice and what its handling queued (sizes, layouts, repaints).
    void TellTableWindowsAgain();
    // The login's line, "Соединение установлено.", where the trader sees it:
    // in a box shown, or in the status bar when it came in none (a box of
    // the lines before it was open). The status bar shows only the newest
    // line: the server's lines, when they come after it, take its place.
    bool LoginLineShown();

    test::TempDir dir;
    std::filesystem::path before;
    std::shared_ptr<testing::TradingGroup> group;
    std::unique_ptr<testing::TradingServer> server;
    // Unexpected dialogs and boxes are problems of the script, not hangs.
    std::unique_ptr<ui::testing::DialogScript> script;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<settings::SettingsWindows> settingsWindows;
    std::unique_ptr<metastockui::MetaStockWindows> metaStock;
    std::unique_ptr<shell::CLoginFlow> login;
    std::unique_ptr<shell::SessionDialogs> dialogs;
    std::unique_ptr<shell::TerminalOrders> orders;
    std::unique_ptr<tablewindows::TableWindowOpener> tables;
    std::unique_ptr<chartwindows::ChartWindowOpener> charts;
};

}  // namespace kestra::screen

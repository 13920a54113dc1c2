/*
 * Puts a whole terminal on a real X screen against a trading server running in the test's own
 * process, and reads that screen back pixel by pixel. The free functions rest on one comparison: a
 * grab of the screen, which shows whatever lies on top, against a widget's off-screen rendering of
 * itself, which nothing can cover. The fixture's set-up starts the server, writes its port into a
 * network profile, assembles the program and waits for the login; the tear-down takes these apart
 * in reverse. Many steps poll while events run, since painting, login and notices all arrive
 * through the event loop.
 */
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <map>
#include <memory>

#include "platform/ui/Frames.h"
#include "terminal/shell/DiaMDIChild.h"
#include "terminal/shell/MPCStatusBar.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "tests/common/WindowSystem.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::screen {
namespace {

// Paints a checkerboard of the two pattern colours over all of itself.
class PatternWidget : public QWidget {
public:
    PatternWidget()
    {
        // Qt does not clear the background of an opaque widget before its paint event, so
        // paintEvent has to cover every pixel itself.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setWindowTitle(QStringLiteral("pattern"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        constexpr int kCell = 8;
        // Both coordinates are multiples of 8, so the quotient is column plus row: at x=8, y=16 it
        // is 3, odd, and takes kPatternA, while the corner at 0,0 takes kPatternB. Cells that
        // reach past the right or bottom edge are clipped.
        for (int y = 0; y < height(); y += kCell)
            for (int x = 0; x < width(); x += kCell)
                p.fillRect(x, y, kCell, kCell, ((x + y) / kCell) % 2 ? kPatternA : kPatternB);
    }
};

}  // namespace

QImage GrabScreen()
{
    QCoreApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage GrabScreen(const QRect& global)
{
    // Unlike the overload without arguments this handles no events first, so a caller that needs
    // pending paints on the screen runs processEvents before it.
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen->grabWindow(0, global.x(), global.y(), global.width(), global.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage Render(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

bool ScreenShows(QWidget& widget, QPoint* mismatch)
{
    // Stays at -1,-1 when no pixel was found to differ, for instance when only the sizes did. It
    // is not reset between tries, so the point means something only when the result is false.
    QPoint first(-1, -1);
    const bool same = QTest::qWaitFor(
        [&] {
            // Each try handles events and then renders and grabs afresh, so a repaint still on its
            // way costs another try and not a failure.
            QCoreApplication::processEvents();
            const QImage want = Render(widget);
            const QRect global(widget.mapToGlobal(QPoint(0, 0)), widget.size());
            const QImage got = GrabScreen(global);
            // Equal sizes also keep the pixel loops inside both images.
            if (got.size() != want.size()) return false;
            for (int y = 0; y < want.height(); ++y)
                for (int x = 0; x < want.width(); ++x)
                    if (got.pixel(x, y) != want.pixel(x, y)) {
                        first = QPoint(x, y);
                        return false;
                    }
            return true;
        },
        5000);
    if (mismatch) *mismatch = first;
    return same;
}

int CountColour(const QImage& image, QColor c)
{
    const QRgb want = c.rgb();
    int n = 0;
    // The alpha byte is forced to 255, as QColor::rgb() gives it, so that only red, green and blue
    // decide.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) | 0xFF000000) == want) ++n;
    return n;
}

std::vector<QMdiSubWindow*> ShownWindows(QMdiArea& area)
{
    std::vector<QMdiSubWindow*> out;
    // Creation order does not change when a window is activated, so front() is the oldest shown
    // window and back() the newest, which CloseEveryWindowByItsButton relies on.
    for (QMdiSubWindow* w : area.subWindowList(QMdiArea::CreationOrder))
        if (w->isVisible()) out.push_back(w);
    return out;
}

bool CaptionInSight(QMdiSubWindow& window)
{
    return QTest::qWaitFor(
        [&] {
            QCoreApplication::processEvents();
            // Twelve pixels from the top over the full width; a window lying over any part of this
            // band makes the two images unequal.
            const QRect band(0, 0, window.width(), 12);
            return GrabScreen(QRect(window.mapToGlobal(QPoint(0, 0)), band.size())) == Render(window).copy(band);
        },
        2000);
}

int StrayPoints(QMdiArea& area)
{
    QCoreApplication::processEvents();
    QWidget* viewport = area.viewport();
    QRegion windows;
    // Sub-window geometry is relative to the viewport, and the grab below starts at the viewport's
    // origin, so region and pixels share one coordinate system.
    for (QMdiSubWindow* w : ShownWindows(area))
        windows += w->geometry();
    const QImage shown = GrabScreen(QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()));
    const QRgb background = area.background().color().rgb();
    int stray = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (!windows.contains(QPoint(x, y)) && (shown.pixel(x, y) | 0xFF000000) != background) ++stray;
    return stray;
}

QWidget* AddPatternWindow(QMdiArea& area, const QRect& geometry)
{
    auto* pattern = new PatternWidget;
    // The area owns the sub-window and the sub-window owns the pattern. Without a frame the
    // pattern fills the whole geometry, and closing the returned sub-window deletes both.
    QMdiSubWindow* sub = area.addSubWindow(pattern, Qt::SubWindow | Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setGeometry(geometry);
    sub->show();
    return sub;
}

bool ScreenTerminal::LoginLineShown()
{
    if (Main().GetStatusPanes().Bar().PaneText(1).find(W("Соединение установлено.")) != std::string::npos) return true;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->text().contains(QString::fromUtf8("Соединение установлено.")))
            return true;
    return false;
}

void ScreenTerminal::SetUp()
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"))
        << "the screen tests run on an X server (tests/common/run-under-xvfb.sh)";
    // A caret that blinks would differ between the screen and a rendering.
    QApplication::setCursorFlashTime(0);
    // A non-empty path also tells TearDown that the set-up got past the platform check and there
    // is something to undo.
    before = std::filesystem::current_path();
    testing::TradingConfig config;
    std::string error;
    ASSERT_TRUE(testing::LoadTradingConfig(test::SourceDir() / "testing/market/demo-server.ini", &config, &error))
        << error;
    testing::MarketData market;
    ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
    // Cleared before EditConfig runs, so a test can still put its own values in.
    config.hello.advertised.clear();
    EditConfig(config);
    EditMarket(market);
    // A fatal assertion inside a hook returns only from that hook, so the failure has to be
    // checked for here.
    if (HasFatalFailure()) return;
    group = std::make_shared<testing::TradingGroup>(config.group, std::move(market));
    server = std::make_unique<testing::TradingServer>(group, config.hello);
    ASSERT_TRUE(server->Start());
    const std::filesystem::path folder = ProgramFolder();
    std::filesystem::create_directories(folder / "NetProfiles");
    // Written after the server has started, because the profile carries the port the server
    // reports.
    test::WriteFile(folder / "NetProfiles/demo.netprof",
                    "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
    // The folder becomes current before the seeding hook runs, so hooks can use relative paths
    // such as "Config".
    std::filesystem::current_path(folder);
    SeedProgramFolder();

    script = std::make_unique<ui::testing::DialogScript>();
    // As main puts the program together.
    shell::BrokerAppParts parts = shell::DefaultParts();
    tablewindows::InstallTableWindows(parts);
    chartwindows::InstallChartWindows(parts);
    settings::InstallSettingsTemplate(parts);
    auto metaStockProgram = metastockui::InstallMetaStock(parts, metastock::MakeProgramKit());
    parts.installCrashHandler = false;
    // Runs after the installers and before the parts are moved into the program, so a test's
    // replacement wins over what they set.
    EditParts(parts);
    app = std::make_unique<shell::CBrokerApp>(std::move(parts));
    settingsWindows = std::make_unique<settings::SettingsWindows>(*app);
    metaStock = std::make_unique<metastockui::MetaStockWindows>(*app, metaStockProgram);
    shell::LoginFlowServices loginServices;
    loginServices.netProfileEditor = settingsWindows.get();
    loginServices.selectServer = [this] { settingsWindows->SelectServer(); };
    login = std::make_unique<shell::CLoginFlow>(*app, std::move(loginServices));
    dialogs = std::make_unique<shell::SessionDialogs>(*app);
    shell::WindowOpeners openers;
    openers.dialogs = dialogs.get();
    openers.settings = settingsWindows.get();
    orders = std::make_unique<shell::TerminalOrders>(*app);
    openers.orders = &orders->Forms();
    tables = std::make_unique<tablewindows::TableWindowOpener>(*app);
    // These are plain pointers into `orders`, which therefore has to outlive `tables`.
    tables->SetRowOrders({&orders->Services(), &orders->Sender(), &orders->Window()});
    openers.tables = tables.get();
    charts = std::make_unique<chartwindows::ChartWindowOpener>(*app);
    // Charts get the row orders handed to the tables above, so this has to follow SetRowOrders.
    charts->SetRowOrders(tables->RowOrders());
    charts->SetChartExports(metaStock.get());
    openers.charts = charts.get();
    app->SetWindowOpeners(openers);

    ScriptTheStart(*script);
    std::vector<std::string> arguments = Arguments();
    // Fills the place of argv[0], since Arguments() returns only what follows the program's name.
    arguments.insert(arguments.begin(), "ruzore");
    test::CommandLine line(arguments);
    ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
    if (!MainWindowSize().isEmpty()) Main().resize(MainWindowSize());
    ASSERT_TRUE(QTest::qWaitFor([this] { return app->IsLoggedIn(); }, kWaitMs));
    LoggedIn();
    if (WaitForTheData()) {
        // The running tables timer is taken as the sign that the main window has acted on the
        // login's data.
        ASSERT_TRUE(
            QTest::qWaitFor([this] { return Main().IsTimerRunning(shell::CMainFrame::kTimerTables); }, kWaitMs));
    }
    // The window system's answer to the main window's show: on the screen,
    // or kept iconic by the window manager (a layout stored minimised).
    test::WindowSystem x;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (Main().windowHandle() && Main().windowHandle()->isExposed()) || x.Of(Main()).iconic; }, kWaitMs))
        << "the main window did not show: " << x.Of(Main()).Text();
}

tablewindows::CBrokerDoc* ScreenTerminal::Doc(std::string_view table)
{
    return dynamic_cast<tablewindows::CBrokerDoc*>(app->FindTableDocument(table));
}

ui::GridView* ScreenTerminal::Grid(std::string_view table)
{
    tablewindows::CBrokerDoc* doc = Doc(table);
    // Null until the document, its view and its grid exist, so a test can poll this while a window
    // is still opening.
    return doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
}

void ScreenTerminal::TellTableWindowsAgain()
{
    if (ui::DocTemplate* tables = app->GetTemplate(shell::TemplateKind::Tables))
        for (ui::Document* d : tables->Documents())
            if (auto* doc = dynamic_cast<tablewindows::CBrokerDoc*>(d); doc && doc->GetTable())
                doc->GetTable()->NotifyViews(2, 0);
    // The notices are events posted to this thread, handled in order: a call
    // posted after them runs once every window has handled its own. It owns
    // what it sets, so it may outlive this function.
    auto handled = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp, [handled] { *handled = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *handled; }, kWaitMs)) << "the table windows' notices were not handled";
    ui::test::Drain();
}

void ScreenTerminal::CloseEveryWindowByItsButton(bool newestFirst)
{
    for (QMdiSubWindow* w : ShownWindows(Area()))
        EXPECT_TRUE(CaptionInSight(*w)) << "before closing: " << w->windowTitle().toStdString();
    // The list is read anew each round because the closed window is deleted; a round either
    // removes a window or ends the function with a fatal failure.
    while (!ShownWindows(Area()).empty()) {
        const std::vector<QMdiSubWindow*> shown = ShownWindows(Area());
        // A sub-window of another class, such as one from AddPatternWindow, gives null here and
        // fails the test.
        auto* closing = dynamic_cast<CDiaMDIChild*>(newestFirst ? shown.back() : shown.front());
        ASSERT_NE(closing, nullptr);
        SCOPED_TRACE("closed " + closing->windowTitle().toStdString());
        std::map<QMdiSubWindow*, QRect> places;
        for (QMdiSubWindow* w : ShownWindows(Area()))
            places[w] = w->geometry();
        kestra::WinRect close;
        ASSERT_TRUE(closing->GetCaptionButtonRect(kestra::kCloseButton, close));
        // Becomes null when the window is destroyed, so the wait below is not satisfied by a
        // window that is merely hidden.
        QPointer<CDiaMDIChild> gone(closing);
        QTest::mouseClick(closing, Qt::LeftButton, {},
                          QPoint((close.left + close.right) / 2, (close.top + close.bottom) / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return gone.isNull(); }, kWaitMs));
        // Every table window redoes what it does on a notice.
        TellTableWindowsAgain();
        for (QMdiSubWindow* w : ShownWindows(Area())) {
            // A window that was not shown before the click has no entry, gets an empty rectangle
            // from the map and so fails the comparison.
            EXPECT_EQ(w->geometry(), places[w]) << w->windowTitle().toStdString();
            EXPECT_TRUE(CaptionInSight(*w)) << w->windowTitle().toStdString();
        }
        EXPECT_TRUE(QTest::qWaitFor([this] { return StrayPoints(Area()) == 0; }, 2000)) << StrayPoints(Area());
    }
}

void ScreenTerminal::TearDown()
{
    // A test skipped before the set-up started nothing.
    if (before.empty()) return;
    if (app) {
        if (app->GetMainFrame()) app->GetMainFrame()->close();
        app->ExitInstance();
        // The exact reverse of the order of creation: each of these was built on the program, and
        // later ones hold pointers into earlier ones.
        charts.reset();
        tables.reset();
        orders.reset();
        dialogs.reset();
        login.reset();
        metaStock.reset();
        settingsWindows.reset();
        app.reset();
    }
    // Outlives the program, so dialogs that come up while it closes still meet the script.
    script.reset();
    if (group) group->StopTicking();
    server.reset();
    // The next test takes its own starting folder from the current path, so this one must not
    // leave its program folder behind as current.
    std::filesystem::current_path(before);
}

}  // namespace kestra::screen

// The terminal as main puts it together (table, chart, order and settings
// windows installed) in a private program folder, logged in through the command line
// to the trading-server double of the demo market, its chart history
// downloaded by the real downloader from the archive-server double.
#pragma once
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/chartwindows/ChartDoc.h"
#include "terminal/chartwindows/ChartWindows.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/settings/SettingsWindows.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/TerminalOrders.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/ArchiveServerDouble.h"
#include "testing/DemoArchive.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/shell/LoginReady.h"

namespace kestra::settings::test {

namespace fs = std::filesystem;

using kestra::test::ScopedVariable;

// A test built on this starts with a terminal already logged in. An ASSERT that fails in SetUp
// returns from it at once, yet GoogleTest still calls TearDown, so whatever TearDown touches may
// be null or half set up.
struct DoublesTerminal : ::testing::Test {
    // An upper limit, not a fixed delay: the wait ends as soon as its condition holds.
    static constexpr int kWaitMs = 60000;
    static constexpr int kFiveMinuteNumber = 10;  // the downloader's period number of five-minute bars
    static constexpr int kArchiveDays = 5;
    // With five days this asks for 5 x 12 = 60 bars for an instrument.
    static constexpr int kBarsPerDay = 12;

    // dir becomes the program and working folder, archiveRoot holds what the archive double
    // serves, and temp stands in for the system's temporary folders. temp has to come before the
    // two variables below, which take its path when they are built.
    kestra::test::TempDir dir, temp, archiveRoot;
    ScopedVariable runtimeDir{"XDG_RUNTIME_DIR", temp.path()};
    ScopedVariable tmpDir{"TMPDIR", temp.path()};
    fs::path before;
    // The fakes are handed on by address, so they stay declared above app and settings, which use
    // them.
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeFileDialogService files;
    ui::testing::FakeColorDialogService colors;
    ui::testing::FakeFontDialogService fonts;
    ui::testing::DialogScript script;
    // Session parameters the double sends besides its own ("MicexMarket" and the like).
    std::vector<std::pair<std::string, std::string>> sessionParameters;
    std::unique_ptr<kestra::testing::ArchiveServerDouble> archive;
    std::shared_ptr<kestra::testing::TradingGroup> group;
    std::unique_ptr<kestra::testing::TradingServer> server;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<SettingsWindows> settings;
    std::unique_ptr<shell::CLoginFlow> login;
    std::unique_ptr<tablewindows::TableWindowOpener> tables;
    std::unique_ptr<chartwindows::ChartWindowOpener> charts;
    std::unique_ptr<shell::TerminalOrders> orders;

    void SetUp() override
    {
        // Saved before anything can fail, because TearDown goes back to it unconditionally.
        before = fs::current_path();
        kestra::testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(kestra::testing::LoadTradingConfig(kestra::test::SourceDir() / "testing/market/demo-server.ini",
                                                       &config, &error))
            << error;
        kestra::testing::MarketData market;
        ASSERT_TRUE(kestra::testing::LoadMarketData(config.market, &market, &error)) << error;
        // Five-minute days of every demo instrument, the five before today.
        ASSERT_FALSE(
            kestra::testing::WriteDemoArchive(archiveRoot.path(), market, kFiveMinuteNumber, kArchiveDays, kBarsPerDay)
                .empty());
        archive = std::make_unique<kestra::testing::ArchiveServerDouble>(
            kestra::testing::ArchiveServerOptions{archiveRoot.path(), true, 0, {}});
        // Trading opens at midnight, so the live trades count whenever the test runs.
        config.group.parameters.emplace_back("TradeOpenTime", "0:00:00");
        // Read once, here, so a derived fixture fills the list before this SetUp runs, for
        // instance in its constructor. A name already held gets the new value, and a new name is
        // appended. If the list names one parameter twice, first with 1 and then with 2, the group
        // gets 2.
        for (const auto& [name, value] : sessionParameters) {
            auto& all = config.group.parameters;
            const auto held = std::find_if(all.begin(), all.end(), [&](const auto& p) { return p.first == name; });
            if (held != all.end())
                held->second = value;
            else
                all.emplace_back(name, value);
        }
        config.hello.advertised.clear();
        // The market is moved away here, so the demo archive above has to be written from it
        // first.
        group = std::make_shared<kestra::testing::TradingGroup>(config.group, std::move(market));
        server = std::make_unique<kestra::testing::TradingServer>(group, config.hello);
        ASSERT_TRUE(server->Start());
        fs::create_directories(dir / "NetProfiles");
        // Both ports are asked of the running doubles, so the profile can be written only after
        // they are up. Its file name is what "/netprofile demo" on the command line below refers
        // to.
        kestra::test::WriteFile(dir / "NetProfiles/demo.netprof",
                                "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) +
                                    "\nServerArc=127.0.0.1:" + std::to_string(archive->Port()) + "\n");
        // The installed layout: the downloader in the program folder's "Archive".
        fs::create_directories(dir / "Archive");
        // Making a link does not check its target: if the downloader was not built, this line
        // still passes and the failure shows up later.
        fs::create_symlink(kestra::test::BinaryDir() / "zivozarivid/zivozarivid", dir / "Archive/zivozarivid");
        // Done before the application is created, so that relative paths lead into the private
        // folder from its start.
        fs::current_path(dir.path());

        // The installers and the lines after them all change this one object, which is then moved
        // into the application: a part set after the move would not reach it.
        shell::BrokerAppParts parts = shell::DefaultParts();
        tablewindows::InstallTableWindows(parts);
        chartwindows::InstallChartWindows(parts);
        InstallSettingsTemplate(parts);
        parts.installCrashHandler = false;
        parts.messageBoxes = &boxes;
        parts.fileDialogs = &files;
        app = std::make_unique<shell::CBrokerApp>(std::move(parts));
        // Everything from here on is built on *app, and the login flow also takes settings as its
        // profile editor, so app comes first and settings before login.
        settings = std::make_unique<SettingsWindows>(*app);
        settings->SetColorDialogs(&colors);
        settings->SetFontDialogs(&fonts);
        shell::LoginFlowServices loginServices;
        loginServices.netProfileEditor = settings.get();
        login = std::make_unique<shell::CLoginFlow>(*app, std::move(loginServices));
        tables = std::make_unique<tablewindows::TableWindowOpener>(*app);
        charts = std::make_unique<chartwindows::ChartWindowOpener>(*app);
        orders = std::make_unique<shell::TerminalOrders>(*app);
        // The charts are given what the tables hold, so orders from a table row and from a chart
        // go through the same TerminalOrders. The tables are therefore set up first.
        tables->SetRowOrders({&orders->Services(), &orders->Sender(), &orders->Window()});
        charts->SetRowOrders(tables->RowOrders());
        shell::WindowOpeners openers;
        openers.settings = settings.get();
        openers.tables = tables.get();
        openers.charts = charts.get();
        openers.orders = &orders->Forms();
        // The openers are in place before InitInstance, which acts on the command line and starts
        // the login.
        app->SetWindowOpeners(openers);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        // InitInstance returning true does not mean that the login is over. qWaitFor keeps the
        // event loop running meanwhile, so the answers of the doubles can be handled.
        ASSERT_TRUE(QTest::qWaitFor([this] { return kestra::test::LoggedInAndReady(*app); }, kWaitMs));
    }
    void TearDown() override
    {
        if (group) group->StopTicking();
        if (app) {
            // app is set even when SetUp stopped before or at InitInstance, so the main frame is
            // checked on its own.
            if (app->GetMainFrame()) app->GetMainFrame()->close();
            app->ExitInstance();
            orders.reset();
            charts.reset();
            login.reset();
            app.reset();
            settings.reset();
        }
        // The working folder is left here, before dir is destroyed along with the fixture's
        // members.
        fs::current_path(before);
    }

    // Casts to a reference, so a store of another type throws std::bad_cast instead of giving
    // null. It needs app, so it is for use between SetUp and TearDown.
    CConfig& Config() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config(); }
    // Null when no settings window is open, when it shows no page, or when the page shown has
    // another id, so a test can poll it until the page it wants appears.
    ui::SettingsPage* CurrentPage(int pageId)
    {
        CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
        ui::SettingsPage* page = frame ? frame->Panes()->Page() : nullptr;
        return page && page->FormId() == pageId ? page : nullptr;
    }
};

}  // namespace kestra::settings::test

// The terminal put together as main does (table, chart and settings windows,
// the MetaStock windows, the order side, the session dialogs), in a private
// program folder, logged in through the command line to the trading-server
// double of the demo market, its chart history downloaded by the real
// downloader from the archive-server double. Message boxes, dialogs and
// pop-up menus are answered by a DialogScript: the fixture of the tests that
// drive the program by its keys and menus.
#pragma once
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/testing/DialogScript.h"
#include "terminal/charts/metastock/MetaStockKit.h"
#include "terminal/charts/metastockui/MetaStockInstall.h"
#include "terminal/chartwindows/ChartWindows.h"
#include "terminal/settings/SettingsWindows.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/ShellDialogs.h"
#include "terminal/shell/TerminalOrders.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/ArchiveServerDouble.h"
#include "testing/DemoArchive.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/shell/LoginReady.h"

namespace kestra::chartwindows::test {

namespace fs = std::filesystem;

struct WholeTerminal : ::testing::Test {
    static constexpr int kWaitMs = 60000;
    static constexpr int kFiveMinuteNumber = 10;  // the downloader's period number of five-minute bars
    static constexpr int kArchiveDays = 3;
    static constexpr int kBarsPerDay = 12;

    // Changes to the demo market and to the double's settings before it starts.
    virtual void EditMarket(testing::MarketData&) {}
    virtual void EditConfig(testing::TradingConfig&) {}

    kestra::test::TempDir dir, temp, archiveRoot;
    kestra::test::ScopedVariable runtimeDir{"XDG_RUNTIME_DIR", temp.path()};
    kestra::test::ScopedVariable tmpDir{"TMPDIR", temp.path()};
    fs::path before;
    // Made before the program, so that every box, dialog and pop-up of the
    // run is answered by it.
    std::unique_ptr<ui::testing::DialogScript> script = std::make_unique<ui::testing::DialogScript>();
    std::unique_ptr<testing::ArchiveServerDouble> archive;
    std::shared_ptr<testing::TradingGroup> group;
    std::unique_ptr<testing::TradingServer> server;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<settings::SettingsWindows> settingsWindows;
    std::unique_ptr<metastockui::MetaStockWindows> metaStock;
    std::unique_ptr<shell::CLoginFlow> login;
    std::unique_ptr<shell::SessionDialogs> dialogs;
    std::unique_ptr<shell::TerminalOrders> orders;
    std::unique_ptr<tablewindows::TableWindowOpener> tables;
    std::unique_ptr<ChartWindowOpener> charts;

    void SetUp() override
    {
        before = fs::current_path();
        testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(
            testing::LoadTradingConfig(kestra::test::SourceDir() / "testing/market/demo-server.ini", &config, &error))
            << error;
        testing::MarketData market;
        ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
        ASSERT_FALSE(testing::WriteDemoArchive(archiveRoot.path(), market, kFiveMinuteNumber, kArchiveDays, kBarsPerDay)
                         .empty());
        EditMarket(market);
        archive = std::make_unique<testing::ArchiveServerDouble>(
            testing::ArchiveServerOptions{archiveRoot.path(), true, 0, {}});
        // Trading opens at midnight, so the live trades count whenever the test runs.
        config.group.parameters.emplace_back("TradeOpenTime", "0:00:00");
        config.hello.advertised.clear();
        EditConfig(config);
        group = std::make_shared<testing::TradingGroup>(config.group, std::move(market));
        server = std::make_unique<testing::TradingServer>(group, config.hello);
        ASSERT_TRUE(server->Start());
        fs::create_directories(dir / "NetProfiles");
        kestra::test::WriteFile(dir / "NetProfiles/demo.netprof",
                                "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) +
                                    "\nServerArc=127.0.0.1:" + std::to_string(archive->Port()) + "\n");
        fs::create_directories(dir / "Archive");
        fs::create_symlink(kestra::test::BinaryDir() / "zivozarivid/zivozarivid", dir / "Archive/zivozarivid");
        fs::current_path(dir.path());

        // As main puts the program together.
        shell::BrokerAppParts parts = shell::DefaultParts();
        tablewindows::InstallTableWindows(parts);
        InstallChartWindows(parts);
        settings::InstallSettingsTemplate(parts);
        auto metaStockProgram = metastockui::InstallMetaStock(parts, metastock::MakeProgramKit());
        parts.installCrashHandler = false;
        app = std::make_unique<shell::CBrokerApp>(std::move(parts));
        settingsWindows = std::make_unique<settings::SettingsWindows>(*app);
        metaStock = std::make_unique<metastockui::MetaStockWindows>(*app, metaStockProgram);
        shell::LoginFlowServices loginServices;
        loginServices.netProfileEditor = settingsWindows.get();
        login = std::make_unique<shell::CLoginFlow>(*app, std::move(loginServices));
        dialogs = std::make_unique<shell::SessionDialogs>(*app);
        orders = std::make_unique<shell::TerminalOrders>(*app);
        tables = std::make_unique<tablewindows::TableWindowOpener>(*app);
        tables->SetRowOrders({&orders->Services(), &orders->Sender(), &orders->Window()});
        charts = std::make_unique<ChartWindowOpener>(*app);
        charts->SetRowOrders(tables->RowOrders());
        charts->SetChartExports(metaStock.get());
        shell::WindowOpeners openers;
        openers.dialogs = dialogs.get();
        openers.settings = settingsWindows.get();
        openers.orders = &orders->Forms();
        openers.tables = tables.get();
        openers.charts = charts.get();
        app->SetWindowOpeners(openers);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return kestra::test::LoggedInAndReady(*app); }, kWaitMs));
    }
    void TearDown() override
    {
        if (group) group->StopTicking();
        if (app) {
            if (app->GetMainFrame()) app->GetMainFrame()->close();
            app->ExitInstance();
            charts.reset();
            tables.reset();
            orders.reset();
            dialogs.reset();
            login.reset();
            metaStock.reset();
            app.reset();
            settingsWindows.reset();
        }
        script.reset();
        fs::current_path(before);
    }

    CDataStorage& Store() { return dynamic_cast<shell::ShellDataStore&>(*app->DataStore()).Store(); }
    tablewindows::CBrokerDoc* TableDoc(std::string_view table)
    {
        return dynamic_cast<tablewindows::CBrokerDoc*>(app->FindTableDocument(table));
    }
    ui::GridView* Grid(std::string_view table)
    {
        tablewindows::CBrokerDoc* doc = TableDoc(table);
        return doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
    }
    // Opens the table's window and waits for its grid to show rows.
    tablewindows::CBrokerDoc* OpenWithRows(std::string_view table, int rows = 1)
    {
        app->ShowTableWindow(table);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Grid(table) && Grid(table)->model()->rowCount() >= rows; }, kWaitMs))
            << table;
        return TableDoc(table);
    }
    // The order texts the double received ("o", the name, the fields), oldest first.
    std::vector<std::string> OrderTexts() const
    {
        std::vector<std::string> out;
        for (const std::string& p : server->CommandTexts())
            if (!p.empty() && p[0] == 'o') out.push_back(p);
        return out;
    }
};

}  // namespace kestra::chartwindows::test

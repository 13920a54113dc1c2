// The assembled terminal for the alert tests: the default parts (settings
// store, data store, session, main frame) logged in to the trading-server
// double from a private program folder, with the double's instrument KDRE
// whose price only the test moves.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/TerminalAlerts.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/EventJournal.h"
#include "testing/trading/Market.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::alerts::test {

using namespace std::chrono_literals;

inline constexpr auto kWait = 20000ms;
inline const std::string kKey = "TQBRKDRE        ";  // board and code padded, as the server keys the row

class AlertsOnDoubleBase : public ::testing::Test {
protected:
    // Starts the double and writes the program folder; `userSettings` is the
    // text of the user's stored settings file, if any. Callers wrap it in
    // ASSERT_NO_FATAL_FAILURE: a terminal started without its double would
    // wait in the login dialog instead of failing.
    void StartDouble(const std::string& userSettings = {})
    {
        testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(
            testing::LoadTradingConfig(kestra::test::SourceDir() / "testing/market/demo-server.ini", &config, &error))
            << error;
        testing::MarketData market;
        ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
        // The securities columns in the order the test serves them, if it chose.
        for (testing::TableDef& table : market.tables) {
            if (table.name != "SECURITIES" || securitiesColumns.empty()) continue;
            std::vector<testing::ColumnDef> served;
            for (const std::string& name : securitiesColumns)
                for (const testing::ColumnDef& c : table.columns)
                    if (c.name == name) served.push_back(c);
            ASSERT_EQ(served.size(), securitiesColumns.size());
            table.columns = served;
        }
        config.hello.advertised.clear();
        // No ticking: only the test moves prices. A double started again
        // serves the same program folder.
        server.reset();
        group = std::make_shared<testing::TradingGroup>(config.group, std::move(market));
        server = std::make_unique<testing::TradingServer>(group, config.hello);
        ASSERT_TRUE(server->Start());
        std::filesystem::create_directories(folder / "NetProfiles");
        std::filesystem::create_directories(folder / "Config");
        if (!userSettings.empty()) kestra::test::WriteFile(folder / "Config/_DEMO_0.icf", userSettings);
        // Not the user's first start, which would bring the default settings in.
        kestra::test::WriteFile(folder / "Config/main.icfm", "[Startup]\r\nFirstStart_DEMO=0\r\n");
        kestra::test::WriteFile(folder / "NetProfiles/demo.netprof",
                                "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
        if (before.empty()) before = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
    }
    // The program's parts as `main` assembles them, with the test's boxes and sounds.
    shell::BrokerAppParts Parts()
    {
        shell::BrokerAppParts parts = shell::DefaultParts();
        parts.installCrashHandler = false;
        parts.showMainWindow = false;
        parts.messageBoxes = &boxes;
        parts.frame.sounds = &sounds;
        alerts = dynamic_cast<shell::TerminalAlerts*>(parts.frame.spectatorEngine);
        return parts;
    }
    void TearDown() override
    {
        if (app) {
            if (shell::CMainFrame* frame = app->GetMainFrame()) frame->close();
            ui::test::WaitFor([] { return false; }, 200ms);
            login.reset();
            app->ExitInstance();
            app.reset();
        }
        ui::test::FlushDeletes();
        if (!before.empty()) std::filesystem::current_path(before);
    }

    CDataStorage* Store() const
    {
        auto* data = app ? dynamic_cast<shell::ShellDataStore*>(app->DataStore()) : nullptr;
        return data ? &data->Store() : nullptr;
    }
    std::shared_ptr<CTableProcess> Securities() const
    {
        CDataStorage* store = Store();
        return store ? store->FindTable("SECURITIES") : nullptr;
    }
    // The text of a cell of the instrument's row (under the rows lock), empty without one.
    std::string Cell(const char* column) const
    {
        auto table = Securities();
        if (!table) return {};
        CTRowSet& rows = *table->GetRowSet();
        std::lock_guard lock(rows.GetRowsLock());
        const CTRow* row = rows.FindRow(kKey);
        const int index = rows.GetHeader().FindColumn(column);
        return row && index >= 0 ? row->GetText(index) : std::string();
    }
    void MovePrice(std::int64_t last)
    {
        ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.SetLastPrice("TQBR", "KDRE", last); }));
        ASSERT_TRUE(ui::test::WaitFor([&] { return Cell("ETC_LAST") == std::to_string(last); }, kWait))
            << "the price did not arrive: " << Cell("ETC_LAST");
    }
    // Journal rows whose text holds `text`.
    int JournalLines(const std::string& text) const
    {
        CDataStorage* store = Store();
        if (!store) return 0;
        CTRowSet& rows = store->GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        int n = 0;
        for (int i = 0; i < rows.GetCount(); ++i)
            if (rows.GetRow(i)->GetText(1).find(text) != std::string::npos) ++n;
        return n;
    }
    bool JournalHas(const std::string& text) const { return JournalLines(text) > 0; }
    shell::SpectatorAlerts& Panel() { return app->GetMainFrame()->Panels().Alerts(); }

    // The securities columns the double serves, in order; empty: its own.
    std::vector<std::string> securitiesColumns;
    kestra::test::TempDir folder;
    std::filesystem::path before;
    std::shared_ptr<testing::TradingGroup> group;
    std::unique_ptr<testing::TradingServer> server;
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeSoundService sounds;
    shell::TerminalAlerts* alerts = nullptr;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<shell::CLoginFlow> login;
};

}  // namespace kestra::alerts::test

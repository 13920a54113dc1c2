// The terminal as main puts it together, with the table windows and the
// order side installed, logged in to a trading-server double of the demo
// market through the command line, in a private program folder: the fixture
// of the window tests that go through the whole program.
#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/GridModel.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/NetNova.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/TerminalOrders.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/LiveTable.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/tablewindows/ReferenceNotices.h"

namespace kestra::tablewindows {

// Chart windows that only record the keys they are asked for.
class ChartKeyLog : public shell::IChartWindows {
public:
    std::optional<shell::ChartChoice> ChooseInstrument(std::string_view) override { return std::nullopt; }
    ui::Document* OpenChart(const std::string& key) override
    {
        keys.push_back(key);
        return nullptr;
    }
    std::vector<std::string> keys;
};

// The order numbers a text names after "№", in order.
inline std::vector<std::string> NamedOrderNumbers(const std::string& text)
{
    std::vector<std::string> out;
    const std::string mark = W("№");
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + 1)) {
        std::size_t end = at + mark.size();
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            ++end;
        out.push_back(text.substr(at + mark.size(), end - at - mark.size()));
    }
    return out;
}

// How a window's grid takes the keyboard back after it left it: a box over
// the main window closes, or Ctrl+Tab goes to the next window and
// Ctrl+Shift+Tab comes back.
enum class KeyboardBack { BoxCloses, CtrlTab };

inline const char* NameOf(KeyboardBack how) { return how == KeyboardBack::CtrlTab ? "CtrlTab" : "BoxCloses"; }

// The keyboard leaves `grid`, which has it, and comes back to it.
inline void TakeKeyboardBack(QWidget& main, QWidget& grid, KeyboardBack how, int waitMs)
{
    ASSERT_EQ(QApplication::focusWidget(), &grid);
    if (how == KeyboardBack::BoxCloses) {
        QMessageBox box(QMessageBox::Information, "Ruzore", QString::fromUtf8("Сообщение"), QMessageBox::Ok, &main);
        box.show();
        QApplication::setActiveWindow(&box);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&box));
        ASSERT_NE(QApplication::focusWidget(), &grid);
        box.close();
        // The window system gives the main window back its activation.
        QApplication::setActiveWindow(&main);
    } else {
        QTest::keyClick(&grid, Qt::Key_Tab, Qt::ControlModifier);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != &grid; }, waitMs));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &grid; }, waitMs))
        << "the grid has the keyboard again";
}

struct AssembledTerminal : ::testing::Test {
    static constexpr int kWaitMs = 20000;

    // Changes to the demo market before the double starts.
    virtual void EditMarket(testing::MarketData&) {}
    // Changes to the double's settings (users, session parameters) before it starts.
    virtual void EditConfig(testing::TradingConfig&) {}
    // Files of the program folder written before the program starts.
    virtual void SeedProgramFolder() {}
    // Changes to the program's parts (the fakes below in place of the
    // desktop's services) before the program is put together.
    virtual void EditParts(shell::BrokerAppParts&) {}
    // The session's waits and spacings: the program's own unless a fixture
    // says otherwise.
    SessionTimings sessionTimings;

    void SetUp() override
    {
        before = std::filesystem::current_path();
        testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(testing::LoadTradingConfig(test::SourceDir() / "testing/market/demo-server.ini", &config, &error))
            << error;
        testing::MarketData market;
        ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
        EditMarket(market);
        EditConfig(config);
        config.hello.advertised.clear();
        group = std::make_shared<testing::TradingGroup>(config.group, std::move(market));
        server = std::make_unique<testing::TradingServer>(group, config.hello);
        // The double misbehaves as its config says, as the program of the double does.
        server->SetCloseAt(config.closeAt);
        server->SetCloseAfter(config.closeAfter, config.closeAfterCount);
        if (!config.cutPollIn.empty()) group->CutPollAnswers(config.cutPollIn, config.cutPolls);
        if (config.cutPollAt) group->CutPollAnswersAt(*config.cutPollAt, config.cutPolls);
        if (config.holdFirstPoll.count() > 0) server->SetHoldFirstPoll(true, config.holdFirstPoll);
        ASSERT_TRUE(server->Start());
        std::filesystem::create_directories(dir / "NetProfiles");
        test::WriteFile(dir / "NetProfiles/demo.netprof",
                        "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
        std::filesystem::current_path(dir.path());
        SeedProgramFolder();

        shell::BrokerAppParts parts = shell::DefaultParts(sessionTimings);
        InstallTableWindows(parts);
        parts.installCrashHandler = false;
        parts.messageBoxes = &boxes;
        parts.fileDialogs = &files;
        parts.shell = &shell;
        EditParts(parts);
        app = std::make_unique<shell::CBrokerApp>(std::move(parts));
        login = std::make_unique<shell::CLoginFlow>(*app);
        opener = std::make_unique<TableWindowOpener>(*app);
        orders = std::make_unique<shell::TerminalOrders>(*app);
        opener->SetRowOrders({&orders->Services(), &orders->Sender(), &orders->Window()});
        shell::WindowOpeners openers;
        openers.tables = opener.get();
        openers.orders = &orders->Forms();
        app->SetWindowOpeners(openers);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        // The login's data-ready notice, which the main window acts on once
        // the reference tables and the filters are in (and after the
        // reference notice, posted before it).
        ASSERT_TRUE(QTest::qWaitFor([this] { return app->IsLoggedIn() && (!waitForReference || ReadyNotices() > 0); },
                                    kWaitMs));
    }
    void TearDown() override
    {
        if (app) {
            if (app->GetMainFrame()) app->GetMainFrame()->close();
            app->ExitInstance();
            orders.reset();
            login.reset();
            app.reset();
        }
        std::filesystem::current_path(before);
    }

    // Logs out and in again with the same switches, as the user does with
    // "Закончить" and "Начало...".
    void Relogin()
    {
        const unsigned ready = ReadyNotices();
        app->Logout();
        ASSERT_FALSE(app->IsLoggedIn());
        app->CommandLine().m_bLogin = true;
        app->GetMainFrame()->ExecuteCommand(shell::ID_APP_START);
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->IsLoggedIn() && (!waitForReference || ReadyNotices() > ready); },
                                    kWaitMs));
    }

    // Whether the double reads a command the terminal sends from now on: the
    // session sends its commands in turn, so whatever the terminal sent
    // before has reached the double then.
    bool NextCommandRead()
    {
        const std::size_t now = server->CommandTexts().size();
        return server->WaitForCommands(now + 1, std::chrono::milliseconds(kWaitMs));
    }
    // The transactions the double received since the mark, by name.
    std::vector<testing::Transaction> Received(std::string_view name)
    {
        return group->WithMarket([&](testing::Market& m) {
            std::vector<testing::Transaction> out;
            for (std::size_t i = mark; i < m.Received().size(); ++i)
                if (m.Received()[i].transaction.name == name) out.push_back(m.Received()[i].transaction);
            return out;
        });
    }
    // What the double received so far is left out of Received from now on.
    void Mark()
    {
        mark = group->WithMarket([](testing::Market& m) { return m.Received().size(); });
    }
    // From now on the double's reference answer lacks the instrument of the
    // code; false when it lists no such instrument.
    bool ServeWithoutInstrument(const std::string& code)
    {
        return group->WithMarket([&](testing::Market& m) {
            const testing::ReferenceBlock* securities = m.Data().FindReference("securities");
            if (!securities) return false;
            const std::string mark = "^" + code + "^";
            std::vector<std::string> rows;
            for (const std::string& row : securities->rows)
                if (row.find(mark) == std::string::npos) rows.push_back(row);
            return rows.size() + 1 == securities->rows.size() && m.ReplaceReferenceRows("securities", rows);
        });
    }
    // The order window stays open after a send, whatever the trader tried,
    // so that the next case is tried in the same window.
    void KeepTheOrderWindowAfterASend()
    {
        auto* settings = dynamic_cast<shell::ConfigSettingsStore*>(app->Settings());
        ASSERT_NE(settings, nullptr);
        settings->Config().Main().autoCloseOrder = false;
    }

    // The data-ready notices of a login the main window acted on.
    unsigned ReadyNotices() const { return app->GetMainFrame() ? app->GetMainFrame()->DataReadyNotices() : 0; }
    // What the notice of the last reference load asks of the windows is done:
    // the refill of the load the tables hold has run, so none of it is left
    // queued for the next step.
    void DrainReferenceNotice()
    {
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return app->ReferenceLoadRefilled() >= Store().GetReferenceLoad(); }, kWaitMs))
            << "the notice of reference load " << Store().GetReferenceLoad() << " was never acted on";
    }
    // "Переустановить соединение", once the last reference load's notice is
    // acted on; returns when the windows have refilled from the load this
    // reconnect brought (not from one before it).
    void ReconnectAndRefill()
    {
        DrainReferenceNotice();
        if (HasFatalFailure()) return;
        const std::uint64_t before = Store().GetReferenceLoad();
        ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
        ASSERT_TRUE(QTest::qWaitFor([&] { return app->ReferenceLoadRefilled() > before; }, kWaitMs))
            << "the reconnect never brought a reference load the windows refilled from";
    }

    // "Переустановить соединение" while a question is open (the notice of the
    // last load was acted on before it opened); returns when the main window
    // has the notice of the load this reconnect brought. The refill that
    // notice asks for waits until the question is answered.
    void ReconnectInAQuestion()
    {
        const std::uint64_t before = Store().GetReferenceLoad();
        const unsigned had = notices.Count();
        ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Store().GetReferenceLoad() > before && notices.Count() > had; }, kWaitMs))
            << "the reconnect never brought a reference load's notice";
    }

    CDataStorage& Store() { return dynamic_cast<shell::ShellDataStore&>(*app->DataStore()).Store(); }
    CBrokerDoc* Doc(std::string_view table) { return dynamic_cast<CBrokerDoc*>(app->FindTableDocument(table)); }
    ui::GridModel* Model(std::string_view table)
    {
        CBrokerDoc* doc = Doc(table);
        ui::GridView* grid = doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
        return grid ? grid->GetGridModel() : nullptr;
    }

    // Whether the window's grid shows the table as the table holds it now:
    // as many lines, each hidden exactly when the table's filter cleared its
    // row's mark. The grid takes a change of the table when the window
    // handles the table's notice; until then a click on a line of the table
    // lands on whatever the grid still has there.
    bool GridShowsTable(std::string_view table)
    {
        CBrokerDoc* doc = Doc(table);
        ui::GridView* grid = doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
        CTableData* t = doc ? doc->GetTable() : nullptr;
        if (!grid || !t || !t->GetRowSet()) return false;
        std::lock_guard lock(t->GetRowsLock());
        const CTRowSet& rows = *t->GetRowSet();
        const int lines = t->GetView().GetCount();
        if (grid->GetGridModel()->rowCount() != lines) return false;
        for (int line = 0; line < lines; ++line) {
            const int index = t->GetView().GetRowIndex(line);
            const CTRow* r = index >= 0 && index < rows.GetCount() ? rows.GetRow(index) : nullptr;
            if (grid->isRowHidden(line) != (!r || r->GetMark() == 0)) return false;
        }
        return true;
    }
    // Waits for the window to handle the notices of what the table took, so
    // that a line worked out from the table is the grid's line too.
    void AwaitGrid(std::string_view table)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return GridShowsTable(table); }, kWaitMs)) << table;
    }

    // The texts of one column of a table window, by its caption.
    std::multiset<std::string> Column(std::string_view table, std::string_view caption)
    {
        std::multiset<std::string> out;
        ui::GridModel* model = Model(table);
        int column = -1;
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->Header(c) == caption) column = c;
        for (int r = 0; model && column >= 0 && r < model->rowCount(); ++r)
            out.insert(model->Cell(r, column).text);
        return out;
    }
    // The same for the rows the window shows: rows outside the window's
    // client filter stay in the grid, hidden.
    std::multiset<std::string> Shown(std::string_view table, std::string_view caption)
    {
        std::multiset<std::string> out;
        CBrokerDoc* doc = Doc(table);
        ui::GridView* grid = doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
        ui::GridModel* model = grid ? grid->GetGridModel() : nullptr;
        int column = -1;
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->Header(c) == caption) column = c;
        for (int r = 0; model && column >= 0 && r < model->rowCount(); ++r)
            if (!grid->isRowHidden(r)) out.insert(model->Cell(r, column).text);
        return out;
    }
    // The user's rows of one of the double's tables, a line each as the double sends them.
    std::string DoubleRows(std::string_view table)
    {
        return group->WithMarket([table](testing::Market& m) {
            std::string lines;
            if (testing::LiveTable* t = m.FindTable(table)) t->AppendChanges(0, {"DEMO"}, &lines);
            return lines;
        });
    }
    // The order texts the double received ("o", the name, the fields), oldest first.
    std::vector<std::string> OrderTexts() const
    {
        std::vector<std::string> out;
        for (const std::string& p : server->CommandTexts())
            if (!p.empty() && p[0] == 'o') out.push_back(p);
        return out;
    }

    // Set up ends once the instruments came; off for a test that holds the reference answer back.
    bool waitForReference = true;
    test::TempDir dir;
    std::filesystem::path before;
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeFileDialogService files;
    // Addresses and files the program asks the desktop to open.
    ui::testing::FakeShellService shell;
    std::shared_ptr<testing::TradingGroup> group;
    std::unique_ptr<testing::TradingServer> server;
    std::unique_ptr<shell::CBrokerApp> app;
    // The main window's reference notices, from before the login.
    ReferenceNotices notices;
    std::unique_ptr<shell::CLoginFlow> login;
    std::unique_ptr<TableWindowOpener> opener;
    std::unique_ptr<shell::TerminalOrders> orders;
    // Where Received starts reading the double's transactions.
    std::size_t mark = 0;
};

}  // namespace kestra::tablewindows

// The morning after a server upgrade: the terminal as main puts it together
// quits with its securities window filtered, sorted and exporting to a text
// file and a database, all set on the window's pages; the double is started
// again describing the table with a column fewer, one more or its columns in
// another order; the terminal starts again and opens the window from its
// layout. The window shows the same rows in the same order, the database
// procedure receives the same columns' values, and what left is named once
// in the journal. A filter a reconnect dropped because its column left is
// shown off on its page and never saved back.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/QtConvert.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/settings/ConfigWindow.h"
#include "terminal/settings/SettingsWindows.h"
#include "terminal/settings/TableExportPage.h"
#include "terminal/settings/TableFilterPage.h"
#include "terminal/settings/TableSortPage.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/LiveTable.h"
#include "testing/trading/Market.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/shell/LoginReady.h"
#include "tests/terminal/tables/JournalLines.h"
#include "tests/terminal/tables/TestDatabase.h"

namespace kestra::settings {
namespace {

using kestra::ui::Q;
using tablewindows::CBrokerDoc;
constexpr int kWaitMs = 20000;

// The demo market's securities columns, as its file describes them.
const std::vector<std::string> kDemo{"ETC_SECBOARD", "ETC_SECCODE",   "ETC_SHORTNAME", "ETC_DECIMALS",
                                     "ETC_LOTSIZE",  "ETC_BID",       "ETC_OFFER",     "ETC_LAST",
                                     "ETC_VOLTODAY", "ETC_NUMTRADES", "ETC_STATUS"};

std::vector<std::string> Without(const std::vector<std::string>& columns, const std::string& gone)
{
    std::vector<std::string> out;
    for (const std::string& name : columns)
        if (name != gone) out.push_back(name);
    return out;
}

std::string NoBlanks(std::string text)
{
    std::erase(text, ' ');
    return text;
}

std::string ReadAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::vector<std::string> Split(const std::string& text, const std::string& separator)
{
    std::vector<std::string> parts;
    std::size_t at = 0;
    for (;;) {
        const std::size_t found = text.find(separator, at);
        parts.push_back(text.substr(at, found == std::string::npos ? std::string::npos : found - at));
        if (found == std::string::npos) return parts;
        at = found + separator.size();
    }
}

// A terminal started, quit and started again in one program folder, against
// a double that may be started again in between.
struct Restarts : ::testing::Test {
    void SetUp() override
    {
        before = std::filesystem::current_path();
        serverIni = std::filesystem::absolute(kestra::test::SourceDir() / "testing/market/demo-server.ini");
        std::filesystem::current_path(dir.path());
    }
    void TearDown() override
    {
        StopTerminal();
        server.reset();
        group.reset();
        std::filesystem::current_path(before);
    }

    // The double of the demo market, serving its securities table with these
    // columns in this order, on a port of its own that the network profile names.
    void StartDouble(const std::vector<std::string>& columns)
    {
        server.reset();
        group.reset();
        testing::TradingConfig config;
        std::string error;
        ASSERT_TRUE(testing::LoadTradingConfig(serverIni, &config, &error)) << error;
        testing::MarketData market;
        ASSERT_TRUE(testing::LoadMarketData(config.market, &market, &error)) << error;
        for (testing::TableDef& table : market.tables) {
            if (table.name != "SECURITIES") continue;
            std::vector<testing::ColumnDef> served;
            for (const std::string& name : columns)
                for (const testing::ColumnDef& c : table.columns)
                    if (c.name == name) served.push_back(c);
            ASSERT_EQ(served.size(), columns.size());
            table.columns = served;
        }
        config.hello.advertised.clear();
        group = std::make_shared<testing::TradingGroup>(config.group, std::move(market));
        server = std::make_unique<testing::TradingServer>(group, config.hello);
        ASSERT_TRUE(server->Start());
        std::filesystem::create_directories(dir / "NetProfiles");
        kestra::test::WriteFile(dir / "NetProfiles/demo.netprof",
                                "[Network]\nServers=127.0.0.1:" + std::to_string(server->Port()) + "\n");
    }

    // As main does it, logged in through the command line; returns once the
    // main window has acted on the login's data.
    void StartTerminal()
    {
        shell::BrokerAppParts parts = shell::DefaultParts();
        tablewindows::InstallTableWindows(parts);
        InstallSettingsTemplate(parts);
        parts.installCrashHandler = false;
        parts.messageBoxes = &boxes;
        parts.fileDialogs = &files;
        app = std::make_unique<shell::CBrokerApp>(std::move(parts));
        settings = std::make_unique<SettingsWindows>(*app);
        shell::LoginFlowServices loginServices;
        loginServices.netProfileEditor = settings.get();
        login = std::make_unique<shell::CLoginFlow>(*app, std::move(loginServices));
        tables = std::make_unique<tablewindows::TableWindowOpener>(*app);
        shell::WindowOpeners openers;
        openers.settings = settings.get();
        openers.tables = tables.get();
        app->SetWindowOpeners(openers);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
        ASSERT_TRUE(QTest::qWaitFor([this] { return kestra::test::LoggedInAndReady(*app); }, kWaitMs));
    }
    // The trader quits: the main window closes, saving the layout and the
    // windows' settings.
    void StopTerminal()
    {
        if (!app) return;
        if (app->GetMainFrame()) app->GetMainFrame()->close();
        app->ExitInstance();
        login.reset();
        app.reset();
        settings.reset();
        tables.reset();
    }

    CDataStorage& Store() { return dynamic_cast<shell::ShellDataStore&>(*app->DataStore()).Store(); }
    CBrokerDoc* Securities() { return dynamic_cast<CBrokerDoc*>(app->FindTableDocument("SECURITIES")); }
    ui::GridModel* Model()
    {
        CBrokerDoc* doc = Securities();
        ui::GridView* grid = doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
        return grid ? grid->GetGridModel() : nullptr;
    }
    // The window's grid column under a heading (a sorted one carries its mark); -1: none.
    int GridColumn(const std::string& heading)
    {
        ui::GridModel* model = Model();
        for (int c = 0; model && c < model->columnCount(); ++c) {
            const std::string shown = model->Header(c);
            if (shown == heading || shown == heading + " (+)" || shown == heading + " (-)") return c;
        }
        return -1;
    }
    // The texts the window shows under a heading, line by line, hidden lines left out.
    std::vector<std::string> Shown(const std::string& heading)
    {
        std::vector<std::string> out;
        ui::GridModel* model = Model();
        const int column = GridColumn(heading);
        ui::GridView* grid = Securities()->GetView()->GetGrid();
        for (int r = 0; model && column >= 0 && r < model->rowCount(); ++r)
            if (!grid->isRowHidden(r)) out.push_back(model->Cell(r, column).text);
        return out;
    }
    // The instrument codes of the lines the window shows, in their order:
    // from the rows' keys (board, then code), which no column's order changes.
    std::vector<std::string> ShownCodes()
    {
        std::vector<std::string> out;
        CBrokerDoc* doc = Securities();
        ui::GridModel* model = Model();
        if (!doc || !model) return out;
        ui::GridView* grid = doc->GetView()->GetGrid();
        CTableData& t = *doc->GetTable();
        std::lock_guard lock(t.GetRowsLock());
        if (model->rowCount() != t.GetView().GetCount()) return {"<the grid has not the table's lines yet>"};
        for (int line = 0; line < model->rowCount(); ++line) {
            if (grid->isRowHidden(line)) continue;
            const int index = t.GetView().GetRowIndex(line);
            if (index < 0 || index >= t.GetRowSet()->GetCount()) continue;
            out.push_back(Trim(t.GetRowSet()->GetRow(index)->GetKey().substr(4)));
        }
        return out;
    }
    // Every row's cells of the window by heading, found by the code heading's text.
    std::map<std::string, std::map<std::string, std::string>> Cells(const std::vector<std::string>& headings)
    {
        std::map<std::string, std::map<std::string, std::string>> out;
        ui::GridModel* model = Model();
        const int code = GridColumn(W("Код"));
        for (int r = 0; model && code >= 0 && r < model->rowCount(); ++r)
            for (const std::string& h : headings)
                out[model->Cell(r, code).text][h] = GridColumn(h) >= 0 ? model->Cell(r, GridColumn(h)).text : "";
        return out;
    }
    // The double's instrument rows: each column's value as it is sent, by name.
    std::vector<std::map<std::string, std::string>> DoubleRows()
    {
        return group->WithMarket([](testing::Market& m) {
            std::vector<std::map<std::string, std::string>> out;
            testing::LiveTable* t = m.FindTable("SECURITIES");
            std::string lines;
            t->AppendChanges(0, {"DEMO"}, &lines);
            for (std::string_view line : testing::SplitAt(lines, '\n')) {
                if (line.empty()) continue;
                const std::vector<std::string_view> values = testing::SplitAt(line, '^');
                std::map<std::string, std::string> row;
                for (std::size_t c = 0; c < t->Def().columns.size() && c + 1 < values.size(); ++c)
                    row[t->Def().columns[c].name] = Trim(values[c + 1]);
                out.push_back(row);
            }
            return out;
        });
    }

    // A table window's command, as its menu runs it; the page it opened.
    ui::SettingsPage* RunCommand(unsigned id, int pageId)
    {
        EXPECT_TRUE(Securities()->OnCmdMsg(id));
        QCoreApplication::processEvents();
        CConfigFrame* frame = CConfigSettings::FindSettingsFrame();
        ui::SettingsPage* page = frame ? frame->Panes()->Page() : nullptr;
        EXPECT_TRUE(page && page->FormId() == pageId);
        return page && page->FormId() == pageId ? page : nullptr;
    }
    static void Click(ui::SettingsPage* page, int id) { page->Control<QAbstractButton>(id)->click(); }
    static void SelectOnly(ui::SettingsPage* page, int id, const std::string& text)
    {
        auto* list = page->Control<QListWidget>(id);
        list->clearSelection();
        const auto found = list->findItems(Q(text), Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << cp1251::ToUtf8(text);
        list->setCurrentItem(found.front());
        found.front()->setSelected(true);
    }
    static std::vector<std::string> ListTexts(ui::SettingsPage* page, int id)
    {
        std::vector<std::string> out;
        auto* list = page->Control<QListWidget>(id);
        for (int i = 0; i < list->count(); ++i)
            out.push_back(kestra::ui::S(list->item(i)->text()));
        return out;
    }
    std::size_t JournalLines(const std::string& text) { return kestra::test::JournalLines(Store().GetJournal(), text); }
    std::size_t JournalLinesWith(const std::string& part)
    {
        CTRowSet& rows = Store().GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        std::size_t n = 0;
        for (int i = 0; i < rows.GetCount(); ++i)
            n += rows.GetRow(i)->GetText(1).find(part) != std::string::npos ? 1 : 0;
        return n;
    }
    // A key of the securities window's own section (the profile's) in the
    // user's settings file, as the terminal left it.
    std::string UserFileValue(const std::string& key)
    {
        const std::string file = ReadAll(dir / "Config" / "_DEMO_0.icf");
        const std::size_t section = file.find("[TBL\x01SECURITIES1]");
        if (section == std::string::npos) return "<no section>";
        const std::size_t end = file.find("\n[", section);
        const std::string body = file.substr(section, end == std::string::npos ? std::string::npos : end - section);
        const std::size_t at = body.find("\n" + key + "=");
        if (at == std::string::npos) return "<none>";
        const std::size_t value = at + key.size() + 2;
        std::string text = body.substr(value, body.find('\n', value) - value);
        if (!text.empty() && text.back() == '\r') text.pop_back();
        return text;
    }

    kestra::test::TempDir dir;
    std::filesystem::path before;
    std::filesystem::path serverIni;
    ui::testing::FakeMessageBoxService boxes;
    ui::testing::FakeFileDialogService files;
    std::shared_ptr<testing::TradingGroup> group;
    std::unique_ptr<testing::TradingServer> server;
    std::unique_ptr<shell::CBrokerApp> app;
    std::unique_ptr<SettingsWindows> settings;
    std::unique_ptr<shell::CLoginFlow> login;
    std::unique_ptr<tablewindows::TableWindowOpener> tables;
};

struct RestartCase {
    const char* name;
    std::vector<std::string> before;  // the securities columns the terminal quit with
    std::vector<std::string> after;   // those of the server it starts against
    std::string departed;             // the column that left, if one did, as the journal names it
};

void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.name; }

struct AfterAnUpgrade : Restarts, ::testing::WithParamInterface<RestartCase> {
    void SetUp() override
    {
        Restarts::SetUp();
        // The database procedure of this case: the values of up to four
        // columns, the fourth left out once its column has gone.
        procedure = std::string("procRestart") + GetParam().name;
        rowsTable = std::string("restart_rows_") + GetParam().name;
        if (tables::test::Env("KESTRA_TEST_ODBC").empty()) return;
        tables::test::Query("DROP TABLE IF EXISTS " + rowsTable, false);
        tables::test::Query("CREATE TABLE " + rowsTable + " (id serial PRIMARY KEY, a text, b text, c text, d text)",
                            false);
        tables::test::Query("CREATE OR REPLACE FUNCTION \"" + procedure +
                                "\"(a text, b text, c text, d text DEFAULT NULL) RETURNS void LANGUAGE sql AS $$ "
                                "INSERT INTO " +
                                rowsTable + " (a, b, c, d) VALUES (a, b, c, d) $$",
                            false);
    }
    void TearDown() override
    {
        Restarts::TearDown();
        if (tables::test::Env("KESTRA_TEST_ODBC").empty()) return;
        tables::test::Query("DROP FUNCTION IF EXISTS \"" + procedure + "\"", false);
        tables::test::Query("DROP TABLE IF EXISTS " + rowsTable, false);
    }
    // What the procedure received, oldest first: a, b, c, d.
    tables::test::DatabaseRows Received()
    {
        return tables::test::Query("SELECT a, b, c, d FROM " + rowsTable + " ORDER BY id", true, 4);
    }

    // Sets the window up as the trader does on its pages: only the lots of
    // 10; by price down, then by bid up; the text file and the database
    // export of code, name, price and bid.
    void SetUpTheWindow()
    {
        shell::TableWindowRequest request;
        request.tableName = "SECURITIES";
        ASSERT_NE(tables->OpenTableWindow(request), nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Model() && Model()->rowCount() >= 29; }, kWaitMs));

        ui::SettingsPage* filter = RunCommand(tablewindows::ID_TABLE_FILTER, page::kTableFilter);
        ASSERT_NE(filter, nullptr);
        Click(filter, IDC_FILTER_USE);
        SelectOnly(filter, IDC_FILTER_FIELDS, W("Лот"));
        Click(filter, IDC_FILTER_EQUAL);
        filter->Control<QComboBox>(IDC_FILTER_VALUE)->setEditText("10");
        Click(filter, IDC_FILTER_APPEND);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shown(W("Лот")) == std::vector<std::string>(9, "10"); }, kWaitMs))
            << Shown(W("Лот")).size();

        ui::SettingsPage* sort = RunCommand(tablewindows::ID_TABLE_SORT, page::kTableSort);
        ASSERT_NE(sort, nullptr);
        auto* columns = sort->Control<QComboBox>(IDC_SORT_COLUMNS);
        columns->setCurrentIndex(columns->findText(Q(W("Цена"))));
        Click(sort, IDC_SORT_ADD);
        Click(sort, IDC_SORT_ASCENDING);
        columns->setCurrentIndex(columns->findText(Q(W("Спрос"))));
        Click(sort, IDC_SORT_ADD);
        {
            CTableData& t = *Securities()->GetTable();
            std::lock_guard lock(t.GetRowsLock());
            const auto& sorted = t.GetRowSet()->GetSortColumns();
            ASSERT_EQ(sorted.size(), 2u);
            EXPECT_EQ(t.GetRowSet()->GetHeader().GetColumnName(sorted[0].column), "ETC_LAST");
            EXPECT_EQ(sorted[0].ascending, 0);
            EXPECT_EQ(t.GetRowSet()->GetHeader().GetColumnName(sorted[1].column), "ETC_BID");
            EXPECT_NE(sorted[1].ascending, 0);
        }

        ui::SettingsPage* exports = RunCommand(tablewindows::ID_TABLE_EXPORT, page::kTableExport);
        ASSERT_NE(exports, nullptr);
        files.Script(textFile().string());
        Click(exports, IDC_EXPORT_FILE_BROWSE);
        Click(exports, IDC_EXPORT_FILE);
        Click(exports, IDC_EXPORT_FILE_REWRITE);
        const bool database = !tables::test::Env("KESTRA_TEST_ODBC").empty();
        if (database) {
            Click(exports, IDC_EXPORT_ADO);
            const tables::SDatabaseLogin login = tables::test::TestLogin();
            exports->Control<QLineEdit>(IDC_EXPORT_CONNECT)->setText(Q(login.connection));
            exports->Control<QLineEdit>(IDC_EXPORT_USER)->setText(Q(login.user));
            exports->Control<QLineEdit>(IDC_EXPORT_PASSWORD)->setText(Q(login.password));
            exports->Control<QLineEdit>(IDC_EXPORT_PROC)->setText(Q(procedure));
        }
        auto* exported = exports->Control<QListWidget>(IDC_EXPORT_FIELDS);
        exported->selectAll();
        Click(exports, IDC_EXPORT_REMOVE);
        ASSERT_EQ(exported->count(), 0);
        for (const char* heading : {"Код", "Бумага", "Цена", "Спрос"}) {
            SelectOnly(exports, IDC_EXPORT_OTHERS, W(heading));
            Click(exports, IDC_EXPORT_ADD);
        }
        EXPECT_EQ(ListTexts(exports, IDC_EXPORT_FIELDS),
                  (std::vector<std::string>{W("Код"), W("Бумага"), W("Цена"), W("Спрос")}));
        Click(exports, IDC_EXPORT_APPLY);
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::filesystem::exists(textFile()); }, kWaitMs));
        if (database) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return Received().size() >= 29; }, kWaitMs)) << Received().size();
            ExpectTheWindowsValues(Received(), true);
        }
    }

    // Each row the procedure received holds, in its order, what the window
    // shows under "Код", "Бумага", "Цена" and "Спрос" for that instrument
    // (numbers without their blanks); the bid's none once its column left.
    void ExpectTheWindowsValues(const tables::test::DatabaseRows& received, bool bidSent)
    {
        const auto cells = Cells({W("Бумага"), W("Цена"), W("Спрос")});
        ASSERT_FALSE(received.empty());
        for (const auto& row : received) {
            ASSERT_EQ(row.size(), 4u);
            const auto shown = cells.find(cp1251::FromUtf8(row[0]));
            ASSERT_NE(shown, cells.end()) << "no line shows the code '" << row[0] << "'";
            const auto& under = shown->second;
            EXPECT_EQ(cp1251::FromUtf8(row[1]), under.at(W("Бумага"))) << row[0];
            EXPECT_EQ(row[2], NoBlanks(under.at(W("Цена")))) << row[0];
            EXPECT_EQ(row[3], bidSent ? NoBlanks(under.at(W("Спрос"))) : "<null>") << row[0];
        }
    }

    std::filesystem::path textFile() const { return dir.path() / "securities.txt"; }
    std::string procedure;
    std::string rowsTable;
};

TEST_P(AfterAnUpgrade, TheStoredFilterSortAndExportsFollowTheirColumnsByName)
{
    const RestartCase& c = GetParam();
    StartDouble(c.before);
    if (HasFatalFailure()) return;
    StartTerminal();
    if (HasFatalFailure()) return;
    SetUpTheWindow();
    if (HasFatalFailure()) return;
    StopTerminal();

    StartDouble(c.after);
    if (HasFatalFailure()) return;
    const bool database = !tables::test::Env("KESTRA_TEST_ODBC").empty();
    const std::size_t sentBefore = database ? Received().size() : 0;
    std::filesystem::remove(textFile());
    StartTerminal();
    if (HasFatalFailure()) return;

    // The layout opens the window again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Model() && Model()->rowCount() >= 29; }, kWaitMs));

    // The same rows in the same order: the double's lots of 10, by price
    // down (each price its units at the instrument's decimals).
    std::vector<std::pair<double, std::string>> lots;
    for (const auto& row : DoubleRows()) {
        if (row.at("ETC_LOTSIZE") != "10") continue;
        const double price = std::stod(row.at("ETC_LAST")) / std::pow(10.0, std::stoi(row.at("ETC_DECIMALS")));
        lots.emplace_back(price, row.at("ETC_SECCODE"));
    }
    std::sort(lots.begin(), lots.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    std::vector<std::string> expected;
    for (const auto& [price, code] : lots)
        expected.push_back(code);
    ASSERT_EQ(expected.size(), 9u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownCodes() == expected; }, kWaitMs))
        << ::testing::PrintToString(ShownCodes()) << " instead of " << ::testing::PrintToString(expected);

    // The text file: the same lines, the names in that order.
    const std::vector<std::string> names = Shown(W("Бумага"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::vector<std::string> lines = Split(ReadAll(textFile()), "\r\n");
            if (lines.size() != expected.size() + 2) return false;
            const std::vector<std::string> heading = Split(lines[0], "\t");
            const auto at = std::find(heading.begin(), heading.end(), W("Бумага"));
            if (at == heading.end()) return false;
            const std::size_t field = static_cast<std::size_t>(at - heading.begin());
            for (std::size_t i = 0; i < names.size(); ++i) {
                const std::vector<std::string> fields = Split(lines[i + 1], "\t");
                if (fields.size() <= field || fields[field] != names[i]) return false;
            }
            return true;
        },
        kWaitMs))
        << cp1251::ToUtf8(ReadAll(textFile()));

    // What left is named once: the sort's second entry and the fourth
    // database column stood on it; nothing else is dropped.
    const std::string table = W("таблицы 'Финансовые инструменты'");
    const std::size_t named = c.departed.empty() ? 0 : 1;
    EXPECT_EQ(JournalLines(W("Сортировка ") + table + W(" по столбцу ") + c.departed +
                           W(" отменена: сервер больше не передаёт этот столбец")),
              named);
    EXPECT_EQ(JournalLines(W("Экспорт ") + table + W(" в базу данных без столбца ") + c.departed +
                           W(": сервер больше не передаёт этот столбец")),
              named);
    EXPECT_EQ(JournalLinesWith(W("Сортировка ") + table), named);
    EXPECT_EQ(JournalLinesWith(W("Фильтр ") + table), 0u);
    EXPECT_EQ(JournalLinesWith(W("Экспорт ") + table), named);

    // The database: every instrument once more, each value of its own column.
    if (!database) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received().size() >= sentBefore + 29; }, kWaitMs))
        << Received().size() - sentBefore;
    const tables::test::DatabaseRows all = Received();
    ExpectTheWindowsValues(tables::test::DatabaseRows(all.begin() + static_cast<std::ptrdiff_t>(sentBefore), all.end()),
                           c.departed.empty());
}

INSTANTIATE_TEST_SUITE_P(Upgrades, AfterAnUpgrade,
                         ::testing::Values(
                             // The bid, which the sort and the database export read, leaves; the
                             // price moves one column to the left.
                             RestartCase{"AColumnFewer", kDemo, Without(kDemo, "ETC_BID"), W("'Спрос' (ETC_BID)")},
                             // The decimals come before the lot, the bid and the price.
                             RestartCase{"OneMore", Without(kDemo, "ETC_DECIMALS"), kDemo, ""},
                             RestartCase{"AnotherOrder",
                                         kDemo,
                                         {"ETC_STATUS", "ETC_NUMTRADES", "ETC_LAST", "ETC_SECBOARD", "ETC_VOLTODAY",
                                          "ETC_OFFER", "ETC_SECCODE", "ETC_BID", "ETC_LOTSIZE", "ETC_DECIMALS",
                                          "ETC_SHORTNAME"},
                                         ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// A filter a reconnect dropped because the server no longer sends its column
// is the window's no more: its page shows it off, offers the column no
// longer, and the quit saves it off, so the next start shows every row.
TEST_F(Restarts, AFilterDroppedAtAReconnectIsShownOffAndNotSavedBack)
{
    StartDouble(kDemo);
    if (HasFatalFailure()) return;
    StartTerminal();
    if (HasFatalFailure()) return;
    shell::TableWindowRequest request;
    request.tableName = "SECURITIES";
    ASSERT_NE(tables->OpenTableWindow(request), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Model() && Model()->rowCount() >= 29; }, kWaitMs));
    ui::SettingsPage* filter = RunCommand(tablewindows::ID_TABLE_FILTER, page::kTableFilter);
    ASSERT_NE(filter, nullptr);
    Click(filter, IDC_FILTER_USE);
    SelectOnly(filter, IDC_FILTER_FIELDS, W("Бумага"));
    filter->Control<QComboBox>(IDC_FILTER_VALUE)->setEditText(Q(W("Кедр-Энерго")));
    Click(filter, IDC_FILTER_APPEND);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Shown(W("Бумага")) == std::vector<std::string>{W("Кедр-Энерго")}; }, kWaitMs));
    if (CConfigFrame* frame = CConfigSettings::FindSettingsFrame()) frame->close();

    // The server stops sending the name: "Переустановить соединение".
    ASSERT_TRUE(group->WithMarket(
        [](testing::Market& m) { return m.ServeTableColumns("SECURITIES", Without(kDemo, "ETC_SHORTNAME"), {}); }));
    const std::uint64_t load = Store().GetReferenceLoad();
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->ReferenceLoadRefilled() >= load; }, kWaitMs));
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->ReferenceLoadRefilled() > load; }, kWaitMs));
    const std::string dropped = W("Фильтр таблицы 'Финансовые инструменты' отменён: сервер больше не передаёт столбец "
                                  "'Бумага' (ETC_SHORTNAME)");
    ASSERT_TRUE(QTest::qWaitFor([&] { return JournalLines(dropped) == 1; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(W("Код")).size() == 29; }, kWaitMs)) << "every row shown";

    // Its page shows it off, and offers the column no more.
    filter = RunCommand(tablewindows::ID_TABLE_FILTER, page::kTableFilter);
    ASSERT_NE(filter, nullptr);
    EXPECT_FALSE(filter->Control<QCheckBox>(IDC_FILTER_USE)->isChecked());
    EXPECT_EQ(kestra::ui::S(filter->Control<QLabel>(IDC_FILTER_TEXT)->text()), "");
    const std::vector<std::string> fields = ListTexts(filter, IDC_FILTER_FIELDS);
    EXPECT_EQ(std::count(fields.begin(), fields.end(), W("Бумага")), 0);
    EXPECT_EQ(std::count(fields.begin(), fields.end(), W("Код")), 1);
    if (CConfigFrame* frame = CConfigSettings::FindSettingsFrame()) frame->close();

    // The quit saves it off.
    StopTerminal();
    EXPECT_EQ(UserFileValue("UseFilter"), "0");
    EXPECT_EQ(UserFileValue("FilterExpr"), "");

    // The next start, the name sent again: every row shows.
    StartDouble(kDemo);
    if (HasFatalFailure()) return;
    StartTerminal();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Model() && Model()->rowCount() >= 29; }, kWaitMs));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown(W("Бумага")).size() == 29; }, kWaitMs));
    EXPECT_EQ(JournalLinesWith(W("Фильтр таблицы")), 0u);
}

}  // namespace
}  // namespace kestra::settings

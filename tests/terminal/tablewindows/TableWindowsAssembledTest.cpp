// The table windows in the assembled terminal: the program's parts with the
// table windows installed, logged in to the trading-server double through
// the command line, opening tables from their commands as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include <QApplication>
#include <QTest>

#include "platform/Cp1251.h"
#include "platform/ui/Frames.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/DefaultParts.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/OpenTablesDlg.h"
#include "terminal/tablewindows/TableWindows.h"
#include "testing/trading/TradingConfig.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

using namespace std::chrono_literals;
using shell::CBrokerApp;

constexpr unsigned kOpenTables = 33013;

const std::string kKdreBook = "BIDSTQBRKDRE        ";
const std::string kKdre = W("Кедр-Энерго");

struct AssembledTables : AssembledTerminal {
    void SeedProgramFolder() override
    {
        if (!seededLayout.empty()) {
            std::filesystem::create_directories(dir / "Config");
            test::WriteFile(dir / "Config/_DEMO_0.icf", "[MF]\nDocs=" + seededLayout + "\n");
        }
    }

    std::uint64_t Cycles() { return Store().GetCycleCount(); }
    int Rows(std::string_view table)
    {
        ui::GridModel* model = Model(table);
        return model ? model->rowCount() : -1;
    }
    int ColumnOf(std::string_view table, std::string_view caption)
    {
        ui::GridModel* model = Model(table);
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->Header(c) == caption) return c;
        return -1;
    }
    int RowOf(std::string_view table, int column, std::string_view text)
    {
        ui::GridModel* model = Model(table);
        for (int r = 0; model && r < model->rowCount(); ++r)
            if (model->Cell(r, column).text == text) return r;
        return -1;
    }
    // The title follows the rows with the window's next refresh.
    static bool TitleBecomes(CBrokerDoc* doc, const std::string& title)
    {
        return QTest::qWaitFor([&] { return doc->GetTitle() == title; }, kWaitMs);
    }
    // Runs "Открыть..." and picks the server table from its list.
    // Opens the table through the open-table dialog: every group selected,
    // the entry of the table's description chosen.
    void OpenFromTheTablesList(const std::string& table)
    {
        const auto description = Store().FindTableDescription(table);
        ASSERT_TRUE(description);
        ui::testing::DialogScript script;
        script.OnDialog(CDlgOpenTables::kDialogId, [&](ui::Dialog& d) {
            auto* groups = d.Control<ui::ListView>(CDlgOpenTables::kGroups);
            std::vector<int> all(static_cast<size_t>(groups->RowCount()));
            std::iota(all.begin(), all.end(), 0);
            groups->SelectRows(all);
            auto* tables = d.Control<ui::ListView>(CDlgOpenTables::kTables);
            for (int r = 0; r < tables->RowCount(); ++r)
                if (tables->Text(r, 0).ends_with(" - " + description->description)) tables->SelectRows({r});
            ui::testing::Click(d, ui::IDOK);
        });
        EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kOpenTables));
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }

    // The saved layout the user's settings file starts with ("Docs" of "MF").
    std::string seededLayout;
};

TEST_F(AssembledTables, SecuritiesOrderBookAndOrdersOpenLiveFromTheirCommands)
{
    OpenFromTheTablesList("SECURITIES");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SECURITIES") == 29; }, kWaitMs)) << Rows("SECURITIES");
    CBrokerDoc* securities = Doc("SECURITIES");
    EXPECT_TRUE(TitleBecomes(securities, W("Финансовые инструменты [29]"))) << securities->GetTitle();
    EXPECT_EQ(securities->GetFrame()->windowTitle(), QString::fromUtf8("Финансовые инструменты [29]"));
    // Codes and boards show through their dictionaries: rows are found by name.
    const int code = ColumnOf("SECURITIES", W("Бумага"));
    const int last = ColumnOf("SECURITIES", W("Цена"));
    ASSERT_GE(code, 0);
    ASSERT_GE(last, 0);
    EXPECT_GE(ColumnOf("SECURITIES", W("Код")), 0);
    EXPECT_EQ(ColumnOf("SECURITIES", W("Точность")), -1) << "a column the server hides";

    // A price change on the server shows within two poll cycles, highlighted.
    const int kdre = RowOf("SECURITIES", code, kKdre);
    ASSERT_GE(kdre, 0);
    const std::string was = Model("SECURITIES")->Cell(kdre, last).text;
    const std::uint64_t cycles = Cycles();
    group->WithMarket([](testing::Market& m) { return m.SetLastPrice("TQBR", "KDRE", 15555); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Model("SECURITIES")->Cell(RowOf("SECURITIES", code, kKdre), last).text != was; }, kWaitMs));
    EXPECT_LE(Cycles() - cycles, 2u);
    const ui::GridCellView changed = Model("SECURITIES")->Cell(RowOf("SECURITIES", code, kKdre), last);
    EXPECT_EQ(changed.text, "155.55");
    EXPECT_TRUE(changed.fore != ui::CLR_DEFAULT || changed.back != ui::CLR_DEFAULT) << "highlighted";

    // A row the server deletes leaves the grid and the count.
    group->WithMarket([](testing::Market& m) { return m.RemoveInstrumentRow("TQBR", "VLZV"); });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return Rows("SECURITIES") == 28 && securities->GetTitle() == W("Финансовые инструменты [28]"); },
        kWaitMs));
    EXPECT_EQ(RowOf("SECURITIES", code, W("Волжский завод")), -1);
    EXPECT_EQ(securities->GetTitle(), W("Финансовые инструменты [28]"));

    // The order book of the focused row ("Отобразить таблицу котировок").
    ui::GridView* grid = securities->GetView()->GetGrid();
    grid->setCurrentIndex(grid->model()->index(RowOf("SECURITIES", code, kKdre), 0));
    app->ActivateDocument(securities);
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(ID_SHOW_QUOTES));
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows(kKdreBook) == 10; }, kWaitMs)) << Rows(kKdreBook);
    CBrokerDoc* book = Doc(kKdreBook);
    // Two fixed rows: the second is a data row, not counted.
    EXPECT_TRUE(TitleBecomes(book, W("Кедр-Энерго - Акции - Котировки [9]"))) << book->GetTitle();
    const int price = ColumnOf(kKdreBook, W("Цена"));
    ASSERT_GE(price, 0);
    // The best offer and the best bid sit next to each other in price order.
    const int offer = RowOf(kKdreBook, price, "155.56");
    const int bid = RowOf(kKdreBook, price, "155.54");
    ASSERT_GE(offer, 0);
    ASSERT_GE(bid, 0);
    EXPECT_EQ(std::abs(offer - bid), 1);

    OpenFromTheTablesList("SHORDERS");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SHORDERS") == 3; }, kWaitMs)) << Rows("SHORDERS");
    EXPECT_TRUE(TitleBecomes(Doc("SHORDERS"), W("Заявки [3]"))) << Doc("SHORDERS")->GetTitle();
    EXPECT_GE(ColumnOf("SHORDERS", W("Остаток")), 0);
    EXPECT_TRUE(boxes.calls.empty());
}

// "Только активные заявки" re-filters the open orders window at once: of the
// double's three orders only the active one ("O") stays, and switching it
// off again shows all three.
TEST_F(AssembledTables, OnlyActiveOrdersRefiltersTheOpenOrdersWindow)
{
    OpenFromTheTablesList("SHORDERS");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SHORDERS") == 3; }, kWaitMs)) << Rows("SHORDERS");
    const auto shown = [this] { return Shown("SHORDERS", W("Номер")); };
    // Order numbers are integers, shown grouped by three.
    const std::multiset<std::string> all{"900 001", "900 002", "900 003"}, active{"900 001"};
    EXPECT_EQ(shown(), all);
    constexpr unsigned kOnlyActiveOrders = 32896;
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kOnlyActiveOrders));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == active; }, kWaitMs)) << shown().size();
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(kOnlyActiveOrders));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == all; }, kWaitMs)) << shown().size();
}

struct AssembledTablesWithLayout : AssembledTables {
    void SetUp() override
    {
        seededLayout = "TBL\x01SHORDERS;TBL\x01~3~SECURITIES;TBL\x01!LOG!;";
        AssembledTables::SetUp();
    }
};

TEST_F(AssembledTablesWithLayout, LoginReopensTheSavedTableWindows)
{
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SHORDERS") == 3 && Rows("~3~SECURITIES") == 29; }, kWaitMs))
        << Rows("SHORDERS") << " " << Rows("~3~SECURITIES");
    EXPECT_EQ(app->TableCopyNumbers(), (std::set<int>{3}));
    int journals = 0;
    for (ui::Document* d : app->GetTemplate(shell::TemplateKind::Tables)->Documents())
        if (auto* doc = dynamic_cast<CBrokerDoc*>(d); doc && doc->IsEventJournal()) ++journals;
    EXPECT_EQ(journals, 1);
}

TEST_F(AssembledTables, ClosingACopyFreesItsNumber)
{
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    auto* first = dynamic_cast<CBrokerDoc*>(app->OpenTableCopyWindow("SECURITIES"));
    auto* second = dynamic_cast<CBrokerDoc*>(app->OpenTableCopyWindow("SECURITIES"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->TableName(), "~1~SECURITIES");
    EXPECT_EQ(second->TableName(), "~2~SECURITIES");
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("~1~SECURITIES") == 29; }, kWaitMs)) << Rows("~1~SECURITIES");
    EXPECT_TRUE(TitleBecomes(first, W("Финансовые инструменты [29]"))) << first->GetTitle();
    EXPECT_EQ(app->TableCopyNumbers(), (std::set<int>{1, 2}));

    first->OnCloseDocument();
    EXPECT_EQ(app->TableCopyNumbers(), (std::set<int>{2}));
    auto* again = dynamic_cast<CBrokerDoc*>(app->OpenTableCopyWindow("SECURITIES"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->TableName(), "~1~SECURITIES");
}

// The double holds the reference answer back until the test lets it go.
struct AssembledTablesBeforeReference : AssembledTables {
    AssembledTablesBeforeReference() { waitForReference = false; }
    void SeedProgramFolder() override { server->ScriptHold("i"); }
};

TEST_F(AssembledTablesBeforeReference, WindowsOpenedBeforeTheReferenceAnswerGetTheirRows)
{
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const auto texts = server->CommandTexts();
            return std::find(texts.begin(), texts.end(), "i") != texts.end();
        },
        kWaitMs));
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_NE(app->OpenTableCopyWindow("SECURITIES"), nullptr);
    EXPECT_EQ(Store().FindTable("SECURITIES")->GetRowSet()->GetHeader().GetColumnCount(), 0) << "no description yet";
    server->ReleaseHeld();
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SECURITIES") == 29 && Rows("~1~SECURITIES") == 29; }, kWaitMs))
        << Rows("SECURITIES") << " " << Rows("~1~SECURITIES");
    EXPECT_GE(ColumnOf("SECURITIES", W("Бумага")), 0);
    EXPECT_GE(ColumnOf("~1~SECURITIES", W("Бумага")), 0);
    EXPECT_EQ(ColumnOf("SECURITIES", W("Точность")), -1) << "a column the server hides";
}

TEST_F(AssembledTables, EventLogOpensOnceFromItsMessage)
{
    platform::Message show;
    show.id = shell::kMsgShowEventLog;
    app->Messages().Send(show);
    auto* log = dynamic_cast<CBrokerDoc*>(app->ShowEventLog());
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->IsEventJournal());
    int journals = 0;
    for (ui::Document* d : app->GetTemplate(shell::TemplateKind::Tables)->Documents())
        if (auto* doc = dynamic_cast<CBrokerDoc*>(d); doc && doc->IsEventJournal()) ++journals;
    EXPECT_EQ(journals, 1);
}

}  // namespace
}  // namespace kestra::tablewindows

// The table windows in the assembled terminal: the program's parts with the
// table windows installed, logged in to the trading-server double through
// the command line, opening tables from their commands as a user does.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include <QApplication>
#include <QIcon>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QTableView>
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
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/OpenTablesDlg.h"
#include "terminal/tablewindows/TableWindowRules.h"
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
    AwaitGrid("SECURITIES");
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

// The frozen part of a grid that lies over its top rows (or its left
// columns): a view of the grid's own rows, held still.
QTableView* FrozenPart(ui::GridView* grid, bool top)
{
    const QRect port = grid->viewport()->geometry();
    for (QTableView* part : grid->findChildren<QTableView*>()) {
        if (part == grid || !part->isVisible()) continue;
        const QRect r = part->geometry();
        if (top && r.top() == port.top() && r.width() == port.width()) return part;
        if (!top && r.left() == port.left() && r.height() > port.height()) return part;
    }
    return nullptr;
}

// Scrolls to the end once the window is too small for its grid.
bool ScrollToTheEnd(QScrollBar* bar)
{
    if (!QTest::qWaitFor([&] { return bar->maximum() > 0; }, AssembledTerminal::kWaitMs)) return false;
    bar->setValue(bar->maximum());
    return true;
}

TEST_F(AssembledTables, ADoubleClickOnAnInstrumentOpensItsBookWhoseFixedRowStaysWhileItScrolls)
{
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SECURITIES") == 29; }, kWaitMs));
    AwaitGrid("SECURITIES");
    CBrokerDoc* securities = Doc("SECURITIES");
    ui::GridView* grid = securities->GetView()->GetGrid();
    const int code = ColumnOf("SECURITIES", W("Бумага"));
    const int kdre = RowOf("SECURITIES", code, kKdre);
    ASSERT_GE(kdre, 0);
    // A flagged column shows the 13 x 12 up arrow beside a positive price.
    const int last = ColumnOf("SECURITIES", W("Цена"));
    ASSERT_GE(last, 0);
    const QIcon arrow = qvariant_cast<QIcon>(grid->model()->index(kdre, last).data(Qt::DecorationRole));
    ASSERT_FALSE(arrow.isNull());
    EXPECT_EQ(arrow.availableSizes().value(0), QSize(13, 12));

    // The double click runs the row's default command: the book, the
    // window left as it was.
    securities->GetFrame()->showNormal();
    grid->scrollTo(grid->model()->index(kdre, code));
    const QRect cell = grid->visualRect(grid->model()->index(kdre, code));
    // What a mouse sends for a double click: press, release, double click.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows(kKdreBook) == 10; }, kWaitMs)) << Rows(kKdreBook);
    EXPECT_FALSE(securities->GetFrame()->isMaximized());

    // The book's second fixed row (its first data row) stays in place while
    // the rest scrolls under it.
    CBrokerDoc* book = Doc(kKdreBook);
    ui::GridView* bookGrid = book->GetView()->GetGrid();
    // The window freezes the rows when it acts on the table's notice, after
    // its grid took the rows.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bookGrid->FrozenRows() == 1; }, kWaitMs)) << bookGrid->FrozenRows();
    EXPECT_EQ(bookGrid->FrozenColumns(), 0);
    book->GetFrame()->resize(book->GetFrame()->width(), 140);
    ASSERT_TRUE(ScrollToTheEnd(bookGrid->verticalScrollBar()));
    QTableView* top = FrozenPart(bookGrid, true);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->rowAt(1), 0);
    EXPECT_GT(bookGrid->rowAt(top->height() + 1), 1);

    // A fixed column of the instruments stays while they scroll sideways.
    {
        std::lock_guard lock(securities->GetTable()->GetRowsLock());
        securities->GetTable()->GetRowSet()->SetFixedColumns(1);
    }
    securities->GetTable()->NotifyViews(CTableProcess::kRowsChanged, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid->FrozenColumns() == 1; }, kWaitMs));
    securities->GetFrame()->resize(220, securities->GetFrame()->height());
    ASSERT_TRUE(ScrollToTheEnd(grid->horizontalScrollBar()));
    QTableView* left = FrozenPart(grid, false);
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->columnAt(1), 0);
    EXPECT_GT(grid->columnAt(left->width() + 1), 0);
}

TEST_F(AssembledTables, TilingVerticallyPutsTheWindowsSideBySide)
{
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_NE(app->ShowTableWindow("SHORDERS"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SECURITIES") > 0 && Rows("SHORDERS") > 0; }, kWaitMs));
    app->ActivateDocument(Doc("SHORDERS"));
    EXPECT_TRUE(app->GetMainFrame()->ExecuteCommand(ID_TILE_VERTICALLY));
    QMdiArea* area = app->GetMainFrame()->MdiArea();
    const QSize client = area->viewport()->size();
    std::vector<QRect> windows;
    for (QMdiSubWindow* w : area->subWindowList())
        if (w->isVisible() && !w->isMinimized()) windows.push_back(w->geometry());
    ASSERT_GE(windows.size(), 2u);
    // The active window first; the windows fill the client area in columns.
    std::vector<QRect> expected;
    for (const TileRect& r : VerticalTileLayout(client.width(), client.height(), static_cast<int>(windows.size())))
        expected.emplace_back(r.x, r.y, r.width, r.height);
    EXPECT_EQ(Doc("SHORDERS")->GetFrame()->geometry(), expected.front());
    const auto byPlace = [](const QRect& a, const QRect& b) {
        return std::make_pair(a.x(), a.y()) < std::make_pair(b.x(), b.y());
    };
    std::sort(windows.begin(), windows.end(), byPlace);
    std::sort(expected.begin(), expected.end(), byPlace);
    EXPECT_EQ(windows, expected);
    // Two windows stand side by side, each the full height.
    EXPECT_EQ(VerticalTileLayout(600, 400, 2)[1], (TileRect{300, 0, 300, 400}));
}

}  // namespace
}  // namespace kestra::tablewindows

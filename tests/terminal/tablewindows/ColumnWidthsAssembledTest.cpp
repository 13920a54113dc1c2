// Table windows' columns in the running terminal: a window without saved
// widths fits its captions and values (again when its first rows come after
// it opened); saved widths win; the widths a window shows, sized or dragged,
// are the ones it shows again when it is reopened and after the next login.
// And the program folder's shipped settings give a first login its tables.
#include <QHeaderView>
#include <QTest>

#include "platform/Cp1251.h"
#include "platform/ui/GridView.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/tables/CDataStorage.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"
#include "tests/terminal/tablewindows/CutCells.h"

namespace kestra::tablewindows {
namespace {

struct ColumnWidths : AssembledTerminal {
    void SetUp() override
    {
        AssembledTerminal::SetUp();
        // The login's notice that the data is ready has been handled: it
        // sets the user's settings up, so what a test writes there before
        // would be gone.
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return app->GetMainFrame()->IsTimerRunning(shell::CMainFrame::kTimerTables); }, kWaitMs));
    }
    ui::GridView* Grid(std::string_view table)
    {
        CBrokerDoc* doc = Doc(table);
        return doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
    }
    int Rows(std::string_view table)
    {
        ui::GridView* grid = Grid(table);
        return grid && grid->model() ? grid->model()->rowCount() : -1;
    }
    int ColumnOf(std::string_view table, std::string_view caption)
    {
        ui::GridModel* model = Model(table);
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->Header(c) == caption) return c;
        return -1;
    }
    CConfig& Config() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config(); }
    // Waits for the window's grid to take `rows` rows with a notice, then
    // lets the window refresh with them.
    void TakesRows(std::string_view table, int rows)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(table) == rows; }, kWaitMs)) << Rows(table);
        Drain();
    }
};

TEST_F(ColumnWidths, AWindowOpenedBeforeItsRowsSizesItsColumnsWhenTheyCome)
{
    // The double has no stop orders until its market moves.
    ASSERT_NE(app->ShowTableWindow("STOPORDERS"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("STOPORDERS") == 0; }, kWaitMs)) << Rows("STOPORDERS");
    group->Tick();
    // The window has taken the rows when its title counts them.
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            const int rows = Rows("STOPORDERS");
            return rows > 0 && Doc("STOPORDERS")->GetTitle().ends_with("[" + std::to_string(rows) + "]");
        },
        kWaitMs));
    Drain();
    const std::vector<std::string> cut = CutCells(*Grid("STOPORDERS"));
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
}

TEST_F(ColumnWidths, AFreshOrderBookOrSecuritiesTableShowsItsValuesAndCaptionsWhole)
{
    // The securities' prices carry their change arrows beside them.
    for (const auto& [table, rows] : {std::pair("BIDSTQBRKDRE        ", 10), std::pair("SECURITIES", 29)}) {
        SCOPED_TRACE(table);
        ASSERT_NE(app->ShowTableWindow(table), nullptr);
        TakesRows(table, rows);
        const std::vector<std::string> cut = CutCells(*Grid(table));
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    }
}

TEST_F(ColumnWidths, SavedWidthsWin)
{
    // What an earlier session kept for the window: the name column 33
    // pixels wide, third, and the columns sized already.
    const std::string own = Config().AddProfileSuffix(MakeDocumentKey("TBL", "SECURITIES"), false);
    Config().SetString(own, "AutoSizeColumns", "0");
    Config().SetString(own, "ETC_SHORTNAME", "1\t33\t2");
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SECURITIES") == 29; }, kWaitMs)) << Rows("SECURITIES");
    const int name = ColumnOf("SECURITIES", W("Бумага"));
    ASSERT_GE(name, 0);
    EXPECT_EQ(Grid("SECURITIES")->columnWidth(name), 33);
}

// The program folder under a Cyrillic name, as in a user's documents.
struct ColumnWidthsKept : ColumnWidths {
    void SeedProgramFolder() override
    {
        const std::filesystem::path folder = dir / std::filesystem::u8path("Документы") / "run";
        std::filesystem::create_directories(folder);
        std::filesystem::copy(dir / "NetProfiles", folder / "NetProfiles");
        std::filesystem::current_path(folder);
    }
    // The widths of the window's columns as the screen shows them, left to right.
    std::vector<int> Shown(std::string_view table)
    {
        std::vector<int> widths;
        if (ui::GridView* grid = Grid(table))
            for (int i = 0; i < grid->horizontalHeader()->count(); ++i)
                widths.push_back(grid->horizontalHeader()->sectionSize(grid->horizontalHeader()->logicalIndex(i)));
        return widths;
    }
    // Opens the table's window and waits for its rows and its sized columns.
    std::vector<int> OpenAndRead(std::string_view table, int rows)
    {
        if (!Doc(table)) {
            EXPECT_NE(app->ShowTableWindow(table), nullptr);
        }
        TakesRows(table, rows);
        if (ui::GridView* grid = Grid(table)) {
            const std::vector<std::string> cut = CutCells(*grid);
            EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
        }
        return Shown(table);
    }
    // Drags the right border of the column at a display position by dx, as the mouse does.
    void DragBorder(std::string_view table, int position, int dx)
    {
        QHeaderView* header = Grid(table)->horizontalHeader();
        const int logical = header->logicalIndex(position);
        const QPoint border(header->sectionViewportPosition(logical) + header->sectionSize(logical) - 1,
                            header->height() / 2);
        QTest::mousePress(header->viewport(), Qt::LeftButton, {}, border);
        QTest::mouseMove(header->viewport(), border + QPoint(dx / 2, 0));
        QTest::mouseMove(header->viewport(), border + QPoint(dx, 0));
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, border + QPoint(dx, 0));
    }
};

TEST_F(ColumnWidthsKept, AWindowShowsTheWidthsItHadWhenReopenedAndAfterTheNextLogin)
{
    const std::vector<int> sized = OpenAndRead("SECURITIES", 29);
    ASSERT_FALSE(sized.empty());
    // Sized to the captions and values, not all alike.
    EXPECT_NE(std::count(sized.begin(), sized.end(), sized.front()), static_cast<long>(sized.size()))
        << ::testing::PrintToString(sized);

    // The trader widens the third column.
    DragBorder("SECURITIES", 2, 37);
    std::vector<int> chosen = sized;
    chosen[2] += 37;
    ASSERT_EQ(Shown("SECURITIES"), chosen);

    // Closed with its frame and opened again.
    ui::ChildFrame* frame = Doc("SECURITIES")->GetView()->GetParentFrame();
    frame->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Doc("SECURITIES") == nullptr; }, kWaitMs));
    EXPECT_EQ(OpenAndRead("SECURITIES", 29), chosen) << "reopened";

    // Still open at log-out: the next login opens it again.
    Relogin();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Doc("SECURITIES") != nullptr; }, kWaitMs));
    EXPECT_EQ(OpenAndRead("SECURITIES", 29), chosen) << "after the next login";
}

// An order book on a market standing still, its window narrowed or tiled:
// its prices stay whole whatever room the window has.
TEST_F(ColumnWidthsKept, AnOrderBookShowsItsPricesWholeInANarrowOrTiledWindow)
{
    const char* const book = "BIDSTQBRKDRE        ";
    for (const char* table : {"SECURITIES", "SHORDERS", "STOPORDERS"})
        ASSERT_NE(app->ShowTableWindow(table), nullptr);
    ASSERT_NE(app->ShowTableWindow(book), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const std::multiset<std::string> prices = Column(book, W("Цена"));
            return std::any_of(prices.begin(), prices.end(),
                               [](const std::string& p) { return p.find('.') != std::string::npos; });
        },
        kWaitMs));
    const int price = ColumnOf(book, W("Цена"));
    ASSERT_GE(price, 0);
    ui::ChildFrame* frame = Doc(book)->GetView()->GetParentFrame();
    struct Case {
        const char* how;
        int width;  // 0: tiled with the other windows
    } cases[] = {{"423 pixels wide", 423}, {"260 pixels wide", 260}, {"tiled", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.width > 0) {
            frame->resize(c.width, frame->height());
        } else {
            app->GetMainFrame()->MdiArea()->setActiveSubWindow(frame);
            app->GetMainFrame()->ExecuteCommand(ID_TILE_VERTICALLY);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.width == 0 || frame->width() == c.width; }, kWaitMs));
        std::vector<std::string> cut;
        // The window fits its columns once the resize is through.
        (void)QTest::qWaitFor(
            [&] {
                cut = CutCells(*Grid(book), price);
                return cut.empty();
            },
            kWaitMs);
        EXPECT_TRUE(cut.empty()) << frame->width() << " px: " << ::testing::PrintToString(cut);
    }
}

// An order book maximised and restored with the menu bar's button shows the
// columns it had before at once, not those of the maximised window until
// the book next changes.
TEST_F(ColumnWidthsKept, AnOrderBookRestoredFromMaximisedFitsItsColumnsToItsOwnWidthAgain)
{
    const char* const book = "BIDSTQBRKDRE        ";
    ASSERT_NE(app->ShowTableWindow(book), nullptr);
    TakesRows(book, 10);
    ui::GridView& grid = *Grid(book);
    const std::vector<std::string> cut = CutCells(grid);
    ASSERT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    const std::vector<int> normal = Shown(book);
    ui::ChildFrame* frame = Doc(book)->GetView()->GetParentFrame();

    frame->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized() && Shown(book) != normal; }, kWaitMs));
    frame->showNormal();
    // What the restore itself does, without waiting for the book's next notice.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(Shown(book), normal);
    int sum = 0;
    for (int width : Shown(book))
        sum += width;
    EXPECT_LE(sum, grid.viewport()->width());
}

// A sort marks its column's caption " (+)" or " (-)": the column that showed
// its caption whole shows it whole with the mark.
TEST_F(ColumnWidthsKept, ASortedColumnShowsItsCaptionWithItsSortMarkWhole)
{
    OpenAndRead("SECURITIES", 29);
    ui::GridView& grid = *Grid("SECURITIES");
    const int price = ColumnOf("SECURITIES", W("Предложение"));
    ASSERT_GE(price, 0);
    QHeaderView* header = grid.horizontalHeader();
    for (const char* mark : {" (+)", " (-)"}) {
        SCOPED_TRACE(mark);
        const QPoint at(header->sectionViewportPosition(price) + header->sectionSize(price) / 2, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, at);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Model("SECURITIES")->Header(price) == W("Предложение") + mark; }, kWaitMs));
        Drain();
        const std::vector<std::string> cut = CutCells(grid);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    }
}

struct FirstLoginWithShippedSettings : ColumnWidths {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories(dir / "Config");
        std::filesystem::copy_file(kestra::test::BinaryDir() / "terminal/Config/default.icf",
                                   dir / "Config/default.icf");
    }
};

TEST_F(FirstLoginWithShippedSettings, OpensTheTablesOfTheProgramFolder)
{
    for (const char* table : {"SECURITIES", "SHORDERS", "STOPORDERS"})
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return Doc(table) != nullptr && Doc(table)->GetTable() != nullptr; }, kWaitMs))
            << table;
    ASSERT_TRUE(QTest::qWaitFor([this] { return Rows("SECURITIES") == 29 && Rows("SHORDERS") == 3; }, kWaitMs))
        << Rows("SECURITIES") << " " << Rows("SHORDERS");
}

}  // namespace
}  // namespace kestra::tablewindows

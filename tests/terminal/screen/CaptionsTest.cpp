// The captions of the table windows as the screen shows them: in the table's
// font (20 px when the table's settings say so, the frozen columns' too),
// whole where the window holds its columns (a fresh order book whose rows
// need a scroll bar, whatever column is selected; a sorted column in bold,
// with its mark), and ending in "…" where the trader made a column narrower
// than its caption.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QHeaderView>
#include <QScrollBar>

#include "platform/ui/Frames.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/DocumentBase.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "tests/terminal/tablewindows/CutCells.h"

namespace kestra::screen {
namespace {

using tablewindows::Drawn;

struct TableCaptions : ScreenTerminal {
    // Waits for the window's grid to take `rows` rows with a notice, then
    // lets the window refresh with them.
    void TakesRows(std::string_view table, int rows)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                ui::GridView* grid = Grid(table);
                return grid && grid->model() && grid->model()->rowCount() == rows;
            },
            kWaitMs));
        tablewindows::Drain();
        ASSERT_TRUE(QTest::qWaitFor([&] { return Grid(table)->isVisible(); }, kWaitMs));
    }
    // The screen under the grid's header, once it shows what the header draws.
    QImage ShownCaptions(ui::GridView& grid)
    {
        QWidget& surface = *grid.horizontalHeader()->viewport();
        EXPECT_TRUE(ScreenShows(surface));
        return GrabScreen(QRect(surface.mapToGlobal(QPoint(0, 0)), surface.size()));
    }
    // "column: caption" for each caption in sight that the screen does not
    // show as `wanted` (either of two) in `font` (bold where the column has
    // selected cells).
    std::vector<std::string> NotShown(ui::GridView& grid, const QFont& font, Drawn wanted, Drawn orElse)
    {
        const QImage shown = ShownCaptions(grid);
        QHeaderView& header = *grid.horizontalHeader();
        std::vector<std::string> out;
        int inSight = 0;
        for (int c = 0; c < header.count(); ++c) {
            if (!tablewindows::SectionInSight(header, c)) continue;
            ++inSight;
            QFont f = font;
            f.setBold(grid.selectionModel()->columnIntersectsSelection(c, {}));
            const QString caption = grid.model()->headerData(c, Qt::Horizontal).toString();
            const Drawn drawn = tablewindows::ReadCaption(shown, header, c, caption, f);
            if (drawn != wanted && drawn != orElse)
                out.push_back(std::to_string(c) + ": " + caption.toStdString() + (f.bold() ? " (bold)" : ""));
        }
        EXPECT_GT(inSight, 0);
        return out;
    }
    std::vector<std::string> NotWhole(ui::GridView& grid)
    {
        return NotShown(grid, grid.font(), Drawn::kWhole, Drawn::kWhole);
    }
};

// The program folder as the build ships it, in the main window of a
// 1600 x 900 screen: the securities, the orders, the stop orders and the
// journal open at the first login.
struct ShippedLayout : TableCaptions {
    QSize MainWindowSize() const override { return {1066, 600}; }
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        std::filesystem::copy_file(test::BinaryDir() / "terminal/Config/default.icf", "Config/default.icf");
    }
    // The order book of the securities' first row, as the trader opens it:
    // the row clicked, then "Отобразить таблицу котировок".
    ui::GridView* OpenFirstRowsBook()
    {
        ui::GridView* securities = Grid("SECURITIES");
        app->ActivateDocument(Doc("SECURITIES"));
        QTest::mouseClick(securities->viewport(), Qt::LeftButton, {},
                          securities->visualRect(securities->model()->index(0, 1)).center());
        if (!Main().ExecuteCommand(tablewindows::ID_SHOW_QUOTES)) return nullptr;
        ui::GridView* book = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                for (ui::Document* d : app->GetTemplate(shell::TemplateKind::Tables)->Documents())
                    if (auto* doc = dynamic_cast<tablewindows::CBrokerDoc*>(d);
                        doc && doc->GetTable() && doc->GetTable()->IsBidTable())
                        book = Grid(doc->TableName());
                return book != nullptr;
            },
            kWaitMs);
        return book;
    }
};

// A book of ten price levels in the room the shipped layout leaves it: its
// rows need the vertical scroll bar, and the window widens to hold its
// columns and the bar. Each caption shows whole, in bold too when a cell of
// its column is selected; a column the trader narrows ends its caption in "…".
TEST_F(ShippedLayout, AFreshOrderBookShowsEveryCaptionWholeWhicheverColumnIsSelected)
{
    TakesRows("SECURITIES", 29);
    ui::GridView* book = OpenFirstRowsBook();
    ASSERT_NE(book, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return book->model()->rowCount() == 10; }, kWaitMs));
    tablewindows::Drain();
    ASSERT_TRUE(QTest::qWaitFor([&] { return book->verticalScrollBar()->isVisible(); }, kWaitMs));
    tablewindows::Drain();
    std::vector<std::string> cut = NotWhole(*book);
    EXPECT_TRUE(cut.empty()) << "fresh: " << ::testing::PrintToString(cut);
    for (int c = 0; c < book->model()->columnCount(); ++c) {
        SCOPED_TRACE(c);
        QTest::mouseClick(book->viewport(), Qt::LeftButton, {}, book->visualRect(book->model()->index(4, c)).center());
        ASSERT_TRUE(book->selectionModel()->columnIntersectsSelection(c, {}));
        cut = NotWhole(*book);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    }

    // The trader drags the first column's right border to 60 px.
    QHeaderView* header = book->horizontalHeader();
    const QPoint border(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, border);
    QTest::mouseMove(header->viewport(), QPoint(30, border.y()));
    QTest::mouseMove(header->viewport(), QPoint(59, border.y()));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(59, border.y()));
    ASSERT_EQ(header->sectionSize(0), 60);
    const QImage shown = ShownCaptions(*book);
    QFont font = book->font();
    font.setBold(book->selectionModel()->columnIntersectsSelection(0, {}));
    EXPECT_EQ(
        tablewindows::ReadCaption(shown, *header, 0, book->model()->headerData(0, Qt::Horizontal).toString(), font),
        Drawn::kEllipsis);
}

// The shipped securities window (its rows need a scroll bar) shows each
// caption in sight whole or ending in "…"; widened to the main window, each
// whole, and a column sorted by a double click on its caption shows the
// caption with its mark whole, in bold, for either order.
TEST_F(ShippedLayout, ASortedColumnShowsItsCaptionWithItsMarkWholeInBold)
{
    TakesRows("SECURITIES", 29);
    ui::GridView& grid = *Grid("SECURITIES");
    ASSERT_TRUE(QTest::qWaitFor([&] { return grid.verticalScrollBar()->isVisible(); }, kWaitMs));
    std::vector<std::string> cut = NotShown(grid, grid.font(), Drawn::kWhole, Drawn::kEllipsis);
    EXPECT_TRUE(cut.empty()) << "shipped: " << ::testing::PrintToString(cut);

    ui::ChildFrame* frame = Doc("SECURITIES")->GetView()->GetParentFrame();
    frame->showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return frame->isMaximized(); }, kWaitMs));
    tablewindows::Drain();
    cut = NotWhole(grid);
    EXPECT_TRUE(cut.empty()) << "maximised: " << ::testing::PrintToString(cut);

    ui::GridModel& model = *grid.GetGridModel();
    int offer = -1;
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.Header(c) == W("Предложение")) offer = c;
    ASSERT_GE(offer, 0);
    QHeaderView* header = grid.horizontalHeader();
    for (const char* mark : {" (+)", " (-)"}) {
        SCOPED_TRACE(mark);
        QTest::mouseDClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(offer) + header->sectionSize(offer) / 2, header->height() / 2));
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.Header(offer) == W("Предложение") + mark; }, kWaitMs));
        tablewindows::Drain();
        cut = NotWhole(grid);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
        // A cell of the sorted column clicked: its caption shows in bold.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(model.index(2, offer)).center());
        ASSERT_TRUE(grid.selectionModel()->columnIntersectsSelection(offer, {}));
        cut = NotWhole(grid);
        EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);
    }
}

// The securities' font, 20 px, as an earlier session kept it, with the first
// column fixed: the captions show in it, the fixed column's caption and
// cells too.
TEST_F(TableCaptions, ShowInTheTablesFontOfTwentyPixelsTheFixedColumnsToo)
{
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config();
    const std::string own = config.AddProfileSuffix(MakeDocumentKey("TBL", "SECURITIES"), false);
    config.SetString(own, "Fnt", "DejaVu Sans\t-20\t0\t204\t400");
    config.SetString(own, "FixedColumns", "1");
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    TakesRows("SECURITIES", 29);
    ui::GridView& grid = *Grid("SECURITIES");
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(20);
    std::vector<std::string> cut = NotShown(grid, font, Drawn::kWhole, Drawn::kWhole);
    EXPECT_TRUE(cut.empty()) << ::testing::PrintToString(cut);

    // The fixed column's cells in sight, as the screen shows them.
    ASSERT_TRUE(ScreenShows(*grid.viewport()));
    const QImage cells = GrabScreen(QRect(grid.viewport()->mapToGlobal(QPoint(0, 0)), grid.viewport()->size()));
    for (int r = 0; r < 3; ++r) {
        const QModelIndex index = grid.model()->index(r, 0);
        const QString text = index.data().toString();
        const QRect cell = grid.visualRect(index).adjusted(1, 1, -2, -2);
        EXPECT_EQ(tablewindows::ReadText(cells, cell, text, font), Drawn::kWhole) << r << ": " << text.toStdString();
    }
}

}  // namespace
}  // namespace kestra::screen

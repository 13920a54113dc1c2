// Table windows paint what changed and nothing else: on a market standing
// still the windows of a first login, once their rows are in and their
// highlights have gone, are not painted again at all, through the periodic
// notice of quiet tables too; and a change of a few instruments paints the
// rows that show them, not the whole grid.
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QAbstractItemView>
#include <QPaintEvent>
#include <QRegion>

#include <map>
#include <mutex>

#include "platform/ui/Frames.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::screen {
namespace {

// The paints one grid gets: its own viewport's, its headers' and those of the
// parts that hold its frozen rows and columns, with the area each paint
// covered (in the grid's viewport coordinates).
class PaintCounter : public QObject {
public:
    explicit PaintCounter(ui::GridView& grid) : grid_(grid)
    {
        watched_.push_back(grid.viewport());
        for (QAbstractItemView* part : grid.findChildren<QAbstractItemView*>())
            watched_.push_back(part->viewport());
        for (QWidget* w : watched_)
            w->installEventFilter(this);
    }
    ~PaintCounter() override
    {
        for (QWidget* w : watched_)
            if (w) w->removeEventFilter(this);
    }
    int paints = 0;
    QRegion area;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            auto* widget = static_cast<QWidget*>(watched);
            area += static_cast<QPaintEvent*>(event)->region().translated(
                widget->mapTo(&grid_, QPoint(0, 0)) - grid_.viewport()->mapTo(&grid_, QPoint(0, 0)));
        }
        return false;
    }

private:
    ui::GridView& grid_;
    std::vector<QPointer<QWidget>> watched_;
};

struct QuietTables : ScreenTerminal {
    // Whether a row of the table still shows a highlight of a change.
    bool Highlighted(std::string_view table)
    {
        ui::GridView* grid = Grid(table);
        CTableData* data = Doc(table)->GetTable();
        const auto period = grid->GetGridModel()->GetHighlightPeriod();
        const auto now = std::chrono::steady_clock::now();
        std::lock_guard lock(data->GetRowsLock());
        bool lit = false;
        data->GetRowSet()->ForEachRow([&](const CTRow& row) {
            lit |= row.GetForeHighlight() != CTRow::kNoColour && now - row.GetForeHighlightTime() <= period;
            lit |= row.GetBackHighlight() != CTRow::kNoColour && now - row.GetBackHighlightTime() <= period;
        });
        return lit;
    }
    // Whether a cell the grid's model shows still shows a highlight, by the
    // model's clock.
    static bool Lit(ui::GridView& grid)
    {
        ui::GridModel* model = grid.GetGridModel();
        if (model->rowCount() == 0 || model->columnCount() == 0) return false;
        return model->ReadCells(0, model->rowCount() - 1, 0, model->columnCount() - 1).FirstFade() !=
               std::chrono::steady_clock::time_point{};
    }
    // Waits until the table's rows are in and none of them is highlighted
    // any more, then has the grid compare its cells with what it painted, as
    // the end of a highlight makes it, and handles the repaint that asks
    // for: the last highlights' repaint is over before the quiet begins.
    void WaitUntilQuiet(std::string_view table)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Grid(table) && !Highlighted(table) && !Lit(*Grid(table)); }, kWaitMs))
            << table;
        Grid(table)->UpdateChangedCells();
        ui::test::Drain();
    }
    // The texts of each row the grid shows.
    std::vector<std::vector<QString>> Texts(std::string_view table)
    {
        QAbstractItemModel* model = Grid(table)->model();
        std::vector<std::vector<QString>> rows(static_cast<std::size_t>(model->rowCount()));
        for (int r = 0; r < model->rowCount(); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                rows[static_cast<std::size_t>(r)].push_back(model->data(model->index(r, c)).toString());
        return rows;
    }
};

struct QuietFirstLogin : QuietTables {
    void SeedProgramFolder() override
    {
        std::filesystem::create_directories("Config");
        std::filesystem::copy_file(test::BinaryDir() / "terminal/Config/default.icf", "Config/default.icf");
    }
};

TEST_F(QuietFirstLogin, NoTableWindowIsPaintedWhileNothingChanges)
{
    // The tables of the shipped layout that the double fills at once.
    std::vector<std::string> tables;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            tables.clear();
            for (ui::Document* doc : app->ChartAndTableDocuments())
                if (auto* table = dynamic_cast<tablewindows::CBrokerDoc*>(doc); table && table->GetTable())
                    tables.push_back(table->TableName());
            return tables.size() >= 4;
        },
        kWaitMs));
    for (const std::string& table : tables) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Grid(table) != nullptr; }, kWaitMs)) << table;
        WaitUntilQuiet(table);
    }
    std::map<std::string, std::unique_ptr<PaintCounter>> counters;
    for (const std::string& table : tables)
        counters[table] = std::make_unique<PaintCounter>(*Grid(table));
    // Longer than the 2.5 s after which the main window tells a quiet table's
    // windows to look at it again.
    QTest::qWait(3000);
    for (const auto& [table, counter] : counters)
        EXPECT_EQ(counter->paints, 0) << table;
}

TEST_F(QuietTables, AChangeOfAFewInstrumentsPaintsTheirRowsOnly)
{
    ASSERT_NE(app->ShowTableWindow("SECURITIES"), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return Grid("SECURITIES") && Grid("SECURITIES")->model()->rowCount() == 29; }, kWaitMs));
    ui::ChildFrame* frame = Doc("SECURITIES")->GetView()->GetParentFrame();
    frame->setGeometry(QRect(QPoint(0, 0), Area().viewport()->size()));
    WaitUntilQuiet("SECURITIES");
    ui::GridView& grid = *Grid("SECURITIES");
    const std::vector<std::vector<QString>> before = Texts("SECURITIES");

    PaintCounter counter(grid);
    group->Tick();
    // The change has reached the grid when its texts differ; then its
    // highlights come and go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Texts("SECURITIES") != before; }, kWaitMs));
    WaitUntilQuiet("SECURITIES");
    const std::vector<std::vector<QString>> after = Texts("SECURITIES");

    QRegion changed;
    int changedRows = 0;
    for (std::size_t r = 0; r < after.size(); ++r)
        if (r >= before.size() || before[r] != after[r]) {
            ++changedRows;
            changed += QRect(0, grid.rowViewportPosition(static_cast<int>(r)), grid.viewport()->width(),
                             grid.rowHeight(static_cast<int>(r)));
        }
    ASSERT_GT(changedRows, 0);
    ASSERT_LT(changedRows, 10);
    EXPECT_GT(counter.paints, 0);
    EXPECT_FALSE(counter.area.isEmpty());
    const QRegion beyond = counter.area.intersected(grid.viewport()->rect()) - changed;
    EXPECT_TRUE(beyond.isEmpty()) << "painted outside the changed rows: " << beyond.boundingRect().x() << ","
                                  << beyond.boundingRect().y() << " " << beyond.boundingRect().width() << "x"
                                  << beyond.boundingRect().height();
    // Every cell whose text changed was painted whole, and the screen shows
    // the new texts as a full repaint does.
    for (std::size_t r = 0; r < after.size() && r < before.size(); ++r)
        for (std::size_t c = 0; c < after[r].size() && c < before[r].size(); ++c) {
            if (before[r][c] == after[r][c]) continue;
            const QRect cell = grid.visualRect(grid.model()->index(static_cast<int>(r), static_cast<int>(c)))
                                   .intersected(grid.viewport()->rect());
            EXPECT_TRUE((QRegion(cell) - counter.area).isEmpty())
                << "row " << r << ", column " << c << " changed to " << after[r][c].toStdString()
                << " and was not painted whole";
        }
    QPoint at;
    EXPECT_TRUE(ScreenShows(grid, &at)) << "the screen differs from a full repaint at " << at.x() << "," << at.y();
}

}  // namespace
}  // namespace kestra::screen

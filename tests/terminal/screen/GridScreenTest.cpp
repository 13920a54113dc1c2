// A grid that repaints only what changed shows what the table holds whatever
// paints come between a change and the notice of it: a strip beside the
// columns, part of a cell, a scroll by a few pixels, windows dragged over it,
// a resize, maximise and restore, a sort, a column hidden and shown, a value
// changed twice within one highlight, a highlight ending under such a paint.
// After the notice the screen under the grid equals the grid's own full
// rendering of the same state, with change highlights on and off.
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/screen/ScreenTerminal.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>

#include <algorithm>
#include <thread>

#include "platform/Cp1251.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridView.h"
#include "platform/ui/testing/FakeGridSource.h"
#include "terminal/shell/WindowOpeners.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerDoc.h"
#include "terminal/tablewindows/BrokerView.h"

namespace kestra::screen {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ui::testing::FakeGridSource;

constexpr ui::ColorRef kUpdated = ui::Rgb(0, 0, 150);
constexpr ui::ColorRef kPriceUp = ui::Rgb(255, 120, 120);

std::vector<ui::GridColumnInfo> Columns()
{
    return {
        {"SECCODE", W("Код"), 9, false, 0},
        {"price", W("Цена"), 4, false, 0},
        {"time", W("Время"), 9, false, 0},
    };
}

std::vector<std::vector<std::string>> Rows(int n)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back(
            {"SEC" + std::to_string(i), std::to_string(100 + i) + ".00", "10:00:0" + std::to_string(i % 10)});
    return rows;
}

// A grid of three 90 px columns in a window of a main window's client area,
// with room beside its columns, and a small window that can be moved over it.
struct ShownGrid {
    FakeGridSource source{Columns(), Rows(30)};
    // The grid's clock, which only the test moves: however long the machine
    // takes over a case, a highlight lasts until the test moves the clock
    // past its end.
    Clock::time_point now = Clock::now();
    ui::GridModel model{source, [this] { return now; }};
    QMdiArea area;
    ui::GridView* grid = new ui::GridView;
    QMdiSubWindow* window = nullptr;
    QMdiSubWindow* cover = nullptr;
    bool highlights = true;
    // When the table last marked a row changed.
    Clock::time_point changed{};

    explicit ShownGrid(bool highlightsOn) : highlights(highlightsOn)
    {
        area.resize(1000, 700);
        grid->SetGridModel(&model);
        grid->setShowGrid(true);
        grid->verticalHeader()->hide();
        grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        for (int c = 0; c < 3; ++c)
            grid->setColumnWidth(c, 90);
        window = area.addSubWindow(grid);
        window->setGeometry(10, 10, 600, 320);
        auto* label = new QLabel(QStringLiteral("12:00:00"));
        label->setAutoFillBackground(true);
        cover = area.addSubWindow(label);
        cover->setGeometry(700, 400, 160, 90);
        // Long enough to see a highlight still on after the notice, and
        // longer than any case: no end of a highlight repaints a cell the
        // grid failed to paint while the screen is compared.
        model.SetHighlightPeriod(1h);
        area.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&area, ui::test::kWindowSystemWaitMs));
        Settle();
    }
    static void Settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
    }
    QRect Cell(int row, int column) const { return grid->visualRect(model.index(row, column)); }
    int ColumnsRight() const { return grid->horizontalHeader()->length() - grid->horizontalHeader()->offset(); }
    // The table changes a value, marking its row as the merge does.
    void Change(int row, int column, const std::string& text)
    {
        source.Mutate(
            [&](auto& rows) { rows[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text; });
        if (!highlights) return;
        changed = now;
        ui::GridCellStyle style;
        style.foreHighlight = kUpdated;
        style.foreSince = changed;
        style.backHighlight = kPriceUp;
        style.backSince = style.foreSince;
        for (int c = 0; c < 3; ++c)
            source.SetStyle(row, c, style);
    }
    // The table tells its windows.
    void Notice() { model.Refresh(); }
    // What another window moving off that part of the grid has painted.
    void Paint(const QRect& area) { grid->viewport()->repaint(area); }
    // The small window dragged in steps from one place to another of the
    // grid's viewport (its top left corner), each step painted.
    void Drag(QPoint from, QPoint to, int steps = 8)
    {
        const QPoint origin =
            grid->viewport()->mapTo(&area, QPoint(0, 0)) - area.viewport()->mapTo(&area, QPoint(0, 0));
        for (int i = 0; i <= steps; ++i) {
            cover->move(origin + from + (to - from) * i / steps);
            cover->raise();
            Settle();
        }
    }
    void MoveCoverAway()
    {
        cover->move(700, 400);
        Settle();
    }
};

struct Case {
    const char* name;
    bool highlightOnly;
    std::function<void(ShownGrid&)> run;
};

const Case kCases[] = {
    {"a change, then a strip right of the columns painted", false,
     [](ShownGrid& g) {
         g.Change(4, 1, "999.99");
         g.Change(6, 0, "CHG");
         g.Paint(QRect(g.ColumnsRight() + 10, 0, 60, g.grid->viewport()->height()));
         g.Notice();
     }},
    {"a change, then the right 15 px of its cell painted", false,
     [](ShownGrid& g) {
         g.Change(4, 1, "999.99");
         const QRect cell = g.Cell(4, 1);
         g.Paint(QRect(cell.right() - 14, cell.top(), 15, cell.height()));
         g.Notice();
     }},
    {"a change, then a scroll by less than a row", false,
     [](ShownGrid& g) {
         g.grid->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
         g.Settle();
         // The row cut by the bottom edge comes a few pixels further into view.
         const int row = g.grid->rowAt(g.grid->viewport()->height() - 1);
         ASSERT_GE(row, 0);
         g.Change(row, 1, "999.99");
         g.grid->verticalScrollBar()->setValue(g.grid->verticalScrollBar()->value() + 7);
         g.Settle();
         g.Notice();
     }},
    {"a change, then a scroll by less than a column", false,
     [](ShownGrid& g) {
         g.grid->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
         g.grid->setColumnWidth(2, 700);
         g.Settle();
         // The column cut by the right edge comes a few pixels further into view.
         g.Change(3, 2, "23:59:59 changed");
         g.grid->horizontalScrollBar()->setValue(g.grid->horizontalScrollBar()->value() + 9);
         g.Settle();
         g.Notice();
     }},
    {"a highlight ends, then a strip right of the columns is painted before the grid looks", true,
     [](ShownGrid& g) {
         g.model.SetHighlightPeriod(1s);
         g.Change(5, 1, "777.77");
         g.Notice();
         g.Settle();
         // Past the end of the highlight, before the grid's own timer is seen.
         g.now += 1100ms;
         g.Paint(QRect(g.ColumnsRight() + 10, 0, 60, g.grid->viewport()->height()));
     }},
    {"a change while a window is dragged over the grid's empty part", false,
     [](ShownGrid& g) {
         const int x = g.ColumnsRight() + 20;
         g.Drag({x, 0}, {x + 60, 150});
         g.Change(3, 1, "999.99");
         g.Change(9, 2, "11:11:11");
         g.Drag({x + 60, 150}, {x, 40});
         g.Notice();
         g.Drag({x, 40}, {x + 40, 100});
         g.MoveCoverAway();
     }},
    {"a change while a window is dragged over the grid's cells", false,
     [](ShownGrid& g) {
         g.Drag({200, 0}, {120, 60});
         g.Change(3, 1, "999.99");
         g.Change(5, 2, "11:11:11");
         g.Drag({120, 60}, {170, 20});
         g.Notice();
         g.Drag({170, 20}, {150, 40});
         g.MoveCoverAway();
     }},
    {"a change, then the grid's window resized", false,
     [](ShownGrid& g) {
         g.Change(2, 1, "999.99");
         g.window->resize(g.window->width() + 37, g.window->height() + 23);
         g.Settle();
         g.window->resize(g.window->width() - 80, g.window->height() - 50);
         g.Settle();
         g.Notice();
     }},
    {"a change, then the grid's window maximised and restored", false,
     [](ShownGrid& g) {
         g.Change(2, 1, "999.99");
         g.window->showMaximized();
         g.Settle();
         g.Change(7, 0, "MAX");
         g.window->showNormal();
         g.Settle();
         g.Notice();
     }},
    {"a sort", false,
     [](ShownGrid& g) {
         g.source.Mutate([](auto& rows) { std::reverse(rows.begin(), rows.end()); });
         g.Change(1, 1, "999.99");
         g.Paint(QRect(g.ColumnsRight() + 10, 0, 60, g.grid->viewport()->height()));
         g.Notice();
     }},
    {"a change, then a column hidden and shown", false,
     [](ShownGrid& g) {
         g.Change(4, 2, "11:11:11");
         g.Change(5, 1, "999.99");
         g.grid->setColumnHidden(1, true);
         g.Settle();
         g.grid->setColumnHidden(1, false);
         g.Settle();
         g.Notice();
     }},
    {"a value changed twice within one highlight", false,
     [](ShownGrid& g) {
         g.Change(4, 1, "101.50");
         g.Notice();
         g.Settle();
         g.Change(4, 1, "102.00");
         g.Paint(QRect(g.ColumnsRight() + 10, 0, 60, g.grid->viewport()->height()));
         const QRect cell = g.Cell(4, 1);
         g.Paint(QRect(cell.left(), cell.top(), 20, cell.height()));
         g.Notice();
     }},
};

TEST(GridOnScreen, ShowsWhatAFullRepaintShowsAfterTheNoticeWhateverWasPaintedBetween)
{
    for (bool highlights : {true, false})
        for (const Case& c : kCases) {
            if (c.highlightOnly && !highlights) continue;
            SCOPED_TRACE(std::string(c.name) + (highlights ? ", highlights on" : ", highlights off"));
            ShownGrid g(highlights);
            c.run(g);
            QPoint at;
            EXPECT_TRUE(ScreenShows(*g.grid, &at))
                << "the screen differs from a full repaint at " << at.x() << "," << at.y();
            // A change's highlight must show while it lasts: a cell the grid
            // failed to repaint would come right only when it ends.
            if (highlights && !c.highlightOnly) {
                EXPECT_LT(g.now, g.changed + g.model.GetHighlightPeriod())
                    << "the screen came right only once the highlight was over";
            }
        }
}

// The running terminal against the ticking double: two windows of the
// securities, a small window dragged to and fro over the first one, over the
// room beside its columns and over part of them, while the market trades.
struct TwoWindowsOfOneTable : ScreenTerminal {
    QSize MainWindowSize() const override { return {1260, 960}; }

    tablewindows::CBrokerDoc* first = nullptr;
    tablewindows::CBrokerDoc* second = nullptr;
    QWidget* mover = nullptr;

    static ui::GridView& Grid(tablewindows::CBrokerDoc* doc) { return *doc->GetView()->GetGrid(); }
    static int Rows(tablewindows::CBrokerDoc* doc)
    {
        ui::GridView* grid = doc && doc->GetView() ? doc->GetView()->GetGrid() : nullptr;
        return grid && grid->model() ? grid->model()->rowCount() : -1;
    }
    // Every text of the table, as the merge left it.
    static std::vector<std::string> Texts(tablewindows::CBrokerDoc* doc)
    {
        CTableData& table = *doc->GetTable();
        std::vector<std::string> texts;
        std::lock_guard lock(table.GetRowsLock());
        const int columns = table.GetRowSet()->GetHeader().GetColumnCount();
        table.GetRowSet()->ForEachRow([&](const CTRow& row) {
            for (int c = 0; c < columns; ++c)
                texts.push_back(row.GetText(c));
        });
        return texts;
    }
    // Whether a row of the table still shows the highlight of a change.
    static bool Highlighted(tablewindows::CBrokerDoc* doc)
    {
        CTableData& table = *doc->GetTable();
        const auto period = Grid(doc).GetGridModel()->GetHighlightPeriod();
        const auto now = Clock::now();
        std::lock_guard lock(table.GetRowsLock());
        bool lit = false;
        table.GetRowSet()->ForEachRow([&](const CTRow& row) {
            lit |= row.GetForeHighlight() != CTRow::kNoColour && now - row.GetForeHighlightTime() <= period;
            lit |= row.GetBackHighlight() != CTRow::kNoColour && now - row.GetBackHighlightTime() <= period;
        });
        return lit;
    }
    // What the colours page's check boxes for the "updated" and the price
    // up and down colours do.
    static void SwitchHighlightsOff(tablewindows::CBrokerDoc* doc)
    {
        CTableData& table = *doc->GetTable();
        std::lock_guard lock(table.GetRowsLock());
        table.GetColours().newRow = -1;
        table.GetColours().priceUp = -1;
        table.GetColours().priceDown = -1;
    }
    // A point of the first grid's viewport in the client area's coordinates.
    QPoint InArea(QPoint viewportPoint)
    {
        ui::GridView& grid = Grid(first);
        return grid.viewport()->mapTo(Area().viewport(), viewportPoint);
    }
    int ColumnsRight() { return Grid(first).horizontalHeader()->length(); }
    // Moves the small window; with `now`, what its move uncovered is painted
    // at once, before anything else waiting (a notice among it) is handled.
    void MoveMover(QPoint to, bool now)
    {
        const QRect was = mover->geometry();
        mover->move(to);
        if (now) Area().viewport()->repaint(QRegion(was) + mover->geometry());
    }
    // Whether the event journal's window is shown: it opens by itself when
    // its first line comes, the login's.
    bool JournalShown()
    {
        for (ui::ChildFrame* f : Main().Children())
            if (auto* doc = dynamic_cast<shell::ITableDocument*>(f->GetActiveDocument()); doc && doc->IsEventJournal())
                return f->isVisible();
        return false;
    }
    // Closes every window but the two and the small one.
    void CloseOthers()
    {
        const auto others = [&] {
            std::vector<QMdiSubWindow*> out;
            for (QMdiSubWindow* window : ShownWindows(Area()))
                if (window != first->GetView()->GetParentFrame() && window != second->GetView()->GetParentFrame() &&
                    window != mover)
                    out.push_back(window);
            return out;
        };
        for (QMdiSubWindow* window : others())
            window->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return others().empty(); }, kWaitMs));
    }
    // Waits, handling nothing else, until the merge has changed the table.
    bool MergedWithoutNotice(const std::vector<std::string>& before)
    {
        const auto until = Clock::now() + 10s;
        while (Clock::now() < until) {
            if (Texts(first) != before) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
};

TEST_F(TwoWindowsOfOneTable, ShowTheTableAsAFullRepaintDoesAfterAWindowWasDraggedOverOneWhileTheMarketTraded)
{
    // Nothing else lies over the two windows: the journal has come up for
    // the login's line (no other comes) and is closed with the rest.
    ASSERT_TRUE(QTest::qWaitFor([&] { return JournalShown(); }, kWaitMs));
    for (QMdiSubWindow* window : ShownWindows(Area()))
        window->close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ShownWindows(Area()).empty(); }, kWaitMs));
    first = dynamic_cast<tablewindows::CBrokerDoc*>(app->ShowTableWindow("SECURITIES"));
    ASSERT_NE(first, nullptr);
    second = dynamic_cast<tablewindows::CBrokerDoc*>(app->OpenTableCopyWindow("SECURITIES"));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows(first) == 29 && Rows(second) == 29; }, kWaitMs));
    const QSize client = Area().viewport()->size();
    // Room beside the windows where the small one rests out of their way.
    first->GetView()->GetParentFrame()->setGeometry(0, 0, client.width() - 140, client.height() / 2 - 10);
    second->GetView()->GetParentFrame()->setGeometry(0, client.height() / 2, client.width() - 140,
                                                     client.height() / 2 - 10);
    // The frames are laid out when the event loop comes to them.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ColumnsRight() + 160 < Grid(first).viewport()->width(); }, kWaitMs))
        << "no room beside the columns";
    // As tall as the grid: what it uncovers beside the columns runs past every row.
    mover = AddPatternWindow(
        Area(), QRect(InArea({ColumnsRight() + 20, 10}), QSize(100, Grid(first).viewport()->height() - 20)));
    CloseOthers();

    for (bool highlights : {true, false}) {
        SCOPED_TRACE(highlights ? "highlights on" : "highlights off");
        if (!highlights) {
            SwitchHighlightsOff(first);
            SwitchHighlightsOff(second);
        }
        // Dragged to and fro while the market trades every 100 ms, beside
        // the columns and over the last of them.
        group->StartTicking(100ms);
        for (int i = 0; i < 120; ++i) {
            const int x = ColumnsRight() - 60 + (i % 20 < 10 ? i % 10 : 10 - i % 10) * 20;
            const int y = (i * 7) % 30;
            MoveMover(InArea({x, y}), false);
            QTest::qWait(15);
        }
        group->StopTicking();
        // Trades that land while the small window's move is being painted,
        // before their notice is handled.
        for (int round = 0; round < 6; ++round) {
            QTest::qWait(200);
            const std::vector<std::string> before = Texts(first);
            group->Tick();
            if (!MergedWithoutNotice(before)) continue;
            const bool beside = round % 2 == 0;
            MoveMover(InArea({beside ? ColumnsRight() + 20 + round * 10 : ColumnsRight() - 40, 5 + round * 3}), true);
        }
        // The market stands still now. A highlight that ends while a strip
        // beside the columns is being painted is put right too.
        QTest::qWait(300);
        if (highlights) {
            std::this_thread::sleep_for(1200ms);
            MoveMover(InArea({ColumnsRight() + 30, 15}), true);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Highlighted(first) && !Highlighted(second); }, kWaitMs));
        ASSERT_EQ(ShownWindows(Area()).size(), 3u) << "a window opened over the two";
        // The small window leaves the first one; what it uncovers is beside the columns.
        MoveMover(InArea({ColumnsRight() + 40, 5}), false);
        QTest::qWait(50);
        MoveMover(QPoint(client.width() - 120, 10), false);
        for (tablewindows::CBrokerDoc* doc : {first, second}) {
            QPoint at;
            EXPECT_TRUE(ScreenShows(Grid(doc), &at))
                << doc->TableName() << " differs from a full repaint at " << at.x() << "," << at.y();
        }
        // Both windows show the same cells, pixel for pixel, in columns alike.
        for (int c = 0; c < Grid(first).horizontalHeader()->count(); ++c)
            Grid(second).setColumnWidth(c, Grid(first).columnWidth(c));
        ASSERT_TRUE(ScreenShows(Grid(second)));
        const QRect cells(QPoint(0, 0), QSize(ColumnsRight(), Grid(first).viewport()->height()));
        const auto shown = [&](tablewindows::CBrokerDoc* doc) {
            QWidget& port = *Grid(doc).viewport();
            return GrabScreen(QRect(port.mapToGlobal(cells.topLeft()), cells.size()));
        };
        EXPECT_TRUE(shown(first) == shown(second)) << "the two windows of one table show different cells";
    }
}

}  // namespace
}  // namespace kestra::screen

/*
 * Checks the grid from its pure rules up to the painted widget, against a fake source held in
 * memory. Tests change the source directly; the model answers from it under the rows lock, and a
 * shown view learns of a change when Refresh compares and signals. Model tests drive time through
 * an injected clock, while tests on a shown grid use the real one and must drain posted events
 * before they count paints. Dragging runs through a controller that reorders the source's columns,
 * and the header then follows the model. The last tests bound how much of a very long text is kept
 * and drawn.
 */
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "platform/ui/CellTextDelegate.h"
#include "platform/ui/Controls.h"
#include "platform/ui/GridDrag.h"
#include "platform/ui/GridModel.h"
#include "platform/ui/GridRules.h"
#include "platform/ui/GridView.h"
#include "platform/ui/testing/FakeGridSource.h"
#include "tests/platform/ui/UiTestSupport.h"
#include <QCoreApplication>
#include <QHeaderView>
#include <QPaintEvent>
#include <QTest>
#include <functional>
#include <memory>

namespace kestra::ui {
namespace {

using namespace std::chrono_literals;
using testing::FakeGridSource;
using Time = std::chrono::steady_clock::time_point;

constexpr ColorRef kRed = Rgb(255, 0, 0);
constexpr ColorRef kBlue = Rgb(0, 0, 150);
constexpr ColorRef kGreen = Rgb(0, 160, 0);

// Tests address these columns by position, so their order matters. The last number gives the
// header marker: 1 adds " (+)", -1 adds " (-)", 0 adds nothing. The flag before it turns on arrow
// images, here for "change" alone.
std::vector<GridColumnInfo> Columns()
{
    return {
        {"SECCODE", W("Код"), 9, false, 1},
        {"price", W("Цена"), 4, false, 0},
        {"change", W("Изменение"), 3, true, 0},
        {"Income", W("Доход"), 3, false, -1},
    };
}

// Every cell can be predicted from its row: row 0 is SEC0, 100, -3, 7 and row 1 is SEC1, 101,
// 12.5, 7. Rows whose number divides by three hold the negative change, the others the positive
// one.
std::vector<std::vector<std::string>> Rows(int n)
{
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < n; ++i)
        rows.push_back({"SEC" + std::to_string(i), std::to_string(100 + i), i % 3 == 0 ? "-3" : "12.5", "7"});
    return rows;
}

// The model's clock reads `now` through `this` at each call, so a test moves time by assigning the
// field. The source and the time are declared before the model because the model is built from
// them and is destroyed first.
struct Fixture {
    FakeGridSource source{Columns(), Rows(8)};
    Time now = Time{} + 1000s;
    GridModel model{source, [this] { return now; }};
};

TEST(GridRules, HighlightLastsTheRefreshPeriodInWholeSecondsFromOneToFive)
{
    // Periods below a second are raised to one, fractions are cut rather than rounded (2900 ms
    // gives 2 s, not 3 s), and anything above five seconds is capped.
    EXPECT_EQ(HighlightPeriod(500ms), 1s);
    EXPECT_EQ(HighlightPeriod(0ms), 1s);
    EXPECT_EQ(HighlightPeriod(2900ms), 2s);
    EXPECT_EQ(HighlightPeriod(10s), 5s);
}

TEST(GridRules, BandsArrowsAndHeaderMarkers)
{
    // Bands come in pairs with a period of four: grid rows whose remainder by four is 2 or 3 are
    // banded. Row 6 leaves 2 and is banded, row 8 leaves 0 and is not.
    for (int row : {2, 3, 6, 7})
        EXPECT_TRUE(IsBandRow(row)) << row;
    for (int row : {1, 4, 5, 8})
        EXPECT_FALSE(IsBandRow(row)) << row;
    EXPECT_EQ(ArrowImage("12.5"), 1);
    EXPECT_EQ(ArrowImage("-3"), 0);
    // Zero has no sign to show, so it gets no image, which is distinct from image 0 for a negative
    // number.
    EXPECT_EQ(ArrowImage("0"), std::nullopt);
    // Spaces after the minus and between digit groups do not hide the sign, but a dash without
    // digits is an empty value and not a negative one.
    EXPECT_EQ(ArrowImage("- 1 200"), 0);
    EXPECT_EQ(ArrowImage("-"), std::nullopt);
    EXPECT_EQ(HeaderText("Price", 1), "Price (+)");
    EXPECT_EQ(HeaderText("Price", -1), "Price (-)");
    EXPECT_EQ(HeaderText("Price", 0), "Price");
}

TEST(GridModel, TextsHeadersAndAlignment)
{
    Fixture f;
    EXPECT_EQ(f.model.rowCount(), 8);
    EXPECT_EQ(f.model.columnCount(), 4);
    auto display = [&](int r, int c) { return f.model.data(f.model.index(r, c)).toString().toStdString(); };
    EXPECT_EQ(display(0, 0), "SEC0");
    EXPECT_EQ(display(2, 1), "102");
    EXPECT_EQ(f.model.headerData(0, Qt::Horizontal).toString().toStdString(), "Код (+)");
    EXPECT_EQ(f.model.headerData(3, Qt::Horizontal).toString().toStdString(), "Доход (-)");
    EXPECT_EQ(f.model.headerData(1, Qt::Horizontal).toString().toStdString(), "Цена");

    auto align = [&](int c) { return f.model.data(f.model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>(); };
    EXPECT_EQ(align(0), Qt::AlignLeft | Qt::AlignVCenter);   // security code
    EXPECT_EQ(align(1), Qt::AlignRight | Qt::AlignVCenter);  // price
    // Row 8 is one past the last of the eight rows; the answer must be an invalid QVariant.
    EXPECT_FALSE(f.model.data(f.model.index(8, 0)).isValid());
}

TEST(GridModel, FixedCellsShowDashForIncomeRepoRateAndFirstPrice)
{
    Fixture f;
    // Four fixed columns cover the whole table, so each cell read below is a fixed one until the
    // count is set back.
    f.source.fixedColumns = 4;
    EXPECT_EQ(f.model.Cell(0, 1).text, "-");  // "price" in grid row 1
    EXPECT_EQ(f.model.Cell(1, 1).text, "101");
    EXPECT_EQ(f.model.Cell(4, 3).text, "-");  // "Income" everywhere
    // The dash is only how a fixed cell is shown. Once the column is no longer fixed, the source's
    // own "100" appears again.
    f.source.fixedColumns = 0;
    EXPECT_EQ(f.model.Cell(0, 1).text, "100");
}

TEST(GridModel, CellsOfFixedRowsAreFixedCells)
{
    Fixture f;
    f.source.fixedRows = 2;  // the header and grid row 1
    f.source.fixedColumns = 0;
    EXPECT_EQ(f.model.Cell(0, 1).text, "-") << "\"price\" in a fixed grid row 1";
    EXPECT_EQ(f.model.Cell(1, 1).text, "101");
    EXPECT_EQ(f.model.Cell(1, 0).back, Rgb(235, 235, 235)) << "grid row 2 is not fixed";
    // The count includes the header, so 3 reaches grid row 2, which is data row 1. That row was
    // banded a moment ago and now loses its band.
    f.source.fixedRows = 3;
    EXPECT_EQ(f.model.Cell(1, 0).back, CLR_DEFAULT) << "fixed cells are not banded";
    EXPECT_EQ(f.model.Cell(1, 3).text, "-") << "\"Income\" in a fixed row";
}

TEST(GridModel, ArrowImagesFollowTheSignOfFlaggedColumns)
{
    Fixture f;
    // In a flagged column 0 stands for a negative value and 1 for a positive one; -1 means no
    // image at all.
    EXPECT_EQ(f.model.Cell(0, 2).image, 0);   // "-3"
    EXPECT_EQ(f.model.Cell(1, 2).image, 1);   // "12.5"
    EXPECT_EQ(f.model.Cell(1, 3).image, -1);  // not flagged
}

TEST(GridModel, BandsAndDefaultBackgrounds)
{
    Fixture f;
    const ColorRef band = Rgb(235, 235, 235);
    // Data row r is grid row r + 1.
    for (int r : {1, 2, 5, 6})
        EXPECT_EQ(f.model.Cell(r, 0).back, band) << r;
    for (int r : {0, 3, 4, 7})
        EXPECT_EQ(f.model.Cell(r, 0).back, CLR_DEFAULT) << r;
    EXPECT_EQ(f.model.Cell(1, 0).fore, CLR_DEFAULT);
    // With column 0 fixed, the same row answers differently by column: cell (1, 0) has no band,
    // while cell (1, 1) keeps it.
    f.source.fixedColumns = 1;
    EXPECT_EQ(f.model.Cell(1, 0).back, CLR_DEFAULT) << "fixed cells are not banded";
    // A default colour is passed to Qt as an invalid value rather than as some colour, which
    // leaves the background to the view.
    EXPECT_FALSE(f.model.data(f.model.index(0, 0), Qt::BackgroundRole).isValid());
    EXPECT_EQ(f.model.data(f.model.index(1, 1), Qt::BackgroundRole).value<QColor>(), QColor(235, 235, 235));
}

TEST(GridModel, HighlightsExpireAfterThePeriodAndAreCleared)
{
    Fixture f;
    f.model.SetHighlightPeriod(10s);  // five seconds
    GridCellStyle style;
    style.foreHighlight = kRed;
    style.foreSince = f.now;
    style.backHighlight = kBlue;
    style.backSince = f.now;
    style.foreColor = kGreen;  // lasting
    f.source.SetStyle(0, 1, style);

    // The end of the period is inclusive: at 5000 ms both highlights still show, at 5001 ms they
    // are gone. The text then falls back to its lasting green and the background to the default,
    // since data row 0 has no band.
    struct Step {
        std::chrono::milliseconds after;
        ColorRef fore, back;
    } steps[] = {
        {0ms, kRed, kBlue},
        {5000ms, kRed, kBlue},
        {5001ms, kGreen, CLR_DEFAULT},
    };
    // The steps are offsets from this moment. `f.now` itself moves in the loop, so adding to it
    // would accumulate the offsets.
    Time set = f.now;
    for (auto& s : steps) {
        f.now = set + s.after;
        GridCellView cell = f.model.Cell(0, 1);
        EXPECT_EQ(cell.fore, s.fore) << s.after.count();
        EXPECT_EQ(cell.back, s.back) << s.after.count();
    }
    // The read at 5001 ms was enough to clear both highlights in the source, and it left the
    // lasting colour alone.
    EXPECT_EQ(f.source.Style(0, 1).foreHighlight, CLR_NONE) << "expired highlight is cleared";
    EXPECT_EQ(f.source.Style(0, 1).backHighlight, CLR_NONE);
    EXPECT_EQ(f.source.Style(0, 1).foreColor, kGreen);

    // With a half-second refresh a highlight lasts one second.
    f.model.SetHighlightPeriod(500ms);
    // The local style still holds the red highlight, as only the source's copy was cleared. Its
    // start must be renewed because the clock has moved on by 5001 ms, more than the new
    // one-second period.
    style.foreSince = f.now;
    f.source.SetStyle(1, 1, style);
    f.now += 1000ms;
    EXPECT_EQ(f.model.Cell(1, 1).fore, kRed);
    f.now += 1ms;
    EXPECT_EQ(f.model.Cell(1, 1).fore, kGreen);
}

TEST(GridModel, LastingColourBeatsSelectionWhichBeatsBand)
{
    Fixture f;
    GridColors colors;
    colors.selection = kBlue;
    f.model.SetColors(colors);
    // Data rows 1 and 2 are grid rows 2 and 3, both banded, so the selection competes with a band
    // in each. Row 2 also has a lasting colour, which must win over both.
    f.model.SetRowSelected([](int row) { return row == 1 || row == 2; });
    GridCellStyle lasting;
    lasting.backColor = kGreen;
    f.source.SetStyle(2, 0, lasting);
    EXPECT_EQ(f.model.Cell(1, 0).back, kBlue);
    EXPECT_EQ(f.model.Cell(2, 0).back, kGreen);
    // The rows stay selected; only the painting of the selection is switched off, and the band
    // beneath it shows again.
    colors.highlightSelection = false;
    f.model.SetColors(colors);
    EXPECT_EQ(f.model.Cell(1, 0).back, Rgb(235, 235, 235));
}

TEST(GridModel, QuoteColoursOfBidTables)
{
    std::vector<GridColumnInfo> columns{{"Offer", "Offer", 4}, {"Bid", "Bid", 4}};
    // A dash in one column leaves the other to decide the side: {"10", "-"} is a sell row and
    // {"-", "2"} a buy row.
    FakeGridSource source(columns, {{"-", "1"}, {"10", "-"}, {"-", "2"}, {"11", "-"}, {"12", "-"}});
    source.bidTable = true;
    GridModel model(source);
    GridColors colors;
    colors.quoteColoring = true;
    // The four colours differ in their red part alone, so a failed comparison tells which of them
    // was picked.
    colors.quoteBuy = Rgb(1, 0, 0);
    colors.quoteSell = Rgb(2, 0, 0);
    colors.quoteBuyDark = Rgb(3, 0, 0);
    colors.quoteSellDark = Rgb(4, 0, 0);
    model.SetColors(colors);
    // The first grid row stays uncoloured although it holds a bid.
    EXPECT_EQ(model.Cell(0, 0).back, CLR_DEFAULT);       // grid row 1
    EXPECT_EQ(model.Cell(1, 0).back, colors.quoteSell);  // grid row 2, banded
    EXPECT_EQ(model.Cell(2, 0).back, colors.quoteBuy);   // grid row 3, banded
    // Data rows 3 and 4 are grid rows 4 and 5, outside the bands, and take the dark shade. The
    // colour covers the row whichever column is read, as column 1 shows in the next check.
    EXPECT_EQ(model.Cell(3, 0).back, colors.quoteSellDark);
    EXPECT_EQ(model.Cell(4, 1).back, colors.quoteSellDark);
    source.fixedColumns = 1;
    EXPECT_EQ(model.Cell(1, 0).back, colors.quoteSellDark) << "fixed cells take the dark colour";
}

TEST(GridModel, EveryCellReadTakesAndReleasesTheRowsLock)
{
    Fixture f;
    // Locks taken while the model was built must not count.
    f.source.ResetLockStats();
    // multiData answers all three roles of a cell in one call, so the cell is read from the source
    // once instead of once per role.
    QModelRoleData roles[] = {QModelRoleData(Qt::DisplayRole), QModelRoleData(Qt::BackgroundRole),
                              QModelRoleData(Qt::TextAlignmentRole)};
    f.model.multiData(f.model.index(1, 1), roles);
    EXPECT_EQ(f.source.Locks(), 1);
    EXPECT_EQ(roles[0].data().toString().toStdString(), "101");
    EXPECT_EQ(roles[1].data().value<QColor>(), QColor(235, 235, 235));
}

TEST(GridModel, AFrameReadsItsCellsUnderOneLockAndAnswersFromThem)
{
    Fixture f;
    f.source.ResetLockStats();
    f.model.BeginFrame(2, 20, 1, 2);  // clamped to the 8 rows
    EXPECT_EQ(f.source.Locks(), 1);
    // The source changes while the frame is open. The frame must go on showing the copy made by
    // BeginFrame, so that one paint never mixes old and new rows.
    f.source.Mutate([](auto& rows) { rows[3][1] = "999"; });
    auto display = [&](int r, int c) { return f.model.data(f.model.index(r, c)).toString().toStdString(); };
    EXPECT_EQ(display(3, 1), "103") << "inside the frame: the copy";
    EXPECT_EQ(f.model.data(f.model.index(2, 1), Qt::BackgroundRole).value<QColor>(), QColor(235, 235, 235));
    // Two reads inside the frame added nothing to the count. Column 0 lies outside the frame, so
    // the next read has to lock again.
    EXPECT_EQ(f.source.Locks(), 1);
    EXPECT_EQ(display(3, 0), "SEC3") << "outside it: read under the lock";
    EXPECT_EQ(f.source.Locks(), 2);
    // After this the copies are no longer consulted and the change made during the frame becomes
    // visible.
    f.model.EndFrame();
    EXPECT_EQ(display(3, 1), "999");
}

TEST(GridView, APaintTakesTheRowsLockOnceAndTheHeaderNone)
{
    FakeGridSource source(Columns(), Rows(200));
    GridModel model(source);
    GridView view;
    view.SetGridModel(&model);
    view.resize(600, 300);
    view.show();
    // Showing the view brings its own layout and paints. They have to be over before the lock
    // count is reset.
    QCoreApplication::processEvents();
    source.ResetLockStats();
    // repaint() paints at once, unlike update(), so the count can be checked right after it. The
    // header's paint must add no lock to the one taken by the cells.
    view.viewport()->repaint();
    view.horizontalHeader()->viewport()->repaint();
    EXPECT_EQ(source.Locks(), 1);

    // A notice that changed rows only leaves the header alone.
    int headerChanges = 0;
    QObject::connect(&model, &QAbstractItemModel::headerDataChanged, [&] { ++headerChanges; });
    source.Mutate([](auto& rows) { rows[0][0] = "NEW"; });
    model.Refresh();
    EXPECT_EQ(headerChanges, 0);
    // Moving a column changes header texts, so this Refresh has to announce the header, once.
    // "Цена" moves from position 1 to 0.
    source.MoveColumn(1, 0);
    model.Refresh();
    EXPECT_EQ(headerChanges, 1);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(), "Цена");
}

// The paints a widget gets and the area they cover.
class Paints : public QObject {
public:
    // The filter belongs on a viewport when cells are to be compared, since both the paint regions
    // and CellRect are then in viewport coordinates.
    explicit Paints(QWidget* w) { w->installEventFilter(this); }
    int count = 0;
    QRegion area;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            ++count;
            // Regions are united over all paints, so a stray paint elsewhere widens the bounding
            // rectangle and fails the comparison.
            area += static_cast<QPaintEvent*>(e)->region();
        }
        // Returning false passes the event on; true would swallow it and the widget would not
        // paint.
        return false;
    }
};

// A grid on the screen over 40 rows, its highlights timed by the real clock.
struct ShownGrid {
    // Members are destroyed in reverse order: the view goes before the model, and the model before
    // the source it reads.
    FakeGridSource source{Columns(), Rows(40)};
    GridModel model{source};
    GridView view;
    ShownGrid()
    {
        view.SetGridModel(&model);
        view.resize(600, 300);
        view.show();
        // A window is painted only once it is exposed. Waiting here and then settling uses up the
        // first paints, so that a Paints object installed later starts from a quiet grid.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        Settle();
    }
    // Handles what was posted and what that posts in turn, paints among it.
    static void Settle() { test::Drain(); }
    QRect CellRect(int row, int column) const { return view.visualRect(model.index(row, column)); }
};

TEST(GridView, ANoticeRepaintsTheCellsThatChangedAndNothingElse)
{
    ShownGrid g;
    Paints paints(g.view.viewport());
    // A quiet table is told again every few seconds; nothing changed.
    g.model.Refresh();
    // Repaints are posted, not done inside Refresh. Without draining them first, a count of zero
    // would prove nothing.
    g.Settle();
    EXPECT_EQ(paints.count, 0);

    g.source.Mutate([](auto& rows) { rows[2][1] = "999"; });
    g.model.Refresh();
    g.Settle();
    EXPECT_GT(paints.count, 0);
    // The rectangle must be exactly the changed cell: neither its whole row nor the visible table
    // may be repainted.
    EXPECT_EQ(paints.area.boundingRect(), g.CellRect(2, 1));
}

TEST(GridView, AHighlightRepaintsItsCellWhenItEnds)
{
    ShownGrid g;
    GridCellStyle style;
    style.backHighlight = kRed;
    // ShownGrid passes no clock to its model, so the start has to come from the real steady clock.
    style.backSince = std::chrono::steady_clock::now();
    g.source.SetStyle(3, 0, style);
    g.model.Refresh();
    g.Settle();
    // The wait below relies on this: a highlight of one second ends well within the 5000 ms limit.
    ASSERT_EQ(g.model.GetHighlightPeriod(), 1s);
    // Installed after the highlight itself was painted, so the first paint counted is the one that
    // removes it. No further Refresh is called; the grid has to repaint by itself when the time is
    // up.
    Paints paints(g.view.viewport());
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > 0; }, 5000)) << "the highlight did not go";
    EXPECT_EQ(paints.area.boundingRect(), g.CellRect(3, 0));
    EXPECT_NE(g.model.Cell(3, 0).back, kRed);
}

TEST(GridView, AModelSetAgainComparesTheShownCellsOnceASelectionChanges)
{
    ShownGrid g;
    // With the call in ShownGrid the same model is now set three times. A reaction left connected
    // by each call would compare the cells several times for one selection and show up as extra
    // locks.
    g.view.SetGridModel(&g.model);
    g.view.SetGridModel(&g.model);
    g.source.ResetLockStats();
    g.view.selectionModel()->select(g.model.index(2, 1), QItemSelectionModel::Select);
    // One comparison reads the shown cells under one hold of the rows lock.
    EXPECT_EQ(g.source.Locks(), 1);
}

TEST(GridView, PlacingTheFrozenPartsWhereTheyAreAgainPaintsNothing)
{
    ShownGrid g;
    g.view.SetFrozen(1, 1);
    g.Settle();
    std::vector<std::unique_ptr<Paints>> paints;
    paints.push_back(std::make_unique<Paints>(g.view.viewport()));
    // The search covers direct children only and does not return the grid itself, so three parts
    // and the grid's own viewport make the four expected below.
    for (QTableView* part : g.view.findChildren<QTableView*>(Qt::FindDirectChildrenOnly))
        paints.push_back(std::make_unique<Paints>(part->viewport()));
    ASSERT_EQ(paints.size(), 4u) << "the grid and its parts over the top rows, the left columns and both";
    // What every layout of the grid does.
    for (int i = 0; i < 3; ++i)
        QMetaObject::invokeMethod(&g.view, "updateGeometries");
    g.Settle();
    for (const auto& p : paints)
        EXPECT_EQ(p->count, 0);
}

// The frozen rows show the first rows and the frozen columns the first
// columns whatever cell the focus is on: an order book's fixed first row
// shows its totals, never a copy of the level the trader works on.
TEST(GridView, TheFrozenPartsShowTheirOwnRowsAndColumnsWhereverTheFocusGoes)
{
    struct Case {
        const char* what;
        std::function<void(ShownGrid&)> move;
    } cases[] = {
        {"a click far down and right",
         [](ShownGrid& g) {
             // The cell must be scrolled into view before the click, and its rectangle is taken
             // afterwards because visualRect depends on the scroll position.
             g.view.scrollTo(g.model.index(30, 3));
             QTest::mouseClick(g.view.viewport(), Qt::LeftButton, {}, g.CellRect(30, 3).center());
         }},
        {"the program puts the focus there", [](ShownGrid& g) { g.view.setCurrentIndex(g.model.index(35, 3)); }},
        {"keys", [](ShownGrid& g) {
             // Twenty steps down from row 2 end at row 22 and one step right from column 2 ends at
             // column 3, which meets the limits asserted below.
             g.view.setCurrentIndex(g.model.index(2, 2));
             g.view.setFocus(Qt::OtherFocusReason);
             for (int i = 0; i < 20; ++i)
                 QTest::keyClick(&g.view, Qt::Key_Down);
             QTest::keyClick(&g.view, Qt::Key_Right);
         }}};
    for (const Case& c : cases) {
        ShownGrid g;
        // At this size the 40 rows do not fit, so reaching the target cells forces the grid to
        // scroll.
        g.view.resize(200, 200);
        g.view.SetFrozen(1, 1);
        g.Settle();
        c.move(g);
        g.Settle();
        // These conditions come first because the frozen parts would show the first row and column
        // anyway in a grid that had not scrolled.
        ASSERT_GT(g.view.currentIndex().row(), 10) << c.what;
        ASSERT_GE(g.view.currentIndex().column(), 2) << c.what;
        ASSERT_GT(g.view.rowAt(g.view.viewport()->height() / 2), 10) << c.what << ": the grid scrolled down";
        const QList<QTableView*> parts = g.view.findChildren<QTableView*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(parts.size(), 3);
        for (QTableView* part : parts) {
            // Over the top rows, over the left columns, or over both.
            const bool rows = part->height() <= g.CellRect(0, 0).height() + 1;
            // A part is recognised by its size: one no taller than a row lies over the top rows,
            // one no wider than column 0 over the left columns. The corner part is both and goes
            // through both checks.
            const bool columns = part->width() <= g.CellRect(0, 0).width() + 1;
            ASSERT_TRUE(rows || columns) << c.what;
            if (rows) {
                // Position 1 is just inside the part's top edge, so it finds the row shown first
                // there, whatever the scroll offset.
                EXPECT_EQ(part->rowAt(1), 0) << c.what << ": the frozen row shows the first row";
            }
            if (columns) {
                EXPECT_EQ(part->columnAt(1), 0) << c.what << ": the frozen column shows the first column";
            }
        }
    }
}

TEST(GridModel, RefreshFollowsRowsAddedAndRemoved)
{
    Fixture f;
    int inserted = 0, removed = 0;
    // Qt reports an inclusive range, hence the added one: removing rows 5 to 8 counts as 4.
    // Counting through these signals also shows that Refresh changes rows step by step, since a
    // model reset would leave both counters at zero.
    QObject::connect(&f.model, &QAbstractItemModel::rowsInserted, [&](auto&, int a, int b) { inserted += b - a + 1; });
    QObject::connect(&f.model, &QAbstractItemModel::rowsRemoved, [&](auto&, int a, int b) { removed += b - a + 1; });
    f.source.Mutate([](auto& rows) { rows.push_back({"NEW", "1", "1", "1"}); });
    f.model.Refresh();
    EXPECT_EQ(f.model.rowCount(), 9);
    f.source.Mutate([](auto& rows) { rows.resize(5); });
    f.model.Refresh();
    EXPECT_EQ(f.model.rowCount(), 5);
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(removed, 4);
}

TEST(TableDrag, HeaderDroppedOnAnotherColumnReordersTheColumns)
{
    FakeGridSource source(Columns(), Rows(2));
    // The controller is given cells as {row, column}, where row 0 is the header.
    TableDragController drag(source);
    // Dragging the third column onto the first gives the order 3, 1, 2.
    EXPECT_EQ(drag.OnBeginDrag({0, 2}), DROPEFFECT_MOVE);
    EXPECT_EQ(drag.OnDragOver(0, {0, 0}), DROPEFFECT_MOVE);
    EXPECT_TRUE(drag.OnDrop(DROPEFFECT_MOVE, {0, 0}));
    // Each entry is the original index of the column now at that position: the third column comes
    // first and the others move one place right.
    EXPECT_EQ(source.Order(), (std::vector<int>{2, 0, 1, 3}));
    EXPECT_FALSE(drag.IsDragging());

    // Dropping on the start column changes nothing.
    EXPECT_EQ(drag.OnBeginDrag({0, 1}), DROPEFFECT_MOVE);
    EXPECT_FALSE(drag.OnDrop(DROPEFFECT_MOVE, {0, 1}));
    // The count is still the one from the first drop, so the second drop did not reach the source.
    EXPECT_EQ(source.Moves(), 1);
}

TEST(TableDrag, OnlyHeadersOfMovableColumnsDrag)
{
    FakeGridSource source(Columns(), Rows(2));
    source.fixedColumns = 1;
    TableDragController drag(source);
    EXPECT_EQ(drag.OnBeginDrag({1, 2}), DROPEFFECT_NONE) << "a data cell";
    EXPECT_EQ(drag.OnBeginDrag({0, 0}), DROPEFFECT_NONE) << "a fixed column";
    // Both attempts above were refused and so left no drag behind; a drop on an otherwise movable
    // column does nothing.
    EXPECT_FALSE(drag.OnDrop(DROPEFFECT_MOVE, {0, 2})) << "no drag under way";
    EXPECT_EQ(drag.OnDragEnter(0, {0, 2}), DROPEFFECT_NONE);
    // The start column is movable this time, so the refusals that follow come from the fixed
    // target alone.
    EXPECT_EQ(drag.OnBeginDrag({0, 3}), DROPEFFECT_MOVE);
    EXPECT_EQ(drag.OnDragOver(0, {0, 0}), DROPEFFECT_NONE);
    EXPECT_FALSE(drag.OnDrop(DROPEFFECT_MOVE, {0, 0})) << "onto a fixed column";
    // Column 2 is a movable target, so the refusal after this line shows that cancelling ended the
    // drag.
    drag.OnDragCancel();
    EXPECT_EQ(drag.OnDragOver(0, {0, 2}), DROPEFFECT_NONE);
    EXPECT_EQ(source.Moves(), 0);
}

TEST(GridView, DraggingAHeaderReordersTheTableNotJustTheHeader)
{
    FakeGridSource source(Columns(), Rows(3));
    GridModel model(source);
    TableDragController drag(source);
    GridView view;
    view.SetGridModel(&model);
    view.SetDragController(&drag);
    view.resize(600, 300);
    view.show();
    QHeaderView* header = view.horizontalHeader();
    // An unusual width marks column 2, so that it can be recognised after the move.
    header->resizeSection(2, 123);

    // What the header does at the end of a mouse drag of section 2 onto 0.
    header->moveSection(2, 0);

    EXPECT_EQ(source.Order(), (std::vector<int>{2, 0, 1, 3}));
    // The source has already been reordered. If the header kept its own move as well, the shift
    // would be applied twice on screen.
    for (int i = 0; i < header->count(); ++i)
        EXPECT_EQ(header->visualIndex(i), i) << "the header keeps model order";
    // The test calls no Refresh: the model's headers and cells must have followed the drop by
    // themselves.
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString().toStdString(), "Изменение");
    EXPECT_EQ(model.data(model.index(0, 0)).toString().toStdString(), "-3");
    EXPECT_EQ(header->sectionSize(0), 123) << "the width went with its column";
}

}  // namespace
}  // namespace kestra::ui

namespace kestra::ui {
namespace {

// The delegate's text as it paints a cell of the given width.
struct ProbeDelegate : CellTextDelegate {
    using CellTextDelegate::CellTextDelegate;
    // initStyleOption is protected and fills in the text a cell is drawn with, so calling it from
    // a derived class gives that text without painting. Of the option only the rectangle is set,
    // and its width decides where the text is cut.
    QString Shown(const QModelIndex& index, int width) const
    {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, width, 20);
        initStyleOption(&option, index);
        return option.text;
    }
};

// A server's text of a million characters, letters or characters that take
// no room (soft hyphens, line ends), reaches the toolkit no longer than the
// widest column a window keeps, and is measured and drawn as far as its cell
// shows it: one character more than the cell has pixels.
TEST(GridModel, ACellsTextOfAnyLengthIsDrawnAsFarAsItsCellShowsIt)
{
    for (const char c : {'W', '\xAD', '\n'}) {
        // The cast through unsigned char makes the trace show 173 for '\xAD' even where char is
        // signed and would print a negative number.
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
        std::vector<std::vector<std::string>> rows = Rows(2);
        // The leading "1" differs from the filler, so the checks below can tell that the beginning
        // of the text is kept and not some later part.
        rows[1][1] = "1" + std::string(1000000, c);
        FakeGridSource source{Columns(), rows};
        GridModel model{source, [] { return Time{}; }};
        const QModelIndex index = model.index(1, 1);
        const QString text = model.data(index, Qt::DisplayRole).toString();
        EXPECT_EQ(text.size(), kMostCellCharacters);
        EXPECT_EQ(text.left(1), QStringLiteral("1"));
        ProbeDelegate delegate;
        // A cell 100 pixels wide gets 101 characters. For characters without width the limit is
        // still a count, so they cannot let more text through.
        EXPECT_EQ(delegate.Shown(index, 100).size(), 101);
        EXPECT_EQ(delegate.Shown(index, 100).left(1), QStringLiteral("1"));
        // Asked for its contents' size the cell has no width of its own: the
        // model's text.
        EXPECT_EQ(delegate.Shown(index, 0).size(), kMostCellCharacters);
        // A short text is whole.
        EXPECT_EQ(delegate.Shown(model.index(0, 1), 100), QStringLiteral("100"));
    }
}

// A list's row of a file's or a server's texts of a million characters,
// letters or characters that take no room, keeps no more of each than the
// widest column shows, and draws no more than its cell has pixels and one
// character: whether added one row at a time, many at once or set later.
// An ordinary text is kept and shown whole.
TEST(ListView, ARowsTextOfAnyLengthIsDrawnAsFarAsItsCellShowsIt)
{
    for (const char c : {'W', '\xAD', '\n'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(c)));
        const std::string line = "1" + std::string(1000000, c);
        ListView list;
        list.SetColumns({{"N", 55}, {"T", 360}});
        // Each way of filling a row is used: AddRow makes row 0, AddRows makes rows 1 and 2, and
        // row 3 starts short and gets its long text through SetText. Row 2 stays short as the
        // control.
        list.AddRow({"7", line});
        list.AddRows({{{"8", line}, 0}, {{"9", "short"}, 0}});
        list.AddRow({"10", "short"});
        list.SetText(3, 1, line);
        // The probe below is a separate delegate, so its results say something about the list only
        // if the list's own delegate is of the same kind.
        ASSERT_NE(dynamic_cast<CellTextDelegate*>(list.itemDelegate()), nullptr)
            << "the list draws its cells as the grid does";
        ProbeDelegate delegate;
        for (int row : {0, 1, 3}) {
            const QModelIndex index = list.model()->index(row, 1);
            const QString kept = list.model()->data(index, Qt::DisplayRole).toString();
            EXPECT_EQ(kept.size(), kMostCellCharacters) << row;
            EXPECT_EQ(kept.left(1), QStringLiteral("1")) << row;
            // The column was set to 360 pixels, hence 361 characters: the cut made for drawing is
            // separate from the one made when the text was stored.
            EXPECT_EQ(delegate.Shown(index, 360).size(), 361) << row;
        }
        EXPECT_EQ(list.Text(2, 1), "short");
        EXPECT_EQ(list.Text(2, 0), "9");
        EXPECT_EQ(delegate.Shown(list.model()->index(2, 1), 360), QStringLiteral("short"));
    }
}

}  // namespace
}  // namespace kestra::ui

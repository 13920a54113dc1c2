/*
 * Checks a grid bound to a table: which cells, colours and column order it shows, and how changes
 * to the table reach it. Table fills a row set, and Bound joins it to a GridView through a
 * TableGridBinding whose model the tests read. A change to the rows shows only once the model is
 * refreshed, either by a direct Refresh or by a notice that the UI thread handles in its event
 * loop. Code that touches rows while other threads run takes the table's rows lock first and drops
 * it before announcing the change.
 */
#include <gtest/gtest.h>

#include <QHeaderView>
#include <atomic>
#include <future>
#include <thread>

#include "platform/Cp1251.h"
#include "platform/ui/GridView.h"
#include "terminal/tables/CTRowSet.h"
#include "terminal/tables/CTRowSetView.h"
#include "terminal/tables/CTableProcess.h"
#include "terminal/tables/ValueKinds.h"
#include "terminal/tablewindows/TableGridBinding.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace kestra::tablewindows {
namespace {

using namespace std::chrono_literals;
using namespace kestra::tables;
using ui::CLR_DEFAULT;
using ui::ColorRef;
using ui::Rgb;
using Time = std::chrono::steady_clock::time_point;

constexpr ColorRef kRed = Rgb(255, 0, 0);
constexpr ColorRef kBlue = Rgb(0, 0, 150);
constexpr ColorRef kGreen = Rgb(0, 160, 0);
// The model counts rows from 0 and the grid counts its header as row 0, so model row 1 is grid row
// 2. The tests expect this band on grid rows 2 and 3, and not on row 4.
constexpr ColorRef kBand = Rgb(235, 235, 235);

std::string Cat(std::string_view a, int n)
{
    std::string s(a);
    s += std::to_string(n);
    return s;
}

class RowsTable : public CTableProcess {
public:
    // The method is const but hands out a pointer that can change the rows, which is why the
    // member is mutable.
    CTRowSet* GetRowSet() const override { return &rows; }
    mutable CTRowSet rows;
};

// Columns in header order: SECCODE (shown 2nd), NAME (3rd), LAST (1st),
// HIDDEN (not shown), CHANGE (4th, arrows). Sorted by LAST descending.
struct Table {
    RowsTable table;
    // Declared after the table because it takes the address of its rows; being destroyed first, it
    // does not outlive them.
    CTRowSetView view{&table.rows};

    explicit Table(int rows = 8, std::string_view name = "SECURITIES")
    {
        table.SetTableName(name);
        CTHeader& h = table.rows.GetHeader();
        h.AddColumn("SECCODE", W("Код"), 12, kKindText, true, 0)->SetPosition(1);
        h.AddColumn("NAME", W("Название"), 20, kKindText, true, -1)->SetPosition(2);
        h.AddColumn("LAST", W("Цена"), 10, kKindInteger, true, -1)->SetPosition(0);
        h.AddColumn("HIDDEN", "H", 4, kKindText, false, -1)->SetPosition(7);
        CTColumn* change = h.AddColumn("CHANGE", W("Изм."), 8, kKindDecimal, true, -1);
        change->SetPosition(3);
        change->SetFlags(1);
        // The pair is a header column index and a direction: 2 is LAST, 0 is descending, 1
        // ascending. It is set before any row exists, and the rows added later still show in this
        // order.
        table.rows.RebuildSortIndex({{2, 0}});
        // Row i gets code S<i>, price 1000 * (i + 1), and "-3" when i is odd. With 8 rows S7 costs
        // 8000 and comes first, so model row r shows S(7 - r).
        for (int i = 0; i < rows; ++i)
            Add(Cat("S", i), Cat(W("Газпром"), i), std::to_string(1000 * (i + 1)), i % 2 ? "-3" : "12.5");
    }

    // Puts one row in under its code as the key. It takes no lock itself, so the caller must hold
    // the rows lock when another thread can reach the table. Cell 3, the hidden column, is left
    // unset.
    CTRow& Add(const std::string& code, const std::string& name, const std::string& last, const std::string& change)
    {
        auto row = std::make_unique<CTRow>(&table.rows);
        row->SetText(0, code);
        row->SetText(1, name);
        row->SetText(2, last);
        row->SetText(4, change);
        // Taken before the move, since the pointer must not be dereferenced after it. The row
        // object itself stays where it is, so the reference can be returned.
        CTRow& r = *row;
        table.rows.AddRow(code, std::move(row));
        return r;
    }
    CTColumn& Column(std::string_view name)
    {
        // The lookup is not checked, so the name must be one of the header's columns.
        return *table.rows.GetHeader().GetColumn(table.rows.GetHeader().FindColumn(name));
    }
    // The header names by display position.
    std::vector<std::string> Order()
    {
        const CTHeader& h = table.rows.GetHeader();
        std::vector<std::string> names;
        for (int p = 0; p < h.GetVisibleCount(); ++p)
            names.push_back(h.GetColumnName(h.FindColumnAtPosition(p)));
        return names;
    }
};

// True when another thread can take the rows lock now: the grid holds it
// only inside one read.
bool RowsLockFree(CTableProcess& table)
{
    // The try must run on another thread: a recursive mutex would let its owner in again, and a
    // plain one must not be tried by its owner. The async policy forces a new thread, where a
    // deferred task would run inside get() on the caller's.
    return std::async(std::launch::async,
                      [&] {
                          std::unique_lock lock(table.GetRowsLock(), std::try_to_lock);
                          return lock.owns_lock();
                      })
        .get();
}

// Member order matters: the binding refers to the table, the view, the clock and the grid, so it
// is built after them and destroyed before them.
struct Bound {
    Table t;
    Time now = Time{} + 1000s;
    ui::GridView grid;
    // The clock is the member now, so a test moves time by assigning to it instead of sleeping.
    // The lambda holds this, so a Bound must stay at the address where it was built.
    TableGridBinding binding{t.table, t.view, grid, [this] { return now; }};
    ui::GridModel& model = binding.Model();

    explicit Bound(int rows = 8, std::string_view name = "SECURITIES") : t(rows, name) {}
    std::string Text(int r, int c) { return model.data(model.index(r, c)).toString().toStdString(); }
    std::string HeaderText(int c) { return model.headerData(c, Qt::Horizontal).toString().toStdString(); }
};

TEST(TableGrid, ShowsVisibleColumnsInPositionOrderAndRowsInSortOrder)
{
    Bound b;
    ASSERT_EQ(b.model.columnCount(), 4) << "the hidden column is left out";
    ASSERT_EQ(b.model.rowCount(), 8);
    EXPECT_EQ(b.HeaderText(0), "Цена (-)") << "first sort column, descending";
    EXPECT_EQ(b.HeaderText(1), "Код");
    EXPECT_EQ(b.HeaderText(2), "Название");
    // Highest price first; numbers in their display form, names in UTF-8.
    EXPECT_EQ(b.Text(0, 0), "8 000");
    EXPECT_EQ(b.Text(0, 1), "S7");
    EXPECT_EQ(b.Text(0, 2), "Газпром7");
    EXPECT_EQ(b.Text(7, 1), "S0");
    auto align = [&](int c) { return b.model.data(b.model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>(); };
    EXPECT_EQ(align(0), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(align(1), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(b.model.Cell(0, 3).image, 0) << "S7 changed by -3";
    EXPECT_EQ(b.model.Cell(1, 3).image, 1) << "S6 changed by 12.5";

    // Sort pairs name header columns, not display positions: column 0 is SECCODE, shown second, so
    // the mark moves to display column 1.
    b.t.table.rows.RebuildSortIndex({{0, 1}});
    b.model.Refresh();
    EXPECT_EQ(b.HeaderText(0), "Цена");
    EXPECT_EQ(b.HeaderText(1), "Код (+)");
    EXPECT_EQ(b.Text(0, 1), "S0");
}

TEST(TableGrid, ShowsTheLinesOfTheView)
{
    // The view cuts lines after sorting. The order is S7 to S0, so the last 3 are S2, S1, S0 and
    // start with S2; asking for the last 20 of 8 rows gives all 8.
    struct Case {
        int mode, n, count;
        const char* first;
    } cases[] = {
        {CTRowSetView::kAll, 0, 8, "S7"},
        {CTRowSetView::kFirstN, 3, 3, "S7"},
        {CTRowSetView::kLastN, 3, 3, "S2"},
        {CTRowSetView::kLastN, 20, 8, "S7"},
    };
    for (const Case& c : cases) {
        Bound b;
        b.t.view.SetLimit(c.mode, c.n);
        b.model.Refresh();
        EXPECT_EQ(b.model.rowCount(), c.count) << c.mode << " " << c.n;
        EXPECT_EQ(b.Text(0, 1), c.first) << c.mode << " " << c.n;
    }
}

TEST(TableGrid, HighlightsLastTheRefreshPeriodThenTheTableForgetsThem)
{
    Bound b;
    b.model.SetHighlightPeriod(500ms);  // one second
    const int lastingFore = static_cast<int>(kGreen);
    // Sorted row 1 is S6, the same row that the model shows as its row 1.
    CTRow& row = *b.t.table.rows.GetSortedRowPtr(1);
    row.SetForeHighlight(static_cast<int>(kRed), b.now);
    row.SetBackHighlight(static_cast<int>(kBlue), b.now);
    // The lasting colour is set after the highlight, yet the highlight is shown over it until its
    // time runs out.
    row.SetForeColorRef(&lastingFore);

    const Time set = b.now;
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(b.model.Cell(1, c).fore, kRed) << "the whole row, column " << c;
        EXPECT_EQ(b.model.Cell(1, c).back, kBlue) << c;
    }
    // With a 500 ms period the highlight still shows at exactly 1000 ms and is gone at 1001 ms, so
    // the upper bound is inclusive.
    b.now = set + 1000ms;
    EXPECT_EQ(b.model.Cell(1, 0).fore, kRed);
    b.now = set + 1001ms;
    EXPECT_EQ(b.model.Cell(1, 0).fore, kGreen) << "the lasting colour shows again";
    EXPECT_EQ(b.model.Cell(1, 0).back, kBand) << "grid row 2 is banded";
    // Only cells were read since the time ran out, so it is the reading that clears the expired
    // highlight in the row itself.
    EXPECT_EQ(row.GetForeHighlight(), CTRow::kNoColour);
    EXPECT_EQ(row.GetBackHighlight(), CTRow::kNoColour);
    EXPECT_EQ(b.model.data(b.model.index(1, 0), Qt::ForegroundRole).value<QColor>(), QColor(0, 160, 0));
}

TEST(TableGrid, BandsFixedRowsAndFixedColumnsFollowTheTable)
{
    Bound b;
    EXPECT_EQ(b.model.Cell(1, 1).back, kBand);
    EXPECT_EQ(b.model.Cell(3, 1).back, CLR_DEFAULT);
    b.t.table.rows.SetFixedColumns(2);
    // The count includes the header: 3 fixed rows are grid rows 0, 1 and 2. Model row 1 is
    // therefore fixed and loses its band, while model row 2, grid row 3, keeps it.
    b.t.table.rows.SetFixedRows(3);
    EXPECT_EQ(b.model.Cell(1, 1).back, CLR_DEFAULT) << "fixed column";
    EXPECT_EQ(b.model.Cell(1, 2).back, CLR_DEFAULT) << "fixed row: grid row 2";
    EXPECT_EQ(b.model.Cell(2, 2).back, kBand);
    EXPECT_EQ(b.binding.Drag().OnBeginDrag({0, 1}), ui::DROPEFFECT_NONE) << "a fixed column does not drag";
    EXPECT_EQ(b.binding.Drag().OnBeginDrag({0, 2}), ui::DROPEFFECT_MOVE);
}

TEST(TableGrid, QuoteColoursOfABidsTableFollowItsOfferColumn)
{
    // Starts without rows so that the Offer column, header index 5, is in place before the first
    // row is filled.
    Bound b(0, "BIDSSBER");
    CTHeader& h = b.t.table.rows.GetHeader();
    h.AddColumn("Offer", "Offer", 8, kKindText, true, -1)->SetPosition(4);
    // The running count keeps the keys distinct: offer "10" added third gets "K10" plus 2, "K102".
    // As '-' sorts before '1', the three rows without an offer come first.
    for (const char* offer : {"-", "-", "10", "-", "11"})
        b.t.Add(Cat(std::string("K") + offer, b.t.table.rows.GetCount()), "n", "1", "0").SetText(5, offer);
    b.t.table.rows.RebuildSortIndex({});  // key order: K-0, K-1, K-3, K102, K114
    b.model.Refresh();
    const ui::GridColors colors{.quoteColoring = true,
                                .quoteBuy = Rgb(1, 0, 0),
                                .quoteSell = Rgb(2, 0, 0),
                                .quoteBuyDark = Rgb(3, 0, 0),
                                .quoteSellDark = Rgb(4, 0, 0)};
    b.model.SetColors(colors);
    ASSERT_EQ(b.Text(4, 4), "11");
    EXPECT_EQ(b.model.Cell(0, 0).back, CLR_DEFAULT) << "grid row 1";
    // An offer of "-" gives the buy colour and a number gives the sell colour. The shade goes with
    // the grid row: rows 2 and 3 take the plain one, rows 4 and 5 the dark one.
    EXPECT_EQ(b.model.Cell(1, 0).back, colors.quoteBuy);
    EXPECT_EQ(b.model.Cell(2, 0).back, colors.quoteBuy);
    EXPECT_EQ(b.model.Cell(3, 0).back, colors.quoteSellDark);
    EXPECT_EQ(b.model.Cell(4, 0).back, colors.quoteSellDark);

    Bound plain(3, "SECURITIES");
    plain.model.SetColors(colors);
    EXPECT_EQ(plain.model.Cell(1, 0).back, kBand) << "not a bids table";
}

// An order book with both sides at one price, as a crossed book or an
// auction has: the offer "- 285.53 60" and the bid "1 285.53 -" are two rows,
// and the focus put on one stays on it wherever the book moves it.
TEST(TableGrid, ABooksTwoRowsAtOnePriceAreTwoRows)
{
    RowsTable book;
    book.SetTableName("BIDSTQBRKSTR        ");
    CTRowSetView view(&book.rows);
    CTHeader& h = book.rows.GetHeader();
    h.AddColumn("Bid", "Bid", 10, kKindText, true, -1)->SetPosition(0);
    h.AddColumn("Price", "Price", 16, kKindText, true, -1)->SetPosition(1);
    h.AddColumn("Offer", "Offer", 10, kKindText, true, -1)->SetPosition(2);
    // With no sort columns the rows stand in key order, so K1 to K4 are model rows 0 to 3.
    book.rows.RebuildSortIndex({});
    const auto add = [&](const std::string& key, const char* bid, const char* price, const char* offer) {
        auto row = std::make_unique<CTRow>(&book.rows);
        row->SetText(0, bid);
        row->SetText(1, price);
        row->SetText(2, offer);
        book.rows.AddRow(key, std::move(row));
    };
    add("K1", "-", "285.54", "20");
    add("K2", "-", "285.53", "60");
    add("K3", "1", "285.53", "-");
    add("K4", "40", "285.50", "-");
    ui::GridView grid;
    TableGridBinding binding(book, view, grid);
    ui::GridModel& model = binding.Model();
    TableGridSource& source = binding.Source();
    ASSERT_EQ(model.rowCount(), 4);
    std::string offer, bid;
    {
        ui::RowsLock lock(source);
        // Rows 1 and 2 are K2 and K3, both at 285.53. A key built from the price alone would be
        // the same for both, and RowOfKey could not tell them apart.
        offer = source.RowKey(1);
        bid = source.RowKey(2);
        EXPECT_NE(offer, bid) << "each row names itself alone";
        EXPECT_EQ(source.RowOfKey(offer), 1);
        EXPECT_EQ(source.RowOfKey(bid), 2);
    }

    ASSERT_TRUE(grid.SetCurrentKey(bid, 1));
    // The book is rebuilt with a level above both: the focus stays on the bid.
    {
        std::lock_guard lock(book.GetRowsLock());
        // K0 sorts before K1 and pushes each row down by one: the bid goes from row 2 to 3, and
        // the offer takes row 2, where the focus was.
        add("K0", "-", "285.55", "5");
    }
    model.Refresh();
    EXPECT_EQ(grid.currentIndex().row(), 3) << "on the bid row, not on the offer at its price";
    EXPECT_EQ(grid.CurrentKey(), bid);
}

TEST(TableGrid, DraggingAHeaderReordersTheTablesColumns)
{
    Bound b;
    int layoutSaved = 0;
    b.binding.Source().SetLayoutChanged([&] { ++layoutSaved; });
    std::atomic<int> notices{0};
    ui::MessageSink other;
    // A notice with another wparam adds 100, so a total of 1 means exactly one notice, and that
    // one with wparam 0.
    other.On(b.t.table.GetMessage(), [&](platform::Message& m) { notices += m.wparam == 0 ? 1 : 100; });
    b.t.table.Subscribe(other.Target());
    b.grid.resize(800, 300);
    b.grid.show();
    QHeaderView* header = b.grid.horizontalHeader();
    // Widths 50, 51, 52 and 53 differ so that each can be traced to its column after the move:
    // LAST had 50 and NAME 52.
    for (int c = 0; c < 4; ++c)
        header->resizeSection(c, 50 + c);

    // The third column (NAME) dropped onto the first: positions 3, 1, 2.
    header->moveSection(2, 0);
    EXPECT_EQ(b.t.Order(), (std::vector<std::string>{"NAME", "LAST", "SECCODE", "CHANGE"}));
    EXPECT_EQ(b.t.Column("HIDDEN").GetPosition(), 7) << "hidden columns keep theirs";
    EXPECT_EQ(b.t.Column("LAST").GetPixelWidth(), 50) << "widths are kept with the columns";
    EXPECT_EQ(b.t.Column("NAME").GetPixelWidth(), 52);
    EXPECT_TRUE(b.t.table.rows.GetHeader().IsChanged());
    EXPECT_EQ(layoutSaved, 1);
    // Model column 0 is now NAME itself: the drag ends up in the table's column positions, not
    // just in the header view's own visual order.
    EXPECT_EQ(b.HeaderText(0), "Название");
    EXPECT_EQ(b.Text(0, 0), "Газпром7");
    EXPECT_EQ(header->sectionSize(0), 52);
    EXPECT_TRUE(ui::test::WaitFor([&] { return notices == 1; })) << "the table's windows are told";

    // Dropping a header on itself changes nothing.
    header->moveSection(1, 1);
    // Moving a section onto itself makes Qt report no move, so the drag handler is also asked
    // directly. It lets the drag begin but refuses the drop.
    auto& drag = b.binding.Drag();
    EXPECT_EQ(drag.OnBeginDrag({0, 1}), ui::DROPEFFECT_MOVE);
    EXPECT_FALSE(drag.OnDrop(ui::DROPEFFECT_MOVE, {0, 1}));
    EXPECT_EQ(b.t.Order(), (std::vector<std::string>{"NAME", "LAST", "SECCODE", "CHANGE"}));
    EXPECT_EQ(layoutSaved, 1);
    EXPECT_TRUE(RowsLockFree(b.t.table));
}

TEST(TableGrid, ANoticePostedByAMergingThreadRefreshesTheGridOnTheUiThread)
{
    Bound b(3);
    const auto ui = std::this_thread::get_id();
    std::thread::id refreshedOn;
    // Connected without a context object, the lambda runs on whichever thread emits the signal, so
    // it records the thread that changed the model.
    QObject::connect(&b.model, &QAbstractItemModel::rowsInserted, [&] { refreshedOn = std::this_thread::get_id(); });
    std::thread merger([&] {
        {
            std::lock_guard lock(b.t.table.GetRowsLock());
            for (int i = 3; i < 253; ++i)
                b.t.Add(Cat("S", i), "n", std::to_string(1000 * (i + 1)), "1");
        }
        b.t.table.NotifyViews(CTableProcess::kRowsChanged);
    });
    merger.join();
    // The merging thread has finished and posted its notice, but no event loop has run here since,
    // so the model still has its old size.
    EXPECT_EQ(b.model.rowCount(), 3) << "nothing changes before the notice is handled";
    ASSERT_TRUE(ui::test::WaitFor([&] { return b.model.rowCount() == 253; }));
    EXPECT_EQ(refreshedOn, ui);
    EXPECT_EQ(b.Text(0, 1), "S252");

    // The filtered-view and periodic notices repaint the same way.
    for (std::uintptr_t reason : {CTableProcess::kFilteredViewChanged, CTableProcess::kPeriodic}) {
        std::thread([&] {
            std::lock_guard lock(b.t.table.GetRowsLock());
            b.t.table.rows.DeleteRow(0);
        }).join();
        // The model has not yet seen the deletion, so its count less one is the size to wait for:
        // 252 in the first pass, 251 in the second.
        const int expected = b.model.rowCount() - 1;
        std::thread([&] { b.t.table.NotifyViews(reason); }).join();
        EXPECT_TRUE(ui::test::WaitFor([&] { return b.model.rowCount() == expected; })) << reason;
    }
}

TEST(TableGrid, TheRowsLockIsHeldOnlyInsideOneRead)
{
    Bound b(200);
    b.grid.resize(800, 600);
    b.grid.show();
    QCoreApplication::processEvents();
    // A merging thread finds the lock free while the grid is idle.
    bool merged = false;
    std::thread([&] {
        std::unique_lock lock(b.t.table.GetRowsLock(), std::try_to_lock);
        if (lock.owns_lock()) {
            // The price 999999 is above the highest seeded one, 200000, so this row must come
            // first after the refresh.
            b.t.Add("NEW", "n", "999999", "1");
            merged = true;
        }
    }).join();
    ASSERT_TRUE(merged);

    b.model.Refresh();
    EXPECT_TRUE(RowsLockFree(b.t.table)) << "after a refresh";
    // repaint() paints before it returns, where update() would only queue a paint and the lock
    // check would prove nothing.
    b.grid.viewport()->repaint();
    EXPECT_TRUE(RowsLockFree(b.t.table)) << "after a paint";
    EXPECT_EQ(b.Text(0, 1), "NEW");
    EXPECT_TRUE(RowsLockFree(b.t.table)) << "after a read";
    EXPECT_EQ(b.HeaderText(0), "Цена (-)");
    EXPECT_TRUE(RowsLockFree(b.t.table)) << "after a header read";
}

TEST(TableGrid, AHeaderRebuiltBeforeTheNoticeShowsNothingStale)
{
    Bound b(4);
    {
        // A merge that rebuilds the header, as a revived table does.
        std::lock_guard lock(b.t.table.GetRowsLock());
        b.t.table.rows.Clear();
        CTHeader& h = b.t.table.rows.GetHeader();
        h.Clear();
        h.AddColumn("ONLY", "Only", 4, kKindText, true, -1)->SetPosition(0);
        b.t.table.rows.RebuildSortIndex({});
        b.t.table.rows.AddRow("x");
        b.t.table.rows.GetRow(0)->SetText(0, "x");
    }
    // The model keeps its old size until Refresh. Column 0 exists in the new header too, yet its
    // cell reads as empty rather than showing new text under the old heading.
    EXPECT_FALSE(b.model.data(b.model.index(0, 0)).isValid());
    EXPECT_FALSE(b.model.data(b.model.index(0, 3)).isValid());
    b.model.Refresh();
    EXPECT_EQ(b.model.columnCount(), 1);
    EXPECT_EQ(b.HeaderText(0), "Only");
    EXPECT_EQ(b.model.rowCount(), 1);
    EXPECT_EQ(b.Text(0, 0), "x");
}

TEST(TableGrid, AGoneBindingIsUnsubscribedAndLeavesTheGridEmpty)
{
    Table t;
    ui::GridView grid;
    std::shared_ptr<platform::MessageTarget> target;
    {
        TableGridBinding binding(t.table, t.view, grid);
        // The shared pointer keeps the target alive past the binding, so the Post below can show
        // that a late notice is turned down.
        target = binding.Target();
        EXPECT_EQ(t.table.GetSubscriberCount(), 1);
        EXPECT_EQ(grid.GetGridModel(), &binding.Model());
    }
    EXPECT_EQ(t.table.GetSubscriberCount(), 0);
    EXPECT_EQ(grid.GetGridModel(), nullptr);
    EXPECT_FALSE(target->Post({CTableProcess::kDefaultMessage, 0, 0, nullptr}));

    // The grid may also go first.
    auto gone = std::make_unique<ui::GridView>();
    TableGridBinding binding(t.table, t.view, *gone);
    ui::GridColors colors;
    // A selection colour unlike the others would show up in the cell if the model still took a
    // selection from the deleted grid.
    colors.selection = kBlue;
    binding.Model().SetColors(colors);
    gone.reset();
    t.table.NotifyViews(CTableProcess::kRowsChanged);
    QCoreApplication::processEvents();
    EXPECT_EQ(binding.Model().rowCount(), 8);
    EXPECT_EQ(binding.Model().Cell(0, 1).back, CLR_DEFAULT) << "no selection without a grid";
}

}  // namespace
}  // namespace kestra::tablewindows

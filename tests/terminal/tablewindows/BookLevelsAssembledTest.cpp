// The rows of an order book the trader acts on, in the terminal as main puts
// it together against the trading-server double: a row is its price and its
// side, so a crossed book (an auction's, both sides at one price) has two
// rows where the trader sees two; a focus that left with its level does not
// come back on another row when the book takes the keyboard again; a drag
// carries the own orders of the level pressed whatever the book put under the
// pointer meanwhile; the fixed first row shows its own row wherever the focus
// is, and a right click on it acts on what it shows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <algorithm>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/OwnOrders.h"
#include "terminal/tablewindows/RowCells.h"
#include "terminal/tablewindows/RowOrders.h"
#include "tests/terminal/orders/DemoOrders.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows::booklevels {
namespace {

const std::string kBook = "BIDSTQBRVLZV        ";

struct BookLevels : AssembledTerminal {
    void SetUp() override
    {
        AssembledTerminal::SetUp();
        if (HasFatalFailure()) return;
        // A withdrawal goes out as soon as it is asked for.
        Main().submitFlag = false;
        Open("SHORDERS", 0);
        Open(kBook, 10);
        QApplication::setActiveWindow(Frame());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        Activate(kBook);
        last = group->WithMarket([](testing::Market& m) { return m.LastPrice("TQBR", "VLZV"); });
    }

    shell::CMainFrame* Frame() { return app->GetMainFrame(); }
    // With the button held down since a press at `at`, the pointer moves
    // three drag distances down and lets go: a drag that ends outside the
    // grid.
    static void DragOnAndLetGo(ui::GridView* grid, QPoint at)
    {
        const QPoint to = at + QPoint(0, 3 * QApplication::startDragDistance());
        QMouseEvent move(QEvent::MouseMove, to, grid->viewport()->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(grid->viewport(), &move);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, to);
    }
    SMainSettings& Main() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config().Main(); }
    ui::GridView* Grid(const std::string& table) { return Doc(table)->GetView()->GetGrid(); }
    orders::COrderData* Order() { return orders->Window().CurrentOrder(); }

    void Open(const std::string& table, int rows)
    {
        app->ShowTableWindow(table);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Model(table) && Model(table)->rowCount() >= rows; }, kWaitMs))
            << table;
    }
    // The table's window active.
    void Activate(const std::string& table)
    {
        app->ActivateDocument(Doc(table));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frame()->ActiveChild() == Doc(table)->GetFrame(); }, kWaitMs));
    }
    // A cell of the row on a line of the table now: its display text without
    // blanks, or its raw text (as the double sends it).
    std::string Cell(int line, std::string_view column, bool raw = false)
    {
        CTableData& t = *Doc(kBook)->GetTable();
        std::lock_guard lock(t.GetRowsLock());
        const int index = t.GetView().GetRowIndex(line);
        const CTRow* row = index >= 0 && index < t.GetRowSet()->GetCount() ? t.GetRowSet()->GetRow(index) : nullptr;
        if (!row || row->GetHeader().FindColumn(column) < 0) return "<none>";
        if (raw) return Trim(*row->GetTextByName(column));
        std::string text = row->GetDisplayTextByName(column);
        std::erase(text, ' ');
        return text;
    }
    // The line of the book whose price and "Bid" are these; -1 when none is.
    int LineOf(const std::string& price, bool bid)
    {
        for (int line = 0; line < 20; ++line)
            if (Cell(line, "Price") == price && (Cell(line, "Bid") != "-") == bid) return line;
        return -1;
    }
    // A click on a cell of the line, as the mouse gives it: the keys go to
    // the book's grid, its focus on that line.
    void Click(int line)
    {
        AwaitGrid(kBook);
        ui::GridView* grid = Grid(kBook);
        grid->scrollTo(grid->model()->index(line, 1));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(line, 1)).center());
        ASSERT_EQ(grid->currentIndex().row(), line);
        ASSERT_EQ(QApplication::focusWidget(), grid);
    }
    int Highlighted() { return Grid(kBook)->currentIndex().row(); }
    void Press(Qt::Key key)
    {
        ASSERT_EQ(QApplication::focusWidget(), Grid(kBook)) << "the keys go to the book";
        QTest::keyClick(Grid(kBook), key);
    }
    // Waits for the window to take what the book holds: on every line the
    // grid shows the level the book has there (the book keeps its number of
    // lines, so their count tells nothing).
    void AwaitBook()
    {
        AwaitGrid(kBook);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                CTableData& t = *Doc(kBook)->GetTable();
                ui::GridModel* model = Model(kBook);
                std::vector<std::string> levels;
                {
                    std::lock_guard lock(t.GetRowsLock());
                    for (int line = 0; line < t.GetView().GetCount(); ++line)
                        levels.push_back(BookLevelKeyOf(*t.GetRowSet()->GetRow(t.GetView().GetRowIndex(line))));
                }
                if (model->rowCount() != static_cast<int>(levels.size())) return false;
                for (int line = 0; line < model->rowCount(); ++line)
                    if (model->ShownKey(line) != levels[static_cast<std::size_t>(line)]) return false;
                return true;
            },
            kWaitMs))
            << "the book's window shows its levels";
    }
    // Moves VLZV to a last price (units of its last decimal) and waits for
    // the window to show the book of it.
    void MoveVlzv(std::int64_t price)
    {
        ASSERT_TRUE(group->WithMarket([price](testing::Market& m) { return m.SetLastPrice("TQBR", "VLZV", price); }));
        const std::int64_t bid = price - 5;
        const std::string bestBid =
            FormatStr("%lld.%lld", static_cast<long long>(bid / 10), static_cast<long long>(bid % 10));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(4, "Price") == bestBid; }, kWaitMs));
        AwaitBook();
    }
    // The book as an auction shows it, from the double.
    void SetBook(const std::vector<testing::RowValues>& rows)
    {
        ASSERT_TRUE(group->WithMarket([&](testing::Market& m) { return m.SetBookRows("TQBR", "VLZV", rows); }));
    }
    // The demo client's limit buy of one lot of VLZV at the price (display
    // text); its number once the orders table shows it active.
    std::string BuyVlzv(const std::string& price)
    {
        EXPECT_EQ(orders::test::SendDemoVlzvBuy(orders->Services(), orders->Sender(), price, "1"),
                  orders::SendResult::Sent);
        std::string number;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !(number = OrderAt(price)).empty(); }, kWaitMs)) << price;
        AwaitGrid("SHORDERS");
        return number;
    }
    std::string OrderAt(const std::string& price)
    {
        CTableData& t = *Doc("SHORDERS")->GetTable();
        std::lock_guard lock(t.GetRowsLock());
        for (int r = 0; r < t.GetView().GetCount(); ++r) {
            const CTRow* row = t.GetRowSet()->GetRow(t.GetView().GetRowIndex(r));
            std::string shown = row->GetDisplayTextByName("ETC_PRICE");
            std::erase(shown, ' ');
            if (Trim(*row->GetTextByName("ETC_SECCODE")) == "VLZV" && shown == price &&
                row->GetDisplayTextByName("ETC_STATUS") == W("Активная"))
                return Trim(*row->GetTextByName("ETC_ORDERNO"));
        }
        return {};
    }
    // The frozen part over the book's first rows.
    QTableView* FixedRows()
    {
        ui::GridView* grid = Grid(kBook);
        for (QTableView* part : grid->findChildren<QTableView*>(Qt::FindDirectChildrenOnly))
            if (part->isVisible() && part->width() > part->height()) return part;
        return nullptr;
    }

    std::int64_t last = 0;
    ui::testing::DialogScript script;
};

// ---- the focused level leaves the book

struct LevelLeaves : BookLevels, ::testing::WithParamInterface<KeyboardBack> {};

// The trader clicks a level; the price moves so far that it leaves the book.
// When the book's grid takes the keyboard again no row is focused, and F2
// opens no order built from a row the trader never chose (the fixed first
// row's sale of its whole bid).
TEST_P(LevelLeaves, TheBookTakesTheKeyboardBackWithNoLevelFocused)
{
    Click(3);
    if (HasFatalFailure()) return;
    MoveVlzv(last + 100);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Highlighted(), -1) << "the level left with its focus";
    TakeKeyboardBack(*Frame(), *Grid(kBook), GetParam(), kWaitMs);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Highlighted(), -1) << "no row is focused";
    EXPECT_EQ(Grid(kBook)->CurrentKey(), "");
    const std::string first = Cell(0, "Price");
    Press(Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Order() != nullptr; }, kWaitMs)) << "F2 opens a new order";
    EXPECT_NE(Order()->GetParamValue("Price"), first) << "not the fixed first row's";
    EXPECT_TRUE(boxes.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, LevelLeaves, ::testing::Values(KeyboardBack::BoxCloses, KeyboardBack::CtrlTab),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// ---- a crossed book: a bid and an offer at one price

struct CrossedCase {
    const char* name;
    Qt::Key key;
};

void PrintTo(const CrossedCase& c, std::ostream* out) { *out << c.name; }

struct CrossedBook : BookLevels, ::testing::WithParamInterface<CrossedCase> {
    // The trader's own buy of one lot at a price where the book, as an
    // auction shows it, has an offer of 60 lots and a bid of 1: the offer
    // "- P 60" comes first, the bid "1 P -" right after it.
    void CrossAtOwnBuy()
    {
        price = Cell(3, "Price");
        rawPrice = Cell(3, "Price", true);
        own = BuyVlzv(price);
        ASSERT_FALSE(own.empty());
        below = {Cell(0, "Price", true), Cell(1, "Price", true), Cell(2, "Price", true)};
        above = {Cell(4, "Price", true), Cell(5, "Price", true)};
        Publish(false);
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return LineOf(price, false) == 2 && LineOf(price, true) == 3 && Cell(3, "OWN_BIDS") == "1"; },
            kWaitMs));
        AwaitBook();
    }
    // With `lower` a bid comes in below every other level, so every row
    // moves one line down.
    void Publish(bool lower)
    {
        std::vector<testing::RowValues> rows{
            {{"Bid", "-"}, {"Price", above[1]}, {"Offer", "10"}}, {{"Bid", "-"}, {"Price", above[0]}, {"Offer", "20"}},
            {{"Bid", "-"}, {"Price", rawPrice}, {"Offer", "60"}}, {{"Bid", "1"}, {"Price", rawPrice}, {"Offer", "-"}},
            {{"Bid", "40"}, {"Price", below[2]}, {"Offer", "-"}}, {{"Bid", "30"}, {"Price", below[1]}, {"Offer", "-"}}};
        if (lower) rows.push_back({{"Bid", "50"}, {"Price", below[0]}, {"Offer", "-"}});
        SetBook(rows);
    }

    std::string price, rawPrice, own;
    std::vector<std::string> below, above;
};

// The trader clicks the bid at the crossed price; the book moves every row
// a line down. The highlight stays on the bid, the fixed first row shows its
// own row, and F2, F4 and F8 act on the bid and the own order in it.
TEST_P(CrossedBook, TheKeysActOnTheBidRowNotOnTheOfferAtItsPrice)
{
    CrossAtOwnBuy();
    if (HasFatalFailure()) return;
    Activate(kBook);
    Click(3);
    if (HasFatalFailure()) return;
    Publish(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return LineOf(price, true) == 4 && Cell(4, "OWN_BIDS") == "1"; }, kWaitMs));
    AwaitBook();
    if (HasFatalFailure()) return;
    EXPECT_EQ(Highlighted(), 4) << "the highlight stays on the bid, not on the offer at its price";
    QTableView* fixed = FixedRows();
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->rowAt(1), 0) << "the fixed first row shows the first row";

    Mark();
    boxes.Script(ui::IDYES);
    Press(GetParam().key);
    if (GetParam().key == Qt::Key_F8) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Received("WD_ORDER_BY_NUMBER").empty(); }, kWaitMs))
            << "the own buy in the bid is withdrawn";
        const auto withdrawals = Received("WD_ORDER_BY_NUMBER");
        ASSERT_EQ(withdrawals.size(), 1u);
        EXPECT_EQ(AtoI64(withdrawals[0].Trimmed("OrderNum")), AtoI64(own));
        return;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Order() != nullptr; }, kWaitMs)) << "an order window opens";
    if (GetParam().key == Qt::Key_F2) {
        // A bid is hit with a sale of its lots at its price.
        EXPECT_EQ(Order()->GetAction(), orders::kActionEnter);
        EXPECT_EQ(Order()->GetParamValue("BuySell"), "S");
        EXPECT_EQ(Order()->GetParamValue("Volume"), "1");
        EXPECT_EQ(Order()->GetParamValue("Price"), price);
    } else {
        // The own order in it is changed.
        EXPECT_EQ(Order()->GetAction(), orders::kActionChange);
        EXPECT_EQ(Trim(Order()->GetParamValue("OrderNum")), own);
    }
    EXPECT_TRUE(boxes.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Keys, CrossedBook,
                         ::testing::Values(CrossedCase{"NewOrderF2", Qt::Key_F2}, CrossedCase{"ChangeF4", Qt::Key_F4},
                                           CrossedCase{"WithdrawF8", Qt::Key_F8}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the drag takes the level pressed

// Own buys on two levels, a step apart; the trader presses the upper one's
// level, and before the pointer moves the price falls a step, so the lower
// order's level comes under the press point. The drag carries the pressed
// level's order: dragged out of the grid (where the drag ends here), that
// order is the one asked about and withdrawn.
TEST_F(BookLevels, ADragCarriesTheOwnOrdersOfTheLevelPressed)
{
    const std::string lower = Cell(2, "Price"), upper = Cell(3, "Price");
    const std::string lowerOrder = BuyVlzv(lower), upperOrder = BuyVlzv(upper);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Cell(2, "OWN_BIDS").empty() && !Cell(3, "OWN_BIDS").empty(); }, kWaitMs));
    AwaitGrid(kBook);
    Activate(kBook);
    ui::GridView* grid = Grid(kBook);
    grid->scrollTo(grid->model()->index(3, 1));
    const QPoint at = grid->visualRect(grid->model()->index(3, 1)).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    MoveVlzv(last - 5);
    if (HasFatalFailure()) return;
    ASSERT_EQ(Cell(3, "Price"), lower) << "the lower order's level is on the pressed line now";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Cell(3, "OWN_BIDS").empty() && !Cell(4, "OWN_BIDS").empty(); }, kWaitMs));
    AwaitGrid(kBook);
    ASSERT_EQ(grid->indexAt(at).row(), 3) << "and under the press point";

    Mark();
    boxes.Script(ui::IDYES);
    DragOnAndLetGo(grid, at);
    ASSERT_EQ(boxes.calls.size(), 1u) << "the orders dragged out are asked about";
    EXPECT_NE(boxes.calls[0].text.find(W("№") + upperOrder + W(", цена ")), std::string::npos)
        << cp1251::ToUtf8(boxes.calls[0].text);
    EXPECT_EQ(boxes.calls[0].text.find(W("№") + lowerOrder), std::string::npos);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Received("WD_ORDER_BY_NUMBER").empty(); }, kWaitMs));
    const auto withdrawals = Received("WD_ORDER_BY_NUMBER");
    ASSERT_EQ(withdrawals.size(), 1u);
    EXPECT_EQ(AtoI64(withdrawals[0].Trimmed("OrderNum")), AtoI64(upperOrder));
}

// ---- many own orders dragged out

// Thirty own buys at one level, dragged out of the book: the question names
// as many as a box shows and says how many more; "Да" withdraws all thirty.
TEST_F(BookLevels, DraggingManyOwnOrdersOutNamesWhatABoxShowsAndWithdrawsThemAll)
{
    constexpr int kOwn = 30;
    const std::string price = Cell(3, "Price");
    for (int i = 0; i < kOwn; ++i)
        ASSERT_EQ(orders::test::SendDemoVlzvBuy(orders->Services(), orders->Sender(), price, "1"),
                  orders::SendResult::Sent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(3, "OWN_BIDS") == std::to_string(kOwn); }, kWaitMs))
        << Cell(3, "OWN_BIDS");
    AwaitGrid(kBook);
    Activate(kBook);
    ui::GridView* grid = Grid(kBook);
    grid->scrollTo(grid->model()->index(3, 1));
    const QPoint at = grid->visualRect(grid->model()->index(3, 1)).center();
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    Mark();
    boxes.Script(ui::IDYES);
    DragOnAndLetGo(grid, at);
    ASSERT_EQ(boxes.calls.size(), 1u) << "the orders dragged out are asked about";
    const std::string& text = boxes.calls[0].text;
    const std::size_t named = ui::testing::kNamedRowsShown;
    EXPECT_TRUE(text.starts_with(W("Снять ") + std::to_string(kOwn) + W(" заявок с ценой "))) << cp1251::ToUtf8(text);
    EXPECT_TRUE(text.ends_with("\n" + W("и ещё ") + std::to_string(kOwn - named))) << cp1251::ToUtf8(text);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(named + 1)) << cp1251::ToUtf8(text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received("WD_ORDER_BY_NUMBER").size() >= kOwn; }, kWaitMs));
    EXPECT_EQ(Received("WD_ORDER_BY_NUMBER").size(), static_cast<std::size_t>(kOwn));
}

// ---- the fixed first row

// Whether the book's row on a line is painted in the own-order colour.
bool OwnColoured(CTableData& book, int line)
{
    std::lock_guard lock(book.GetRowsLock());
    const int index = book.GetView().GetRowIndex(line);
    const CTRow* row = index >= 0 && index < book.GetRowSet()->GetCount() ? book.GetRowSet()->GetRow(index) : nullptr;
    return row && row->GetBackColorRef() && *row->GetBackColorRef() == kOwnOrderColour;
}

// Own buys on the second and third bid levels from the bottom; the price
// then rises a step at a time, so that their levels come onto the book's
// fixed first row and then leave the book. The fixed first row shows no
// price: at every step it shows no own orders and is not painted in their
// colour, while every other row shows the own orders standing at its price,
// and none once they left.
TEST_F(BookLevels, TheFixedFirstRowNeverShowsOwnOrdersAsTheBookMoves)
{
    const std::string lower = Cell(1, "Price"), upper = Cell(2, "Price");
    BuyVlzv(lower);
    BuyVlzv(upper);
    CTableData& book = *Doc(kBook)->GetTable();
    for (int step = 0; step <= 3; ++step) {
        SCOPED_TRACE("the price risen by " + std::to_string(step) + " steps");
        if (step > 0) MoveVlzv(last + 5 * step);
        if (HasFatalFailure()) return;
        // The own orders on the other rows, once the window has shown the
        // book it holds.
        const auto expected = [&](int line) {
            const std::string price = Cell(line, "Price");
            return line > 0 && (price == lower || price == upper) ? std::string("1") : std::string();
        };
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (int line = 1; line < 10; ++line)
                    if (Cell(line, "OWN_BIDS") != expected(line)) return false;
                return true;
            },
            kWaitMs))
            << "the own orders on the book's rows";
        EXPECT_EQ(Cell(0, "OWN_BIDS"), "") << "the fixed first row, at " << Cell(0, "Price");
        EXPECT_FALSE(OwnColoured(book, 0)) << "the fixed first row, at " << Cell(0, "Price");
        for (int line = 1; line < 10; ++line)
            EXPECT_EQ(OwnColoured(book, line), !expected(line).empty()) << "line " << line;
    }
    EXPECT_TRUE(boxes.calls.empty());
}

// An own buy at the fixed first row's price, which the fixed row does not
// show, and one at the level the book then scrolls under the fixed row,
// which the grid shows there. A right click on the fixed row opens the menu
// of the row the trader sees there: it shows no own order, so "Изменить
// заявку" is offered greyed, and no change of the order under it opens.
TEST_F(BookLevels, ARightClickOnTheFixedRowActsOnTheRowItShows)
{
    ui::GridView* grid = Grid(kBook);
    QTableView* fixed = FixedRows();
    ASSERT_NE(fixed, nullptr);
    const QPoint at = fixed->visualRect(fixed->model()->index(0, 1)).center();
    // The book scrolls on, as it centres itself when its prices move.
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    const int under = grid->rowAt(fixed->geometry().center().y() - grid->viewport()->y());
    ASSERT_GT(under, 0) << "another row under it";
    ASSERT_NE(Cell(under, "Bid"), "-") << "a bid level under it, which a buy does not fill";
    BuyVlzv(Cell(0, "Price"));
    BuyVlzv(Cell(under, "Price"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Cell(under, "OWN_BIDS").empty(); }, kWaitMs));
    AwaitGrid(kBook);
    EXPECT_EQ(Cell(0, "OWN_BIDS"), "") << "the fixed row shows no price, and no own orders";
    ASSERT_EQ(fixed->rowAt(1), 0);
    // The trader clicks the fixed row, then right-clicks it.
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(grid->currentIndex().row(), 0);
    QTest::mousePress(fixed->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(fixed->viewport(), Qt::RightButton, {}, at);
    script.AnswerMenu(0);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, fixed->viewport()->mapToGlobal(at));
    QApplication::sendEvent(fixed->viewport(), &menu);
    ASSERT_EQ(script.Menus().size(), 1u) << "the window's menu came up";
    bool offered = false;
    for (const auto& entry : script.Menus()[0])
        if (entry.id == ID_EDIT_ORDER) {
            offered = true;
            EXPECT_FALSE(entry.enabled) << "the row shown holds no own order";
        }
    EXPECT_TRUE(offered);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    EXPECT_EQ(Order(), nullptr);
    EXPECT_TRUE(boxes.calls.empty());
}

}  // namespace
}  // namespace kestra::tablewindows::booklevels

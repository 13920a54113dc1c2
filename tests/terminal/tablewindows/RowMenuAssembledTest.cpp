// A command chosen from a table window's pop-up menu, in the assembled
// terminal against the trading-server double, while the table changes under
// the open menu: the book's prices move so that every level shifts, the
// clicked order is filled, the clicked level leaves the book, a notice comes.
// The double receives the order of the row that was right-clicked, or
// nothing, with the reason told, when that row left or its command is no
// longer allowed for it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/Cp1251.h"
#include "platform/ui/Form.h"
#include "platform/ui/Frames.h"
#include "platform/ui/MessageSink.h"
#include "platform/ui/WorkAtTop.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/MembersPositionsForms.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/shell/AlertNotices.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/ShellInterfaces.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/ShellOrderSend.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/ValueKinds.h"
#include "terminal/tablewindows/RowCharts.h"
#include "terminal/tablewindows/RowOrders.h"
#include "tests/terminal/orders/DemoOrders.h"
#include "tests/terminal/shell/PostedNotice.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

const std::string kVlzvBook = "BIDSTQBRVLZV        ";

struct RowMenuAssembled : AssembledTerminal {
    void SetUp() override
    {
        AssembledTerminal::SetUp();
        if (HasFatalFailure()) return;
        OpenWithRows("SHORDERS", 1);
        OpenWithRows(kVlzvBook, 10);
        // A known book: bids from one step below the last price down, offers above it.
        last = group->WithMarket([](testing::Market& m) { return m.LastPrice("TQBR", "VLZV"); });
        MoveVlzv(last);
    }

    CBrokerDoc* OpenWithRows(const std::string& table, int rows)
    {
        app->ShowTableWindow(table);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Model(table) && Model(table)->rowCount() >= rows; }, kWaitMs))
            << table;
        return Doc(table);
    }
    ui::GridView* Grid(const std::string& table) { return Doc(table)->GetView()->GetGrid(); }
    // The lines of the table's window as the table holds them now.
    int Lines(const std::string& table)
    {
        CTableData* t = Doc(table)->GetTable();
        std::lock_guard lock(t->GetRowsLock());
        return t->GetView().GetCount();
    }
    const CTRow* Row(const std::string& table, int row)
    {
        CTableData* t = Doc(table)->GetTable();
        const int index = t->GetView().GetRowIndex(row);
        return index >= 0 && index < t->GetRowSet()->GetCount() ? t->GetRowSet()->GetRow(index) : nullptr;
    }
    // The display text as the window shows it.
    std::string Shown(const std::string& table, int row, std::string_view column)
    {
        std::lock_guard lock(Doc(table)->GetTable()->GetRowsLock());
        const CTRow* r = Row(table, row);
        return r ? Trim(r->GetDisplayTextByName(column)) : "<none>";
    }
    std::string Cell(const std::string& table, int row, std::string_view column)
    {
        std::lock_guard lock(Doc(table)->GetTable()->GetRowsLock());
        const CTRow* r = Row(table, row);
        if (!r || r->GetHeader().FindColumn(column) < 0) return "<none>";
        std::string text = r->GetDisplayTextByName(column);
        std::erase(text, ' ');
        return text;
    }
    // The raw text (codes, not the names the window shows for them).
    std::string Raw(const std::string& table, int row, std::string_view column)
    {
        std::lock_guard lock(Doc(table)->GetTable()->GetRowsLock());
        const CTRow* r = Row(table, row);
        const std::string* text = r ? r->GetTextByName(column) : nullptr;
        return text ? Trim(*text) : "<none>";
    }
    // Moves VLZV to a last price (units of 0.1) and waits for the book to show it.
    void MoveVlzv(std::int64_t price)
    {
        ASSERT_TRUE(group->WithMarket([price](testing::Market& m) { return m.SetLastPrice("TQBR", "VLZV", price); }));
        const std::string bestBid =
            FormatStr("%lld.%lld", static_cast<long long>((price - 5) / 10), static_cast<long long>((price - 5) % 10));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(kVlzvBook, 4, "Price") == bestBid; }, kWaitMs))
            << Cell(kVlzvBook, 4, "Price") << " " << bestBid;
    }
    // The demo client's limit buy of one lot of VLZV at the price; its number.
    std::string BuyVlzv(const std::string& price)
    {
        EXPECT_EQ(orders::test::SendDemoVlzvBuy(orders->Services(), orders->Sender(), price, "1"),
                  orders::SendResult::Sent);
        std::string number;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !(number = OrderRowOf(price)).empty(); }, kWaitMs)) << price;
        AwaitGrid("SHORDERS");
        return number;
    }
    // The number of the active VLZV order at the price in the orders window.
    std::string OrderRowOf(const std::string& price)
    {
        for (int r = 0; r < Lines("SHORDERS"); ++r)
            if (Raw("SHORDERS", r, "ETC_SECCODE") == "VLZV" && Cell("SHORDERS", r, "ETC_PRICE") == price &&
                Cell("SHORDERS", r, "ETC_STATUS") == W("Активная"))
                return Cell("SHORDERS", r, "ETC_ORDERNO");
        return {};
    }
    // The grid row on which the orders window shows the order, as its last
    // refresh left it; -1 when it does not show it.
    int ShownRowOf(const std::string& number)
    {
        ui::GridView* grid = Grid("SHORDERS");
        ui::GridModel* model = grid->GetGridModel();
        int column = -1;
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->Header(c) == W("Номер")) column = c;
        for (int r = 0; column >= 0 && r < model->rowCount(); ++r) {
            std::string text = model->Cell(r, column).text;
            std::erase(text, ' ');
            if (text == number && !grid->isRowHidden(r)) return r;
        }
        return -1;
    }
    // The line of the orders table the order is on; -1 when it is not there.
    int LineOfOrder(const std::string& number)
    {
        for (int r = 0; r < Lines("SHORDERS"); ++r)
            if (Cell("SHORDERS", r, "ETC_ORDERNO") == number) return r;
        return -1;
    }
    // The grid row to click for the order, once the window shows the table
    // as it holds it.
    int GridRowOfOrder(const std::string& number)
    {
        AwaitGrid("SHORDERS");
        return LineOfOrder(number);
    }
    // The numbers of the active VLZV orders at the price in the orders window.
    std::vector<std::string> ActiveOrdersAt(const std::string& price)
    {
        std::vector<std::string> out;
        for (int r = 0; r < Lines("SHORDERS"); ++r)
            if (Raw("SHORDERS", r, "ETC_SECCODE") == "VLZV" && Cell("SHORDERS", r, "ETC_PRICE") == price &&
                Cell("SHORDERS", r, "ETC_STATUS") == W("Активная"))
                out.push_back(Cell("SHORDERS", r, "ETC_ORDERNO"));
        return out;
    }
    std::string StatusOf(const std::string& number) { return Shown("SHORDERS", LineOfOrder(number), "ETC_STATUS"); }
    // A right click on a cell of the row, as the mouse gives it: the press
    // moves the focus there, then the window's menu comes up; `command` is
    // chosen from it after `meanwhile` ran with the menu open.
    void RightClick(const std::string& table, int row, unsigned command, std::function<void()> meanwhile)
    {
        AwaitGrid(table);
        ui::GridView* grid = Grid(table);
        // Where the row shows: not under the book's fixed row, which shows its own.
        grid->scrollTo(grid->model()->index(row, 1));
        const QPoint at = grid->visualRect(grid->model()->index(row, 1)).center();
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
        ASSERT_EQ(grid->currentIndex().row(), row);
        script.AnswerMenu(command, std::move(meanwhile));
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &menu);
        ASSERT_EQ(script.Menus().size(), menuCount + 1) << "the window's menu came up";
        ++menuCount;
    }
    // A price as the transactions carry it: its digits without the point.
    static int Units(std::string price)
    {
        std::erase(price, '.');
        return AtoI(price);
    }
    // The alert engine's notice, as it posts it to the main window.
    void PostNotice() { test::PostAlertNotice(*app->GetMainFrame(), "SECURITIES[10:00:00] VLZV"); }
    // The notices viewers open.
    int Viewers()
    {
        int n = 0;
        for (QMdiSubWindow* w : app->GetMainFrame()->MdiArea()->subWindowList())
            if (w->windowTitle().contains(QString::fromUtf8("Непрочитанные оповещения"))) ++n;
        return n;
    }
    SMainSettings& Main() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config().Main(); }

    ui::testing::DialogScript script;
    std::size_t menuCount = 0;
    std::int64_t last = 0;
};

// ---- own orders in a book while its prices move

struct BookCase {
    unsigned command;
    bool confirmations;  // "SubmitFlag"
};

struct BookMenu : RowMenuAssembled, ::testing::WithParamInterface<BookCase> {};

// Two own orders a level apart; the trader right-clicks the upper one's
// level, and the price falls a step while the menu is open, so the lower
// order's level comes under the grid's focus row.
TEST_P(BookMenu, TheCommandActsOnTheOwnOrdersOfTheClickedLevelAfterEveryLevelShifted)
{
    Main().submitFlag = GetParam().confirmations;
    const std::string lower = Cell(kVlzvBook, 2, "Price"), upper = Cell(kVlzvBook, 3, "Price");
    const std::string lowerOrder = BuyVlzv(lower), upperOrder = BuyVlzv(upper);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !Cell(kVlzvBook, 2, "OWN_BIDS").empty() && !Cell(kVlzvBook, 3, "OWN_BIDS").empty(); }, kWaitMs));
    Mark();
    boxes.Script(ui::IDYES);
    RightClick(kVlzvBook, 3, GetParam().command, [&] {
        MoveVlzv(last - 5);
        ASSERT_EQ(Cell(kVlzvBook, 3, "Price"), lower) << "the lower order's level is under the focus now";
    });
    if (GetParam().command == ID_EDIT_ORDER) {
        // The order window holds the change of the clicked order; sent from it.
        orderforms::COrderFrame* frame = orders->Window().Window();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->Order(), nullptr);
        EXPECT_EQ(Trim(frame->Order()->GetParamValue("OrderNum")), upperOrder);
        if (GetParam().confirmations) script.Answer(orderforms::IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*frame->GetFormView()->GetForm(), orderforms::ids::kSend);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Received("CHANGE_ORDER").empty(); }, kWaitMs));
        const auto changes = Received("CHANGE_ORDER");
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(AtoI(changes[0].Trimmed("OrderNum")), AtoI(upperOrder));
    } else if (GetParam().command == ID_RAISE_ORDER) {
        // The clicked order goes to the price one row above its level as the
        // book is now: the lower order's price.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Received("CHANGE_ORDER").empty(); }, kWaitMs));
        const auto changes = Received("CHANGE_ORDER");
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(AtoI(changes[0].Trimmed("OrderNum")), AtoI(upperOrder));
        EXPECT_EQ(AtoI(changes[0].Trimmed("Price")), Units(lower));
        EXPECT_TRUE(boxes.calls.empty()) << "a move asks nothing";
        boxes.calls.clear();
    } else {
        // The question names the order it withdraws.
        ASSERT_EQ(boxes.calls.size(), 1u) << ::testing::PrintToString(script.Problems());
        EXPECT_NE(boxes.calls[0].text.find(W("№") + upperOrder + W(", цена ")), std::string::npos)
            << cp1251::ToUtf8(boxes.calls[0].text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return OrderRowOf(upper).empty(); }, kWaitMs));
        const auto withdrawals = Received("WD_ORDER_BY_NUMBER");
        ASSERT_EQ(withdrawals.size(), 1u);
        EXPECT_EQ(AtoI(withdrawals[0].Trimmed("OrderNum")), AtoI(upperOrder));
        EXPECT_EQ(OrderRowOf(lower), lowerOrder) << "the order now under the focus stays";
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Commands, BookMenu,
                         ::testing::Values(BookCase{ID_RAISE_ORDER, true}, BookCase{ID_RAISE_ORDER, false},
                                           BookCase{ID_WITHDRAW_SELECTED, true}, BookCase{ID_WITHDRAW_SELECTED, false},
                                           BookCase{ID_EDIT_ORDER, true}, BookCase{ID_EDIT_ORDER, false}));

// ---- the clicked row gone, or its command no longer allowed

TEST_F(RowMenuAssembled, AnOrderFilledWhileItsMenuIsOpenIsNeitherWithdrawnNorChanged)
{
    const std::string price = Cell(kVlzvBook, 3, "Price");
    const std::string number = BuyVlzv(price);
    for (unsigned command : {ID_WITHDRAW_SELECTED, ID_EDIT_ORDER}) {
        SCOPED_TRACE(command);
        MoveVlzv(last);  // the quotes a fill leaves behind would fill the next order at once
        const std::string mine = command == ID_EDIT_ORDER ? BuyVlzv(price) : number;
        const int row = GridRowOfOrder(mine);
        ASSERT_GE(row, 0);
        Mark();
        boxes.calls.clear();
        RightClick("SHORDERS", row, command, [&] {
            ASSERT_TRUE(group->WithMarket(
                [&](testing::Market& m) { return m.FillOrder("DEMO", static_cast<std::uint64_t>(AtoI(mine))); }));
            ASSERT_TRUE(QTest::qWaitFor([&] { return StatusOf(mine) == W("Исполнена"); }, kWaitMs));
        });
        // Nothing goes out, and the trader is told why.
        ASSERT_EQ(boxes.calls.size(), 1u);
        EXPECT_EQ(boxes.calls[0].text, W("Заявка №") + mine + W(" больше не активна. Команда не выполнена."));
        EXPECT_EQ(orders->Window().Window(), nullptr) << "no change opens";
        BuyVlzv(Cell(kVlzvBook, 0, "Price"));  // an order after: whatever went before has arrived
        EXPECT_TRUE(Received("WD_ORDER_BY_NUMBER").empty());
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// The window shows only active orders. "Построить график" is chosen from the
// menu of an order that was withdrawn from the trader's other workplace, and
// left the window, while the menu was open: no chart opens, and the trader
// is told why.
TEST_F(RowMenuAssembled, AChartForAnOrderThatLeftWhileItsMenuWasOpenIsToldAndNotBuilt)
{
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kOnlyActiveOrders));
    const std::string number = BuyVlzv(Cell(kVlzvBook, 3, "Price"));
    const int row = GridRowOfOrder(number);
    ASSERT_GE(row, 0);
    RightClick("SHORDERS", row, ID_BUILD_CHART, [&] {
        const std::string withdrawal =
            "oWD_ORDER_BY_NUMBER " + FormatStr("%012lld", static_cast<long long>(AtoI64(number)));
        ASSERT_EQ(group->WithMarket([&](testing::Market& m) { return m.PlaceOrder("DEMO", withdrawal); }), "OKK\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return ShownRowOf(number) < 0; }, kWaitMs)) << "the order left the window";
    });
    ASSERT_EQ(boxes.calls.size(), 1u) << ::testing::PrintToString(script.Problems());
    EXPECT_EQ(boxes.calls[0].text, W("Заявки №") + number + W(" больше нет в таблице. Команда не выполнена."));
    EXPECT_EQ(app->FindChartDocument("TQBRVLZV        "), nullptr) << "no chart opens";
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(RowMenuAssembled, AnOwnOrderFilledOrALevelGoneWhileTheBooksMenuIsOpenIsToldAndNothingIsSent)
{
    const std::string price = Cell(kVlzvBook, 3, "Price"), shownPrice = Shown(kVlzvBook, 3, "Price");
    const std::string number = BuyVlzv(price);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Cell(kVlzvBook, 3, "OWN_BIDS").empty(); }, kWaitMs));
    Mark();
    // Filled: the level stays, its own order does not.
    RightClick(kVlzvBook, 3, ID_WITHDRAW_SELECTED, [&] {
        ASSERT_TRUE(group->WithMarket(
            [&](testing::Market& m) { return m.FillOrder("DEMO", static_cast<std::uint64_t>(AtoI(number))); }));
        MoveVlzv(last);
        ASSERT_TRUE(QTest::qWaitFor([&] { return OrderRowOf(price).empty(); }, kWaitMs));
    });
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Своей активной заявки №") + number + W(" по цене ") + shownPrice +
                                       W(" больше нет. Команда не выполнена."));

    // Gone: the price rises so far that the clicked level leaves the book.
    const std::string other = Cell(kVlzvBook, 1, "Price"), shownOther = Shown(kVlzvBook, 1, "Price");
    BuyVlzv(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Cell(kVlzvBook, 1, "OWN_BIDS").empty(); }, kWaitMs));
    boxes.calls.clear();
    RightClick(kVlzvBook, 1, ID_WITHDRAW_SELECTED, [&] { MoveVlzv(last + 100); });
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Цены ") + shownOther + W(" больше нет в стакане. Команда не выполнена."));
    BuyVlzv(Cell(kVlzvBook, 0, "Price"));  // an order after: whatever went before has arrived
    EXPECT_TRUE(Received("WD_ORDER_BY_NUMBER").empty());
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// Three own orders at the clicked level; while the menu is open the first is
// filled and the second withdrawn from the trader's other workplace. The
// command acts on the third alone and names the two that left: before the
// withdrawal's question, or, for a change and a move, which ask nothing, in
// a message.
struct BookMenuSomeLeft : RowMenuAssembled, ::testing::WithParamInterface<unsigned> {};

TEST_P(BookMenuSomeLeft, TheCommandActsOnTheOwnOrdersStillAtTheLevelAndNamesThoseThatLeft)
{
    const unsigned command = GetParam();
    const std::string price = Cell(kVlzvBook, 3, "Price"), shownPrice = Shown(kVlzvBook, 3, "Price");
    const std::string above = Cell(kVlzvBook, 2, "Price");
    for (int i = 0; i < 3; ++i)
        BuyVlzv(price);
    std::vector<std::string> mine;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (mine = ActiveOrdersAt(price)).size() == 3; }, kWaitMs));
    std::sort(mine.begin(), mine.end(), [](auto& a, auto& b) { return AtoI64(a) < AtoI64(b); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Cell(kVlzvBook, 3, "OWN_BIDS").empty(); }, kWaitMs));
    boxes.Script(ui::IDYES);
    RightClick(kVlzvBook, 3, command, [&] {
        ASSERT_TRUE(group->WithMarket(
            [&](testing::Market& m) { return m.FillOrder("DEMO", static_cast<std::uint64_t>(AtoI64(mine[0]))); }));
        const std::string withdrawal =
            "oWD_ORDER_BY_NUMBER " + FormatStr("%012lld", static_cast<long long>(AtoI64(mine[1])));
        ASSERT_EQ(group->WithMarket([&](testing::Market& m) { return m.PlaceOrder("DEMO", withdrawal); }), "OKK\n");
        MoveVlzv(last);  // the quotes a fill leaves behind would fill the next order at once
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return ActiveOrdersAt(price) == std::vector<std::string>{mine[2]}; }, kWaitMs));
        ASSERT_EQ(StatusOf(mine[0]), W("Исполнена"));
        ASSERT_EQ(Cell(kVlzvBook, 3, "Price"), price);
        Mark();  // what the double gets from here on comes from this window
    });
    // The two that left, named with their level's price.
    ASSERT_FALSE(boxes.calls.empty()) << ::testing::PrintToString(script.Problems());
    const std::string& text = boxes.calls[0].text;
    const std::string left = text.substr(0, text.find('\n'));
    EXPECT_TRUE(left.starts_with(W("Своих активных заявок №"))) << cp1251::ToUtf8(text);
    EXPECT_TRUE(left.ends_with(W(" по цене ") + shownPrice + W(" больше нет."))) << cp1251::ToUtf8(text);
    std::vector<std::string> named = NamedOrderNumbers(left);
    std::sort(named.begin(), named.end(), [](auto& a, auto& b) { return AtoI64(a) < AtoI64(b); });
    EXPECT_EQ(named, (std::vector<std::string>{mine[0], mine[1]})) << cp1251::ToUtf8(text);
    ASSERT_EQ(boxes.calls.size(), 1u);
    if (command == ID_WITHDRAW_SELECTED) {
        // The question, after them, asks about the one still there.
        const std::string question = text.substr(std::min(text.size(), left.size() + 1));
        EXPECT_TRUE(question.starts_with(W("Снять 1 выбранных заявок?"))) << cp1251::ToUtf8(text);
        EXPECT_EQ(NamedOrderNumbers(question), std::vector<std::string>{mine[2]}) << cp1251::ToUtf8(text);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveOrdersAt(price).empty(); }, kWaitMs));
    } else if (command == ID_EDIT_ORDER) {
        EXPECT_EQ(boxes.calls[0].text, left) << "a message, no question";
        orders::COrderData* order = orders->Window().CurrentOrder();
        ASSERT_NE(order, nullptr);
        EXPECT_EQ(order->GetAction(), orders::kActionChange);
        EXPECT_EQ(Trim(order->GetParamValue("OrderNum")), mine[2]);
    } else {
        EXPECT_EQ(boxes.calls[0].text, left) << "a message, no question";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Received("CHANGE_ORDER").empty(); }, kWaitMs));
    }
    BuyVlzv(Cell(kVlzvBook, 0, "Price"));  // an order after: whatever went before has arrived
    // Exactly the one still there, and nothing else.
    std::vector<std::int64_t> withdrawn, changed;
    for (const testing::Transaction& t : Received("WD_ORDER_BY_NUMBER"))
        withdrawn.push_back(AtoI64(t.Trimmed("OrderNum")));
    for (const testing::Transaction& t : Received("CHANGE_ORDER")) {
        changed.push_back(AtoI64(t.Trimmed("OrderNum")));
        EXPECT_EQ(AtoI(t.Trimmed("Price")), Units(above)) << "the price of the level above";
    }
    const std::vector<std::int64_t> third{AtoI64(mine[2])}, none;
    EXPECT_EQ(withdrawn, command == ID_WITHDRAW_SELECTED ? third : none);
    EXPECT_EQ(changed, command == ID_RAISE_ORDER ? third : none);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Commands, BookMenuSomeLeft,
                         ::testing::Values(ID_WITHDRAW_SELECTED, ID_EDIT_ORDER, ID_RAISE_ORDER));

// ---- selected orders that leave while the menu is open

struct SelectedOrdersMenu : RowMenuAssembled, ::testing::WithParamInterface<bool> {
    // A left click on the order's row, with the keys held.
    void Click(const std::string& number, Qt::KeyboardModifiers keys)
    {
        AwaitGrid("SHORDERS");
        ui::GridView* grid = Grid("SHORDERS");
        const int row = ShownRowOf(number);
        ASSERT_GE(row, 0) << number;
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys,
                          grid->visualRect(grid->model()->index(row, 1)).center());
    }
};

// The window shows only active orders. The trader selects three of his
// orders and right-clicks the middle one; while the menu is open his other
// workplace withdraws the last of them, which leaves the window, and places
// another order. "Снять выделенные заявки" says which order left and
// withdraws the two that are still there, and nothing else, whether or not
// orders are confirmed.
TEST_P(SelectedOrdersMenu, WithdrawingTheSelectionNamesTheOrderThatLeftAndWithdrawsTheRest)
{
    Main().submitFlag = GetParam();
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kOnlyActiveOrders));
    std::vector<std::string> prices, numbers;
    for (int row : {0, 1, 2, 3, 4})  // bids
        prices.push_back(Cell(kVlzvBook, row, "Price"));
    for (int i = 0; i < 3; ++i)
        numbers.push_back(BuyVlzv(prices[static_cast<std::size_t>(i)]));
    const auto shown = [&](const std::string& number) { return ShownRowOf(number) >= 0; };
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(numbers[0]) && shown(numbers[1]) && shown(numbers[2]); }, kWaitMs));
    Click(numbers[0], Qt::NoModifier);
    Click(numbers[1], Qt::ControlModifier);
    Click(numbers[2], Qt::ControlModifier);
    ui::GridView* grid = Grid("SHORDERS");
    ASSERT_EQ(grid->selectionModel()->selectedIndexes().size(), 3);
    boxes.Script(ui::IDYES);
    std::string arrived;
    RightClick("SHORDERS", ShownRowOf(numbers[1]), ID_WITHDRAW_SELECTED, [&] {
        const std::string withdrawal =
            "oWD_ORDER_BY_NUMBER " + FormatStr("%012lld", static_cast<long long>(AtoI64(numbers[2])));
        ASSERT_EQ(group->WithMarket([&](testing::Market& m) { return m.PlaceOrder("DEMO", withdrawal); }), "OKK\n");
        arrived = BuyVlzv(prices[3]);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(numbers[2]) && shown(arrived); }, kWaitMs))
            << "the withdrawn order left the window, the new one came";
        Mark();  // what the double gets from here on comes from this window
    });
    ASSERT_EQ(boxes.calls.size(), 1u) << ::testing::PrintToString(script.Problems());
    const std::string& question = boxes.calls[0].text;
    EXPECT_NE(question.find(W("Заявки №") + numbers[2] + W(" больше нет в таблице.")), std::string::npos)
        << cp1251::ToUtf8(question);
    EXPECT_NE(question.find(W("Снять 2 выбранных заявок?")), std::string::npos) << cp1251::ToUtf8(question);
    // Named: the one that left, and the two that go.
    std::vector<std::string> named = NamedOrderNumbers(question), expected{numbers[0], numbers[1], numbers[2]};
    std::sort(named.begin(), named.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(named, expected) << cp1251::ToUtf8(question);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shown(numbers[0]) && !shown(numbers[1]); }, kWaitMs));
    const std::string after = BuyVlzv(prices[4]);  // an order after: whatever went before has arrived
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown(after); }, kWaitMs));
    std::vector<std::int64_t> withdrawn;
    for (const testing::Transaction& t : Received("WD_ORDER_BY_NUMBER"))
        withdrawn.push_back(AtoI64(t.Trimmed("OrderNum")));
    std::sort(withdrawn.begin(), withdrawn.end());
    EXPECT_EQ(withdrawn, (std::vector<std::int64_t>{AtoI64(numbers[0]), AtoI64(numbers[1])}));
    EXPECT_TRUE(shown(arrived)) << "the order that came meanwhile stays";
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Confirmations, SelectedOrdersMenu, ::testing::Bool());

// ---- a notice while the menu is open: its viewer waits until the command is
// done, then comes up behind the book

TEST_F(RowMenuAssembled, ANoticeThatOpensTheViewerWhileTheMenuIsOpenLeavesTheCommandToTheBook)
{
    Main().showWindowOnAlert = true;
    const std::string price = Cell(kVlzvBook, 3, "Price");
    const std::string number = BuyVlzv(price);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Cell(kVlzvBook, 3, "OWN_BIDS").empty(); }, kWaitMs));
    app->ActivateDocument(Doc(kVlzvBook));
    ui::ChildFrame* book = Doc(kVlzvBook)->GetFrame();
    QMdiArea* area = book->mdiArea();
    auto& unread = app->GetMainFrame()->Panels().Alerts();
    Mark();
    boxes.Script(ui::IDYES);
    RightClick(kVlzvBook, 3, ID_WITHDRAW_SELECTED, [&] {
        PostNotice();
        ASSERT_TRUE(QTest::qWaitFor([&] { return unread.Unread().size() == 1; }, kWaitMs));
        EXPECT_EQ(Viewers(), 0) << "the viewer waits while the menu is open";
        EXPECT_EQ(area->currentSubWindow(), book);
    });
    ASSERT_EQ(boxes.calls.size(), 1u) << "the book asks its question";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewers() == 1; }, kWaitMs)) << "the viewer came once the menu was done";
    EXPECT_EQ(area->currentSubWindow(), book) << "the viewer comes up behind the book";
    ASSERT_TRUE(QTest::qWaitFor([&] { return OrderRowOf(price).empty(); }, kWaitMs));
    const auto withdrawals = Received("WD_ORDER_BY_NUMBER");
    ASSERT_EQ(withdrawals.size(), 1u);
    EXPECT_EQ(AtoI(withdrawals[0].Trimmed("OrderNum")), AtoI(number));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// With "ShowTableWindow" on, the viewer brings the notice's table window up
// as well; a notice that comes while the book's menu is open waits until the
// book's command is done, and that window then comes up behind the book,
// whether it opens then or was open already, and never becomes the active
// window.
TEST_F(RowMenuAssembled, ANoticesTableWindowWaitsForTheBooksMenuAndComesUpBehindTheBook)
{
    Main().showWindowOnAlert = true;
    Main().showTableWindow = true;
    const std::string price = Cell(kVlzvBook, 3, "Price");
    const std::string number = BuyVlzv(price);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Cell(kVlzvBook, 3, "OWN_BIDS").empty(); }, kWaitMs));
    ASSERT_EQ(app->FindTableDocument("SECURITIES"), nullptr);
    app->ActivateDocument(Doc(kVlzvBook));
    ui::ChildFrame* book = Doc(kVlzvBook)->GetFrame();
    QMdiArea* area = book->mdiArea();
    auto securities = [&]() -> QMdiSubWindow* {
        ui::Document* doc = app->FindTableDocument("SECURITIES");
        return doc ? doc->GetFrame() : nullptr;
    };
    auto below = [&](QMdiSubWindow* window) {
        const QList<QMdiSubWindow*> order = area->subWindowList(QMdiArea::StackingOrder);
        return order.indexOf(window) >= 0 && order.indexOf(window) < order.indexOf(book);
    };
    auto& unread = app->GetMainFrame()->Panels().Alerts();

    // The viewer and the table's window open.
    boxes.Script(ui::IDNO);
    RightClick(kVlzvBook, 3, ID_WITHDRAW_SELECTED, [&] {
        PostNotice();
        ASSERT_TRUE(QTest::qWaitFor([&] { return unread.Unread().size() == 1; }, kWaitMs));
        EXPECT_EQ(Viewers(), 0) << "the viewer waits while the menu is open";
        EXPECT_EQ(securities(), nullptr) << "the table's window waits while the menu is open";
        EXPECT_EQ(area->currentSubWindow(), book);
    });
    ASSERT_EQ(boxes.calls.size(), 1u) << "the book asks its question";
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewers() == 1 && securities(); }, kWaitMs));
    EXPECT_EQ(area->currentSubWindow(), book);
    EXPECT_TRUE(below(securities())) << "the table's window opens behind the book";

    // Both open: the next notice shows in the viewer, and neither it nor the
    // table's window takes the book's place.
    app->ActivateDocument(Doc(kVlzvBook));
    std::vector<std::string> activated;  // window titles
    QObject watch;
    QObject::connect(area, &QMdiArea::subWindowActivated, &watch, [&](QMdiSubWindow* w) {
        activated.push_back(w ? w->windowTitle().toStdString() : std::string("<none>"));
    });
    Mark();
    boxes.Script(ui::IDYES);
    RightClick(kVlzvBook, 3, ID_WITHDRAW_SELECTED, [&] {
        PostNotice();
        ASSERT_TRUE(QTest::qWaitFor([&] { return unread.Unread().size() == 2; }, kWaitMs));
        EXPECT_EQ(area->currentSubWindow(), book);
        EXPECT_EQ(activated, std::vector<std::string>{}) << "another window became active meanwhile";
        EXPECT_TRUE(below(securities())) << "the table's window stays behind the book";
    });
    ASSERT_EQ(boxes.calls.size(), 2u);
    // The viewer shows the new notice once the command is done, behind the book.
    ASSERT_TRUE(QTest::qWaitFor([] { return !ui::WorkWaiting(); }, kWaitMs));
    EXPECT_EQ(area->currentSubWindow(), book);
    EXPECT_EQ(activated, std::vector<std::string>{}) << "another window became active after the command";
    EXPECT_TRUE(below(securities())) << "the table's window stays behind the book";
    ASSERT_TRUE(QTest::qWaitFor([&] { return OrderRowOf(price).empty(); }, kWaitMs));
    const auto withdrawals = Received("WD_ORDER_BY_NUMBER");
    ASSERT_EQ(withdrawals.size(), 1u);
    EXPECT_EQ(AtoI(withdrawals[0].Trimmed("OrderNum")), AtoI(number));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::tablewindows

namespace kestra::tablewindows {
namespace {

struct RowMenuWithSellAllRight : RowMenuAssembled {
    void EditConfig(testing::TradingConfig& config) override { config.group.parameters.emplace_back("right_DU", "1"); }
};

TEST_F(RowMenuWithSellAllRight, SellingEveryPositionFromTheMenuAsksThoughANoticeOpensTheViewerMeanwhile)
{
    Main().showWindowOnAlert = true;
    CBrokerDoc* positions = OpenWithRows("MEMBERSPOSITIONS", 1);
    ASSERT_NE(positions, nullptr);
    app->ActivateDocument(positions);
    auto& unread = app->GetMainFrame()->Panels().Alerts();
    boxes.Script(ui::IDNO);
    RightClick("MEMBERSPOSITIONS", 0, ID_SELL_ALL, [&] {
        PostNotice();
        ASSERT_TRUE(QTest::qWaitFor([&] { return unread.Unread().size() == 1; }, kWaitMs));
    });
    ASSERT_EQ(boxes.calls.size(), 1u) << "the positions window asks its question";
    EXPECT_EQ(boxes.calls[0].text, W("Вы уверены, что хотите ПРОДАТЬ все ЦБ по рыночной стоимости?"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Viewers() == 1; }, kWaitMs));
    EXPECT_EQ(app->GetMainFrame()->ActiveChild(), positions->GetFrame());
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::tablewindows

namespace kestra::tablewindows {
namespace {

// Positions that say how much is held and on which trading account.
struct RowMenuPositions : RowMenuAssembled, ::testing::WithParamInterface<bool> {
    void EditMarket(testing::MarketData& market) override
    {
        for (auto& table : market.tables)
            if (table.name == "MEMBERSPOSITIONS")
                for (const char* column : {"CURRCODE^Торговый счёт^12^0^0^T", "NETTO^Нетто^10^1^0^T",
                                           "ORDERBUY^Заявлено на покупку^10^1^0^T"})
                    table.columns.push_back(testing::ParseColumnDef(cp1251::FromUtf8(column)));
    }
    void Hold(const char* code, const char* netto)
    {
        ASSERT_TRUE(group->WithMarket([&](testing::Market& m) {
            return m.PutPosition("DEMO", "TQBR", code,
                                 {{"ETC_ACCOUNT", "L01-00000F00"},
                                  {"MEMBERID", "MC0000100000"},
                                  {"CURRCODE", "L01-00000F00"},
                                  {"NETTO", netto},
                                  {"ORDERBUY", "0"}});
        }));
    }
    // The positions window open with GRAN, KDRE and VLZV held, 7, 30 and 5.
    void HoldThree()
    {
        OpenWithRows("MEMBERSPOSITIONS", 1);
        Hold("GRAN", "7");
        Hold("KDRE", "30");
        Hold("VLZV", "5");
        // The demo's KDRE row is there before the double says how much is held.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const int held = PositionRow("KDRE");
                return PositionRow("GRAN") >= 0 && PositionRow("VLZV") >= 0 && held >= 0 &&
                       Raw("MEMBERSPOSITIONS", held, "NETTO") == "30";
            },
            kWaitMs));
    }
    int PositionRow(const char* code)
    {
        for (int r = 0; r < Lines("MEMBERSPOSITIONS"); ++r)
            if (Raw("MEMBERSPOSITIONS", r, "ETC_SECCODE") == code) return r;
        return -1;
    }
};

// Three positions; the trader right-clicks the middle one, and the first
// leaves the table while the menu is open, so the last comes under the
// grid's focus row. The order window takes the clicked position's close.
TEST_P(RowMenuPositions, ClosingAPositionClosesTheClickedOneWhenTheRowsAboveItLeave)
{
    Main().submitFlag = GetParam();
    HoldThree();
    if (HasFatalFailure()) return;
    const int kdre = PositionRow("KDRE");
    ASSERT_GT(kdre, PositionRow("GRAN"));
    ASSERT_GT(PositionRow("VLZV"), kdre);
    Mark();
    RightClick("MEMBERSPOSITIONS", kdre, ID_CLOSE_POSITION, [&] {
        ASSERT_TRUE(group->WithMarket([](testing::Market& m) { return m.RemovePosition("DEMO", "TQBR", "GRAN"); }));
        ASSERT_TRUE(QTest::qWaitFor([&] { return PositionRow("GRAN") < 0; }, kWaitMs));
        ASSERT_EQ(Raw("MEMBERSPOSITIONS", kdre, "ETC_SECCODE"), "VLZV") << "another position under the focus";
    });
    orderforms::COrderFrame* frame = orders->Window().Window();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Order(), nullptr);
    // 30 held in lots of 10.
    EXPECT_EQ(frame->Order()->GetParamValue("SecurityKey"), "TQBRKDRE        ");
    EXPECT_EQ(frame->Order()->GetParamValue("BuySell"), "S");
    EXPECT_EQ(frame->Order()->GetParamValue("Volume"), "3");
    // Sent from the order window, with or without its confirmation.
    ui::Form* form = frame->GetFormView()->GetForm();
    ASSERT_NE(form, nullptr);
    if (GetParam()) script.Answer(orderforms::IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, orderforms::ids::kSend);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Received("ORDER").empty(); }, kWaitMs));
    const auto sent = Received("ORDER");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Trimmed("Code"), "KDRE");
    EXPECT_EQ(sent[0].Trimmed("BuySell"), "S");
    EXPECT_EQ(AtoI(sent[0].Trimmed("Volume")), 3);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Confirmations, RowMenuPositions, ::testing::Bool());

struct RowMenuPositionsFirst : RowMenuPositions {};

// The table's first row is a row like any other: its position, once the
// server has said how much of it is held, is closed from its menu.
TEST_F(RowMenuPositionsFirst, TheFirstRowsPositionIsClosedFromItsMenu)
{
    OpenWithRows("MEMBERSPOSITIONS", 1);
    Hold("KDRE", "30");
    ASSERT_TRUE(QTest::qWaitFor([&] { return PositionRow("KDRE") == 0 && Raw("MEMBERSPOSITIONS", 0, "NETTO") == "30"; },
                                kWaitMs));
    RightClick("MEMBERSPOSITIONS", 0, ID_CLOSE_POSITION, [] {});
    orderforms::COrderFrame* frame = orders->Window().Window();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->Order(), nullptr);
    EXPECT_EQ(frame->Order()->GetParamValue("SecurityKey"), "TQBRKDRE        ");
    EXPECT_EQ(frame->Order()->GetParamValue("BuySell"), "S");
    EXPECT_EQ(frame->Order()->GetParamValue("Volume"), "3");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

struct RowMenuPositionsClosed : RowMenuPositions {};

TEST_F(RowMenuPositionsClosed, APositionThatWentFlatWhileItsMenuIsOpenIsToldAndNothingOpens)
{
    OpenWithRows("MEMBERSPOSITIONS", 1);
    Hold("GRAN", "7");
    Hold("KDRE", "30");
    ASSERT_TRUE(QTest::qWaitFor([&] { return PositionRow("GRAN") >= 0 && PositionRow("KDRE") >= 0; }, kWaitMs));
    RightClick("MEMBERSPOSITIONS", PositionRow("KDRE"), ID_CLOSE_POSITION, [&] {
        Hold("KDRE", "0");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Raw("MEMBERSPOSITIONS", PositionRow("KDRE"), "NETTO") != "30"; }, kWaitMs));
    });
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text,
              W("Строка изменилась, пока меню было открыто, и команда для неё недоступна. Команда не выполнена."));
    EXPECT_EQ(orders->Window().Window(), nullptr) << "no order opens";
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::tablewindows

namespace kestra::tablewindows {
namespace {

// A copy of one of the program's tables that the test keeps in its own
// hands, standing in for the data store's worker. Its lines follow a column
// of its own, sorted. While it moves, an update is merged at each moment the
// worker could take between two looks of the window at the rows (the window
// asks for them after it let the rows lock go): the last row's place in that
// order changes to before the first, so that every row moves down a line. A
// command that found its row, let the lock go and looked the row up again by
// its line acts on another row.
class MovingTable final : public CTableData {
public:
    MovingTable(CTableData& source, tables::TableDataServices& services) : CTableData(source.GetTableName(), &services)
    {
        SetCaption(source.GetCaption());
        CopyLayoutFrom(source);
        CTRowSet& rows = *CTableData::GetRowSet();
        {
            std::lock_guard lock(rows.GetRowsLock());
            place_ = rows.GetHeader().GetColumnCount();
            rows.GetHeader().AddColumn("TEST_PLACE", "", 0, tables::kKindInteger, false, -1);
        }
        std::vector<std::unique_ptr<CTRow>> copied;
        {
            std::lock_guard lock(source.GetRowsLock());
            const CTRowSet& from = *source.GetRowSet();
            rows.SetKeyedMode(from.IsKeyedMode());
            for (int line = 0; line < from.GetCount(); ++line)
                copied.push_back(Copy(*from.GetSortedRowPtr(line), rows, line));
        }
        std::lock_guard lock(rows.GetRowsLock());
        for (auto& row : copied) {
            const std::string key = row->GetKey();
            rows.AddRow(key, std::move(row));
        }
    }
    // The lines in the order of the copy's own column (a window's settings
    // may have sorted it otherwise when it opened).
    void Arrange()
    {
        CTRowSet& rows = *CTableData::GetRowSet();
        std::lock_guard lock(rows.GetRowsLock());
        rows.RebuildSortIndex({{place_, 1}});
    }
    CTRowSet* GetRowSet() const override
    {
        if (moving_ && std::this_thread::get_id() == window_) MergeBetweenLooks();
        return CTableData::GetRowSet();
    }
    void Move(bool on)
    {
        moving_ = on;
        looked_ = false;
    }
    int Merges() const { return merges_; }

private:
    static constexpr int kFirstPlace = 5000000;

    std::unique_ptr<CTRow> Copy(const CTRow& from, CTRowSet& into, int line) const
    {
        auto row = std::make_unique<CTRow>(&into);
        for (int i = 0; i < place_; ++i) {
            const CTField* field = from.FindField(i);
            if (!field) continue;
            row->GetField(i)->SetText(field->GetText(), true);
            if (const std::string* shown = field->GetOverrideText()) row->GetField(i)->SetOverrideText(*shown);
        }
        row->GetField(place_)->SetText(std::to_string(kFirstPlace + line), true);
        row->SetKey(from.GetKey());
        row->SetDecimals(from.GetDecimals());
        row->SetMinStep(from.GetMinStep());
        row->SetMark(from.GetMark());
        return row;
    }
    // The merge runs on a thread of its own, as the worker's would, when it
    // gets the lock at once; the window's thread waits for it meanwhile. When
    // the window holds the lock, it is looking at the rows.
    void MergeBetweenLooks() const
    {
        std::thread worker([this] {
            CTRowSet& rows = *CTableData::GetRowSet();
            if (!rows.GetRowsLock().try_lock()) {
                looked_ = true;
                return;
            }
            if (looked_ && rows.GetCount() > 1) {
                CTRow* last = rows.GetSortedRowPtr(rows.GetCount() - 1);
                const int first = AtoI(rows.GetSortedRowPtr(0)->GetText(place_));
                last->GetField(place_)->SetText(std::to_string(first - 1), true);
                rows.UpdateRowKeys(*last);
                looked_ = false;
                ++merges_;
            }
            rows.GetRowsLock().unlock();
        });
        worker.join();
    }

    int place_ = 0;  // the copy's own column
    std::thread::id window_ = std::this_thread::get_id();
    std::atomic<bool> moving_{false};
    mutable std::atomic<bool> looked_{false};
    mutable std::atomic<int> merges_{0};
};

// The alert rules record the rules they are asked to add.
class AlertRulesAdded : public shell::IAlertWindows {
public:
    void ShowAlertRules() override {}
    void ShowSmsNotifications() override {}
    bool IsSpectatorTable(std::string_view) const override { return true; }
    void ForwardMerges(const std::shared_ptr<CTableData>&, const std::string&) override {}
    void AddAlertRule(std::string_view, const std::vector<std::string>& keys) override { added.push_back(keys); }
    std::vector<std::vector<std::string>> added;
};

// The window of a table is closed and opened again on a moving copy of it.
struct RowMenuOnMovingTable : RowMenuPositions {
    void SetUp() override
    {
        RowMenuPositions::SetUp();
        if (HasFatalFailure()) return;
        shell::WindowOpeners openers = app->Openers();
        openers.alerts = &alerts;
        app->SetWindowOpeners(openers);
    }
    std::shared_ptr<MovingTable> OpenMoving(const std::string& name)
    {
        CBrokerDoc* real = Doc(name);
        EXPECT_NE(real, nullptr) << name;
        if (!real) return nullptr;
        auto table = std::make_shared<MovingTable>(*real->GetTable(), Store().GetTableServices());
        real->OnCloseDocument();
        // As the program opens a table's window.
        ui::DocTemplate* t = app->GetTemplate(shell::TemplateKind::Tables);
        auto* doc = dynamic_cast<CBrokerDoc*>(t->CreateDocument());
        EXPECT_NE(doc, nullptr);
        if (!doc) return nullptr;
        doc->SetTable(table);
        ui::ChildFrame* frame = t->CreateFrame(*doc, *app->GetMainFrame());
        EXPECT_TRUE(doc->OnNewDocument());
        t->InitialUpdateFrame(frame, *doc, true);
        table->Arrange();
        // The window shows the copy as its notice makes it.
        doc->GetView()->OnTableChanged(CTableProcess::kRowsChanged, 0);
        std::lock_guard lock(table->GetRowsLock());
        EXPECT_EQ(Model(name)->rowCount(), table->GetRowSet()->GetCount());
        return table;
    }
    // The key of the row on a line of the table.
    std::string KeyAt(const std::string& table, int line)
    {
        std::lock_guard lock(Doc(table)->GetTable()->GetRowsLock());
        const CTRow* r = Row(table, line);
        return r ? r->GetKey() : "<none>";
    }
    // Three orders of the demo client, one on each of the book's first three
    // levels, shown in the orders window; their numbers.
    std::vector<std::string> BuyOnThreeBids()
    {
        std::vector<std::string> mine;
        for (int row : {0, 1, 2})  // bids
            mine.push_back(BuyVlzv(Cell(kVlzvBook, row, "Price")));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return std::all_of(mine.begin(), mine.end(), [&](auto& n) { return ShownRowOf(n) >= 0; }); },
            kWaitMs));
        return mine;
    }
    // The instrument the open member-position form shows; "<none>" without one.
    std::string PositionFormInstrument()
    {
        ui::DocTemplate* forms = app->GetMembersPositionsTemplate();
        if (!forms || forms->Documents().empty()) return "<none>";
        ui::Document* doc = forms->Documents().front();
        auto* view = doc->GetViews().empty() ? nullptr : dynamic_cast<ui::FormView*>(doc->GetViews().front());
        auto* form = view ? dynamic_cast<orderforms::FormSetupMembersPositions*>(view->GetForm()) : nullptr;
        return form ? form->Choice().instrument : "<none>";
    }
    // The line of the table the key's row is on now.
    static int LineOf(CTableData& table, const std::string& key)
    {
        std::lock_guard lock(table.GetRowsLock());
        return table.GetRowSet()->GetRowPosition(table.GetRowSet()->FindRow(key));
    }

    AlertRulesAdded alerts;
};

// Each order command on the row of the orders window that was right-clicked,
// while the table moves under every look the window takes at it.
TEST_F(RowMenuOnMovingTable, TheOrdersCommandsActOnTheClickedOrderWhileTheRowsMove)
{
    const std::vector<std::string> mine = BuyOnThreeBids();
    if (HasFatalFailure()) return;
    std::shared_ptr<MovingTable> table = OpenMoving("SHORDERS");
    ASSERT_NE(table, nullptr);
    const std::string number = mine[1];
    int clicked = ShownRowOf(number);
    ASSERT_GE(clicked, 0);
    const std::string key = KeyAt("SHORDERS", clicked);
    for (unsigned command : {ID_EDIT_ORDER, ID_WITHDRAW_SELECTED, ID_ADD_ALERT}) {
        SCOPED_TRACE(command);
        boxes.Script(ui::IDNO);
        const int merges = table->Merges();
        RightClick("SHORDERS", clicked, command, [&] { table->Move(true); });
        table->Move(false);
        EXPECT_GT(table->Merges(), merges) << "the rows moved while the command ran";
        if (command == ID_EDIT_ORDER) {
            orders::COrderData* order = orders->Window().CurrentOrder();
            ASSERT_NE(order, nullptr);
            EXPECT_EQ(order->GetAction(), orders::kActionChange);
            EXPECT_EQ(order->GetParamValue("OrderNum"), number);
        } else if (command == ID_WITHDRAW_SELECTED) {
            ASSERT_EQ(boxes.calls.size(), 1u);
            EXPECT_NE(boxes.calls[0].text.find(W("№") + number + W(", цена ")), std::string::npos)
                << cp1251::ToUtf8(boxes.calls[0].text);
            EXPECT_EQ(boxes.calls[0].text.find(W("№"), boxes.calls[0].text.find(W("№")) + 1), std::string::npos)
                << "one order named: " << cp1251::ToUtf8(boxes.calls[0].text);
        } else {
            ASSERT_EQ(alerts.added.size(), 1u);
            EXPECT_EQ(alerts.added[0], std::vector<std::string>{key});
        }
        boxes.calls.clear();
        // The window shows the table as it is now, as the table's notice
        // makes it, before the next right click.
        Doc("SHORDERS")->GetView()->OnTableChanged(CTableProcess::kRowsChanged, 0);
        clicked = ShownRowOf(number);
        ASSERT_EQ(clicked, LineOf(*table, key));
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A user who may change positions.
struct RowMenuOnMovingPositions : RowMenuOnMovingTable {
    void EditConfig(testing::TradingConfig& config) override
    {
        RowMenuOnMovingTable::EditConfig(config);
        config.group.SetParameter("MemberType", "ADMIN");
    }
};

// Three positions; the middle one is right-clicked, closed, and opened in
// the member-position form, while the positions move under every look the
// window takes at them.
TEST_F(RowMenuOnMovingPositions, APositionsCommandsActOnTheClickedPositionWhileTheRowsMove)
{
    HoldThree();
    if (HasFatalFailure()) return;
    std::shared_ptr<MovingTable> table = OpenMoving("MEMBERSPOSITIONS");
    ASSERT_NE(table, nullptr);
    for (unsigned command : {ID_CLOSE_POSITION, ID_CHANGE_POSITION}) {
        SCOPED_TRACE(command);
        const int merges = table->Merges();
        RightClick("MEMBERSPOSITIONS", PositionRow("KDRE"), command, [&] { table->Move(true); });
        table->Move(false);
        EXPECT_GT(table->Merges(), merges) << "the rows moved while the command ran";
        if (command == ID_CLOSE_POSITION) {
            orders::COrderData* order = orders->Window().CurrentOrder();
            ASSERT_NE(order, nullptr);
            // 30 held in lots of 10.
            EXPECT_EQ(order->GetParamValue("SecurityKey"), "TQBRKDRE        ");
            EXPECT_EQ(order->GetParamValue("BuySell"), "S");
            EXPECT_EQ(order->GetParamValue("Volume"), "3");
        } else {
            EXPECT_EQ(PositionFormInstrument(), "KDRE");
        }
        // The window shows the table as it is now before the next right click.
        Doc("MEMBERSPOSITIONS")->GetView()->OnTableChanged(CTableProcess::kRowsChanged, 0);
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// A double click runs the row's default command on the row double-clicked,
// while the table moves under every look the window takes at it: the change
// of the clicked order in the orders window, a new order at the clicked
// level's price in the book, the member-position form on the clicked
// position (the user may change positions).
TEST_F(RowMenuOnMovingPositions, ADoubleClickActsOnTheClickedRowWhileTheRowsMove)
{
    const std::vector<std::string> mine = BuyOnThreeBids();
    if (HasFatalFailure()) return;
    HoldThree();
    if (HasFatalFailure()) return;
    const std::string level = Cell(kVlzvBook, 5, "Price");
    struct Case {
        std::string table;
        int row;
        std::function<void()> check;
    };
    const std::vector<Case> cases{
        {"SHORDERS", ShownRowOf(mine[1]),
         [&] {
             orders::COrderData* order = orders->Window().CurrentOrder();
             ASSERT_NE(order, nullptr);
             EXPECT_EQ(order->GetAction(), orders::kActionChange);
             EXPECT_EQ(order->GetParamValue("OrderNum"), mine[1]);
         }},
        {kVlzvBook, 5,
         [&] {
             orders::COrderData* order = orders->Window().CurrentOrder();
             ASSERT_NE(order, nullptr);
             EXPECT_EQ(order->GetAction(), orders::kActionEnter);
             EXPECT_EQ(Trim(order->GetParamValue("Price")), level);
         }},
        {"MEMBERSPOSITIONS", PositionRow("KDRE"), [&] { EXPECT_EQ(PositionFormInstrument(), "KDRE"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        ASSERT_GE(c.row, 1);
        std::shared_ptr<MovingTable> table = OpenMoving(c.table);
        ASSERT_NE(table, nullptr);
        // The first press of the double click, then its second with the rows moving.
        ui::GridView* grid = Grid(c.table);
        const QPoint at = grid->visualRect(grid->model()->index(c.row, 1)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        table->Move(true);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        table->Move(false);
        c.check();
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

// An own order on the third level of the book, which is right-clicked;
// "Поднять заявку" moves it to the price of the level right above it,
// "Опустить заявку" to that of the level right below, while every level
// moves under each look the window takes at the book.
struct MovingBookMenu : RowMenuOnMovingTable {
    void MovesToTheNeighboursPrice(unsigned command)
    {
        const std::string price = Cell(kVlzvBook, 2, "Price"), lowest = Cell(kVlzvBook, 0, "Price");
        const std::string target = Cell(kVlzvBook, command == ID_RAISE_ORDER ? 1 : 3, "Price");
        const std::string number = BuyVlzv(price);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Cell(kVlzvBook, 2, "OWN_BIDS").empty(); }, kWaitMs));
        std::shared_ptr<MovingTable> book = OpenMoving(kVlzvBook);
        ASSERT_NE(book, nullptr);
        ASSERT_EQ(Cell(kVlzvBook, 2, "Price"), price);
        Mark();
        const int merges = book->Merges();
        RightClick(kVlzvBook, 2, command, [&] { book->Move(true); });
        book->Move(false);
        EXPECT_GT(book->Merges(), merges) << "the levels moved while the command ran";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Received("CHANGE_ORDER").empty(); }, kWaitMs));
        BuyVlzv(lowest);  // an order after: whatever went before has arrived
        const auto changes = Received("CHANGE_ORDER");
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(AtoI(changes[0].Trimmed("OrderNum")), AtoI(number));
        EXPECT_EQ(AtoI(changes[0].Trimmed("Price")), Units(target));
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    }
};

TEST_F(MovingBookMenu, RaisingMovesTheClickedLevelsOrderToThePriceAboveWhileTheLevelsMove)
{
    MovesToTheNeighboursPrice(ID_RAISE_ORDER);
}

TEST_F(MovingBookMenu, LoweringMovesTheClickedLevelsOrderToThePriceBelowWhileTheLevelsMove)
{
    MovesToTheNeighboursPrice(ID_LOWER_ORDER);
}

}  // namespace
}  // namespace kestra::tablewindows

// Orders from table rows in the assembled terminal against the trading-server
// double: an order book's offer opens the order window pre-filled, the order
// sent from it shows in the book's own-orders column, dragging it changes
// its price on the double and dragging it out withdraws it; the orders table
// withdraws a selection; the chart, book and alert commands of rows build
// their keys.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QTest>
#include <mutex>
#include <set>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/FastOrderForm.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/orderforms/StockOrderForm.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/ShellOrderSend.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tablewindows/BidsDrag.h"
#include "terminal/tablewindows/RowCharts.h"
#include "terminal/tablewindows/RowOrders.h"
#include "testing/trading/Market.h"
#include "tests/terminal/orders/DemoOrders.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

const std::string kBook = "BIDSTQBRVLZV        ";

// The alert rules record the rules they are asked to edit.
class AlertRules : public shell::IAlertWindows {
public:
    void ShowAlertRules() override {}
    void ShowSmsNotifications() override {}
    bool IsSpectatorTable(std::string_view table) const override { return table == "SECURITIES"; }
    void ForwardMerges(const std::shared_ptr<CTableData>&, const std::string&) override {}
    void AddAlertRule(std::string_view table, const std::vector<std::string>& keys) override
    {
        rules.emplace_back(std::string(table), keys);
    }
    std::vector<std::pair<std::string, std::vector<std::string>>> rules;
};

struct RowOrdersAssembled : AssembledTerminal {
    void SetUp() override
    {
        AssembledTerminal::SetUp();
        if (HasFatalFailure()) return;
        // As main puts them together.
        orderServices = &orders->Services();
        sender = &orders->Sender();
        orderWindow = &orders->Window();
        shell::WindowOpeners openers;
        openers.tables = opener.get();
        openers.orders = &orders->Forms();
        openers.charts = &charts;
        openers.alerts = &alerts;
        app->SetWindowOpeners(openers);
    }

    // Opens the table's window and waits for its rows.
    CBrokerDoc* OpenWithRows(const std::string& table, int rows = 1)
    {
        app->ShowTableWindow(table);
        EXPECT_TRUE(QTest::qWaitFor([&] { return Model(table) && Model(table)->rowCount() >= rows; }, kWaitMs))
            << table;
        return Doc(table);
    }
    // The display text of a row of the window's table by column name.
    std::string Cell(const std::string& table, int row, std::string_view column)
    {
        CBrokerDoc* doc = Doc(table);
        CTableData* t = doc ? doc->GetTable() : nullptr;
        if (!t || !t->GetRowSet()) return "<none>";
        std::lock_guard lock(t->GetRowsLock());
        const int index = t->GetView().GetRowIndex(row);
        if (index < 0 || index >= t->GetRowSet()->GetCount()) return "<none>";
        const CTRow* r = t->GetRowSet()->GetRow(index);
        if (r->GetHeader().FindColumn(column) < 0) return "<none>";
        return Trim(r->GetDisplayTextByName(column));
    }
    // The raw text (codes, not the names a window may show for them).
    std::string Raw(const std::string& table, int row, std::string_view column)
    {
        CBrokerDoc* doc = Doc(table);
        CTableData* t = doc ? doc->GetTable() : nullptr;
        if (!t || !t->GetRowSet()) return "<none>";
        std::lock_guard lock(t->GetRowsLock());
        const int index = t->GetView().GetRowIndex(row);
        if (index < 0 || index >= t->GetRowSet()->GetCount()) return "<none>";
        const std::string* text = t->GetRowSet()->GetRow(index)->GetTextByName(column);
        return text ? Trim(*text) : "<none>";
    }
    static std::string NoBlanks(std::string text)
    {
        std::erase(text, ' ');
        return text;
    }
    ui::GridView* Grid(const std::string& table) { return Doc(table)->GetView()->GetGrid(); }
    // The demo client's limit buy of VLZV at the price, sent as a form sends it.
    orders::SendResult BuyVlzv(const std::string& price, int lots)
    {
        return orders::test::SendDemoVlzvBuy(*orderServices, *sender, price, std::to_string(lots));
    }
    void SelectRows(const std::string& table, std::initializer_list<int> rows)
    {
        ui::GridView* grid = Grid(table);
        grid->clearSelection();
        for (int r : rows) {
            grid->selectionModel()->setCurrentIndex(grid->model()->index(r, 0), QItemSelectionModel::NoUpdate);
            grid->selectionModel()->select(grid->model()->index(r, 0),
                                           QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
    }
    // The order transactions the double received.
    std::vector<std::string> OrderCommands() const
    {
        std::vector<std::string> out;
        for (const std::string& p : server->CommandTexts())
            if (!p.empty() && p[0] == 'o') out.push_back(p);
        return out;
    }
    std::size_t CommandsNamed(std::string_view name) const
    {
        std::size_t n = 0;
        for (const std::string& c : OrderCommands())
            n += c.find(name) != std::string::npos ? 1 : 0;
        return n;
    }

    ui::testing::DialogScript script;
    ChartKeyLog charts;
    AlertRules alerts;
    shell::ShellOrderServices* orderServices = nullptr;
    shell::ShellOrderSender* sender = nullptr;
    shell::ShellOrderWindow* orderWindow = nullptr;
};

TEST_F(RowOrdersAssembled, AnOfferBecomesAnOwnOrderThatIsDraggedAndWithdrawn)
{
    OpenWithRows("SHORDERS");
    CBrokerDoc* book = OpenWithRows(kBook, 10);
    ASSERT_NE(book, nullptr);
    AwaitGrid(kBook);
    // Five bids below five offers, in price order: the best offer is the sixth row.
    ASSERT_NE(Cell(kBook, 4, "Bid"), "-");
    ASSERT_EQ(Cell(kBook, 5, "Bid"), "-");
    const std::string offerPrice = Cell(kBook, 5, "Price");
    const std::string offerLots = Cell(kBook, 5, "Offer");

    // A double click on the offer opens the order window to buy there.
    ui::GridView* grid = Grid(kBook);
    const QRect cell = grid->visualRect(grid->model()->index(5, 0));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
    orderforms::COrderFrame* frame = orderWindow->Window();
    ASSERT_NE(frame, nullptr);
    orders::COrderData* order = frame->Order();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->GetKind(), 0);
    EXPECT_EQ(order->GetParamValue("BuySell"), "B");
    EXPECT_EQ(order->GetParamValue("Price"), NoBlanks(offerPrice));
    EXPECT_EQ(order->GetParamValue("Volume"), NoBlanks(offerLots));
    EXPECT_EQ(order->GetParamValue("SecurityKey"), "TQBRVLZV        ");

    // Sent at the second bid's price, it rests in the book as an own order.
    const std::string bidPrice = Cell(kBook, 3, "Price");
    ui::Form* form = frame->GetFormView()->GetForm();
    ASSERT_NE(form, nullptr);
    for (int id : {1355, 1169, 1168}) {
        auto* combo = form->Control<QComboBox>(id);
        ASSERT_NE(combo, nullptr);
        if (combo->count() == 0) combo->addItem(id == 1355 ? "VLZV" : id == 1169 ? "L01-00000F00" : "MC0000100000");
        if (combo->currentIndex() < 0) combo->setCurrentIndex(0);
    }
    ui::testing::Type(*form, 1032, NoBlanks(bidPrice));
    ui::testing::Type(*form, 1031, "3");
    ASSERT_TRUE(form->Control<QPushButton>(1377)->isEnabled());
    script.Answer(orderforms::IDD_SUBMIT, ui::IDOK);
    ui::testing::Click(*form, 1377);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(kBook, 3, "OWN_BIDS") == "3" && GridShowsTable(kBook); }, kWaitMs))
        << Cell(kBook, 3, "OWN_BIDS");
    EXPECT_EQ(Cell(kBook, 4, "OWN_BIDS"), "");

    // Dragged two rows to a lower price, the order's price changes on the double.
    CBrokerView* view = book->GetView();
    BidsDragController* drag = view->BookDrag();
    ASSERT_NE(drag, nullptr);
    SelectRows(kBook, {3});
    ASSERT_TRUE(view->CollectOwnOrdersUnderFocus());
    ASSERT_EQ(drag->OnBeginDrag({4, 0}), ui::DROPEFFECT_MOVE);
    // The drop arrives from the grid's drag and drop events at the target cell.
    const QPoint target = grid->visualRect(grid->model()->index(1, 1)).center();
    EXPECT_TRUE(view->OwnOrdersDragOver(target));
    EXPECT_TRUE(view->OwnOrdersDrop(target));
    EXPECT_FALSE(drag->IsDraggingOwnOrders());
    drag->OnDragCancel();
    EXPECT_EQ(grid->currentIndex().row(), 1) << "the target cell becomes the selection";
    const std::string lowerPrice = Cell(kBook, 1, "Price");

    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(kBook, 1, "OWN_BIDS") == "3" && GridShowsTable(kBook); }, kWaitMs));
    EXPECT_EQ(Cell(kBook, 3, "OWN_BIDS"), "");
    EXPECT_EQ(CommandsNamed("CHANGE_ORDER"), 1u);
    EXPECT_TRUE(boxes.calls.empty()) << "a drop on a row asks nothing";

    // Dragged out of the grid, it is withdrawn after the question.
    SelectRows(kBook, {1});
    ASSERT_TRUE(view->CollectOwnOrdersUnderFocus());
    ASSERT_EQ(drag->OnBeginDrag({2, 0}), ui::DROPEFFECT_MOVE);
    boxes.Script(ui::IDYES);
    drag->OnDragCancel();
    ASSERT_EQ(boxes.calls.size(), 1u);
    // The question, then the order it withdraws by number and price.
    const std::string atPrice = "C\xED\xFF\xF2\xFC \xE7\xE0\xFF\xE2\xEA\xF3 c \xF6\xE5\xED\xEE\xE9 " + lowerPrice + "?";
    EXPECT_EQ(boxes.calls[0].text.substr(0, atPrice.size()), atPrice);
    std::string number;
    for (int r = 0; r < Model("SHORDERS")->rowCount(); ++r)
        if (Raw("SHORDERS", r, "ETC_SECCODE") == "VLZV") number = Raw("SHORDERS", r, "ETC_ORDERNO");
    EXPECT_EQ(boxes.calls[0].text.substr(atPrice.size()), "\n" + W("№") + number + W(", цена ") + NoBlanks(lowerPrice));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(kBook, 1, "OWN_BIDS").empty(); }, kWaitMs));
    EXPECT_EQ(CommandsNamed("WD_ORDER_BY_NUMBER"), 1u);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_F(RowOrdersAssembled, WithdrawingThreeSelectedOrdersSendsThreeWithdrawals)
{
    CBrokerDoc* table = OpenWithRows("SHORDERS", 3);
    CBrokerDoc* book = OpenWithRows(kBook, 10);
    ASSERT_NE(book, nullptr);
    const std::string bidPrice = Cell(kBook, 2, "Price");
    for (int n = 0; n < 3; ++n)
        ASSERT_EQ(BuyVlzv(NoBlanks(bidPrice), n + 1), orders::SendResult::Sent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(kBook, 2, "OWN_BIDS") == "6" && GridShowsTable(kBook); }, kWaitMs));
    ASSERT_NE(table, nullptr);

    // "Поднять заявку" moves the three to the row above, each a change at its price.
    CBrokerView* view = book->GetView();
    const auto enabled = [](CBrokerView* v, unsigned id) {
        ui::CmdUI state;
        state.id = id;
        v->OnUpdateCmdUI(state);
        return state.enabled;
    };
    SelectRows(kBook, {2});
    EXPECT_TRUE(enabled(view, ID_RAISE_ORDER));
    EXPECT_TRUE(enabled(view, ID_LOWER_ORDER));
    ASSERT_TRUE(view->OnCmdMsg(ID_RAISE_ORDER));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(kBook, 1, "OWN_BIDS") == "6"; }, kWaitMs));
    EXPECT_EQ(CommandsNamed("CHANGE_ORDER"), 3u);
    EXPECT_EQ(Cell(kBook, 2, "OWN_BIDS"), "");
    EXPECT_EQ(view->FocusGridRow(), 2) << "the focus follows the orders up";
    EXPECT_FALSE(enabled(view, ID_RAISE_ORDER)) << "not from the second grid row";

    // With "HighlightOwnBids" off the column is cleared once, then left alone.
    SMainSettings& main = dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config().Main();
    main.highlightOwnBids = false;
    EXPECT_TRUE(view->UpdateOwnOrdersColumn());
    EXPECT_EQ(Cell(kBook, 1, "OWN_BIDS"), "");
    EXPECT_FALSE(view->UpdateOwnOrdersColumn());
    main.highlightOwnBids = true;
    EXPECT_TRUE(view->UpdateOwnOrdersColumn());
    EXPECT_EQ(Cell(kBook, 1, "OWN_BIDS"), "6");
    // The three new orders are the user's rows of the double's price.
    AwaitGrid("SHORDERS");
    std::vector<int> mine;
    for (int r = 0; r < Model("SHORDERS")->rowCount(); ++r)
        if (Raw("SHORDERS", r, "ETC_SECCODE") == "VLZV" && Cell("SHORDERS", r, "ETC_STATUS") == W("Активная"))
            mine.push_back(r);
    ASSERT_EQ(mine.size(), 3u);
    // A double click on an active order opens its change.
    table->OnGridClick(mine[0] + 1, 0);
    ASSERT_NE(orderWindow->CurrentOrder(), nullptr);
    EXPECT_EQ(orderWindow->CurrentOrder()->GetAction(), orders::kActionChange);
    EXPECT_EQ(orderWindow->CurrentOrder()->GetParamValue("OrderNum"), Raw("SHORDERS", mine[0], "ETC_ORDERNO"));
    EXPECT_EQ(orderWindow->CurrentOrder()->GetParamValue("SecurityKey"), "TQBRVLZV        ");
    SelectRows("SHORDERS", {mine[0], mine[1], mine[2]});
    ui::CmdUI state;
    state.id = ID_WITHDRAW_SELECTED;
    ASSERT_TRUE(table->GetView()->OnUpdateCmdUI(state));
    EXPECT_TRUE(state.enabled);
    boxes.Script(ui::IDYES);
    ASSERT_TRUE(table->GetView()->OnCmdMsg(ID_WITHDRAW_SELECTED));
    ASSERT_EQ(boxes.calls.size(), 1u);
    std::string named;
    for (int r : mine)
        named += "\n" + W("№") + Raw("SHORDERS", r, "ETC_ORDERNO") + W(", цена ") + NoBlanks(Cell(kBook, 1, "Price"));
    EXPECT_EQ(boxes.calls[0].text,
              "\xD1\xED\xFF\xF2\xFC 3 \xE2\xFB\xE1\xF0\xE0\xED\xED\xFB\xF5 \xE7\xE0\xFF\xE2\xEE\xEA?" + named);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Cell(kBook, 1, "OWN_BIDS").empty(); }, kWaitMs));
    EXPECT_EQ(CommandsNamed("WD_ORDER_BY_NUMBER"), 3u);
    EXPECT_TRUE(Grid("SHORDERS")->selectionModel()->selectedIndexes().isEmpty());
}

TEST_F(RowOrdersAssembled, ChartBookAndAlertCommandsOfASecuritiesRow)
{
    CBrokerDoc* securities = OpenWithRows("SECURITIES", 5);
    ASSERT_NE(securities, nullptr);
    AwaitGrid("SECURITIES");
    int kdre = -1;
    for (int r = 0; r < Model("SECURITIES")->rowCount() && kdre < 0; ++r)
        if (Raw("SECURITIES", r, "ETC_SECCODE") == "KDRE") kdre = r;
    ASSERT_GE(kdre, 0);
    SelectRows("SECURITIES", {kdre});
    CBrokerView* view = securities->GetView();
    EXPECT_TRUE(view->OnCmdMsg(ID_BUILD_CHART));
    EXPECT_EQ(charts.keys, std::vector<std::string>{"TQBRKDRE        "});
    EXPECT_TRUE(view->OnCmdMsg(ID_SHOW_BOOK));
    EXPECT_NE(Doc("BIDSTQBRKDRE        "), nullptr);
    EXPECT_TRUE(view->OnCmdMsg(ID_ADD_ALERT));
    ASSERT_EQ(alerts.rules.size(), 1u);
    EXPECT_EQ(alerts.rules[0].first, "SECURITIES");
    ASSERT_EQ(alerts.rules[0].second.size(), 1u);

    // "Удалить инструменты" takes the instrument out of the choice and closes its book.
    SelectRows("SECURITIES", {kdre});
    EXPECT_TRUE(view->OnCmdMsg(ID_REMOVE_INSTRUMENTS));
    EXPECT_EQ(Doc("BIDSTQBRKDRE        "), nullptr);
    {
        CTRowSet* instruments = Store().GetReferenceSet("securities");
        std::lock_guard lock(instruments->GetRowsLock());
        ASSERT_NE(instruments->FindRow("TQBRKDRE        "), nullptr);
        EXPECT_EQ(instruments->FindRow("TQBRKDRE        ")->GetMark(), 0);
    }

    // A book charts its own instrument without a selection.
    CBrokerDoc* book = OpenWithRows(kBook, 1);
    ASSERT_NE(book, nullptr);
    EXPECT_TRUE(book->GetView()->OnCmdMsg(ID_BUILD_CHART));
    EXPECT_EQ(charts.keys.back(), "TQBRVLZV        ");
    // A table of no family is refused with its text.
    CBrokerDoc* news = OpenWithRows("NEWS", 1);
    ASSERT_NE(news, nullptr);
    SelectRows("NEWS", {0});
    ui::CmdUI state;
    state.id = ID_BUILD_CHART;
    news->GetView()->OnUpdateCmdUI(state);
    EXPECT_FALSE(state.enabled);
    EXPECT_TRUE(news->GetView()->OnCmdMsg(ID_BUILD_CHART));
    ASSERT_FALSE(boxes.calls.empty());
    EXPECT_EQ(boxes.calls.back().text, W("Выбрана неправильная таблица!"));
}

bool Enabled(CBrokerView* view, unsigned id)
{
    ui::CmdUI state;
    state.id = id;
    view->OnUpdateCmdUI(state);
    return state.enabled;
}

TEST_F(RowOrdersAssembled, SellingEveryPositionNeedsTheRightToDoSo)
{
    // The demo client has no "right_DU": the command is not offered, and its
    // handler does nothing either.
    CBrokerDoc* positions = OpenWithRows("MEMBERSPOSITIONS", 1);
    ASSERT_NE(positions, nullptr);
    EXPECT_FALSE(Enabled(positions->GetView(), ID_SELL_ALL));
    const std::size_t sent = OrderCommands().size();
    EXPECT_TRUE(positions->GetView()->OnCmdMsg(ID_SELL_ALL));
    EXPECT_TRUE(boxes.calls.empty()) << "no question";
    EXPECT_EQ(OrderCommands().size(), sent);
}

struct RowOrdersWithSellAllRight : RowOrdersAssembled {
    void EditConfig(testing::TradingConfig& config) override { config.group.parameters.emplace_back("right_DU", "1"); }
};

TEST_F(RowOrdersWithSellAllRight, SellingEveryPositionIsOfferedToAUserWithTheRight)
{
    CBrokerDoc* positions = OpenWithRows("MEMBERSPOSITIONS", 1);
    ASSERT_NE(positions, nullptr);
    EXPECT_TRUE(Enabled(positions->GetView(), ID_SELL_ALL));
    // Only on the positions table.
    CBrokerDoc* orders = OpenWithRows("SHORDERS", 1);
    ASSERT_NE(orders, nullptr);
    EXPECT_FALSE(Enabled(orders->GetView(), ID_SELL_ALL));
}

// A server whose orders table shows each order's type and condition by
// their codes ("L", a blank).
struct RowOrdersWithTypes : RowOrdersAssembled {
    void EditMarket(testing::MarketData& market) override
    {
        for (auto& table : market.tables)
            if (table.name == "SHORDERS")
                for (const char* column : {"ETC_MKTLIMIT^Тип^1^0^0^T", "ETC_IMMCANCEL^Условие^1^0^0^T"})
                    table.columns.push_back(testing::ParseColumnDef(cp1251::FromUtf8(column)));
    }
};

// F4 on an own order: the change's confirmation says what the order's type
// and condition are, under the captions of their columns, each value in the
// column of values.
TEST_F(RowOrdersWithTypes, TheChangeOfAnOrderIsConfirmedInWords)
{
    CBrokerDoc* table = OpenWithRows("SHORDERS", 1);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(OpenWithRows(kBook, 10), nullptr);
    ASSERT_EQ(BuyVlzv(NoBlanks(Cell(kBook, 2, "Price")), 1), orders::SendResult::Sent);
    int mine = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (int r = 0; r < Model("SHORDERS")->rowCount(); ++r)
                if (Raw("SHORDERS", r, "ETC_SECCODE") == "VLZV") mine = r;
            return mine >= 0;
        },
        kWaitMs));
    EXPECT_EQ(Raw("SHORDERS", mine, "ETC_MKTLIMIT"), "L");
    AwaitGrid("SHORDERS");
    SelectRows("SHORDERS", {mine});
    ASSERT_TRUE(table->GetView()->OnCmdMsg(ID_EDIT_ORDER));
    orderforms::COrderFrame* frame = orderWindow->Window();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->Order()->GetAction(), orders::kActionChange);
    std::vector<std::pair<std::string, std::string>> lines;
    std::set<int> valueColumnAt;
    script.OnDialog(orderforms::IDD_SUBMIT, [&](ui::Dialog& d) {
        auto* list = d.Control<ui::ListView>(orderforms::IDC_SUBMIT_PARAMS);
        ASSERT_NE(list, nullptr) << "the parameters stand in a list of two columns";
        for (int r = 0; r < list->RowCount(); ++r) {
            lines.emplace_back(list->Text(r, 0), list->Text(r, 1));
            if (!list->Text(r, 1).empty()) valueColumnAt.insert(list->visualRect(list->model()->index(r, 1)).x());
        }
        ui::testing::Click(d, ui::IDCANCEL);
    });
    ui::testing::Click(*frame->GetFormView()->GetForm(), orderforms::ids::kSend);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    const auto has = [&](const char* caption, const char* value) {
        return std::find(lines.begin(), lines.end(), std::pair{W(caption), W(value)}) != lines.end();
    };
    EXPECT_TRUE(has("Тип", "Лимитированная"));
    EXPECT_TRUE(has("Условие", "Поставить в очередь"));
    EXPECT_TRUE(has("Операция", "Купить"));
    EXPECT_EQ(valueColumnAt.size(), 1u) << "every value starts in one column";
}

TEST_F(RowOrdersAssembled, OrderBooksTakeTheQuoteColoursAndTheHighlightPeriodOfTheSettings)
{
    CConfig& config = dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config();
    SQuoteColors quotes = config.ReadMain(&SMainSettings::quoteColors);
    quotes.scheme = 1;  // "Раскрашивать котировки"
    config.WriteMain(&SMainSettings::quoteColors, quotes);
    config.SetRefreshTime(3000);
    CBrokerDoc* book = OpenWithRows(kBook, 10);
    ASSERT_NE(book, nullptr);
    ui::GridModel* model = Model(kBook);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model->Colors().quoteColoring; }, kWaitMs));
    // A changed cell stays highlighted for "RefreshTime" in whole seconds.
    EXPECT_EQ(model->GetHighlightPeriod(), std::chrono::seconds(3));
    // The quiet book: offers in the sell colours, bids in the buy colours,
    // light in grid rows 2 and 3 of every four, dark in the others.
    group->StopTicking();
    config.SetRefreshTime(1000);
    book->GetTable()->NotifyViews(CTableProcess::kRowsChanged, 0);
    const int price = [&] {
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->Header(c) == W("Цена")) return c;
        return -1;
    }();
    ASSERT_GE(price, 0);
    const auto expected = [&](int row) {
        const bool sell = Cell(kBook, row, "Offer") != "-" && !Cell(kBook, row, "Offer").empty();
        const int gridRow = row + 1;
        const bool light = gridRow % 4 == 2 || gridRow % 4 == 3;
        const std::int32_t c = sell ? (light ? quotes.sell : quotes.sellDark) : (light ? quotes.buy : quotes.buyDark);
        return static_cast<ui::ColorRef>(c);
    };
    // Grid row 1 is fixed and takes the default; rows 2 to 5 cover both shades.
    for (int row = 1; row <= 4; ++row)
        EXPECT_TRUE(QTest::qWaitFor([&] { return model->Cell(row, price).back == expected(row); }, kWaitMs)) << row;
}

// An own order dragged in the book while a reconnect brings a reference
// answer that no longer lists its instrument, and dropped on another level
// once it is in: the change is refused naming the instrument, in a message
// and in the journal, and no change goes out with another instrument's
// decimals.
TEST_F(RowOrdersAssembled, AnOwnOrderWhoseInstrumentLeftIsNotMovedButRefusedNamingIt)
{
    OpenWithRows("SHORDERS");
    CBrokerDoc* book = OpenWithRows(kBook, 10);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(BuyVlzv(NoBlanks(Cell(kBook, 2, "Price")), 2), orders::SendResult::Sent);
    // The level of the own order, among the bids.
    int level = -1;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            level = -1;
            for (int r = 0; r < 5; ++r)
                if (Cell(kBook, r, "OWN_BIDS") == "2") level = r;
            return level >= 0 && GridShowsTable(kBook);
        },
        kWaitMs));
    CBrokerView* view = book->GetView();
    BidsDragController* drag = view->BookDrag();
    ASSERT_NE(drag, nullptr);
    SelectRows(kBook, {level});
    ASSERT_TRUE(view->CollectOwnOrdersUnderFocus());
    ASSERT_EQ(drag->OnBeginDrag({level + 1, 0}), ui::DROPEFFECT_MOVE);

    ASSERT_TRUE(ServeWithoutInstrument("VLZV"));
    ReconnectAndRefill();
    if (HasFatalFailure()) return;
    {
        const CTRowSet& set = *orderServices->ReferenceSet("securities");
        std::lock_guard lock(set.GetRowsLock());
        ASSERT_EQ(set.FindRow("TQBRVLZV        "), nullptr) << "the reconnect did not load the new list";
    }
    AwaitGrid(kBook);

    const std::size_t changes = CommandsNamed("CHANGE_ORDER");
    const std::size_t shown = boxes.calls.size();
    const int target = level == 0 ? 2 : 1;  // a grid row of another bid level
    ASSERT_TRUE(view->OwnOrdersDrop(Grid(kBook)->visualRect(Grid(kBook)->model()->index(target - 1, 1)).center()));
    drag->OnDragCancel();
    const std::string refused = W("Заявка не отправлена: Инструмент VLZV (TQBR) больше не доступен");
    ASSERT_EQ(boxes.calls.size(), shown + 1);
    EXPECT_EQ(boxes.calls.back().text, refused);
    {
        CTRowSet& journal = Store().GetJournal().GetRows();
        std::lock_guard lock(journal.GetRowsLock());
        ASSERT_GT(journal.GetCount(), 0);
        EXPECT_EQ(journal.GetRow(journal.GetCount() - 1)->GetText(1), refused);
    }
    // Whatever the terminal sent before its next command has reached the double by then.
    const std::size_t now = server->CommandTexts().size();
    ASSERT_TRUE(server->WaitForCommands(now + 1, std::chrono::milliseconds(kWaitMs)));
    EXPECT_EQ(CommandsNamed("CHANGE_ORDER"), changes);
}

}  // namespace
}  // namespace kestra::tablewindows

// The rows a table window's commands act on stay the rows the trader chose
// while the table moves under them, in the terminal as main puts it together
// against the trading double: the trader focuses a row, opens the tool bar's
// "Новая заявка" drop-down or the menu bar's "Действия", and meanwhile his
// other workplace places an order that sorts above it, or a reconnect brings
// the instruments back with a new one first. The withdrawal and the new order
// he then chooses are for the focused row; when that row left meanwhile he is
// told so and nothing goes out. A key pressed after such a reconnect acts on
// the focused row too, and the highlight stays on it. A row a quick action
// finds gets the focus even when the window has yet to show it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/MenuBuilder.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/core/Config.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orders/OrderKinds.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/shell/InstrumentSearch.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/MainFramePanels.h"
#include "terminal/shell/SecuritiesQuickActionListCtrl.h"
#include "terminal/shell/SecurityActionToolbar.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/BrokerView.h"
#include "terminal/tablewindows/RowOrders.h"
#include "terminal/tablewindows/SecuritiesQuickActionDlg.h"
#include "tests/common/MenuClicks.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows::focusheld {
namespace {

constexpr unsigned kNewLinkedOrder = 32981;  // "Новая связанная заявка..." of the drop-down

enum class Menu { DropDown, Bar };

struct FocusHeld : AssembledTerminal {
    // The stop and linked orders are the user's.
    void EditConfig(testing::TradingConfig& config) override
    {
        config.group.parameters.emplace_back("right_stop_orders", "1");
    }
    // The orders window holds the orders these tests place, and no others.
    void EditMarket(testing::MarketData& market) override
    {
        for (testing::TableDef& table : market.tables)
            if (table.name == "SHORDERS") table.rows.clear();
    }
    void SetUp() override
    {
        AssembledTerminal::SetUp();
        if (HasFatalFailure()) return;
        // A withdrawal goes out as soon as it is asked for.
        Main().submitFlag = false;
        QApplication::setActiveWindow(Frame());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
    }

    shell::CMainFrame* Frame() { return app->GetMainFrame(); }
    SMainSettings& Main() { return dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config().Main(); }
    ui::GridView* Grid(const char* table) { return Doc(table)->GetView()->GetGrid(); }
    CTableData& Table(const char* table) { return *Doc(table)->GetTable(); }

    // The table's window, active, with at least `rows` rows shown.
    void Open(const char* table, int rows)
    {
        app->ShowTableWindow(table);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Model(table) && Model(table)->rowCount() >= rows; }, kWaitMs))
            << table;
        app->ActivateDocument(Doc(table));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frame()->ActiveChild() == Doc(table)->GetFrame(); }, kWaitMs));
    }
    // The raw text of a column in the row on a line of the table now.
    std::string Raw(const char* table, int line, std::string_view column)
    {
        CTableData& t = Table(table);
        std::lock_guard lock(t.GetRowsLock());
        const int index = t.GetView().GetRowIndex(line);
        const CTRow* row = index >= 0 && index < t.GetRowSet()->GetCount() ? t.GetRowSet()->GetRow(index) : nullptr;
        const std::string* text = row ? row->GetTextByName(column) : nullptr;
        return text ? Trim(*text) : "<none>";
    }
    // The line of the table whose column holds the text; -1 when none does.
    int LineOf(const char* table, std::string_view column, const std::string& text)
    {
        for (int line = 0;; ++line) {
            const std::string shown = Raw(table, line, column);
            if (shown == "<none>") return -1;
            if (shown == text) return line;
        }
    }
    // A click on the row's cell, as the mouse gives it: the focus goes there.
    void Click(const char* table, int line)
    {
        AwaitGrid(table);
        ui::GridView* grid = Grid(table);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(line, 1)).center());
        ASSERT_EQ(grid->currentIndex().row(), line);
    }
    // The line the grid's highlight is on; -1 without one.
    int Highlighted(const char* table) { return Grid(table)->currentIndex().row(); }

    // `command` chosen from the menu once `meanwhile` ran with it open.
    void Choose(Menu menu, unsigned command, const std::function<void()>& meanwhile)
    {
        if (menu == Menu::Bar) {
            QMenu* actions = OpenBarMenu("Действия");
            ASSERT_NE(actions, nullptr);
            meanwhile();
            if (HasFatalFailure()) return;
            ChooseItem(*actions, command);
            return;
        }
        // The button takes clicks once the tool bar's rules enabled it.
        QAction* button = Frame()->Actions().Find(shell::cmd::kNewOrderButton);
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->isEnabled(); }, kWaitMs));
        // What the drop-down's own loop runs, dropped if it never ran here.
        QObject scope;
        bool chosen = false;
        QTimer::singleShot(0, &scope, [&] {
            QMenu* open = nullptr;
            if (!QTest::qWaitFor([&] { return (open = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
                                 kWaitMs))
                return;
            meanwhile();
            if (HasFatalFailure()) {
                open->close();
                return;
            }
            ChooseItem(*open, command);
            chosen = true;
        });
        button->trigger();
        ASSERT_TRUE(chosen) << "the drop-down did not come, or its item was not chosen";
    }
    QMenu* OpenBarMenu(const char* utf8Title) { return test::OpenBarMenu(*Frame()->menuBar(), utf8Title, kWaitMs); }
    static void ChooseItem(QMenu& menu, unsigned command) { test::ChooseByClick(menu, command); }

    // ---- orders from the trader's other workplace

    // A limit buy of one lot of the instrument a tenth below its last price
    // (its price step is one unit of its last decimal), placed from the
    // other workplace; its number, once the orders window shows it.
    std::string PlaceElsewhere(const std::string& code)
    {
        const std::set<std::string> before = Numbers();
        const long long price =
            group->WithMarket([&](testing::Market& m) { return m.LastPrice("TQBR", code); }) * 9 / 10;
        const std::string text = "oORDER " + PadRight("L01-00000F00", 12) + "BLS P" + "TQBR" + PadRight(code, 12) +
                                 FormatStr("%09lld%010lld", price, 1LL) + PadRight("/", 12) + PadRight("", 8) + " ";
        EXPECT_EQ(group->WithMarket([&](testing::Market& m) { return m.PlaceOrder("DEMO", text); }), "OKK\n");
        std::string number;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                for (const std::string& n : Numbers())
                    if (!before.contains(n)) number = n;
                return !number.empty();
            },
            kWaitMs))
            << code;
        AwaitGrid("SHORDERS");
        return number;
    }
    // The same, placed while the program attends to nothing: the number
    // once the orders table holds the order, which its window has yet to
    // take from the table's notice.
    std::string PlaceUnseen(const std::string& code)
    {
        const std::set<std::string> before = Numbers();
        const long long price =
            group->WithMarket([&](testing::Market& m) { return m.LastPrice("TQBR", code); }) * 9 / 10;
        const std::string text = "oORDER " + PadRight("L01-00000F00", 12) + "BLS P" + "TQBR" + PadRight(code, 12) +
                                 FormatStr("%09lld%010lld", price, 1LL) + PadRight("/", 12) + PadRight("", 8) + " ";
        EXPECT_EQ(group->WithMarket([&](testing::Market& m) { return m.PlaceOrder("DEMO", text); }), "OKK\n");
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
        while (std::chrono::steady_clock::now() < until) {
            for (const std::string& n : Numbers())
                if (!before.contains(n)) return n;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ADD_FAILURE() << "the orders table never took the order on " << code;
        return {};
    }
    // Withdrawn from the other workplace.
    void WithdrawElsewhere(const std::string& number)
    {
        const std::string text = "oWD_ORDER_BY_NUMBER " + FormatStr("%012lld", static_cast<long long>(AtoI64(number)));
        ASSERT_EQ(group->WithMarket([&](testing::Market& m) { return m.PlaceOrder("DEMO", text); }), "OKK\n");
    }
    std::set<std::string> Numbers()
    {
        std::set<std::string> out;
        for (int line = 0;; ++line) {
            const std::string number = Raw("SHORDERS", line, "ETC_ORDERNO");
            if (number == "<none>") return out;
            out.insert(number);
        }
    }
    int LineOfOrder(const std::string& number) { return LineOf("SHORDERS", "ETC_ORDERNO", number); }
    // The orders window sorted by number, highest first, with orders on
    // three instruments; the focus on the middle one's row.
    void ThreeOrdersFocusedOnTheMiddle()
    {
        Open("SHORDERS", 0);
        if (HasFatalFailure()) return;
        for (const char* code : {"KDRE", "NEVT", "ALMZ"})
            mine.push_back(PlaceElsewhere(code));
        SortHighestFirst();
        if (HasFatalFailure()) return;
        Click("SHORDERS", LineOfOrder(mine[1]));
    }
    // The orders window sorted by number, highest first, once its grid shows
    // it so (its header carries the sort mark from the same notice).
    void SortHighestFirst()
    {
        CTableData& t = Table("SHORDERS");
        int number = -1;
        {
            std::lock_guard lock(t.GetRowsLock());
            number = t.GetRowSet()->GetHeader().FindColumn("ETC_ORDERNO");
        }
        ASSERT_GE(number, 0);
        t.SetSortColumns({{number, 0}});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                ui::GridModel* model = Model("SHORDERS");
                for (int c = 0; c < model->columnCount(); ++c)
                    if (model->Header(c).ends_with(" (-)")) return true;
                return false;
            },
            kWaitMs))
            << "the window shows the orders sorted";
        ASSERT_EQ(LineOfOrder(mine[0]), 2) << "sorted highest first";
        AwaitGrid("SHORDERS");
    }

    // ---- a reconnect that brings the instruments back with a new one first

    void ReconnectWithANewInstrumentFirst()
    {
        group->WithMarket([](testing::Market& m) {
            testing::LiveTable* t = m.FindTable("SECURITIES");
            std::string lines;
            t->AppendChanges(0, {"DEMO"}, &lines);
            std::vector<testing::RowValues> rows{{{"ETC_SECBOARD", "TQBR"},
                                                  {"ETC_SECCODE", "ABRS"},
                                                  {"ETC_SHORTNAME", W("Абрис ао")},
                                                  {"ETC_DECIMALS", "2"},
                                                  {"ETC_LOTSIZE", "1"},
                                                  {"ETC_STATUS", "N"}}};
            // Each line: the key, then the values in column order.
            for (std::size_t from = 0, end; (end = lines.find('\n', from)) != std::string::npos; from = end + 1) {
                const std::string line = lines.substr(from, end - from);
                std::vector<std::string> fields;
                for (std::size_t at = 0, bar;; at = bar + 1) {
                    bar = line.find('^', at);
                    fields.push_back(line.substr(at, bar == std::string::npos ? std::string::npos : bar - at));
                    if (bar == std::string::npos) break;
                }
                testing::RowValues row;
                for (std::size_t c = 0; c + 1 < fields.size() && c < t->Def().columns.size(); ++c)
                    row[t->Def().columns[c].name] = fields[c + 1];
                rows.push_back(std::move(row));
            }
            t->ReplaceAll(rows, m.LastChange() + 1);
        });
        ASSERT_TRUE(Frame()->ExecuteCommand(shell::cmd::kReconnect));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Raw("SECURITIES", 0, "ETC_SECCODE") == "ABRS"; }, kWaitMs))
            << "the reconnect never brought the new instrument first";
        AwaitGrid("SECURITIES");
    }
    // The instruments' window with the focus on NEVT's row, which is not the first.
    void FocusOnNevt()
    {
        Open("SECURITIES", 2);
        if (HasFatalFailure()) return;
        const int line = LineOf("SECURITIES", "ETC_SECCODE", "NEVT");
        ASSERT_GT(line, 0);
        Click("SECURITIES", line);
    }

    orders::COrderData* Order() { return orders->Window().CurrentOrder(); }

    std::vector<std::string> mine;  // the orders placed, in order
};

// ---- an order that sorts above the focused one arrives while a menu is open

struct OrderAboveCase {
    const char* name;
    Menu menu;
    unsigned command;
};

void PrintTo(const OrderAboveCase& c, std::ostream* out) { *out << c.name; }

struct OrderArrivesAbove : FocusHeld, ::testing::WithParamInterface<OrderAboveCase> {};

TEST_P(OrderArrivesAbove, TheCommandActsOnTheFocusedOrder)
{
    ThreeOrdersFocusedOnTheMiddle();
    if (HasFatalFailure()) return;
    const std::string focused = mine[1];
    const std::string neighbour = mine[2];  // the row the focused line shows after the new order came
    const int line = LineOfOrder(focused);
    Mark();
    Choose(GetParam().menu, GetParam().command, [&] {
        const std::string above = PlaceElsewhere("RASA");
        ASSERT_EQ(LineOfOrder(above), 0) << "the new order sorts first";
        ASSERT_EQ(LineOfOrder(neighbour), line) << "the neighbour stands on the focused line now";
    });
    if (HasFatalFailure()) return;
    if (GetParam().command == ID_WITHDRAW_ORDER) {
        // The withdrawal form sends at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Received("WD_ORDER_BY_NUMBER").empty(); }, kWaitMs));
        const auto withdrawals = Received("WD_ORDER_BY_NUMBER");
        ASSERT_EQ(withdrawals.size(), 1u);
        EXPECT_EQ(AtoI64(withdrawals[0].Trimmed("OrderNum")), AtoI64(focused));
    } else {
        ASSERT_TRUE(QTest::qWaitFor([&] { return Order() != nullptr; }, kWaitMs)) << "no order window";
        EXPECT_EQ(Order()->GetParamValue("SecurityKey"), "TQBR" + PadRight("NEVT", 12))
            << "the focused order's instrument";
        // Whatever the terminal sent has reached the double by its next command.
        ASSERT_TRUE(NextCommandRead());
        EXPECT_TRUE(Received("WD_ORDER_BY_NUMBER").empty());
    }
    EXPECT_TRUE(boxes.calls.empty()) << cp1251::ToUtf8(boxes.calls.empty() ? "" : boxes.calls[0].text);
    EXPECT_EQ(Highlighted("SHORDERS"), LineOfOrder(focused)) << "the highlight stays on the trader's row";
}

INSTANTIATE_TEST_SUITE_P(
    Menus, OrderArrivesAbove,
    ::testing::Values(OrderAboveCase{"WithdrawalFromTheDropDown", Menu::DropDown, ID_WITHDRAW_ORDER},
                      OrderAboveCase{"LinkedOrderFromTheDropDown", Menu::DropDown, kNewLinkedOrder},
                      OrderAboveCase{"NewOrderFromTheActionsMenu", Menu::Bar, ID_NEW_ORDER}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the focused order leaves the window while a menu is open

struct FocusedOrderLeaves : FocusHeld, ::testing::WithParamInterface<OrderAboveCase> {};

TEST_P(FocusedOrderLeaves, TheTraderIsToldAndNothingGoesOut)
{
    ASSERT_TRUE(Frame()->ExecuteCommand(shell::cmd::kOnlyActiveOrders));
    ThreeOrdersFocusedOnTheMiddle();
    if (HasFatalFailure()) return;
    const std::string focused = mine[1];
    Mark();
    Choose(GetParam().menu, GetParam().command, [&] {
        WithdrawElsewhere(focused);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const int line = LineOfOrder(focused);
                return line >= 0 && Grid("SHORDERS")->isRowHidden(line);
            },
            kWaitMs))
            << "the withdrawn order left the window";
        Mark();  // what the double gets from here on comes from this window
    });
    if (HasFatalFailure()) return;
    ASSERT_EQ(boxes.calls.size(), 1u);
    EXPECT_EQ(boxes.calls[0].text, W("Заявки №") + focused + W(" больше нет в таблице. Команда не выполнена."));
    EXPECT_EQ(Order(), nullptr) << "nothing opens";
    PlaceElsewhere("RASA");
    // Whatever the terminal sent has reached the double by its next command.
    ASSERT_TRUE(NextCommandRead());
    EXPECT_TRUE(Received("WD_ORDER_BY_NUMBER").empty());
    EXPECT_EQ(Highlighted("SHORDERS"), -1) << "no row is focused";
}

INSTANTIATE_TEST_SUITE_P(
    Menus, FocusedOrderLeaves,
    ::testing::Values(OrderAboveCase{"WithdrawalFromTheDropDown", Menu::DropDown, ID_WITHDRAW_ORDER},
                      OrderAboveCase{"LinkedOrderFromTheDropDown", Menu::DropDown, kNewLinkedOrder},
                      OrderAboveCase{"NewOrderFromTheActionsMenu", Menu::Bar, ID_NEW_ORDER}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a reconnect puts a new instrument above the focused one

struct ReconnectCase {
    const char* name;
    Menu menu;
    unsigned command;
};

void PrintTo(const ReconnectCase& c, std::ostream* out) { *out << c.name; }

struct ReconnectAbove : FocusHeld, ::testing::WithParamInterface<ReconnectCase> {};

TEST_P(ReconnectAbove, ANewOrderIsForTheFocusedInstrument)
{
    FocusOnNevt();
    if (HasFatalFailure()) return;
    Choose(GetParam().menu, GetParam().command, [&] { ReconnectWithANewInstrumentFirst(); });
    if (HasFatalFailure()) return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Order() != nullptr; }, kWaitMs)) << "no order window";
    EXPECT_EQ(Order()->GetParamValue("SecurityKey"), "TQBR" + PadRight("NEVT", 12));
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(Highlighted("SECURITIES"), LineOf("SECURITIES", "ETC_SECCODE", "NEVT"))
        << "the highlight stays on the trader's row";
    DrainReferenceNotice();
}

INSTANTIATE_TEST_SUITE_P(Menus, ReconnectAbove,
                         ::testing::Values(ReconnectCase{"LinkedOrderFromTheDropDown", Menu::DropDown, kNewLinkedOrder},
                                           ReconnectCase{"NewOrderFromTheActionsMenu", Menu::Bar, ID_NEW_ORDER}),
                         [](const auto& info) { return std::string(info.param.name); });

// F2 after a reconnect that put a new instrument above the focused one opens
// the form on the focused instrument, whose row the highlight stays on.
TEST_F(FocusHeld, F2AfterAReconnectOpensTheFocusedInstrument)
{
    FocusOnNevt();
    if (HasFatalFailure()) return;
    ReconnectWithANewInstrumentFirst();
    if (HasFatalFailure()) return;
    DrainReferenceNotice();
    const int line = LineOf("SECURITIES", "ETC_SECCODE", "NEVT");
    EXPECT_EQ(Highlighted("SECURITIES"), line) << "the highlight stays on the trader's row";
    ui::GridView* grid = Grid("SECURITIES");
    ASSERT_EQ(QApplication::focusWidget(), grid) << "the keys go to the grid";
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Order() != nullptr; }, kWaitMs)) << "no order window";
    EXPECT_EQ(Order()->GetParamValue("SecurityKey"), "TQBR" + PadRight("NEVT", 12));
    EXPECT_TRUE(boxes.calls.empty());
}

// The quick action "find in the orders" on an instrument whose first order
// the orders table has just taken, while its window has yet to take it from
// the table's notice: the focus goes to that order once the window shows it.
TEST_F(FocusHeld, AQuickActionPutsTheFocusOnAnOrderTheWindowHasYetToShow)
{
    Open("SHORDERS", 0);
    if (HasFatalFailure()) return;
    for (const char* code : {"KDRE", "NEVT"})
        mine.push_back(PlaceElsewhere(code));
    Click("SHORDERS", LineOfOrder(mine[0]));
    if (HasFatalFailure()) return;
    ui::testing::DialogScript script;
    script.AnswerMenu(shell::ID_SEARCH_FIND_ORDERS);
    std::string number;
    int shownWhenFound = -1;
    script.OnDialog(DlgSecuritiesQuickAction::kDialogId, [&](ui::Dialog& d) {
        auto* list = d.Control<shell::SecuritiesQuickActionListCtrl>(DlgSecuritiesQuickAction::kList);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->topLevelItemCount(), 1);
        QTreeWidgetItem* item = list->topLevelItem(0);
        list->setCurrentItem(item);
        number = PlaceUnseen("RASA");
        shownWhenFound = Model("SHORDERS")->rowCount();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->visualItemRect(item).center());
        ui::testing::Click(d, ui::IDCANCEL);
    });
    Frame()->Panels().SearchBox().SetSearchText(W("Рассвет"));
    EXPECT_TRUE(Frame()->ExecuteCommand(shell::ID_SEARCH_FIND));
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_FALSE(number.empty());
    ASSERT_EQ(shownWhenFound, 2) << "the window had yet to show the order when it was looked for";
    AwaitGrid("SHORDERS");
    ASSERT_EQ(LineOfOrder(number), 2);
    // The window acts on the table's notice after the grid took the change.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Highlighted("SHORDERS") == 2; }, kWaitMs))
        << "the highlight is on the order found";
    EXPECT_EQ(Grid("SHORDERS")->CurrentKey(), [&] {
        CTableData& t = Table("SHORDERS");
        std::lock_guard lock(t.GetRowsLock());
        return t.GetRowSet()->GetRow(t.GetView().GetRowIndex(2))->GetKey();
    }()) << "the commands find the order by its key";
    EXPECT_TRUE(boxes.calls.empty());
}

// ---- the focused row leaves, and the grid takes the keyboard back

struct InstrumentLeaves : FocusHeld, ::testing::WithParamInterface<KeyboardBack> {};

// The trader clicks an instrument that is not the first; it leaves the
// table. When the grid takes the keyboard again (a box closed over the
// window, or Ctrl+Tab away and back) no row is focused: "Отобразить таблицу
// котировок" has no row to open the book of, and opens none.
TEST_P(InstrumentLeaves, TheGridTakesTheKeyboardBackWithNoRowFocused)
{
    Open("SHORDERS", 0);  // another window to go to
    if (HasFatalFailure()) return;
    FocusOnNevt();
    if (HasFatalFailure()) return;
    ui::GridView* grid = Grid("SECURITIES");
    ASSERT_EQ(QApplication::focusWidget(), grid);
    ASSERT_TRUE(group->WithMarket([](testing::Market& m) { return m.RemoveInstrumentRow("TQBR", "NEVT"); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return LineOf("SECURITIES", "ETC_SECCODE", "NEVT") < 0; }, kWaitMs));
    AwaitGrid("SECURITIES");
    ASSERT_EQ(Highlighted("SECURITIES"), -1) << "the row left with its focus";
    const std::string first =
        "BIDS" + Raw("SECURITIES", 0, "ETC_SECBOARD") + PadRight(Raw("SECURITIES", 0, "ETC_SECCODE"), 12);

    TakeKeyboardBack(*Frame(), *grid, GetParam(), kWaitMs);
    if (HasFatalFailure()) return;
    EXPECT_EQ(Highlighted("SECURITIES"), -1) << "no row is focused";
    EXPECT_EQ(grid->CurrentKey(), "");
    Frame()->ExecuteCommand(ID_SHOW_QUOTES);
    EXPECT_EQ(app->FindTableDocument(first), nullptr) << "no book opens for the first row";
    EXPECT_TRUE(boxes.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, InstrumentLeaves, ::testing::Values(KeyboardBack::BoxCloses, KeyboardBack::CtrlTab),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

// The window shows only active orders. The trader selects three orders with
// the mouse, the focus on the last; that one is withdrawn from his other
// workplace and leaves the window. The other two stay selected: F8 asks about
// them and withdraws them.
TEST_F(FocusHeld, AnOrderTheFilterHidesTakesOnlyItsOwnSelectionAlong)
{
    ASSERT_TRUE(Frame()->ExecuteCommand(shell::cmd::kOnlyActiveOrders));
    ThreeOrdersFocusedOnTheMiddle();
    if (HasFatalFailure()) return;
    ui::GridView* grid = Grid("SHORDERS");
    for (const std::string& number : {mine[0], mine[2]})
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ControlModifier,
                          grid->visualRect(grid->model()->index(LineOfOrder(number), 1)).center());
    ASSERT_EQ(grid->SelectedKeys().size(), 3u);
    ASSERT_EQ(Highlighted("SHORDERS"), LineOfOrder(mine[2]));
    WithdrawElsewhere(mine[2]);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const int line = LineOfOrder(mine[2]);
            return line >= 0 && grid->isRowHidden(line);
        },
        kWaitMs))
        << "the withdrawn order left the window";
    EXPECT_EQ(Highlighted("SHORDERS"), -1) << "it took its focus along";
    EXPECT_EQ(grid->SelectedKeys().size(), 2u) << "the other two stay selected";

    Mark();
    boxes.Script(ui::IDYES);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    QTest::keyClick(grid, Qt::Key_F8);
    ASSERT_EQ(boxes.calls.size(), 1u) << "F8 asks about the selected orders";
    EXPECT_NE(boxes.calls[0].text.find(W("№") + mine[0]), std::string::npos) << cp1251::ToUtf8(boxes.calls[0].text);
    EXPECT_NE(boxes.calls[0].text.find(W("№") + mine[1]), std::string::npos) << cp1251::ToUtf8(boxes.calls[0].text);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received("WD_ORDER_BY_NUMBER").size() >= 2; }, kWaitMs));
    std::vector<long long> withdrawn;
    for (const testing::Transaction& t : Received("WD_ORDER_BY_NUMBER"))
        withdrawn.push_back(AtoI64(t.Trimmed("OrderNum")));
    std::sort(withdrawn.begin(), withdrawn.end());
    EXPECT_EQ(withdrawn, (std::vector<long long>{AtoI64(mine[0]), AtoI64(mine[1])}));
}

// ---- a click on a line the table changed before the window took the change

struct AheadCase {
    const char* name;
    bool rightClick;
};

void PrintTo(const AheadCase& c, std::ostream* out) { *out << c.name; }

struct ClickOneMergeAhead : FocusHeld, ::testing::WithParamInterface<AheadCase> {};

// The orders window sorted highest number first shows three orders; an order
// placed from the other workplace comes into the table, which puts it first,
// but the window has yet to take it. The trader right-clicks the middle line
// and chooses "Изменить заявку", or double-clicks it: the change is of the
// order painted there, not of the one the table has on that line by now.
TEST_P(ClickOneMergeAhead, TheCommandActsOnTheOrderPaintedWhereTheTraderClicked)
{
    Open("SHORDERS", 0);
    if (HasFatalFailure()) return;
    for (const char* code : {"KDRE", "NEVT", "ALMZ"})
        mine.push_back(PlaceElsewhere(code));
    SortHighestFirst();
    if (HasFatalFailure()) return;
    ui::GridView* grid = Grid("SHORDERS");
    grid->viewport()->repaint();
    ASSERT_EQ(LineOfOrder(mine[1]), 1);

    PlaceUnseen("RASA");
    ASSERT_EQ(LineOfOrder(mine[2]), 1) << "the table has another order on the line by now";
    ASSERT_EQ(Model("SHORDERS")->rowCount(), 3) << "the window has yet to take it";
    const QPoint at = grid->visualRect(grid->model()->index(1, 1)).center();
    if (GetParam().rightClick) {
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
        QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
        ui::testing::DialogScript script;
        script.AnswerMenu(ID_EDIT_ORDER);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &menu);
        ASSERT_EQ(script.Menus().size(), 1u) << "the window's menu came up";
        EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    } else {
        // The first press and release of the double click, then its second.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return Order() != nullptr; }, kWaitMs)) << "the change form opens";
    EXPECT_EQ(Order()->GetAction(), orders::kActionChange);
    EXPECT_EQ(Trim(Order()->GetParamValue("OrderNum")), mine[1]) << "the order painted on the line clicked";
    EXPECT_TRUE(boxes.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(Clicks, ClickOneMergeAhead,
                         ::testing::Values(AheadCase{"RightClick", true}, AheadCase{"DoubleClick", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::tablewindows::focusheld

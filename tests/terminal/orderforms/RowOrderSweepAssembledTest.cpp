// A trader's orders from table rows, in the running terminal against the
// trading double: on a row that is not a table's first, F2, Ctrl+F2 and the
// new-order items of the "Действия" menu open the form on that row's
// instrument, what is sent names its board and code, and the change of an
// own order from the row's pop-up menu is for its instrument; whether the
// tables show the instruments' names (as shipped) or their codes.
#include <QApplication>
#include <QComboBox>
#include <QPushButton>

#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "terminal/core/StrUtils.h"
#include "terminal/orderforms/SubmitDlg.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tablewindows/RowOrders.h"
#include "tests/terminal/orderforms/FormsOnDouble.h"
#include "tests/terminal/orderforms/ParsedByDouble.h"

namespace kestra::orderforms {
namespace {

// A row of a table, found by the code it holds, and the instrument an order
// from it is for (names from the demo market's instruments).
struct SweepRow {
    const char* table;
    const char* column;  // the column that tells the row
    const char* value;
    const char* board;
    const char* code;
    const char* name;       // the instrument's short name, UTF-8
    const char* boardName;  // its board's name, UTF-8
};

const SweepRow kRows[] = {
    {"SECURITIES", "ETC_SECCODE", "GRN02", "TQOB", "GRN02", "Гранит 02", "Облигации"},
    {"SHORDERS", "ETC_ORDERNO", "900002", "TQBR", "ALMZ", "Алмазный край", "Акции"},
    {"MEMBERSPOSITIONS", "ETC_SECCODE", "VLZV", "TQBR", "VLZV", "Волжский завод", "Акции"},
    {"DEALS_TIME", "ETC_TRADENO", "800002", "TQTF", "FSHR", "Фонд Широкий", "Паи фондов"},
    {"STOPORDERS", "ETC_ORDERNO", "700002", "TQOB", "TAI04", "Тайга-Нефть 04", "Облигации"},
    {"BIDSTQBRVLZV        ", "", "", "TQBR", "VLZV", "Волжский завод", "Акции"},
};

// How a command reaches the window: a key, the main menu, the row's pop-up menu.
enum class Way { kKey, kCtrlKey, kMenu, kPopup };
struct SweepCommand {
    Way way;
    unsigned id;
};
const SweepCommand kCommands[] = {
    {Way::kKey, tablewindows::ID_NEW_ORDER},        {Way::kCtrlKey, tablewindows::ID_NEW_STOP_ORDER},
    {Way::kMenu, tablewindows::ID_NEW_ORDER},       {Way::kMenu, tablewindows::ID_NEW_STOP_ORDER},
    {Way::kMenu, tablewindows::ID_NEW_MICEX_ORDER}, {Way::kMenu, tablewindows::ID_NEW_LINKED_ORDER},
    {Way::kMenu, tablewindows::ID_NEW_FAST_ORDER},  {Way::kMenu, tablewindows::ID_NEW_TRAILING_STOP},
};

std::string Key(const SweepRow& r) { return PadRight(r.board, 4) + PadRight(r.code, 12); }

// With the parameter true the tables show the instruments' and boards' names
// (the shipped "Расшифровывать код инструмента" and "... код режима"); false,
// their codes.
struct RowOrderSweep : OrdersOnDouble, ::testing::WithParamInterface<bool> {
    void EditConfig(testing::TradingConfig& config) override
    {
        config.group.parameters.emplace_back("right_stop_orders", "1");
    }
    // Two stop orders on two boards, of a client of the demo account whose
    // code fits the five characters a stop order's text gives it.
    void EditMarket(testing::MarketData& market) override
    {
        ListShortClient(market);
        for (auto& table : market.tables)
            if (table.name == "STOPORDERS")
                for (const char* row : {"700001^100000^O^STOP^B^TQBR^KDRE^L^14000^14100^1^L01-00000F00^^MK005",
                                        "700002^100100^O^STOP^S^TQOB^TAI04^G^10100^10000^2^L01-00000F00^^MK005"})
                    table.rows.emplace_back(row);
    }
    void SetUp() override
    {
        OrdersOnDouble::SetUp();
        if (HasFatalFailure()) return;
        SMainSettings& main = dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config().Main();
        EXPECT_TRUE(main.decodeSeccode && main.decodeSecboard) << "decoded names are the shipped settings";
        main.decodeSeccode = GetParam();
        main.decodeSecboard = GetParam();
    }

    shell::CMainFrame* Frame() { return app->GetMainFrame(); }
    // Opens the table's window and puts the focus cell on the row that holds
    // the value (a book: its sixth row, the best offer); the grid row, -1
    // when there is none.
    int OpenAndSelect(const SweepRow& r)
    {
        const std::string table = r.table;
        app->ShowTableWindow(table);
        const int needed = *r.column ? 1 : 10;
        if (!QTest::qWaitFor([&] { return Model(table) && Model(table)->rowCount() >= needed; }, kWaitMs)) return -1;
        int line = 5;
        if (*r.column) {
            CTableData* t = Doc(table)->GetTable();
            std::lock_guard lock(t->GetRowsLock());
            line = -1;
            for (int i = 0; i < t->GetView().GetCount() && line < 0; ++i) {
                const std::string* cell = t->GetRowSet()->GetRow(t->GetView().GetRowIndex(i))->GetTextByName(r.column);
                if (cell && Trim(*cell) == r.value) line = i;
            }
        }
        if (line < 0) return -1;
        app->ActivateDocument(Doc(table));
        ui::GridView* grid = Doc(table)->GetView()->GetGrid();
        grid->setCurrentIndex(grid->model()->index(line, 1));
        return line;
    }
    // The command given the way the trader gives it, with the table's window active.
    void Give(const SweepRow& r, const SweepCommand& c)
    {
        QApplication::setActiveWindow(Frame());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame()));
        app->ActivateDocument(Doc(r.table));
        ASSERT_TRUE(QTest::qWaitFor([&] { return Frame()->ActiveChild() == Doc(r.table)->GetFrame(); }, kWaitMs));
        ui::GridView* grid = Doc(r.table)->GetView()->GetGrid();
        switch (c.way) {
        case Way::kKey:
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_F2);
            break;
        case Way::kCtrlKey:
            grid->setFocus();
            QTest::keyClick(grid, Qt::Key_F2, Qt::ControlModifier);
            break;
        case Way::kMenu: Frame()->ExecuteCommand(c.id); break;
        case Way::kPopup:
            script.AnswerMenu(c.id);
            app->TrackPopupMenu(app->TablePopupMenuFor(r.table), 20, 20);
            break;
        }
    }
    // The instrument list of the form in the order window, once filled.
    QComboBox* InstrumentList()
    {
        COrderFrame* window = orders->Window().Window();
        ui::Form* form = window && window->GetFormView() ? window->GetFormView()->GetForm() : nullptr;
        return form ? form->Control<QComboBox>(ids::kSecurity) : nullptr;
    }
    orders::COrderData* Order() { return orders->Window().CurrentOrder(); }
    ui::GridView* Grid(const std::string& table) { return Doc(table)->GetView()->GetGrid(); }
    // No order window left: the next command makes its own.
    void CloseOrderWindow()
    {
        if (COrderFrame* window = orders->Window().Window()) window->CloseWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return orders->Window().Window() == nullptr; }, kWaitMs));
    }
};

TEST_P(RowOrderSweep, EveryOrderCommandOpensTheFormOnTheRowsInstrument)
{
    for (const SweepRow& r : kRows) {
        const int line = OpenAndSelect(r);
        ASSERT_GT(line, 0) << r.table << ": the row is not the table's first";
        if (*r.column == 0) continue;
        // The grid shows the name or the code, as the settings say.
        CTableData* t = Doc(r.table)->GetTable();
        std::lock_guard lock(t->GetRowsLock());
        const CTRow* row = t->GetRowSet()->GetRow(t->GetView().GetRowIndex(line));
        EXPECT_EQ(Trim(row->GetDisplayTextByName("ETC_SECCODE")), GetParam() ? W(r.name) : std::string(r.code))
            << r.table;
    }
    for (const SweepRow& r : kRows) {
        for (const SweepCommand& c : kCommands) {
            SCOPED_TRACE(std::string(r.table) + " way " + std::to_string(static_cast<int>(c.way)) + " command " +
                         std::to_string(c.id));
            ASSERT_GT(OpenAndSelect(r), 0);
            CloseOrderWindow();
            Give(r, c);
            ASSERT_TRUE(QTest::qWaitFor([&] { return Order() != nullptr; }, kWaitMs)) << "no order window";
            EXPECT_EQ(Order()->GetParamValue("SecurityKey"), Key(r));
            ASSERT_TRUE(QTest::qWaitFor([&] { return InstrumentList() && InstrumentList()->count() > 0; }, kWaitMs));
            EXPECT_EQ(cp1251::FromUtf8(InstrumentList()->currentText().toStdString()),
                      W(r.name) + " - " + W(r.boardName));
        }
    }
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST_P(RowOrderSweep, AnOrderFromARowIsSentForTheRowsBoardAndCode)
{
    for (const SweepRow& r : kRows) {
        SCOPED_TRACE(r.table);
        ASSERT_GT(OpenAndSelect(r), 0);
        CloseOrderWindow();
        Give(r, {Way::kKey, tablewindows::ID_NEW_ORDER});
        ASSERT_TRUE(QTest::qWaitFor([&] { return InstrumentList() && InstrumentList()->count() > 0; }, kWaitMs));
        ui::Form* form = orders->Window().Window()->GetFormView()->GetForm();
        for (int id : {ids::kFirmAccount, ids::kClient})
            ASSERT_TRUE(QTest::qWaitFor([&] { return form->Control<QComboBox>(id)->count() > 0; }, kWaitMs)) << id;
        ui::testing::Click(*form, ids::kBuy);
        // A position is closed at the market: no price to give.
        if (form->Control<QWidget>(ids::kPrice)->isEnabled()) ui::testing::Type(*form, ids::kPrice, "100");
        ui::testing::Type(*form, ids::kQuantity, "1");
        ASSERT_TRUE(form->Control<QPushButton>(ids::kSend)->isEnabled());
        const std::size_t before = ReceivedCount(*group);
        script.Answer(IDD_SUBMIT, ui::IDOK);
        ui::testing::Click(*form, ids::kSend);
        ASSERT_TRUE(QTest::qWaitFor([&] { return ReceivedCount(*group) > before; }, kWaitMs));
        const std::vector<testing::Transaction> sent = ParsedByDouble(*group, before);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].Trimmed("Board"), r.board);
        EXPECT_EQ(sent[0].Trimmed("Code"), r.code);
    }
    // The buy of GRN02 at 100 rests in the orders table beside the demo
    // client's active order: "Изменить заявку" from the pop-up menu on an
    // active order's row that is not the table's first changes that order,
    // on its instrument.
    const SweepRow own{"SHORDERS", "", "", "", "", "", ""};
    app->ShowTableWindow(own.table);
    int line = -1;
    std::string key;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            CTableData* t = Doc(own.table) ? Doc(own.table)->GetTable() : nullptr;
            if (!t || !t->GetRowSet()) return false;
            std::lock_guard lock(t->GetRowsLock());
            int active = 0;
            for (int i = 0; i < t->GetView().GetCount(); ++i) {
                const CTRow* row = t->GetRowSet()->GetRow(t->GetView().GetRowIndex(i));
                const std::string *board = row->GetTextByName("ETC_SECBOARD"),
                                  *code = row->GetTextByName("ETC_SECCODE"), *status = row->GetTextByName("ETC_STATUS");
                if (!board || !code || !status || Trim(*status) != "O") continue;
                ++active;
                if (i > 0) {
                    line = i;
                    key = PadRight(Trim(*board), 4) + PadRight(Trim(*code), 12);
                }
            }
            return active >= 2 && line > 0;
        },
        kWaitMs))
        << DoubleRows(own.table);
    Grid(own.table)->setCurrentIndex(Grid(own.table)->model()->index(line, 1));
    CloseOrderWindow();
    Give(own, {Way::kPopup, tablewindows::ID_EDIT_ORDER});
    ASSERT_TRUE(QTest::qWaitFor([&] { return Order() != nullptr; }, kWaitMs)) << "no order window";
    EXPECT_EQ(Order()->GetAction(), orders::kActionChange);
    EXPECT_EQ(Order()->GetParamValue("SecurityKey"), key);
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Names, RowOrderSweep, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("NamesShown") : std::string("CodesShown");
                         });

}  // namespace
}  // namespace kestra::orderforms

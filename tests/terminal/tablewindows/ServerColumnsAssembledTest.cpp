// A server upgraded between two sessions describes its securities table
// otherwise: a column fewer, one more, or its columns in another order. The
// terminal as main puts it together, with the securities window open and
// sorted, reconnects to it: the window shows every value under its own
// heading, the journal names the column that left and the sort on it, and
// F2 from a row opens the order for the row's own instrument.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "terminal/tables/CTableData.h"
#include "terminal/tables/EventJournal.h"
#include "terminal/tablewindows/BrokerView.h"
#include "testing/trading/Market.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

// The demo market's securities columns, as its file describes them.
const std::vector<std::string> kDemo{"ETC_SECBOARD", "ETC_SECCODE",   "ETC_SHORTNAME", "ETC_DECIMALS",
                                     "ETC_LOTSIZE",  "ETC_BID",       "ETC_OFFER",     "ETC_LAST",
                                     "ETC_VOLTODAY", "ETC_NUMTRADES", "ETC_STATUS"};

std::vector<std::string> Without(const std::vector<std::string>& columns, const std::string& gone)
{
    std::vector<std::string> out;
    for (const std::string& name : columns)
        if (name != gone) out.push_back(name);
    return out;
}

struct ColumnsCase {
    const char* name;
    std::vector<std::string> before;  // the columns of the first session
    std::vector<std::string> after;   // the columns of the session after the upgrade
    std::string departed;             // the column that left, if one did
};

void PrintTo(const ColumnsCase& c, std::ostream* out) { *out << c.name; }

// The headings of the securities window the test reads, with the column each
// stands for.
struct Heading {
    const char* utf8;
    const char* column;
};
const Heading kHeadings[] = {
    {"Бумага", "ETC_SHORTNAME"}, {"Лот", "ETC_LOTSIZE"}, {"Объём, лоты", "ETC_VOLTODAY"}, {"Сделок", "ETC_NUMTRADES"},
    {"Статус", "ETC_STATUS"},    {"Спрос", "ETC_BID"},   {"Предложение", "ETC_OFFER"},    {"Цена", "ETC_LAST"},
};

// The demo market's orders columns in another order, its remainder
// ("ETC_BALANCE") left out, as an upgraded server might describe them.
const std::vector<std::string> kOrdersUpgraded{
    "MEMBERID",    "ETC_SELL",     "ETC_BUY",     "CLIENTID",   "ETC_ACCOUNT",   "ETC_QUANTITY", "ETC_PRICE",
    "ETC_SECCODE", "ETC_SECBOARD", "ETC_BUYSELL", "ETC_STATUS", "ETC_ORDERTIME", "ETC_ORDERNO"};

// A price as sent (whole units of its last decimal) as a window shows it,
// blanks aside: "14530" of 2 decimals is "145.30".
std::string PriceText(std::string units, int decimals)
{
    if (decimals <= 0) return units;
    while (static_cast<int>(units.size()) <= decimals)
        units.insert(units.begin(), '0');
    units.insert(units.end() - decimals, '.');
    return units;
}

struct ServerColumns : AssembledTerminal, ::testing::WithParamInterface<ColumnsCase> {
    void EditMarket(testing::MarketData& market) override
    {
        for (testing::TableDef& table : market.tables) {
            if (table.name != "SECURITIES") continue;
            std::vector<testing::ColumnDef> columns;
            for (const std::string& name : GetParam().before)
                for (const testing::ColumnDef& c : table.columns)
                    if (c.name == name) columns.push_back(c);
            // The demo market's columns the first session leaves out, for
            // the upgraded server to describe.
            const std::vector<std::string>& before = GetParam().before;
            for (const testing::ColumnDef& c : table.columns)
                if (std::find(before.begin(), before.end(), c.name) == before.end()) demoOnly.push_back(c);
            table.columns = columns;
        }
    }

    std::vector<testing::ColumnDef> demoOnly;
    CTableData& Securities() { return *Doc("SECURITIES")->GetTable(); }
    ui::GridView* Grid() { return Doc("SECURITIES")->GetView()->GetGrid(); }
    orders::COrderData* Order() { return orders->Window().CurrentOrder(); }

    // The grid column under the heading; -1 when the window shows none.
    int GridColumn(const std::string& heading)
    {
        ui::GridModel* model = Model("SECURITIES");
        for (int c = 0; model && c < model->columnCount(); ++c) {
            // A sorted column's heading carries the sort's mark.
            const std::string shown = model->Header(c);
            if (shown == heading || shown == heading + " (+)" || shown == heading + " (-)") return c;
        }
        return -1;
    }
    // Whether some heading of the window carries the sort's mark.
    bool SortMarkShown()
    {
        ui::GridModel* model = Model("SECURITIES");
        for (int c = 0; model && c < model->columnCount(); ++c)
            if (model->Header(c).ends_with(" (+)") || model->Header(c).ends_with(" (-)")) return true;
        return false;
    }
    // The double's instrument rows by code: each column's value as it is sent.
    std::map<std::string, std::map<std::string, std::string>> DoubleRows()
    {
        return group->WithMarket([](testing::Market& m) {
            std::map<std::string, std::map<std::string, std::string>> out;
            testing::LiveTable* t = m.FindTable("SECURITIES");
            std::string lines;
            t->AppendChanges(0, {"DEMO"}, &lines);
            for (std::string_view line : testing::SplitAt(lines, '\n')) {
                if (line.empty()) continue;
                const std::vector<std::string_view> values = testing::SplitAt(line, '^');
                std::map<std::string, std::string> row;
                for (std::size_t c = 0; c < t->Def().columns.size() && c + 1 < values.size(); ++c)
                    row[t->Def().columns[c].name] = Trim(values[c + 1]);
                out[row["ETC_SECCODE"]] = row;
            }
            return out;
        });
    }
    // What the window shows under a heading for a value the double sent:
    // numbers without their blanks, the status by its dictionary's name, a
    // price at the instrument's decimals.
    static std::string Shown(const std::string& column, const std::string& sent, int decimals)
    {
        if (column == "ETC_STATUS") return sent == "N" ? W("Торгуется") : sent == "S" ? W("Приостановлена") : sent;
        if (column == "ETC_BID" || column == "ETC_OFFER" || column == "ETC_LAST") return PriceText(sent, decimals);
        return sent;
    }
    static std::string NoBlanks(std::string text)
    {
        std::erase(text, ' ');
        return text;
    }
    // The first difference between the window and the double, which sends
    // `served`: empty when every row shows each of the headings' values
    // under its own heading (a column the server no longer sends empty).
    std::string Misplaced(const std::vector<std::string>& served)
    {
        const auto sent = DoubleRows();
        ui::GridModel* model = Model("SECURITIES");
        if (!model) return "no window";
        if (model->rowCount() != static_cast<int>(sent.size()))
            return "rows shown: " + std::to_string(model->rowCount());
        for (int r = 0; r < model->rowCount(); ++r) {
            const std::string rowCode = CodeOnLine(r);
            const auto row = sent.find(rowCode);
            if (row == sent.end()) return "a row of code '" + rowCode + "' the double does not send";
            for (const Heading& h : kHeadings) {
                const int c = GridColumn(W(h.utf8));
                const bool isServed = std::find(served.begin(), served.end(), h.column) != served.end();
                if (c < 0 && !isServed) continue;
                if (c < 0) return std::string("no heading ") + h.utf8;
                const auto value = row->second.find(h.column);
                const auto decimals = row->second.find("ETC_DECIMALS");
                const std::string expected =
                    value == row->second.end()
                        ? ""
                        : Shown(h.column, value->second, decimals == row->second.end() ? 0 : AtoI(decimals->second));
                const std::string shown = model->Cell(r, c).text;
                if (NoBlanks(shown) != NoBlanks(expected))
                    return rowCode + " shows '" + cp1251::ToUtf8(shown) + "' under " + h.utf8 + ", sent '" +
                           cp1251::ToUtf8(expected) + "'";
            }
        }
        return {};
    }
    std::vector<std::string> Journal()
    {
        std::vector<std::string> out;
        CTRowSet& rows = Store().GetJournal().GetRows();
        std::lock_guard lock(rows.GetRowsLock());
        rows.ForEachRow([&](const CTRow& row) { out.push_back(row.GetText(1)); });
        return out;
    }
    // The instrument code of the row on a line of the window (the window
    // may show the instrument's name under "Код"): from the row's key, which
    // the server sends before the columns, board then code.
    std::string CodeOnLine(int line)
    {
        CTableData& t = Securities();
        std::lock_guard lock(t.GetRowsLock());
        const int index = t.GetView().GetRowIndex(line);
        if (index < 0 || index >= t.GetRowSet()->GetCount()) return {};
        const std::string& key = t.GetRowSet()->GetRow(index)->GetKey();
        return key.size() > 4 ? Trim(key.substr(4)) : std::string();
    }
    // The double's order of that number: each column's value as it is sent.
    std::map<std::string, std::string> OrderSent(const std::string& number)
    {
        return group->WithMarket([&](testing::Market& m) {
            std::map<std::string, std::string> found;
            testing::LiveTable* t = m.FindTable("SHORDERS");
            std::string lines;
            t->AppendChanges(0, {"DEMO"}, &lines);
            for (std::string_view line : testing::SplitAt(lines, '\n')) {
                const std::vector<std::string_view> values = testing::SplitAt(line, '^');
                std::map<std::string, std::string> row;
                for (std::size_t c = 0; c < t->Def().columns.size() && c + 1 < values.size(); ++c)
                    row[t->Def().columns[c].name] = Trim(values[c + 1]);
                if (row["ETC_ORDERNO"] == number) found = row;
            }
            return found;
        });
    }
    // The line of a table window's row of that key; -1 when none.
    int LineOfKey(std::string_view table, const std::string& key)
    {
        CTableData& t = *Doc(table)->GetTable();
        std::lock_guard lock(t.GetRowsLock());
        for (int line = 0; line < t.GetView().GetCount(); ++line) {
            const int index = t.GetView().GetRowIndex(line);
            if (index >= 0 && index < t.GetRowSet()->GetCount() && Trim(t.GetRowSet()->GetRow(index)->GetKey()) == key)
                return line;
        }
        return -1;
    }
    // The line of the instrument's row in the window; -1 when none.
    int LineOfCode(const std::string& code)
    {
        ui::GridModel* model = Model("SECURITIES");
        for (int r = 0; model && r < model->rowCount(); ++r)
            if (CodeOnLine(r) == code) return r;
        return -1;
    }
};

TEST_P(ServerColumns, EveryValueStaysUnderItsOwnHeadingAfterTheReconnect)
{
    const ColumnsCase& c = GetParam();
    app->ShowTableWindow("SHORDERS");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Model("SHORDERS") && Model("SHORDERS")->rowCount() >= 3; }, kWaitMs));
    app->ShowTableWindow("SECURITIES");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Model("SECURITIES") && Model("SECURITIES")->rowCount() >= 29; }, kWaitMs));
    // Sorted by the Part's double click on the heading "Сделок".
    AwaitGrid("SECURITIES");
    const int trades = GridColumn(W("Сделок"));
    ASSERT_GE(trades, 0);
    Doc("SECURITIES")->OnGridClick(0, trades);
    int sortedOn = -1;
    {
        std::lock_guard lock(Securities().GetRowsLock());
        const auto& sort = Securities().GetRowSet()->GetSortColumns();
        ASSERT_EQ(sort.size(), 1u);
        sortedOn = sort[0].column;
        EXPECT_EQ(Securities().GetRowSet()->GetHeader().GetColumnName(sortedOn), "ETC_NUMTRADES");
    }
    // Trading, so that the columns hold values of their own.
    for (int i = 0; i < 30; ++i)
        group->Tick();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Misplaced(c.before).empty(); }, kWaitMs)) << Misplaced(c.before);

    ASSERT_TRUE(group->WithMarket([&](testing::Market& m) {
        return m.ServeTableColumns("SECURITIES", c.after, demoOnly) &&
               m.ServeTableColumns("SHORDERS", kOrdersUpgraded, {});
    }));
    ReconnectAndRefill();
    if (HasFatalFailure()) return;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Misplaced(c.after).empty(); }, kWaitMs)) << Misplaced(c.after);

    // The journal names the column that left, once, and the sort on it.
    const std::vector<std::string> journal = Journal();
    const auto lines = [&](const std::string& starts, const std::string& holds) {
        return std::count_if(journal.begin(), journal.end(), [&](const std::string& text) {
            return text.starts_with(starts) && text.find(holds) != std::string::npos;
        });
    };
    const std::string caption = W("Таблица 'Финансовые инструменты': сервер больше не передаёт столбец");
    if (!c.departed.empty()) {
        EXPECT_EQ(lines(caption, "(" + c.departed + ")"), 1);
    } else {
        EXPECT_EQ(lines(caption, ""), 0);
    }
    const bool sortDropped = c.departed == "ETC_NUMTRADES";
    EXPECT_EQ(lines(W("Сортировка таблицы 'Финансовые инструменты' по столбцу 'Сделок' (ETC_NUMTRADES)"), ""),
              sortDropped ? 1 : 0);
    {
        std::lock_guard lock(Securities().GetRowsLock());
        const auto& sort = Securities().GetRowSet()->GetSortColumns();
        if (sortDropped) {
            EXPECT_TRUE(sort.empty()) << "the sort stays on a column the server no longer sends";
        } else {
            ASSERT_EQ(sort.size(), 1u);
            EXPECT_EQ(sort[0].column, sortedOn);
        }
    }

    if (sortDropped) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !SortMarkShown(); }, kWaitMs)) << "a heading shows the sort";
    }

    // F2 from a row: the order is for the row's own instrument.
    AwaitGrid("SECURITIES");
    const int line = LineOfCode("NEVT");
    ASSERT_GE(line, 0);
    ui::GridView* grid = Grid();
    QApplication::setActiveWindow(app->GetMainFrame());
    ASSERT_TRUE(QTest::qWaitForWindowActive(app->GetMainFrame()));
    app->ActivateDocument(Doc("SECURITIES"));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(line, 1)).center());
    ASSERT_EQ(grid->currentIndex().row(), line);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Order() != nullptr; }, kWaitMs)) << "no order window";
    EXPECT_EQ(Order()->GetParamValue("SecurityKey"), "TQBR" + PadRight("NEVT", 12));

    // F2 from an order's row, its columns in another order now: the new
    // order takes the row's side, price and quantity from their own columns.
    const std::map<std::string, std::string> sent = OrderSent("900001");
    ASSERT_FALSE(sent.empty());
    const std::string decimals = DoubleRows()[sent.at("ETC_SECCODE")]["ETC_DECIMALS"];
    AwaitGrid("SHORDERS");
    const int orderLine = LineOfKey("SHORDERS", "900001");
    ASSERT_GE(orderLine, 0);
    ui::GridView* ordersGrid = Doc("SHORDERS")->GetView()->GetGrid();
    app->ActivateDocument(Doc("SHORDERS"));
    QTest::mouseClick(ordersGrid->viewport(), Qt::LeftButton, {},
                      ordersGrid->visualRect(ordersGrid->model()->index(orderLine, 1)).center());
    ASSERT_EQ(ordersGrid->currentIndex().row(), orderLine);
    QTest::keyClick(ordersGrid, Qt::Key_F2);
    const std::string key = sent.at("ETC_SECBOARD") + PadRight(sent.at("ETC_SECCODE"), 12);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Order() && Order()->GetParamValue("SecurityKey") == key; }, kWaitMs))
        << "no order of the row's instrument";
    EXPECT_EQ(Order()->GetParamValue("BuySell"), sent.at("ETC_BUYSELL"));
    EXPECT_EQ(NoBlanks(Order()->GetParamValue("Price")), PriceText(sent.at("ETC_PRICE"), AtoI(decimals)));
    EXPECT_EQ(Order()->GetParamValue("Volume"), sent.at(sent.at("ETC_BUYSELL") == "B" ? "ETC_BUY" : "ETC_SELL"));
    DrainReferenceNotice();
}

INSTANTIATE_TEST_SUITE_P(Upgrades, ServerColumns,
                         ::testing::Values(ColumnsCase{"AColumnFewer", kDemo, Without(kDemo, "ETC_NUMTRADES"),
                                                       "ETC_NUMTRADES"},
                                           ColumnsCase{"OneMore", Without(kDemo, "ETC_VOLTODAY"), kDemo, ""},
                                           // The row's key stays the board, then the code.
                                           ColumnsCase{"AnotherOrder",
                                                       kDemo,
                                                       {"ETC_STATUS", "ETC_NUMTRADES", "ETC_LAST", "ETC_SECBOARD",
                                                        "ETC_VOLTODAY", "ETC_OFFER", "ETC_SECCODE", "ETC_BID",
                                                        "ETC_LOTSIZE", "ETC_DECIMALS", "ETC_SHORTNAME"},
                                                       ""}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kestra::tablewindows

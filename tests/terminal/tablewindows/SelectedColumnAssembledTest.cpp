// A whole column of a long orders table selected, as a click on its heading
// selects it, in the terminal as main puts it together against the
// trading-server double: F8 and the window's menu read the selected rows
// once each, the question names as many orders as a box shows, in the order
// the window shows them, and says how many more it withdraws ("и ещё N");
// the orders that go are every active order selected, each once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "platform/ui/testing/DialogScript.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/core/StrUtils.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ConfigSettingsStore.h"
#include "terminal/tablewindows/RowOrders.h"
#include "tests/common/MenuClicks.h"
#include "tests/terminal/orders/DemoOrders.h"
#include "tests/terminal/tablewindows/AssembledTerminal.h"

namespace kestra::tablewindows {
namespace {

// Orders besides the demo's: every fourth filled, the others active.
constexpr int kOrders = 1500;
constexpr long long kFirstNumber = 2000000;

struct SelectedColumn : AssembledTerminal {
    void EditMarket(testing::MarketData& market) override
    {
        for (testing::TableDef& table : market.tables) {
            if (table.name != "SHORDERS") continue;
            for (int i = 0; i < kOrders; ++i) {
                const bool filled = i % 4 == 3;
                table.rows.push_back(std::to_string(kFirstNumber + i) + "^100000^" + (filled ? "M" : "O") +
                                     "^B^TQBR^KDRE^" + std::to_string(14000 + i) + "^1^" + (filled ? "0" : "1") +
                                     "^L01-00000F00^^1^^MC0000100000");
            }
        }
    }
    void SetUp() override
    {
        AssembledTerminal::SetUp();
        if (HasFatalFailure()) return;
        dynamic_cast<shell::ConfigSettingsStore&>(*app->Settings()).Config().Main().submitFlag = false;
        app->ShowTableWindow("SHORDERS");
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Model("SHORDERS") && Model("SHORDERS")->rowCount() >= kOrders; }, kWaitMs));
        AwaitGrid("SHORDERS");
        grid = Doc("SHORDERS")->GetView()->GetGrid();
        // The keys go to the orders window's grid.
        QApplication::setActiveWindow(app->GetMainFrame());
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->GetMainFrame()));
        app->ActivateDocument(Doc("SHORDERS"));
        grid->setFocus();
    }
    // The price column, as a click on its heading selects it.
    void SelectThePrices()
    {
        for (int c = 0; c < grid->GetGridModel()->columnCount(); ++c)
            if (grid->GetGridModel()->ColumnId(c) == "ETC_PRICE") grid->selectColumn(c);
        ASSERT_EQ(grid->SelectedKeys().size(), static_cast<std::size_t>(Shown()));
    }
    // The active orders of the window, by number, in the order it shows them.
    std::vector<std::string> ActiveShown()
    {
        std::vector<std::string> out;
        CTableData& t = *Doc("SHORDERS")->GetTable();
        std::lock_guard lock(t.GetRowsLock());
        for (int line = 0; line < t.GetView().GetCount(); ++line) {
            const CTRow* row = t.GetRowSet()->GetRow(t.GetView().GetRowIndex(line));
            if (row->GetMark() != 0 && !IsOrderRowInactive(row))
                out.push_back(Trim(*row->GetTextByName("ETC_ORDERNO")));
        }
        return out;
    }
    // The rows the window shows (a filter hides the others).
    int Shown()
    {
        CTableData& t = *Doc("SHORDERS")->GetTable();
        std::lock_guard lock(t.GetRowsLock());
        int shown = 0;
        t.GetRowSet()->ForEachRow([&](const CTRow& row) { shown += row.GetMark() != 0 ? 1 : 0; });
        return shown;
    }
    // The question: its counts, the first orders the window shows, one a
    // line, then how many more.
    void ExpectQuestion(const std::string& text, int selected, const std::vector<std::string>& active)
    {
        const std::size_t named = ui::testing::kNamedRowsShown;
        const std::string head = static_cast<int>(active.size()) == selected
                                     ? W("Снять ") + std::to_string(selected) + W(" выбранных заявок?")
                                     : W("Возможно снять только ") + std::to_string(active.size()) + W(" из ") +
                                           std::to_string(selected) + W(" выбранных заявок. Продолжить?");
        EXPECT_TRUE(text.starts_with(head + "\n")) << cp1251::ToUtf8(text.substr(0, 200));
        const std::string more = "\n" + W("и ещё ") + std::to_string(active.size() - named);
        EXPECT_TRUE(text.ends_with(more)) << cp1251::ToUtf8(text.substr(text.size() > 200 ? text.size() - 200 : 0));
        EXPECT_EQ(NamedOrderNumbers(text), std::vector<std::string>(active.begin(), active.begin() + named));
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), static_cast<long>(named + 1));
    }

    ui::GridView* grid = nullptr;
    ui::testing::DialogScript script;
};

// F8 over the selected column: the question names the first active orders
// as the window shows them and how many more; "Да" withdraws every active
// order selected, each once, and no filled one.
TEST_F(SelectedColumn, F8AsksAboutEveryActiveOrderNamingTheFirstAndWithdrawsThemOnce)
{
    SelectThePrices();
    const std::vector<std::string> active = ActiveShown();
    const int selected = Shown();
    ASSERT_GT(active.size(), ui::testing::kNamedRowsShown);
    Mark();
    boxes.Script(ui::IDYES);
    QTest::keyClick(grid, Qt::Key_F8);
    ASSERT_EQ(boxes.calls.size(), 1u) << "the question";
    ExpectQuestion(boxes.calls[0].text, selected, active);
    EXPECT_EQ(boxes.calls[0].buttons, ui::MbButtons::YesNo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Received("WD_ORDER_BY_NUMBER").size() >= active.size(); }, kWaitMs))
        << Received("WD_ORDER_BY_NUMBER").size() << " of " << active.size();
    std::multiset<long long> withdrawn;
    for (const auto& t : Received("WD_ORDER_BY_NUMBER"))
        withdrawn.insert(AtoI64(t.Trimmed("OrderNum")));
    std::multiset<long long> expected;
    for (const std::string& number : active)
        expected.insert(AtoI64(number));
    EXPECT_EQ(withdrawn, expected);
}

// The window shows only active orders; the trader selects the column and
// opens the window's menu over it: "Снять выделенные заявки" asks the same
// question. While the menu is open an order of the selection leaves the
// window (the trader's other workplace withdrew it), which the question
// tells as no longer there. "Нет" sends nothing.
TEST_F(SelectedColumn, TheMenuOverTheColumnAsksTheSameAndTellsOfAnOrderThatLeftMeanwhile)
{
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kOnlyActiveOrders));
    // An order of the trader's that his other workplace will withdraw.
    const std::string price = FormatStr("%lld.0", static_cast<long long>(group->WithMarket([](testing::Market& m) {
                                            return m.LastPrice("TQBR", "VLZV");
                                        }) / 10 - 50));
    ASSERT_EQ(orders::test::SendDemoVlzvBuy(orders->Services(), orders->Sender(), price, "1"),
              orders::SendResult::Sent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveShown().size() > kOrders * 3 / 4 + 1; }, kWaitMs));
    std::string leaving;
    {
        CTableData& t = *Doc("SHORDERS")->GetTable();
        std::lock_guard lock(t.GetRowsLock());
        t.GetRowSet()->ForEachRow([&](const CTRow& row) {
            if (Trim(*row.GetTextByName("ETC_SECCODE")) == "VLZV" && !IsOrderRowInactive(&row))
                leaving = Trim(*row.GetTextByName("ETC_ORDERNO"));
        });
    }
    ASSERT_FALSE(leaving.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shown() == static_cast<int>(ActiveShown().size()); }, kWaitMs));
    AwaitGrid("SHORDERS");
    SelectThePrices();
    std::vector<std::string> active = ActiveShown();
    const int selected = Shown();
    std::erase(active, leaving);
    const QPoint at = grid->visualRect(grid->model()->index(2, grid->currentIndex().column())).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    script.AnswerMenu(ID_WITHDRAW_SELECTED, [&] {
        const std::string withdrawal =
            "oWD_ORDER_BY_NUMBER " + FormatStr("%012lld", static_cast<long long>(AtoI64(leaving)));
        ASSERT_EQ(group->WithMarket([&](testing::Market& m) { return m.PlaceOrder("DEMO", withdrawal); }), "OKK\n");
        ASSERT_TRUE(QTest::qWaitFor([&] { return Shown() == selected - 1; }, kWaitMs))
            << "the withdrawn order left the window";
        AwaitGrid("SHORDERS");
        Mark();
    });
    boxes.Script(ui::IDNO);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &menu);
    ASSERT_EQ(script.Menus().size(), 1u) << "the window's menu came up";
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
    ASSERT_EQ(boxes.calls.size(), 1u) << "the question";
    const std::string& text = boxes.calls[0].text;
    const std::string gone = W("Выбранных строк, которых больше нет в таблице: 1.");
    const std::string goneNamed = W("Заявки №") + leaving + W(" больше нет в таблице.");
    EXPECT_TRUE(text.starts_with(gone + "\n") || text.starts_with(goneNamed + "\n"))
        << cp1251::ToUtf8(text.substr(0, 200));
    const std::string question = text.substr(text.find('\n') + 1);
    ExpectQuestion(question, selected - 1, active);
    EXPECT_TRUE(Received("WD_ORDER_BY_NUMBER").empty());
}

// The window's menu and a menu of the menu bar opened over the selected
// column, closed with no command chosen: their opening and the rules of
// their items look up no more rows by their keys than the lines in view,
// however many rows the column holds.
TEST_F(SelectedColumn, AMenuOverTheColumnLooksUpNoMoreRowsThanTheLinesInView)
{
    SelectThePrices();
    const auto lookups = [&] { return grid->GetGridModel()->KeyLookups(); };
    const std::uint64_t inView = static_cast<std::uint64_t>(grid->viewport()->height() / grid->rowHeight(0) + 2);
    ASSERT_GT(static_cast<std::uint64_t>(Shown()), 10 * inView);

    const QPoint at = grid->visualRect(grid->model()->index(2, grid->currentIndex().column())).center();
    QTest::mousePress(grid->viewport(), Qt::RightButton, {}, at);
    QTest::mouseRelease(grid->viewport(), Qt::RightButton, {}, at);
    QCoreApplication::processEvents();
    std::uint64_t before = lookups();
    script.AnswerMenu(0);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &menu);
    ASSERT_EQ(script.Menus().size(), 1u) << "the window's menu came up";
    EXPECT_LE(lookups() - before, inView) << "the window's menu";

    before = lookups();
    QMenu* actions = test::OpenBarMenu(*app->GetMainFrame()->menuBar(), "Действия", kWaitMs);
    ASSERT_NE(actions, nullptr);
    EXPECT_LE(lookups() - before, inView) << "the menu bar's menu";
    actions->hide();
    EXPECT_EQ(grid->SelectedKeys().size(), static_cast<std::size_t>(Shown())) << "the column still selected";
}

}  // namespace
}  // namespace kestra::tablewindows

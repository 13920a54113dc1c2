// Commands of the running terminal that open windows of their own: the table
// menu's tables, the account's positions, orders and trades, the pocket of
// prepared orders, and the answer to a user's message from the messages
// window.
#include <QComboBox>

#include "platform/Cp1251.h"
#include "terminal/orderforms/OrderPocketView.h"
#include "terminal/orderforms/OrderWindow.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ChatMsgDlg.h"
#include "terminal/shell/ShellOrderWindow.h"
#include "tests/terminal/chartwindows/WholeTerminal.h"

namespace kestra::chartwindows::test {
namespace {

struct TableMenus : WholeTerminal {
    void EditMarket(testing::MarketData& market) override
    {
        // A message from another user, who is named by the row.
        for (testing::TableDef& table : market.tables)
            if (table.name == "USERMESSAGES") {
                table.columns.push_back(testing::ParseColumnDef(W("SENDER_ID^Код^5^0^0^T")));
                table.rows.push_back(W("20241212^10:00:00^Пётр Петров^U^Добрый день^PETR"));
            }
    }
};

TEST_F(TableMenus, TheTableMenusTablesOpenWithTheServersRows)
{
    shell::CMainFrame* frame = app->GetMainFrame();
    // "Отобразить таблицу стоп-заявок" (the account type is "FUND+").
    ASSERT_TRUE(frame->UpdateCommand(shell::cmd::kStopOrdersTable).enabled);
    EXPECT_TRUE(frame->ExecuteCommand(shell::cmd::kStopOrdersTable));
    ASSERT_NE(TableDoc("STOPORDERS"), nullptr);
    // "Позициии, заявки, сделки для выбранного счета".
    EXPECT_TRUE(frame->ExecuteCommand(shell::cmd::kAccountTables));
    for (std::string_view table : {"MEMBERSPOSITIONS", "SHORDERS", "DEALS_TIME"})
        EXPECT_NE(TableDoc(table), nullptr) << table;
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return Grid("SHORDERS") && Grid("SHORDERS")->model()->rowCount() == 3; }, kWaitMs));
    // The limits and off-system orders belong to accounts of type "FO".
    EXPECT_FALSE(frame->UpdateCommand(shell::cmd::kLimitsTable).enabled);
    EXPECT_FALSE(frame->UpdateCommand(shell::cmd::kOffSystemOrdersTable).enabled);

    // "Открыть карман заявок": the order window with its pocket pane.
    EXPECT_TRUE(frame->ExecuteCommand(shell::cmd::kOrderPocket));
    orderforms::COrderFrame* window = orders->Window().Window();
    ASSERT_NE(window, nullptr);
    EXPECT_GE(window->GetPocketView()->width(), 10);
}

TEST_F(TableMenus, ADoubleClickOnAUsersMessageAnswersItsSender)
{
    tablewindows::CBrokerDoc* messages = OpenWithRows("USERMESSAGES");
    ASSERT_NE(messages, nullptr);
    std::string addressee = "<none>";
    script->OnDialog(IDD_CHAT_MESSAGE, [&](ui::Dialog& d) {
        addressee = cp1251::FromUtf8(d.Control<QComboBox>(IDC_CHAT_ADDRESSEE)->currentText().toStdString());
        ui::testing::Click(d, ui::IDCANCEL);
    });
    messages->OnGridClick(1, 0);
    EXPECT_EQ(addressee, "PETR");
    EXPECT_EQ(script->Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::chartwindows::test

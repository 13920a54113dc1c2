// The orders generator window: Start asks once naming the server, each tick
// sends through the host and shows the status, and closing stops the timer.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "platform/Cp1251.h"
#include "platform/ui/WinIds.h"
#include "platform/ui/testing/DialogScript.h"
#include "terminal/orderforms/TestOrdersDlg.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orderforms {
namespace {

// Stands in for the program around the window: it records the questions and orders, agrees to
// every question, accepts every order and never holds sending, so what stops a run must come from
// the dialog.
class FakeHost : public orders::ITestOrderHost {
public:
    std::vector<std::string> questions;
    std::vector<std::string> sent;  // "B/M/price"
    // An hour before the default auto-stop, so that ticks send.
    std::time_t now = orders::DefaultAutoStop(std::time(nullptr)) - 3600;

    // The price text is the same for any key; just the second flag depends on the key being
    // TQBRSBER.
    orders::LastPriceLookup FetchLastPrice(const std::string& key) override
    {
        return {true, key == "TQBRSBER", "250.5"};
    }
    void RunBegins() override {}
    bool Send(orders::COrderData& order) override
    {
        // Side, type and price are joined into one string, so a limit buy at 250.5 is recorded as
        // "B/L/250.5" and one comparison checks all three.
        sent.push_back(order.GetParamValue("BuySell") + "/" + order.GetParamValue("MarketLimit") + "/" +
                       order.GetParamValue("Price"));
        return true;
    }
    bool SendingHeld() const override { return false; }
    void RunEnds() override {}
    std::string ServerName() const override { return "trade.example:7001"; }
    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        return true;
    }
    // The clock stands still at the stored value, so time spent in the test cannot bring the
    // auto-stop nearer.
    std::time_t Now() const override { return now; }
};

TEST(TestOrdersDlg, StartAsksTicksSendAndCloseStops)
{
    orders::test::FakeOrderServices services;
    orders::COrderData order(services);
    order.SetParam("SecurityKey", "TQBRSBER");
    FakeHost host;
    ui::testing::DialogScript script;
    // Starts as true so that the final check fails if the handler leaves early, for instance at
    // its ASSERT_EQ, and never assigns it.
    bool timerAfterClose = true;
    DlgTestOrders* seen = nullptr;
    script.OnDialog(IDD_TEST_ORDERS, [&](ui::Dialog& d) {
        auto& dlg = static_cast<DlgTestOrders&>(d);
        seen = &dlg;
        auto* params = d.Control<QListWidget>(IDC_TEST_PARAMS);
        ASSERT_EQ(params->count(), 6);
        EXPECT_EQ(params->item(0)->text(), "Security key = 'TQBRSBER'");
        EXPECT_EQ(params->item(3)->text(), "Quantity = 1");
        ui::testing::Type(d, IDC_TEST_PER_TICK, "3");
        // Probabilities of 0 for market and 1 for buy take chance out of the run: each order must
        // be a limited buy.
        ui::testing::Type(d, IDC_TEST_MARKET_PROB, "0");
        ui::testing::Type(d, IDC_TEST_BUY_PROB, "1");
        ui::testing::Click(d, IDC_TEST_START);
        EXPECT_TRUE(dlg.TimerRunning());
        EXPECT_EQ(d.Control<QPushButton>(IDC_TEST_START)->text(), "Stop");
        EXPECT_FALSE(d.Control(IDC_TEST_PERIOD)->isEnabled());
        // Ticks are called directly instead of waiting for the timer. Two ticks of 3 orders give
        // the 6 sends checked at the end.
        dlg.OnTick();
        dlg.OnTick();
        EXPECT_EQ(params->item(4)->text(), "Price = 250.5");
        auto* status = d.Control<QListWidget>(IDC_TEST_STATUS);
        // Six orders leave seven rows, one more than the sends. The top row carries number 5, the
        // last of 0 to 5, so the newest comes first.
        EXPECT_EQ(status->count(), 7);
        EXPECT_TRUE(status->item(0)->text().contains("5: buy limited (inpack"));
        ui::testing::Click(d, ui::IDCANCEL);
        // Read inside the handler, while the dialog object still exists; the outer scope checks
        // the copy.
        timerAfterClose = dlg.TimerRunning();
    });
    {
        DlgTestOrders dlg(order, host, 1);
        EXPECT_EQ(dlg.DoModal(), ui::IDCANCEL);
        EXPECT_EQ(seen, &dlg);
    }
    EXPECT_FALSE(timerAfterClose);
    // One question for two ticks: consent is asked at Start, not per tick.
    ASSERT_EQ(host.questions.size(), 1u);
    EXPECT_EQ(host.questions[0], "Send test orders to the server trade.example:7001?");
    ASSERT_EQ(host.sent.size(), 6u);
    for (const std::string& s : host.sent)
        EXPECT_EQ(s, "B/L/250.5");
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

TEST(TestOrdersDlg, OutOfRangeInputStartsNothing)
{
    orders::test::FakeOrderServices services;
    orders::COrderData order(services);
    FakeHost host;
    ui::testing::DialogScript script;
    script.OnDialog(IDD_TEST_ORDERS, [&](ui::Dialog& d) {
        ui::testing::Type(d, IDC_TEST_PERIOD, "5");
        ui::testing::Click(d, IDC_TEST_START);
        EXPECT_FALSE(static_cast<DlgTestOrders&>(d).TimerRunning());
        EXPECT_EQ(d.Control<QPushButton>(IDC_TEST_START)->text(), "Start");
        ui::testing::Click(d, ui::IDCANCEL);
    });
    DlgTestOrders dlg(order, host, 1);
    dlg.DoModal();
    // The host would have answered yes, so an empty list shows that the input was turned down
    // before the question was reached.
    EXPECT_TRUE(host.questions.empty());
    EXPECT_EQ(script.Problems(), std::vector<std::string>{});
}

}  // namespace
}  // namespace kestra::orderforms

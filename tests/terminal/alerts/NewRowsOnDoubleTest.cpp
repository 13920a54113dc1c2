// A "new rows" rule on the orders table ("Заявки") in the assembled
// terminal, logged in to the trading-server double: a switch of screens
// ("Экраны" -> 2) sends the filters again, which marks the orders for a full
// reload, while a poll is in flight whose answer names nothing of them. The
// orders the refill brings back were there before and post nothing; an
// order the server books afterwards is new and posts one notice.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/shell/BrokerApp.h"
#include "terminal/shell/LoginFlow.h"
#include "terminal/shell/MainFrame.h"
#include "terminal/shell/TerminalAlerts.h"
#include "terminal/tables/CDataStorage.h"
#include "testing/trading/Market.h"
#include "tests/common/TestSupport.h"
#include "tests/platform/ui/UiTestSupport.h"
#include "tests/terminal/alerts/AlertsOnDouble.h"
#include "tests/terminal/shell/LoginReady.h"

namespace {

using namespace kestra::shell;
using namespace std::chrono_literals;
using namespace kestra::alerts::test;
namespace ui = kestra::ui;

constexpr unsigned kScreenTwo = 32869;  // "Экраны" -> "2"

struct NewRowsOnDouble : AlertsOnDoubleBase {
    void SetUp() override
    {
        // Enabled, new rows only, on every row of the orders.
        ASSERT_NO_FATAL_FAILURE(StartDouble("[SecSpectator]\r\nNotifications=SHORDERS***1*1**0**0*0*\r\n"));
        app = std::make_unique<CBrokerApp>(Parts());
        ASSERT_NE(alerts, nullptr);
        login = std::make_unique<CLoginFlow>(*app);
        kestra::test::CommandLine line{"ruzore", "/user", "DEMO", "/password", "DEMO", "/netprofile", "demo", "/login"};
        ASSERT_TRUE(app->InitInstance(line.Argc(), line.Argv()));
    }
    int Orders() const
    {
        CDataStorage* store = Store();
        auto table = store ? store->FindTable("SHORDERS") : nullptr;
        if (!table) return -1;
        std::lock_guard lock(table->GetRowSet()->GetRowsLock());
        return table->GetRowSet()->GetCount();
    }
    // Commands the double received from `from` on, with whether each was answered.
    std::vector<kestra::testing::ReceivedCommand> CommandsSince(std::size_t from) const
    {
        std::vector<kestra::testing::ReceivedCommand> all = server->Commands();
        return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
    }
    // Whether a command starting with `prefix` came from `from` on.
    bool Received(std::size_t from, const std::string& prefix) const
    {
        for (const auto& c : CommandsSince(from))
            if (c.payload.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // The orders' refresh was answered, and so was a poll asked after it.
    bool RefilledSince(std::size_t from) const
    {
        bool refreshed = false;
        for (const auto& c : CommandsSince(from)) {
            if (c.payload == "zSHORDERST" && c.answered) refreshed = true;
            if (refreshed && c.payload == "x" && c.answered) return true;
        }
        return false;
    }
};

TEST_F(NewRowsOnDouble, AScreenSwitchWhileAPollIsInFlightPostsNothingForTheOrdersThatWereThere)
{
    // The demo client's three orders came with the login's first fill.
    ASSERT_TRUE(ui::test::WaitFor(
        [&] { return kestra::test::LoggedInAndReady(*app) && alerts->Engine().GetAllRules().size() == 1; }, kWait));
    ASSERT_TRUE(ui::test::WaitFor([&] { return Orders() == 3; }, kWait)) << Orders() << " orders";
    ui::test::Drain();
    ASSERT_EQ(Panel().Unread().size(), 0u);

    // A poll goes out and is held by the server, as a busy one would: it
    // reads nothing more of this connection until it lets the poll go.
    const std::shared_ptr<CTableProcess> orders = Store()->FindTable("SHORDERS");
    ASSERT_NE(orders, nullptr);
    ASSERT_FALSE(orders->IsUpdated());
    const int connections = server->Connections();
    const std::size_t mark = server->Commands().size();
    server->ScriptHold("x");
    ASSERT_TRUE(ui::test::WaitFor([&] { return Received(mark, "x"); }, kWait)) << "no poll went out";
    // The switch sends the filters again: the orders are marked for a full
    // reload before the first of them leaves, with the poll unanswered.
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(kScreenTwo));
    ASSERT_TRUE(ui::test::WaitFor([&] { return orders->IsUpdated(); }, kWait))
        << "the switch did not mark the orders for a full reload";
    server->ReleaseHeld();
    ASSERT_TRUE(ui::test::WaitFor([&] { return RefilledSince(mark); }, kWait))
        << "the orders were not refreshed and polled";
    EXPECT_EQ(server->Connections(), connections) << "the session was cut meanwhile";
    ASSERT_TRUE(ui::test::WaitFor([&] { return Orders() == 3; }, kWait)) << Orders() << " orders";

    // The back office books an order after the refill: the one new row.
    ASSERT_TRUE(group->WithMarket([](kestra::testing::Market& m) {
        return m.BookClientOrder("DEMO", "TQBR", "SVTL", "L01-00000F00", "MC0000100000");
    }));
    ASSERT_TRUE(ui::test::WaitFor([&] { return Orders() == 4 && !Panel().Unread().empty(); }, kWait))
        << Orders() << " orders, " << Panel().Unread().size() << " notices";
    // Whatever the refill posted was posted before the new order's notice.
    ui::test::Drain();
    std::string texts;
    for (const std::string& t : Panel().Unread())
        texts += kestra::cp1251::ToUtf8(t) + "\n---\n";
    EXPECT_EQ(Panel().Unread().size(), 1u) << texts;
    EXPECT_EQ(JournalLines(W(" Новая запись в таблице")), 1);
    EXPECT_EQ(Panel().Unread().back().rfind("SHORDERS[", 0), 0u) << texts;
}

}  // namespace

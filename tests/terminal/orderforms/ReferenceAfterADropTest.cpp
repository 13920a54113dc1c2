// A login whose connection breaks after its reference answer and before its
// first poll is answered, to a server that comes back as another one (with
// a new session and a new client): the terminal reads that server's
// reference tables, and an order form kept open lists its client.
#include <QComboBox>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/orderforms/presenters/OrderFormPresenter.h"
#include "terminal/shell/AppCommandRules.h"
#include "tests/terminal/orderforms/OrdersOnDouble.h"

namespace kestra::orderforms {
namespace {

struct ReferenceAfterADrop : OrdersOnDouble {
    // The entries of the open order form's client list.
    std::vector<std::string> Clients()
    {
        std::vector<std::string> out;
        COrderFrame* frame = orders->Window().Window();
        ui::Form* form = frame && frame->GetFormView() ? frame->GetFormView()->GetForm() : nullptr;
        auto* combo = form ? form->Control<QComboBox>(ids::kClient) : nullptr;
        for (int i = 0; combo && i < combo->count(); ++i)
            out.push_back(cp1251::FromUtf8(combo->itemText(i).toStdString()));
        return out;
    }
    bool ListsTheNewClient()
    {
        const std::vector<std::string> clients = Clients();
        return std::any_of(clients.begin(), clients.end(),
                           [](const std::string& c) { return c.starts_with("MN0000900000"); });
    }
    // Reference requests the double got on connections after the `before`-th.
    int ReferenceRequestsAfter(int before) const
    {
        const auto commands = server->Commands();
        return static_cast<int>(std::count_if(commands.begin(), commands.end(), [&](const auto& c) {
            return c.connection > before && c.payload == "i";
        }));
    }
};

TEST_F(ReferenceAfterADrop, TheNextServersReferenceTablesAreReadAndRefillTheOrderForm)
{
    ASSERT_NE(NewOrder(), nullptr);
    ASSERT_FALSE(Clients().empty());
    ASSERT_FALSE(ListsTheNewClient());

    // The next login reads the reference answer of the server as it is; its
    // first poll after it finds the connection gone, and the server back as
    // another: a new session, and a new client in its reference answer.
    const std::shared_ptr<testing::TradingGroup> next = group;
    server->ScriptCutAfter("i", "x", [next] {
        next->RestartSessions();
        next->WithMarket([](testing::Market& m) {
            std::vector<std::string> rows = m.Data().FindReference("accounts")->rows;
            rows.push_back(W("MN0000900000^Новый клиент^L01-00000F09^1^^^"));
            return m.ReplaceReferenceRows("accounts", std::move(rows));
        });
    });
    const int before = server->Connections();
    ASSERT_TRUE(app->GetMainFrame()->ExecuteCommand(shell::cmd::kReconnect));

    // One reference request on the connection that broke, one to the server
    // that came back; the form, still open, lists that server's client.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReferenceRequestsAfter(before) >= 2; }, kWaitMs))
        << "reference requests after the reconnect command: " << ReferenceRequestsAfter(before);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ListsTheNewClient(); }, kWaitMs)) << Clients().size() << " clients";
}

}  // namespace
}  // namespace kestra::orderforms

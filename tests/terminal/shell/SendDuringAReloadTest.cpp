// An order sent while a reconnect reloads the reference tables, in the
// terminal as main puts it together against the trading-server double: the
// send waits for the reload, and once the reload has read the tables a row
// missing from them is gone, even while the store still reads the tables'
// descriptions.
#include <gtest/gtest.h>

#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/core/NetNova.h"
#include "terminal/orders/OrderData.h"
#include "terminal/orders/OrderSend.h"
#include "terminal/shell/AppCommandRules.h"
#include "terminal/shell/ShellDataStore.h"
#include "terminal/shell/ShellOrderForms.h"
#include "terminal/shell/ShellOrderSend.h"
#include "terminal/tables/CDataStorage.h"
#include "terminal/tables/ReferenceHold.h"
#include "testing/trading/Market.h"
#include "testing/trading/MarketData.h"
#include "tests/terminal/shell/AssembledShell.h"

namespace {

using namespace kestra::shell;
using namespace std::chrono_literals;
namespace orders = kestra::orders;

constexpr int kWaitMs = 15000;

// The demo market's instruments but the one of the code.
std::vector<std::string> InstrumentsWithout(std::string_view code)
{
    kestra::testing::MarketData market;
    std::string error;
    EXPECT_TRUE(
        kestra::testing::LoadMarketData(kestra::test::SourceDir() / "testing/market/demo.market", &market, &error))
        << error;
    std::vector<std::string> rows;
    for (const auto& block : market.references)
        if (block.name == "securities")
            for (const std::string& row : block.rows)
                if (row.find("^" + std::string(code) + "^") == std::string::npos) rows.push_back(row);
    return rows;
}

// A reconnect's reload held twice on a thread of its own, as a slow machine
// holds it: first while it holds the reference tables alone (the rows lock
// of "rts_paycond", a late set that no window reads, held from the start);
// then, once the send waits for the tables, after the reload has let them go
// and before the tables' descriptions are read (the session's lock, which
// that reading takes first and the reading of the tables never takes), until
// the test lets go. Each wait ends after a minute at most.
class ReloadHeldTwice {
public:
    ReloadHeldTwice(CDataStorage& store, kestra::CNetNova& net)
    {
        std::promise<void> taken;
        std::future<void> ready = taken.get_future();
        thread_ = std::thread([this, &store, &net, taken = std::move(taken)]() mutable {
            std::unique_lock tables(store.GetReferenceSet("rts_paycond")->GetRowsLock());
            taken.set_value();
            const auto until = std::chrono::steady_clock::now() + 1min;
            const kestra::tables::ReferenceHold& hold = store.GetReferenceHold();
            while (!(sending_.load() && hold.ReadersWaiting() > 0) && !letGo_.load() &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
            if (letGo_.load() || std::chrono::steady_clock::now() >= until) return;
            std::unique_lock descriptions(net.SessionLock());
            tables.unlock();
            describingHeld_ = true;
            while (!letGo_.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(1ms);
        });
        ready.wait();
    }
    ~ReloadHeldTwice() { LetGo(); }
    ReloadHeldTwice(const ReloadHeldTwice&) = delete;
    ReloadHeldTwice& operator=(const ReloadHeldTwice&) = delete;

    // The next reader that waits for the tables is the send.
    void Sending() { sending_ = true; }
    void LetGo()
    {
        letGo_ = true;
        if (thread_.joinable()) thread_.join();
    }
    // Whether the descriptions were held once the send waited.
    bool DescribingHeld() const { return describingHeld_.load(); }

private:
    std::atomic<bool> sending_{false};
    std::atomic<bool> letGo_{false};
    std::atomic<bool> describingHeld_{false};
    std::thread thread_;
};

class SendDuringAReload : public AssembledShell {
protected:
    CDataStorage& Store() { return dynamic_cast<ShellDataStore&>(*app_->DataStore()).Store(); }
    int Boards()
    {
        const CTRowSet& boards = *Store().GetReferenceSet("boards");
        std::lock_guard lock(boards.GetRowsLock());
        return boards.GetCount();
    }
    std::vector<std::string> OrdersReceived() const
    {
        std::vector<std::string> out;
        for (const std::string& text : server_->CommandTexts())
            if (text.starts_with("o")) out.push_back(text);
        return out;
    }
};

// The order was made on an instrument that the answer of the reconnect
// lacks. The send waits for the reload and wakes as the reload lets the
// tables go, their descriptions still to read: it is refused, naming the
// instrument gone (not "the lists are being updated"), and nothing is sent.
TEST_F(SendDuringAReload, ARowGoneFromTheAnswerWaitedForIsNamedGone)
{
    const std::vector<std::string> instruments = InstrumentsWithout("KDRE");
    ASSERT_FALSE(instruments.empty());
    ASSERT_TRUE(group_->WithMarket(
        [&](kestra::testing::Market& m) { return m.ReplaceReferenceRows("securities", instruments); }));
    ShellOrderServices services(*app_);
    ShellOrderSender sender(*app_);
    orders::COrderData order(services);
    order.SetKind(0);
    for (auto [name, value] :
         std::initializer_list<std::pair<const char*, const char*>>{{"FirmAccount", "L01"},
                                                                    {"Account", "C1"},
                                                                    {"BuySell", "B"},
                                                                    {"MarketLimit", "L"},
                                                                    {"SecurityKey", "TQBRKDRE        "},
                                                                    {"Price", "145.30"},
                                                                    {"Volume", "1"}})
        order.SetParam(name, value);
    const std::string shown = W("Кедр-Энерго - Акции");
    order.SetChosenRows({{"securities", "", "TQBRKDRE        ", W("Инструмент"), shown}});
    ASSERT_GT(Boards(), 0);

    ReloadHeldTwice reload(Store(), Net());
    ASSERT_TRUE(app_->GetMainFrame()->ExecuteCommand(cmd::kReconnect));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Boards() == 0; }, kWaitMs)) << "the reconnect never cleared the tables";
    const std::size_t boxes = boxes_.calls.size();
    reload.Sending();
    EXPECT_EQ(orders::SendOrder(order, sender, false), orders::SendResult::Failed);
    const bool describing = !Store().IsReferenceLoaded();
    reload.LetGo();
    EXPECT_TRUE(reload.DescribingHeld()) << "the send did not wait for the reload";
    EXPECT_TRUE(describing) << "the send woke once the descriptions were read";
    ASSERT_EQ(boxes_.calls.size(), boxes + 1) << Boxes();
    EXPECT_EQ(kestra::cp1251::ToUtf8(boxes_.calls.back().text),
              "Заявка не отправлена: Инструмент " + kestra::cp1251::ToUtf8(shown) + " больше не доступен");
    // Whatever the terminal sent has reached the double by its next command:
    // the session sends its commands in turn.
    ASSERT_TRUE(server_->WaitForCommands(server_->CommandTexts().size() + 1, kLoginWait));
    EXPECT_EQ(OrdersReceived(), std::vector<std::string>{});
}

}  // namespace

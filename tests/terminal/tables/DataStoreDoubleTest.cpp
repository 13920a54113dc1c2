// The data store with the real session against the trading-server double.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "terminal/core/NetNova.h"
#include "terminal/tables/DerivativesTables.h"
#include "terminal/tables/EnumerationStore.h"
#include "terminal/tables/NetNovaStoreSession.h"
#include "terminal/tables/TableDataFactory.h"
#include "testing/trading/TradingServer.h"
#include "tests/common/TestSupport.h"
#include "tests/terminal/tables/DataStoreFakes.h"

namespace kestra::tables::test {
namespace {

using namespace std::chrono_literals;
using namespace kestra::testing;

struct OnDouble {
  std::shared_ptr<TradingGroup> group;
  std::unique_ptr<TradingServer> server;
  FakeSettings settings;
  EnumerationStore enumerations;
  DerivativesTables derivatives;
  TableDataFactory factory{nullptr, enumerations, derivatives};
  std::unique_ptr<CDataStorage> store;
  std::unique_ptr<CNetNova> session;
  std::unique_ptr<NetNovaStoreSession> bridge;

  OnDouble() {
    MarketData market;
    std::string error;
    EXPECT_TRUE(LoadMarketData(kestra::test::SourceDir() / "testing/market/demo.market", &market, &error)) << error;
    TradingGroupSettings users;
    users.name = "main";
    users.users["trader"].password = "secret";
    group = std::make_shared<TradingGroup>(std::move(users), std::move(market));
    server = std::make_unique<TradingServer>(group);
    EXPECT_TRUE(server->Start());

    DataStoreSetup setup;
    setup.settings = &settings;
    setup.tables = &factory;
    setup.waitSlice = 5ms;
    store = std::make_unique<CDataStorage>(setup);
    SessionServices services;
    services.commands.store = store.get();
    services.store = store.get();
    SessionOptions options;
    options.startWorker = false;
    options.timings.answer = 5000ms;
    CNetNova::SetDbSessionId("");
    session = std::make_unique<CNetNova>(services, options);
    session->SetUser("trader", "secret");
    bridge = std::make_unique<NetNovaStoreSession>(*session);
    store->SetSession(bridge.get());
  }
  ~OnDouble() {
    store->StopWorker();
    store->SetSession(nullptr);
    session.reset();
    store.reset();
    CNetNova::SetDbSessionId("");
  }
  std::string Entry() const { return "127.0.0.1:" + std::to_string(server->Port()); }
  std::vector<std::string> Received() const { return server->CommandTexts(); }
};

TEST(DataStoreOnDouble, LoginLoadsReferenceOpensAndPolls) {
  OnDouble d;
  ASSERT_EQ(d.session->Login(d.Entry()), kLoginOk);
  d.server->ClearCommands();
  // What the login flow does.
  d.store->SetPollingActive(true);
  d.store->RequestFullReset();
  d.store->StartWorker();
  d.store->WakeWorker();
  ASSERT_TRUE(WaitFor([&] {
    const auto texts = d.Received();
    return std::count(texts.begin(), texts.end(), "x") >= 2;
  }));
  const auto texts = d.Received();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], "i");
  size_t i = 1;
  while (i < texts.size() && texts[i].starts_with("f")) ++i;
  EXPECT_GE(i, 3u);  // at least the securities and clients filters
  ASSERT_LT(i + 1, texts.size());
  EXPECT_EQ(texts[i], "t1000");
  EXPECT_EQ(texts[i + 1], "x");
  EXPECT_TRUE(d.store->IsReferenceLoaded());
  // The permanent tables were opened and made it into the server list.
  ASSERT_TRUE(WaitFor([&] { return !d.store->GetServerList().empty(); }));
  for (const auto& table : d.store->GetServerList()) EXPECT_TRUE(table->IsPermanent()) << table->GetTableName();
  ASSERT_TRUE(WaitFor([&] { return !d.store->GetSessionMarker().empty(); }));
  EXPECT_TRUE(d.session->IsActive());
  // The poll answers fill the opened tables.
  const auto securities = d.store->FindTable("SECURITIES");
  ASSERT_NE(securities, nullptr);
  EXPECT_TRUE(WaitFor([&] {
    std::lock_guard lock(securities->GetRowsLock());
    return securities->GetRowSet()->GetCount() > 0;
  }));
}

}  // namespace
}  // namespace kestra::tables::test

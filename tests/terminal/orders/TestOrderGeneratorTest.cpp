// The test-order generator over a fake window: the probabilities with a
// seeded stream, the auto-stop, the missing last price, the status cap, the
// counter across Stop and Start, and the one question naming the server.
#include <gtest/gtest.h>

#include "platform/Cp1251.h"
#include "terminal/orders/TestOrderGenerator.h"
#include "tests/terminal/orders/OrderFixtures.h"

namespace kestra::orders::test {
namespace {

struct Sent {
    std::string buySell, marketLimit, price, description;
};

class FakeHost : public ITestOrderHost {
public:
    LastPriceLookup lookup{true, true, "250.5"};
    std::time_t now = 1'000'000;
    bool answer = true;
    std::vector<std::string> questions;
    std::vector<Sent> sent;

    LastPriceLookup FetchLastPrice(const std::string&) override { return lookup; }
    // Runs begun and ended; from the `failsAt`-th order on (counting from
    // 1; 0: none) the means of sending fail.
    int runsBegun = 0, runsEnded = 0;
    std::size_t failsAt = 0;
    void RunBegins() override { ++runsBegun; }
    bool Send(COrderData& order) override
    {
        sent.push_back({order.GetParamValue("BuySell"), order.GetParamValue("MarketLimit"),
                        order.GetParamValue("Price"), order.GetDescription()});
        return failsAt == 0 || sent.size() < failsAt;
    }
    // While true, sending waits for the trader's answer to a box.
    bool held = false;
    bool SendingHeld() const override { return held; }
    void RunEnds() override { ++runsEnded; }
    std::string ServerName() const override { return "127.0.0.1:7001"; }
    bool AskYesNo(const std::string& text) override
    {
        questions.push_back(text);
        return answer;
    }
    std::time_t Now() const override { return now; }
};

struct Fixture {
    FakeOrderServices services;
    COrderData order{services};
    FakeHost host;
    TestOrderGenerator gen{order, host, 7};
    Fixture()
    {
        order.SetParam("SecurityKey", "TQBRSBER");
        order.SetParam("Account", "L01-00000F00");
        gen.SetAutoStop(host.now + 3600);
    }
};

TestOrderInputs Inputs(std::string perTick, std::string market, std::string buy)
{
    TestOrderInputs in;
    in.perTick = std::move(perTick);
    in.marketProbability = std::move(market);
    in.buyProbability = std::move(buy);
    return in;
}

TEST(TestOrderGeneratorTest, ProbabilitiesDecideSideAndKind)
{
    struct Row {
        const char* market;
        const char* buy;
        int minMarket, maxMarket, minBuy, maxBuy;  // of 400 orders
    } rows[] = {
        {"0", "0", 0, 0, 0, 0},          // never market, only sells
        {"1", "1", 400, 400, 400, 400},  // always market, always buys
        {"0", "1", 0, 0, 400, 400},     {"0.5", "0.5", 160, 240, 160, 240}, {"0.1", "0.9", 20, 60, 340, 380},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.market) + "/" + r.buy);
        Fixture f;
        ASSERT_TRUE(f.gen.StartStop(Inputs("400", r.market, r.buy)));
        f.gen.Tick();
        ASSERT_EQ(f.host.sent.size(), 400u);
        int market = 0, buy = 0;
        for (const Sent& s : f.host.sent) {
            market += s.marketLimit == "M";
            buy += s.buySell == "B";
            EXPECT_EQ(s.price, s.marketLimit == "M" ? "" : "250.5");
        }
        EXPECT_GE(market, r.minMarket);
        EXPECT_LE(market, r.maxMarket);
        EXPECT_GE(buy, r.minBuy);
        EXPECT_LE(buy, r.maxBuy);
    }
}

TEST(TestOrderGeneratorTest, SameSeedSameOrders)
{
    Fixture a, b;
    a.gen.StartStop(Inputs("50", "0.5", "0.5"));
    b.gen.StartStop(Inputs("50", "0.5", "0.5"));
    a.gen.Tick();
    b.gen.Tick();
    ASSERT_EQ(a.host.sent.size(), 50u);
    for (std::size_t i = 0; i < 50; ++i) {
        EXPECT_EQ(a.host.sent[i].buySell, b.host.sent[i].buySell);
        EXPECT_EQ(a.host.sent[i].marketLimit, b.host.sent[i].marketLimit);
    }
}

TEST(TestOrderGeneratorTest, StreamIsTheFifteenBitGenerator)
{
    // Hand-computed from x = x * 1103515245 + 12345, output (x / 65536) % 32768.
    Rand15 r(1);
    EXPECT_EQ(r.Next(), 16838);
    EXPECT_EQ(r.Next(), 5758);
    EXPECT_EQ(r.Next(), 10113);
}

TEST(TestOrderGeneratorTest, TickSendsTheBatchWithDescriptions)
{
    Fixture f;
    ASSERT_TRUE(f.gen.StartStop(Inputs("2", "0", "0")));
    f.gen.Tick();
    ASSERT_EQ(f.host.sent.size(), 2u);
    EXPECT_EQ(f.host.sent[0].buySell, "S");
    EXPECT_EQ(f.host.sent[0].marketLimit, "L");
    const std::string time = f.gen.Status().back().substr(std::string("Started at ").size());
    EXPECT_EQ(f.host.sent[0].description,
              "OrdersGen " + time + " " + W("№") + "0: sell limited (inpack" + W("№") + "1)");
    EXPECT_EQ(f.host.sent[1].description,
              "OrdersGen " + time + " " + W("№") + "1: sell limited (inpack" + W("№") + "2)");
    EXPECT_EQ(f.gen.Status().front(), f.host.sent[1].description);
    EXPECT_EQ(f.gen.Params()[4], "Price = 250.5");
    EXPECT_EQ(f.order.GetParamValue("Volume"), "1");
}

// A run is one action of the trader: when the means of sending fail at an
// order (the signing, the connection the run began on, a session not yet
// known), the run stops there and sends no more, in this tick or the next.
TEST(TestOrderGeneratorTest, ARunStopsWhereTheMeansOfSendingFail)
{
    Fixture f;
    f.host.failsAt = 2;
    ASSERT_TRUE(f.gen.StartStop(Inputs("3", "0", "1")));
    EXPECT_EQ(f.host.runsBegun, 1);
    f.gen.Tick();
    EXPECT_EQ(f.host.sent.size(), 2u) << "orders after the failed one were sent";
    EXPECT_FALSE(f.gen.Running());
    EXPECT_EQ(f.host.runsEnded, 1);
    EXPECT_TRUE(f.gen.Status().front().starts_with("Stopped at ")) << f.gen.Status().front();
    f.gen.Tick();
    EXPECT_EQ(f.host.sent.size(), 2u);
}

// A run started while sending waits for the trader's answer to a box sends
// nothing and tells no order: its status says it started and stopped, and
// the counter stays. Once sending goes on again, the run's orders go.
TEST(TestOrderGeneratorTest, ARunWhileSendingIsHeldTellsNoOrder)
{
    Fixture f;
    f.host.held = true;
    ASSERT_TRUE(f.gen.StartStop(Inputs("2", "0", "1")));
    f.gen.Tick();
    EXPECT_EQ(f.host.sent.size(), 0u);
    EXPECT_FALSE(f.gen.Running());
    EXPECT_EQ(f.gen.Counter(), 0);
    const std::vector<std::string> status(f.gen.Status().begin(), f.gen.Status().end());
    ASSERT_EQ(status.size(), 2u);
    EXPECT_TRUE(status[0].starts_with("Stopped at ")) << status[0];
    EXPECT_TRUE(status[1].starts_with("Started at ")) << status[1];
    EXPECT_EQ(f.host.runsEnded, 1);

    f.host.held = false;
    ASSERT_TRUE(f.gen.StartStop(Inputs("2", "0", "1")));
    f.gen.Tick();
    EXPECT_EQ(f.host.sent.size(), 2u);
    EXPECT_EQ(f.gen.Counter(), 2);
    EXPECT_TRUE(f.gen.Status().front().starts_with("OrdersGen ")) << f.gen.Status().front();
}

TEST(TestOrderGeneratorTest, StartAsksOnceNamingTheServer)
{
    Fixture f;
    f.host.answer = false;
    EXPECT_FALSE(f.gen.StartStop(Inputs("1", "0.5", "0.5")));
    EXPECT_FALSE(f.gen.Running());
    f.host.answer = true;
    EXPECT_TRUE(f.gen.StartStop(Inputs("1", "0.5", "0.5")));
    EXPECT_TRUE(f.gen.StartStop(Inputs("1", "0.5", "0.5")));  // stop
    EXPECT_TRUE(f.gen.StartStop(Inputs("1", "0.5", "0.5")));  // start again, not asked
    ASSERT_EQ(f.host.questions.size(), 2u);
    EXPECT_EQ(f.host.questions[1], "Send test orders to the server 127.0.0.1:7001?");
}

TEST(TestOrderGeneratorTest, RangeChecksStartNothing)
{
    const TestOrderInputs bad[] = {
        {"9", "1", "0.5", "0.5"},       {"100000000", "1", "0.5", "0.5"}, {"2000", "0", "0.5", "0.5"},
        {"2000", "1000", "0.5", "0.5"}, {"2000", "1", "1.5", "0.5"},      {"2000", "1", "0.5", "-0.1"},
        {"x", "1", "0.5", "0.5"},       {"2000", "1", "", "0.5"},
    };
    for (const auto& in : bad) {
        Fixture f;
        EXPECT_FALSE(f.gen.StartStop(in)) << in.period << " " << in.perTick << " " << in.marketProbability;
        EXPECT_TRUE(f.host.questions.empty());
    }
    const auto ok = ParseTestOrderInputs({"10", "999", "0", "1"});
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->periodMs, 10u);
    EXPECT_EQ(ok->perTick, 999u);
}

TEST(TestOrderGeneratorTest, AutoStopInThePastStopsAtTheFirstTick)
{
    Fixture f;
    f.gen.SetAutoStop(f.host.now - 1);
    ASSERT_TRUE(f.gen.StartStop(Inputs("1", "0.5", "0.5")));
    f.gen.Tick();
    EXPECT_FALSE(f.gen.Running());
    EXPECT_TRUE(f.host.sent.empty());
    EXPECT_EQ(f.gen.Status()[1], "Auto-stop");
    EXPECT_EQ(f.gen.Status()[0].rfind("Stopped at ", 0), 0u);
}

TEST(TestOrderGeneratorTest, NoLastPriceSendsNothingAndSaysSo)
{
    Fixture f;
    f.host.lookup = {false, false, ""};  // the table is not open
    ASSERT_TRUE(f.gen.StartStop(Inputs("1", "0.5", "0.5")));
    f.gen.Tick();
    f.gen.Tick();
    EXPECT_TRUE(f.host.sent.empty());
    EXPECT_EQ(f.gen.Status()[0], "Can't get last price from SECURITIES!");
    EXPECT_EQ(f.gen.Status()[1], "Can't get last price from SECURITIES!");
    EXPECT_EQ(f.gen.Params()[4], "Price is undefined");
    // A known price is kept while the row is missing.
    f.host.lookup = {true, true, "10"};
    f.gen.Tick();
    f.host.lookup = {true, false, ""};
    f.gen.Tick();
    ASSERT_EQ(f.host.sent.size(), 2u);
}

TEST(TestOrderGeneratorTest, StatusCappedAndCounterKeptAcrossStopStart)
{
    Fixture f;
    ASSERT_TRUE(f.gen.StartStop(Inputs("150", "0", "0")));
    f.gen.Tick();
    f.gen.Tick();
    f.gen.Tick();
    EXPECT_EQ(f.gen.Status().size(), 200u + 150u);  // trimmed before the tick's lines
    f.gen.StartStop({});
    f.gen.StartStop(Inputs("1", "0", "0"));
    f.gen.Tick();
    EXPECT_EQ(f.gen.Counter(), 451);
    EXPECT_NE(f.gen.Status().front().find(W("№") + "450:"), std::string::npos);
    EXPECT_EQ(f.gen.Status().size(), 201u);
}

}  // namespace
}  // namespace kestra::orders::test

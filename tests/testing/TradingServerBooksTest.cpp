// The trading-server double's order books and the deletes of rows it sends.
#include "tests/testing/TradingTestClient.h"

#include "terminal/core/StrUtils.h"

using namespace kestra::testing;
using namespace kestra::testing::test;

namespace {

const std::string kAaaaBook = "BIDSTQBR" + PadRight("AAAA", 12);

TEST(TradingServerBooks, OrderBookOfAnInstrumentHoldsFiveOffersAboveFiveBids)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    c.Call("a" + kAaaaBook + "T");
    // AAAA trades at 100.00 with a step of 0.01: offers from 100.01 up, bids
    // from 99.99 down; "-" where a side has no lots.
    EXPECT_EQ(c.Call("x"), std::string("\x03S1\n\x01\n100\n") +
                               "-^100.05^13\n-^100.04^40\n-^100.03^27\n-^100.02^14\n-^100.01^1\n"
                               "6^99.99^-\n19^99.98^-\n32^99.97^-\n5^99.96^-\n18^99.95^-\n\x01\n101\n");
    // Nothing changed: nothing is sent.
    EXPECT_EQ(c.Call("x"), std::string("\x00", 1));

    // The quotes move: the whole book comes again around the new price.
    d.group->WithMarket([](Market& m) { return m.SetLastPrice("TQBR", "AAAA", 10050); });
    const std::string moved = c.Call("x");
    EXPECT_NE(moved.find("-^100.51^"), std::string::npos) << moved;
    EXPECT_NE(moved.find("^100.49^-\n"), std::string::npos) << moved;
    EXPECT_EQ(moved.find("^99.99^"), std::string::npos) << moved;
}

// A book as an auction shows it, both sides at one price, stands until the
// quotes move again.
TEST(TradingServerBooks, ABookSetAsAnAuctionShowsItUntilTheQuotesMove)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    c.Call("a" + kAaaaBook + "T");
    c.Call("x");
    EXPECT_TRUE(d.group->WithMarket([](Market& m) {
        return m.SetBookRows("TQBR", "AAAA",
                             {{{"Bid", "-"}, {"Price", "100.02"}, {"Offer", "60"}},
                              {{"Bid", "1"}, {"Price", "100.02"}, {"Offer", "-"}}});
    }));
    EXPECT_FALSE(d.group->WithMarket([](Market& m) { return m.SetBookRows("TQBR", "ZZZZ", {}); }));
    EXPECT_EQ(c.Call("x"), std::string("\x03S1\n\x01\n102\n-^100.02^60\n1^100.02^-\n\x01\n103\n"));
    EXPECT_EQ(c.Call("x"), std::string("\x00", 1));

    d.group->WithMarket([](Market& m) { return m.SetLastPrice("TQBR", "AAAA", 10000); });
    const std::string moved = c.Call("x");
    EXPECT_NE(moved.find("-^100.01^"), std::string::npos) << moved;
    EXPECT_EQ(moved.find("1^100.02^-"), std::string::npos) << moved;
}

TEST(TradingServerBooks, BooksExistOnlyForKnownInstruments)
{
    Double d;
    d.group->WithMarket([](Market& m) {
        EXPECT_NE(m.FindTable(kAaaaBook), nullptr);
        EXPECT_EQ(m.FindTable("BIDSTQBR" + PadRight("ZZZZ", 12)), nullptr);
        EXPECT_EQ(m.FindTable("BIDDTQBR" + PadRight("AAAA", 12)), nullptr);
        return 0;
    });
}

TEST(TradingServerBooks, DeletedRowReachesReadersThatHadItAsHashes)
{
    Double d;
    TradingClient c(d.server.Port());
    c.LogIn();
    c.Call("aSECURITIEST");
    c.Call("x");
    EXPECT_TRUE(d.group->WithMarket([](Market& m) { return m.RemoveInstrumentRow("TQBR", "AAAA"); }));
    EXPECT_FALSE(d.group->WithMarket([](Market& m) { return m.RemoveInstrumentRow("TQBR", "AAAA"); }));
    EXPECT_EQ(c.Call("x"), std::string("\x03S1\n\x01\n102\nTQBRAAAA        ^###\n\x01\n103\n"));

    // A reader that opens the table afterwards never had the row: no delete for it.
    TradingClient late(d.server.Port());
    late.LogIn();
    late.Call("aSECURITIEST");
    const std::string first = late.Call("x");
    EXPECT_EQ(first.find("###"), std::string::npos) << first;
    EXPECT_EQ(first.find("AAAA"), std::string::npos) << first;
    EXPECT_NE(first.find("BBBB"), std::string::npos) << first;
}

}  // namespace

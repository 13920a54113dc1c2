/*
 * Checks that ConvertBidsUpdate reorders the data lines of a text block by the price field, in
 * either direction, and leaves the first line, the \x01 line and what follows in place.
 */
#include <gtest/gtest.h>

#include "terminal/tables/CTHeader.h"
#include "terminal/tables/OrderBookUpdate.h"
#include "terminal/tables/ValueKinds.h"

using namespace kestra::tables;

namespace {

class OrderBookUpdateTest : public ::testing::Test {
protected:
    OrderBookUpdateTest() { price = header.AddColumn("Price", "Price", 10, kKindPrice, true, -1); }
    CTHeader header;
    CTColumn* price;
};

TEST_F(OrderBookUpdateTest, PriceLinesAreSortedAscendingOrDescendingBetweenTheFirstAndTheEndLine)
{
    const std::string block = "first^line\n"
                              "k1^101.5^10\r\n"
                              "k2^99.25^20\n"
                              "k3^1000^1\n"
                              "k4^99.25^5\n"
                              "\x01\n"
                              "token\n";
    // Prices compare as numbers: as text, 1000 would come before 101.5. The equal prices of k2 and
    // k4 keep their incoming order in both directions, and k1 takes its \r along.
    EXPECT_EQ(ConvertBidsUpdate(block, *price, 2, false),
              "first^line\nk2^99.25^20\nk4^99.25^5\nk1^101.5^10\r\nk3^1000^1\n\x01\ntoken\n");
    EXPECT_EQ(ConvertBidsUpdate(block, *price, 2, true),
              "first^line\nk3^1000^1\nk1^101.5^10\r\nk2^99.25^20\nk4^99.25^5\n\x01\ntoken\n");
}

TEST_F(OrderBookUpdateTest, ABlockWithoutDataLinesIsUnchanged)
{
    // With nothing between the first line and the \x01 line there is nothing to sort.
    EXPECT_EQ(ConvertBidsUpdate("first\n\x01\ntoken\n", *price, 2, false), "first\n\x01\ntoken\n");
    EXPECT_EQ(ConvertBidsUpdate("", *price, 2, false), "");
}

}  // namespace

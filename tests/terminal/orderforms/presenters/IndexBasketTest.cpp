// The index basket's arithmetic on cell texts: corrected prices, lots by
// side, weights, differences, and the two automatic correction modes.
#include <gtest/gtest.h>

#include "terminal/orderforms/presenters/IndexBasket.h"

namespace kestra::orderforms::idx {
namespace {

// Figures are given as text, so a value such as 100.37 reaches the arithmetic without first
// becoming a double literal.
ExactNumber N(const char* text) { return ExactNumber::Parse(text); }

// A constituent: lot, corrected price, issue volume, valuation, current lots.
BasketRow Row(const char* lot, const char* price, const char* issue, const char* valuation, const char* held = "")
{
    BasketRow row;
    row.cells[kLot] = std::string(lot);
    row.cells[kCorrectedPrice] = std::string(price);
    row.cells[kIssueVolume] = std::string(issue);
    row.cells[kValuation] = std::string(valuation);
    // An empty text stands for no position; the tests below expect such a row to add nothing to
    // the current value.
    row.cells[kCurrentLots] = std::string(held);
    return row;
}

// The correction is a percentage added for a buy and taken off for a sell, and both sides then
// round down to a whole step. 100.37 plus 1% is 101.3737, giving 101.37; less 1% it is 99.3663,
// giving 99.36. With a step of 0.5, 250 less 1.5% is 246.25, giving 246.00.
TEST(IndexBasket, CorrectedPriceRoundsDownToTheStep)
{
    struct Case {
        const char *last, *step, *correction;
        bool buy;
        const char* expected;
    } cases[] = {
        {"100.37", "0.01", "1", true, "101.37"}, {"100.37", "0.01", "1", false, "99.36"},
        {"100.37", "0.01", "0", true, "100.37"}, {"250", "0.5", "1.5", true, "253.50"},
        {"250", "0.5", "1.5", false, "246.00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrectedPrice(N(c.last), N(c.step), N(c.correction), c.buy).Text(2), c.expected)
            << c.last << " " << c.correction << (c.buy ? " buy" : " sell");
}

TEST(IndexBasket, LotsFloorForBuyAndCeilForSell)
{
    // One lot costs 10 * 250 = 2500, so 100001 buys 40.0004 lots. A buy drops the fraction and
    // stays within the amount; a sell takes 41 lots, and its value of 102500 exceeds the amount
    // asked for.
    struct Case {
        bool buy;
        const char *amount, *lots, *value;
    } cases[] = {
        {true, "100000", "40", "100000.00"},  // one constituent of weight 1
        {false, "100000", "40", "100000.00"}, {true, "100001", "40", "100000.00"},
        {false, "100001", "41", "102500.00"}, {true, "0", "0", "0.00"},
    };
    for (const Case& c : cases) {
        IndexBasket basket;
        basket.rows.push_back(Row("10", "250", "1000", "1"));
        CurrentValues(basket);
        Recalculate(basket, N(c.amount), c.buy);
        EXPECT_EQ(basket.rows[0].cells[kIndexWeight], "1.000000");
        EXPECT_EQ(basket.rows[0].cells[kLots], c.lots) << c.amount;
        EXPECT_EQ(basket.rows[0].cells[kOperationValue], c.value) << c.amount;
        EXPECT_EQ(basket.totals[kOperationValue], c.value);
    }
    // Half the weight on a sell: the ceiling of exactly 20 stays 20.
    IndexBasket half;
    // Issue volume times valuation is 5 for both rows, so each weighs one half although their
    // prices differ. Each gets 50000: 20 lots at 10 * 250, and 100 lots at 500.
    half.rows.push_back(Row("10", "250", "1", "5"));
    half.rows.push_back(Row("1", "500", "1", "5"));
    Recalculate(half, N("100000"), false);
    EXPECT_EQ(half.rows[0].cells[kIndexWeight], "0.500000");
    EXPECT_EQ(half.rows[0].cells[kLots], "20");
    EXPECT_EQ(half.rows[1].cells[kLots], "100");
    EXPECT_EQ(half.totals[kIndexWeight], "1.000000");
}

TEST(IndexBasket, EmptyFiguresAndZeroTotals)
{
    IndexBasket basket;
    // Each row lacks one factor of its weight, so the weights have a zero total to be divided by.
    // The rows must still get defined texts, with zero lots and a dash for the difference.
    basket.rows.push_back(Row("10", "250", "", "12"));
    basket.rows.push_back(Row("10", "250", "5", ""));
    CurrentValues(basket);
    EXPECT_EQ(basket.totals[kCurrentValue], "0.00");
    EXPECT_EQ(basket.rows[0].cells[kCurrentWeight], "") << "no current value, no current weight";
    // The total weight reads one even when no row has a weight, so it can't be taken as the sum of
    // the rows here.
    EXPECT_EQ(basket.totals[kCurrentWeight], "1.000000");
    Recalculate(basket, N("100000"), true);
    for (const BasketRow& row : basket.rows) {
        EXPECT_EQ(row.cells[kIndexWeight], "0.000000");
        EXPECT_EQ(row.cells[kLots], "0");
        EXPECT_EQ(row.cells[kDifference], "-");
        EXPECT_EQ(row.cells[kWeightAfter], "0.000000");
    }
    EXPECT_EQ(basket.totals[kDifference], "0.0000%");
    EXPECT_EQ(basket.totals[kWeightAfter], "1.000000");
}

TEST(IndexBasket, WeightsAfterTheOperationAndDifferences)
{
    IndexBasket basket;
    basket.rows.push_back(Row("1", "10", "1", "1"));
    basket.rows.push_back(Row("1", "10", "1", "1", "100"));
    CurrentValues(basket);
    EXPECT_EQ(basket.rows[1].cells[kCurrentValue], "1000.00");
    EXPECT_EQ(basket.rows[1].cells[kCurrentWeight], "1.000000");
    Recalculate(basket, N("1000"), true);
    // 50 lots each: 500 / 2000 and 1500 / 2000 of the holding after.
    EXPECT_EQ(basket.rows[0].cells[kWeightAfter], "0.250000");
    EXPECT_EQ(basket.rows[1].cells[kWeightAfter], "0.750000");
    // The difference is relative to the index weight, not in points of weight: (0.25 - 0.5) / 0.5
    // is -50%.
    EXPECT_EQ(basket.rows[0].cells[kDifference], "-50.0000%");
    EXPECT_EQ(basket.rows[1].cells[kDifference], "50.0000%");
    EXPECT_EQ(basket.totals[kDifference], "0.0000%");
    // A sale takes the operation off the holding; selling all of it leaves no weights.
    Recalculate(basket, N("500"), false);
    // Each call starts from the current holding of 1000, not from the result of the previous call.
    // Selling 250 of each leaves -250 and 750 out of 500, so a row sold without a holding gets a
    // negative weight.
    EXPECT_EQ(basket.rows[0].cells[kWeightAfter], "-0.500000");
    EXPECT_EQ(basket.rows[1].cells[kWeightAfter], "1.500000");
    // The rows end at -500 and 500, so only their sum is zero; the weight must come out as zero
    // instead of dividing by that sum.
    Recalculate(basket, N("1000"), false);
    EXPECT_EQ(basket.rows[1].cells[kWeightAfter], "0.000000");
}

// An underweight cheap constituent beside an overweight dear one whose lot
// does not fit the amount: the gap is a hundred lots of the cheap one.
IndexBasket Underweight()
{
    IndexBasket basket;
    basket.rows.push_back(Row("1", "10", "1", "1"));
    basket.rows.push_back(Row("1", "1000", "1", "1", "10"));
    // Current values are worked out here because AutoCorrect weighs the holding; a test that
    // changes the held lots afterwards has to call this again.
    CurrentValues(basket);
    return basket;
}

TEST(IndexBasket, AutomaticCorrectionModes)
{
    IndexBasket minimal = Underweight();
    minimal.rows[1].cells[kCorrection] = std::string("7");  // a hand correction is replaced
    // AutoCorrect works out the lots itself, so no Recalculate comes first. Each row gets 999: 99
    // lots at 10, and none at 1000. The minimal mode adds a single lot to the underweight row,
    // making 100 * 10 = 1000. The correction has its own cell, and the lots cell stays at 99.
    AutoCorrect(minimal, N("1998"), true, CorrectionMode::kMinimal);
    EXPECT_EQ(minimal.rows[0].cells[kLots], "99");
    EXPECT_EQ(minimal.rows[0].cells[kCorrection], "1");
    EXPECT_EQ(minimal.rows[1].cells[kCorrection], "0");
    EXPECT_EQ(minimal.totals[kOperationValue], "1000.00");

    IndexBasket closest = Underweight();
    // The lots alone come to 990, leaving 1008 of the amount. At 10 a lot that is 100 whole lots,
    // so the operation is 199 * 10 = 1990 and the remaining 8 is less than one lot.
    AutoCorrect(closest, N("1998"), true, CorrectionMode::kClosest);
    EXPECT_EQ(closest.rows[0].cells[kCorrection], "100");
    EXPECT_EQ(closest.rows[0].cells[kOperationValue], "1990.00");
    EXPECT_EQ(closest.totals[kOperationValue], "1990.00");

    // A sale rounds the correction up: a gap of -1008 at 10 is -100 lots.
    IndexBasket sale = Underweight();
    sale.rows[1].cells[kCurrentLots] = std::string("");
    sale.rows[0].cells[kCurrentLots] = std::string("1000");
    CurrentValues(sale);
    // Each row's share is again 999, but a sale rounds up: 99.9 lots become 100, and 0.999 of a
    // lot becomes 1.
    AutoCorrect(sale, N("1998"), false, CorrectionMode::kClosest);
    EXPECT_EQ(sale.rows[0].cells[kLots], "100");
    EXPECT_EQ(sale.rows[1].cells[kLots], "1");
}

TEST(IndexBasket, AutomaticCorrectionStopsWhenTheAmountIsMet)
{
    IndexBasket basket;
    basket.rows.push_back(Row("1", "10", "1", "1"));
    basket.rows.push_back(Row("1", "10", "1", "1", "100"));
    CurrentValues(basket);
    // 50 lots of each row at 10 use up the 1000 exactly. With no gap left, nothing is corrected,
    // even for a row that is still below its index weight.
    AutoCorrect(basket, N("1000"), true, CorrectionMode::kClosest);
    EXPECT_EQ(basket.rows[0].cells[kDifference], "-50.0000%") << "still underweight";
    EXPECT_EQ(basket.rows[0].cells[kCorrection], "0");
    EXPECT_EQ(basket.totals[kOperationValue], "1000.00");
}

TEST(IndexBasket, NormalisedWeightsAndDuplicates)
{
    IndexBasket basket;
    int row = -1;
    EXPECT_TRUE(basket.Add("TQBRAAA         ", row));
    EXPECT_TRUE(basket.Add("TQBRBBB         ", row));
    EXPECT_EQ(row, 1);
    // For a duplicate, Add returns false and sets the row to the existing entry, so the caller can
    // point to it; the basket doesn't grow.
    EXPECT_FALSE(basket.Add("TQBRAAA         ", row));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(basket.Size(), 2);
    basket.rows[0].cells[kIndexWeight] = std::string("0.2");
    // A decimal comma is read like a point, so the sum is 0.5 and the weights become 0.2 / 0.5 and
    // 0.3 / 0.5.
    basket.rows[1].cells[kIndexWeight] = std::string("0,3");
    NormalizeWeights(basket);
    EXPECT_EQ(basket.rows[0].cells[kIndexWeight], "0.400000");
    EXPECT_EQ(basket.rows[1].cells[kIndexWeight], "0.600000");
    IndexBasket zero;
    zero.rows.push_back(Row("1", "1", "", ""));
    zero.rows[0].cells[kIndexWeight] = std::string("0");
    NormalizeWeights(zero);
    // With a zero sum there is nothing to scale by, so the cell keeps its text as typed and isn't
    // even reformatted to six decimals.
    EXPECT_EQ(zero.rows[0].cells[kIndexWeight], "0");
}

}  // namespace
}  // namespace kestra::orderforms::idx

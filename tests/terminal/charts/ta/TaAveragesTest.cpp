// SMA, EMA, momentum and MACD: hand-computed vectors, the seeding rules, the
// parameter checks and look-backs.
#include <gtest/gtest.h>

#include <climits>
#include <random>
#include <vector>

#include "TaExpect.h"
#include "terminal/charts/ta/TaLib.h"

namespace {

struct OneLineCase {
    const char* name;
    // SMA, EMA and MOM share this signature: first and last input index, input, period, then the
    // index of the first output, the number of outputs and the outputs themselves.
    TA_RetCode (*fn)(int, int, const double*, int, int*, int*, double*);
    std::vector<double> in;
    int periods;
    // Input index that the first output belongs to, since outputs are packed from position 0.
    int begIdx;
    std::vector<Want> out;
};

TEST(TaAverages, HandComputedVectors)
{
    // In the 1e16 case neighbouring doubles are 2 apart, so 1e16 + 1 rounds back to 1e16 and the
    // first mean is 5e15. Taking 1e16 away leaves 0, adding the next 1 gives 1, and the mean is
    // 0.5. For the EMA of three, k = 2 / (3 + 1) = 0.5, so 1..5 goes from the seed 2 to 2 + (4 -
    // 2) * 0.5 = 3. Momentum is a plain difference, 9 - 1 = 8.
    const std::vector<OneLineCase> cases = {
        {"SMA(5) of 1..7", TA_SMA, {1, 2, 3, 4, 5, 6, 7}, 5, 4, {Exact(3), Exact(4), Exact(5)}},
        // The running sum absorbs the 1 added to 1e16 and keeps lacking it
        // (summing each window afresh would give 1, 1).
        {"SMA(2) running sum", TA_SMA, {1e16, 1, 1, 1}, 2, 1, {Exact(5e15), Exact(0.5), Exact(0.5)}},
        {"EMA(3) of 1..5", TA_EMA, {1, 2, 3, 4, 5}, 3, 2, {Exact(2), Exact(3), Exact(4)}},
        // Seeded with the mean of the first three (2), then k = 0.5.
        {"EMA(3) seed then smoothing", TA_EMA, {0, 0, 6, 0, 0}, 3, 2, {Exact(2), Exact(1), Exact(0.5)}},
        {"MOM(2)", TA_MOM, {1, 4, 9, 16}, 2, 2, {Exact(8), Exact(12)}},
        {"MOM(1)", TA_MOM, {3, 5, 4}, 1, 1, {Exact(2), Exact(-1)}},
    };
    for (const auto& c : cases) {
        std::vector<double> out(c.in.size(), -1.0);
        // Preset to -1, which no valid result has, so an index or count the function failed to
        // write shows up.
        int beg = -1, nb = -1;
        ASSERT_EQ(c.fn(0, static_cast<int>(c.in.size()) - 1, c.in.data(), c.periods, &beg, &nb, out.data()), TA_SUCCESS)
            << c.name;
        EXPECT_EQ(beg, c.begIdx) << c.name;
        ExpectValues(out.data(), nb, c.out, c.name);
    }
}

// A period longer than the data is not an error: the call succeeds with start index 0 and no
// outputs. Momentum over three bars needs a fourth one to subtract from, so three are too few as
// well.
TEST(TaAverages, TooFewBarsGiveNoOutputAndSuccess)
{
    const double in[] = {1, 2, 3};
    double out[3];
    int beg = -1, nb = -1;
    EXPECT_EQ(TA_SMA(0, 2, in, 5, &beg, &nb, out), TA_SUCCESS);
    EXPECT_EQ(beg, 0);
    EXPECT_EQ(nb, 0);
    EXPECT_EQ(TA_MOM(0, 2, in, 3, &beg, &nb, out), TA_SUCCESS);
    EXPECT_EQ(nb, 0);
}

struct MacdCase {
    const char* name;
    int fast, slow, signal;
    // The three lines start at the same input index and have the same length, so one index serves
    // them all.
    int begIdx;
    std::vector<Want> macd, signalLine, hist;
};

// The signal of the first case smooths the MACD line with k = 2 / 3. Its seed is the mean of 1 and
// 0, 0.5 at index 3. Then 0.5 + (-1/6 - 0.5) * 2/3 = 1/18, and the same step with -5/36 gives
// -2/27. The histogram is MACD minus signal, so 0 - 0.5 = -0.5 comes first. With the fast period
// longer than the slow one the two change places, so the second case expects the same numbers.
TEST(TaAverages, MacdVectors)
{
    const std::vector<double> in = {0, 0, 6, 0, 0, 0};
    // Slow EMA(3) seeded at index 2 with (0+0+6)/3 = 2; the fast EMA(2) seeded
    // over the two bars that end there, (0+6)/2 = 3 (a seed over in[0..1]
    // would give a MACD of 2 at index 2). MACD from index 2: 1, 0, -1/6, -5/36.
    const std::vector<MacdCase> cases = {
        {"MACD(2,3,2)",
         2,
         3,
         2,
         3,
         {Near(0), Near(-1.0 / 6), Near(-5.0 / 36)},
         {Near(0.5), Near(1.0 / 18), Near(-2.0 / 27)},
         {Near(-0.5), Near(-2.0 / 9), Near(-7.0 / 108)}},
        {"MACD(3,2,2) swaps",
         3,
         2,
         2,
         3,
         {Near(0), Near(-1.0 / 6), Near(-5.0 / 36)},
         {Near(0.5), Near(1.0 / 18), Near(-2.0 / 27)},
         {Near(-0.5), Near(-2.0 / 9), Near(-7.0 / 108)}},
        // A signal of one period is the MACD line itself, from the slow period's first bar.
        {"MACD(2,3,1)",
         2,
         3,
         1,
         2,
         {Exact(1), Near(0), Near(-1.0 / 6), Near(-5.0 / 36)},
         {Exact(1), Near(0), Near(-1.0 / 6), Near(-5.0 / 36)},
         {Exact(0), Exact(0), Exact(0), Exact(0)}},
    };
    for (const auto& c : cases) {
        std::vector<double> macd(in.size()), signal(in.size()), hist(in.size());
        int beg = -1, nb = -1;
        ASSERT_EQ(
            TA_MACD(0, 5, in.data(), c.fast, c.slow, c.signal, &beg, &nb, macd.data(), signal.data(), hist.data()),
            TA_SUCCESS)
            << c.name;
        EXPECT_EQ(beg, c.begIdx) << c.name;
        // The look-back function has to agree with where the outputs really begin: (3 - 1) + (2 -
        // 1) = 3 for the first case.
        EXPECT_EQ(beg, TA_MACD_Lookback(c.fast, c.slow, c.signal)) << c.name;
        ExpectValues(macd.data(), nb, c.macd, c.name);
        ExpectValues(signal.data(), nb, c.signalLine, c.name);
        ExpectValues(hist.data(), nb, c.hist, c.name);
    }
}

// With a signal of one period the smoothing factor is 2 / (1 + 1) = 1, so each signal value is the
// MACD value itself and the histogram is exactly zero. The comparison is exact on purpose: a
// rounding step in between would break it.
TEST(TaAverages, MacdSignalOneEqualsMacdBitForBit)
{
    // The fixed seed repeats the same prices on each run. The checks compare results with one
    // another, so they do not depend on which prices come out.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> price(90.0, 110.0);
    std::vector<double> in(200);
    for (double& v : in)
        v = price(rng);
    std::vector<double> macd(in.size()), signal(in.size()), hist(in.size());
    int beg = -1, nb = -1;
    ASSERT_EQ(TA_MACD(0, 199, in.data(), 12, 26, 1, &beg, &nb, macd.data(), signal.data(), hist.data()), TA_SUCCESS);
    // The slow average of 26 bars has its first value at index 25, which leaves 200 - 25 = 175
    // outputs.
    EXPECT_EQ(beg, 25);
    EXPECT_EQ(nb, 175);
    for (int i = 0; i < nb; ++i) {
        EXPECT_EQ(signal[i], macd[i]);
        EXPECT_EQ(hist[i], 0.0);
    }
    // The MACD line is the same as with any other signal period, shifted.
    std::vector<double> macd9(in.size()), signal9(in.size()), hist9(in.size());
    int beg9 = -1, nb9 = -1;
    ASSERT_EQ(TA_MACD(0, 199, in.data(), 12, 26, 9, &beg9, &nb9, macd9.data(), signal9.data(), hist9.data()),
              TA_SUCCESS);
    // Nine signal periods need eight more MACD values, 25 + 8 = 33. Output 0 here therefore
    // belongs to the same bar as output 8 of the first call, hence the shift in the loop.
    EXPECT_EQ(beg9, 33);
    for (int i = 0; i < nb9; ++i)
        EXPECT_EQ(macd9[i], macd[i + 8]);
}

// Each function with bad indexes, empty input, out-of-range periods and null arrays.
TEST(TaAverages, ValidationTable)
{
    const double in[] = {1, 2, 3, 4, 5, 6};
    double out[6], out2[6], out3[6];
    // Shared by all the calls in the table and not checked, as this test looks at return codes
    // alone.
    int beg = 0, nb = 0;
    struct Case {
        const char* name;
        TA_RetCode rc;
        TA_RetCode want;
    };
    // The calls run while the table is being filled; the loop afterwards just compares codes. The
    // indexes are checked first: an end below the start wins even over a null input and a bad
    // period. SMA and EMA take periods from 2, SMA up to 100000, while momentum and the MACD
    // signal accept 1. A valid period longer than the six bars is still a success.
    const Case cases[] = {
        {"SMA start -1", TA_SMA(-1, 5, in, 2, &beg, &nb, out), TA_OUT_OF_RANGE_START_INDEX},
        {"SMA end < start", TA_SMA(3, 2, in, 2, &beg, &nb, out), TA_OUT_OF_RANGE_END_INDEX},
        {"SMA empty input", TA_SMA(0, -1, in, 2, &beg, &nb, out), TA_OUT_OF_RANGE_END_INDEX},
        {"SMA periods 1", TA_SMA(0, 5, in, 1, &beg, &nb, out), TA_BAD_PARAM},
        {"SMA periods 0", TA_SMA(0, 5, in, 0, &beg, &nb, out), TA_BAD_PARAM},
        {"SMA periods 100001", TA_SMA(0, 5, in, 100001, &beg, &nb, out), TA_BAD_PARAM},
        {"SMA periods 100000", TA_SMA(0, 5, in, 100000, &beg, &nb, out), TA_SUCCESS},
        {"SMA null input", TA_SMA(0, 5, nullptr, 2, &beg, &nb, out), TA_BAD_PARAM},
        {"SMA null output", TA_SMA(0, 5, in, 2, &beg, &nb, nullptr), TA_BAD_PARAM},
        {"SMA empty before null", TA_SMA(0, -1, nullptr, 0, &beg, &nb, nullptr), TA_OUT_OF_RANGE_END_INDEX},
        {"EMA empty input", TA_EMA(0, -1, in, 3, &beg, &nb, out), TA_OUT_OF_RANGE_END_INDEX},
        {"EMA periods 1", TA_EMA(0, 5, in, 1, &beg, &nb, out), TA_BAD_PARAM},
        {"EMA periods 2", TA_EMA(0, 5, in, 2, &beg, &nb, out), TA_SUCCESS},
        {"EMA start -1", TA_EMA(-1, 5, in, 2, &beg, &nb, out), TA_OUT_OF_RANGE_START_INDEX},
        {"MOM periods 0", TA_MOM(0, 5, in, 0, &beg, &nb, out), TA_BAD_PARAM},
        {"MOM periods 1", TA_MOM(0, 5, in, 1, &beg, &nb, out), TA_SUCCESS},
        {"MOM empty input", TA_MOM(0, -1, in, 1, &beg, &nb, out), TA_OUT_OF_RANGE_END_INDEX},
        {"MACD fast 1", TA_MACD(0, 5, in, 1, 3, 2, &beg, &nb, out, out2, out3), TA_BAD_PARAM},
        {"MACD slow 1", TA_MACD(0, 5, in, 2, 1, 2, &beg, &nb, out, out2, out3), TA_BAD_PARAM},
        {"MACD signal 0", TA_MACD(0, 5, in, 2, 3, 0, &beg, &nb, out, out2, out3), TA_BAD_PARAM},
        {"MACD signal 1", TA_MACD(0, 5, in, 2, 3, 1, &beg, &nb, out, out2, out3), TA_SUCCESS},
        {"MACD null hist", TA_MACD(0, 5, in, 2, 3, 2, &beg, &nb, out, out2, nullptr), TA_BAD_PARAM},
        {"MACD empty input", TA_MACD(0, -1, in, 2, 3, 2, &beg, &nb, out, out2, out3), TA_OUT_OF_RANGE_END_INDEX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.rc, c.want) << c.name;
}

// The look-back is the number of bars used up before the first output: period - 1 for the averages
// and the whole period for momentum. For MACD it is the longer period - 1 plus the signal - 1, so
// 12, 26, 9 gives 25 + 8 = 33 in either order of the first two. An invalid period gives -1. The
// default marker stands for 30 in SMA, 10 in momentum and 12, 26, 9 in MACD.
TEST(TaAverages, Lookbacks)
{
    struct Case {
        const char* name;
        int got;
        int want;
    };
    const Case cases[] = {
        {"SMA(5)", TA_SMA_Lookback(5), 4},
        {"SMA(1)", TA_SMA_Lookback(1), -1},
        {"SMA default", TA_SMA_Lookback(TA_INTEGER_DEFAULT), 29},
        {"EMA(5)", TA_EMA_Lookback(5), 4},
        {"EMA(1)", TA_EMA_Lookback(1), -1},
        {"MOM(5)", TA_MOM_Lookback(5), 5},
        {"MOM(0)", TA_MOM_Lookback(0), -1},
        {"MOM default", TA_MOM_Lookback(TA_INTEGER_DEFAULT), 10},
        {"MACD(12,26,9)", TA_MACD_Lookback(12, 26, 9), 33},
        {"MACD(26,12,9)", TA_MACD_Lookback(26, 12, 9), 33},
        {"MACD(12,24,1)", TA_MACD_Lookback(12, 24, 1), 23},
        {"MACD(12,24,0)", TA_MACD_Lookback(12, 24, 0), -1},
        {"MACD defaults", TA_MACD_Lookback(TA_INTEGER_DEFAULT, TA_INTEGER_DEFAULT, TA_INTEGER_DEFAULT), 33},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

// Over enough bars every function starts at its look-back and runs to the end.
TEST(TaAverages, OutputsStartAtTheLookback)
{
    // Far more bars than the longest look-back in the loop, which is MACD with 30, 37 and 3: 36 +
    // 2 = 38.
    std::vector<double> in(300);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = 100.0 + static_cast<double>(i % 17) - 0.25 * (i % 5);
    const int end = static_cast<int>(in.size()) - 1;
    std::vector<double> a(in.size()), b(in.size()), c(in.size());
    for (int periods : {2, 5, 14, 30}) {
        int beg = -1, nb = -1;
        ASSERT_EQ(TA_SMA(0, end, in.data(), periods, &beg, &nb, a.data()), TA_SUCCESS);
        EXPECT_EQ(beg, TA_SMA_Lookback(periods));
        // The last output has to belong to the last bar. For SMA of 5 that is 4 + 296 - 1 = 299.
        EXPECT_EQ(beg + nb - 1, end);
        ASSERT_EQ(TA_EMA(0, end, in.data(), periods, &beg, &nb, a.data()), TA_SUCCESS);
        EXPECT_EQ(beg, TA_EMA_Lookback(periods));
        EXPECT_EQ(beg + nb - 1, end);
        ASSERT_EQ(TA_MOM(0, end, in.data(), periods, &beg, &nb, a.data()), TA_SUCCESS);
        EXPECT_EQ(beg, TA_MOM_Lookback(periods));
        EXPECT_EQ(beg + nb - 1, end);
        // The slow period is kept seven above the fast one, so the swap of the two never comes
        // into play. With periods = 2 this is MACD(2, 9, 3), starting at 8 + 2 = 10.
        ASSERT_EQ(TA_MACD(0, end, in.data(), periods, periods + 7, 3, &beg, &nb, a.data(), b.data(), c.data()),
                  TA_SUCCESS);
        EXPECT_EQ(beg, TA_MACD_Lookback(periods, periods + 7, 3));
        EXPECT_EQ(beg + nb - 1, end);
    }
}

}  // namespace

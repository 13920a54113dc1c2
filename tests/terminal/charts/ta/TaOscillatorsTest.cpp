// RSI, ADX and SAR: hand-computed vectors, the 1e-8 zero, Wilder's smoothing
// left alone on a zero true range, SAR reversals both ways, parameter checks.
#include <gtest/gtest.h>

#include <vector>

#include "TaExpect.h"
#include "terminal/charts/ta/TaLib.h"

namespace {

std::vector<double> Rsi(const std::vector<double>& in, int periods, int& beg)
{
    std::vector<double> out(in.size());
    int nb = -1;
    EXPECT_EQ(TA_RSI(0, static_cast<int>(in.size()) - 1, in.data(), periods, &beg, &nb, out.data()), TA_SUCCESS);
    out.resize(nb);
    return out;
}

std::vector<double> Adx(const std::vector<double>& h, const std::vector<double>& l, const std::vector<double>& c,
                        int periods, int& beg)
{
    std::vector<double> out(h.size());
    int nb = -1;
    EXPECT_EQ(TA_ADX(0, static_cast<int>(h.size()) - 1, h.data(), l.data(), c.data(), periods, &beg, &nb, out.data()),
              TA_SUCCESS);
    out.resize(nb);
    return out;
}

std::vector<double> Minus(const std::vector<double>& v, double d)
{
    std::vector<double> r(v);
    for (double& x : r)
        x -= d;
    return r;
}

TEST(TaOscillators, RsiVectors)
{
    int beg = -1;
    // Gains 1, 1 then a loss of 1: (1, 0) then (0.5, 0.5).
    auto out = Rsi({1, 2, 3, 2}, 2, beg);
    EXPECT_EQ(beg, 2);
    ExpectValues(out.data(), static_cast<int>(out.size()), {Exact(100), Exact(50)}, "RSI(2)");

    // No moves at all: the sum of gains and losses is zero and the RSI is 0.
    out = Rsi({5, 5, 5, 5, 5, 5}, 3, beg);
    EXPECT_EQ(beg, 3);
    ExpectValues(out.data(), static_cast<int>(out.size()), {Exact(0), Exact(0), Exact(0)}, "RSI of a constant");

    // Moves of 1e-9 sum below the library's zero (1e-8), so the RSI is 0, not 100.
    out = Rsi({0, 1e-9, 2e-9, 3e-9}, 2, beg);
    ExpectValues(out.data(), static_cast<int>(out.size()), {Exact(0), Exact(0)}, "RSI below 1e-8");
}

TEST(TaOscillators, AdxVectors)
{
    const std::vector<double> h = {10, 11, 12, 11, 13, 14, 12, 15};
    int beg = -1;
    auto out = Adx(h, Minus(h, 2), Minus(h, 1), 2, beg);
    EXPECT_EQ(beg, 3);
    ASSERT_FALSE(out.empty());
    ExpectValues(out.data(), 1, {Near(400.0 / 7)}, "ADX(2) first value");

    // Strictly rising bars of a constant range: all movement is up, ADX 100.
    const std::vector<double> rising = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
    out = Adx(rising, Minus(rising, 2), Minus(rising, 1), 3, beg);
    EXPECT_EQ(beg, 5);
    ExpectValues(out.data(), static_cast<int>(out.size()), {Exact(100), Exact(100), Exact(100), Exact(100), Exact(100)},
                 "ADX of a rising series");
}

TEST(TaOscillators, AdxUnchangedOnZeroTrueRange)
{
    // Flat bars from the start: the true range is zero, no DX is taken and
    // the ADX stays at its start, 0.
    const std::vector<double> flat(8, 10.0);
    int beg = -1;
    auto out = Adx(flat, flat, flat, 2, beg);
    ExpectValues(out.data(), static_cast<int>(out.size()), {Exact(0), Exact(0), Exact(0), Exact(0), Exact(0)},
                 "ADX of flat bars");

    // Moves of 1e-9 give a smoothed true range below the library's zero: the
    // DX is never taken, so the ADX stays 0 (with a smaller zero it would be 100).
    std::vector<double> tiny(8);
    for (std::size_t i = 0; i < tiny.size(); ++i)
        tiny[i] = 1e-9 * static_cast<double>(i);
    out = Adx(tiny, tiny, tiny, 2, beg);
    ExpectValues(out.data(), static_cast<int>(out.size()), {Exact(0), Exact(0), Exact(0), Exact(0), Exact(0)},
                 "ADX below 1e-8");

    // A trend, then flat bars: the smoothed true range halves each bar; once
    // it is below 1e-8 the ADX no longer moves at all.
    std::vector<double> h = {10, 11, 12, 13, 14, 15};
    h.resize(70, 15.0);
    out = Adx(h, Minus(h, 2), Minus(h, 1), 2, beg);
    ASSERT_EQ(out.size(), 67u);
    for (std::size_t i = 50; i < out.size(); ++i)
        EXPECT_EQ(out[i], out[49]) << i;
}

struct SarCase {
    const char* name;
    std::vector<double> high;
    std::vector<Want> out;
};

TEST(TaOscillators, SarVectorsAndReversals)
{
    const std::vector<SarCase> cases = {
        // Starts long (the first bar moved up): stop at the first low, extreme 11.
        {"long", {10, 11, 12, 11, 13, 14, 12, 15}, {Exact(8), Near(8.06), Near(8.2176), Near(8.368896)}},
        // Starts short, then bar 4's high crosses the stop: long at the
        // extreme low 6 (never above yesterday's or today's low).
        {"short to long", {10, 9, 8, 9, 12}, {Exact(10), Near(9.94), Near(9.7824), Exact(6)}},
        // Long, then bar 4's low crosses the stop: short at the extreme high 12.
        {"long to short", {10, 11, 12, 11, 8}, {Exact(8), Near(8.06), Near(8.2176), Exact(12)}},
    };
    for (const auto& c : cases) {
        const auto low = Minus(c.high, 2);
        std::vector<double> out(c.high.size());
        int beg = -1, nb = -1;
        ASSERT_EQ(
            TA_SAR(0, static_cast<int>(c.high.size()) - 1, c.high.data(), low.data(), 0.02, 0.2, &beg, &nb, out.data()),
            TA_SUCCESS)
            << c.name;
        EXPECT_EQ(beg, 1) << c.name;
        ExpectValues(out.data(), std::min(nb, static_cast<int>(c.out.size())), c.out, c.name);
    }
}

TEST(TaOscillators, SarReversalKeepsOutOfTodaysRange)
{
    // Long until bar 4, a wide bar whose low crosses the stop and whose high
    // (13) is above the extreme (12): the new short stop is today's high.
    const std::vector<double> h = {10, 11, 12, 11, 13};
    const std::vector<double> l = {8, 9, 10, 9, 5};
    std::vector<double> out(h.size());
    int beg = -1, nb = -1;
    ASSERT_EQ(TA_SAR(0, 4, h.data(), l.data(), 0.02, 0.2, &beg, &nb, out.data()), TA_SUCCESS);
    ExpectValues(out.data(), nb, {Exact(8), Near(8.06), Near(8.2176), Exact(13)}, "long to short, clamped");

    // Short until bar 3, whose high crosses the stop and whose low (5) is
    // below the extreme (6): the new long stop is today's low.
    const std::vector<double> h2 = {10, 9, 8, 12};
    const std::vector<double> l2 = {8, 7, 6, 5};
    ASSERT_EQ(TA_SAR(0, 3, h2.data(), l2.data(), 0.02, 0.2, &beg, &nb, out.data()), TA_SUCCESS);
    ExpectValues(out.data(), nb, {Exact(10), Near(9.94), Exact(5)}, "short to long, clamped");
}

TEST(TaOscillators, SarAccelerationEdges)
{
    const std::vector<double> h = {10, 11, 12, 13, 14};
    const auto l = Minus(h, 2);
    std::vector<double> out(h.size()), capped(h.size());
    int beg = -1, nb = -1;
    // Acceleration 0: the stop only moves at reversals.
    ASSERT_EQ(TA_SAR(0, 4, h.data(), l.data(), 0.0, 0.2, &beg, &nb, out.data()), TA_SUCCESS);
    ExpectValues(out.data(), nb, {Exact(8), Exact(8), Exact(8), Exact(8)}, "acceleration 0");
    // An acceleration above the maximum is the maximum.
    ASSERT_EQ(TA_SAR(0, 4, h.data(), l.data(), 0.5, 0.1, &beg, &nb, out.data()), TA_SUCCESS);
    ASSERT_EQ(TA_SAR(0, 4, h.data(), l.data(), 0.1, 0.1, &beg, &nb, capped.data()), TA_SUCCESS);
    for (int i = 0; i < nb; ++i)
        EXPECT_EQ(out[i], capped[i]) << i;
}

TEST(TaOscillators, ValidationTable)
{
    const double h[] = {10, 11, 12, 13, 14, 15};
    const double l[] = {8, 9, 10, 11, 12, 13};
    const double c[] = {9, 10, 11, 12, 13, 14};
    double out[6];
    int beg = 0, nb = 0;
    struct Case {
        const char* name;
        TA_RetCode rc;
        TA_RetCode want;
    };
    const Case cases[] = {
        {"RSI start -1", TA_RSI(-1, 5, c, 2, &beg, &nb, out), TA_OUT_OF_RANGE_START_INDEX},
        {"RSI empty input", TA_RSI(0, -1, c, 2, &beg, &nb, out), TA_OUT_OF_RANGE_END_INDEX},
        {"RSI periods 1", TA_RSI(0, 5, c, 1, &beg, &nb, out), TA_BAD_PARAM},
        {"RSI periods 100001", TA_RSI(0, 5, c, 100001, &beg, &nb, out), TA_BAD_PARAM},
        {"RSI null input", TA_RSI(0, 5, nullptr, 2, &beg, &nb, out), TA_BAD_PARAM},
        {"ADX periods 1", TA_ADX(0, 5, h, l, c, 1, &beg, &nb, out), TA_BAD_PARAM},
        {"ADX periods 2", TA_ADX(0, 5, h, l, c, 2, &beg, &nb, out), TA_SUCCESS},
        {"ADX null close", TA_ADX(0, 5, h, l, nullptr, 2, &beg, &nb, out), TA_BAD_PARAM},
        {"ADX end < start", TA_ADX(4, 3, h, l, c, 2, &beg, &nb, out), TA_OUT_OF_RANGE_END_INDEX},
        {"ADX empty input", TA_ADX(0, -1, h, l, c, 2, &beg, &nb, out), TA_OUT_OF_RANGE_END_INDEX},
        {"SAR acceleration < 0", TA_SAR(0, 5, h, l, -0.01, 0.2, &beg, &nb, out), TA_BAD_PARAM},
        {"SAR maximum < 0", TA_SAR(0, 5, h, l, 0.02, -0.2, &beg, &nb, out), TA_BAD_PARAM},
        {"SAR maximum 4e37", TA_SAR(0, 5, h, l, 0.02, 4e37, &beg, &nb, out), TA_BAD_PARAM},
        {"SAR zeros", TA_SAR(0, 5, h, l, 0.0, 0.0, &beg, &nb, out), TA_SUCCESS},
        {"SAR defaults", TA_SAR(0, 5, h, l, TA_REAL_DEFAULT, TA_REAL_DEFAULT, &beg, &nb, out), TA_SUCCESS},
        {"SAR null low", TA_SAR(0, 5, h, nullptr, 0.02, 0.2, &beg, &nb, out), TA_BAD_PARAM},
        {"SAR empty input", TA_SAR(0, -1, h, l, 0.02, 0.2, &beg, &nb, out), TA_OUT_OF_RANGE_END_INDEX},
    };
    for (const auto& k : cases)
        EXPECT_EQ(k.rc, k.want) << k.name;

    // One bar is too few for any of them: success without output.
    EXPECT_EQ(TA_SAR(0, 0, h, l, 0.02, 0.2, &beg, &nb, out), TA_SUCCESS);
    EXPECT_EQ(nb, 0);
    EXPECT_EQ(TA_RSI(0, 1, c, 2, &beg, &nb, out), TA_SUCCESS);
    EXPECT_EQ(nb, 0);
}

TEST(TaOscillators, Lookbacks)
{
    EXPECT_EQ(TA_RSI_Lookback(14), 14);
    EXPECT_EQ(TA_RSI_Lookback(1), -1);
    EXPECT_EQ(TA_RSI_Lookback(TA_INTEGER_DEFAULT), 14);
    EXPECT_EQ(TA_ADX_Lookback(14), 27);
    EXPECT_EQ(TA_ADX_Lookback(1), -1);
    EXPECT_EQ(TA_SAR_Lookback(0.02, 0.2), 1);
    EXPECT_EQ(TA_SAR_Lookback(-1, 0.2), -1);
}

}  // namespace

// The nine kinds: names, panes, lines, serial numbers, and the Bollinger bands
// and envelopes computed over the closes.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

#include "platform/Cp1251.h"
#include "terminal/charts/Indicator.h"

namespace {

// Each close becomes a bar reaching one below to one above it, with the remaining two prices equal
// to the close, so a test can state its data as closes alone.
CIndicatorInputs Closes(const std::vector<double>& closes)
{
    CIndicatorInputs inputs;
    for (double c : closes)
        inputs.Append(c - 1, c + 1, c, c);
    return inputs;
}

TEST(IndicatorKinds, NamesPanesLinesAndTypes)
{
    struct Case {
        std::unique_ptr<CCustomIndicator> indicator;
        const char* name;
        int type;
        bool ownPane;
        int lines;
    };
    // The order matters: the checks after the loop pick MACD, SAR and the simple average by index
    // 4, 5 and 0.
    Case cases[] = {
        {std::make_unique<CSimpleMovingAverageIndicator>(5, 0, 1), "Простое скользящее среднее", 101, false, 1},
        {std::make_unique<CExponentialMovingAverageIndicator>(5, 0, 1), "Экспоненциальное скользящее среднее", 102,
         false, 1},
        {std::make_unique<CBollingerBandsIndicator>(5, 2.1, 2.1, 0, 1), "Ленты Боллинджера", 103, false, 3},
        {std::make_unique<CEnvelopesIndicator>(5, 5.5, 0, 1), "Огибающие линии", 104, false, 2},
        {std::make_unique<CMacdIndicator>(12, 24, 9, 0, 1), "Индикатор MACD", 105, true, 3},
        {std::make_unique<CParabolicSarIndicator>(0.02, 0.2, 0, 1), "Параболическая система SAR", 106, false, 1},
        {std::make_unique<CMomentumIndicator>(5, 0, 1), "Моментум", 107, true, 1},
        {std::make_unique<CAdxIndicator>(5, 0, 1), "Индикатор ADX", 108, true, 1},
        {std::make_unique<CRsiIndicator>(5, 0, 1), "Индикатор RSI", 109, true, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.indicator->GetName(), W(c.name)) << c.type;
        EXPECT_EQ(c.indicator->GetType(), c.type);
        EXPECT_EQ(c.indicator->IsOwnPane(), c.ownPane) << c.type;
        EXPECT_EQ(c.indicator->GetLineCount(), c.lines) << c.type;
        // The qualified call bypasses the override and reaches the base class's own text, which a
        // kind without a name of its own would show.
        EXPECT_EQ(c.indicator->CCustomIndicator::GetName(), W("Неизвестный индикатор!"));
    }
    // MACD and SAR keep their periods field at 0.
    EXPECT_EQ(cases[4].indicator->GetPeriods(), 0);
    EXPECT_EQ(cases[5].indicator->GetPeriods(), 0);
    EXPECT_EQ(cases[0].indicator->GetPeriods(), 5);
}

// Stored values are looked up by serial, so a number must not return after its indicator is gone,
// or a new indicator would find the old one's values. The counter is shared by the kinds and by
// the tests in the process, hence a lower bound for the first serial and exact steps after it.
TEST(IndicatorKinds, SerialNumbersAreNewForEveryIndicator)
{
    CRsiIndicator a(5, 0, 1);
    CRsiIndicator b(5, 0, 1);
    EXPECT_GE(a.GetSerial(), 1);
    EXPECT_EQ(b.GetSerial(), a.GetSerial() + 1);
    auto c = std::make_unique<CSimpleMovingAverageIndicator>(5, 0, 1);
    const long serial = c->GetSerial();
    c.reset();
    EXPECT_EQ(CSimpleMovingAverageIndicator(5, 0, 1).GetSerial(), serial + 1);
}

// Sigma divides by the number of periods, not by one less: for (1,2) the mean is 1.5 and sigma is
// sqrt((0.25 + 0.25) / 2) = 0.5, giving 1.5 + 2 x 0.5 = 2.5 and 1.5 - 0.5 = 1.0. These numbers are
// exact in binary, so plain equality works.
TEST(IndicatorKinds, BollingerBands)
{
    struct Case {
        const char* name;
        int periods;
        std::vector<double> closes;
        bool error;
        std::vector<std::vector<double>> outputs;  // mean, upper, lower per output
    };
    const Case cases[] = {
        // Windows (1,2), (2,3), (3,4): sigma 0.5, up 2 sigma, down 1 sigma.
        {"periods 2", 2, {1, 2, 3, 4}, false, {{1.5, 2.5, 1.0}, {2.5, 3.5, 2.0}, {3.5, 4.5, 3.0}}},
        {"periods 1: bands on the close", 1, {3, 5}, false, {{3, 3, 3}, {5, 5, 5}}},
        {"periods 0: nothing, no error", 0, {3, 5}, false, {}},
        {"periods below 0, as a damaged setting may hold: the same", -3, {3, 5}, false, {}},
        {"the smallest periods a setting can hold: the same", std::numeric_limits<int>::min(), {3, 5}, false, {}},
        {"more periods than bars", 5, {3, 5}, true, {}},
        {"no bars", 2, {}, true, {}},
    };
    for (const auto& c : cases) {
        CBollingerBandsIndicator bands(c.periods, 2.0, 1.0, 0, 1);
        const CIndicatorResult r = bands.Calculate(Closes(c.closes));
        EXPECT_EQ(r.error, c.error) << c.name;
        EXPECT_EQ(r.serial, bands.GetSerial());
        // Fatal on a mismatch, because the loop below indexes the expected outputs up to the
        // returned count.
        ASSERT_EQ(r.count, static_cast<int>(c.outputs.size())) << c.name;
        // Without outputs there is no first bar to check, and for the smallest int the subtraction
        // itself would overflow.
        if (r.count > 0) {
            EXPECT_EQ(r.begin, c.periods - 1) << c.name;
        }
        for (int i = 0; i < r.count; ++i)
            for (int line = 0; line < 3; ++line)
                EXPECT_EQ(r.lines[line][i], c.outputs[i][line]) << c.name << i;
    }
}

TEST(IndicatorKinds, EnvelopesAroundTheEma)
{
    // EMA(3) of 1..5 is 2, 3, 4; 10 % above and below.
    CEnvelopesIndicator envelopes(3, 10.0, 0, 1);
    const CIndicatorResult r = envelopes.Calculate(Closes({1, 2, 3, 4, 5}));
    ASSERT_FALSE(r.error);
    ASSERT_EQ(r.count, 3);
    EXPECT_EQ(r.begin, 2);
    const double up[] = {2.2, 3.3, 4.4};
    const double down[] = {1.8, 2.7, 3.6};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(r.lines[0][i], up[i], up[i] * 1e-9);
        EXPECT_NEAR(r.lines[1][i], down[i], down[i] * 1e-9);
    }
    // Periods 1 is refused by the EMA.
    EXPECT_TRUE(CEnvelopesIndicator(1, 10.0, 0, 1).Calculate(Closes({1, 2, 3})).error);
}

// The lowest accepted periods differ by kind: momentum takes 1, while the simple average and RSI
// refuse it.
TEST(IndicatorKinds, ErrorsOfTheLibraryFunctions)
{
    const auto inputs = Closes({1, 2, 3, 4, 5, 6, 7, 8});
    EXPECT_TRUE(CSimpleMovingAverageIndicator(1, 0, 1).Calculate(inputs).error);
    EXPECT_TRUE(CExponentialMovingAverageIndicator(0, 0, 1).Calculate(inputs).error);
    EXPECT_TRUE(CRsiIndicator(1, 0, 1).Calculate(inputs).error);
    EXPECT_TRUE(CAdxIndicator(0, 0, 1).Calculate(inputs).error);
    EXPECT_TRUE(CMomentumIndicator(0, 0, 1).Calculate(inputs).error);
    EXPECT_FALSE(CMomentumIndicator(1, 0, 1).Calculate(inputs).error);
    EXPECT_TRUE(CMacdIndicator(12, 24, 0, 0, 1).Calculate(inputs).error);
    EXPECT_TRUE(CParabolicSarIndicator(-0.02, 0.2, 0, 1).Calculate(inputs).error);
    // No bars at all is an error, too few bars is not.
    EXPECT_TRUE(CSimpleMovingAverageIndicator(5, 0, 1).Calculate(CIndicatorInputs{}).error);
    // Bollinger bands differ here: they report an error when the periods exceed the bars.
    const CIndicatorResult few = CSimpleMovingAverageIndicator(5, 0, 1).Calculate(Closes({1, 2, 3}));
    EXPECT_FALSE(few.error);
    EXPECT_EQ(few.count, 0);
}

// Both averages start on bar 2, each from the mean of its latest closes: fast (0 + 6) / 2 = 3,
// slow (0 + 0 + 6) / 3 = 2, difference 1. A fast average run from the first bar would give 4 - 2 =
// 2 instead. A signal over one period equals the MACD line, so the histogram is zero.
TEST(IndicatorKinds, MacdWithSignalOne)
{
    CMacdIndicator macd(2, 3, 1, 0, 1);
    const CIndicatorResult r = macd.Calculate(Closes({0, 0, 6, 0, 0, 0}));
    ASSERT_FALSE(r.error);
    EXPECT_EQ(r.begin, 2);
    ASSERT_EQ(r.count, 4);
    EXPECT_EQ(r.lines[0][0], 1.0);
    for (int i = 0; i < r.count; ++i) {
        EXPECT_EQ(r.lines[1][i], r.lines[0][i]);
        EXPECT_EQ(r.lines[2][i], 0.0);
    }
}

}  // namespace

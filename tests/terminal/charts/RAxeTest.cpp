#include "terminal/charts/RAxe.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace kestra::charts;

namespace {

std::vector<double> MarksOf(int divisions, int precision, double max, double min)
{
    CRAxe axe;
    axe.SetDivisions(divisions);
    axe.SetPrecision(precision);
    axe.MakeScaleMarks(max, min);
    return {axe.Marks().begin(), axe.Marks().end()};
}

}  // namespace

TEST(RAxeScaleMarks, UnitRangeTakesStepOne) { EXPECT_EQ(MarksOf(4, 0, 1.0, 0.0), (std::vector<double>{1.0, 0.0})); }

TEST(RAxeScaleMarks, PriceRangeTakesStepSevenAndAHalfTenths)
{
    const auto marks = MarksOf(4, 2, 103.12, 101.37);
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_DOUBLE_EQ(marks[0], 103.12);
    EXPECT_DOUBLE_EQ(marks[1], 102.75);
    EXPECT_DOUBLE_EQ(marks[2], 102.00);
    EXPECT_DOUBLE_EQ(marks[3], 101.37);
}

TEST(RAxeScaleMarks, NoDivisionsGiveNoMarks) { EXPECT_TRUE(MarksOf(0, 0, 10.0, 0.0).empty()); }

// Whatever the range, the marks are max first, min last, in between
// descending and inside the range, and no more than the step search allows:
// the step spans the range in `divisions` steps from the first mark, so the
// list holds min, at most divisions + 1 step marks and max. Ranges whose
// scale units leave a 64-bit integer (a bound typed as 1e99, bounds stored
// as -1e300..1e300, 1e17 at two decimals), a double's ends and ranges far
// narrower than the last decimal among them.
TEST(RAxeScaleMarks, ARangeOfAnySizeHasNoMoreMarksThanTheDivisionsAllow)
{
    constexpr double kMost = std::numeric_limits<double>::max();
    const struct {
        double min, max;
        int precision;
    } ranges[] = {
        {0, 1e99, 2},         {-1e300, 1e300, 2},      {0, 1e17, 2},         {1e17, 1e17 + 64, 2},
        {-kMost, kMost, 0},   {0, kMost, 18},          {-kMost, 0, 40},      {1e-300, 2e-300, 2},
        {101.37, 103.12, 18}, {9e15, 9.1e15, 0},       {-9.2e18, 9.2e18, 0}, {5e-324, 1e-323, 0},
        {0.001, 0.002, 2},    {-1e17, -1e17 + 100, 1}, {1e20, 1e21, 3},      {0, 7.5e9, 0},
    };
    for (const auto& r : ranges) {
        for (int divisions : {1, 4, 5, 20}) {
            SCOPED_TRACE(std::to_string(r.min) + ".." + std::to_string(r.max) + " at " + std::to_string(r.precision) +
                         ", " + std::to_string(divisions));
            const auto marks = MarksOf(divisions, r.precision, r.max, r.min);
            ASSERT_GE(marks.size(), 2u);
            EXPECT_LE(marks.size(), static_cast<std::size_t>(divisions) + 3);
            EXPECT_EQ(marks.front(), r.max);
            EXPECT_EQ(marks.back(), r.min);
            for (std::size_t i = 1; i < marks.size(); ++i) {
                EXPECT_LE(marks[i], marks[i - 1]) << i;
                EXPECT_GE(marks[i], r.min) << i;
            }
        }
    }
}

TEST(RAxeRange, TotalRangeResetsVisibleRangeItNoLongerHolds)
{
    CRAxe axe;
    ASSERT_EQ(axe.SetTotalRange(0, 100), 1);
    ASSERT_EQ(axe.SetRange(20, 40), 1);
    // Still contained: the visible range stays.
    EXPECT_EQ(axe.SetTotalRange(10, 90), 1);
    EXPECT_EQ(axe.GetMin(), 20);
    EXPECT_EQ(axe.GetMax(), 40);
    // No longer contained: the visible range becomes the total range.
    EXPECT_EQ(axe.SetTotalRange(30, 90), 1);
    EXPECT_EQ(axe.GetMin(), 30);
    EXPECT_EQ(axe.GetMax(), 90);
    // Reversed or empty totals are refused.
    EXPECT_EQ(axe.SetTotalRange(5, 5), 0);
    EXPECT_EQ(axe.GetTotalMin(), 30);
}

TEST(RAxeRange, SettersRefuseEmptyAndReversedRanges)
{
    CRAxe axe;
    EXPECT_EQ(axe.SetRange(2, 1), 0);
    EXPECT_EQ(axe.SetMin(1.0), 0);
    EXPECT_EQ(axe.SetMax(0.0), 0);
    EXPECT_EQ(axe.GetMin(), 0.0);
    EXPECT_EQ(axe.GetMax(), 1.0);
    EXPECT_EQ(axe.SetDivisions(-1), 0);
    EXPECT_EQ(axe.SetPrecision(-1), 0);
}

TEST(RAxeRange, RequestRangeLeavesTheRangeToACallbackReturningZero)
{
    CRAxe axe;
    std::vector<int> seen;
    axe.SetRangeCallback(
        [&](double, double, int index) {
            seen.push_back(index);
            return 0;
        },
        3);
    EXPECT_EQ(axe.RequestRange(0.2, 0.4), 1);
    EXPECT_EQ(seen, std::vector<int>{3});
    EXPECT_EQ(axe.GetMin(), 0.0);

    axe.SetRangeCallback([](double, double, int) { return 1; }, 3);
    axe.RequestRange(0.2, 0.4);
    EXPECT_EQ(axe.GetMin(), 0.2);
    axe.RequestRange(0.5, 0.5);  // empty: ignored
    EXPECT_EQ(axe.GetMax(), 0.4);
}

TEST(RAxeColors, TextRoundTripsAndKeepsColoursTheTextLacks)
{
    CRAxe axe;
    EXPECT_EQ(axe.ColorsToText(), "0 0 0\t200 200 200\t240 200 240\t255 255 255\t0 0 0\t0 0 0\t0 255 255\t");

    CRAxe other;
    for (int i = 0; i < CRAxe::kColorCount; ++i)
        other.colors[i] = MakeRgb(i, 10 * i, 255 - i);
    CRAxe copy;
    copy.ColorsFromText(other.ColorsToText());
    for (int i = 0; i < CRAxe::kColorCount; ++i)
        EXPECT_EQ(copy.colors[i], other.colors[i]) << i;

    // A colour whose parts are not numbers 0 to 255, as the colour dialog
    // gives them, keeps its value and is returned.
    CRAxe partial;
    const std::vector<UntakenColor> untaken = partial.ColorsFromText("1 2 3\tx 300 -1\t");
    EXPECT_EQ(partial.colors[0], MakeRgb(1, 2, 3));
    EXPECT_EQ(partial.colors[1], MakeRgb(200, 200, 200));
    EXPECT_EQ(partial.colors[2], MakeRgb(240, 200, 240));
    ASSERT_EQ(untaken.size(), 1u);
    EXPECT_EQ(untaken[0].place, 2);
    EXPECT_EQ(untaken[0].text, "x 300 -1");
    EXPECT_EQ(untaken[0].how, kestra::StoredRead::NotNumber);
}

TEST(RAxeLabels, ValueLabelStaysInsideAVerticalAxis)
{
    CRAxe axe;  // value axis: values grow upwards
    axe.SetForward(false);
    axe.SetClientSize(40, 200);
    axe.SetRange(0, 100);
    struct Case {
        double v;
        int top;
    } cases[] = {{50, 100 - 6}, {100, 0}, {0, 200 - 12}, {99, 0}};
    for (const auto& c : cases) {
        const SAxeRect r = axe.PlaceValueLabel(30, 12, c.v);
        EXPECT_EQ(r.top, c.top) << c.v;
        EXPECT_EQ(r.right, 40 - 3 - 1) << c.v;
    }
    axe.SetLabelSide(true);
    EXPECT_EQ(axe.PlaceValueLabel(30, 12, 50).left, 5);
}

TEST(RAxeZoom, MinimumSpanFollowsPeriodAndBarCount)
{
    // Daily period (6) over 600 bars: one percent of the axis is the limit.
    EXPECT_TRUE(CRAxe::IsSpanAtMinimumZoom(0.01, 6, 600));
    EXPECT_FALSE(CRAxe::IsSpanAtMinimumZoom(0.02, 6, 600));
    // Ticks: never narrower than a thousandth.
    EXPECT_TRUE(CRAxe::IsSpanAtMinimumZoom(0.001, 0, 100000));
    EXPECT_FALSE(CRAxe::IsSpanAtMinimumZoom(0.0011, 0, 100000));
    EXPECT_TRUE(CRAxe::IsSpanAtMinimumZoom(1.0, 1, 0));
}

// A place in pixels is taken whole and within kFarPixels of the origin,
// however far a value lies off its axis; what is not a number is 0.
TEST(RAxeLabels, AValueLabelFarOffItsRangeIsPlacedFarOffTheAxisWithinAnInt)
{
    const struct {
        long double in;
        int out;
    } places[] = {{12.9L, 12},
                  {-12.9L, -12},
                  {1e300L, kFarPixels},
                  {-1e300L, -kFarPixels},
                  {std::numeric_limits<long double>::infinity(), kFarPixels},
                  {std::numeric_limits<long double>::quiet_NaN(), 0}};
    for (const auto& p : places)
        EXPECT_EQ(PixelOf(p.in), p.out) << static_cast<double>(p.in);

    CRAxe axe;
    axe.SetForward(false);
    axe.SetClientSize(40, 200);
    axe.SetRange(0, 1e-300);
    // A value a whole double away from a range of almost no width.
    EXPECT_EQ(axe.PlaceValueLabel(30, 12, -1e300).top, 200 - 12);
    EXPECT_EQ(axe.PlaceValueLabel(30, 12, 1e300).top, 0);
    axe.SetRange(-std::numeric_limits<double>::max(), std::numeric_limits<double>::max());
    EXPECT_EQ(axe.PlaceValueLabel(30, 12, 0).top, 100 - 6);
}

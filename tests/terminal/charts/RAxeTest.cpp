#include "terminal/charts/RAxe.h"

#include <gtest/gtest.h>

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

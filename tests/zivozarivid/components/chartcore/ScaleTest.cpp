/*
 * Checks the time axis: how trading days are joined into one line of positions, how a visible
 * range on that line is zoomed, scrolled and kept inside it, and which labels come out. AddTime
 * grows or creates days and renumbers those after them; Update or ShowAll then sets a visible
 * range, and CalcPaint builds the sections for it. Times between days take no room on the axis.
 * Expected ranges are exact, because each zoom or scroll is measured in pixels of the range shown
 * just before it, so the order of calls in a test matters.
 */
#include "zivozarivid/components/chartcore/Scale.h"

#include <climits>
#include <gtest/gtest.h>

#include "platform/Calendar.h"
#include "platform/Cp1251.h"

namespace kestra::components {
namespace {

Time64 ScaleAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return Time64::FromValue(platform::DaysFrom2000(y, mo, d) * platform::kMsPerDay +
                             ((h * 60 + mi) * 60 + s) * std::int64_t{1000});
}

// One minute in milliseconds, the margin a day keeps before its first time and after its last.
constexpr std::int64_t kMin = 60000;

TEST(Scale, DaysLieEndToEnd)
{
    TScale scale(100, ScaleAt(2024, 1, 1));
    TScaleDay* first = scale.AddTime(ScaleAt(2024, 3, 5, 10, 0));
    EXPECT_EQ(scale.AddTime(ScaleAt(2024, 3, 5, 18, 0)), first);
    EXPECT_EQ(first->Start, ScaleAt(2024, 3, 5, 9, 59));
    EXPECT_EQ(first->End, ScaleAt(2024, 3, 5, 18, 1));
    TScaleDay* second = scale.AddTime(ScaleAt(2024, 3, 6, 10, 0));
    // Both ends of a day belong to it, so the next one begins one position later and no position
    // is shared.
    EXPECT_EQ(second->Pos, first->EndPos() + 1);
    EXPECT_EQ(first->Next, second);
    EXPECT_EQ(second->Prev, first);

    // Inside both margins: nothing moves. Thirty seconds early: the start moves.
    scale.AddTime(ScaleAt(2024, 3, 5, 12, 0));
    EXPECT_EQ(first->Start, ScaleAt(2024, 3, 5, 9, 59));
    // The time is already inside the day but closer to its start than the margin, so the start
    // moves to a full minute before it. The following day has to shift by the same amount.
    scale.AddTime(ScaleAt(2024, 3, 5, 9, 59, 30));
    EXPECT_EQ(first->Start, ScaleAt(2024, 3, 5, 9, 58, 30));
    EXPECT_EQ(second->Pos, first->EndPos() + 1);

    // A day before the others renumbers them.
    TScaleDay* earlier = scale.AddTime(ScaleAt(2024, 2, 28, 12, 0));
    EXPECT_EQ(earlier->Pos, 0);
    // The new day holds a single time and is just its two margins long, ending at 120 000, so the
    // next starts at 120 001.
    EXPECT_EQ(first->Pos, 2 * kMin + 1);
    EXPECT_EQ(second->Pos, first->EndPos() + 1);
    EXPECT_EQ(scale.FirstDay(), earlier);
    EXPECT_EQ(scale.LastDay(), second);
    // A day that grows keeps being the shortest until a shorter one comes.
    EXPECT_EQ(scale.ShortestDay, second);
    EXPECT_EQ(scale.FindDayByPos(first->Pos + 5), first);
    EXPECT_EQ(scale.FindDayByPos(first->EndPos() + 1), second);
    // The lookup goes by date: 23:00 is outside the day's hours and still finds it. A date without
    // a day gives null, and a negative time stands for the last day.
    EXPECT_EQ(scale.FindDay(ScaleAt(2024, 3, 5, 23, 0)), first);
    EXPECT_EQ(scale.FindDay(ScaleAt(2024, 3, 7)), nullptr);
    EXPECT_EQ(scale.FindDay(Time64::FromValue(-1)), second);
    bool exact = true;
    // Past the last day but close to it, the last day is returned and the flag is cleared. A date
    // in a gap gives the day that follows it, with the flag set, and a date weeks past the end
    // gives null.
    EXPECT_EQ(scale.FindDayNear(ScaleAt(2024, 3, 9), exact), second);
    EXPECT_FALSE(exact);
    EXPECT_EQ(scale.FindDayNear(ScaleAt(2024, 3, 1), exact), first);
    EXPECT_TRUE(exact);
    EXPECT_EQ(scale.FindDayNear(ScaleAt(2024, 4, 1), exact), nullptr);
}

TEST(Scale, SplitChoiceTable)
{
    TScale scale(100, ScaleAt(2024, 1, 1));
    scale.AddTime(ScaleAt(2024, 3, 5, 10, 0));
    scale.AddTime(ScaleAt(2024, 3, 5, 18, 28));  // 8.5 hours with the margins
    ASSERT_EQ(scale.ShortestDay->Span(), 8 * 3600000 + 30 * kMin);
    struct Row {
        long double msPerPixel;
        bool absolute;
        std::uint8_t split;
    };
    // The interval has to be wide enough to label: at 1000 ms a pixel a minute would take 60
    // pixels and is passed over, while five minutes take 300, hence split 4. At 1e12 even a year
    // is under a pixel, and the choice stops at the last split.
    const Row rows[] = {{10, false, 0},   {100, false, 2},   {1000, false, 4},   {1e6L, false, 9}, {1e6L, true, 9},
                        {2e6L, true, 10}, {2e6L, false, 10}, {1e12L, false, 11}, {1e12L, true, 11}};
    for (const Row& r : rows)
        EXPECT_EQ(scale.ChooseSplit(r.msPerPixel, r.absolute), r.split)
            << static_cast<double>(r.msPerPixel) << " " << r.absolute;
}

// One ten-hour day on 100 pixels, so at the full range a pixel is 360 000 ms. The two times lie a
// minute inside the round hours because the margins fill up the rest.
class ScaleRange : public ::testing::Test {
protected:
    ScaleRange() : scale(100, ScaleAt(2024, 1, 1))
    {
        scale.Repaint = [this] { ++repaints; };
        scale.AddTime(ScaleAt(2024, 3, 5, 9, 1));
        scale.AddTime(ScaleAt(2024, 3, 5, 18, 59));  // 9:00 to 19:00, ten hours
        scale.Update();
    }
    TScale scale;
    int repaints = 0;
    static constexpr std::int64_t kSpan = 36000000;
};

TEST_F(ScaleRange, FirstUpdateShowsTheLastDay)
{
    EXPECT_EQ(scale.T0, ScaleAt(2024, 3, 5, 9, 0));
    EXPECT_EQ(scale.T1, ScaleAt(2024, 3, 5, 19, 0));
    EXPECT_EQ(scale.P0, 0);
    EXPECT_EQ(scale.P1, kSpan);
    EXPECT_EQ(scale.T0Text, "05.03.2024 09:00:00");
}

TEST_F(ScaleRange, PositionsAfterZoomAndPan)
{
    scale.SetPositions(0, kSpan / 2);
    EXPECT_EQ(scale.T1, ScaleAt(2024, 3, 5, 14, 0));
    // Half the day on 100 pixels is 180 000 ms a pixel, and noon is 10 800 000 ms from the start:
    // column 60.
    EXPECT_EQ(scale.TimeToX(ScaleAt(2024, 3, 5, 12, 0)), 60);
    // Zooming out at the start of the axis moves the right end.
    scale.Zoom(-10);
    EXPECT_EQ(scale.P0, 0);
    EXPECT_EQ(scale.P1, kSpan / 2 + 1800000);
    // Elsewhere the right end stays.
    scale.Scroll(10);
    // The zoom before widened the range to 19 800 000 ms, so a pixel is now 198 000 ms and ten of
    // them 1 980 000. The next zoom uses the same ratio, since scrolling keeps the width.
    EXPECT_EQ(scale.P0, 1980000);
    EXPECT_EQ(scale.P1, kSpan / 2 + 1800000 + 1980000);
    scale.Zoom(10);
    EXPECT_EQ(scale.P0, 1980000 + 1980000);
    EXPECT_EQ(scale.P1, kSpan / 2 + 1800000 + 1980000);
    // Past either end the range is pinned with its width kept.
    const std::int64_t width = scale.P1 - scale.P0;
    scale.Scroll(1000);
    EXPECT_EQ(scale.P1, kSpan);
    EXPECT_EQ(scale.P1 - scale.P0, width);
    scale.Scroll(-1000);
    EXPECT_EQ(scale.P0, 0);
    EXPECT_EQ(scale.P1, width);
    // Two zooms and three scrolls make five, which leaves none for Update in the fixture or for
    // SetPositions.
    EXPECT_EQ(repaints, 5);
    scale.ShowAll();
    EXPECT_EQ(scale.P0, 0);
    EXPECT_EQ(scale.P1, kSpan);
}

TEST_F(ScaleRange, ZoomingInAtTheFinestSplitDoesNothing)
{
    // One second on 100 pixels is 10 ms a pixel; without the stop at split 0, the zoom would move
    // the left end to 1100.
    scale.SetPositions(1000, 2000);
    ASSERT_EQ(scale.CurSplit, 0);
    scale.Zoom(10);
    EXPECT_EQ(scale.P0, 1000);
    EXPECT_EQ(scale.P1, 2000);
}

// A strip of one pixel over two hundred days of ten hours: the largest
// counts of pixels zoom and scroll within the axis.
TEST(Scale, TheLargestCountsOfPixelsZoomAndScrollWithinTheAxis)
{
    TScale scale(1, ScaleAt(2024, 1, 1));
    for (int d = 0; d < 200; ++d) {
        // The day number runs up to 200 within January, so the fixture relies on the day count
        // carrying it into later months. The length assertion below would fail if the days fell
        // together.
        scale.AddTime(ScaleAt(2023, 1, 1 + d, 9, 1));
        scale.AddTime(ScaleAt(2023, 1, 1 + d, 18, 59));
    }
    scale.ShowAll();
    const std::int64_t length = scale.Length();
    ASSERT_GT(length, std::int64_t{200} * 36000000);
    const auto shownWhole = [&] { return scale.P0 == 0 && scale.P1 == length; };
    // A pixel is the whole axis here, about 7.2e9 ms, and INT_MAX of them come to about 1.5e19,
    // more than 64 bits signed can hold. INT_MIN adds the case whose negation does not fit an int.
    // The range must end up as the whole axis each time.
    scale.Zoom(INT_MAX);
    EXPECT_TRUE(shownWhole());
    scale.Zoom(INT_MIN);
    EXPECT_TRUE(shownWhole());
    scale.Scroll(INT_MAX);
    EXPECT_TRUE(shownWhole());
    scale.Scroll(INT_MIN);
    EXPECT_TRUE(shownWhole());
}

TEST_F(ScaleRange, HandlesKeepTheirDistance)
{
    std::int32_t left = 0, right = 0;
    scale.GetHandles(left, right);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 100);
    // The range is one pixel wide, at columns 50 to 51, so the handles are spread to 20 pixels
    // around it; the range itself is not what they show then.
    scale.SetPositions(kSpan / 2, kSpan / 2 + kSpan / 100);
    scale.GetHandles(left, right);
    EXPECT_EQ(left, 40);
    EXPECT_EQ(right, 60);
}

TEST_F(ScaleRange, FiveMinuteLabelsInsideOneDay)
{
    const TScaleDay* day = scale.FirstDay();
    // Five minutes on 100 pixels is 3000 ms a pixel, so the part up to 10:05, 150 000 ms, takes 50
    // columns. There is no 10:10 section, as it would start past the visible end.
    scale.SetPositions(day->TimeToPos(ScaleAt(2024, 3, 5, 10, 2, 30)), day->TimeToPos(ScaleAt(2024, 3, 5, 10, 7, 30)));
    ASSERT_EQ(scale.CurSplit, 4);
    scale.CalcPaint();
    const TScaleLabels& l = scale.Labels;
    ASSERT_EQ(l.Minor.size(), 2u);
    EXPECT_EQ(l.Minor[0].Text, "10:02");
    EXPECT_EQ(l.Minor[0].X1, 0);
    EXPECT_EQ(l.Minor[0].X2, 50);
    EXPECT_EQ(l.Minor[1].Text, "10:05");
    EXPECT_EQ(l.Minor[1].End, ScaleAt(2024, 3, 5, 19, 0));
    ASSERT_EQ(l.Major.size(), 1u);
    EXPECT_EQ(l.Major[0].Text, "05.03.2024");
}

TEST(ScaleLabelsOnAxis, DaysGroupedByMonth)
{
    TScale scale(400, ScaleAt(2024, 1, 1));
    for (const auto& [m, d] : {std::pair{3, 28}, {3, 29}, {3, 30}, {4, 1}}) {
        scale.AddTime(ScaleAt(2024, m, d, 10, 0));
        scale.AddTime(ScaleAt(2024, m, d, 18, 0));
    }
    scale.ShowAll();
    ASSERT_EQ(scale.CurSplit, 9);
    ASSERT_EQ(scale.AllSplit, 9);
    scale.CalcPaint();
    const TScaleLabels& l = scale.Labels;
    ASSERT_EQ(l.Minor.size(), 4u);
    const char* days[] = {"28", "29", "30", "1"};
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(l.Minor[i].Text, days[i]);
    EXPECT_EQ(l.Minor[0].X1, 0);
    // Not an equality, because the one-millisecond gap between days can fall across a column
    // border.
    EXPECT_LE(l.Minor[0].X2, l.Minor[1].X1);
    ASSERT_EQ(l.Major.size(), 2u);
    EXPECT_EQ(l.Major[0].Text, W("мар 2024"));
    EXPECT_EQ(l.Major[0].X1, 0);
    // March ends where its last traded day, the 30th, ends; the missing 31st takes no columns.
    EXPECT_EQ(l.Major[0].X2, l.Minor[2].X2);
    EXPECT_EQ(l.Major[1].Text, W("апр 2024"));
    ASSERT_EQ(l.Band.size(), 4u);
    EXPECT_EQ(l.Band[0].Text, W("28 мар"));
    EXPECT_EQ(l.Band[3].X2, 400);

    // Nothing changed: nothing is computed again.
    scale.Labels.Minor[0].Text = "kept";
    scale.CalcPaint();
    EXPECT_EQ(scale.Labels.Minor[0].Text, "kept");
}

TEST(ScaleLabelsOnAxis, MonthSectionsMeet)
{
    TScale scale(100, ScaleAt(2024, 1, 1));
    for (int m = 1; m <= 12; ++m)
        for (const int d : {3, 17}) {
            scale.AddTime(ScaleAt(2023, m, d, 10, 0));
            scale.AddTime(ScaleAt(2023, m, d, 18, 0));
        }
    // A single day in the next January gives the thirteenth month section and the second year
    // section.
    scale.AddTime(ScaleAt(2024, 1, 9, 10, 0));
    scale.AddTime(ScaleAt(2024, 1, 9, 18, 0));
    scale.ShowAll();
    ASSERT_EQ(scale.CurSplit, 10);
    scale.CalcPaint();
    const TScaleLabels& l = scale.Labels;
    ASSERT_EQ(l.Minor.size(), 13u);
    EXPECT_EQ(l.Minor[0].Text, W("янв"));
    for (std::size_t i = 1; i < l.Minor.size(); ++i) {
        EXPECT_LE(l.Minor[i - 1].X2, l.Minor[i].X1) << i;
        // A month's section ends on its last traded day, the 17th, not at the calendar month's
        // end. The remainder by 100 takes the day out of a number such as 20230117. Looking at i -
        // 1 leaves out the final section, which ends on the 9th.
        EXPECT_EQ(l.Minor[i - 1].End.ToYYYYMMDD() % 100, 17) << i;
    }
    ASSERT_EQ(l.Major.size(), 2u);
    EXPECT_EQ(l.Major[0].Text, "2023");
    EXPECT_EQ(l.Major[1].Text, "2024");
}

}  // namespace
}  // namespace kestra::components

/*
 * Pins down how the time-scale and price-scale helpers turn instants, pixel ratios and split
 * numbers into label text, sections and steps. A split is an index from 0 (one second) to 11 (a
 * year); Set turns a pair of them into formats, and DaySections then fills a section list for one
 * day using the labels object's format and records the narrowest width in it. Set therefore has to
 * run before DaySections or Add. Positions are milliseconds along the axis, and pixel columns come
 * from dividing the distance to the first visible position by the milliseconds per pixel.
 */
#include "zivozarivid/components/chartcore/ScaleLabels.h"

#include <climits>
#include <gtest/gtest.h>

#include "platform/Calendar.h"
#include "platform/Cp1251.h"

namespace kestra::components {
namespace {

// Builds an instant from calendar parts as milliseconds counted from 2000. The clock part is
// multiplied by a 64-bit thousand so that the sum with the day count stays in 64 bits.
Time64 LabelsAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    return Time64::FromValue(platform::DaysFrom2000(y, mo, d) * platform::kMsPerDay +
                             ((h * 60 + mi) * 60 + s) * std::int64_t{1000});
}

TEST(ScaleLabels, FormatsByPattern)
{
    const Time64 t = LabelsAt(2024, 3, 5, 9, 7, 4);
    // Minutes are "n" and months "m", so "h:nn" and "dd.mm" cannot be confused. A single letter
    // gives no leading zero (9, 5), a doubled one pads to two digits (07, 05), and "mmm" gives the
    // Russian short month name.
    const std::pair<const char*, const char*> cases[] = {{"h:nn:ss", "9:07:04"},
                                                         {"h:nn", "9:07"},
                                                         {"hч", "9ч"},
                                                         {"d", "5"},
                                                         {"dd.mm.yyyy", "05.03.2024"},
                                                         {"mmm yyyy", "мар 2024"},
                                                         {"d mmm", "5 мар"},
                                                         {"mmm yy", "мар 24"},
                                                         {"yyyy", "2024"},
                                                         {"mmm", "мар"}};
    for (const auto& [format, text] : cases)
        EXPECT_EQ(FormatDateTime(W(format), t), W(text)) << format;
    EXPECT_EQ(FormatDateTime("hh:nn d.m", LabelsAt(2023, 12, 31, 23, 0)), "23:00 31.12");
    EXPECT_EQ(FormatDateTime(W("mmm"), LabelsAt(2023, 5, 1)), W("май"));
}

TEST(ScaleLabels, FormatsPerSplit)
{
    struct Row {
        const char* minor;
        std::uint8_t majorSplit;
        const char* major;
        const char* band;
    };
    // The row index is the split. Anything finer than a day (0 to 8) is grouped under its date,
    // days (9) under their month and months (10) under their year; a year has nothing coarser, so
    // 11 is its own major split.
    const Row rows[12] = {{"h:nn:ss", 9, "dd.mm.yyyy", "h:nn"}, {"h:nn:ss", 9, "dd.mm.yyyy", "h:nn"},
                          {"h:nn:ss", 9, "dd.mm.yyyy", "h:nn"}, {"h:nn", 9, "dd.mm.yyyy", "h:nn"},
                          {"h:nn", 9, "dd.mm.yyyy", "h:nn"},    {"h:nn", 9, "dd.mm.yyyy", "h:nn"},
                          {"h:nn", 9, "dd.mm.yyyy", "h:nn"},    {"hч", 9, "dd.mm.yyyy", "h:nn"},
                          {"hч", 9, "dd.mm.yyyy", "h:nn"},      {"d", 10, "mmm yyyy", "d mmm"},
                          {"mmm", 11, "yyyy", "mmm yy"},        {"yyyy", 11, "yyyy", "yyyy"}};
    for (std::uint8_t split = 0; split < 12; ++split) {
        TScaleLabels labels;
        labels.Set(split, split, true);
        EXPECT_EQ(labels.MinorFormat, W(rows[split].minor)) << int(split);
        EXPECT_EQ(labels.MajorSplit, rows[split].majorSplit) << int(split);
        EXPECT_EQ(labels.MajorFormat, rows[split].major) << int(split);
        EXPECT_EQ(labels.BandFormat, rows[split].band) << int(split);
    }
    // The band format follows the whole-axis split, not the visible one.
    TScaleLabels labels;
    // The placeholder section shows whether Set touches the band list: with false as the last
    // argument it must survive, while the formats still change.
    labels.Band.push_back({});
    labels.Set(3, 10, false);
    EXPECT_EQ(labels.MinorFormat, "h:nn");
    EXPECT_EQ(labels.BandFormat, "mmm yy");
    EXPECT_EQ(labels.Band.size(), 1u);
    labels.Clear();
    EXPECT_EQ(labels.Split, kNoSplit);
    EXPECT_TRUE(labels.MinorFormat.empty());
}

TEST(ScaleLabels, SplitIntervals)
{
    // 64-bit constants are needed because a month of 31 days is 2 678 400 000 ms, already past the
    // range of a 32-bit int. Months and years count as their longest month and a common year, so
    // these values are nominal lengths, not calendar ones.
    const std::int64_t s = 1000, m = 60 * s, h = 60 * m, d = 24 * h;
    const std::int64_t expected[12] = {s, 5 * s, 15 * s, m, 5 * m, 10 * m, 15 * m, h, 2 * h, d, 31 * d, 365 * d};
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(kSplitIntervals[i], expected[i]) << i;
}

TEST(ScaleLabels, FiveMinuteSectionsFromVisibleStartToDayEnd)
{
    TScaleDay day;
    day.Pos = 0;
    day.Start = LabelsAt(2024, 3, 5, 10, 0);
    day.End = LabelsAt(2024, 3, 5, 18, 45);
    // The visible range starts 150 000 ms into the day, off any five-minute boundary, and ends
    // exactly on one, 1 200 000 ms in.
    const std::int64_t p0 = day.TimeToPos(LabelsAt(2024, 3, 5, 10, 2, 30));
    const std::int64_t p1 = day.TimeToPos(LabelsAt(2024, 3, 5, 10, 20));
    TScaleLabels labels;
    labels.Set(4, 9, true);
    EXPECT_FALSE(DaySections(day, labels, labels.Minor, labels.MinorFormat, 4, p0, p1, 1000));
    struct Row {
        Time64 begin, end;
        const char* text;
        int x1, x2;
    };
    // The first section starts at the visible edge, so its text is the cut-off minute 10:02 and it
    // is short: 10:05 lies at 300 000 ms, and (300 000 - 150 000) / 1000 gives column 150. The
    // last one starts on the visible end and is not cut there but runs to the day's end: (31 500
    // 000 - 150 000) / 1000 = 31350.
    const Row rows[] = {{LabelsAt(2024, 3, 5, 10, 2, 30), LabelsAt(2024, 3, 5, 10, 5), "10:02", 0, 150},
                        {LabelsAt(2024, 3, 5, 10, 5), LabelsAt(2024, 3, 5, 10, 10), "10:05", 150, 450},
                        {LabelsAt(2024, 3, 5, 10, 10), LabelsAt(2024, 3, 5, 10, 15), "10:10", 450, 750},
                        {LabelsAt(2024, 3, 5, 10, 15), LabelsAt(2024, 3, 5, 10, 20), "10:15", 750, 1050},
                        {LabelsAt(2024, 3, 5, 10, 20), LabelsAt(2024, 3, 5, 18, 45), "10:20", 1050, 31350}};
    ASSERT_EQ(labels.Minor.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(labels.Minor[i].Begin, rows[i].begin) << i;
        EXPECT_EQ(labels.Minor[i].End, rows[i].end) << i;
        EXPECT_EQ(labels.Minor[i].Text, rows[i].text) << i;
        EXPECT_EQ(labels.Minor[i].X1, rows[i].x1) << i;
        EXPECT_EQ(labels.Minor[i].X2, rows[i].x2) << i;
    }
    // The narrowest of the widths 150, 300, 300, 300 and 30300, here that of the partial first
    // section.
    EXPECT_EQ(labels.MinWidth, 150);
}

TEST(ScaleLabels, DaySplitMakesOneSectionAndCoarserNone)
{
    TScaleDay day;
    // A position other than zero shows that columns count from the axis, not from the day: the day
    // covers 1000 to 601 000, which at 1000 ms a pixel is columns 1 to 601.
    day.Pos = 1000;
    day.Start = LabelsAt(2024, 3, 5, 10, 0);
    day.End = LabelsAt(2024, 3, 5, 10, 10);
    TScaleLabels labels;
    labels.Set(9, 9, true);
    EXPECT_FALSE(DaySections(day, labels, labels.Minor, labels.MinorFormat, 9, 0, 2000000, 1000));
    ASSERT_EQ(labels.Minor.size(), 1u);
    EXPECT_EQ(labels.Minor[0].Text, "5");
    EXPECT_EQ(labels.Minor[0].X1, 1);
    EXPECT_EQ(labels.Minor[0].X2, 601);
    // A step coarser than a day cannot be cut inside one day, so the call answers true and adds
    // nothing. For steps up to a day the answer is false, as above.
    EXPECT_TRUE(DaySections(day, labels, labels.Minor, labels.MinorFormat, 10, 0, 2000000, 1000));
    EXPECT_EQ(labels.Minor.size(), 1u);
}

TEST(ScaleLabels, DayShorterThanAStepStaysOnTheDay)
{
    TScaleDay day;
    // Two minutes of day against a two-hour step: the next boundary lies far past the day, so the
    // section has to be cut at the day's end, 120 000 ms or 120 columns along.
    day.Start = LabelsAt(2024, 3, 5, 10, 1);
    day.End = LabelsAt(2024, 3, 5, 10, 3);
    TScaleLabels labels;
    labels.Set(8, 8, true);
    DaySections(day, labels, labels.Minor, labels.MinorFormat, 8, 0, day.EndPos(), 1000);
    ASSERT_EQ(labels.Minor.size(), 1u);
    EXPECT_EQ(labels.Minor[0].End, day.End);
    EXPECT_EQ(labels.Minor[0].X2, 120);
}

TEST(ScaleLabels, SameIntervalTable)
{
    const Time64 a = LabelsAt(2024, 3, 5, 10, 20, 30);
    struct Row {
        std::uint8_t split;
        Time64 b;
        bool same;
    };
    // Two rules are at work. Splits 0, 3, 7, 9, 10 and 11 compare the calendar unit: at 7,
    // 10:59:59 matches 10:20:30 but 11:00 does not, though it is under an hour away. The others
    // measure the distance from a, with the limit included: at 4, 10:25:30 still matches and one
    // second more does not. That distance is signed, so an earlier time such as 10:00 matches too.
    // A split outside the table matches nothing, not even the same instant.
    const Row rows[] = {{11, LabelsAt(2024, 12, 31), true},
                        {11, LabelsAt(2025, 1, 1), false},
                        {10, LabelsAt(2024, 3, 31), true},
                        {10, LabelsAt(2024, 4, 1), false},
                        {9, LabelsAt(2024, 3, 5, 23, 59), true},
                        {9, LabelsAt(2024, 3, 6), false},
                        {8, LabelsAt(2024, 3, 5, 12, 20, 30), true},
                        {8, LabelsAt(2024, 3, 5, 12, 20, 31), false},
                        {7, LabelsAt(2024, 3, 5, 10, 59, 59), true},
                        {7, LabelsAt(2024, 3, 5, 11, 0), false},
                        {6, LabelsAt(2024, 3, 5, 10, 35, 30), true},
                        {6, LabelsAt(2024, 3, 5, 10, 35, 31), false},
                        {5, LabelsAt(2024, 3, 5, 10, 30, 30), true},
                        {5, LabelsAt(2024, 3, 5, 10, 30, 31), false},
                        {4, LabelsAt(2024, 3, 5, 10, 25, 30), true},
                        {4, LabelsAt(2024, 3, 5, 10, 25, 31), false},
                        {3, LabelsAt(2024, 3, 5, 10, 20, 59), true},
                        {3, LabelsAt(2024, 3, 5, 10, 21), false},
                        {2, LabelsAt(2024, 3, 5, 10, 20, 45), true},
                        {2, LabelsAt(2024, 3, 5, 10, 20, 46), false},
                        {1, LabelsAt(2024, 3, 5, 10, 20, 35), true},
                        {1, LabelsAt(2024, 3, 5, 10, 20, 36), false},
                        {0, LabelsAt(2024, 3, 5, 10, 20, 30), true},
                        {0, LabelsAt(2024, 3, 5, 10, 20, 31), false},
                        {4, LabelsAt(2024, 3, 5, 10, 0), true},
                        {12, a, false},
                        {255, a, false}};
    for (const Row& r : rows)
        EXPECT_EQ(SameInterval(r.split, a, r.b), r.same) << int(r.split) << " " << r.b.GetValue();
}

TEST(PriceSteps, OneTwoFiveSeries)
{
    const auto& steps = PriceSteps();
    // Thirteen decades of three steps each, from 0.0001 up to 500 000 000.
    ASSERT_EQ(steps.size(), 39u);
    long double decade = 0.0001L;
    for (std::size_t i = 0; i < 39; i += 3, decade *= 10) {
        // The tolerance grows with the decade, from 1e-13 at the bottom to 0.1 at the top, so it
        // is a relative check; the exact text of the last step is compared separately below.
        EXPECT_NEAR(static_cast<double>(steps[i].ToFloat()), static_cast<double>(decade), decade * 1e-9);
        EXPECT_NEAR(static_cast<double>(steps[i + 1].ToFloat()), static_cast<double>(2 * decade), decade * 1e-9);
        EXPECT_NEAR(static_cast<double>(steps[i + 2].ToFloat()), static_cast<double>(5 * decade), decade * 1e-9);
    }
    EXPECT_EQ(steps.back().ToText(false), "500000000");
}

TEST(PriceSteps, Choice)
{
    struct Row {
        long double maximum;
        long double pricePerPixel;
        long double step;
    };
    // In the first three rows the step is worth ten pixels of price: 10 * 10 = 100, 0.5 * 10 = 5,
    // 1 * 10 = 10. In the last, one pixel is worth more than the largest step in the series, and
    // the choice must still return a usable step, 0.1, rather than run off the table.
    const Row rows[] = {{1000, 10, 100}, {100, 0.5L, 5}, {100, 1, 10}, {100, 1e12L, 0.1L}};
    for (const Row& r : rows) {
        const TKestraFixed step = ChoosePriceStep(TKestraFixed(r.maximum), r.pricePerPixel);
        EXPECT_NEAR(static_cast<double>(step.ToFloat()), static_cast<double>(r.step), 1e-9)
            << static_cast<double>(r.maximum) << " " << static_cast<double>(r.pricePerPixel);
    }
}

// A section whose ends lie at the far ends of the columns a time maps to,
// as a strip zoomed in to a few milliseconds gives, is the widest there is.
TEST(ScaleLabels, ASectionFromTheFirstColumnToTheLastIsTheWidest)
{
    TScaleLabels labels;
    labels.Set(3, 3, true);
    const Time64 t = Time64::FromValue(platform::DaysFrom2000(2024, 3, 5) * platform::kMsPerDay);
    // The true width is 4 294 967 295, which a 32-bit int cannot hold, so it has to be limited to
    // INT32_MAX instead of wrapping to -1.
    labels.Add(labels.Minor, t, t, INT32_MIN, INT32_MAX, labels.MinorFormat);
    EXPECT_EQ(labels.MinWidth, INT32_MAX);
    // With the ends swapped the width is as far below zero and stops at INT32_MIN, which then
    // becomes the minimum. Both sections are stored whatever their width.
    labels.Add(labels.Minor, t, t, INT32_MAX, INT32_MIN, labels.MinorFormat);
    EXPECT_EQ(labels.MinWidth, INT32_MIN);
    EXPECT_EQ(labels.Minor.size(), 2u);
}

}  // namespace
}  // namespace kestra::components

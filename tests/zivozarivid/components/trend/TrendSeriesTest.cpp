// Series drawn from real data: ticks fed through a data manager's request,
// laid on the time scale by the paint thread, then drawn as a line, OHLC bars,
// candles and volumes; the pixels of the off-screen image are sampled where
// each bar's parts must be.
#include "zivozarivid/components/trend/TrendView.h"

#include <QCoreApplication>
#include <QWidget>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "platform/Calendar.h"

namespace kestra::components {
namespace {

Time64 At(int h, int mi, int s = 0)
{
    return Time64::FromValue(platform::DaysFrom2000(2024, 3, 5) * platform::kMsPerDay +
                             ((h * 60 + mi) * 60 + s) * std::int64_t{1000});
}

struct Minute {
    int minute;
    int open, close;  // in hundredths
    int volume;
};

// One tick at :10 and one at :40 of each minute.
const std::vector<Minute> kMinutes = {
    {0, 10000, 10400, 5}, {1, 10400, 10100, 9}, {2, 10100, 10300, 3}, {3, 10300, 9900, 7}, {4, 9900, 10200, 4},
};

struct Fed {
    QWidget parent;
    TTrendView* view = new TTrendView(&parent);
    TTrendWindow* pane = nullptr;
    TDataMgr* mgr = nullptr;

    // redraw: show the whole range and redraw at once, rather than leaving
    // it to the paint thread's messages.
    Fed(const std::vector<Minute>& minutes, std::vector<std::int8_t> lineTypes, bool redraw = true)
    {
        view->resize(400, 300);
        view->SetHorizontalScaleHeight(97);
        TDrawSet draw;
        draw.OutlineColor = clBlue;
        draw.FallCandleColor = clGreen;
        int number = -1;
        for (std::size_t i = 0; i < lineTypes.size(); ++i) {
            TTrendSettings s;
            s.Code = "SBER";
            s.CodeView = "SBER";
            s.Interval = si1Minute;
            s.LineType = lineTypes[i];
            s.Type = static_cast<std::int8_t>(i);
            EXPECT_TRUE(view->AddGraph(&number, 0, &s, nullptr, nullptr, &draw));
            mgr = view->FindData(&s);
        }
        pane = view->FindWindow(number);
        auto request = std::make_shared<TDataRequest>();
        Time64 last;
        for (const Minute& m : minutes) {
            request->Push({At(10, m.minute, 10), TKestraFixed::MakeRaw(2, m.open), TKestraFixed::MakeRaw(0, m.volume)});
            request->Push(
                {At(10, m.minute, 40), TKestraFixed::MakeRaw(2, m.close), TKestraFixed::MakeRaw(0, m.volume)});
            last = At(10, m.minute, 40);
        }
        request->SetComplete();
        mgr->SetRequest(request);
        // The paint thread places the day; wait until it spans the last tick.
        bool placed = false;
        for (int i = 0; i < 2000 && !placed; ++i) {
            {
                const std::lock_guard guard(view->Scale().Lock());
                placed = request->IsServed() && view->Scale().HasDays() &&
                         view->Scale().FirstDay()->End == last + Time64::FromValue(60000);
            }
            if (!placed) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(placed);
        if (!redraw) return;
        view->ShowAll();
        view->CalcPaint();
    }

    std::uint32_t Pixel(int x, int y)
    {
        return view->Bitmap().PixelAt(pane->Area().AbsLeft(x), pane->Area().AbsTop(y));
    }
    int X(Time64 t)
    {
        const std::lock_guard guard(view->Scale().Lock());
        return pane->TimeToX(t, mgr->Intraday().ScaleDay);
    }
    int Y(int hundredths) { return pane->PriceToY(TKestraFixed::FromRaw(TKestraFixed::MakeRaw(2, hundredths))); }
    // Columns of a bar after the narrowing of bars and candles.
    std::pair<int, int> Columns(int minute)
    {
        const Time64 begin = At(10, minute);
        const Time64 end = minute == 4 ? At(10, 4, 40) : At(10, minute + 1);
        int x1 = X(begin), x2 = X(end);
        if (x1 + 1 < x2 - 1) {
            ++x1;
            --x2;
        }
        return {x1, x2};
    }
};

TEST(TrendSeriesTest, CandlesFillRisesAndFallsWithTheirColoursAndOutlineWithThePen)
{
    Fed fed(kMinutes, {2});
    ASSERT_EQ(fed.view->CalcSplitInterval(si1Minute), si1Minute);
    for (const Minute& m : kMinutes) {
        SCOPED_TRACE(m.minute);
        const auto [x1, x2] = fed.Columns(m.minute);
        ASSERT_GT(x2 - x1, 6);
        const int mid = (x1 + x2) / 2;
        const int yOpen = fed.Y(m.open), yClose = fed.Y(m.close);
        const int inside = (yOpen + yClose) / 2;
        EXPECT_EQ(fed.Pixel(x1 + 2, inside), ColorToRGB(m.close > m.open ? clRed : clGreen));
        EXPECT_EQ(fed.Pixel(x1, inside), ColorToRGB(clBlue));
        EXPECT_EQ(fed.Pixel(x2 - 1, inside), ColorToRGB(clBlue));
        EXPECT_EQ(fed.Pixel(mid, std::min(yOpen, yClose)), ColorToRGB(clBlue));
        EXPECT_NE(fed.Pixel(x2 + 1, inside), ColorToRGB(clBlue));
    }
}

TEST(TrendSeriesTest, OhlcBarsPutOpenLeftCloseRightOfTheHighLowLine)
{
    Fed fed(kMinutes, {1});
    for (const Minute& m : kMinutes) {
        SCOPED_TRACE(m.minute);
        const auto [x1, x2] = fed.Columns(m.minute);
        const int mid = (x1 + x2) / 2;
        const int yHigh = fed.Y(std::max(m.open, m.close)), yLow = fed.Y(std::min(m.open, m.close));
        EXPECT_EQ(fed.Pixel(mid, yHigh), ColorToRGB(clBlue));
        EXPECT_EQ(fed.Pixel(mid, (yHigh + yLow) / 2), ColorToRGB(clBlue));
        EXPECT_EQ(fed.Pixel(x1, fed.Y(m.open)), ColorToRGB(clBlue));
        EXPECT_EQ(fed.Pixel(x2, fed.Y(m.close)), ColorToRGB(clBlue));
        EXPECT_NE(fed.Pixel(x1, fed.Y(m.close)), ColorToRGB(clBlue));
    }
}

TEST(TrendSeriesTest, ALineJoinsTheMiddlesOfTheBars)
{
    Fed fed(kMinutes, {0});
    for (std::size_t i = 1; i < kMinutes.size(); ++i) {
        SCOPED_TRACE(i);
        const Minute& a = kMinutes[i - 1];
        // The segment starts at the middle of the earlier bar's time and at
        // the middle of its high-low range.
        const int x = fed.X(At(10, a.minute, 30));
        const int y = fed.pane->PriceToY((a.open + a.close) / 200.0L);
        EXPECT_EQ(fed.Pixel(x, y), ColorToRGB(clBlue));
    }
}

TEST(TrendSeriesTest, VolumesRiseFromTheBottomTheTallestToHalfTheArea)
{
    // A pane holding nothing but volumes still draws them.
    Fed fed(kMinutes, {3});
    const int h = fed.pane->Area().GetHeight();
    ASSERT_EQ(h, 200);
    for (const Minute& m : kMinutes) {
        SCOPED_TRACE(m.minute);
        const auto [x1, x2] = fed.Columns(m.minute);
        const int mid = (x1 + x2) / 2;
        const int top = static_cast<int>(h - (m.volume / 9.0) * (h / 2));
        // The last rows of the pane lie under the time-scale strip.
        EXPECT_EQ(fed.Pixel(mid, h - 5), ColorToRGB(clSkyBlue));
        EXPECT_EQ(fed.Pixel(mid, top + 1), ColorToRGB(clSkyBlue));
        EXPECT_NE(fed.Pixel(mid, top - 2), ColorToRGB(clSkyBlue));
    }
}

TEST(TrendSeriesTest, MissingMinutesOfADayAreDrawnAsFlatBarsAtThePreviousClose)
{
    Fed fed({{0, 10000, 10400, 5}, {3, 10300, 9900, 7}, {4, 9900, 10200, 4}}, {1});
    for (int minute : {1, 2}) {
        SCOPED_TRACE(minute);
        const auto [x1, x2] = fed.Columns(minute);
        EXPECT_EQ(fed.Pixel(x1, fed.Y(10400)), ColorToRGB(clBlue));
        EXPECT_EQ(fed.Pixel(x2, fed.Y(10400)), ColorToRGB(clBlue));
        EXPECT_NE(fed.Pixel((x1 + x2) / 2, fed.Y(10400) + 3), ColorToRGB(clBlue));
    }
}

TEST(TrendSeriesTest, ThePriceStripShowsTheLatestCloseInRed)
{
    Fed fed(kMinutes, {2});
    const int y = fed.Y(10200);
    TFakeBitmap& strip = fed.pane->PriceStrip();
    // The tick of the highlighted label.
    EXPECT_EQ(fed.view->Bitmap().PixelAt(strip.AbsLeft(1), strip.AbsTop(y)), ColorToRGB(clRed));
}

// Drawn once since its data came, a pane's price strip and grid mark the
// prices of the range its candles are drawn in, not the range it had before.
TEST(TrendSeriesTest, APaneDrawnOnceSinceItsDataCameMarksTheRangeItsCandlesAreDrawnIn)
{
    Fed fed(kMinutes, {0});
    const std::vector<TMark>& marks = fed.pane->Marks();
    ASSERT_FALSE(marks.empty());
    for (const TMark& m : marks) {
        SCOPED_TRACE(m.Value.ToFloat());
        EXPECT_GE(m.Value.ToFloat(), fed.pane->RangeMin().ToFloat());
        EXPECT_LE(m.Value.ToFloat(), fed.pane->RangeMax().ToFloat());
        EXPECT_EQ(m.Y, fed.pane->PriceToY(m.Value));
    }
    // The candles run from 99.00 to 104.00: the marks are of that range.
    EXPECT_LT(fed.pane->RangeMax().ToFloat(), 110.0L);
}

TEST(TrendSeriesTest, ArrivingDaysRedrawTheChartThroughThePaintThreadsMessage)
{
    Fed fed(kMinutes, {2}, false);
    const auto countRed = [&] {
        int n = 0;
        const TBitmap& b = fed.view->Bitmap();
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width() - 60; ++x)
                if (b.PixelAt(x, y) == ColorToRGB(clRed)) ++n;
        return n;
    };
    EXPECT_EQ(countRed(), 0);
    // The paint thread's message comes and the chart draws with every day
    // the manager posted (a long bound only keeps a broken build from
    // hanging).
    for (int i = 0; i < 3000 && !fed.view->DrawnWithEveryDayPosted(); ++i) {
        QCoreApplication::sendPostedEvents();
        if (!fed.view->DrawnWithEveryDayPosted()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(fed.view->DrawnWithEveryDayPosted());
    // Rising candles, filled red, are in the chart areas.
    EXPECT_GT(countRed(), 20);
}

}  // namespace
}  // namespace kestra::components

#include "terminal/charts/ChartRender.h"

#include "terminal/charts/Indicator.h"
#include "terminal/charts/IndicatorList.h"
#include "terminal/charts/model/ChartDays.h"
#include "terminal/charts/model/ChartTime.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

using namespace kestra::charts;

namespace {

constexpr int kRenderW = 300, kRenderH = 200;

// Three one-minute bars of one day; prices 8..15 and volumes up to 300, so on
// a 300 x 200 area the bars are centred at x 50, 150 and 250 and a price p
// lies at row (p - 8) x -200/7 + 200.
struct ThreeBars {
    CChartDays days;
    CIndicatorList indicators;
    CCustomIndicator* sma = nullptr;
    std::time_t start = 0;

    ThreeBars()
    {
        ::setenv("TZ", "Europe/Moscow", 1);
        ::tzset();
        start = *MakeLocalTime(2024, 3, 5, 10, 0, 0);
        days.SetPeriod(1);
        CChartDay* day = days.AddDay(*LocalMidnight(start), start, start + 180);
        day->display.SetDropBeforeOpen(false, 0);
        day->display.AddBar(start, 9, 12, 10, 11, 100, 0, 0);
        day->display.AddBar(start + 60, 10, 14, 11, 13, 200, 0, 0);
        day->display.AddBar(start + 120, 8, 15, 13, 12, 300, 0, 0);
        // A blue moving average three pixels wide at 10, 11, 12.
        sma = indicators.Add(std::make_unique<CSimpleMovingAverageIndicator>(3, 0xFF0000, 3));
        double value = 10;
        for (auto& bar : day->display.Points()) {
            CIndicatorValue v;
            v.first = value++;
            bar.indicatorValues.SetAt(sma->GetSerial(), v);
        }
    }

    QImage Render(int chartType, ChartRenderResult* result = nullptr)
    {
        QImage image(kRenderW, kRenderH, QImage::Format_RGB32);
        QPainter painter(&image);
        ChartRenderOptions options;
        options.chartType = chartType;
        options.grid = false;
        CRAxe price, volume;
        const ChartRenderResult r = RenderChartBackground(painter, kRenderW, kRenderH, days, &indicators, price, volume,
                                                          start, start + 180, options);
        if (result) *result = r;
        EXPECT_EQ(price.GetMin(), 8);
        EXPECT_EQ(price.GetMax(), 15);
        EXPECT_EQ(volume.GetMax(), 300);
        return image;
    }
};

QRgb Rgb(int r, int g, int b) { return qRgb(r, g, b); }

}  // namespace

TEST(ChartRender, ThreeBarsInEveryStyle)
{
    const QRgb background = Rgb(220, 220, 220), black = Rgb(0, 0, 0), volume = Rgb(127, 127, 127),
               white = Rgb(255, 255, 255), blue = Rgb(0, 0, 255);
    struct Sample {
        int x, y;
        QRgb color;
    };
    struct Case {
        int type;
        std::vector<Sample> samples;
    } cases[] = {
        // Bars: the high-low line of bar 2 above its body rows, open tick of bar 1.
        {0, {{150, 40, black}, {40, 142, black}, {150, 20, background}}},
        // Line: the closes joined, (50, 114) to (150, 57) passes (100, 85).
        {1, {{100, 86, black}, {150, 40, background}}},
        // Candles: rising bar 2 white inside, falling bar 3 black, wicks black.
        {2, {{150, 40, black}, {130, 80, white}, {230, 70, black}}},
    };
    for (auto& c : cases) {
        ThreeBars chart;
        const QImage image = chart.Render(c.type);
        // Volumes: bar 2's column of 200 rises to row 66, bar 3's of 300 fills.
        c.samples.push_back({110, 190, volume});
        c.samples.push_back({110, 60, background});
        c.samples.push_back({205, 5, volume});
        // The moving average from (50, 143) to (150, 114), three pixels wide.
        c.samples.push_back({100, 128, blue});
        // A sample matches on its row or one row either side (line rasterising).
        for (const Sample& s : c.samples) {
            const bool near = image.pixel(s.x, s.y) == s.color || image.pixel(s.x, s.y - 1) == s.color ||
                              image.pixel(s.x, s.y + 1) == s.color;
            EXPECT_TRUE(near) << "type " << c.type << " at " << s.x << "," << s.y << " is " << std::hex
                              << image.pixel(s.x, s.y);
        }
    }
}

TEST(ChartRender, OneTooltipPerBarAndPixelPartsSpanTheArea)
{
    ThreeBars chart;
    ChartRenderResult result;
    chart.Render(1, &result);
    ASSERT_EQ(result.tools.size(), 3u);
    EXPECT_EQ(result.tools[0].left, 0);
    EXPECT_EQ(result.tools[1].left, 101);
    EXPECT_EQ(result.tools[2].right, 301);
    EXPECT_NE(result.tools[1].text.find("10:01..10:02"), std::string::npos);
    // The pixel parts map the area back onto the visible minutes.
    EXPECT_EQ(chart.days.PixelToTime(0), chart.start);
    EXPECT_EQ(chart.days.PixelToTime(kRenderW), chart.start + 180);
}

TEST(ChartRender, NoDaysSetsUnitRanges)
{
    CChartDays days;
    QImage image(50, 50, QImage::Format_RGB32);
    QPainter painter(&image);
    CRAxe price, volume;
    price.SetRange(3, 4);
    RenderChartBackground(painter, 50, 50, days, nullptr, price, volume, 1, 2, ChartRenderOptions{});
    EXPECT_EQ(price.GetMin(), 0);
    EXPECT_EQ(price.GetMax(), 1);
    EXPECT_EQ(image.pixel(25, 25), qRgb(220, 220, 220));
}

TEST(ChartRender, SnapTimeRangePullsTheEndsOutOfTheNight)
{
    ThreeBars chart;  // 10:00..10:03 on 5 March
    const std::time_t nextStart = *MakeLocalTime(2024, 3, 6, 10, 0, 0);
    CChartDay* next = chart.days.AddDay(*LocalMidnight(nextStart), nextStart, nextStart + 60);
    next->display.SetDropBeforeOpen(false, 0);
    next->display.AddBar(nextStart, 1, 2, 1, 2, 5, 0, 0);

    // A start at 09:00 of the second day moves to half a bar before its first bar;
    // an end in the night before it moves back to the first day's last bar.
    std::time_t t0 = nextStart - 3600, t1 = nextStart + 60;
    EXPECT_TRUE(SnapTimeRange(chart.days, t0, t1));
    EXPECT_EQ(t0, nextStart - 30);
    EXPECT_EQ(t1, nextStart + 60);
    t0 = chart.start;
    t1 = chart.start + 6 * 3600;
    EXPECT_TRUE(SnapTimeRange(chart.days, t0, t1));
    EXPECT_EQ(t0, chart.start);
    EXPECT_EQ(t1, chart.start + 120);
    // Inside a day nothing moves.
    t0 = chart.start + 60;
    t1 = chart.start + 150;
    EXPECT_FALSE(SnapTimeRange(chart.days, t0, t1));
}

TEST(ChartRender, BidAndOfferLinesOfTheFirstVisibleDayWhenAsked)
{
    // Bid 9.5 and offer 14.5 at each minute, and a bid two minutes before the
    // view starts, which lies left of the area and is not joined.
    const QColor bidColor(0, 200, 0), offerColor(200, 0, 200);
    const struct {
        bool show;
        int drawMask;
        int bidSegments, offerSegments;
    } cases[] = {
        {true, 255, 2, 2}, {false, 255, 0, 0}, {true, kDrawVolumes, 0, 0},  // a volumes pane draws no prices
    };
    for (const auto& c : cases) {
        ThreeBars chart;
        CStockChartData& series = chart.days.Days()[0]->display;
        series.BidLine().AddItem(chart.start - 120, 9.5, 60);
        for (int i = 0; i < 3; ++i) {
            series.BidLine().AddItem(chart.start + 60 * i, 9.5, 60);
            series.OfferLine().AddItem(chart.start + 60 * i, 14.5, 60);
        }
        QImage image(kRenderW, kRenderH, QImage::Format_RGB32);
        QPainter painter(&image);
        ChartRenderOptions options;
        options.grid = false;
        options.showBidOffer = c.show;
        options.drawMask = c.drawMask;
        options.colors.colors[10] = MakeRgb(0, 200, 0);
        options.colors.colors[11] = MakeRgb(200, 0, 200);
        CRAxe price, volume;
        const ChartRenderResult r = RenderChartBackground(painter, kRenderW, kRenderH, chart.days, &chart.indicators,
                                                          price, volume, chart.start, chart.start + 180, options);
        painter.end();
        EXPECT_EQ(r.quoteSegments[0], c.bidSegments) << c.show << " " << c.drawMask;
        EXPECT_EQ(r.quoteSegments[1], c.offerSegments) << c.show << " " << c.drawMask;
        // Prices 8..15 over 200 rows: the bid at row 157, the offer at row 14,
        // from the first bar's centre (x 50) to the third's (x 250).
        const auto onRow = [&](int x, int y, const QColor& color) {
            for (int dy = -1; dy <= 1; ++dy)
                if (QColor(image.pixel(x, y + dy)) == color) return true;
            return false;
        };
        EXPECT_EQ(onRow(100, 157, bidColor), c.bidSegments > 0);
        EXPECT_EQ(onRow(200, 14, offerColor), c.offerSegments > 0);
        EXPECT_FALSE(onRow(20, 157, bidColor)) << "the point left of the area is not joined";
    }
}

TEST(ChartRender, DaySeparatorsAreLabelledWithTheDayOrForDailyBarsTheMonth)
{
    ::setenv("TZ", "Europe/Moscow", 1);
    ::tzset();
    const struct {
        int period;
        std::vector<std::string> labels;
    } cases[] = {
        {1, {"29.02", "01.03", "04.03"}}, {6, {"03.2024"}},  // daily bars: a separator at each change of month
    };
    for (const auto& c : cases) {
        CChartDays days;
        days.SetPeriod(c.period);
        std::time_t first = 0, last = 0;
        for (const auto& [month, day] : {std::pair{2, 28}, {2, 29}, {3, 1}, {3, 4}}) {
            const std::time_t open = *MakeLocalTime(2024, month, day, 10, 30, 0);
            CChartDay* d = days.AddDay(*LocalMidnight(open), open, open + 60);
            d->display.SetDropBeforeOpen(false, 0);
            d->display.AddBar(open, 9, 12, 10, 11, 100, 0, 0);
            first = first ? first : open;
            last = open;
        }
        days.BuildAxeParts();
        QImage image(kRenderW, kRenderH, QImage::Format_RGB32);
        QPainter painter(&image);
        ChartRenderOptions options;
        options.grid = false;
        CRAxe price, volume;
        const ChartRenderResult r =
            RenderChartBackground(painter, kRenderW, kRenderH, days, nullptr, price, volume, static_cast<double>(first),
                                  static_cast<double>(last + 60), options);
        // The first bar's separator lies on the left edge and is not drawn.
        EXPECT_EQ(r.separatorLabels, c.labels) << "period " << c.period;
    }
}

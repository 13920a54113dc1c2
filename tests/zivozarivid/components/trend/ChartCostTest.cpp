// What a chart draws for values that are not sizes but could make a paint
// cost more than its pixels: a gap in time between two ticks is drawn as the
// flat bars of its missing periods, the same pixels as those bars one by one,
// whatever its length; a time at the ends of its type is taken at the nearest
// time a chart places; a series name of any length is drawn as far as its
// caption can show it; a font given by its pixel size keeps its size, and a
// face name longer than any font's is cut to the longest one.
#include "zivozarivid/components/trend/TrendView.h"

#include <QFont>
#include <QImage>
#include <QWidget>
#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "platform/Calendar.h"
#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {
namespace {

constexpr std::int64_t kMinute = 60000;

Time64 At(int year, int month, int day, int hour, int minute)
{
    return Time64::FromValue(platform::DaysFrom2000(year, month, day) * platform::kMsPerDay +
                             (hour * 60 + minute) * kMinute);
}

TTrendSettings Sber(std::int8_t lineType, const std::string& codeView = "SBER")
{
    TTrendSettings s;
    s.Code = "SBER";
    s.CodeView = codeView;
    s.Interval = si1Minute;
    s.LineType = lineType;
    return s;
}

TTick Tick(Time64 t, std::int64_t price) { return {t, TKestraFixed::MakeRaw(2, price), TKestraFixed::MakeRaw(0, 5)}; }

// A chart the size of a small panel with one pane of SBER, fed the ticks in
// the order given and laid on the scale by its paint thread.
struct CostChart {
    QWidget parent;
    TTrendView* view = new TTrendView(&parent);

    explicit CostChart(const TTrendSettings& settings)
    {
        view->resize(500, 300);
        int number = -1;
        EXPECT_TRUE(view->AddGraph(&number, 0, &settings, nullptr, nullptr, nullptr));
    }

    // False when the paint thread has not placed every day within ten seconds.
    bool Feed(const std::vector<TTick>& ticks)
    {
        auto request = std::make_shared<TDataRequest>();
        for (const TTick& t : ticks)
            request->Push(t);
        request->SetComplete();
        const TTrendSettings sber = Sber(0);
        TDataMgr* mgr = view->FindData(&sber);
        if (!mgr) return false;
        mgr->SetRequest(request);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            if (request->IsServed()) {
                const std::lock_guard guard(view->Scale().Lock());
                if (view->Data().DaysPlaced() == view->Data().DaysPosted()) return true;
            }
            if (std::chrono::steady_clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    QImage Paint()
    {
        view->CalcPaint();
        return view->Bitmap().Image().copy();
    }
};

// Two ticks with a gap between them, and the same two ticks with a tick at
// the first one's price in every minute of the gap, given after them so the
// scale is laid out from the same two ends: the flat bars of the gap are
// those ticks' bars.
struct Gap {
    const char* what;
    Time64 from, to;
    // The part of the axis shown, in thousandths of its length.
    int shownFrom, shownTo;
};

TEST(ChartCostTest, AGapIsDrawnAsTheFlatBarsOfItsMissingPeriodsOneByOne)
{
    const Gap gaps[] = {
        {"a session's hours", At(2024, 3, 5, 10, 0), At(2024, 3, 5, 18, 0), 0, 1000},
        {"three days", At(2024, 3, 5, 10, 0), At(2024, 3, 8, 10, 0), 0, 1000},
        // Most of the gap falls left of the area.
        {"three days, the ends' middle shown", At(2024, 3, 5, 10, 0), At(2024, 3, 8, 10, 0), 100, 900},
    };
    for (const Gap& gap : gaps)
        for (const std::int8_t lineType : {1, 2}) {
            SCOPED_TRACE(testing::Message() << gap.what << ", line type " << int{lineType});
            const std::vector<TTick> ends = {Tick(gap.from, 10037), Tick(gap.to, 10512)};
            std::vector<TTick> filled = ends;
            for (Time64 t = gap.from + Time64::FromValue(kMinute); t < gap.to; t += Time64::FromValue(kMinute))
                filled.push_back(Tick(t, 10037));
            CostChart gapped(Sber(lineType)), reference(Sber(lineType));
            ASSERT_TRUE(gapped.Feed(ends));
            ASSERT_TRUE(reference.Feed(filled));
            for (CostChart* c : {&gapped, &reference}) {
                const std::lock_guard guard(c->view->Scale().Lock());
                TScale& scale = c->view->Scale();
                const std::int64_t length = scale.Length();
                scale.SetPositions(length * gap.shownFrom / 1000, length * gap.shownTo / 1000);
            }
            const QImage picture = gapped.Paint();
            ASSERT_FALSE(picture.isNull());
            EXPECT_TRUE(picture == reference.Paint());
        }
}

// Ticks at the ends of the time type are drawn where ticks at the first and
// last moments a chart places (1 January of year 1, the last millisecond of
// year 9999) are: the same bars, the same picture.
TEST(ChartCostTest, TicksAtTheEndsOfTheTimeTypeAreTakenAtTheChartsFirstAndLastMoments)
{
    const Time64 first = At(1, 1, 1, 0, 0);
    const Time64 last = At(10000, 1, 1, 0, 0) - Time64::FromValue(1);
    const Time64 noon = At(2024, 3, 5, 12, 0);
    for (const std::int8_t lineType : {0, 1, 2, 3}) {
        SCOPED_TRACE(int{lineType});
        CostChart extremes(Sber(lineType)), ends(Sber(lineType));
        ASSERT_TRUE(extremes.Feed(
            {Tick(Time64::FromValue(INT64_MIN), 10000), Tick(noon, 10300), Tick(Time64::FromValue(INT64_MAX), 10100)}));
        ASSERT_TRUE(ends.Feed({Tick(first, 10000), Tick(noon, 10300), Tick(last, 10100)}));
        {
            const TTrendSettings sber = Sber(0);
            TDataMgr* mgr = extremes.view->FindData(&sber);
            ASSERT_NE(mgr, nullptr);
            const std::lock_guard guard(mgr->Lock());
            EXPECT_EQ(mgr->Intraday().FirstTime, first);
            EXPECT_EQ(mgr->Intraday().LastTime, last);
        }
        extremes.view->ShowAll();
        ends.view->ShowAll();
        const QImage picture = extremes.Paint();
        ASSERT_FALSE(picture.isNull());
        EXPECT_TRUE(picture == ends.Paint());
    }
}

// A raw price the type cannot read (decimals past its six, or its null
// itself) has no place on the price scale: the scale of a pane is the other
// prices' extremes widened by a sixteenth of their span each way, and where
// that span or the widened extremes leave the type, the extremes themselves.
TEST(ChartCostTest, APriceTheTypeCannotReadLeavesThePriceScaleToTheOthers)
{
    const Time64 at = At(2024, 3, 5, 10, 0);
    const auto minute = [&](int n) { return at + Time64::FromValue(n * kMinute); };
    const auto fixed = [](int decimals, std::int64_t mantissa) {
        return TKestraFixed::FromRaw(TKestraFixed::MakeRaw(decimals, mantissa));
    };
    const std::int64_t seventh = 281 * 16 + 7, fifteenth = 281 * 16 + 15;
    const std::int64_t most = TKestraFixed::kMaxMantissa;
    struct Case {
        const char* what;
        std::vector<TTick> ticks;
        TKestraFixed min, max;
    };
    const Case cases[] = {
        {"decimals past six between two prices",
         {{minute(0), TKestraFixed::MakeRaw(2, 10000), 16},
          {minute(1), seventh, 0},
          {minute(2), TKestraFixed::MakeRaw(2, 11600), 16},
          {minute(3), fifteenth, 0}},
         fixed(2, 9900),
         fixed(2, 11700)},
        {"the null raw value first",
         {{minute(0), TKestraFixed::kNullRaw, 16},
          {minute(1), TKestraFixed::MakeRaw(2, 10000), 16},
          {minute(2), TKestraFixed::MakeRaw(2, 11600), 16}},
         fixed(2, 9900),
         fixed(2, 11700)},
        {"the type's two ends",
         {{minute(0), TKestraFixed::MakeRaw(0, -most), 16},
          {minute(1), seventh, 0},
          {minute(2), TKestraFixed::MakeRaw(0, most), 16}},
         fixed(0, -most),
         fixed(0, most)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CostChart chart(Sber(0));
        ASSERT_TRUE(chart.Feed(c.ticks));
        chart.view->ShowAll();
        ASSERT_FALSE(chart.Paint().isNull());
        const TTrendWindow* pane = chart.view->GetWindowAt(0);
        ASSERT_NE(pane, nullptr);
        EXPECT_EQ(pane->RangeMin().GetStr(), c.min.GetStr());
        EXPECT_EQ(pane->RangeMax().GetStr(), c.max.GetStr());
    }
}

// A name longer than its caption can show is drawn as far as it can: any
// two such names that start alike draw the same caption, the room's width.
TEST(ChartCostTest, ASeriesNameIsDrawnAsFarAsItsCaptionCanShowIt)
{
    const auto caption = [](const std::string& name) {
        CostChart chart(Sber(2, name));
        chart.Paint();
        chart.Paint();
        const TBitmap& c = chart.view->GetWindowAt(0)->Caption();
        EXPECT_EQ(c.Width(), kMaxImageSide);
        return c.Image().copy();
    };
    const QImage shortest = caption(std::string(2000, 'W'));
    ASSERT_FALSE(shortest.isNull());
    EXPECT_TRUE(caption(std::string(100000, 'W')) == shortest);
    EXPECT_TRUE(caption(std::string(2000, 'W') + std::string(100000, 'I')) == shortest);
}

// A name that fits is drawn whole: the caption is its width at 72 points.
TEST(ChartCostTest, ANameThatFitsIsDrawnWhole)
{
    CostChart chart(Sber(2, "SBER"));
    chart.Paint();
    chart.Paint();
    TBitmap measure(1, 1);
    measure.Font = {"Tahoma", 72, clBtnFace};
    EXPECT_EQ(chart.view->GetWindowAt(0)->Caption().Width(), measure.TextWidth("SBER"));
}

// A font given by its pixel size is the font of that many pixels at 96 an
// inch: 16 pixels are 12 points.
TEST(ChartCostTest, AFontGivenByItsPixelSizeKeepsItsSize)
{
    struct Case {
        int pixels, points;
    };
    const Case cases[] = {{16, 12}, {8, 6}, {96, 72}, {4096, 3072}, {INT_MAX, kMaxFontPoints}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixels);
        QWidget parent;
        auto* view = new TTrendView(&parent);
        QFont font("Tahoma");
        font.setPixelSize(c.pixels);
        view->setMainLinesFont(font);
        view->setAuxLinesFont(font);
        EXPECT_EQ(view->MainLinesFont().Size, c.points);
        EXPECT_EQ(view->AuxLinesFont().Size, c.points);
        EXPECT_EQ(view->mainLinesFont().pointSize(), c.points);
    }
}

// A face name longer than any font's, from either road, is kept as its
// first 255 letters, and the chart paints with it.
TEST(ChartCostTest, AFacesNameIsKeptWithinTheLongestAFontHas)
{
    const std::string face = "Tahoma" + std::string(100000, 'W');
    CostChart chart(Sber(2));
    chart.view->SetMainLinesFont({face, 8, clBlack});
    EXPECT_EQ(chart.view->MainLinesFont().Name, face.substr(0, 255));
    QFont font(QString::fromStdString(face));
    font.setPointSize(8);
    chart.view->setAuxLinesFont(font);
    EXPECT_EQ(chart.view->AuxLinesFont().Name, face.substr(0, 255));
    EXPECT_FALSE(chart.Paint().isNull());
    // A name within the bound is kept whole.
    chart.view->SetMainLinesFont({"Tahoma", 8, clBlack});
    EXPECT_EQ(chart.view->MainLinesFont().Name, "Tahoma");
}

}  // namespace
}  // namespace kestra::components

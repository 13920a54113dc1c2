// The demo window, the package's one assembled host: its live market keeps
// its session within its trading day, as a real one does, so the chart that
// holds one day of ticks is never fed the next one; and its chart, given the
// widest pens from every road and a layout file with the largest counts,
// paints what it holds and the window goes on answering.
#include <QPen>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <thread>

#include "platform/Calendar.h"
#include "tests/zivozarivid/components/PictureChecks.h"
#include "zivozarivid/components/core/ScreenBounds.h"
#include "zivozarivid/components/demo/DemoWindow.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/trend/TrendView.h"
#include "zivozarivid/vcl/IniFile.h"

namespace kestra::components {
namespace {

// The live feed, at no pace, runs its session to the close and ends there:
// every tick lies within the session, on its date.
TEST(DemoMarketTest, TheLiveFeedEndsItsSessionAtTheCloseWithinItsDay)
{
    const std::int64_t open = TDemoSession::Open().GetValue(), close = TDemoSession::Close().GetValue();
    const std::int64_t dayStart = open / platform::kMsPerDay * platform::kMsPerDay;
    ASSERT_LE(close, dayStart + platform::kMsPerDay);
    auto request = std::make_shared<TDataRequest>();
    std::atomic<std::int64_t> first{0}, last{0};
    std::atomic<long> ticks{0}, outside{0};
    {
        TTickProducer feed(
            request, 28000, 7, true, 0,
            [&](Time64 time, std::int64_t, std::int64_t) {
                const std::int64_t t = time.GetValue();
                if (ticks++ == 0) first = t;
                last = t;
                if (t <= open || t > close) ++outside;
            },
            std::chrono::milliseconds(0));
        // Until the feed ends, or shows it would not: a tick outside the day.
        while (!request->IsComplete() && outside == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(outside, 0);
    EXPECT_TRUE(request->IsComplete());
    EXPECT_EQ(first, open + 1000);
    EXPECT_EQ(last, close);
    EXPECT_EQ(ticks, (close - open) / 1000);
}

TTrendSettings Settings(const char* code, std::int8_t lineType)
{
    TTrendSettings s;
    s.Code = code;
    s.CodeView = code;
    s.Board = "TQBR";
    s.Interval = si1Minute;
    s.LineType = lineType;
    return s;
}

TEST(DemoMarketTest, TheDemoChartPaintsTheWidestPensAndLargestCountsAndTheWindowAnswers)
{
    InitPanelUnit();
    {
        TDemoWindow demo(false);
        demo.Window().show();
        ASSERT_TRUE(QTest::qWaitFor([&demo] { return demo.SessionPlaced(); }, 60000));
        TTrendView* chart = demo.Chart;
        const int panes = chart->WindowCount();

        // The chart's own pens.
        chart->setMainLinesPen(QPen(QBrush(Qt::black), INT_MAX));
        chart->setAuxLinesPen(QPen(QBrush(Qt::gray), INT_MAX, Qt::DotLine));
        // A drawing set of the host: GAZP as OHLC bars in a pane of their own.
        TDrawSet wide;
        wide.OutlineColor = clFuchsia;
        wide.Width = INT_MAX;
        int number = -1;
        const TTrendSettings gazp = Settings("GAZP", 1);
        ASSERT_TRUE(chart->AddGraph(&number, 0, &gazp, nullptr, nullptr, &wide));
        // A layout file: SBER as a line, with the largest counts there are.
        zivozarivid::TIniFile file("no-such-file.ini");
        file.WriteInteger("GRAPH_3", "WindowsCount", INT_MAX);
        file.WriteInteger("GRAPH_3", "Window0_ItemsCount", INT_MAX);
        file.WriteString("GRAPH_3", "Window0_Item0_Settings_Code", "SBER");
        file.WriteString("GRAPH_3", "Window0_Item0_Settings_Board", "TQBR");
        file.WriteInteger("GRAPH_3", "Window0_Item0_Settings_Interval", si1Minute);
        file.WriteInteger("GRAPH_3", "Window0_Item0_Settings_LineType", 0);
        file.WriteInteger("GRAPH_3", "Window0_Item0_Settings_Type", 5);
        file.WriteString("GRAPH_3", "Window0_Item0_Draw_OutlineColor", "clLime");
        file.WriteInteger("GRAPH_3", "Window0_Item0_Draw_Width", INT_MAX);
        chart->Load(3, &file);

        // One pane from the host and one from the file, whose further series
        // are the one its defaults make, then the same one again.
        ASSERT_EQ(chart->WindowCount(), panes + 2);
        EXPECT_EQ(chart->MainLinesPen().Width, kMaxPenWidth);
        EXPECT_EQ(chart->AuxLinesPen().Width, kMaxPenWidth);
        EXPECT_EQ(chart->GetWindowAt(panes)->Series().front()->DrawSet.Width, kMaxPenWidth);
        const TTrendWindow* loaded = chart->GetWindowAt(panes + 1);
        ASSERT_EQ(loaded->Series().size(), 2u);
        EXPECT_EQ(loaded->Series()[0]->DrawSet.Width, kMaxPenWidth);

        // The chart paints, the toolkit shows it, and the window answers what
        // comes after.
        chart->ShowAll();
        chart->CalcPaint();
        chart->repaint();
        bool answered = false;
        QMetaObject::invokeMethod(
            &demo.Window(), [&answered] { answered = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 60000));
        // The wide line and bars cover far more than a line one pixel wide
        // could in a chart this size.
        const QImage image = chart->Bitmap().Image();
        EXPECT_GT(test::CountColour(image, clLime), 10 * image.width());
        EXPECT_GT(test::CountColour(image, clFuchsia), 10 * image.width());
    }
    FinalizePanelUnit();
}

}  // namespace
}  // namespace kestra::components

// Every size a chart takes from its host or from a layout file has a bound:
// a pen's width, however it comes (the chart's pens, a series' drawing set,
// a layout file's "Draw_Width"), is kept and drawn within 1..kMaxPenWidth,
// so the widest pen paints the chart as a pen of that width does; a layout
// file's counts of panes and series are taken within what a chart holds, and
// a host gets no more panes, series or data sets than that.
#include "zivozarivid/components/trend/TrendView.h"
#include "zivozarivid/vcl/IniFile.h"

#include <QImage>
#include <QPen>
#include <QWidget>
#include <chrono>
#include <climits>
#include <gtest/gtest.h>
#include <string>
#include <thread>

#include "platform/Calendar.h"
#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {
namespace {

using zivozarivid::TIniFile;

// The bound a pen's width is kept within, by its words: at least one pixel,
// at most kMaxPenWidth.
int Bounded(int width) { return width < 1 ? 1 : width > kMaxPenWidth ? kMaxPenWidth : width; }

const int kWidths[] = {INT_MIN, -1, 0, 1, 2, kMaxPenWidth - 1, kMaxPenWidth, kMaxPenWidth + 1, 100, 1000, INT_MAX};

Time64 TickAt(int h, int mi, int s = 0)
{
    return Time64::FromValue(platform::DaysFrom2000(2024, 3, 5) * platform::kMsPerDay +
                             ((h * 60 + mi) * 60 + s) * std::int64_t{1000});
}

TTrendSettings Sber(std::int8_t lineType, std::int8_t type)
{
    TTrendSettings s;
    s.Code = "SBER";
    s.CodeView = "SBER";
    s.Interval = si1Minute;
    s.LineType = lineType;
    s.Type = type;
    return s;
}

// A chart the size of a small panel.
struct BoundsChart {
    QWidget parent;
    TTrendView* view = new TTrendView(&parent);
    BoundsChart() { view->resize(500, 300); }
    TTrendWindow* Pane(int index) const { return view->GetWindowAt(index); }

    // Two ticks a minute for ten minutes of SBER, laid on the scale by the
    // paint thread, then the whole of it drawn.
    QImage Fed()
    {
        auto request = std::make_shared<TDataRequest>();
        for (int m = 0; m < 10; ++m) {
            request->Push(
                {TickAt(10, m, 10), TKestraFixed::MakeRaw(2, 10000 + 150 * (m % 4)), TKestraFixed::MakeRaw(0, 5)});
            request->Push(
                {TickAt(10, m, 40), TKestraFixed::MakeRaw(2, 10100 - 90 * (m % 3)), TKestraFixed::MakeRaw(0, 3)});
        }
        request->SetComplete();
        const TTrendSettings sber = Sber(0, 0);
        TDataMgr* mgr = view->FindData(&sber);
        EXPECT_NE(mgr, nullptr);
        if (!mgr) return {};
        mgr->SetRequest(request);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        bool placed = false;
        while (!placed) {
            {
                const std::lock_guard guard(view->Scale().Lock());
                placed = request->IsServed() && view->Scale().HasDays() &&
                         view->Scale().FirstDay()->End == TickAt(10, 9, 40) + Time64::FromValue(60000);
            }
            if (placed) break;
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "the ticks were not laid on the scale within ten seconds";
                return {};
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        view->ShowAll();
        view->CalcPaint();
        return view->Bitmap().Image().copy();
    }
};

// A layout section with one pane of SBER as a line and as candles.
void WriteSberLayout(TIniFile& file, int n, int width)
{
    const std::string s = "GRAPH_" + std::to_string(n);
    file.WriteInteger(s, "WindowsCount", 1);
    file.WriteInteger(s, "Window0_ItemsCount", 2);
    for (int j = 0; j < 2; ++j) {
        const std::string q = "Window0_Item" + std::to_string(j) + "_";
        file.WriteString(s, q + "Settings_Code", "SBER");
        file.WriteString(s, q + "Settings_CodeView", "SBER");
        file.WriteInteger(s, q + "Settings_Interval", si1Minute);
        file.WriteInteger(s, q + "Settings_LineType", j == 0 ? 0 : 2);
        file.WriteInteger(s, q + "Settings_Type", j);
        file.WriteString(s, q + "Draw_OutlineColor", "clBlue");
        file.WriteInteger(s, q + "Draw_Width", width);
    }
}

// The roads a pen's width comes by. Each makes a pane of SBER as a line and
// as candles, with the width given through that road.
struct Road {
    const char* name;
    void (*make)(TTrendView& view, int width);
};

const Road kRoads[] = {
    {"a drawing set of the host",
     [](TTrendView& view, int width) {
         TDrawSet draw;
         draw.OutlineColor = clBlue;
         draw.Width = width;
         int number = -1;
         for (std::int8_t j = 0; j < 2; ++j) {
             const TTrendSettings s = Sber(j == 0 ? 0 : 2, j);
             EXPECT_TRUE(view.AddGraph(&number, 0, &s, nullptr, nullptr, &draw));
         }
     }},
    {"a layout file",
     [](TTrendView& view, int width) {
         TIniFile file("no-such-file.ini");
         WriteSberLayout(file, 1, width);
         view.Load(1, &file);
     }},
    {"the chart's pens",
     [](TTrendView& view, int width) {
         int number = -1;
         for (std::int8_t j = 0; j < 2; ++j) {
             const TTrendSettings s = Sber(j == 0 ? 0 : 2, j);
             EXPECT_TRUE(view.AddGraph(&number, 0, &s, nullptr, nullptr, nullptr));
         }
         // A pen of the form designer's kind has no negative width.
         view.setMainLinesPen(QPen(QBrush(Qt::black), std::max(width, 0)));
         view.setAuxLinesPen(QPen(QBrush(Qt::gray), std::max(width, 0), Qt::DotLine));
     }},
};

// The width each road keeps, read back where the chart keeps it.
int KeptWidth(const Road& road, TTrendView& view)
{
    if (std::string(road.name) == "the chart's pens") {
        EXPECT_EQ(view.AuxLinesPen().Width, view.MainLinesPen().Width);
        EXPECT_EQ(view.auxLinesPen().width(), view.MainLinesPen().Width);
        EXPECT_EQ(view.mainLinesPen().width(), view.MainLinesPen().Width);
        return view.MainLinesPen().Width;
    }
    const TTrendWindow* pane = view.GetWindowAt(0);
    if (!pane || pane->Series().size() != 2) {
        ADD_FAILURE() << "no pane of two series";
        return 0;
    }
    EXPECT_EQ(pane->Series()[0]->DrawSet.Width, pane->Series()[1]->DrawSet.Width);
    return pane->Series()[0]->DrawSet.Width;
}

TEST(ChartBoundsTest, EveryRoadKeepsAPensWidthWithinItsBound)
{
    for (const Road& road : kRoads)
        for (const int width : kWidths) {
            SCOPED_TRACE(testing::Message() << road.name << ", width " << width);
            BoundsChart chart;
            road.make(*chart.view, width);
            EXPECT_EQ(KeptWidth(road, *chart.view), Bounded(std::max(width, 0)));
        }
    // Set in code, the chart's pens take the bound too.
    BoundsChart chart;
    for (const int width : kWidths) {
        SCOPED_TRACE(width);
        chart.view->SetMainLinesPen({clBlack, width, psSolid});
        chart.view->SetAuxLinesPen({clGray, width, psDot});
        EXPECT_EQ(chart.view->MainLinesPen().Width, Bounded(width));
        EXPECT_EQ(chart.view->AuxLinesPen().Width, Bounded(width));
    }
}

// A layout file's width is written back as the chart keeps it.
TEST(ChartBoundsTest, ALayoutSavedAgainHoldsTheWidthTheChartKept)
{
    TIniFile file("no-such-file.ini");
    WriteSberLayout(file, 2, INT_MAX);
    BoundsChart chart;
    chart.view->Load(2, &file);
    TIniFile saved("no-such-file-either.ini");
    ASSERT_TRUE(chart.view->Save(5, &saved, false));
    EXPECT_EQ(saved.ReadString("GRAPH_5", "Window0_Item0_Draw_Width", ""), std::to_string(kMaxPenWidth));
    EXPECT_EQ(saved.ReadString("GRAPH_5", "Window0_Item1_Draw_Width", ""), std::to_string(kMaxPenWidth));
}

// A chart with a pen of any width from any road paints, and paints as with
// the widest pen there is; that pen is drawn wide.
TEST(ChartBoundsTest, TheWidestPenFromAnyRoadPaintsTheChartAsThePenAtItsBound)
{
    for (const Road& road : kRoads) {
        SCOPED_TRACE(road.name);
        const auto paint = [&road](int width) {
            BoundsChart chart;
            road.make(*chart.view, width);
            return chart.Fed();
        };
        const QImage bound = paint(kMaxPenWidth);
        ASSERT_FALSE(bound.isNull());
        EXPECT_FALSE(bound == paint(1));
        for (const int width : {kMaxPenWidth + 1, 1000, INT_MAX}) {
            SCOPED_TRACE(width);
            EXPECT_TRUE(paint(width) == bound);
        }
    }
}

// Counts in a layout file: taken within what a chart holds, whatever the
// file says; what a chart cannot hold more of is not made.
TEST(ChartBoundsTest, ALayoutFileWithAnyCountLoadsNoMoreThanAChartHolds)
{
    struct Case {
        const char* what;
        void (*write)(TIniFile& file);
        int panes, series, managers;
    };
    const Case cases[] = {
        // The largest counts with nothing behind them: one pane of the one
        // series its defaults make, the rest of its series the same one.
        {"the largest counts",
         [](TIniFile& f) {
             f.WriteInteger("GRAPH_1", "WindowsCount", INT_MAX);
             f.WriteInteger("GRAPH_1", "Window0_ItemsCount", INT_MAX);
         },
         1, 1, 1},
        // Negative counts read as none.
        {"negative counts",
         [](TIniFile& f) {
             f.WriteInteger("GRAPH_1", "WindowsCount", INT_MIN);
             f.WriteInteger("GRAPH_1", "Window0_ItemsCount", -1);
         },
         0, 0, 0},
        // More panes than a chart holds, each with a series of its own.
        {"a hundred panes",
         [](TIniFile& f) {
             f.WriteInteger("GRAPH_1", "WindowsCount", 100);
             for (int i = 0; i < 100; ++i) {
                 const std::string p = "Window" + std::to_string(i) + "_";
                 f.WriteInteger("GRAPH_1", p + "ItemsCount", 1);
                 f.WriteString("GRAPH_1", p + "Item0_Settings_Code", "S" + std::to_string(i % 10));
             }
         },
         kMaxChartPanes, kMaxChartPanes, 10},
        // More series of other securities in one pane than a chart holds.
        {"a pane of a hundred securities",
         [](TIniFile& f) {
             f.WriteInteger("GRAPH_1", "WindowsCount", 1);
             f.WriteInteger("GRAPH_1", "Window0_ItemsCount", 100);
             for (int j = 0; j < 100; ++j)
                 f.WriteString("GRAPH_1", "Window0_Item" + std::to_string(j) + "_Settings_Code",
                               "S" + std::to_string(j));
         },
         1, kMaxChartSeries, kMaxChartSeries},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TIniFile file("no-such-file.ini");
        c.write(file);
        BoundsChart chart;
        chart.view->Load(1, &file);
        EXPECT_EQ(chart.view->WindowCount(), c.panes);
        EXPECT_EQ(chart.view->SeriesCount(), c.series);
        int series = 0;
        for (const auto& pane : chart.view->Panes())
            series += static_cast<int>(pane->Series().size());
        EXPECT_EQ(series, c.series);
        EXPECT_EQ(static_cast<int>(chart.view->Data().Managers().size()), c.managers);
        // The chart still paints and takes what it has room for.
        chart.view->CalcPaint();
        EXPECT_EQ(chart.view->Bitmap().Image().size(), QSize(500, 300));
        EXPECT_EQ(chart.view->AddWindow() != nullptr, c.panes < kMaxChartPanes);
    }
}

// A host asking in code gets no more panes, series or data sets than a
// chart holds; the refusals are the ones the chart already gives.
TEST(ChartBoundsTest, AHostGetsNoMorePanesSeriesOrDataSetsThanAChartHolds)
{
    BoundsChart chart;
    for (int i = 0; i < kMaxChartPanes; ++i)
        ASSERT_NE(chart.view->AddWindow(), nullptr) << i;
    EXPECT_EQ(chart.view->AddWindow(), nullptr);
    int number = -1;
    const TTrendSettings sber = Sber(0, 0);
    EXPECT_FALSE(chart.view->AddGraph(&number, 0, &sber, nullptr, nullptr, nullptr));
    EXPECT_EQ(number, -1);
    EXPECT_EQ(chart.view->WindowCount(), kMaxChartPanes);

    // Series of as many securities as a chart holds, spread over its panes.
    for (int i = 0; i < kMaxChartSeries; ++i) {
        TTrendSettings s = Sber(0, 0);
        s.Code = "S" + std::to_string(i);
        int pane = chart.Pane(i % kMaxChartPanes)->Number();
        ASSERT_TRUE(chart.view->AddGraph(&pane, 0, &s, nullptr, nullptr, nullptr)) << i;
    }
    EXPECT_EQ(chart.view->SeriesCount(), kMaxChartSeries);
    // One more: of a security already shown, or of a new one.
    for (const char* code : {"S1", "S999"}) {
        SCOPED_TRACE(code);
        TTrendSettings s = Sber(2, 7);
        s.Code = code;
        int pane = chart.Pane(0)->Number();
        EXPECT_FALSE(chart.view->AddGraph(&pane, 0, &s, nullptr, nullptr, nullptr));
    }
    TTrendSettings another = Sber(0, 0);
    another.Code = "S1000";
    EXPECT_EQ(chart.view->AddData(&another), nullptr);
    EXPECT_EQ(static_cast<int>(chart.view->Data().Managers().size()), kMaxChartSeries);

    // Released series make room again, for a security the chart had and
    // for one it never had: the data set of one no series shows gives way.
    chart.view->RemoveAllWindows();
    EXPECT_EQ(chart.view->SeriesCount(), 0);
    for (const char* code : {"S5", "S1000"}) {
        SCOPED_TRACE(code);
        int fresh = -1;
        TTrendSettings shown = Sber(2, 0);
        shown.Code = code;
        EXPECT_TRUE(chart.view->AddGraph(&fresh, 0, &shown, nullptr, nullptr, nullptr));
        EXPECT_NE(chart.view->FindData(&shown), nullptr);
    }
    EXPECT_EQ(chart.view->SeriesCount(), 2);
    EXPECT_EQ(static_cast<int>(chart.view->Data().Managers().size()), kMaxChartSeries);
}

// A host that shows one instrument after another in one chart is never
// refused, next to the data set it asked for and keeps to feed, shown or
// not; the chart keeps no more data sets than it holds, and the host's stays
// the one it was handed, with what it fed it.
TEST(ChartBoundsTest, AHostShowingOneInstrumentAfterAnotherIsNeverRefused)
{
    BoundsChart chart;
    TTrendSettings kept = Sber(0, 0);
    kept.Code = "KEPT";
    TDataMgr* keptData = chart.view->AddData(&kept);
    ASSERT_NE(keptData, nullptr);
    for (int i = 0; i < 3 * kMaxChartSeries; ++i) {
        SCOPED_TRACE(i);
        chart.view->RemoveAllWindows();
        int pane = -1;
        // Every other round the kept one is shown too.
        if (i % 2 == 0) {
            ASSERT_TRUE(chart.view->AddGraph(&pane, 0, &kept, nullptr, nullptr, nullptr));
        }
        TTrendSettings next = Sber(2, 0);
        next.Code = "I" + std::to_string(i);
        ASSERT_TRUE(chart.view->AddGraph(&pane, 0, &next, nullptr, nullptr, nullptr));
        ASSERT_EQ(chart.view->FindData(&kept), keptData);
        EXPECT_LE(static_cast<int>(chart.view->Data().Managers().size()), kMaxChartSeries);
    }
    EXPECT_EQ(chart.view->SeriesCount(), 1);
    EXPECT_EQ(static_cast<int>(chart.view->Data().Managers().size()), kMaxChartSeries);
    // The host feeds what it kept, through the pointer it was handed.
    auto request = std::make_shared<TDataRequest>();
    request->Push({TickAt(11, 0), TKestraFixed::MakeRaw(2, 12345), TKestraFixed::MakeRaw(0, 1)});
    request->SetComplete();
    keptData->SetRequest(request);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request->IsServed() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(request->IsServed());
    const std::lock_guard guard(keptData->Lock());
    const TBarEx* bar = keptData->GetLastBar(si1Minute);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Close.GetRaw(), TKestraFixed::MakeRaw(2, 12345));
}

// A name of any length, as a layout file may hold one, is drawn on an image
// of a screen's size at most, and the chart paints.
TEST(ChartBoundsTest, ASeriesNameOfAnyLengthIsDrawnOnAnImageOfAScreensSize)
{
    TIniFile file("no-such-file.ini");
    WriteSberLayout(file, 1, 1);
    file.WriteString("GRAPH_1", "Window0_Item0_Settings_CodeView", std::string(20000, 'W'));
    BoundsChart chart;
    chart.view->Load(1, &file);
    ASSERT_EQ(chart.view->WindowCount(), 1);
    const TBitmap& caption = chart.Pane(0)->Caption();
    EXPECT_EQ(caption.Width(), kMaxImageSide);
    EXPECT_LE(caption.Height(), kMaxImageSide);
    EXPECT_TRUE(caption.HasImage());
}

}  // namespace
}  // namespace kestra::components

// The chart control offscreen: defaults, pane layout, the splitter, redraw
// batching, adding series, the split interval, the pane's price range, grid
// marks and auto scale, and the hint box, read from the off-screen image.
#include "zivozarivid/components/trend/TrendView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace kestra::components {
namespace {

TKestraFixed Fx(int decimals, std::int64_t mantissa)
{
    return TKestraFixed::FromRaw(TKestraFixed::MakeRaw(decimals, mantissa));
}

TTrendSettings Settings(const char* code, std::int8_t lineType = 2, std::int32_t interval = 5)
{
    TTrendSettings s;
    s.Code = code;
    s.CodeView = code;
    s.Board = "TQBR";
    s.LineType = lineType;
    s.Interval = interval;
    return s;
}

// A control 400 x 300 in a parent window; the time-scale strip is made 97
// pixels high so that the panes area is 200 pixels high.
struct ViewChart {
    QWidget parent;
    TTrendView* view = new TTrendView(&parent);
    ViewChart()
    {
        view->resize(400, 300);
        view->SetHorizontalScaleHeight(97);
    }
};

TEST(TrendViewTest, StateAfterConstruction)
{
    TTrendView view;
    EXPECT_EQ(view.width(), 100);
    EXPECT_EQ(view.height(), 100);
    EXPECT_EQ(view.VerticalScaleWidth(), 50);
    EXPECT_EQ(view.BorderWidth(), 3);
    EXPECT_EQ(view.WindowColor(), clBtnFace);
    EXPECT_EQ(view.AreaColor(), clWhite);
    EXPECT_EQ(view.AuxLinesPen().Color, clGray);
    EXPECT_EQ(view.AuxLinesPen().Style, psDot);
    EXPECT_EQ(view.MainLinesFont().Name, "Tahoma");
    EXPECT_EQ(view.MainLinesFont().Size, 8);
    EXPECT_EQ(view.AuxLinesFont().Size, 7);
    EXPECT_EQ(view.HorizontalScaleHeight(), 2 * view.Bitmap().TextHeight("A") + 2);
    EXPECT_EQ(view.GetRequest(), nullptr);
    EXPECT_EQ(view.GetIntradayRequest(), nullptr);
    EXPECT_TRUE(view.Data().HasPaintThread());
    TTrendView designed(nullptr, true);
    EXPECT_FALSE(designed.Data().HasPaintThread());
}

TEST(TrendViewTest, PanesShareTheAreaEquallyButNeverBelowFiftyPixels)
{
    struct Case {
        int panes;
        std::vector<int> tops;
        int height;
    };
    const Case cases[] = {
        {1, {0}, 200},
        {2, {0, 103}, 100},
        {5, {0, 53, 106, 159, 212}, 50},  // 200 / 5 = 40, raised to 50: they reach below the area
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.panes);
        ViewChart chart;
        for (int i = 0; i < c.panes; ++i)
            chart.view->AddWindow();
        EXPECT_EQ(chart.view->PanesArea().GetHeight(), 200);
        for (int i = 0; i < c.panes; ++i) {
            TFakeBitmap& s = chart.view->GetWindowAt(i)->Surface();
            EXPECT_EQ(s.GetTop(), c.tops[static_cast<std::size_t>(i)]);
            EXPECT_EQ(s.GetHeight(), c.height);
            EXPECT_EQ(s.GetWidth(), 397);
            EXPECT_EQ(chart.view->GetWindowAt(i)->Area().GetWidth(), 347);
            EXPECT_EQ(chart.view->GetWindowAt(i)->PriceStrip().GetLeft(), 347);
        }
        EXPECT_EQ(chart.view->GetWindowAt(c.panes), nullptr);
    }
}

TEST(TrendViewTest, TheSplitterIsTheGapBetweenTwoPanesWithBothEdges)
{
    ViewChart chart;
    const int upper = chart.view->AddWindow()->Number();
    const int lower = chart.view->AddWindow()->Number();
    // Upper pane: absolute rows 3..102; lower pane from row 106.
    struct Case {
        int y;
        bool hit;
    };
    for (const Case& c : {Case{102, false}, Case{103, true}, Case{105, true}, Case{106, true}, Case{107, false}}) {
        SCOPED_TRACE(c.y);
        int u = -1, l = -1;
        EXPECT_EQ(chart.view->IsWindowsResizing(0, c.y, &u, &l), c.hit);
        if (c.hit) {
            EXPECT_EQ(u, upper);
            EXPECT_EQ(l, lower);
        }
    }
    // Dragging moves the lower pane's top to the mouse until the next redraw.
    EXPECT_TRUE(chart.view->ResizeWindows(0, 104, true));
    EXPECT_EQ(chart.view->FindWindow(lower)->Surface().AbsTop(), 104);
    EXPECT_TRUE(chart.view->ResizeWindows(0, 103, true));
    EXPECT_EQ(chart.view->FindWindow(lower)->Surface().AbsTop(), 103);
    // Row 105 now lies inside the lower pane.
    EXPECT_FALSE(chart.view->ResizeWindows(0, 105, true));
    EXPECT_FALSE(chart.view->ResizeWindows(0, 50, true));
    chart.view->CalcPaint();
    EXPECT_EQ(chart.view->FindWindow(lower)->Surface().GetTop(), 103);
}

TEST(TrendViewTest, RedrawsOnlyWhenTheOutermostBatchEnds)
{
    ViewChart chart;
    TBitmap& bitmap = chart.view->Bitmap();
    bitmap.FillArea(0, 0, bitmap.Width(), bitmap.Height(), clYellow);
    chart.view->EndUpdate();
    EXPECT_EQ(chart.view->UpdateCount(), -1);
    chart.view->AddWindow();
    EXPECT_EQ(bitmap.PixelAt(0, 0), ColorToRGB(clYellow));
    chart.view->BeginUpdate();
    EXPECT_EQ(chart.view->UpdateCount(), 0);
    EXPECT_EQ(bitmap.PixelAt(0, 0), ColorToRGB(clYellow));
    chart.view->BeginUpdate();
    chart.view->BeginUpdate();
    chart.view->EndUpdate();
    EXPECT_EQ(bitmap.PixelAt(0, 0), ColorToRGB(clYellow));
    chart.view->EndUpdate();
    EXPECT_EQ(chart.view->UpdateCount(), 0);
    EXPECT_EQ(bitmap.PixelAt(1, 1), ColorToRGB(clBtnFace));
}

TEST(TrendViewTest, AddGraphCreatesFillsOrRefusesPanes)
{
    ViewChart chart;
    const TTrendSettings a = Settings("SBER");
    EXPECT_FALSE(chart.view->AddGraph(nullptr, 0, &a, nullptr, nullptr, nullptr));

    // The same series twice: the new pane is deleted, its number still written.
    int number = -1;
    EXPECT_FALSE(chart.view->AddGraph(&number, 0, &a, &a, nullptr, nullptr));
    EXPECT_GE(number, 0);
    EXPECT_EQ(chart.view->WindowCount(), 0);

    number = -1;
    ASSERT_TRUE(chart.view->AddGraph(&number, 0, &a, nullptr, nullptr, nullptr));
    TTrendWindow* pane = chart.view->FindWindow(number);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->AutoScale);
    EXPECT_EQ(pane->BackColor, chart.view->WindowColor());
    EXPECT_EQ(chart.view->Data().Managers().size(), 1u);

    // One data manager per security, shared by its series.
    TTrendSettings b = Settings("SBER", 3);
    b.Intraday = 0;
    EXPECT_TRUE(chart.view->AddGraph(&number, 0, nullptr, &b, nullptr, nullptr));
    EXPECT_EQ(chart.view->Data().Managers().size(), 1u);
    // A volume series goes in front of the price series.
    ASSERT_EQ(pane->Series().size(), 2u);
    EXPECT_EQ(pane->Series()[0]->Settings.LineType, 3);

    // Same security, Type and Intraday: a duplicate even with another period.
    const TTrendSettings again = Settings("SBER", 1, 60);
    EXPECT_EQ(pane->AddSeries(again, nullptr), nullptr);
    EXPECT_FALSE(chart.view->AddGraph(&number, 0, &again, nullptr, nullptr, nullptr));

    pane->AutoScale = false;
    EXPECT_TRUE(chart.view->AddGraph(&number, 0, nullptr, nullptr, nullptr, nullptr));
    EXPECT_TRUE(pane->AutoScale);
    int missing = number + 1000;
    EXPECT_FALSE(chart.view->AddGraph(&missing, 0, &a, nullptr, nullptr, nullptr));

    const TTrendSettings c = Settings("GAZP");
    EXPECT_TRUE(chart.view->AddGraph(&number, 0, &c, nullptr, nullptr, nullptr));
    EXPECT_EQ(chart.view->Data().Managers().size(), 2u);
    EXPECT_NE(chart.view->FindData(&c), nullptr);
    chart.view->RemoveAllWindows();
    EXPECT_EQ(chart.view->WindowCount(), 0);
}

TEST(TrendViewTest, SplitIntervalIsTheFirstPeriodCoveringAWholePixel)
{
    ViewChart chart;
    struct Case {
        long double msPerPixel;
        std::int32_t period;
        std::int32_t expected;
    };
    const Case cases[] = {
        {500, 0, 0}, {30000, 5, 5}, {70000, 5, 10}, {1000, 1, 1}, {5000000, 60, 120}, {1000, 61, 120}, {2000, 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.period);
        {
            const std::lock_guard guard(chart.view->Scale().Lock());
            chart.view->Scale().MsPerPixel = c.msPerPixel;
        }
        EXPECT_EQ(chart.view->CalcSplitInterval(c.period), c.expected);
    }
}

TEST(TrendViewTest, PanePriceRangeZoomAndScroll)
{
    ViewChart chart;
    TTrendWindow* pane = chart.view->AddWindow();
    // A new pane: -5 to 5 over its 200 rows.
    EXPECT_EQ(pane->RangeMin(), Fx(0, -5));
    EXPECT_EQ(pane->RangeMax(), Fx(0, 5));
    EXPECT_DOUBLE_EQ(static_cast<double>(pane->PricePerPixel()), 10.0 / 200);
    EXPECT_EQ(pane->PriceToY(Fx(0, 5)), 0);
    EXPECT_EQ(pane->PriceToY(Fx(0, 0)), 100);

    // Two panes: 100 rows each.
    chart.view->AddWindow();
    ASSERT_EQ(pane->Surface().GetHeight(), 100);
    pane->SetPriceRange(Fx(0, 0), Fx(0, 100));
    pane->Zoom(6);
    EXPECT_EQ(pane->RangeMin(), Fx(0, -6));
    EXPECT_EQ(pane->RangeMax(), Fx(0, 106));

    pane->SetPriceRange(Fx(0, 0), Fx(0, 10));
    pane->Zoom(-60);  // the minimum would pass the maximum
    EXPECT_EQ(pane->RangeMin(), Fx(0, 0));
    EXPECT_EQ(pane->RangeMax(), Fx(0, 10));
    EXPECT_EQ(chart.view->UpdateCount(), 0);

    pane->SetPriceRange(Fx(0, 0), Fx(0, 100));
    pane->Scroll(10);
    EXPECT_EQ(pane->RangeMin(), Fx(0, -10));
    EXPECT_EQ(pane->RangeMax(), Fx(0, 90));
}

TEST(TrendViewTest, EveryFifthGridStepCountedFromZeroIsMajor)
{
    ViewChart chart;
    TTrendWindow* pane = chart.view->AddWindow();
    pane->SetPriceRange(Fx(2, 0), Fx(2, 500));
    chart.view->CalcPaint();
    EXPECT_EQ(pane->GridStep(), Fx(1, 5));
    EXPECT_EQ(pane->Decimals(), 2);
    std::vector<std::pair<std::string, bool>> marks;
    for (const TMark& m : pane->Marks())
        marks.emplace_back(m.Value.ToText(false), m.Major);
    const std::vector<std::pair<std::string, bool>> expected = {
        {"5.00", true},  {"4.50", false}, {"4.00", false}, {"3.50", false}, {"3.00", false}, {"2.50", true},
        {"2.00", false}, {"1.50", false}, {"1.00", false}, {"0.50", false}, {"0.00", true},
    };
    EXPECT_EQ(marks, expected);
    EXPECT_EQ(pane->Marks()[1].Y, 20);
}

// A range so wide that even the largest step is under ten pixels: the
// marks fall many to a row, and each row is drawn and labelled once, by a
// major mark where one falls on it.
TEST(TrendViewTest, MarksOfARangeTooWideForAnyStepTakeOneARow)
{
    ViewChart chart;
    TTrendWindow* pane = chart.view->AddWindow();
    pane->SetPriceRange(Fx(0, 0), Fx(0, 10000000000000000));
    chart.view->CalcPaint();
    const std::vector<TMark>& marks = pane->Marks();
    ASSERT_FALSE(marks.empty());
    EXPECT_LE(static_cast<int>(marks.size()), pane->Surface().GetHeight());
    for (std::size_t i = 1; i < marks.size(); ++i)
        EXPECT_LT(marks[i - 1].Y, marks[i].Y) << i;
    EXPECT_TRUE(marks.front().Major);
}

TEST(TrendViewTest, AutoScaleWithoutDataShows44To1056)
{
    ViewChart chart;
    int number = -1;
    const TTrendSettings s = Settings("SBER");
    ASSERT_TRUE(chart.view->AddGraph(&number, 0, &s, nullptr, nullptr, nullptr));
    chart.view->CalcPaint();
    TTrendWindow* pane = chart.view->FindWindow(number);
    EXPECT_EQ(pane->RangeMin(), Fx(0, 44));
    EXPECT_EQ(pane->RangeMax(), Fx(0, 1056));
}

TEST(TrendViewTest, TheHintKeepsTenPixelsInsideTheControl)
{
    ViewChart chart;
    TBitmap& bitmap = chart.view->Bitmap();
    chart.view->ShowHint(0, 0, "Hint", false);
    chart.view->CalcPaint();
    EXPECT_EQ(bitmap.PixelAt(10, 10), ColorToRGB(clBlack));
    EXPECT_EQ(bitmap.PixelAt(11, 11), ColorToRGB(clInfoBk));
    EXPECT_NE(bitmap.PixelAt(9, 11), ColorToRGB(clBlack));

    chart.view->ShowHint(390, 50, "A hint too long for its place", false);
    chart.view->CalcPaint();
    // Its right edge (the last column of the outline) is column 389.
    EXPECT_EQ(bitmap.PixelAt(389, 51), ColorToRGB(clBlack));
    EXPECT_NE(bitmap.PixelAt(390, 51), ColorToRGB(clBlack));
    EXPECT_NE(bitmap.PixelAt(390, 51), ColorToRGB(clInfoBk));

    chart.view->HideHint(false);
    chart.view->CalcPaint();
    EXPECT_NE(bitmap.PixelAt(11, 11), ColorToRGB(clInfoBk));
}

TEST(TrendViewTest, WithTheScaleStartUnknownTheStripKeepsTheBackColour)
{
    ViewChart chart;
    chart.view->SetBackColor(clYellow);
    TFakeBitmap& strip = chart.view->ScaleStrip();
    // Below the two label rows the strip is plain window colour.
    const int x = strip.AbsLeft(20), y = strip.AbsTop(60);
    EXPECT_EQ(chart.view->Bitmap().PixelAt(x, y), ColorToRGB(clBtnFace));
    {
        const std::lock_guard guard(chart.view->Scale().Lock());
        chart.view->Scale().T0 = Time64::FromValue(-1);
    }
    chart.view->CalcPaint();
    EXPECT_EQ(chart.view->Bitmap().PixelAt(x, y), ColorToRGB(clYellow));
}

}  // namespace
}  // namespace kestra::components

namespace kestra::components {
namespace {

TEST(TrendViewTest, BandLabelsWithTheSameTextAsTheLastGetNoSecondTick)
{
    ViewChart chart;
    chart.view->CalcPaint();
    TBitmap& bitmap = chart.view->Bitmap();
    bitmap.Font = chart.view->MainLinesFont();
    const int h = bitmap.TextHeight("A");
    {
        // The labels stay as they are while the range does not change.
        const std::lock_guard guard(chart.view->Scale().Lock());
        auto& band = chart.view->Scale().Labels.Band;
        band.clear();
        for (auto [x, text] : {std::pair{10, "A"}, std::pair{150, "A"}, std::pair{200, "B"}}) {
            TSection s;
            s.X1 = x;
            s.X2 = x + 40;
            s.Text = text;
            band.push_back(s);
        }
    }
    chart.view->CalcPaint();
    TFakeBitmap& strip = chart.view->ScaleStrip();
    // Long ticks reach 7 rows below the row's top; the lower row is tinted
    // all along, so a tick shows as a pixel unlike its plain neighbours.
    const auto at = [&](int x, int dy) { return bitmap.PixelAt(strip.AbsLeft(x), strip.AbsTop(h + 1 + dy)); };
    const std::uint32_t plain = at(120, 5);
    EXPECT_NE(at(10, 5), plain);
    EXPECT_NE(at(200, 5), plain);
    EXPECT_EQ(at(150, 5), plain);
    EXPECT_EQ(at(150, 1), plain);
}

TEST(TrendViewTest, MouseAndWheelReachThePanesThroughTheWindow)
{
    ViewChart chart;
    chart.parent.resize(400, 300);
    chart.parent.show();
    TTrendWindow* pane = chart.view->AddWindow();
    pane->SetPriceRange(Fx(0, 0), Fx(0, 200));
    chart.view->CalcPaint();
    ASSERT_FALSE(pane->Active());
    // A press inside the chart area makes the pane active; dragging scrolls
    // the range by the rows moved.
    QTest::mousePress(chart.view, Qt::LeftButton, {}, QPoint(100, 100));
    EXPECT_TRUE(pane->Active());
    QMouseEvent move(QEvent::MouseMove, QPointF(100, 90), QPointF(100, 90), Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(chart.view, &move);
    EXPECT_EQ(pane->RangeMin(), Fx(0, -10));
    EXPECT_EQ(pane->RangeMax(), Fx(0, 190));
    QTest::mouseRelease(chart.view, Qt::LeftButton, {}, QPoint(100, 90));

    // Shift and the wheel zoom the active pane by 6 rows each way.
    QWheelEvent wheel(QPointF(100, 90), QPointF(100, 90), {}, QPoint(0, 120), Qt::NoButton, Qt::ShiftModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(chart.view, &wheel);
    EXPECT_EQ(pane->RangeMin(), Fx(0, -16));
    EXPECT_EQ(pane->RangeMax(), Fx(0, 196));
    // A press outside the chart area (on the price strip) deactivates it.
    QTest::mousePress(chart.view, Qt::LeftButton, {}, QPoint(380, 100));
    EXPECT_FALSE(pane->Active());
}

TEST(TrendViewTest, DestroyedCleanlyWhileTwoDataManagersAndThePaintThreadAreBusy)
{
    std::atomic<bool> producing{true};
    std::vector<std::thread> producers;
    {
        ViewChart chart;
        int number = -1;
        for (const char* code : {"SBER", "GAZP"}) {
            const TTrendSettings s = Settings(code);
            ASSERT_TRUE(chart.view->AddGraph(&number, 0, &s, nullptr, nullptr, nullptr));
            auto request = std::make_shared<TDataRequest>();
            chart.view->FindData(&s)->SetRequest(request);
            producers.emplace_back([&producing, request] {
                std::int64_t t = 762947940000;
                while (producing.load()) {
                    t += 100;
                    request->Push({Time64::FromValue(t), TKestraFixed::MakeRaw(2, 10000 + t % 89),
                                   TKestraFixed::MakeRaw(0, 1 + t % 3)});
                    std::this_thread::yield();
                }
            });
        }
        // The days reach the scale, while the redraw messages keep coming.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const std::lock_guard guard(chart.view->Scale().Lock());
                return chart.view->Scale().HasDays();
            },
            20000));
    }
    producing.store(false);
    for (std::thread& p : producers)
        p.join();
}

}  // namespace
}  // namespace kestra::components

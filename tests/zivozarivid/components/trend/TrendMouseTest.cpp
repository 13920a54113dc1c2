// The chart control under the window system's mouse and wheel: the time axis
// scrolls, zooms and pans, the navigator band below the time-scale strip is
// clicked and dragged, and a right click on a chart hosted on a panel's frame
// brings up the panel's menu.
#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "platform/Calendar.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/trend/TrendView.h"

namespace kestra::components {
namespace {

Time64 ChartAt(int h, int mi, int s = 0)
{
    return Time64::FromValue(platform::DaysFrom2000(2024, 3, 5) * platform::kMsPerDay +
                             ((h * 60 + mi) * 60 + s) * std::int64_t{1000});
}

constexpr int kChartBand = 287;
constexpr std::int64_t kChartAxis = 4000000;
using ShownRange = std::pair<std::int64_t, std::int64_t>;

// A control 453 x 300 with a time-scale strip 40 high: the strip is 400
// pixels wide from x = 3, its navigator band rows 277 to 297. One trading
// day of 4 000 000 ms lies on the axis, all of it shown.
struct MouseChart {
    QWidget parent;
    TTrendView* view = new TTrendView(&parent);
    MouseChart()
    {
        parent.resize(460, 310);
        view->resize(453, 300);
        parent.show();
        view->SetHorizontalScaleHeight(40);
        {
            const std::lock_guard guard(view->Scale().Lock());
            view->Scale().AddTime(ChartAt(10, 0));
            view->Scale().AddTime(ChartAt(11, 4, 40));
        }
        view->ShowAll();
        view->CalcPaint();
    }
    ShownRange Shown()
    {
        const std::lock_guard guard(view->Scale().Lock());
        return {view->Scale().P0, view->Scale().P1};
    }
    void Wheel(int delta, Qt::KeyboardModifiers mods = {}) { Swipe(QPoint(0, delta), mods); }
    // A wheel event of both directions, as a touchpad sends them.
    void Swipe(QPoint angle, Qt::KeyboardModifiers mods = {})
    {
        QWheelEvent wheel(QPointF(200, 100), view->mapToGlobal(QPointF(200, 100)), {}, angle, Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view, &wheel);
    }
    void Move(int x, int y, Qt::MouseButtons buttons = Qt::LeftButton)
    {
        QMouseEvent move(QEvent::MouseMove, QPointF(x, y), view->mapToGlobal(QPointF(x, y)), Qt::NoButton, buttons, {});
        QCoreApplication::sendEvent(view, &move);
    }
    // The colour of the strip's lower label row (below its first h + 1 rows),
    // where the visible range is tinted, from the off-screen image.
    QRgb BandPixel(int x)
    {
        view->CalcPaint();
        const int h = view->Bitmap().TextHeight("A");
        return view->Bitmap().Image().pixel(x, view->ScaleTop() + h + 3);
    }
};

TEST(TrendMouseTest, WheelCtrlWheelAndTheNavigatorMoveTheTimeAxis)
{
    MouseChart chart;
    ASSERT_EQ(chart.view->ScaleLeft(), 3);
    ASSERT_EQ(chart.view->ScaleTop(), 257);
    ASSERT_EQ(chart.Shown(), (ShownRange{0, kChartAxis}));

    // Ctrl and the wheel zoom in by 120 pixels of 10 000 ms; the wheel then
    // scrolls 6 pixels of 7 000 ms earlier.
    chart.Wheel(120, Qt::ControlModifier);
    EXPECT_EQ(chart.Shown(), (ShownRange{1200000, kChartAxis}));
    chart.Wheel(-120);
    EXPECT_EQ(chart.Shown(), (ShownRange{1158000, 3958000}));
    chart.Wheel(120, Qt::ShiftModifier);
    EXPECT_EQ(chart.Shown(), (ShownRange{1158000, 3958000}));

    // A click in the band left of the left handle (x 118): 20 pixels earlier.
    QTest::mouseClick(chart.view, Qt::LeftButton, {}, QPoint(50, kChartBand));
    EXPECT_EQ(chart.Shown(), (ShownRange{1018000, 3818000}));

    // The left handle (x 104) dragged to 203: the range starts half-way.
    QTest::mousePress(chart.view, Qt::LeftButton, {}, QPoint(104, kChartBand));
    EXPECT_TRUE(chart.view->Hint().Visible);
    chart.Move(203, kChartBand);
    EXPECT_EQ(chart.Shown(), (ShownRange{2000000, 3818000}));
    QTest::mouseRelease(chart.view, Qt::LeftButton, {}, QPoint(203, kChartBand));
    EXPECT_FALSE(chart.view->Hint().Visible);

    // The selection (handles 203 and 384) taken at 300 and moved 50 pixels
    // left; while it is dragged the band is tinted otherwise.
    const QRgb still = chart.BandPixel(260);
    QTest::mousePress(chart.view, Qt::LeftButton, {}, QPoint(300, kChartBand));
    EXPECT_EQ(chart.view->Hint().Text, "05.03.2024 10:32:20 - 05.03.2024 11:02:38");
    chart.Move(250, kChartBand);
    EXPECT_EQ(chart.Shown(), (ShownRange{1500000, 3310000}));
    EXPECT_NE(chart.BandPixel(260), still);
    QTest::mouseRelease(chart.view, Qt::LeftButton, {}, QPoint(250, kChartBand));
    EXPECT_EQ(chart.Shown(), (ShownRange{1500000, 3310000}));
    EXPECT_EQ(chart.BandPixel(260), still);

    // A drag across the panes: the axis follows the pointer, 50 pixels of
    // 4 525 ms.
    QTest::mousePress(chart.view, Qt::LeftButton, {}, QPoint(200, 100));
    chart.Move(150, 100);
    QTest::mouseRelease(chart.view, Qt::LeftButton, {}, QPoint(150, 100));
    EXPECT_EQ(chart.Shown(), (ShownRange{1726250, 3536250}));

    // Over a handle (now at x 175) the cursor is the split one.
    chart.Move(176, kChartBand, Qt::NoButton);
    EXPECT_EQ(chart.view->cursor().shape(), Qt::SplitHCursor);
    chart.Move(300, 100, Qt::NoButton);
    EXPECT_EQ(chart.view->cursor().shape(), Qt::ArrowCursor);
}

// A touchpad swipe scrolls the time axis the way it goes: one to the left
// (a positive sideways angle for the toolkit) shows earlier times, one to
// the right later ones; a swipe that does not move does nothing.
TEST(TrendMouseTest, ASidewaysSwipeScrollsTheWayItGoesAndAStillOneDoesNothing)
{
    MouseChart chart;
    // Zoomed in by 120 pixels of 10 000 ms: 7 000 ms a pixel, six pixels
    // of 42 000 ms a step.
    chart.Wheel(120, Qt::ControlModifier);
    ASSERT_EQ(chart.Shown(), (ShownRange{1200000, kChartAxis}));
    const struct {
        QPoint angle;
        Qt::KeyboardModifiers mods;
        ShownRange shown;
    } steps[] = {
        {{0, 0}, {}, {1200000, kChartAxis}},                  // still
        {{120, 0}, {}, {1158000, 3958000}},                   // to the left: earlier
        {{120, 15}, {}, {1116000, 3916000}},                  // mostly to the left
        {{-120, 0}, {}, {1158000, 3958000}},                  // to the right: later
        {{0, 0}, Qt::ControlModifier, {1158000, 3958000}},    // still, Ctrl held: no zoom
        {{-120, 0}, Qt::ControlModifier, {1158000, 3958000}}  // sideways never zooms
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << s.angle.x() << "," << s.angle.y());
        chart.Swipe(s.angle, s.mods);
        EXPECT_EQ(chart.Shown(), s.shown);
    }
}

// The panel hosting the chart's frame shows its menu, once, whatever the
// number of panes.
TEST(TrendMouseTest, ARightClickBringsUpTheHostingPanelsMenu)
{
    InitPanelUnit();
    {
        QWidget host;
        host.resize(500, 400);
        auto* panel = new TActivePanel(&host);
        panel->Initialize();
        auto* frame = new QWidget(panel);
        auto* chart = new TTrendView(frame);
        auto* layout = new QVBoxLayout(frame);
        layout->addWidget(chart);
        QMenu menu;
        menu.addAction(QStringLiteral("Показать всё"));
        panel->SetFrame(frame, &menu);
        panel->ChangeBounds(0, 0, 400, 300);
        host.show();
        for (int i = 0; i < 3; ++i)
            chart->AddWindow();
        int shown = 0;
        QObject::connect(&menu, &QMenu::aboutToShow, [&] { ++shown; });
        QTest::mouseClick(chart, Qt::RightButton, {}, QPoint(100, 60));
        EXPECT_TRUE(menu.isVisible());
        EXPECT_EQ(shown, 1);
        menu.hide();

        // A chart placed on the panel itself, with no frame between: no menu.
        auto* bare = new TTrendView(panel);
        bare->AddWindow();
        bare->show();
        QTest::mouseClick(bare, Qt::RightButton, {}, QPoint(20, 20));
        EXPECT_FALSE(menu.isVisible());
        EXPECT_EQ(shown, 1);
    }
    FinalizePanelUnit();
}

}  // namespace
}  // namespace kestra::components

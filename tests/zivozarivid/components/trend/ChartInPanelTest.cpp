// A chart in a titled panel, as a host program holds one: minimising the
// panel squeezes the chart to nothing, restoring it gives the chart its size
// back, and the chart then shows what a chart that was never squeezed shows,
// with no complaint from the toolkit on the way.
#include <QImage>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "platform/Calendar.h"
#include "tests/zivozarivid/components/PictureChecks.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/panels/KestraTabControl.h"
#include "zivozarivid/components/panels/PanelManager.h"
#include "zivozarivid/components/trend/TrendView.h"

namespace kestra::components {
namespace {

Time64 SessionAt(int minute, int second)
{
    return Time64::FromValue(platform::DaysFrom2000(2024, 3, 5) * platform::kMsPerDay +
                             ((10 * 60 + minute) * 60 + second) * std::int64_t{1000});
}

// Candles of ten minutes of one security, fed at once; true once the paint
// thread has laid the whole day on the chart's time scale.
bool FeedCandles(TTrendView& chart)
{
    TTrendSettings s;
    s.Code = "SBER";
    s.CodeView = "SBER";
    s.Board = "TQBR";
    s.Interval = si1Minute;
    s.LineType = 2;
    int number = -1;
    if (!chart.AddGraph(&number, 0, &s, nullptr, nullptr, nullptr)) return false;
    auto request = std::make_shared<TDataRequest>();
    for (int m = 0; m < 10; ++m) {
        request->Push({SessionAt(m, 10), TKestraFixed::MakeRaw(2, 10000 + 150 * (m % 3)), TKestraFixed::MakeRaw(0, 5)});
        request->Push({SessionAt(m, 40), TKestraFixed::MakeRaw(2, 10100 + 90 * (m % 4)), TKestraFixed::MakeRaw(0, 3)});
    }
    request->SetComplete();
    chart.FindData(&s)->SetRequest(request);
    return QTest::qWaitFor(
        [&] {
            const std::lock_guard guard(chart.Scale().Lock());
            return request->IsServed() && chart.Scale().HasDays() &&
                   chart.Scale().FirstDay()->End == SessionAt(9, 40) + Time64::FromValue(60000);
        },
        20000);
}

class ChartInPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitPanelUnit();
        host_ = std::make_unique<TKestraScrollBox>();
        host_->setFrameShape(QFrame::NoFrame);
        host_->resize(700, 500);
        PanelManager().Host = host_.get();
        PanelManager().HorzScrollBar = host_->horizontalScrollBar();
        PanelManager().VertScrollBar = host_->verticalScrollBar();
    }
    void TearDown() override
    {
        host_.reset();
        FinalizePanelUnit();
    }
    std::unique_ptr<TKestraScrollBox> host_;
};

TEST_F(ChartInPanelTest, AChartComesBackWholeWhenItsPanelIsRestored)
{
    // The chart fills the panel's frame through a layout, as in a form.
    auto* panel = new TActivePanel(host_->Client());
    panel->Initialize();
    auto* frame = new QWidget(panel);
    auto* chart = new TTrendView(frame);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(chart);
    panel->SetFrame(frame);
    panel->ChangeBounds(0, 0, 646, 486);
    host_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host_.get()));
    ASSERT_TRUE(FeedCandles(*chart));
    ASSERT_EQ(chart->size(), QSize(640, 468));

    // A chart of the same size and data that no panel ever squeezed.
    QWidget freshParent;
    auto* fresh = new TTrendView(&freshParent);
    fresh->resize(chart->size());
    ASSERT_TRUE(FeedCandles(*fresh));

    const test::ToolkitMessages messages;
    panel->SetMinimized(true);
    EXPECT_EQ(chart->height(), 0);
    QApplication::processEvents();
    host_->grab();
    panel->SetMinimized(false);
    ASSERT_EQ(chart->size(), QSize(640, 468));
    for (TTrendView* c : {chart, fresh}) {
        c->ShowAll();
        c->CalcPaint();
    }
    const QImage shown = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QImage expected = fresh->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(chart->Bitmap().Image().size(), QSize(640, 468));
    EXPECT_TRUE(shown == expected);
    EXPECT_TRUE(test::ToolkitMessages::Said().isEmpty()) << test::ToolkitMessages::Summary();
}

// Any road to no size, one side or both, and back: the image follows the
// control's size as a whole, and a control of no size keeps no image.
TEST_F(ChartInPanelTest, TheImageFollowsTheSizeThroughNothing)
{
    QWidget parent;
    parent.resize(700, 500);
    auto* chart = new TTrendView(&parent);
    parent.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&parent));
    const test::ToolkitMessages messages;
    const QSize steps[] = {{640, 480}, {640, 0}, {640, 480}, {0, 480}, {320, 240}, {0, 0}, {200, 100}};
    for (const QSize& s : steps) {
        chart->resize(s);
        const bool none = s.width() == 0 || s.height() == 0;
        EXPECT_EQ(chart->Bitmap().Image().isNull(), none) << s.width() << "x" << s.height();
        if (!none) {
            EXPECT_EQ(chart->Bitmap().Image().size(), s);
        }
        EXPECT_EQ(chart->Bitmap().Width(), s.width());
        EXPECT_EQ(chart->Bitmap().Height(), s.height());
        chart->grab();
    }
    EXPECT_TRUE(test::ToolkitMessages::Said().isEmpty()) << test::ToolkitMessages::Summary();
}

}  // namespace
}  // namespace kestra::components

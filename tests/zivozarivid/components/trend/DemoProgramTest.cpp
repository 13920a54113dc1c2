// The assembled program: the demo window's chart, fed by its tick producer
// through the data managers and the paint thread, saves its image once the
// session is drawn; the image holds candles, a line and volumes.
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"
#include "tests/zivozarivid/components/PictureChecks.h"
#include "zivozarivid/components/chartcore/ChartColors.h"

namespace kestra::components {
namespace {

TEST(DemoProgramTest, TheFedSessionIsDrawnInEveryPane)
{
    test::TempDir dir;
    const QString png = QString::fromStdString((dir / "chart.png").string());
    QProcess demo;
    demo.start(QString::fromStdString((test::BinaryDir() / "zivozarivid/components/kestra_components_demo").string()),
               {"--snapshot", png});
    ASSERT_TRUE(demo.waitForFinished(60000)) << demo.errorString().toStdString();
    ASSERT_EQ(demo.exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 640);
    EXPECT_GE(image.height(), 480);
    // Rising candles are filled red, falling ones black; the line is blue;
    // the volumes sky blue.
    EXPECT_GT(test::CountColour(image, clRed), 20);
    EXPECT_GT(test::CountColour(image, clBlue), 20);
    EXPECT_GT(test::CountColour(image, clSkyBlue), 1000);
}

// The demo window hosts two titled panels: the chart beside the table of the
// fed trades, the table's panel active. The second tab shows a third panel,
// whose form, made with the palette, holds the components no other panel does.
TEST(DemoProgramTest, PanelsHoldTheChartTheTableAndTheOtherComponents)
{
    test::TempDir dir;
    const QString chartPng = QString::fromStdString((dir / "chart.png").string());
    const QString hostPng = QString::fromStdString((dir / "host.png").string());
    const QString componentsPng = QString::fromStdString((dir / "components.png").string());
    QProcess demo;
    demo.start(QString::fromStdString((test::BinaryDir() / "zivozarivid/components/kestra_components_demo").string()),
               {"--snapshot", chartPng, "--panels", hostPng, "--components", componentsPng});
    ASSERT_TRUE(demo.waitForFinished(60000)) << demo.errorString().toStdString();
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(demo.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], QString::fromUtf8("panel 0 0 650 500 chart 0 График SBER, GAZP"));
    // The newest thousand of the producer's ticks.
    EXPECT_EQ(lines[1], QString::fromUtf8("panel 650 0 330 500 table 1000 Сделки [SBER, GAZP]"));
    // The components' panel waits on the other tab.
    EXPECT_EQ(lines[2], QString::fromUtf8("panel 0 0 480 360 form 0 Компоненты"));
    EXPECT_EQ(lines[3], "components TDirectoryListBoxEx TFloatSpinEdit TKestraIpEdit TUniversalFilterEditor");
    QImage components(componentsPng);
    ASSERT_FALSE(components.isNull());
    // Its title bar at the host's top left, active or not (the focus leaving
    // the hidden panels may go into its form).
    EXPECT_TRUE(components.pixel(24, 2) == qRgb(33, 103, 111) || components.pixel(24, 2) == qRgb(85, 159, 165));

    QImage host(hostPng);
    ASSERT_FALSE(host.isNull());
    ASSERT_GE(host.width(), 980);
    // Title bars: the chart's inactive, the table's active (the third line
    // of a 12-pixel gradient between the menu button and the text).
    EXPECT_EQ(host.pixel(24, 2), qRgb(33, 103, 111));
    EXPECT_EQ(host.pixel(650 + 24, 2), qRgb(85, 159, 165));
    // Rounded corners show the host through them.
    EXPECT_NE(host.pixel(0, 0), host.pixel(24, 2));
    // The chart panel paints candles; the table panel rows of text.
    int red = 0, dark = 0;
    for (int y = 15; y < 497; ++y) {
        for (int x = 3; x < 647; ++x)
            if (host.pixel(x, y) == qRgb(255, 0, 0)) ++red;
        for (int x = 653; x < 977; ++x)
            if (qGray(host.pixel(x, y)) < 100) ++dark;
    }
    EXPECT_GT(red, 20);
    EXPECT_GT(dark, 2000);
}

}  // namespace
}  // namespace kestra::components

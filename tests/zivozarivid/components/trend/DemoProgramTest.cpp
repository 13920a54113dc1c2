// The assembled program: the demo window's chart, fed by its tick producer
// through the data managers and the paint thread, saves its image once the
// session is drawn; the image holds candles, a line and volumes.
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include "tests/common/TestSupport.h"
#include "zivozarivid/components/chartcore/ChartColors.h"

namespace kestra::components {
namespace {

int Count(const QImage& image, TColor color)
{
    const QRgb wanted = qRgb(RedOf(color), GreenOf(color), BlueOf(color));
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == wanted) ++n;
    return n;
}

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
    EXPECT_GT(Count(image, clRed), 20);
    EXPECT_GT(Count(image, clBlue), 20);
    EXPECT_GT(Count(image, clSkyBlue), 1000);
}

}  // namespace
}  // namespace kestra::components

// Fonts a host or a form gives the components draw no taller than a part
// (1..kMaxPartExtent pixels), whatever height they come with: a cell style's
// height of either sign, a panel's title font from a form, and the chart's
// price and time fonts.
#include <QFont>
#include <QWidget>
#include <climits>
#include <gtest/gtest.h>

#include "zivozarivid/components/QtValues.h"
#include "zivozarivid/components/TextPainter.h"
#include "zivozarivid/components/core/ScreenBounds.h"
#include "zivozarivid/components/panels/ActivePanel.h"
#include "zivozarivid/components/trend/TrendView.h"

namespace kestra::components {
namespace {

TEST(FontBoundsTest, ACellFontOfAnyHeightDrawsWithinAPartsHeight)
{
    struct Case {
        int height;
        int pixels;
    };
    const Case cases[] = {{INT_MIN, kMaxPartExtent},        {-5000, kMaxPartExtent},  {-11, 11}, {0, 1}, {13, 13},
                          {kMaxPartExtent, kMaxPartExtent}, {INT_MAX, kMaxPartExtent}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        TKestraFont font;
        font.Height = c.height;
        EXPECT_EQ(ToQFont(font).pixelSize(), c.pixels);
        // The form's font for it, in points at 96 pixels an inch.
        EXPECT_DOUBLE_EQ(QFontOfKestraFont(font).pointSizeF(), c.pixels * 72.0 / 96.0);
        TQtTextPainter painter;
        EXPECT_GT(painter.MeasureText(font, "A").second, 0);
    }
}

TEST(FontBoundsTest, ACellFontsNameIsTakenAtItsFirst255Letters)
{
    // A style's face name of 100,000 letters, from a host or a form: the
    // cell draws with its first 255, as no font has a longer name.
    TKestraFont font;
    font.Name = std::string(100000, 'T');
    EXPECT_EQ(ToQFont(font).family().toStdString(), std::string(255, 'T'));
    QFont form;
    form.setFamily(QString(100000, QChar('T')));
    EXPECT_EQ(KestraFontOf(form, rgbBlack).Name, std::string(255, 'T'));
    TQtTextPainter painter;
    EXPECT_GT(painter.MeasureText(font, "A").second, 0);
}

TEST(FontBoundsTest, AFormsFontOfAnySizeIsTakenWithinAPartsHeight)
{
    QWidget host;
    auto* panel = new TActivePanel(&host);
    QFont huge("Tahoma");
    huge.setPointSizeF(1e6);
    panel->setTitleFont(huge);
    EXPECT_EQ(panel->GetTitleFont().Height, -kMaxPartExtent);
    QFont pixels("Tahoma");
    pixels.setPixelSize(20);
    panel->setTitleFont(pixels);
    EXPECT_EQ(panel->GetTitleFont().Height, -20);
}

TEST(FontBoundsTest, TheChartsFontsAreKeptWithinTheirBound)
{
    QWidget host;
    auto* chart = new TTrendView(&host);
    struct Case {
        int points;
        int kept;
    };
    for (const Case c : {Case{INT_MIN, 1}, Case{0, 1}, Case{8, 8}, Case{kMaxFontPoints, kMaxFontPoints},
                         Case{kMaxFontPoints + 1, kMaxFontPoints}, Case{INT_MAX, kMaxFontPoints}}) {
        SCOPED_TRACE(c.points);
        chart->SetMainLinesFont({"Tahoma", c.points, clBlack});
        chart->SetAuxLinesFont({"Tahoma", c.points, clBlack});
        EXPECT_EQ(chart->MainLinesFont().Size, c.kept);
        EXPECT_EQ(chart->AuxLinesFont().Size, c.kept);
        EXPECT_EQ(chart->mainLinesFont().pointSize(), c.kept);
    }
    QFont huge("Tahoma");
    huge.setPointSizeF(1e6);
    chart->setMainLinesFont(huge);
    EXPECT_EQ(chart->MainLinesFont().Size, kMaxFontPoints);
    // The canvas draws any font it is given within a part's height.
    chart->Bitmap().Font = {"Tahoma", INT_MAX, clBlack};
    EXPECT_EQ(chart->Bitmap().MakeFont().pixelSize(), kMaxPartExtent);
}

}  // namespace
}  // namespace kestra::components

// Tinting, tool-bar images, list cells and the small display controls.
#include "terminal/shell/DisplayControls.h"
#include "platform/ui/testing/FakeServices.h"
#include "terminal/shell/DrawHelpers.h"
#include <QAction>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace kestra;
using ui::Rgb;

TEST(TintColor, Table)
{
    struct Case {
        ui::ColorRef color;
        int lightness, saturation;
        ui::ColorRef want;
    };
    const Case cases[] = {
        // Red is lightness 128: +75 % goes three quarters of the rest to 255 (223).
        {Rgb(255, 0, 0), 75, 0, Rgb(255, 191, 191)},
        {Rgb(255, 0, 0), -100, 0, Rgb(0, 0, 0)},
        {Rgb(10, 200, 30), -100, 0, Rgb(0, 0, 0)},
        {Rgb(255, 0, 0), 0, -100, Rgb(128, 128, 128)},  // no saturation: the grey of its lightness
        {Rgb(128, 128, 128), 50, 0, Rgb(191, 191, 191)},
        {Rgb(128, 128, 128), 0, 50, Rgb(191, 65, 65)},  // a grey's hue is 0: saturating it turns it red
        {Rgb(240, 240, 240), 75, 0, Rgb(251, 251, 251)},
        {Rgb(240, 240, 240), -18, 0, Rgb(196, 196, 196)},  // 240 * 82 / 100 = 196.8, truncated
        {Rgb(255, 255, 255), 100, 100, Rgb(255, 255, 255)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TintColor(c.color, c.lightness, c.saturation), c.want)
            << std::hex << c.color << " " << std::dec << c.lightness << "/" << c.saturation;
}

TEST(ToolbarImages, KeyColourBecomesButtonFace)
{
    QImage strip(32, 16, QImage::Format_RGB888);
    strip.fill(QColor(255, 0, 220));
    strip.setPixelColor(3, 3, QColor(255, 0, 221));  // near the key colour: kept
    strip.setPixelColor(20, 5, QColor(1, 2, 3));
    const QImage out = ReplaceKeyColor(strip, kToolbarKeyColor, Rgb(10, 20, 30));
    EXPECT_EQ(out.pixelColor(0, 0), QColor(10, 20, 30));
    EXPECT_EQ(out.pixelColor(31, 15), QColor(10, 20, 30));
    EXPECT_EQ(out.pixelColor(3, 3), QColor(255, 0, 221));
    EXPECT_EQ(out.pixelColor(20, 5), QColor(1, 2, 3));
    const auto images = SplitImageStrip(out);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].pixelColor(4, 5), QColor(1, 2, 3));
}

TEST(ToolbarImages, ButtonsGetNormalAndDisabledImages)
{
    QToolBar bar;
    QAction* first = bar.addAction("a");
    bar.addSeparator();
    QAction* second = bar.addAction("b");
    ASSERT_TRUE(SetToolbarImages(&bar, "test_strip", "test_strip"));
    const QImage a = first->icon().pixmap(16, 16).toImage();
    const QImage b = second->icon().pixmap(16, 16).toImage();
    EXPECT_EQ(a.pixelColor(0, 0), ToQColor(ButtonFaceColor()));
    EXPECT_EQ(a.pixelColor(8, 8), QColor(10, 120, 200));
    EXPECT_EQ(b.pixelColor(8, 8), QColor(200, 40, 40));  // the separator takes no image
    EXPECT_FALSE(first->icon().pixmap(16, 16, QIcon::Disabled).isNull());
    EXPECT_FALSE(SetToolbarImages(&bar, "no_such_bitmap", "test_strip"));
}

TEST(FramedListBox, CellGeometry)
{
    const auto cells = FramedListCells("a\tbb\tccc", 0, 200, 50);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0].left, 0);
    EXPECT_EQ(cells[0].right, 50);
    EXPECT_EQ(cells[1].left, 51);
    EXPECT_EQ(cells[1].right, 101);
    EXPECT_EQ(cells[2].left, 102);
    EXPECT_EQ(cells[2].right, 200);  // the last one reaches the right edge
    EXPECT_EQ(cells[1].text, "bb");
    // A cell that would pass the right edge ends there.
    const auto narrow = FramedListCells("a\tb\tc", 10, 80, 50);
    EXPECT_EQ(narrow[1].left, 61);
    EXPECT_EQ(narrow[1].right, 80);
    EXPECT_EQ(FramedListCells("", 0, 10, 5).size(), 1u);
}

// An item of any length or any number of pieces costs what its row shows:
// no cell after the one that reaches the right edge, and no more of a
// piece than its cell has pixels and one character.
TEST(FramedListBox, AnItemCostsWhatItsRowShows)
{
    const struct {
        std::string text;
        std::size_t cells;
        std::size_t lastLength;
    } cases[] = {
        {"a\tb\tc", 2, 1},                          // the third piece has no room
        {std::string(100000, '\t'), 2, 0},          // pieces without end
        {"a\t" + std::string(100000, 'W'), 2, 20},  // 61..80: 19 pixels and one
        {std::string(100000, '\xAD'), 1, 71},       // 10..80: 70 pixels and one
        {"a\tb", 2, 1},
    };
    for (const auto& c : cases) {
        const auto cells = FramedListCells(c.text, 10, 80, 50);
        ASSERT_EQ(cells.size(), c.cells) << c.text.size();
        EXPECT_EQ(cells.back().right, 80);
        EXPECT_EQ(cells.back().text.size(), c.lastLength) << c.text.size();
    }
}

TEST(ColorButton, NoColourIsBlackWithWhiteCross)
{
    CColorButton button;
    button.resize(40, 20);
    QImage img = button.grab().toImage();
    EXPECT_EQ(img.pixelColor(20, 4), QColor(Qt::black));
    bool white = false;
    for (int y = 7; y <= 12; ++y)
        white = white || img.pixelColor(20, y) == QColor(Qt::white);
    EXPECT_TRUE(white);
    button.SetColor(Rgb(10, 20, 30));
    img = button.grab().toImage();
    EXPECT_EQ(img.pixelColor(20, 4), QColor(10, 20, 30));
    EXPECT_EQ(img.pixelColor(20, 10), QColor(10, 20, 30));
}

TEST(HyperLink, ShowsAddressAndOpensOnlyWithOne)
{
    ui::testing::FakeShellService shell;
    CHyperLink link(nullptr, &shell);
    link.resize(200, 20);
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_TRUE(shell.urls.empty());
    link.SetAddress("https://example.org/");
    EXPECT_EQ(link.ShownText(), "https://example.org/");
    link.setText("Site");
    EXPECT_EQ(link.ShownText(), "Site");
    QTest::mouseClick(&link, Qt::LeftButton);
    EXPECT_EQ(shell.urls, std::vector<std::string>{"https://example.org/"});
}

TEST(StaticPicture, BlackWithoutPictureAndResourcePictures)
{
    CStaticPicture label;
    label.resize(30, 20);
    EXPECT_EQ(label.grab().toImage().pixelColor(15, 10), QColor(Qt::black));
    CPicture none;
    EXPECT_EQ(none.GetSizeInPixels(), QSize(0, 0));
    EXPECT_FALSE(none.LoadFromResource("NOPE", "REGISTRY"));
    for (const char* name : {"SPLASH", "LOGIN_TITLE", "ABOUT"}) {
        CPicture p;
        EXPECT_TRUE(p.LoadFromResource(name, "REGISTRY")) << name;
        EXPECT_GT(p.GetSizeInPixels().width(), 0) << name;
    }
}

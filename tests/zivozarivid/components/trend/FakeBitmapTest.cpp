// The drawing surfaces: nested offsets, lines without their end pixel, the
// narrowing of bars and candles, volume bars and the tint, read back from the
// pixels of the shared image.
#include "zivozarivid/components/trend/FakeBitmap.h"

#include <gtest/gtest.h>

namespace kestra::components {
namespace {

constexpr std::uint32_t kWhite = 0xFFFFFF;

// Pixels as 0x00BBGGRR, like the colours.
std::uint32_t Rgb(TColor c) { return ColorToRGB(c); }

struct Canvas {
    TBitmap bitmap{60, 40};
    TFakeBitmap root{nullptr, &bitmap, 0, 0, 60, 40};
    Canvas() { bitmap.FillArea(0, 0, 60, 40, clWhite); }
};

TEST(FakeBitmapTest, LocalPointsAddTheOffsetsOfEveryEnclosingSurface)
{
    Canvas c;
    TFakeBitmap parent(&c.root, &c.bitmap, 5, 2, 40, 30);
    TFakeBitmap child(&parent, &c.bitmap, 10, 3, 20, 20);
    c.bitmap.Pen = {clRed, 1, psSolid};
    child.Line(0, 0, 0, 2);
    EXPECT_EQ(c.bitmap.PixelAt(15, 5), Rgb(clRed));
    EXPECT_EQ(c.bitmap.PixelAt(15, 6), Rgb(clRed));
    // The end pixel is not drawn.
    EXPECT_EQ(c.bitmap.PixelAt(15, 7), kWhite);
    // Moving the parent moves the child; sizes take no part.
    parent.SetLeft(0);
    parent.SetWidth(1);
    EXPECT_EQ(child.AbsLeft(0), 10);
    EXPECT_EQ(child.AbsTop(4), 9);
    // Surfaces do not clip: a child draws outside its own rectangle.
    child.Line(-5, 0, -3, 0);
    EXPECT_EQ(c.bitmap.PixelAt(5, 5), Rgb(clRed));
}

TEST(FakeBitmapTest, AnEmptyRectangleIsALineInTheBrushColourAndThePenIsKept)
{
    Canvas c;
    c.bitmap.Pen = {clBlue, 1, psSolid};
    c.bitmap.Brush = {clLime, bsSolid};
    c.root.FillRect({7, 3, 7, 9});
    for (int y = 3; y < 9; ++y)
        EXPECT_EQ(c.bitmap.PixelAt(7, y), Rgb(clLime)) << y;
    EXPECT_EQ(c.bitmap.PixelAt(7, 9), kWhite);
    EXPECT_EQ(c.bitmap.PixelAt(8, 5), kWhite);
    EXPECT_EQ(c.bitmap.Pen.Color, clBlue);
    c.root.Rectangle({2, 20, 12, 20});
    EXPECT_EQ(c.bitmap.PixelAt(2, 20), Rgb(clLime));
    EXPECT_EQ(c.bitmap.PixelAt(11, 20), Rgb(clLime));
    EXPECT_EQ(c.bitmap.PixelAt(12, 20), kWhite);
    EXPECT_EQ(c.bitmap.Pen.Color, clBlue);
}

TEST(FakeBitmapTest, RectangleOutlinesWithThePenFillsWithTheBrushAndLeavesRightAndBottomOut)
{
    Canvas c;
    c.bitmap.Pen = {clBlack, 1, psSolid};
    c.bitmap.Brush = {clRed, bsSolid};
    c.root.Rectangle({10, 10, 15, 14});
    EXPECT_EQ(c.bitmap.PixelAt(10, 10), Rgb(clBlack));
    EXPECT_EQ(c.bitmap.PixelAt(14, 13), Rgb(clBlack));
    EXPECT_EQ(c.bitmap.PixelAt(12, 12), Rgb(clRed));
    EXPECT_EQ(c.bitmap.PixelAt(15, 12), kWhite);
    EXPECT_EQ(c.bitmap.PixelAt(12, 14), kWhite);
    c.bitmap.Brush = {clBlue, bsSolid};
    c.root.FrameRect({20, 20, 24, 24});
    EXPECT_EQ(c.bitmap.PixelAt(20, 20), Rgb(clBlue));
    EXPECT_EQ(c.bitmap.PixelAt(23, 23), Rgb(clBlue));
    EXPECT_EQ(c.bitmap.PixelAt(21, 21), kWhite);
}

TEST(FakeBitmapTest, CandlesAndBarsNarrowOnlyWhenThereIsRoom)
{
    struct Case {
        int x1, x2;
        int wick;       // column of the high-low line
        int bodyLeft;   // first column of the body outline
        int bodyRight;  // column right of the body (not drawn)
    };
    const Case cases[] = {
        {10, 13, 11, 11, 12},  // 11 < 12: narrowed to 11 and 12
        {10, 12, 11, 10, 12},  // 11 is not below 11: kept
        {10, 20, 15, 11, 19},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.x2);
        Canvas c;
        c.bitmap.Pen = {clBlack, 1, psSolid};
        c.bitmap.Brush = {clRed, bsSolid};
        // open 30, close 20 (a rise drawn upward), high 5, low 35
        c.root.DrawCandle(k.x1, k.x2, 30, 20, 5, 35);
        EXPECT_EQ(c.bitmap.PixelAt(k.wick, 6), Rgb(clBlack));
        EXPECT_EQ(c.bitmap.PixelAt(k.wick, 34), Rgb(clBlack));
        EXPECT_EQ(c.bitmap.PixelAt(k.wick, 35), kWhite);
        EXPECT_EQ(c.bitmap.PixelAt(k.bodyLeft, 25), Rgb(clBlack));
        EXPECT_EQ(c.bitmap.PixelAt(k.bodyLeft - 1, 25), kWhite);
        EXPECT_EQ(c.bitmap.PixelAt(k.bodyRight, 25), kWhite);
        if (k.bodyRight - k.bodyLeft > 2) {
            EXPECT_EQ(c.bitmap.PixelAt(k.bodyLeft + 1, 25), Rgb(clRed));
        }
    }
}

TEST(FakeBitmapTest, OhlcBarPutsOpenLeftAndCloseRightOfTheHighLowLine)
{
    Canvas c;
    c.bitmap.Pen = {clBlue, 1, psSolid};
    c.root.DrawOhlcBar(10, 20, 30, 12, 5, 35);
    // narrowed to 11..19, middle 15
    EXPECT_EQ(c.bitmap.PixelAt(15, 5), Rgb(clBlue));
    EXPECT_EQ(c.bitmap.PixelAt(15, 34), Rgb(clBlue));
    EXPECT_EQ(c.bitmap.PixelAt(11, 30), Rgb(clBlue));
    EXPECT_EQ(c.bitmap.PixelAt(10, 30), kWhite);
    EXPECT_EQ(c.bitmap.PixelAt(19, 12), Rgb(clBlue));
    EXPECT_EQ(c.bitmap.PixelAt(20, 12), kWhite);
    EXPECT_EQ(c.bitmap.PixelAt(16, 30), kWhite);
}

TEST(FakeBitmapTest, AVolumeBarOfRatioOneReachesHalfTheSurfaceHeight)
{
    Canvas c;
    TFakeBitmap area(&c.root, &c.bitmap, 0, 0, 60, 40);
    c.bitmap.Brush = {clSkyBlue, bsSolid};
    area.DrawVolumeBar(10, 20, 1.0);
    EXPECT_EQ(c.bitmap.PixelAt(11, 20), Rgb(clSkyBlue));
    EXPECT_EQ(c.bitmap.PixelAt(11, 39), Rgb(clSkyBlue));
    EXPECT_EQ(c.bitmap.PixelAt(11, 19), kWhite);
    EXPECT_EQ(c.bitmap.PixelAt(10, 30), kWhite);
    area.DrawVolumeBar(30, 40, 0.5);
    // 40 - 0.5 * 20 = 30
    EXPECT_EQ(c.bitmap.PixelAt(35, 30), Rgb(clSkyBlue));
    EXPECT_EQ(c.bitmap.PixelAt(35, 29), kWhite);
}

TEST(FakeBitmapTest, TintBlendsTowardTheColourAndLiftsBlue)
{
    Canvas c;
    const TColor colour = 122 | 150 << 8 | 223 << 16;
    // Corners in any order, both included.
    TFakeBitmap::Tint(&c.bitmap, colour, 128, 6, 4, 3, 2);
    const std::uint32_t expected = 188 | 202 << 8 | 255u << 16;
    EXPECT_EQ(c.bitmap.PixelAt(3, 2), expected);
    EXPECT_EQ(c.bitmap.PixelAt(6, 4), expected);
    EXPECT_EQ(c.bitmap.PixelAt(7, 4), kWhite);
    EXPECT_EQ(c.bitmap.PixelAt(3, 5), kWhite);
    // On black the shift is arithmetic (floors): blue 223 - 112 + 100.
    c.bitmap.FillArea(0, 0, 1, 1, clBlack);
    TFakeBitmap::Tint(&c.bitmap, colour, 128, 0, 0, 0, 0);
    EXPECT_EQ(c.bitmap.PixelAt(0, 0), static_cast<std::uint32_t>(61 | 75 << 8 | 211 << 16));
    TFakeBitmap::Tint(nullptr, colour, 128, 0, 0, 1, 1);
}

}  // namespace
}  // namespace kestra::components

// The drawing surfaces: nested offsets, lines without their end pixel, the
// narrowing of bars and candles, volume bars and the tint, read back from the
// pixels of the shared image; lines of every pen as the canvas has always
// drawn them (a square of the pen's width at each drawn step), however wide
// the pen or far the ends, at no more cost than the image's pixels.
#include "zivozarivid/components/trend/FakeBitmap.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <random>
#include <set>
#include <utility>

#include "zivozarivid/components/core/ScreenBounds.h"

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

// A line as the canvas draws it: the walk from the first point toward the
// second, one pixel along the longer axis at each step and one along the
// shorter when it is due, the second point left out, and a square of the
// pen's width, centred as w / 2 pixels before the point, at each step the
// pen's pattern draws; put pixel by pixel, as far as they fall on the image.
void Reference(TBitmap& bitmap, int x1, int y1, int x2, int y2, int w, std::uint8_t style)
{
    const auto on = [style](int n) {
        switch (style) {
        case psDash: return n % 8 < 6;
        case psDot: return n % 2 == 0;
        case psDashDot: return n % 12 < 6 || n % 12 == 8;
        case psDashDotDot: return n % 14 < 6 || n % 14 == 8 || n % 14 == 11;
        default: return true;
        }
    };
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    int err = dx + dy, x = x1, y = y1;
    for (int n = 0; x != x2 || y != y2; ++n) {
        if (on(n))
            for (int i = 0; i < w; ++i)
                for (int j = 0; j < w; ++j)
                    bitmap.PutPixel(x - w / 2 + i, y - w / 2 + j, clRed);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

// The pixels of the pen's colour on a canvas that was white; any pixel of
// a third colour is named among them as (-1, -1).
std::set<std::pair<int, int>> Painted(const TBitmap& bitmap, TColor pen)
{
    std::set<std::pair<int, int>> pixels;
    for (int y = 0; y < bitmap.Height(); ++y)
        for (int x = 0; x < bitmap.Width(); ++x) {
            const std::uint32_t p = bitmap.PixelAt(x, y);
            if (p == Rgb(pen))
                pixels.insert({x, y});
            else if (p != kWhite)
                pixels.insert({-1, -1});
        }
    return pixels;
}

constexpr std::uint8_t kStyles[] = {psSolid, psDash, psDot, psDashDot, psDashDotDot};

TEST(FakeBitmapTest, EveryPenDrawsTheSquaresOfItsWidthAtTheStepsItsPatternDraws)
{
    struct Case {
        int x1, y1, x2, y2;
    };
    // Steep, shallow and diagonal lines each way, a point, lines that start
    // or end outside the 60 x 40 image, and one that only passes it by.
    const Case cases[] = {
        {5, 5, 50, 30},    {50, 30, 5, 5},    {5, 35, 55, 2},  {30, 2, 33, 38}, {33, 38, 30, 2},
        {2, 2, 38, 38},    {10, 20, 10, 20},  {0, 20, 59, 20}, {20, 0, 20, 39}, {-30, -10, 80, 50},
        {70, -5, -20, 45}, {-40, 10, -5, 60}, {3, 7, 4, 39},   {58, 1, 1, 2},   {-100, 39, 100, 0},
    };
    for (const int w : {1, 2, 3, 4, 5, 8, 17, kMaxPenWidth})
        for (const std::uint8_t style : kStyles)
            for (const Case& k : cases) {
                SCOPED_TRACE(testing::Message() << "width " << w << " style " << int(style) << " line " << k.x1 << ","
                                                << k.y1 << " " << k.x2 << "," << k.y2);
                Canvas c, expected;
                c.bitmap.Pen = {clRed, w, style};
                c.bitmap.Line(k.x1, k.y1, k.x2, k.y2);
                Reference(expected.bitmap, k.x1, k.y1, k.x2, k.y2, w, style);
                EXPECT_TRUE(c.bitmap.Image() == expected.bitmap.Image());
            }
    // And a few hundred more of any slope.
    std::mt19937 random(156);
    const auto coordinate = [&random] { return static_cast<int>(random() % 140) - 40; };
    for (int i = 0; i < 300; ++i) {
        const int x1 = coordinate(), y1 = coordinate(), x2 = coordinate(), y2 = coordinate();
        const int w = 1 + static_cast<int>(random() % 24);
        const std::uint8_t style = kStyles[random() % std::size(kStyles)];
        SCOPED_TRACE(testing::Message() << "width " << w << " style " << int(style) << " line " << x1 << "," << y1
                                        << " " << x2 << "," << y2);
        Canvas c, expected;
        c.bitmap.Pen = {clRed, w, style};
        c.bitmap.Line(x1, y1, x2, y2);
        Reference(expected.bitmap, x1, y1, x2, y2, w, style);
        EXPECT_TRUE(c.bitmap.Image() == expected.bitmap.Image());
    }
}

// A pen wider than any chart needs is drawn at the widest width a pen has,
// and ends far outside the image cost nothing: only what lies on the image
// is walked. (Drawn square by square, or step by step from the far ends,
// any of these would keep the program busy for minutes or for good.)
TEST(FakeBitmapTest, APenOfAnyWidthWithEndsAnywhereDrawsOnlyWhatTheImageShows)
{
    for (const int w : {kMaxPenWidth + 1, 1000, INT_MAX})
        for (const std::uint8_t style : {psSolid, psDot}) {
            SCOPED_TRACE(testing::Message() << "width " << w << " style " << int(style));
            Canvas wide, bounded;
            wide.bitmap.Pen = {clRed, w, style};
            bounded.bitmap.Pen = {clRed, kMaxPenWidth, style};
            wide.bitmap.Line(3, 4, 50, 30);
            bounded.bitmap.Line(3, 4, 50, 30);
            EXPECT_TRUE(wide.bitmap.Image() == bounded.bitmap.Image());
            EXPECT_FALSE(Painted(wide.bitmap, clRed).empty());
        }
    // Ends at the far ends of the int range, through nested surfaces.
    struct Case {
        int x1, y1, x2, y2;
        std::set<std::pair<int, int>> (*expected)();
    };
    const Case cases[] = {
        // A row across the image: all of row 10.
        {INT_MIN, 10, INT_MAX, 10,
         [] {
             std::set<std::pair<int, int>> p;
             for (int x = 0; x < 60; ++x)
                 p.insert({x, 10});
             return p;
         }},
        // A column down the image: all of column 7.
        {7, INT_MAX, 7, INT_MIN,
         [] {
             std::set<std::pair<int, int>> p;
             for (int y = 0; y < 40; ++y)
                 p.insert({7, y});
             return p;
         }},
        // The diagonal through the origin: (i, i).
        {-1000000000, -1000000000, 1000000000, 1000000000,
         [] {
             std::set<std::pair<int, int>> p;
             for (int i = 0; i < 40; ++i)
                 p.insert({i, i});
             return p;
         }},
        // Wholly above the image.
        {INT_MIN, -5, INT_MAX, -INT_MAX, [] { return std::set<std::pair<int, int>>{}; }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2);
        Canvas c;
        TFakeBitmap parent(&c.root, &c.bitmap, 0, 0, 60, 40);
        TFakeBitmap child(&parent, &c.bitmap, 0, 0, 60, 40);
        c.bitmap.Pen = {clRed, 1, psSolid};
        child.Line(k.x1, k.y1, k.x2, k.y2);
        EXPECT_EQ(Painted(c.bitmap, clRed), k.expected());
    }
    // The widest pen along a row far longer than the image covers the rows
    // its square reaches, and nothing else.
    Canvas c;
    c.bitmap.Pen = {clRed, INT_MAX, psSolid};
    c.root.Line(INT_MIN, 39, INT_MAX, 39);
    std::set<std::pair<int, int>> rows;
    for (int y = 39 - kMaxPenWidth / 2; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            if (y >= 0) rows.insert({x, y});
    EXPECT_EQ(Painted(c.bitmap, clRed), rows);
}

// Rectangles and bars reaching far beyond the image are drawn as far as the
// image goes, on their own side of it.
TEST(FakeBitmapTest, ShapesReachingFarBeyondTheImageAreCutAtItsEdges)
{
    Canvas c;
    TFakeBitmap area(&c.root, &c.bitmap, 5, 3, 50, 30);
    c.bitmap.Pen = {clBlack, 1, psSolid};
    c.bitmap.Brush = {clRed, bsSolid};
    // A candle from column 20 to the far right: its body starts at 21.
    area.DrawCandle(20, INT_MAX, 10, 20, 5, 25);
    EXPECT_EQ(c.bitmap.PixelAt(5 + 21, 3 + 15), Rgb(clBlack));
    EXPECT_EQ(c.bitmap.PixelAt(5 + 30, 3 + 15), Rgb(clRed));
    EXPECT_EQ(c.bitmap.PixelAt(59, 3 + 15), Rgb(clRed));
    EXPECT_EQ(c.bitmap.PixelAt(5 + 19, 3 + 15), kWhite);
    Canvas v;
    TFakeBitmap bars(&v.root, &v.bitmap, 5, 3, 50, 30);
    v.bitmap.Brush = {clSkyBlue, bsSolid};
    bars.DrawVolumeBar(INT_MIN, 10, 1e300);
    EXPECT_EQ(v.bitmap.PixelAt(0, 0), Rgb(clSkyBlue));
    EXPECT_EQ(v.bitmap.PixelAt(5 + 8, 3 + 29), Rgb(clSkyBlue));
    EXPECT_EQ(v.bitmap.PixelAt(5 + 9, 3 + 29), kWhite);
    // A cross-hatched rectangle far wider and taller than the image.
    Canvas h;
    h.bitmap.Brush = {clRed, bsDiagCross};
    h.bitmap.FillRect(0, 0, INT_MAX, INT_MAX);
    EXPECT_EQ(h.bitmap.PixelAt(8, 0), Rgb(clRed));
    EXPECT_EQ(h.bitmap.PixelAt(1, 0), kWhite);
}

}  // namespace
}  // namespace kestra::components

// The chart's drawing surfaces: one 24-bit off-screen image with one set of
// pen, brush and font (TBitmap), and rectangles of it placed inside each other
// (TFakeBitmap) through which the parts of a chart draw in their own
// coordinates. Surfaces do not clip. Lines leave out their end pixel and
// rectangles their right and bottom edges, as the drawing code expects.
#pragma once
#include "zivozarivid/components/chartcore/ChartColors.h"
#include "zivozarivid/components/core/KestraBitmap.h"
#include "zivozarivid/components/core/ScreenBounds.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <cstdint>
#include <string>

namespace kestra::components {

enum TBrushStyle : std::uint8_t { bsSolid = 0, bsClear = 1, bsDiagCross = 7 };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    std::uint8_t Style = psSolid;
    bool operator==(const TPen&) const = default;
};

struct TBrush {
    TColor Color = clWhite;
    std::uint8_t Style = bsSolid;
};

// A font as the chart keeps it: face, point size and colour (Windows-1251 name).
struct TFontDef {
    std::string Name = "Tahoma";
    int Size = 8;
    TColor Color = clWindowText;
    bool operator==(const TFontDef&) const = default;
};

// Pens take the table's pen styles, and rectangles are the table's too:
// (left, top, right, bottom), right and bottom excluded.

// The off-screen image and its canvas state, shared by all surfaces over it.
// Its size is set as a whole: an image of no width or no height is no image
// at all, so the size is kept apart from it, and the image is built again
// from both sides whenever they change. Without an image (no size, or memory
// refused) nothing is drawn and nothing is read.
class TBitmap {
public:
    TBitmap(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height);
    bool HasImage() const { return !image_.isNull(); }
    QImage& Image() { return image_; }
    const QImage& Image() const { return image_; }
    // The pixel as 0x00BBGGRR; black outside the image.
    std::uint32_t PixelAt(int x, int y) const;

    TPen Pen;
    TBrush Brush;
    TFontDef Font;

    // Canvas operations at absolute coordinates.
    void PutPixel(int x, int y, TColor color);
    void FillArea(int left, int top, int right, int bottom, TColor color);
    // With the pen's width taken within its bound, and only the part of the
    // line that reaches into the image drawn: no line costs more than the
    // pixels it covers there.
    void Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2);
    void Rectangle(int left, int top, int right, int bottom);
    void FillRect(int left, int top, int right, int bottom);
    void FrameRect(int left, int top, int right, int bottom);
    void TextOut(int x, int y, const std::string& text);
    void TextRect(const TRect& clip, int x, int y, const std::string& text);
    void StretchDraw(const TRect& r, const QImage& graphic);
    int TextWidth(const std::string& text) const;
    int TextHeight(const std::string& text) const;
    // A text as it is drawn in a room that many pixels wide: whole when it
    // fits, else cut and ended with "\x85". Only what could fit is measured
    // (no letter is narrower than a pixel), so its cost does not grow with
    // the text's length. Width: the text's width, the room's when it was cut.
    struct TFitted {
        std::string Text;
        int Width = 0;
    };
    TFitted FitText(const std::string& text, int room) const;
    QFont MakeFont() const;

private:
    void FillBrush(int left, int top, int right, int bottom);
    // The pixels left..right - 1 of the row, as far as they lie in the image.
    void FillRow(int y, std::int64_t left, std::int64_t right, TColor color);
    int width_ = 0;
    int height_ = 0;
    QImage image_;
};

class TFakeBitmap {
public:
    TFakeBitmap(TFakeBitmap* parent, TBitmap* bitmap) : bitmap_(bitmap), parent_(parent) {}
    TFakeBitmap(TFakeBitmap* parent, TBitmap* bitmap, int left, int top, int width, int height)
        : left_(left), top_(top), width_(width), height_(height), bitmap_(bitmap), parent_(parent)
    {
    }

    int GetLeft() const { return left_; }
    int GetTop() const { return top_; }
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    void SetLeft(int v) { left_ = v; }
    void SetTop(int v) { top_ = v; }
    void SetWidth(int v) { width_ = v; }
    void SetHeight(int v) { height_ = v; }
    TBitmap* Bitmap() const { return bitmap_; }
    TFakeBitmap* Parent() const { return parent_; }

    // Absolute position of a local point: the offsets of this surface and of
    // every surface it lies in added. A point far outside every image is
    // held far outside it (FarOffImage), where it stays however drawing
    // widens a rectangle by a pixel or two.
    int AbsLeft(int x = 0) const { return FarOffImage(x + OffsetLeft()); }
    int AbsTop(int y = 0) const { return FarOffImage(y + OffsetTop()); }
    std::int64_t OffsetLeft() const { return left_ + (parent_ ? parent_->OffsetLeft() : 0); }
    std::int64_t OffsetTop() const { return top_ + (parent_ ? parent_->OffsetTop() : 0); }

    // An empty rectangle draws the line from its first to its second corner
    // in the brush colour.
    void Rectangle(const TRect& r);
    void FillRect(const TRect& r);
    void FrameRect(const TRect& r);
    void StretchDraw(const TRect& r, const QImage& graphic);
    void Line(int x1, int y1, int x2, int y2);
    // Aligned: mode 0 ends the text at x, mode 1 starts it at x + 1, others centre it on x.
    void TextOut(int x, int y, const std::string& text, bool aligned = false, int mode = 0);
    void TextRect(const TRect& r, int x, int y, const std::string& text, bool framed);
    void DrawOhlcBar(int x1, int x2, int yOpen, int yClose, int yHigh, int yLow);
    void DrawCandle(int x1, int x2, int yOpen, int yClose, int yHigh, int yLow);
    // Fills from the ratio's height (1 = half the surface) down to the bottom.
    void DrawVolumeBar(int x1, int x2, double ratio);
    // Blends the pixels of the absolute rectangle, both corners included,
    // toward the colour; blue is lifted by 100.
    static void Tint(TBitmap* bitmap, TColor color, int weight, int x1, int y1, int x2, int y2);

private:
    void EmptyLine(const TRect& r);

    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TBitmap* bitmap_;
    TFakeBitmap* parent_;
};

}  // namespace kestra::components

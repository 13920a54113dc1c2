#include "zivozarivid/components/trend/FakeBitmap.h"

#include "platform/Cp1251.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kestra::components {

namespace {

QColor ToQColor(TColor c) { return QColor(RedOf(c), GreenOf(c), BlueOf(c)); }

QString ToQString(const std::string& cp1251) { return QString::fromStdString(cp1251::ToUtf8(cp1251)); }

// Whether the n-th pixel of a line is drawn in the pen style.
bool PatternOn(std::uint8_t style, int n)
{
    switch (style) {
    case psDash: return n % 8 < 6;
    case psDot: return n % 2 == 0;
    case psDashDot: return n % 12 < 6 || n % 12 == 8;
    case psDashDotDot: return n % 14 < 6 || n % 14 == 8 || n % 14 == 11;
    case psClear: return false;
    default: return true;
    }
}

}  // namespace

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

void TBitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (width == width_ && height == height_ && (HasImage() || width == 0 || height == 0)) return;
    width_ = width;
    height_ = height;
    image_ = QImage();
    if (width == 0 || height == 0) return;
    // The toolkit gives a null image when the memory is refused.
    image_ = QImage(width, height, QImage::Format_BGR888);
    if (HasImage()) image_.fill(Qt::white);
}

std::uint32_t TBitmap::PixelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return 0;
    const uchar* p = image_.constScanLine(y) + 3 * x;
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

void TBitmap::PutPixel(int x, int y, TColor color)
{
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return;
    uchar* p = image_.scanLine(y) + 3 * x;
    p[0] = static_cast<uchar>(BlueOf(color));
    p[1] = static_cast<uchar>(GreenOf(color));
    p[2] = static_cast<uchar>(RedOf(color));
}

void TBitmap::FillArea(int left, int top, int right, int bottom, TColor color)
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, image_.width());
    bottom = std::min(bottom, image_.height());
    if (left >= right || top >= bottom) return;
    // One line is filled pixel by pixel, the others are copies of it.
    for (int x = left; x < right; ++x)
        PutPixel(x, top, color);
    const uchar* first = image_.constScanLine(top) + 3 * left;
    const std::size_t bytes = static_cast<std::size_t>(3) * static_cast<std::size_t>(right - left);
    for (int y = top + 1; y < bottom; ++y)
        std::memcpy(image_.scanLine(y) + 3 * left, first, bytes);
}

void TBitmap::FillBrush(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (Brush.Style == bsClear) return;
    if (Brush.Style == bsSolid) {
        FillArea(left, top, right, bottom, Brush.Color);
        return;
    }
    for (int y = std::max(top, 0); y < bottom; ++y)
        for (int x = std::max(left, 0); x < right; ++x)
            if ((x + y) % 8 == 0 || (x - y) % 8 == 0) PutPixel(x, y, Brush.Color);
}

void TBitmap::Line(int x1, int y1, int x2, int y2)
{
    if (Pen.Style == psClear) return;
    const int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    const int w = std::max(Pen.Width, 1);
    int err = dx + dy;
    int x = x1, y = y1;
    for (int n = 0; x != x2 || y != y2; ++n) {
        if (PatternOn(Pen.Style, n)) {
            for (int i = 0; i < w; ++i)
                for (int j = 0; j < w; ++j)
                    PutPixel(x - w / 2 + i, y - w / 2 + j, Pen.Color);
        }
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

void TBitmap::Rectangle(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (Pen.Style == psClear) {
        FillBrush(left, top, right - 1, bottom - 1);
        return;
    }
    FillBrush(left + 1, top + 1, right - 1, bottom - 1);
    const TBrush brush = Brush;
    Brush = {Pen.Color, bsSolid};
    FrameRect(left, top, right, bottom);
    Brush = brush;
}

void TBitmap::FillRect(int left, int top, int right, int bottom) { FillBrush(left, top, right, bottom); }

void TBitmap::FrameRect(int left, int top, int right, int bottom)
{
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    if (right <= left || bottom <= top) return;
    FillArea(left, top, right, top + 1, Brush.Color);
    FillArea(left, bottom - 1, right, bottom, Brush.Color);
    FillArea(left, top, left + 1, bottom, Brush.Color);
    FillArea(right - 1, top, right, bottom, Brush.Color);
}

QFont TBitmap::MakeFont() const
{
    QFont font(ToQString(Font.Name));
    font.setPixelSize(std::max(1, static_cast<int>(std::lround(Font.Size * 96.0 / 72.0))));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

int TBitmap::TextWidth(const std::string& text) const
{
    return QFontMetrics(MakeFont()).horizontalAdvance(ToQString(text));
}

int TBitmap::TextHeight(const std::string&) const { return QFontMetrics(MakeFont()).height(); }

void TBitmap::TextOut(int x, int y, const std::string& text)
{
    if (!HasImage()) return;
    if (Brush.Style == bsSolid) FillArea(x, y, x + TextWidth(text), y + TextHeight(text), Brush.Color);
    QPainter painter(&image_);
    const QFont font = MakeFont();
    painter.setFont(font);
    painter.setPen(ToQColor(Font.Color));
    painter.drawText(x, y + QFontMetrics(font).ascent(), ToQString(text));
}

void TBitmap::TextRect(const TRect& clip, int x, int y, const std::string& text)
{
    if (!HasImage()) return;
    if (Brush.Style == bsSolid) FillArea(clip.Left, clip.Top, clip.Right, clip.Bottom, Brush.Color);
    QPainter painter(&image_);
    painter.setClipRect(QRect(clip.Left, clip.Top, clip.Right - clip.Left, clip.Bottom - clip.Top));
    const QFont font = MakeFont();
    painter.setFont(font);
    painter.setPen(ToQColor(Font.Color));
    painter.drawText(x, y + QFontMetrics(font).ascent(), ToQString(text));
}

void TBitmap::StretchDraw(const TRect& r, const QImage& graphic)
{
    if (graphic.isNull() || !HasImage()) return;
    QPainter painter(&image_);
    painter.drawImage(QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top), graphic);
}

void TFakeBitmap::EmptyLine(const TRect& r)
{
    const TColor pen = bitmap_->Pen.Color;
    bitmap_->Pen.Color = bitmap_->Brush.Color;
    bitmap_->Line(AbsLeft(r.Left), AbsTop(r.Top), AbsLeft(r.Right), AbsTop(r.Bottom));
    bitmap_->Pen.Color = pen;
}

void TFakeBitmap::Rectangle(const TRect& r)
{
    if (r.Right - r.Left != 0 && r.Bottom - r.Top != 0)
        bitmap_->Rectangle(AbsLeft(r.Left), AbsTop(r.Top), AbsLeft(r.Right), AbsTop(r.Bottom));
    else
        EmptyLine(r);
}

void TFakeBitmap::FillRect(const TRect& r)
{
    if (r.Right - r.Left != 0 && r.Bottom - r.Top != 0)
        bitmap_->FillRect(AbsLeft(r.Left), AbsTop(r.Top), AbsLeft(r.Right), AbsTop(r.Bottom));
    else
        EmptyLine(r);
}

void TFakeBitmap::FrameRect(const TRect& r)
{
    bitmap_->FrameRect(AbsLeft(r.Left), AbsTop(r.Top), AbsLeft(r.Right), AbsTop(r.Bottom));
}

void TFakeBitmap::StretchDraw(const TRect& r, const QImage& graphic)
{
    bitmap_->StretchDraw({AbsLeft(r.Left), AbsTop(r.Top), AbsLeft(r.Right), AbsTop(r.Bottom)}, graphic);
}

void TFakeBitmap::Line(int x1, int y1, int x2, int y2)
{
    bitmap_->Line(AbsLeft(x1), AbsTop(y1), AbsLeft(x2), AbsTop(y2));
}

void TFakeBitmap::TextOut(int x, int y, const std::string& text, bool aligned, int mode)
{
    if (aligned) {
        const int w = bitmap_->TextWidth(text);
        if (mode == 0)
            x = x + 1 - w;
        else if (mode == 1)
            x = x + 1;
        else
            x = x - w / 2;
    }
    bitmap_->TextOut(AbsLeft(x), AbsTop(y), text);
}

void TFakeBitmap::TextRect(const TRect& r, int x, int y, const std::string& text, bool framed)
{
    const std::uint8_t style = bitmap_->Brush.Style;
    bitmap_->Brush.Style = bsSolid;
    const TRect abs{AbsLeft(r.Left), AbsTop(r.Top), AbsLeft(r.Right), AbsTop(r.Bottom)};
    if (framed) bitmap_->Rectangle(abs.Left - 1, abs.Top - 1, abs.Right + 1, abs.Bottom + 1);
    bitmap_->TextRect(abs, AbsLeft(x), AbsTop(y), text);
    bitmap_->Brush.Style = style;
}

void TFakeBitmap::DrawOhlcBar(int x1, int x2, int yOpen, int yClose, int yHigh, int yLow)
{
    if (x1 + 1 < x2 - 1) {
        ++x1;
        --x2;
    }
    const int mid = (x1 + x2) / 2;
    Line(mid, yHigh, mid, yLow);
    Line(x1, yOpen, mid, yOpen);
    Line(x2, yClose, mid, yClose);
}

void TFakeBitmap::DrawCandle(int x1, int x2, int yOpen, int yClose, int yHigh, int yLow)
{
    if (x1 + 1 < x2 - 1) {
        ++x1;
        --x2;
    }
    const int mid = (x1 + x2) / 2;
    Line(mid, yHigh, mid, yLow);
    Rectangle({x1, yOpen, x2, yClose});
}

void TFakeBitmap::DrawVolumeBar(int x1, int x2, double ratio)
{
    if (x1 + 2 < x2 - 2) {
        ++x1;
        --x2;
    }
    const int h = height_;
    const int top = static_cast<int>(std::trunc(h - ratio * (h / 2)));
    FillRect({x1, top, x2, h});
}

void TFakeBitmap::Tint(TBitmap* bitmap, TColor color, int weight, int x1, int y1, int x2, int y2)
{
    if (!bitmap) return;
    QImage& image = bitmap->Image();
    const int r = RedOf(color), g = GreenOf(color), b = BlueOf(color);
    const int left = std::max(std::min(x1, x2), 0), right = std::min(std::max(x1, x2), image.width() - 1);
    const int top = std::max(std::min(y1, y2), 0), bottom = std::min(std::max(y1, y2), image.height() - 1);
    for (int y = top; y <= bottom; ++y) {
        uchar* row = image.scanLine(y);
        for (int x = left; x <= right; ++x) {
            uchar* p = row + 3 * x;
            p[2] = static_cast<uchar>(r + (((p[2] - r) * weight) >> 8));
            p[1] = static_cast<uchar>(g + (((p[1] - g) * weight) >> 8));
            p[0] = static_cast<uchar>(std::min(255, b + (((p[0] - b) * weight) >> 8) + 100));
        }
    }
}

}  // namespace kestra::components

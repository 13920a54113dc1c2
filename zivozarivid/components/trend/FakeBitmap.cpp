#include "zivozarivid/components/trend/FakeBitmap.h"

#include "platform/Cp1251.h"
#include "zivozarivid/components/core/MoneyType.h"
#include "zivozarivid/components/core/ScreenBounds.h"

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
bool PatternOn(std::uint8_t style, std::int64_t n)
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

// Pens at least this wide are drawn a row at a time: a pattern's gaps are at
// most three steps, which squares this wide close.
constexpr std::int64_t kWideLine = 4;

// The steps of a straight line from its first point toward its second, as
// the canvas has always walked it: each step moves one pixel along the
// longer axis and, when due, one along the shorter; the second point is not
// reached. Where the walk is after any step is reckoned directly, so a line
// that runs far outside the image is drawn from where it enters it.
class TLineWalk {
public:
    TLineWalk(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
        : x1_(x1), y1_(y1), dx_(x2 > x1 ? x2 - x1 : x1 - x2), dy_(y2 > y1 ? y2 - y1 : y1 - y2), sx_(x1 < x2 ? 1 : -1),
          sy_(y1 < y2 ? 1 : -1), xMajor_(dx_ >= dy_), major_(std::max(dx_, dy_)), minor_(std::min(dx_, dy_))
    {
    }

    std::int64_t Steps() const { return major_; }
    std::int64_t X(std::int64_t k) const { return x1_ + sx_ * Moves(true, k); }
    std::int64_t Y(std::int64_t k) const { return y1_ + sy_ * Moves(false, k); }

    // The first and the last step, within 0..Steps() - 1, at which the
    // position on the axis lies within lo..hi; the first is after the last
    // when there is none.
    std::pair<std::int64_t, std::int64_t> StepsWithin(bool xAxis, std::int64_t lo, std::int64_t hi) const
    {
        const std::int64_t start = xAxis ? x1_ : y1_;
        const bool forward = (xAxis ? sx_ : sy_) > 0;
        const std::int64_t from = std::max<std::int64_t>(forward ? lo - start : start - hi, 0);
        const std::int64_t to = forward ? hi - start : start - lo;
        if (to < from) return {1, 0};
        return {std::max<std::int64_t>(FirstWith(xAxis, from), 0),
                std::min<std::int64_t>(FirstWith(xAxis, to + 1) - 1, major_ - 1)};
    }

    // Calls visit(step, x, y) for the steps first..last in order.
    template <typename Visit>
    void Walk(std::int64_t first, std::int64_t last, Visit visit) const
    {
        std::int64_t x = X(first), y = Y(first);
        // The error term of the walk after the moves so far along each axis:
        // small, though its two parts need not be.
        std::int64_t err =
            static_cast<std::int64_t>(Wide{dx_} * (1 + Moves(false, first)) - Wide{dy_} * (1 + Moves(true, first)));
        for (std::int64_t n = first; n <= last; ++n) {
            visit(n, x, y);
            const std::int64_t e2 = 2 * err;
            if (e2 >= -dy_) {
                err -= dy_;
                x += sx_;
            }
            if (e2 <= dx_) {
                err += dx_;
                y += sy_;
            }
        }
    }

private:
    using Wide = __int128;

    // The moves along an axis in the first k steps: every step along the
    // longer one; along the shorter, the m-th move is made at the first step
    // k with 2 * minor * k >= major * (2m - 1).
    std::int64_t Moves(bool xAxis, std::int64_t k) const
    {
        if (xAxis == xMajor_) return k;
        const Wide due = Wide{2} * minor_ * k - major_;
        return due < 0 ? 0 : static_cast<std::int64_t>(due / (Wide{2} * major_)) + 1;
    }

    // The first step after which the axis has made m moves; past the end
    // when it never does.
    std::int64_t FirstWith(bool xAxis, std::int64_t m) const
    {
        if (xAxis == xMajor_) return std::min(m, major_);
        if (m <= 0) return 0;
        if (minor_ == 0) return major_;
        const Wide need = Wide{major_} * (2 * Wide{m} - 1), per = Wide{2} * minor_;
        return static_cast<std::int64_t>(std::min<Wide>((need + per - 1) / per, major_));
    }

    std::int64_t x1_, y1_, dx_, dy_, sx_, sy_;
    bool xMajor_;
    std::int64_t major_, minor_;
};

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
    for (int y = std::max(top, 0); y < std::min(bottom, image_.height()); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image_.width()); ++x)
            if ((x + y) % 8 == 0 || (x - y) % 8 == 0) PutPixel(x, y, Brush.Color);
}

void TBitmap::FillRow(int y, std::int64_t left, std::int64_t right, TColor color)
{
    const int from = static_cast<int>(std::max<std::int64_t>(left, 0));
    const int to = static_cast<int>(std::min<std::int64_t>(right, image_.width()));
    if (y < 0 || y >= image_.height() || from >= to) return;
    uchar* p = image_.scanLine(y) + 3 * from;
    for (int x = from; x < to; ++x, p += 3) {
        p[0] = static_cast<uchar>(BlueOf(color));
        p[1] = static_cast<uchar>(GreenOf(color));
        p[2] = static_cast<uchar>(RedOf(color));
    }
}

void TBitmap::Line(std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2)
{
    if (Pen.Style == psClear || !HasImage()) return;
    const TLineWalk walk(x1, y1, x2, y2);
    if (walk.Steps() == 0) return;
    const std::int64_t w = BoundedPenWidth(Pen.Width), h = w / 2;
    const std::int64_t width = image_.width(), height = image_.height();
    // The steps whose square reaches into the image: the rest of the line
    // costs nothing.
    const auto [firstX, lastX] = walk.StepsWithin(true, h - w + 1, width - 1 + h);
    const auto [firstY, lastY] = walk.StepsWithin(false, h - w + 1, height - 1 + h);
    const std::int64_t first = std::max(firstX, firstY), last = std::min(lastX, lastY);
    if (first > last) return;
    if (w < kWideLine) {
        // A square of the pen's width at every drawn step, as the walk goes.
        walk.Walk(first, last, [&](std::int64_t n, std::int64_t x, std::int64_t y) {
            if (!PatternOn(Pen.Style, n)) return;
            for (std::int64_t j = 0; j < w; ++j)
                FillRow(static_cast<int>(std::clamp<std::int64_t>(y - h + j, -1, height)), x - h, x - h + w, Pen.Color);
        });
        return;
    }
    // A wide line as one shape: in each row of the image, the squares of the
    // drawn steps that cover it join into one run of pixels, from the square
    // of the first such step to that of the last.
    const std::int64_t top = std::max<std::int64_t>(std::min(walk.Y(first), walk.Y(last)) - h, 0);
    const std::int64_t bottom = std::min<std::int64_t>(std::max(walk.Y(first), walk.Y(last)) - h + w, height);
    for (std::int64_t row = top; row < bottom; ++row) {
        auto [a, b] = walk.StepsWithin(false, row + h - w + 1, row + h);
        a = std::max(a, first);
        b = std::min(b, last);
        while (a <= b && !PatternOn(Pen.Style, a))
            ++a;
        while (b >= a && !PatternOn(Pen.Style, b))
            --b;
        if (a > b) continue;
        const std::int64_t xa = walk.X(a), xb = walk.X(b);
        FillRow(static_cast<int>(row), std::min(xa, xb) - h, std::max(xa, xb) - h + w, Pen.Color);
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
    font.setPixelSize(BoundedFontPixels(std::llround(Font.Size * 96.0 / 72.0)));
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

int TBitmap::TextWidth(const std::string& text) const
{
    return QFontMetrics(MakeFont()).horizontalAdvance(ToQString(text));
}

TBitmap::TFitted TBitmap::FitText(const std::string& text, int room) const
{
    room = std::max(room, 0);
    const std::size_t most = static_cast<std::size_t>(room) + 1;
    const QFontMetrics metrics(MakeFont());
    if (text.size() <= most) {
        const int width = metrics.horizontalAdvance(ToQString(text));
        if (width <= room) return {text, width};
    }
    const QString cut = ToQString(text.substr(0, most));
    const QString shown = metrics.elidedText(cut, Qt::ElideRight, room);
    return {cp1251::FromUtf8(shown.toStdString()), room};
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
    Line(r.Left, r.Top, r.Right, r.Bottom);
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
    // Exact however far the ends lie: the canvas draws only what reaches the image.
    bitmap_->Line(x1 + OffsetLeft(), y1 + OffsetTop(), x2 + OffsetLeft(), y2 + OffsetTop());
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
    if (std::int64_t{x1} + 1 < std::int64_t{x2} - 1) {
        ++x1;
        --x2;
    }
    const int mid = static_cast<int>((std::int64_t{x1} + x2) / 2);
    Line(mid, yHigh, mid, yLow);
    Line(x1, yOpen, mid, yOpen);
    Line(x2, yClose, mid, yClose);
}

void TFakeBitmap::DrawCandle(int x1, int x2, int yOpen, int yClose, int yHigh, int yLow)
{
    if (std::int64_t{x1} + 1 < std::int64_t{x2} - 1) {
        ++x1;
        --x2;
    }
    const int mid = static_cast<int>((std::int64_t{x1} + x2) / 2);
    Line(mid, yHigh, mid, yLow);
    Rectangle({x1, yOpen, x2, yClose});
}

void TFakeBitmap::DrawVolumeBar(int x1, int x2, double ratio)
{
    if (std::int64_t{x1} + 2 < std::int64_t{x2} - 2) {
        ++x1;
        --x2;
    }
    const int h = height_;
    if (std::isnan(ratio)) return;
    const std::int64_t top = TruncToInt64(h - ratio * (h / 2));
    FillRect({x1, static_cast<int>(std::clamp<std::int64_t>(top, -kFarOffImage, kFarOffImage)), x2, h});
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

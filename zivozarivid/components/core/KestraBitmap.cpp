/*
 * Holds a 24-bit pixel buffer and draws fills, dashed lines and plain or stretched copies on it.
 * Two sizes are kept: the remembered one, which SetSize changes at once, and the applied one,
 * which CreateDIB sets together with the buffer. Between BeginResize and EndResize they may
 * differ, so pixel access is checked against the applied size. Lines and copies write through
 * SetPixel, which clips each point; FillRect clips once and writes the bytes itself.
 */
#include "zivozarivid/components/core/KestraBitmap.h"

#include <algorithm>

namespace kestra::components {

namespace {

// On and off runs of the dashed pen styles, in pixels.
const std::vector<int>& Pattern(TPenStyle style)
{
    static const std::vector<int> solid;
    static const std::vector<int> dash{18, 6};
    static const std::vector<int> dot{3, 3};
    static const std::vector<int> dashDot{9, 6, 3, 6};
    static const std::vector<int> dashDotDot{9, 3, 3, 3, 3, 3};
    switch (style) {
    case psDash: return dash;
    case psDot: return dot;
    case psDashDot: return dashDot;
    case psDashDotDot: return dashDotDot;
    // Unknown styles count as solid. psClear would end here too, so HLine and VLine turn it away
    // first.
    default: return solid;
    }
}

bool PatternOn(const std::vector<int>& pattern, int step)
{
    if (pattern.empty()) return true;
    int period = 0;
    for (int n : pattern)
        period += n;
    // Runs alternate on and off, so an even index draws. For dash {18, 6} the period is 24: step
    // 20 leaves 2 after the first run, falls in run 1 and is a gap; step 24 wraps to 0 and draws.
    int at = step % period;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (at < pattern[i]) return i % 2 == 0;
        at -= pattern[i];
    }
    return true;
}

}  // namespace

bool TKestraBitmap::SetSize(int width, int height)
{
    if (width == width_ && height == height_) return false;
    width_ = width;
    height_ = height;
    // During a resize only the numbers change, so several SetSize calls cost one new buffer at the
    // end.
    if (!resizing_) CreateDIB(width, height);
    return true;
}

void TKestraBitmap::CreateDIB(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Three bytes a pixel, rounded up to a multiple of four: width 5 needs 15 bytes and gets 18 /
    // 4 * 4 = 16.
    const int stride = (width * 3 + 3) / 4 * 4;
    try {
        data_.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
    } catch (...) {
        // Memory refused: an empty buffer, which the next size asked for
        // tries again.
        data_ = {};
        stride_ = width_ = height_ = appliedWidth_ = appliedHeight_ = 0;
        throw;
    }
    stride_ = stride;
    appliedWidth_ = width;
    appliedHeight_ = height;
    width_ = width;
    height_ = height;
}

void TKestraBitmap::EndResize()
{
    if (!resizing_) return;
    resizing_ = false;
    // A size that ends where it began keeps the buffer and its pixels.
    if (width_ != appliedWidth_ || height_ != appliedHeight_) CreateDIB(width_, height_);
}

TRgb TKestraBitmap::Pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= appliedWidth_ || y >= appliedHeight_) return rgbBlack;
    const std::uint8_t* p = Line(y) + x * 3;
    return RGBColor(p[2], p[1], p[0]);
}

void TKestraBitmap::SetPixel(int x, int y, TRgb c)
{
    if (x < 0 || y < 0 || x >= appliedWidth_ || y >= appliedHeight_) return;
    std::uint8_t* p = Line(y) + x * 3;
    p[0] = static_cast<std::uint8_t>(RgbBlue(c));
    p[1] = static_cast<std::uint8_t>(RgbGreen(c));
    p[2] = static_cast<std::uint8_t>(RgbRed(c));
}

void TKestraBitmap::FillRect(const TRect& r, TRgb c)
{
    const int left = std::max(r.Left, 0), right = std::min(r.Right, appliedWidth_);
    const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, appliedHeight_);
    // A rectangle that is empty, reversed or wholly outside ends here, before a line pointer is
    // formed.
    if (left >= right || top >= bottom) return;
    const auto b = static_cast<std::uint8_t>(RgbBlue(c)), g = static_cast<std::uint8_t>(RgbGreen(c)),
               red = static_cast<std::uint8_t>(RgbRed(c));
    for (int y = top; y < bottom; ++y) {
        std::uint8_t* p = Line(y) + left * 3;
        for (int x = left; x < right; ++x, p += 3) {
            p[0] = b;
            p[1] = g;
            p[2] = red;
        }
    }
}

void TKestraBitmap::HLine(int x1, int x2, int y, TRgb c, TPenStyle style)
{
    if (style == psClear) return;
    const auto& pattern = Pattern(style);
    const int step = x1 <= x2 ? 1 : -1;
    // Equal ends draw nothing. n counts from the start in either direction, so the pattern does
    // not depend on the coordinates.
    for (int x = x1, n = 0; x != x2; x += step, ++n)
        if (PatternOn(pattern, n)) SetPixel(x, y, c);
}

void TKestraBitmap::VLine(int x, int y1, int y2, TRgb c, TPenStyle style)
{
    if (style == psClear) return;
    const auto& pattern = Pattern(style);
    const int step = y1 <= y2 ? 1 : -1;
    for (int y = y1, n = 0; y != y2; y += step, ++n)
        if (PatternOn(pattern, n)) SetPixel(x, y, c);
}

void TKestraBitmap::CopyFrom(const TKestraBitmap& source, int srcX, int srcY, int width, int height, int dstX, int dstY,
                             bool invert, const TRgb* transparent)
{
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const int sx = srcX + i, sy = srcY + j;
            // Points outside the source are skipped; Pixel would return black for them and
            // overwrite the target.
            if (sx < 0 || sy < 0 || sx >= source.Width() || sy >= source.Height()) continue;
            const TRgb c = source.Pixel(sx, sy);
            if (transparent && c == *transparent) continue;
            // The transparent colour was compared before inverting. The mask clears the top byte
            // that ~ sets, so black becomes 0xFFFFFF.
            SetPixel(dstX + i, dstY + j, invert ? (~c & 0xFFFFFF) : c);
        }
    }
}

void TKestraBitmap::StretchFrom(const TKestraBitmap& source, const TRect& target, bool invert, const TRgb* transparent)
{
    if (target.Empty() || source.Width() <= 0 || source.Height() <= 0) return;
    for (int j = 0; j < target.Height(); ++j) {
        // Integer division repeats or skips source lines: 2 lines over a target of 4 give 0, 0, 1,
        // 1. The result stays below the source height.
        const int sy = j * source.Height() / target.Height();
        for (int i = 0; i < target.Width(); ++i) {
            const int sx = i * source.Width() / target.Width();
            const TRgb c = source.Pixel(sx, sy);
            if (transparent && c == *transparent) continue;
            SetPixel(target.Left + i, target.Top + j, invert ? (~c & 0xFFFFFF) : c);
        }
    }
}

}  // namespace kestra::components

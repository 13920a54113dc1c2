// The 24-bit off-screen buffer the table paints into, and the few raster
// operations cell painting needs on it. Pixels are blue, green, red bytes;
// lines are padded to four bytes and stored top line first. The buffer is
// plain memory, so painting can be checked pixel by pixel without a screen.
#pragma once
#include <cstdint>
#include <vector>

namespace kestra::components {

// A colour as the components store it: 0x00BBGGRR (red in the low byte).
using TRgb = std::uint32_t;

constexpr TRgb RGBColor(int r, int g, int b)
{
    return static_cast<TRgb>(r & 0xFF) | (static_cast<TRgb>(g & 0xFF) << 8) | (static_cast<TRgb>(b & 0xFF) << 16);
}
constexpr int RgbRed(TRgb c) { return static_cast<int>(c & 0xFF); }
constexpr int RgbGreen(TRgb c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int RgbBlue(TRgb c) { return static_cast<int>((c >> 16) & 0xFF); }

inline constexpr TRgb rgbBlack = 0x000000;
inline constexpr TRgb rgbWhite = 0xFFFFFF;
// The system colours the components use, fixed so that every machine paints
// alike.
inline constexpr TRgb rgbBtnFace = RGBColor(240, 240, 240);
inline constexpr TRgb rgbWindowText = rgbBlack;

// Pen styles of borders and lines; 5 draws nothing.
enum TPenStyle : int { psSolid = 0, psDash = 1, psDot = 2, psDashDot = 3, psDashDotDot = 4, psClear = 5 };

struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;   // exclusive
    int Bottom = 0;  // exclusive
    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

class TKestraBitmap {
public:
    TKestraBitmap() = default;
    TKestraBitmap(int width, int height) { CreateDIB(width, height); }

    // False when the size is the one remembered; otherwise the buffer is made
    // anew (unless a resize is in progress, which applies it at its end).
    bool SetSize(int width, int height);
    // A new cleared (black) buffer of the size. Memory refused leaves an
    // empty buffer and raises std::bad_alloc.
    void CreateDIB(int width, int height);
    void BeginResize() { resizing_ = true; }
    void EndResize();
    bool Resizing() const { return resizing_; }

    int Width() const { return width_; }
    int Height() const { return height_; }
    int Stride() const { return stride_; }
    std::uint8_t* Line(int y) { return data_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_); }
    const std::uint8_t* Line(int y) const
    {
        return data_.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride_);
    }
    std::uint8_t* Bits() { return data_.data(); }
    bool IsEmpty() const { return appliedWidth_ <= 0 || appliedHeight_ <= 0; }

    // Pixels outside the buffer read as black and are not written.
    TRgb Pixel(int x, int y) const;
    void SetPixel(int x, int y, TRgb c);
    // Clipped to the buffer.
    void FillRect(const TRect& r, TRgb c);
    void Fill(TRgb c) { FillRect({0, 0, appliedWidth_, appliedHeight_}, c); }
    // One-pixel lines, the end point left out; dashed styles keep their
    // pattern from the start point.
    void HLine(int x1, int x2, int y, TRgb c, TPenStyle style = psSolid);
    void VLine(int x, int y1, int y2, TRgb c, TPenStyle style = psSolid);
    // Copies a part of `source` here. A transparent colour (when given) is
    // left out; `invert` writes the inverted source (a selected cell's bitmap).
    void CopyFrom(const TKestraBitmap& source, int srcX, int srcY, int width, int height, int dstX, int dstY,
                  bool invert = false, const TRgb* transparent = nullptr);
    // Stretches the whole of `source` over the rectangle (nearest pixel).
    void StretchFrom(const TKestraBitmap& source, const TRect& target, bool invert = false,
                     const TRgb* transparent = nullptr);

private:
    std::vector<std::uint8_t> data_;
    int width_ = 0;  // remembered
    int height_ = 0;
    int appliedWidth_ = 0;
    int appliedHeight_ = 0;
    int stride_ = 0;
    bool resizing_ = false;
};

}  // namespace kestra::components

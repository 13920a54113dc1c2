/*
 * Holds the geometry and painting rules of a panel: where its title buttons lie, which edge a
 * point would resize, how it snaps to other panels, and how its title, corners and tabs are drawn.
 * ButtonAt and ButtonRect read the layout made by CalculateTitleLayout, ZoneCursor takes the zone
 * number from ResizeZone, and SnapStep merges pulls of the kind SnapTo returns. Hit tests leave
 * out a rectangle's right and bottom edges. BlendTitle and ShadeSquare write into the caller's
 * bitmap; the rest compute values.
 */
#include "zivozarivid/components/core/PanelRules.h"

#include "zivozarivid/components/core/TextFit.h"

#include <algorithm>
#include <cstdlib>

namespace kestra::components {

namespace {

TRect Square(int x, int y, int s) { return {x, y, x + s, y + s}; }

bool Inside(const TRect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// Strictly between the two ends.
bool Between(int v, int low, int high) { return v > low && v < high; }

TRect Inflate(const TRect& r, int by) { return {r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

bool Intersect(const TRect& a, const TRect& b)
{
    return std::max(a.Left, b.Left) < std::min(a.Right, b.Right) &&
           std::max(a.Top, b.Top) < std::min(a.Bottom, b.Bottom);
}

}  // namespace

TTitleLayout CalculateTitleLayout(int titleHeight, int width, bool minimized, bool canMaximize)
{
    const int s = kTitleGlyphSize;
    const int t = titleHeight - s - 1;
    // Half of the free height rounded up, one pixel below the top line.
    const int top = (t >> 1) + (t & 1) + 1;
    const int w = minimized ? kMinimizedWidth : width;
    // Buttons sit 16 pixels apart, counted from the right edge: with w 200, Minimize starts at
    // 150, Maximize at 166 and Close at 182, and the text ends at 145. Without Maximize, Minimize
    // moves into its place.
    const int base = w - 50;
    TTitleLayout l;
    l.Menu = Square(10, top, s);
    l.Close = Square(base + 32, top, s);
    if (canMaximize) {
        l.Minimize = Square(base, top, s);
        l.Maximize = Square(base + 16, top, s);
    } else {
        // Out of the panel: never hit, never drawn.
        l.Minimize = Square(base + 16, top, s);
        l.Maximize = Square(-base, top, s);
    }
    l.Text = {26, 0, w - 55, titleHeight};
    return l;
}

TCursoredButton ButtonAt(const TTitleLayout& layout, int x, int y)
{
    if (Inside(layout.Menu, x, y)) return cbMenu;
    if (Inside(layout.Close, x, y)) return cbClose;
    if (Inside(layout.Minimize, x, y)) return cbMinimize;
    if (Inside(layout.Maximize, x, y)) return cbMaximize;
    return cbNone;
}

const TRect& ButtonRect(const TTitleLayout& layout, TCursoredButton button)
{
    switch (button) {
    case cbMenu: return layout.Menu;
    case cbClose: return layout.Close;
    case cbMinimize: return layout.Minimize;
    default: return layout.Maximize;
    }
}

int ResizeZone(int x, int y, int width, int height, int titleHeight, TCanResize canResize, bool minimized,
               bool maximized)
{
    if (minimized || maximized) return 0;
    // Thin on the title bar, so that its buttons and text stay easy to hit.
    const int d = y < titleHeight ? 3 : 10;
    int h = 0;
    if (x < d && (canResize & crLeft))
        h = 1;
    else if (x >= width - d && (canResize & crRight))
        h = 2;
    int v = 0;
    if (y < d && (canResize & crTop))
        v = 1;
    else if (y >= height - d && (canResize & crBottom))
        v = 2;
    // Columns 0 to 2 and rows 0 to 2 make a zone from 0 to 8: the bottom right corner is 2 + 3 * 2
    // = 8. The order of kCursors in ZoneCursor depends on this numbering.
    return h + 3 * v;
}

TZoneCursor ZoneCursor(int zone)
{
    static constexpr TZoneCursor kCursors[] = {TZoneCursor::Default, TZoneCursor::SizeWE,   TZoneCursor::SizeWE,
                                               TZoneCursor::SizeNS,  TZoneCursor::SizeNWSE, TZoneCursor::SizeNESW,
                                               TZoneCursor::SizeNS,  TZoneCursor::SizeNESW, TZoneCursor::SizeNWSE};
    return zone >= 0 && zone <= 8 ? kCursors[zone] : TZoneCursor::Default;
}

int NormalizeMinLimit(int value, int floor, int max)
{
    if (value <= 0) return 0;
    // The maximum is applied after the floor and so wins over it: value 50, floor 80 and max 60
    // give 60. A max of 0 stands for no limit.
    value = std::max(value, floor);
    if (max != 0 && value > max) value = max;
    return value;
}

int NormalizeMaxLimit(int value, int floor, int min)
{
    if (value <= 0) return 0;
    value = std::max(value, floor);
    if (min != 0 && value < min) value = min;
    return value;
}

bool IsSnapCandidate(const TRect& t, const TRect& o)
{
    // Growing both by 8 asks for a gap under 16 pixels on each axis.
    if (!Intersect(Inflate(t, 8), Inflate(o, 8))) return false;
    // Corners that only meet diagonally do not pull.
    if (Between(t.Left + 3, o.Right - 2, o.Right + 19) && Between(t.Top + 3, o.Bottom - 2, o.Bottom + 19)) return false;
    // Each test pairs one corner of t with the opposite corner of o. The bounds differ from corner
    // to corner, so folding them into one would change which positions pull.
    if (Between(t.Left + 2, o.Right - 3, o.Right + 18) && Between(t.Bottom - 2, o.Top - 18, o.Top + 2)) return false;
    if (Between(t.Right - 3, o.Left - 25, o.Left + 1) && Between(t.Top + 3, o.Bottom - 5, o.Bottom + 21)) return false;
    if (Between(t.Right - 2, o.Left - 18, o.Left + 2) && Between(t.Bottom - 2, o.Top - 18, o.Top + 3)) return false;
    return true;
}

TSnap SnapTo(const TRect& t, const TRect& o)
{
    if (!IsSnapCandidate(t, o)) return {};
    // d[s] is the signed move that brings an edge of t onto one of o: right to left, left to
    // right, bottom to top, top to bottom. With t.Right 100 and o.Left 110, d[1] is 10.
    int d[5] = {0, o.Left - t.Right, o.Right - t.Left, o.Top - t.Bottom, o.Bottom - t.Top};
    const bool vertical = o.Top < t.Bottom && t.Top < o.Bottom;
    const bool horizontal = o.Left < t.Right && t.Left < o.Right;
    // Each pass returns or sets one distance to 32, so the limit of 16 ends the loop once no
    // usable side is left. On equal distances the later side wins.
    for (;;) {
        int best = 1;
        for (int s = 2; s <= 4; ++s)
            if (std::abs(d[s]) <= std::abs(d[best])) best = s;
        if (std::abs(d[best]) > 16) return {};
        if (best <= 2 ? vertical : horizontal) return {best, d[best]};
        // That side faces past the other panel: out of reach.
        d[best] = 32;
    }
}

TSnapStep SnapStep(const std::vector<TSnap>& pulls)
{
    // 33 marks an axis without a pull and becomes 0 at the end. The axes are independent: pulls of
    // 10 on side 1, -4 on side 2 and 6 on side 3 give -4 and 6.
    int dx = 33, dy = 33;
    for (const TSnap& p : pulls) {
        if (p.Side == 1 || p.Side == 2) {
            if (std::abs(p.Distance) < std::abs(dx)) dx = p.Distance;
        } else if (p.Side == 3 || p.Side == 4) {
            if (std::abs(p.Distance) < std::abs(dy)) dy = p.Distance;
        }
    }
    return {dx > 32 ? 0 : dx, dy > 32 ? 0 : dy};
}

std::vector<TRect> PanelRegion(int w, int h)
{
    // Rows 0 to 3 and the last row are inset to round the corners. BlendTitle draws its outline
    // along the same steps at the top, so change both together.
    return {{0, 4, w, h - 1}, {4, 0, w - 4, 1}, {2, 1, w - 2, 2},
            {1, 2, w - 1, 3}, {1, 3, w - 1, 4}, {1, h - 1, w - 1, h}};
}

std::string FitTitle(const std::string& text, int width, const std::function<int(const std::string&)>& measure)
{
    const TTextReach reach = MeasureReach(text, width, measure);
    if (reach.Fits) return text;
    // Dropped before the dots: the last character, then as many more as it
    // takes. Longer starts are never narrower, so the longest one that fits
    // with its dots is found by halving, between one character and the last
    // one that could be shown (the start measured is too wide alone).
    const std::size_t n = text.size();
    std::size_t low = 1, high = n == 0 ? 0 : std::min(n - 1, reach.Reach - 1), kept = 0;
    while (low <= high) {
        const std::size_t k = low + (high - low) / 2;
        if (measure(text.substr(0, k) + "...") <= width) {
            kept = k;
            low = k + 1;
        } else {
            high = k - 1;
        }
    }
    if (kept > 0) return text.substr(0, kept) + "...";
    std::string s = "...";
    while (!s.empty() && measure(s) > width)
        s.pop_back();
    return s;
}

void BlendTitle(TKestraBitmap& bitmap, TRgb color1, TRgb color2, int titleHeight, int width)
{
    const int c1[3] = {RgbRed(color1), RgbGreen(color1), RgbBlue(color1)};
    const int c2[3] = {RgbRed(color2), RgbGreen(color2), RgbBlue(color2)};
    const int h3 = titleHeight / 3;
    const auto channel = [](int base, int sign, int d, int num, int den) {
        return base + sign * static_cast<int>(static_cast<double>(d) * num / den + 0.5);
    };
    for (int y = 0; y < titleHeight; ++y) {
        int c[3];
        for (int k = 0; k < 3; ++k) {
            const int d = c2[k] - c1[k];
            // The top third runs from color1 to color2, the rest back: with height 30 and channels
            // 0 and 100, rows 0, 5, 10 and 20 get 0, 50, 100 and 50. Below height 3, h3 is 0 and
            // the first branch, which divides by it, is not taken.
            c[k] = y < h3 ? channel(c1[k], 1, d, y, h3) : channel(c2[k], -1, d, y - h3, titleHeight - h3);
        }
        bitmap.FillRect({0, y, width, y + 1}, RGBColor(c[0], c[1], c[2]));
    }
    // The outline follows the rounded corners.
    const int w = width;
    bitmap.FillRect({0, 0, w, 1}, color2);
    const auto dots = [&](int y, std::initializer_list<int> xs) {
        if (y >= titleHeight) return;
        for (int x : xs)
            bitmap.SetPixel(x, y, color2);
    };
    dots(1, {2, 3, 4, w - 5, w - 4, w - 3});
    dots(2, {1, 2, w - 3, w - 2});
    dots(3, {1, w - 2});
    dots(4, {0, 1, w - 2, w - 1});
    for (int y = 5; y < titleHeight; ++y)
        dots(y, {0, w - 1});
}

bool ShadeSquare(TKestraBitmap& bitmap, TRect r, int alpha, bool lighten)
{
    int x = r.Left, y = r.Top, w = r.Width(), h = r.Height();
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    if (x + w >= bitmap.Width()) w = bitmap.Width() - x - 1;
    if (y + h >= bitmap.Height()) h = bitmap.Height() - y - 1;
    if (w <= 0 || h <= 0) return false;
    const int a = alpha & 0xFF;
    for (int row = y; row < y + h; ++row) {
        std::uint8_t* p = bitmap.Line(row) + x * 3;
        for (int i = 0; i < w * 3; ++i) {
            const int c = p[i];
            // Lightening goes a share of the way to 255, darkening a share of the way to 0: with a
            // at 128, 100 becomes 177 or 50. Neither leaves the range 0 to 255, so the cast loses
            // nothing.
            p[i] = static_cast<std::uint8_t>(lighten ? c + ((255 - c) * a) / 256 : c - (c * a) / 256);
        }
    }
    return true;
}

int TabFontAngle(TTabSide side)
{
    switch (side) {
    case TTabSide::Left: return 900;
    case TTabSide::Right: return 2700;
    default: return 0;
    }
}

TTabTextPlace TabTextPlace(TTabSide side, const TRect& r, int cx, int cy, bool selected)
{
    // A text larger than the tab gets offset 0 instead of a negative one, which would start it
    // outside the clip.
    const auto half = [](int a, int b) { return std::max(0, (a - b) / 2); };
    const int w = r.Width(), h = r.Height();
    TTabTextPlace p;
    switch (side) {
    case TTabSide::Top:
    case TTabSide::Bottom:
        p.Clip = {r.Left + 2, r.Top + 1, r.Right - 2, r.Bottom - 1};
        p.X = p.Clip.Left + half(w, cx);
        p.Y = p.Clip.Top + half(h, cy);
        // The selected tab stands out of the strip, toward the pages.
        if (selected == (side == TTabSide::Top)) p.Y -= 2;
        break;
    case TTabSide::Left:
        p.Clip = {r.Left + 1, r.Top + 2, r.Right - 1, r.Bottom - 2};
        // The text is turned here, so its height cy is centred across the tab's width and its
        // length cx along the tab's height, starting from the bottom.
        p.X = p.Clip.Left + half(w, cy) - (selected ? 2 : 0);
        p.Y = p.Clip.Bottom - half(h, cx);
        break;
    case TTabSide::Right:
        p.Clip = {r.Left + 1, r.Top + 2, r.Right - 1, r.Bottom - 2};
        p.X = p.Clip.Right - half(w, cy) + (selected ? 2 : 0);
        p.Y = p.Clip.Top + half(h, cx);
        break;
    }
    return p;
}

}  // namespace kestra::components

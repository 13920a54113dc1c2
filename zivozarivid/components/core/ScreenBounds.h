// How large the components let their sizes be: what a screen can show. The
// form designer's editor offers every integer for a property, and a host may
// compute one wrongly; a size beyond these bounds is taken at the bound (a
// property written through the designer or a form) or refused (a count asked
// for in code), so that no typo asks for more memory or more drawing than a
// screen could ever use.
#pragma once
#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>

namespace kestra::components {

// A part of a component (a title bar, a table row, a column, a chart's strip
// or border): no taller or wider than a large screen.
inline constexpr int kMaxPartExtent = 4096;

// A side of an off-screen image (the table's buffer, a panel's title bar, the
// chart's image): no screen is wider. A component larger than this draws its
// first kMaxImageSide pixels each way and leaves the rest.
inline constexpr int kMaxImageSide = 8192;

// The table's rows: at the tallest row height every row keeps its place in
// the table's pixel scroll range.
inline constexpr int kMaxTableRows = 500000;
static_assert(static_cast<long long>(kMaxTableRows) * kMaxPartExtent <= INT_MAX);

// The table's columns: more than a screen can show side by side, and at the
// widest column width all of them keep their place in the scroll range.
inline constexpr int kMaxTableColumns = 1024;
static_assert(static_cast<long long>(kMaxTableColumns) * kMaxPartExtent <= INT_MAX);

// A table column's identity (ColIndex): the table keeps a map from each
// identity to its column's place, as long as the largest one, so an identity
// is no larger than this (a map of 256 KB).
inline constexpr int kMaxColIndex = 65535;

// The table's cells, columns times rows: each holds a text, so the two
// counts at their bounds together (half a billion cells, some 24 GB) would
// be more than any host has. This many are 800 MB at most: 100,000 rows of
// 167 columns, or the most rows with 33.
inline constexpr int kMaxTableCells = 1 << 24;

// A pen's width: a line this wide is a band across a chart's pane already.
// Every line a chart draws costs its length times its width, so wider pens
// are drawn at this width.
inline constexpr int kMaxPenWidth = 64;

// A chart's panes: at their least height (50 pixels) these are taller than
// any screen, and they still fit on the tallest image. More are refused,
// whether a layout file or the host asks for them.
inline constexpr int kMaxChartPanes = 64;

// A chart's series, over all its panes, and so its data sets, each of which
// runs a thread of its own: more than a screen can tell apart. A pane holds
// no more than its chart, so a layout file's count of a pane's series is
// taken within this bound as well.
inline constexpr int kMaxChartSeries = 64;

// A position this far outside any image stays outside it through the few
// pixels of arithmetic drawing does on it, without leaving the int range.
inline constexpr int kFarOffImage = 1 << 30;
static_assert(kFarOffImage > 4 * kMaxImageSide);

// A size taken within low..kMaxPartExtent.
constexpr int BoundedExtent(int v, int low = 0) { return std::clamp(v, low, kMaxPartExtent); }

// An image side taken within 0..kMaxImageSide.
constexpr int BoundedImageSide(int v) { return std::clamp(v, 0, kMaxImageSide); }

// A pen's width taken within 1..kMaxPenWidth: a pen draws at least one pixel.
constexpr int BoundedPenWidth(int v) { return std::clamp(v, 1, kMaxPenWidth); }

// A font's characters: no taller than a part, and at least a pixel.
constexpr int BoundedFontPixels(long long v) { return static_cast<int>(std::clamp<long long>(v, 1, kMaxPartExtent)); }

// A chart font's size in points, at the 96 pixels an inch the chart draws at.
inline constexpr int kMaxFontPoints = kMaxPartExtent * 72 / 96;
constexpr int BoundedFontPoints(long long v) { return static_cast<int>(std::clamp<long long>(v, 1, kMaxFontPoints)); }

// A font's face name: it is looked up at every text measured or drawn, and
// no font's name is longer than this, so a longer one names no font.
inline constexpr std::size_t kMaxFaceName = 255;
inline std::string BoundedFaceName(const std::string& name) { return name.substr(0, kMaxFaceName); }

// A sum of extents (a table's rows, its columns), added in 64 bits, as the
// int a scroll range takes: never negative, never past INT_MAX.
constexpr int ClampedExtent(long long sum) { return static_cast<int>(std::clamp<long long>(sum, 0, INT_MAX)); }

// A count read from a file taken within 0..most.
constexpr int BoundedCount(int v, int most) { return std::clamp(v, 0, most); }

// A position taken within -kFarOffImage..kFarOffImage.
constexpr int FarOffImage(long long v)
{
    return static_cast<int>(std::clamp<long long>(v, -kFarOffImage, kFarOffImage));
}

}  // namespace kestra::components

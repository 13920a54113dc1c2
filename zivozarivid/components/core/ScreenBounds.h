// How large the components let their sizes be: what a screen can show. The
// form designer's editor offers every integer for a property, and a host may
// compute one wrongly; a size beyond these bounds is taken at the bound (a
// property written through the designer or a form) or refused (a count asked
// for in code), so that no typo asks for more memory or more drawing than a
// screen could ever use.
#pragma once
#include <algorithm>
#include <climits>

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

// A size taken within low..kMaxPartExtent.
constexpr int BoundedExtent(int v, int low = 0) { return std::clamp(v, low, kMaxPartExtent); }

// An image side taken within 0..kMaxImageSide.
constexpr int BoundedImageSide(int v) { return std::clamp(v, 0, kMaxImageSide); }

}  // namespace kestra::components

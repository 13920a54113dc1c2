// The geometry of the terminal's child frames as plain functions: caption
// metrics, caption button rectangles, the client area, the hit test,
// magnetic snapping to sibling frames and the placement of glued partners.
// Rectangles have exclusive right and bottom edges.
#pragma once
#include "terminal/core/WindowLayout.h"
#include <array>
#include <span>

class CDiaMDIChild;

// The record of one glued partner.
struct SSnapItem {
    CDiaMDIChild* partner = nullptr;  // the other frame
    int side = 0;                     // where the partner sits: 0 left of this frame, 1 above, 2 right, 3 below
    int offset = 0;                   // partner's top - this top (sides 0, 2) or partner's left - this left (1, 3)
    bool matchSize = false;           // the partner also takes this frame's height (0, 2) or width (1, 3)
};

namespace kestra {

// Window rectangles are the settings store's rectangles.
using WinRect = ::SRect;

inline bool Contains(const WinRect& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}
inline bool Intersects(const WinRect& a, const WinRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
inline void Offset(WinRect& r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
}

// Hit-test answers (the numbers the frame code has always used).
inline constexpr int HTNOWHERE = 0;
inline constexpr int HTCLIENT = 1;
inline constexpr int HTCAPTION = 2;
inline constexpr int HTSYSMENU = 3;
inline constexpr int HTMINBUTTON = 8;
inline constexpr int HTMAXBUTTON = 9;
inline constexpr int HTLEFT = 10;
inline constexpr int HTRIGHT = 11;
inline constexpr int HTTOP = 12;
inline constexpr int HTTOPLEFT = 13;
inline constexpr int HTTOPRIGHT = 14;
inline constexpr int HTBOTTOM = 15;
inline constexpr int HTBOTTOMLEFT = 16;
inline constexpr int HTBOTTOMRIGHT = 17;
inline constexpr int HTBORDER = 18;
inline constexpr int HTCLOSE = 20;

// Caption buttons by index.
enum CaptionButton { kCloseButton = 0, kMaxButton = 1, kMinButton = 2, kSysButton = 3 };

struct FrameMetrics {
    int borderWidth = 2;
    int captionHeight = 15;  // includes the top border
    int sizingZone = 6;
    int buttonSize = 11;
    int buttonGap = 5;
};

// Sizing zone, button size and gap from border width and caption height.
void RecalcCaptionMetrics(FrameMetrics& m);

// The rectangle of a caption button in the window rectangle `w`.
WinRect CaptionButtonRect(const WinRect& w, const FrameMetrics& m, int button);

// The band the title is drawn in.
WinRect TitleBand(const WinRect& w, const FrameMetrics& m);

enum class FrameState { Normal, Maximized, Minimized };

// The client rectangle of a frame placed at `w`.
WinRect ClientRectFor(const WinRect& w, const FrameMetrics& m, FrameState state);

// What the point (x, y) hits in a frame at `w`. `visible` tells which of
// the four caption buttons are shown.
int FrameHitTest(int x, int y, const WinRect& w, const FrameMetrics& m, const std::array<bool, 4>& visible,
                 FrameState state, bool resizable);

// Magnetic snapping of a dragged frame at `r` to its siblings (the frames
// below it, top of the Z-order first, hidden ones and glued partners left
// out). Returns where the frame belongs; no neighbour within `distance`
// leaves it where it is.
WinRect SnapToNeighbours(const WinRect& r, std::span<const WinRect> siblings, int distance);

// Where a glued partner now at `partner` belongs next to a frame at `frame`.
WinRect PartnerPlacement(const WinRect& frame, const WinRect& partner, const SSnapItem& item);

// The item as the other frame keeps it: the same partner field, side
// mirrored (0 and 2, 1 and 3 swap), offset negated, the same size rule.
SSnapItem MirrorSnapItem(const SSnapItem& item);

}  // namespace kestra

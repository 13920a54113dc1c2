/*
 * Turns frame rectangles into other rectangles and hit codes, keeping no state, so each result
 * depends on the arguments alone. RecalcCaptionMetrics derives sizes from border width and caption
 * height, and the button, title, client and hit-test functions read the same FrameMetrics, which
 * keeps painting and clicking in step. Snapping makes a sideways and a vertical pass over the
 * siblings, each picking the nearest edge. The last two functions place a glued partner and turn
 * its record round for the other frame.
 */
#include "terminal/shell/DiaFrameGeometry.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

namespace kestra {
namespace {

// A neighbour found by one snapping pass: its rectangle, the signed gap,
// and whether it lies after the frame (right of it or below it).
struct Neighbour {
    WinRect rect;
    // The sign depends on the side: for a neighbour after the frame a positive gap is an overlap,
    // for one before it a positive gap is free space. Only the magnitude is compared.
    int gap = 0;
    bool after = false;
};

// The comparison is strict, so on equal distances the earlier sibling stays; in a list ordered
// topmost first, the upper window wins.
void KeepNearest(std::optional<Neighbour>& best, const WinRect& s, int gap, bool after)
{
    if (!best || std::abs(gap) < std::abs(best->gap)) best = Neighbour{s, gap, after};
}

}  // namespace

// A border of 2 and a caption of 15 give a zone of 6, buttons of 15 - 2 - 2 = 11 and a gap of 5.
// The floor of 5 keeps buttons from shrinking to nothing under a very low caption.
void RecalcCaptionMetrics(FrameMetrics& m)
{
    m.sizingZone = std::max(m.borderWidth, 6);
    m.buttonSize = std::max(m.captionHeight - m.borderWidth - 2, 5);
    m.buttonGap = m.buttonSize / 2;
}

// In a frame 200 wide at x = 0 with default metrics, close spans 184 to 195, maximise 168 to 179,
// minimise 152 to 163 and the system button 5 to 16.
WinRect CaptionButtonRect(const WinRect& w, const FrameMetrics& m, int button)
{
    const int b = m.borderWidth, s = m.buttonSize, g = m.buttonGap;
    WinRect r;
    r.top = w.top + b + 1;
    r.bottom = r.top + s;
    if (button == kSysButton) {
        r.left = w.left + b + 3;
        r.right = r.left + s;
    } else {
        r.right = w.right - button * (g + s) - b - 3;
        r.left = r.right - s;
    }
    return r;
}

// In the same 200 wide frame the band runs from 25 to 145, short of the minimise button at 152.
// Below a width of 80 it turns negative, so a caller must check the width before drawing.
WinRect TitleBand(const WinRect& w, const FrameMetrics& m)
{
    const int b = m.borderWidth, s = m.buttonSize, g = m.buttonGap;
    return {w.left + b + 2 * g + s + 2, w.top + b, w.right - 3 * s - 4 * g - b, w.top + m.captionHeight};
}

WinRect ClientRectFor(const WinRect& w, const FrameMetrics& m, FrameState state)
{
    const int b = m.borderWidth;
    switch (state) {
    case FrameState::Maximized: return {w.left, w.top + b, w.right, w.bottom - b};
    case FrameState::Minimized: return {w.left + b, w.bottom, w.right - b, w.bottom};
    case FrameState::Normal: break;
    }
    WinRect c{w.left + b, w.top + m.captionHeight, w.right - b, 0};
    // A frame lower than its caption gets an empty client area, not a negative height: at 10 high
    // with a caption of 15, bottom is 15 instead of 8.
    c.bottom = std::max(w.bottom - b, c.top);
    return c;
}

int FrameHitTest(int x, int y, const WinRect& w, const FrameMetrics& m, const std::array<bool, 4>& visible,
                 FrameState state, bool resizable)
{
    if (!Contains(w, x, y)) return HTNOWHERE;
    const int b = m.borderWidth, z = m.sizingZone;
    const WinRect topLeft{w.left, w.top, w.left + z, w.top + z};
    const WinRect topRight{w.right - z, w.top, w.right, w.top + z};
    const WinRect bottomLeft{w.left, w.bottom - z, w.left + z, w.bottom};
    const WinRect bottomRight{w.right - z, w.bottom - z, w.right, w.bottom};
    auto edge = [&](int code) { return resizable ? code : HTBORDER; };

    // The strips are one pixel wider than the border and come before the buttons and caption, so
    // sizing wins there. A corner reaches further along the strip than across it: with the
    // defaults (1, 4) is top left, while (4, 4) is already caption.
    if (Contains(WinRect{w.left, w.top, w.left + b + 1, w.bottom + 1}, x, y)) {
        if (Contains(topLeft, x, y)) return edge(HTTOPLEFT);
        if (Contains(bottomLeft, x, y)) return edge(HTBOTTOMLEFT);
        return edge(HTLEFT);
    }
    if (Contains(WinRect{w.right - b - 1, w.top, w.right + 1, w.bottom + 1}, x, y)) {
        if (Contains(topRight, x, y)) return edge(HTTOPRIGHT);
        if (Contains(bottomRight, x, y)) return edge(HTBOTTOMRIGHT);
        return edge(HTRIGHT);
    }
    if (Contains(WinRect{w.left, w.bottom - b - 1, w.right + 1, w.bottom + 1}, x, y)) {
        if (Contains(bottomRight, x, y)) return edge(HTBOTTOMRIGHT);
        if (Contains(bottomLeft, x, y)) return edge(HTBOTTOMLEFT);
        return edge(HTBOTTOM);
    }
    if (Contains(WinRect{w.left, w.top, w.right + 1, w.top + b + 1}, x, y)) {
        if (Contains(topRight, x, y)) return edge(HTTOPRIGHT);
        if (Contains(topLeft, x, y)) return edge(HTTOPLEFT);
        return edge(HTTOP);
    }
    if (Contains(WinRect{w.left, w.top, w.right, w.top + m.captionHeight}, x, y)) {
        static constexpr std::array<std::pair<int, int>, 4> kButtons{
            {{kCloseButton, HTCLOSE}, {kMaxButton, HTMAXBUTTON}, {kMinButton, HTMINBUTTON}, {kSysButton, HTSYSMENU}}};
        for (auto [button, code] : kButtons)
            if (visible[button] && Contains(CaptionButtonRect(w, m, button), x, y)) return code;
        return HTCAPTION;
    }
    // The part of a minimised frame below the caption band still answers as caption, so it can be
    // dragged from there.
    return state == FrameState::Minimized ? HTCAPTION : HTCLIENT;
}

// The bands are built from the starting place and stay fixed while `r` moves. An edge exactly `d`
// away still snaps, an overlap of `d` does not, and a sibling counts only if it shares rows (or
// columns, in the second pass) with the frame.
WinRect SnapToNeighbours(const WinRect& start, std::span<const WinRect> siblings, int d)
{
    const WinRect rightBand{start.right - d, start.top, start.right + d, start.bottom};
    const WinRect leftBand{start.left - d, start.top, start.left + d, start.bottom};
    const WinRect topBand{start.left, start.top - d, start.right, start.top + d};
    const WinRect bottomBand{start.left, start.bottom - d, start.right, start.bottom + d};
    WinRect r = start;

    std::optional<Neighbour> side;
    for (const WinRect& s : siblings) {
        if (Intersects(WinRect{s.left - 1, s.top, s.left, s.bottom}, rightBand))
            KeepNearest(side, s, start.right - s.left, true);
        else if (Intersects(WinRect{s.right, s.top, s.right + 1, s.bottom}, leftBand))
            KeepNearest(side, s, start.left - s.right, false);
    }
    if (side) {
        const WinRect& s = side->rect;
        Offset(r, side->after ? s.left - r.right : s.right - r.left, 0);
        // Once flush, the frame also lines up with the neighbour's top or bottom, whichever is
        // nearer and within `d`; a tie goes to the top.
        const int topDiff = std::abs(r.top - s.top), bottomDiff = std::abs(r.bottom - s.bottom);
        if (bottomDiff < topDiff && bottomDiff <= d)
            Offset(r, 0, s.bottom - r.bottom);
        else if (topDiff <= d)
            Offset(r, 0, s.top - r.top);
    }

    std::optional<Neighbour> vertical;
    for (const WinRect& s : siblings) {
        if (Intersects(WinRect{s.left, s.top - 1, s.right, s.top}, bottomBand))
            KeepNearest(vertical, s, start.bottom - s.top, true);
        else if (Intersects(WinRect{s.left, s.bottom, s.right, s.bottom + 1}, topBand))
            KeepNearest(vertical, s, start.top - s.bottom, false);
    }
    if (vertical) {
        const WinRect& s = vertical->rect;
        Offset(r, 0, vertical->after ? s.top - r.bottom : s.bottom - r.top);
        // After a sideways snap this alignment is left out, since moving horizontally again would
        // break the contact just made.
        if (!side) {
            const int leftDiff = std::abs(r.left - s.left), rightDiff = std::abs(r.right - s.right);
            if (rightDiff < leftDiff && rightDiff <= d)
                Offset(r, s.right - r.right, 0);
            else if (leftDiff <= d)
                Offset(r, s.left - r.left, 0);
        }
    }
    return r;
}

// The result depends on the partner's size but not on its position, so asking again after the move
// gives the same rectangle. For a frame at 100 to 300 across and 50 down, an 80 by 60 partner on
// side 0 with offset 10 lands at 20 to 100 across and 60 to 120 down.
WinRect PartnerPlacement(const WinRect& f, const WinRect& partner, const SSnapItem& item)
{
    int width = partner.Width(), height = partner.Height();
    if (item.matchSize) {
        if (item.side == 0 || item.side == 2)
            height = f.Height();
        else
            width = f.Width();
    }
    WinRect p;
    switch (item.side) {
    case 0:
        p.right = f.left;
        p.left = p.right - width;
        p.top = f.top + item.offset;
        p.bottom = p.top + height;
        break;
    case 2:
        p.left = f.right;
        p.right = p.left + width;
        p.top = f.top + item.offset;
        p.bottom = p.top + height;
        break;
    case 1:
        p.bottom = f.top;
        p.top = p.bottom - height;
        p.left = f.left + item.offset;
        p.right = p.left + width;
        break;
    default:
        p.top = f.bottom;
        p.bottom = p.top + height;
        p.left = f.left + item.offset;
        p.right = p.left + width;
        break;
    }
    return p;
}

// The partner field is copied as it is, so the caller must first set it to the frame the mirrored
// record should name. Side 2 with offset 10 becomes side 0 with offset -10.
SSnapItem MirrorSnapItem(const SSnapItem& item)
{
    static constexpr int kMirror[4] = {2, 3, 0, 1};
    return {item.partner, kMirror[item.side & 3], -item.offset, item.matchSize};
}

}  // namespace kestra

// Caption metrics, hit test, client area, snapping and partner placement of
// the terminal's child frames.
#include "terminal/shell/DiaFrameGeometry.h"
#include <gtest/gtest.h>
#include <vector>

using namespace kestra;

namespace {

// Metrics at their default border of 2 and caption of 15, with the sizes that depend on them
// worked out: button 11, gap 5. The coordinates expected in the tests below rest on these numbers.
FrameMetrics Defaults()
{
    FrameMetrics m;
    RecalcCaptionMetrics(m);
    return m;
}

}  // namespace

TEST(DiaFrameGeometry, CaptionMetrics)
{
    struct Case {
        int border, caption, zone, button, gap;
    };
    // The rows fit a button of caption - border - 2, as in 20 - 3 - 2 = 15, and a gap of half the
    // button rounded down, 15 / 2 = 7. In the third row 4 - 0 - 2 = 2 is raised to 5.
    const Case cases[] = {
        {2, 15, 6, 11, 5},  // the defaults
        {3, 20, 6, 15, 7},
        {0, 4, 6, 5, 2},  // the button never shrinks below 5
        {3, 26, 6, 21, 10},
    };
    for (const Case& c : cases) {
        FrameMetrics m;
        m.borderWidth = c.border;
        m.captionHeight = c.caption;
        RecalcCaptionMetrics(m);
        EXPECT_EQ(m.sizingZone, c.zone) << c.border << "/" << c.caption;
        EXPECT_EQ(m.buttonSize, c.button) << c.border << "/" << c.caption;
        EXPECT_EQ(m.buttonGap, c.gap) << c.border << "/" << c.caption;
    }
}

TEST(DiaFrameGeometry, CaptionButtonRects)
{
    const WinRect w{100, 50, 400, 250};
    const FrameMetrics m = Defaults();
    // The buttons are laid out from the right edge inwards, a gap before each: close ends at 400 -
    // 5 = 395 and starts at 395 - 11 = 384, maximise ends at 384 - 5 = 379. The system button is
    // placed from the left, at 100 + 5 = 105.
    EXPECT_EQ(CaptionButtonRect(w, m, kCloseButton), (WinRect{384, 53, 395, 64}));
    EXPECT_EQ(CaptionButtonRect(w, m, kMaxButton), (WinRect{368, 53, 379, 64}));
    EXPECT_EQ(CaptionButtonRect(w, m, kMinButton), (WinRect{352, 53, 363, 64}));
    EXPECT_EQ(CaptionButtonRect(w, m, kSysButton), (WinRect{105, 53, 116, 64}));
    EXPECT_EQ(TitleBand(w, m), (WinRect{125, 52, 345, 65}));
}

TEST(DiaFrameGeometry, HitTestTable)
{
    const WinRect w{100, 50, 400, 250};
    const FrameMetrics m = Defaults();
    // The flags say which buttons are shown, the close button first and the system button last.
    const std::array<bool, 4> all{true, true, true, true};
    struct Case {
        // The result expected for a frame that can be resized and for one that cannot. They differ
        // only on the edges, where a fixed frame answers HTBORDER.
        int x, y, normal, fixedSize;
    };
    // Right and bottom edges lie outside the rectangle: x = 399 is a hit, x = 400 is not. A corner
    // reaches 6 pixels along the edge, so at y = 52 x = 105 is still the corner and x = 110 is
    // not. The caption ends at 50 + 15 = 65, which is already client area.
    const Case cases[] = {
        {99, 100, HTNOWHERE, HTNOWHERE},     {400, 100, HTNOWHERE, HTNOWHERE},
        {250, 250, HTNOWHERE, HTNOWHERE},    {100, 50, HTTOPLEFT, HTBORDER},
        {100, 100, HTLEFT, HTBORDER},        {102, 100, HTLEFT, HTBORDER},
        {100, 248, HTBOTTOMLEFT, HTBORDER},  {399, 52, HTTOPRIGHT, HTBORDER},
        {399, 100, HTRIGHT, HTBORDER},       {399, 249, HTBOTTOMRIGHT, HTBORDER},
        {394, 249, HTBOTTOMRIGHT, HTBORDER},  // bottom strip, inside the corner square
        {250, 249, HTBOTTOM, HTBORDER},      {250, 50, HTTOP, HTBORDER},
        {105, 52, HTTOPLEFT, HTBORDER},  // top strip, inside the corner square
        {110, 52, HTTOP, HTBORDER},      // the top strip comes before the buttons
        {390, 58, HTCLOSE, HTCLOSE},         {370, 58, HTMAXBUTTON, HTMAXBUTTON},
        {355, 58, HTMINBUTTON, HTMINBUTTON}, {110, 58, HTSYSMENU, HTSYSMENU},
        {250, 58, HTCAPTION, HTCAPTION},     {250, 64, HTCAPTION, HTCAPTION},
        {250, 65, HTCLIENT, HTCLIENT},       {380, 58, HTCAPTION, HTCAPTION},  // between two buttons
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FrameHitTest(c.x, c.y, w, m, all, FrameState::Normal, true), c.normal) << c.x << "," << c.y;
        EXPECT_EQ(FrameHitTest(c.x, c.y, w, m, all, FrameState::Normal, false), c.fixedSize) << c.x << "," << c.y;
    }
}

TEST(DiaFrameGeometry, HitTestMinimisedAndHiddenButtons)
{
    const WinRect w{100, 50, 400, 250};
    const FrameMetrics m = Defaults();
    // A minimised frame has no client area to hit, so a point that would be in it counts as
    // caption. A hidden button likewise leaves caption in its place.
    EXPECT_EQ(FrameHitTest(250, 100, w, m, {true, true, true, true}, FrameState::Minimized, true), HTCAPTION);
    EXPECT_EQ(FrameHitTest(390, 58, w, m, {false, true, true, true}, FrameState::Normal, true), HTCAPTION);
    EXPECT_EQ(FrameHitTest(110, 58, w, m, {true, true, true, false}, FrameState::Normal, true), HTCAPTION);
}

TEST(DiaFrameGeometry, ClientRect)
{
    const FrameMetrics m = Defaults();
    const WinRect w{0, 0, 300, 200};
    EXPECT_EQ(ClientRectFor(w, m, FrameState::Normal), (WinRect{2, 15, 298, 198}));
    // Maximised, the client area takes the full width and keeps only the border's 2 pixels at top
    // and bottom, with no room for a caption. Minimised, its top and bottom coincide, so its
    // height is 0.
    EXPECT_EQ(ClientRectFor(w, m, FrameState::Maximized), (WinRect{0, 2, 300, 198}));
    EXPECT_EQ(ClientRectFor(w, m, FrameState::Minimized), (WinRect{2, 200, 298, 200}));
    // A frame lower than its caption has an empty client area under it.
    EXPECT_EQ(ClientRectFor({0, 0, 300, 10}, m, FrameState::Normal), (WinRect{2, 15, 298, 15}));
}

TEST(DiaFrameSnap, EdgeToEdgeTopsAligned)
{
    // Right edge 5 pixels short of the neighbour, tops 7 apart, bottoms 20 apart.
    const std::vector<WinRect> siblings{{200, 100, 300, 287}};
    // The frame moves without changing size: 5 to the right closes the gap, and 7 up aligns the
    // tops, as the bottoms are 20 apart and beyond the limit of 10.
    EXPECT_EQ(SnapToNeighbours({0, 107, 195, 307}, siblings, 10), (WinRect{5, 100, 200, 300}));
}

TEST(DiaFrameSnap, BottomsAlignWhenNearer)
{
    const std::vector<WinRect> siblings{{200, 60, 300, 108}};
    // The tops are 57 apart and the bottoms 5, so the frame moves down by 5, from 3..103 to
    // 8..108.
    EXPECT_EQ(SnapToNeighbours({0, 3, 195, 103}, siblings, 10), (WinRect{5, 8, 200, 108}));
}

// Both neighbours are 5 pixels from the right edge, so the order of the list decides. It runs from
// the top of the Z order down.
TEST(DiaFrameSnap, TieGoesToTopOfZOrder)
{
    const WinRect r{0, 3, 195, 103};
    const WinRect upper{200, 0, 300, 40};    // tops 3 apart: tops align
    const WinRect lower{200, 60, 300, 108};  // bottoms 5 apart: bottoms align
    const std::vector<WinRect> upperFirst{upper, lower};
    const std::vector<WinRect> lowerFirst{lower, upper};
    EXPECT_EQ(SnapToNeighbours(r, upperFirst, 10), (WinRect{5, 0, 200, 100}));
    EXPECT_EQ(SnapToNeighbours(r, lowerFirst, 10), (WinRect{5, 8, 200, 108}));
}

TEST(DiaFrameSnap, NearestNeighbourWins)
{
    // The first neighbour is exactly 10 away and still attracts the frame, so the limit itself
    // counts as near.
    const std::vector<WinRect> siblings{{205, 0, 300, 100}, {197, 300, 300, 400}, {500, 500, 501, 501}};
    // The second is nearer (gap 2) but outside the band of the frame's height.
    EXPECT_EQ(SnapToNeighbours({0, 0, 195, 100}, siblings, 10), (WinRect{10, 0, 205, 100}));
}

TEST(DiaFrameSnap, BelowANeighbourAlignsLeftEdges)
{
    const std::vector<WinRect> siblings{{0, 100, 200, 200}};
    // The bottom edge moves 5 down to the neighbour's top at 100, and the left edges, 3 apart, are
    // aligned.
    EXPECT_EQ(SnapToNeighbours({3, 0, 103, 95}, siblings, 10), (WinRect{0, 5, 100, 100}));
    // Beside one neighbour and above another: the first pass puts it edge to
    // edge with tops aligned, the second moves it down onto the other and
    // leaves its left edge alone.
    const std::vector<WinRect> two{{200, 0, 300, 100}, {0, 104, 100, 200}};
    // The first pass gives {6, 0, 200, 96}: 3 to the right, 2 up. The second adds 8 to reach the
    // top at 104. The left edges are then 6 apart, within the limit, but aligning them would undo
    // the first pass.
    EXPECT_EQ(SnapToNeighbours({3, 2, 197, 98}, two, 10), (WinRect{6, 8, 200, 104}));
}

TEST(DiaFrameSnap, NothingNearStays)
{
    // The gaps are 105 pixels to the right and 200 below, far over the limit, so the frame comes
    // back unchanged, as it does with no neighbours.
    const std::vector<WinRect> siblings{{300, 0, 400, 100}, {0, 300, 100, 400}};
    const WinRect r{0, 0, 195, 100};
    EXPECT_EQ(SnapToNeighbours(r, siblings, 10), r);
    EXPECT_EQ(SnapToNeighbours(r, {}, 10), r);
}

TEST(DiaFrameGlue, PartnerPlacement)
{
    const WinRect f{100, 100, 300, 200};
    const WinRect p{0, 0, 80, 40};
    struct Case {
        int side, offset;
        bool match;
        WinRect want;
    };
    // Sides 0 to 3 put the partner to the left, above, to the right and below. The offset shifts
    // it along the shared edge: side 0 with 5 gives a top of 105. With match it takes the frame's
    // length on that edge and keeps its own depth, so above the frame it becomes 200 wide and
    // stays 40 high.
    const Case cases[] = {
        {0, 5, false, {20, 105, 100, 145}},   {0, 0, true, {20, 100, 100, 200}}, {2, -5, false, {300, 95, 380, 135}},
        {1, 5, false, {105, 60, 185, 100}},   {1, 0, true, {100, 60, 300, 100}}, {3, 0, true, {100, 200, 300, 240}},
        {3, 10, false, {110, 200, 190, 240}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PartnerPlacement(f, p, {nullptr, c.side, c.offset, c.match}), c.want) << c.side << "/" << c.offset;
}

// The same bond seen from the other window: the side becomes the opposite one, and the offset
// changes sign, since a partner 7 further along has this frame 7 further back. Matching sizes
// holds both ways.
TEST(DiaFrameGlue, MirroredItem)
{
    for (auto [side, mirrored] : {std::pair{0, 2}, {1, 3}, {2, 0}, {3, 1}}) {
        SSnapItem m = MirrorSnapItem({nullptr, side, 7, true});
        EXPECT_EQ(m.side, mirrored);
        EXPECT_EQ(m.offset, -7);
        EXPECT_TRUE(m.matchSize);
    }
}

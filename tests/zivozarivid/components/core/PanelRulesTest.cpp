// The panels' arithmetic: title buttons, border zones, size limits, the pull
// of a neighbour on a dragged panel, the title shading, the rounded outline
// and the place of a tab caption.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "zivozarivid/components/core/PanelRules.h"
#include "zivozarivid/components/core/TextFit.h"

namespace kestra::components {
namespace {

TEST(PanelRulesTest, TitleButtonsOfADefaultPanel)
{
    const TTitleLayout l = CalculateTitleLayout(12, 80, false, true);
    EXPECT_EQ(l.Menu.Left, 10);
    EXPECT_EQ(l.Minimize.Left, 30);
    EXPECT_EQ(l.Maximize.Left, 46);
    EXPECT_EQ(l.Close.Left, 62);
    for (const TRect* r : {&l.Menu, &l.Minimize, &l.Maximize, &l.Close}) {
        EXPECT_EQ(r->Top, 1);
        EXPECT_EQ(r->Width(), 11);
        EXPECT_EQ(r->Height(), 11);
    }
    // 26 .. 25: no room for text.
    EXPECT_TRUE(l.Text.Empty());

    struct Case {
        int x, y;
        TCursoredButton button;
    };
    for (const Case& c : {Case{10, 1, cbMenu}, Case{20, 11, cbMenu}, Case{21, 11, cbNone}, Case{30, 5, cbMinimize},
                          Case{56, 5, cbMaximize}, Case{62, 1, cbClose}, Case{72, 11, cbClose}, Case{73, 5, cbNone},
                          Case{62, 0, cbNone}, Case{62, 12, cbNone}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        EXPECT_EQ(ButtonAt(l, c.x, c.y), c.button);
    }
}

TEST(PanelRulesTest, TitleButtonsWithoutMaximiseAndMinimised)
{
    const TTitleLayout l = CalculateTitleLayout(12, 200, false, false);
    EXPECT_EQ(l.Minimize.Left, 200 - 34);
    EXPECT_EQ(l.Maximize.Left, -150);
    EXPECT_EQ(ButtonAt(l, 150, 5), cbNone);
    // A taller title centres the squares: (20 - 11 - 1) / 2 + 1.
    EXPECT_EQ(CalculateTitleLayout(20, 200, false, true).Menu.Top, 5);
    EXPECT_EQ(CalculateTitleLayout(21, 200, false, true).Menu.Top, 6);
    // Minimised: laid out on 120 pixels whatever the width.
    const TTitleLayout m = CalculateTitleLayout(12, 400, true, true);
    EXPECT_EQ(m.Close.Left, 102);
    EXPECT_EQ(m.Text.Right, 65);
}

TEST(PanelRulesTest, BorderZones)
{
    struct Case {
        int x, y;
        TCanResize can;
        int zone;
        TZoneCursor cursor;
    };
    // An 80 x 50 panel with a 12-pixel title.
    const Case cases[] = {
        {3, 5, crAllEdges, 0, TZoneCursor::Default},    // the title's border is 3 wide
        {2, 5, crAllEdges, 1, TZoneCursor::SizeWE},     //
        {3, 20, crAllEdges, 1, TZoneCursor::SizeWE},    // the body's is 10 wide
        {9, 20, crAllEdges, 1, TZoneCursor::SizeWE},    //
        {10, 20, crAllEdges, 0, TZoneCursor::Default},  //
        {70, 20, crAllEdges, 2, TZoneCursor::SizeWE},   //
        {40, 2, crAllEdges, 3, TZoneCursor::SizeNS},    //
        {0, 0, crAllEdges, 4, TZoneCursor::SizeNWSE},   //
        {79, 0, crAllEdges, 5, TZoneCursor::SizeNESW},  //
        {40, 40, crAllEdges, 6, TZoneCursor::SizeNS},   //
        {0, 49, crAllEdges, 7, TZoneCursor::SizeNESW},  //
        {79, 49, crAllEdges, 8, TZoneCursor::SizeNWSE}, {3, 20, crRight | crTop | crBottom, 0, TZoneCursor::Default},
        {0, 49, crLeft, 1, TZoneCursor::SizeWE},        {79, 49, crBottom, 6, TZoneCursor::SizeNS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        const int zone = ResizeZone(c.x, c.y, 80, 50, 12, c.can, false, false);
        EXPECT_EQ(zone, c.zone);
        EXPECT_EQ(ZoneCursor(zone), c.cursor);
    }
    EXPECT_EQ(ResizeZone(0, 0, 80, 50, 12, crAllEdges, true, false), 0);
    EXPECT_EQ(ResizeZone(0, 0, 80, 50, 12, crAllEdges, false, true), 0);
}

TEST(PanelRulesTest, SizeLimits)
{
    EXPECT_EQ(NormalizeMinLimit(50, 80, 0), 80);
    EXPECT_EQ(NormalizeMinLimit(0, 80, 200), 0);
    EXPECT_EQ(NormalizeMinLimit(300, 80, 200), 200);
    EXPECT_EQ(NormalizeMaxLimit(60, 80, 100), 100);
    EXPECT_EQ(NormalizeMaxLimit(0, 80, 100), 0);
    EXPECT_EQ(NormalizeMaxLimit(30, 50, 0), 50);
    EXPECT_EQ(NormalizeMaxLimit(400, 80, 100), 400);
}

TEST(PanelRulesTest, NeighboursPull)
{
    const TRect t{0, 0, 100, 80};
    struct Case {
        const char* what;
        TRect other;
        TSnap snap;
    };
    const Case cases[] = {
        {"10 pixels to the right", {110, 0, 210, 80}, {1, 10}},
        {"overlapping 4 from the left", {-96, 10, 4, 60}, {2, 4}},
        {"10 pixels below", {0, 90, 100, 170}, {3, 10}},
        {"12 pixels above", {20, -92, 120, -12}, {4, -12}},
        {"30 pixels to the right: too far", {130, 0, 230, 80}, {}},
        {"touching a corner diagonally", {105, 85, 205, 165}, {}},
        {"above and to the left at a corner", {-104, -84, -4, -4}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(SnapTo(t, c.other), c.snap);
    }
    EXPECT_FALSE(IsSnapCandidate(t, {105, 85, 205, 165}));
    EXPECT_TRUE(IsSnapCandidate(t, {110, 0, 210, 80}));

    const TSnapStep step = SnapStep({{1, 10}, {2, -5}, {4, 7}, {0, 1}});
    EXPECT_EQ(step.Dx, -5);
    EXPECT_EQ(step.Dy, 7);
    const TSnapStep none = SnapStep({});
    EXPECT_EQ(none.Dx, 0);
    EXPECT_EQ(none.Dy, 0);
}

TEST(PanelRulesTest, RoundedOutline)
{
    const std::vector<TRect> r = PanelRegion(80, 50);
    ASSERT_EQ(r.size(), 6u);
    const TRect expected[] = {{0, 4, 80, 49}, {4, 0, 76, 1}, {2, 1, 78, 2},
                              {1, 2, 79, 3},  {1, 3, 79, 4}, {1, 49, 79, 50}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(r[i].Left, expected[i].Left) << i;
        EXPECT_EQ(r[i].Top, expected[i].Top) << i;
        EXPECT_EQ(r[i].Right, expected[i].Right) << i;
        EXPECT_EQ(r[i].Bottom, expected[i].Bottom) << i;
    }
}

TEST(PanelRulesTest, TitleFitting)
{
    const auto measure = [](const std::string& s) { return static_cast<int>(s.size()) * 6; };
    struct Case {
        const char* text;
        int width;
        const char* shown;
    };
    for (const Case& c : {Case{"ABCDEFGHIJ", 60, "ABCDEFGHIJ"}, Case{"ABCDEFGHIJ", 48, "ABCDE..."},
                          Case{"ABCDEFGHIJ", 20, "..."}, Case{"ABCDEFGHIJ", 10, "."}, Case{"ABCDEFGHIJ", 0, ""}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(FitTitle(c.text, c.width, measure), c.shown);
    }
}

// The rule as a panel states it: the last character goes and "..." comes;
// then the character in front of the dots goes, one at a time, until the
// text fits or only the dots are left; then the dots, one at a time.
std::string FitOneAtATime(const std::string& text, int width, const std::function<int(const std::string&)>& measure)
{
    if (measure(text) <= width) return text;
    std::string s = text.substr(0, text.empty() ? 0 : text.size() - 1) + "...";
    while (s.size() > 3 && measure(s) > width)
        s.erase(s.size() - 4, 1);
    while (!s.empty() && measure(s) > width)
        s.pop_back();
    return s;
}

TEST(PanelRulesTest, TitleFittingShowsWhatDroppingOneCharacterAtATimeShows)
{
    // Letters of unequal widths, as a proportional font has them: narrow
    // dots and i's, wide W's.
    const auto measure = [](const std::string& s) {
        int w = 0;
        for (char c : s)
            w += c == '.' ? 3 : c == 'i' ? 2 : c == 'W' ? 11 : 7;
        return w;
    };
    for (const std::string text : {"", "W", "Wi", "Trades [SBER]", "iiiiWWWWiiii.iW", "Portfolio WWW iii"}) {
        for (int width = -1; width <= measure(text) + 2; ++width) {
            SCOPED_TRACE(text + " in " + std::to_string(width));
            EXPECT_EQ(FitTitle(text, width, measure), FitOneAtATime(text, width, measure));
        }
    }
}

TEST(PanelRulesTest, ALongTitleIsFittedByMeasuringAFewTextsNoWiderThanItsRoom)
{
    // A title of 100,000 letters, 6 pixels each, in rooms of a panel's
    // widths: the same start with dots as a short one, found by measuring a
    // few texts of about the room's letters, never the whole title.
    const std::string text = "ABCDEFGHIJ" + std::string(100000 - 10, 'Z');
    struct Case {
        int width;
        std::string shown;
    };
    for (const Case& c : {Case{48, "ABCDE..."}, Case{20, "..."}, Case{10, "."}, Case{0, ""},
                          Case{600, "ABCDEFGHIJ" + std::string(87, 'Z') + "..."}}) {
        SCOPED_TRACE(c.width);
        int calls = 0;
        std::size_t longest = 0;
        const auto measure = [&](const std::string& s) {
            ++calls;
            longest = std::max(longest, s.size());
            return static_cast<int>(s.size()) * 6;
        };
        EXPECT_EQ(FitTitle(text, c.width, measure), c.shown);
        EXPECT_LE(calls, 24);
        EXPECT_LE(longest, static_cast<std::size_t>(c.width) + 4);
    }
}

// Characters that take no room (soft hyphens, line feeds, carriage returns,
// other control characters) cost no more than letters: a title shows no more
// characters than its room has pixels, and one, whatever they measure. A
// title that long is fitted as a wide one is, with dots after the longest
// start of at most the room's characters that fits with them; a shorter one
// made of such characters is shown whole.
TEST(PanelRulesTest, ATitleOfCharactersThatTakeNoRoomCostsWhatItsRoomShows)
{
    for (const char none : {'\xAD', '\n', '\r', '\x01'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(none)));
        int calls = 0;
        std::size_t longest = 0;
        const auto measure = [&](const std::string& s) {
            ++calls;
            longest = std::max(longest, s.size());
            int w = 0;
            for (char c : s)
                w += c == none ? 0 : 6;
            return w;
        };
        struct Case {
            std::string text;
            int width;
            std::string shown;
        };
        const std::string blank(1000000, none);
        const Case cases[] = {
            {blank, 30, std::string(30, none) + "..."},
            {blank + "ABCDEFGHIJ", 30, std::string(30, none) + "..."},
            {"AB" + blank, 30, "AB" + std::string(28, none) + "..."},
            {std::string(31, none), 30, std::string(31, none)},
            {std::string(29, none) + "AB", 30, std::string(29, none) + "AB"},
            {std::string(32, none), 30, std::string(30, none) + "..."},
            {blank, 0, ""},
        };
        for (const Case& c : cases) {
            calls = 0;
            longest = 0;
            EXPECT_EQ(FitTitle(c.text, c.width, measure), c.shown) << c.text.size() << " in " << c.width;
            EXPECT_LE(calls, 24);
            EXPECT_LE(longest, static_cast<std::size_t>(c.width) + 4);
        }
    }
}

TEST(PanelRulesTest, AStartIsMeasuredOnceAndNoLongerThanItsRoomShows)
{
    // Letters of 6 pixels, and characters of none.
    int calls = 0;
    std::size_t longest = 0;
    const auto measure = [&](const std::string& s) {
        ++calls;
        longest = std::max(longest, s.size());
        int w = 0;
        for (char c : s)
            w += c == '\xAD' ? 0 : 6;
        return w;
    };
    const struct {
        std::string text;
        int room;
        bool fits;
        std::size_t reach;
    } cases[] = {
        {"ABCDEFGHIJ", 60, true, 10},
        {"ABCDEFGHIJ", 59, false, 10},
        {std::string(100000, 'Z'), 600, false, 601},
        {std::string(601, '\xAD'), 600, true, 601},
        {std::string(602, '\xAD'), 600, false, 601},
        {"", 0, true, 0},
        {"A", -5, false, 1},
        {std::string(3, '\xAD'), -5, false, 1},
    };
    for (const auto& c : cases) {
        calls = 0;
        longest = 0;
        const TTextReach r = MeasureReach(c.text, c.room, measure);
        EXPECT_EQ(r.Fits, c.fits) << c.text.size() << " in " << c.room;
        EXPECT_EQ(r.Reach, c.reach) << c.text.size() << " in " << c.room;
        EXPECT_EQ(calls, 1);
        EXPECT_LE(longest, MostShownCharacters(c.room));
    }
}

TEST(PanelRulesTest, TitleShading)
{
    // The inactive pair on a 12-pixel title: colour 1 at the top, colour 2
    // at one third, back toward colour 1 at the bottom; colour 2 outlines.
    TKestraBitmap b(80, 12);
    const TRgb c1 = RGBColor(48, 126, 134), c2 = RGBColor(16, 78, 86);
    BlendTitle(b, c1, c2, 12, 80);
    EXPECT_EQ(b.Pixel(40, 0), c2);
    EXPECT_EQ(b.Pixel(40, 1), RGBColor(41, 115, 123));  // 48 + trunc(-32 / 4 + 0.5)
    EXPECT_EQ(b.Pixel(40, 2), RGBColor(33, 103, 111));
    EXPECT_EQ(b.Pixel(40, 4), c2);
    EXPECT_EQ(b.Pixel(40, 8), RGBColor(31, 101, 109));  // 16 - trunc(-32 * 4 / 8 + 0.5)
    // Rounded corners: row 1 pixels 2..4, row 4 pixels 0 and 1, then the sides.
    EXPECT_EQ(b.Pixel(2, 1), c2);
    EXPECT_EQ(b.Pixel(77, 1), c2);
    EXPECT_NE(b.Pixel(5, 1), c2);
    EXPECT_EQ(b.Pixel(1, 4), c2);
    EXPECT_EQ(b.Pixel(0, 9), c2);
    EXPECT_EQ(b.Pixel(79, 9), c2);
    EXPECT_NE(b.Pixel(1, 9), c2);

    TKestraBitmap s(20, 20);
    s.Fill(RGBColor(100, 100, 100));
    ASSERT_TRUE(ShadeSquare(s, {2, 2, 5, 5}, 70, true));
    EXPECT_EQ(s.Pixel(2, 2), RGBColor(142, 142, 142));
    EXPECT_EQ(s.Pixel(5, 5), RGBColor(100, 100, 100));
    ASSERT_TRUE(ShadeSquare(s, {10, 10, 13, 13}, 70 + 256, false));
    EXPECT_EQ(s.Pixel(10, 10), RGBColor(73, 73, 73));
    // Clipped one pixel short of the bitmap's edge.
    ASSERT_TRUE(ShadeSquare(s, {15, 0, 30, 3}, 70, true));
    EXPECT_EQ(s.Pixel(18, 0), RGBColor(142, 142, 142));
    EXPECT_EQ(s.Pixel(19, 0), RGBColor(100, 100, 100));
    EXPECT_FALSE(ShadeSquare(s, {19, 0, 30, 3}, 70, true));
}

TEST(PanelRulesTest, TabCaptionPlaces)
{
    struct Case {
        TTabSide side;
        TRect tab;
        bool selected;
        TTabTextPlace place;
    };
    const Case cases[] = {
        {TTabSide::Top, {0, 0, 60, 20}, false, {{2, 1, 58, 19}, 17, 6}},
        {TTabSide::Top, {0, 0, 60, 20}, true, {{2, 1, 58, 19}, 17, 4}},
        {TTabSide::Bottom, {0, 0, 60, 20}, false, {{2, 1, 58, 19}, 17, 4}},
        {TTabSide::Bottom, {0, 0, 60, 20}, true, {{2, 1, 58, 19}, 17, 6}},
        {TTabSide::Left, {0, 0, 20, 60}, false, {{1, 2, 19, 58}, 6, 43}},
        {TTabSide::Left, {0, 0, 20, 60}, true, {{1, 2, 19, 58}, 4, 43}},
        {TTabSide::Right, {0, 0, 20, 60}, false, {{1, 2, 19, 58}, 14, 17}},
        {TTabSide::Right, {0, 0, 20, 60}, true, {{1, 2, 19, 58}, 16, 17}},
        // A caption longer than its tab starts at the inset edge.
        {TTabSide::Top, {0, 0, 20, 20}, false, {{2, 1, 18, 19}, 2, 6}},
    };
    for (const Case& c : cases) {
        const TTabTextPlace p = TabTextPlace(c.side, c.tab, 30, 10, c.selected);
        EXPECT_EQ(p.X, c.place.X);
        EXPECT_EQ(p.Y, c.place.Y);
        EXPECT_EQ(p.Clip.Left, c.place.Clip.Left);
        EXPECT_EQ(p.Clip.Top, c.place.Clip.Top);
        EXPECT_EQ(p.Clip.Right, c.place.Clip.Right);
        EXPECT_EQ(p.Clip.Bottom, c.place.Clip.Bottom);
    }
    EXPECT_EQ(TabFontAngle(TTabSide::Left), 900);
    EXPECT_EQ(TabFontAngle(TTabSide::Right), 2700);
    EXPECT_EQ(TabFontAngle(TTabSide::Bottom), 0);
}

}  // namespace
}  // namespace kestra::components

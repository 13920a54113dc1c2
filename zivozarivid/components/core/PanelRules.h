// The arithmetic of the titled movable panels, apart from any window: where
// the title buttons sit, which border zone a point is in, when a dragged
// panel snaps to a neighbour, how the title bar is shaded, the outline of the
// rounded window and where a tab caption is written. The panel widgets call
// these; tests pin them as tables.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zivozarivid/components/core/KestraBitmap.h"

namespace kestra::components {

// A title-bar button.
enum TCursoredButton : int { cbNone = 0, cbMenu = 1, cbClose = 2, cbMinimize = 3, cbMaximize = 4 };

// Which edges of a panel may be dragged (a set of these bits).
enum EnumCanResize : unsigned { crLeft = 1, crRight = 2, crTop = 4, crBottom = 8 };
using TCanResize = unsigned;
inline constexpr TCanResize crAllEdges = crLeft | crRight | crTop | crBottom;

// The size of the title glyphs.
inline constexpr int kTitleGlyphSize = 11;
// The width of a minimised panel.
inline constexpr int kMinimizedWidth = 120;
// The smallest size a panel can have.
inline constexpr int kPanelMinWidth = 80;
inline constexpr int kPanelMinHeight = 50;

// The title bar: four button squares and the text area, in panel coordinates
// (right and bottom exclusive).
struct TTitleLayout {
    TRect Menu;
    TRect Minimize;
    TRect Maximize;
    TRect Close;
    TRect Text;
};
TTitleLayout CalculateTitleLayout(int titleHeight, int width, bool minimized, bool canMaximize);
// The button under a panel point, tested menu, close, minimise, maximise.
TCursoredButton ButtonAt(const TTitleLayout& layout, int x, int y);
const TRect& ButtonRect(const TTitleLayout& layout, TCursoredButton button);

// The border zone of a panel point: 0 none, 1 left, 2 right, 3 top, 4 top
// left, 5 top right, 6 bottom, 7 bottom left, 8 bottom right.
int ResizeZone(int x, int y, int width, int height, int titleHeight, TCanResize canResize, bool minimized,
               bool maximized);
enum class TZoneCursor { Default, SizeWE, SizeNS, SizeNWSE, SizeNESW };
TZoneCursor ZoneCursor(int zone);
inline bool ZoneHasLeft(int zone) { return zone % 3 == 1; }
inline bool ZoneHasRight(int zone) { return zone != 0 && zone % 3 == 2; }
inline bool ZoneHasTop(int zone) { return zone >= 3 && zone <= 5; }
inline bool ZoneHasBottom(int zone) { return zone >= 6; }

// A size limit as the setters store it: 0 clears it, anything else is at
// least `floor`; a minimum is kept at or below a set maximum and a maximum
// at or above a set minimum (`other`, 0 when not set).
int NormalizeMinLimit(int value, int floor, int max);
int NormalizeMaxLimit(int value, int floor, int min);

// A neighbour's pull on a panel being dragged: side 1 the neighbour lies to
// the right, 2 to the left, 3 below, 4 above; the distance to move by.
struct TSnap {
    int Side = 0;
    int Distance = 0;
    bool operator==(const TSnap&) const = default;
};
// Whether `other` is near enough to the dragged panel `moved` to pull it and
// does not merely touch it at a corner.
bool IsSnapCandidate(const TRect& moved, const TRect& other);
// The pull of `other` on `moved`; side 0 when there is none.
TSnap SnapTo(const TRect& moved, const TRect& other);
// The step the snapping timer makes: the nearest pulls across and down, 0
// when none is near enough.
struct TSnapStep {
    int Dx = 0;
    int Dy = 0;
};
TSnapStep SnapStep(const std::vector<TSnap>& pulls);

// The rounded window of a panel: six rectangles whose union is its shape.
std::vector<TRect> PanelRegion(int width, int height);

// The title shortened with "..." until `measure` says it fits the width: the
// longest start of it that fits with the dots after it, else as many dots as
// fit. `measure` is asked about a few texts no longer than the width allows
// (in characters of one pixel or more), however long the title.
std::string FitTitle(const std::string& text, int width, const std::function<int(const std::string&)>& measure);
// The gradient and the rounded outline of a title bar of the given width in
// the top `titleHeight` lines of the bitmap.
void BlendTitle(TKestraBitmap& bitmap, TRgb color1, TRgb color2, int titleHeight, int width);
// Hover and press shading of a button square: every byte lightened or
// darkened by alpha / 256. The square is clipped to the bitmap first; false
// when nothing of it is left.
bool ShadeSquare(TKestraBitmap& bitmap, TRect square, int alpha, bool lighten);

// Where a tab's caption goes on the tab strip.
enum class TTabSide { Top, Bottom, Left, Right };
// The font rotation, in tenths of a degree, for tabs on that side.
int TabFontAngle(TTabSide side);
struct TTabTextPlace {
    TRect Clip;
    int X = 0;
    int Y = 0;
};
// For the tab rectangle, the caption's extent (cx along the text, cy across
// it) and whether the tab is the selected one.
TTabTextPlace TabTextPlace(TTabSide side, const TRect& tab, int cx, int cy, bool selected);

}  // namespace kestra::components

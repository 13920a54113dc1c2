// Drawing helpers shared by owner-drawn windows: colour conversion and
// tinting, text-drawing flags, the tool-bar image loader with its key
// colour, and the cell layout of tab-separated list items.
#pragma once
#include "platform/ui/WinIds.h"
#include <QColor>
#include <QImage>
#include <string_view>
#include <vector>

class QToolBar;

// The colour with its lightness and saturation changed by percents
// (positive: towards the full value, negative: towards 0), through the
// byte-scaled hue, saturation and lightness model.
kestra::ui::ColorRef TintColor(kestra::ui::ColorRef color, int lightnessPercent, int saturationPercent);

// Loads the two 16-pixel-wide image strips (resource names under
// ":/bitmap/"), turns the key colour into the button face and gives the
// tool bar's buttons, in order, their normal and disabled images. False when
// an image is missing.
bool SetToolbarImages(QToolBar* toolbar, std::string_view normalBitmap, std::string_view disabledBitmap);

namespace kestra {

// The colour tool-bar pictures mark as "no colour".
inline constexpr ui::ColorRef kToolbarKeyColor = ui::Rgb(255, 0, 220);

inline QColor ToQColor(ui::ColorRef c) { return QColor(ui::RedOf(c), ui::GreenOf(c), ui::BlueOf(c)); }
inline ui::ColorRef FromQColor(const QColor& c) { return ui::Rgb(c.red(), c.green(), c.blue()); }

// The colour of button faces in this application's palette.
ui::ColorRef ButtonFaceColor();

// Every pixel of the key colour becomes `face`; the image comes back in a
// 24-bit format.
QImage ReplaceKeyColor(const QImage& image, ui::ColorRef key, ui::ColorRef face);

// Splits a strip into 16 by 16 images (more when the strip is taller).
std::vector<QImage> SplitImageStrip(const QImage& strip, int width = 16);

// Qt alignment for text-drawing flags (left 0, centre 1, right 2, vertical
// centre 4, bottom 8).
int AlignmentForDrawText(unsigned format);
// True when the flags ask for an ellipsis at the end.
inline bool EndEllipsis(unsigned format) { return (format & 0x8000u) != 0; }

// Cells of an item's tab-separated pieces: each starts 1 pixel after the
// previous one's end and is `columnWidth` wide; the last piece, or a cell
// that would pass the item's right edge, ends at that edge, and no cell
// follows one that ends there. A cell's text is the start of its piece that
// the cell can show: no more characters than its pixels, and one.
struct Cell {
    int left = 0;
    int right = 0;
    std::string_view text;
};
std::vector<Cell> FramedListCells(std::string_view text, int itemLeft, int itemRight, int columnWidth);

}  // namespace kestra

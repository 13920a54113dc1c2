// The package's values as Qt's and back, for the properties the form designer
// and forms set: 0x00BBGGRR colours and the cells' fonts.
#pragma once
#include <QColor>
#include <QFont>
#include <cstdint>

#include "zivozarivid/components/core/Cells.h"

namespace kestra::components {

inline QColor QColorOfRgb(TRgb c) { return QColor(RgbRed(c), RgbGreen(c), RgbBlue(c)); }

inline TRgb RgbOf(const QColor& c) { return RGBColor(c.red(), c.green(), c.blue()); }

// A form's font (sized in points, at the screen's 96 dots an inch) and back:
// face, height and styles; the colour is the given one. The height is taken
// within 1..kMaxPartExtent pixels (ScreenBounds.h) both ways.
QFont QFontOfKestraFont(const TKestraFont& font);
TKestraFont KestraFontOf(const QFont& font, TRgb color);

}  // namespace kestra::components

/*
 * Turns the cells' font records into Qt fonts, and measures or paints Windows-1251 text with them.
 * Measuring and drawing both go through ToQFont, so a measured width belongs to the same face,
 * pixel size and styles that are painted. Drawing works directly on the target bitmap's buffer, so
 * no copy back is needed.
 */
#include "zivozarivid/components/TextPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "platform/Cp1251.h"
#include "zivozarivid/components/QtValues.h"
#include "zivozarivid/components/core/ScreenBounds.h"

namespace kestra::components {

namespace {

// The height is negative for the characters' height, positive for the
// cell's; either way taken within a part's height.
int FontPixels(const TKestraFont& font) { return BoundedFontPixels(std::llabs(static_cast<long long>(font.Height))); }

}  // namespace

QFont ToQFont(const TKestraFont& font)
{
    QFont f(QString::fromStdString(cp1251::ToUtf8(BoundedFaceName(font.Name))));
    f.setPixelSize(FontPixels(font));
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
    return f;
}

QFont QFontOfKestraFont(const TKestraFont& font)
{
    QFont f = ToQFont(font);
    // This replaces the pixel size set by ToQFont: a Height of -16 is 16 pixels, which gives 16 *
    // 72 / 96 = 12 points.
    f.setPointSizeF(FontPixels(font) * 72.0 / 96.0);
    return f;
}

TKestraFont KestraFontOf(const QFont& font, TRgb color)
{
    TKestraFont f;
    f.Name = cp1251::FromUtf8(font.family().left(kMaxFaceName).toStdString());
    // A font sized in points reports a pixel size of -1, so the points are converted instead: 12
    // points give 12 * 96 / 72 = 16 pixels, stored as -16.
    const long long pixels = font.pixelSize() > 0 ? font.pixelSize() : std::llround(font.pointSizeF() * 96.0 / 72.0);
    f.Height = -BoundedFontPixels(pixels);
    f.Color = color;
    f.Style = (font.bold() ? fsBold : 0) | (font.italic() ? fsItalic : 0) | (font.underline() ? fsUnderline : 0) |
              (font.strikeOut() ? fsStrikeOut : 0);
    return f;
}

std::pair<int, int> TQtTextPainter::MeasureText(const TKestraFont& font, const std::string& text)
{
    const QFontMetrics m(ToQFont(font));
    return {m.horizontalAdvance(QString::fromStdString(cp1251::ToUtf8(text))), m.height()};
}

void TQtTextPainter::DrawText(TKestraBitmap& target, const TKestraFont& font, int x, int y, const TRect& clip,
                              const std::string& text)
{
    if (target.IsEmpty() || clip.Empty()) return;
    // The stride is passed because QImage would otherwise assume rows padded to 32 bits.
    QImage image(target.Bits(), target.Width(), target.Height(), target.Stride(), QImage::Format_BGR888);
    QPainter p(&image);
    p.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
    const QFont f = ToQFont(font);
    p.setFont(f);
    p.setPen(QColor(RgbRed(font.Color), RgbGreen(font.Color), RgbBlue(font.Color)));
    // Qt takes y as the baseline while the caller gives the top of the text, so the ascent is
    // added.
    p.drawText(x, y + QFontMetrics(f).ascent(), QString::fromStdString(cp1251::ToUtf8(text)));
}

}  // namespace kestra::components

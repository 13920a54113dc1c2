#include "zivozarivid/components/TextPainter.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "platform/Cp1251.h"

namespace kestra::components {

QFont ToQFont(const TKestraFont& font)
{
    QFont f(QString::fromStdString(cp1251::ToUtf8(font.Name)));
    f.setPixelSize(std::max(1, font.Height < 0 ? -font.Height : font.Height));
    f.setBold(font.Style & fsBold);
    f.setItalic(font.Style & fsItalic);
    f.setUnderline(font.Style & fsUnderline);
    f.setStrikeOut(font.Style & fsStrikeOut);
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
    QImage image(target.Bits(), target.Width(), target.Height(), target.Stride(), QImage::Format_BGR888);
    QPainter p(&image);
    p.setClipRect(QRect(clip.Left, clip.Top, clip.Width(), clip.Height()));
    const QFont f = ToQFont(font);
    p.setFont(f);
    p.setPen(QColor(RgbRed(font.Color), RgbGreen(font.Color), RgbBlue(font.Color)));
    p.drawText(x, y + QFontMetrics(f).ascent(), QString::fromStdString(cp1251::ToUtf8(text)));
}

}  // namespace kestra::components

/*
 * Recolours, slices and lays out what owner-drawn windows and tool bars paint. TintColor takes a
 * colour to byte-scaled HSL, shifts two components and converts back. SetToolbarImages loads two
 * strips, each passing through key colour replacement and then splitting, and deals the pieces out
 * to the buttons. The remaining functions turn drawing flags into Qt alignment and tabbed text
 * into cells; none of the code keeps state between calls.
 */
#include "terminal/shell/DrawHelpers.h"

#include "platform/ui/CellTextDelegate.h"

#include "terminal/shell/ShellResources.h"
#include <QAction>
#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QToolBar>
#include <algorithm>
#include <cmath>
#include <string>

using kestra::ui::ColorRef;

namespace {

struct Hsl {
    int h = 0, s = 0, l = 0;  // each 0-255
};

// Hue is found in sixths of the colour circle, from the strongest channel and the difference of
// the other two, then scaled to a byte. Pure green gives 2 / 6, stored as 85. Greys skip the
// branch and keep hue and saturation 0, which also avoids dividing by zero.
Hsl ToHsl(ColorRef c)
{
    const double r = kestra::ui::RedOf(c) / 255.0, g = kestra::ui::GreenOf(c) / 255.0,
                 b = kestra::ui::BlueOf(c) / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2;
    double h = 0, s = 0;
    if (mx > mn) {
        const double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        if (mx == r)
            h = (g - b) / d + (g < b ? 6 : 0);
        else if (mx == g)
            h = (b - r) / d + 2;
        else
            h = (r - g) / d + 4;
        h /= 6;
    }
    auto toByte = [](double v) { return std::clamp(static_cast<int>(std::lround(v * 255)), 0, 255); };
    Hsl out{toByte(h), toByte(s), toByte(l)};
    if (out.h == 255 && h > 0.99)  // a hue just under 360 degrees wraps to red
        out.h = 0;
    return out;
}

// One channel's level at hue position t: it climbs from p to q over the first sixth, holds q up to
// a half, falls back by two thirds and then stays at p. The wrap at the top is needed because
// FromHsl shifts the hue by a third either way.
double HueToChannel(double p, double q, double t)
{
    if (t < 0) t += 1;
    if (t > 1) t -= 1;
    if (t < 1.0 / 6) return p + (q - p) * 6 * t;
    if (t < 0.5) return q;
    if (t < 2.0 / 3) return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

ColorRef FromHsl(const Hsl& v)
{
    const double h = v.h / 255.0, s = v.s / 255.0, l = v.l / 255.0;
    auto toByte = [](double x) { return std::clamp(static_cast<int>(std::lround(x * 255)), 0, 255); };
    if (v.s == 0) {
        const int grey = toByte(l);
        return kestra::ui::Rgb(grey, grey, grey);
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    return kestra::ui::Rgb(toByte(HueToChannel(p, q, h + 1.0 / 3)), toByte(HueToChannel(p, q, h)),
                           toByte(HueToChannel(p, q, h - 1.0 / 3)));
}

// Moves the value by a share of the room left in that direction, in whole numbers: 100 at +50
// gives 100 + 7750 / 100 = 177, and at -50 gives 50. Percents beyond 100 either way leave the byte
// range, so TintColor clamps.
int Tint(int value, int percent)
{
    if (percent > 0) return value + (255 - value) * percent / 100;
    if (percent < 0) return value * (percent + 100) / 100;
    return value;
}

std::vector<QImage> LoadToolbarStrip(std::string_view name, ColorRef face)
{
    // The resources must be registered before a ":/bitmap/" path can be opened.
    kestra::EnsureShellResources();
    QImage strip(QString::fromStdString(":/bitmap/" + std::string(name)));
    if (strip.isNull()) return {};
    return kestra::SplitImageStrip(kestra::ReplaceKeyColor(strip, kestra::kToolbarKeyColor, face));
}

}  // namespace

ColorRef TintColor(ColorRef color, int lightnessPercent, int saturationPercent)
{
    Hsl v = ToHsl(color);
    v.l = std::clamp(Tint(v.l, lightnessPercent), 0, 255);
    // A grey carries hue 0, so raising its saturation draws it towards red.
    v.s = std::clamp(Tint(v.s, saturationPercent), 0, 255);
    return FromHsl(v);
}

bool SetToolbarImages(QToolBar* toolbar, std::string_view normalBitmap, std::string_view disabledBitmap)
{
    const ColorRef face = kestra::ButtonFaceColor();
    std::vector<QImage> normal = LoadToolbarStrip(normalBitmap, face);
    std::vector<QImage> disabled = LoadToolbarStrip(disabledBitmap, face);
    // Checked before the tool bar is touched, so a false return leaves its icons as they were.
    if (normal.empty() || disabled.empty()) return false;
    toolbar->setIconSize(normal.front().size());
    std::size_t i = 0;
    for (QAction* a : toolbar->actions()) {
        // Separators use up no picture: i counts buttons only. Buttons beyond the last picture
        // keep the icon they had.
        if (a->isSeparator()) continue;
        if (i >= normal.size()) break;
        QIcon icon;
        icon.addPixmap(QPixmap::fromImage(normal[i]), QIcon::Normal);
        if (i < disabled.size()) icon.addPixmap(QPixmap::fromImage(disabled[i]), QIcon::Disabled);
        a->setIcon(icon);
        ++i;
    }
    return true;
}

namespace kestra {

ui::ColorRef ButtonFaceColor() { return FromQColor(QApplication::palette().color(QPalette::Button)); }

QImage ReplaceKeyColor(const QImage& image, ui::ColorRef key, ui::ColorRef face)
{
    // This format has no alpha, so pixels read back opaque and can equal keyRgb, which qRgb also
    // makes opaque. The caller's image stays unchanged.
    QImage out = image.convertToFormat(QImage::Format_RGB888);
    const QRgb keyRgb = qRgb(ui::RedOf(key), ui::GreenOf(key), ui::BlueOf(key));
    const QRgb faceRgb = qRgb(ui::RedOf(face), ui::GreenOf(face), ui::BlueOf(face));
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            if (out.pixel(x, y) == keyRgb) out.setPixel(x, y, faceRgb);
    return out;
}

std::vector<QImage> SplitImageStrip(const QImage& strip, int width)
{
    std::vector<QImage> images;
    // Columns too few for a full picture are dropped: a strip 40 wide gives two images of 16. The
    // width must be positive, or x would not advance.
    for (int x = 0; x + width <= strip.width(); x += width)
        images.push_back(strip.copy(x, 0, width, strip.height()));
    return images;
}

int AlignmentForDrawText(unsigned format)
{
    int a = 0;
    // The low two bits are one choice, with 3 falling to left. Below, vertical centre wins over
    // bottom when both are set; 5 gives centre both ways.
    switch (format & 3u) {
    case 1: a |= Qt::AlignHCenter; break;
    case 2: a |= Qt::AlignRight; break;
    default: a |= Qt::AlignLeft; break;
    }
    if (format & 4u)
        a |= Qt::AlignVCenter;
    else if (format & 8u)
        a |= Qt::AlignBottom;
    else
        a |= Qt::AlignTop;
    return a;
}

// For "A\tB\tC" from 0 to 100 with columns of 40, the cells are 0-40, 41-81 and 82-100. Empty text
// still gives one empty cell. The cells' texts are views into the argument, so its characters must
// outlive them.
std::vector<Cell> FramedListCells(std::string_view text, int itemLeft, int itemRight, int columnWidth)
{
    std::vector<Cell> cells;
    int x = itemLeft;
    std::size_t start = 0;
    while (true) {
        const std::size_t tab = text.find('\t', start);
        const bool last = tab == std::string_view::npos;
        Cell c;
        c.left = x;
        c.right = last ? itemRight : std::min(x + columnWidth, itemRight);
        // No more characters than the cell has pixels, and one: a piece of
        // any length costs what the cell shows of it.
        const auto shown = static_cast<std::size_t>(kestra::ui::ShownCharacters(c.right - c.left));
        c.text = text.substr(start, std::min(last ? std::string_view::npos : tab - start, shown));
        cells.push_back(c);
        // A cell that reaches the right edge is the last one shown: the
        // pieces after it, however many, have no room.
        if (last || c.right >= itemRight) break;
        x = c.right + 1;
        start = tab + 1;
    }
    return cells;
}

}  // namespace kestra

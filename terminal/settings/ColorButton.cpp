/*
 * Paints the held colour over the face of an ordinary push button; a new colour is only stored at
 * first and reaches the screen with the next paint event.
 */
#include "terminal/settings/ColorButton.h"

#include <QPainter>

namespace kestra::settings {

CColorButton::CColorButton(QWidget* parent) : QPushButton(parent) { setMinimumSize(40, 20); }

void CColorButton::SetColor(std::uint32_t color)
{
    color_ = color;
    update();
}

void CColorButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter p(this);
    const QRect r = rect().adjusted(4, 4, -4, -4);
    if (color_ == 0xFFFFFFFFu) {
        p.fillRect(r, Qt::black);
        p.setPen(Qt::white);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
        return;
    }
    // Red is the lowest byte: 0x000080FF gives red 255, green 128, blue 0.
    p.fillRect(r, QColor(static_cast<int>(color_ & 0xFF), static_cast<int>((color_ >> 8) & 0xFF),
                         static_cast<int>((color_ >> 16) & 0xFF)));
}

}  // namespace kestra::settings

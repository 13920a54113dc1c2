/*
 * Uses repaint(), not update(), whose requests Qt could merge into a single later paint.
 */
#include "platform/ui/WindowNudge.h"

#include <QWidget>

namespace kestra::ui {

void NudgeWindow(QWidget& window)
{
    const QSize size = window.size();
    window.resize(size.width() + 1, size.height());
    window.repaint();
    window.resize(size);
    window.repaint();
}

}  // namespace kestra::ui

// Makes a window lay itself out and paint again as after a resize by the
// user: frames whose caption and border are drawn by the program change
// their look in place (colours, caption height, border width), and only a
// change of size makes them re-measure and repaint everything.
#pragma once

class QWidget;

namespace kestra::ui {

// Widens the window by one pixel and gives it back its width, each time
// repainting it at once. The window ends with the size it had.
void NudgeWindow(QWidget& window);

}  // namespace kestra::ui

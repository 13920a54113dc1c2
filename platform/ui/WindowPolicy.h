// Rules every window of the program follows, applied by the window layer as
// windows are polished and shown, whoever made them:
// - a label's "&" is an access key, as on the dialog templates the captions
//   come from: the label passes the focus to the control after it, and the
//   "&" never shows ("&&" shows one "&"); a label with nothing to pass the
//   focus to shows its text without the marks;
// - a top-level window placed by the program opens wholly inside the
//   available area of its screen (one left to the toolkit to place is
//   centred on its parent and kept on the screen by the toolkit itself),
//   with its frame as the window manager reports it: when the window
//   manager frames it only later, or gives it back its normal place from
//   maximised, minimised or full screen, it is fitted again once it shows
//   there. A window without a frame over its whole screen (the program's
//   own full screen) covers it, panels and all;
// - a place and state the program asks for (a stored layout's) stand until
//   the window manager shows the window so, or the trader presses a key or
//   a button in the program: whatever the window manager gives on its own
//   meanwhile (its late answer to the window's first show, a place of its
//   own choosing, a frame reported later, a window it adopts when it starts
//   after the program) is answered by asking again;
// - a window that goes while it has the keyboard (a dialog, a box, closed
//   by the trader or by an event) hands it back to the window it stood
//   over, which gives it to the field he left there: the window system
//   hands it to none (with no window manager, or under one that leaves it
//   on the desktop). One that goes while the trader is in another program
//   takes the keyboard from nobody;
// - the wheel changes the value of a list, a spin box, a date or time edit,
//   a slider or a row of tabs only while the keyboard is in it: over one the
//   trader is not in, the turn goes on to what the control stands in (the
//   pane of a form or a page scrolls), and the wheel never brings the
//   keyboard to a control.
#pragma once
#include <QEvent>
#include <QRect>
#include <QString>

class QLabel;
class QObject;
class QWidget;

namespace kestra::ui {

// The text as shown without access keys: "&x" is "x", "&&" is "&".
QString StripMnemonics(const QString& text);

// A label's access key: its buddy becomes the next control that takes the
// focus by Tab within the same window pane (dialog, form, view); without
// one the marks are taken out of its text. Labels of rich text, labels that
// have a buddy and labels without "&" stay as they are.
void ApplyLabelMnemonic(QLabel& label);

// Moves a top-level window (and shrinks it when it is larger) into the
// available area of the screen it is on.
void KeepOnScreen(QWidget& window);
// The window's normal rectangle `normal` (its inside, without the window
// system's frame) moved, and shrunk when larger, so that it and its frame
// lie inside the available area of the screen it is on (the window's own
// screen when it lies on none). The frame is the one the window manager
// reports for the window shown normally, read from its report only (none
// before it has framed the window: the window is fitted again when it
// shows normally with its frame).
QRect PlaceOnScreen(const QWidget& window, const QRect& normal);

// The program asks for a top-level window's place and state: `normal` is
// its normal place as the program has it (a stored layout's, perhaps from
// a larger screen), `state` normal, maximised or minimised. The window
// takes `normal` brought onto this screen (PlaceOnScreen; a window asked
// maximised or minimised without its frame, which the window manager
// reports only for a window it shows normally), then the state: a hidden
// window asked normal stays hidden, one asked maximised or minimised is
// shown so. A window without a frame asked for the whole of its screen
// (the program's own full screen) covers it.
// Until the window manager shows the window in that state, framed and, in
// the normal state, at that place, or the trader presses a key or a button
// in the program, every place and state the window system tells on its
// own is answered by asking again (a few times at most: a window manager
// that keeps to its own is left to it). A window asked maximised or
// minimised keeps the normal place asked for until it shows normally, and
// is put there then. Asking again for what is on its way changes nothing.
void AskPlace(QWidget& window, const QRect& normal, Qt::WindowState state);
// The normal place the window is saved with: the place asked for while it
// stands (AskPlace), else its own; a maximised or minimised window's is
// fitted to the screen as above.
QRect NormalPlace(const QWidget& window);
// No place the program asked for is waiting for the window manager's
// answer: the window's size and place are the trader's from now on. The
// window is sent PlaceSettledEvent() when that comes.
bool PlaceSettled(const QWidget& window);
QEvent::Type PlaceSettledEvent();

// Installs the rules on the application for as long as `owner` lives.
void InstallWindowPolicy(QObject& owner);

}  // namespace kestra::ui

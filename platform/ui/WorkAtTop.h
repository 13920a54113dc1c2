// Work that an event brings while the trader is acting waits for the top.
// A reload that refills a form's lists, or a window that an event opens,
// would otherwise change the form or the window a menu, a question or a
// command of the trader is about: the question's form changes under it, the
// chosen command goes to the window that came up meanwhile. Such work runs at
// once when the trader is not acting; otherwise it waits, and everything that
// waits runs in the order it came once the program is back in its top-level
// loop with nothing open and no command being carried out.
//
// "Acting" is asked of the toolkit, not counted by our own wrappers alone: a
// pop-up (a menu of the menu bar, a tool bar's or a window's menu, a list's
// drop-down) or a modal window (our dialogs and boxes, the file, font, colour
// and print dialogs) is open, or an event loop runs inside another one; or a
// run through ModalRunner is on (a scripted test shows nothing); or a command
// is being carried out (RouteCommand counts them). UI thread only.
#pragma once
#include <functional>
#include <memory>

class QMdiArea;
class QObject;

namespace kestra::ui {

// True while the trader is acting (see above).
bool TraderActing();

// Runs `work` now when the trader is not acting and no work waits before it;
// otherwise it waits for the top. Work whose `owner` is gone when its turn
// comes is dropped (null: the work needs no owner).
void RunAtTop(QObject* owner, std::function<void()> work);

// True while work waits for the top or runs after waiting.
bool WorkWaiting();

// Something that held work back has ended (a modal run, a command): the work
// that waits runs as soon as the program is back at the top.
void ResumeWaitingWork();

// While it lives, the child windows of `area` that open or are brought
// forward come up behind the window the trader works in (the area's current
// window), which stays on top and active with its keyboard focus: no other
// child can be activated meanwhile, so not even for a moment do his keys go
// elsewhere or his field lose the focus. With no window of the trader's open
// none of them is activated either: the keys stay where they are (the tool
// bar's search box, say), and the windows wait behind for his click.
class BehindTheTradersWindow {
public:
    // Whether a window may become active when none of the trader's is.
    enum class WithoutHisWindow {
        NoneActive,
        // The last window opened becomes active, as it would, unless a
        // widget of the main window has the keyboard: a login's layout
        // leaves the trader a window to work in.
        LastOneActive,
    };
    explicit BehindTheTradersWindow(QMdiArea* area, WithoutHisWindow none = WithoutHisWindow::NoneActive);
    ~BehindTheTradersWindow();
    BehindTheTradersWindow(const BehindTheTradersWindow&) = delete;
    BehindTheTradersWindow& operator=(const BehindTheTradersWindow&) = delete;

private:
    class Hold;
    std::unique_ptr<Hold> hold_;
};

// A command being carried out, for as long as this lives.
class CommandRun {
public:
    CommandRun();
    ~CommandRun();
    CommandRun(const CommandRun&) = delete;
    CommandRun& operator=(const CommandRun&) = delete;
};

}  // namespace kestra::ui

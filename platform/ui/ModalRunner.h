// The one place where anything modal runs: dialogs (Dialog::DoModal), message
// boxes (every MessageBoxService of ours) and pop-up menus (TrackPopupMenu).
// Window code never calls exec() itself; it asks the current runner, so a
// test can install a scripted runner (testing/DialogScript.h) and the code
// under test runs unchanged. Without an installed runner the Qt one runs.
// (File, font, colour and print dialogs are services of their own, see
// Services.h, with fakes in testing/FakeServices.h.) UI thread only.
#pragma once
#include <string>

#include "platform/ui/Services.h"

class QAction;
class QMenu;
class QPoint;

namespace kestra::ui {

class Dialog;

class ModalRunner {
public:
    virtual ~ModalRunner() = default;

    // Runs a dialog whose first update has been done until it ends; the
    // result it ended with (IDOK, IDCANCEL or what EndDialog was given).
    virtual int RunDialog(Dialog& dialog) = 0;
    // Shows a message box; the button pressed and the check box's state.
    virtual MessageBoxResult RunMessageBox(const MessageBoxRequest& request, QWidget* parent) = 0;
    // Shows a pop-up menu whose items are up to date; the command id chosen,
    // 0 when the menu was dismissed.
    virtual unsigned RunPopupMenu(QMenu& menu, const QPoint& globalPos) = 0;

    // The installed runner, or the Qt runner when none is installed.
    static ModalRunner& Current();

    // Runs through the current runner, counted for as long as the run lasts.
    static int Modal(Dialog& dialog);
    static MessageBoxResult Modal(const MessageBoxRequest& request, QWidget* parent);
    static unsigned Modal(QMenu& menu, const QPoint& globalPos);
    // A dialog, message box or pop-up menu runs through the runner now (a
    // scripted one shows nothing the toolkit knows of): work that the event
    // loop brings meanwhile waits (WorkAtTop.h), for the answer belongs to
    // the window that asked.
    static bool Running();
};

// A message box with the text (Windows-1251), run by the current runner; the
// button pressed.
inline int ShowBox(QWidget* parent, const std::string& text, MbIcon icon, MbButtons buttons = MbButtons::Ok)
{
    MessageBoxRequest box;
    box.text = text;
    box.icon = icon;
    box.buttons = buttons;
    return ModalRunner::Modal(box, parent).button;
}

// Installs a runner for its lifetime (nested scopes restore in turn).
class ModalRunnerScope {
public:
    explicit ModalRunnerScope(ModalRunner& runner);
    ~ModalRunnerScope();
    ModalRunnerScope(const ModalRunnerScope&) = delete;
    ModalRunnerScope& operator=(const ModalRunnerScope&) = delete;

private:
    ModalRunner* previous_;
};

// The runner of the running program: QDialog::exec, QMessageBox, QMenu::exec.
class QtModalRunner : public ModalRunner {
public:
    int RunDialog(Dialog& dialog) override;
    MessageBoxResult RunMessageBox(const MessageBoxRequest& request, QWidget* parent) override;
    unsigned RunPopupMenu(QMenu& menu, const QPoint& globalPos) override;
};

// The command id a menu action stands for; 0 for none (separators, pop-ups).
unsigned CommandIdOf(const QAction* action);

// The program is ending: every pop-up menu, dialog and message box open now
// ends as cancelled, the one on top first. A dialog ends without its own
// cancel steps (no question comes up over it), a box as if none of its
// buttons was pressed. Windows that go without asking anybody.
void EndModalWindows();

}  // namespace kestra::ui

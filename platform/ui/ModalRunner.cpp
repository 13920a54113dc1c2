/*
 * Modal runs share one path here: a static Modal call raises a shared counter, lets the installed
 * runner or else the Qt one show the window, and lowers the counter once the answer is in hand.
 * Work held back meanwhile resumes when the count returns to zero. EndModalWindows stands apart
 * from the runners and closes whatever Qt itself reports as open.
 */
#include "platform/ui/ModalRunner.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/QtServices.h"
#include "platform/ui/TradersWindow.h"
#include "platform/ui/WorkAtTop.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <set>

namespace kestra::ui {
namespace {

// Borrowed, not owned: a runner must live at least as long as its scope.
ModalRunner* g_installed = nullptr;
int g_running = 0;

// Counts one run for as long as it lasts.
struct RunCount {
    RunCount() { ++g_running; }
    // A dialog that opens a message box takes the count through 1, 2, 1, 0, so only the end of the
    // outermost run resumes the waiting work.
    ~RunCount()
    {
        // What came meanwhile runs once the asking window is done with the answer.
        if (--g_running == 0) ResumeWaitingWork();
    }
    RunCount(const RunCount&) = delete;
    RunCount& operator=(const RunCount&) = delete;
};

}  // namespace

ModalRunner& ModalRunner::Current()
{
    static QtModalRunner qt;
    return g_installed ? *g_installed : qt;
}

int ModalRunner::Modal(Dialog& dialog)
{
    RunCount running;
    GiveTradersWindowAsParent(dialog);
    return Current().RunDialog(dialog);
}

MessageBoxResult ModalRunner::Modal(const MessageBoxRequest& request, QWidget* parent)
{
    RunCount running;
    return Current().RunMessageBox(request, ParentOrTradersWindow(parent));
}

unsigned ModalRunner::Modal(QMenu& menu, const QPoint& globalPos)
{
    RunCount running;
    return Current().RunPopupMenu(menu, globalPos);
}

bool ModalRunner::Running() { return g_running > 0; }

// The old runner is saved before the global changes, so nested scopes must end in the reverse
// order of their creation.
ModalRunnerScope::ModalRunnerScope(ModalRunner& runner) : previous_(g_installed) { g_installed = &runner; }

ModalRunnerScope::~ModalRunnerScope() { g_installed = previous_; }

int QtModalRunner::RunDialog(Dialog& dialog) { return dialog.exec(); }

MessageBoxResult QtModalRunner::RunMessageBox(const MessageBoxRequest& request, QWidget* parent)
{
    auto box = QtMessageBoxService::Make(request, parent);
    box->exec();
    MessageBoxResult result;
    result.button = QtMessageBoxService::ResultOf(*box);
    result.checked = box->checkBox() && box->checkBox()->isChecked();
    return result;
}

unsigned QtModalRunner::RunPopupMenu(QMenu& menu, const QPoint& globalPos) { return CommandIdOf(menu.exec(globalPos)); }

void EndModalWindows()
{
    // With only a QCoreApplication, or no application object at all, there are no widgets to
    // close.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // A window that stays once told to go is not told again.
    std::set<QWidget*> told;
    while (QWidget* menu = QApplication::activePopupWidget()) {
        if (!told.insert(menu).second) break;
        menu->close();
    }
    while (QWidget* modal = QApplication::activeModalWidget()) {
        if (!told.insert(modal).second) break;
        if (auto* dialog = qobject_cast<Dialog*>(modal))
            dialog->done(IDCANCEL);
        else if (auto* other = qobject_cast<QDialog*>(modal))
            other->done(QDialog::Rejected);
        else
            modal->close();
    }
}

unsigned CommandIdOf(const QAction* action)
{
    if (!action) return 0;
    // An action that was never given the property yields an invalid variant, hence 0.
    QVariant v = action->property("kestraCommandId");
    return v.isValid() ? v.toUInt() : 0;
}

}  // namespace kestra::ui

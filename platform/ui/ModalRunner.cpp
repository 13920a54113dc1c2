#include "platform/ui/ModalRunner.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/QtServices.h"
#include <QAction>
#include <QCheckBox>
#include <QMenu>
#include <QMessageBox>

namespace kestra::ui {
namespace {

ModalRunner* g_installed = nullptr;

}  // namespace

ModalRunner& ModalRunner::Current()
{
    static QtModalRunner qt;
    return g_installed ? *g_installed : qt;
}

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

unsigned CommandIdOf(const QAction* action)
{
    if (!action) return 0;
    QVariant v = action->property("kestraCommandId");
    return v.isValid() ? v.toUInt() : 0;
}

}  // namespace kestra::ui

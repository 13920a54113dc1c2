/*
 * Turns mouse input on a result list into menu and command requests, which go out through the
 * hooks given to SetHooks. Both handlers let QTreeWidget process the event first, so the selection
 * already reflects the click when SelectedCode reads it. They do nothing more when no row is
 * selected or the hook they need is unset.
 */
#include "terminal/shell/SecuritiesQuickActionListCtrl.h"

#include "platform/Cp1251.h"
#include "platform/ui/Controls.h"
#include "terminal/shell/DialogParts.h"
#include "terminal/shell/InstrumentSearch.h"
#include <QMouseEvent>

namespace kestra::shell {

SecuritiesQuickActionListCtrl::SecuritiesQuickActionListCtrl(QWidget* parent) : QTreeWidget(parent)
{
    ui::KeepNoRowOnFocus(*this);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
}

std::optional<std::string> SecuritiesQuickActionListCtrl::SelectedCode() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    if (items.isEmpty()) return std::nullopt;
    return FromQt(items.front()->text(0));
}

void SecuritiesQuickActionListCtrl::mousePressEvent(QMouseEvent* e)
{
    QTreeWidget::mousePressEvent(e);
    if (e->button() != Qt::RightButton) return;
    std::optional<std::string> code = SelectedCode();
    if (!code || !hooks_.trackMenu) return;
    // Without an isFortsKey hook the code counts as not being a forts one, and the menu still
    // opens.
    bool forts = hooks_.isFortsKey && hooks_.isFortsKey(*code);
    hooks_.trackMenu(QuickActionMenu(*code, forts), e->globalPosition().toPoint());
}

void SecuritiesQuickActionListCtrl::mouseDoubleClickEvent(QMouseEvent* e)
{
    QTreeWidget::mouseDoubleClickEvent(e);
    std::optional<std::string> code = SelectedCode();
    if (code && hooks_.postCommand) hooks_.postCommand(QuickActionDoubleClickCommand(*code));
}

}  // namespace kestra::shell

#include "platform/ui/CellTextDelegate.h"

namespace kestra::ui {

void CellTextDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // A cell to paint has its place; a size asked for the contents has
    // none, and gets the text as the model gives it (ShownCellText).
    if (option->rect.width() <= 0) return;
    const qsizetype shown = ShownCharacters(option->rect.width());
    if (option->text.size() > shown) option->text.truncate(shown);
}

}  // namespace kestra::ui

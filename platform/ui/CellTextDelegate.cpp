#include "platform/ui/CellTextDelegate.h"

#include <QScreen>
#include <QWidget>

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

int AvailableScreenWidth(const QWidget& widget)
{
    const QScreen* screen = widget.screen();
    return screen ? screen->availableGeometry().width() : 0;
}

qsizetype ShownOnScreenCharacters(const QWidget& widget)
{
    const int width = AvailableScreenWidth(widget);
    return width > 0 ? ShownCharacters(width) : qsizetype{kMostCellCharacters};
}

std::string_view ShownOnScreen(std::string_view text, const QWidget& widget)
{
    return text.substr(0, static_cast<std::size_t>(ShownOnScreenCharacters(widget)));
}

QString ShownOnScreen(const QString& text, const QWidget& widget) { return text.left(ShownOnScreenCharacters(widget)); }

}  // namespace kestra::ui

// What a table window's grid cuts: the texts of its first screenful of rows
// that do not fit their cells, and the captions that do not fit their
// sections, measured the way the toolkit paints them.
#pragma once
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

#include <algorithm>
#include <string>
#include <vector>

namespace kestra::tablewindows {

// The width the item painter gives a cell's text, margins included: the
// cell as the grid lays it out, less a picture shown beside the text.
inline int TextRoom(QTableView& grid, const QModelIndex& index)
{
    QStyleOptionViewItem option;
    option.initFrom(&grid);
    option.widget = &grid;
    option.font = grid.font();
    option.fontMetrics = QFontMetrics(option.font);
    option.rect = grid.visualRect(index);
    option.features = QStyleOptionViewItem::HasDisplay;
    option.text = index.data().toString();
    option.displayAlignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
    option.decorationPosition = QStyleOptionViewItem::Left;
    const QVariant picture = index.data(Qt::DecorationRole);
    if (picture.canConvert<QIcon>() && !picture.value<QIcon>().isNull()) {
        const int side = grid.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &grid);
        const QSize wanted = grid.iconSize().isValid() ? grid.iconSize() : QSize(side, side);
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.icon = picture.value<QIcon>();
        option.decorationSize = option.icon.actualSize(wanted);
    }
    return grid.style()->subElementRect(QStyle::SE_ItemViewItemText, &option, &grid).width();
}

// "row,column: text" for each cut cell, "caption column: text" for each cut
// caption; of one column only when `onlyColumn` is given (its values alone).
inline std::vector<std::string> CutCells(QTableView& grid, int onlyColumn = -1)
{
    std::vector<std::string> cut;
    QAbstractItemModel* model = grid.model();
    if (!model) return cut;
    QStyle* style = grid.style();
    // The item painter keeps the focus frame's margin and a pixel on each
    // side of a cell's text; the header painter its margin on each side.
    const int cellMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
    QHeaderView* header = grid.horizontalHeader();
    const int headerMargin = style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // Captions of columns with selected cells show in bold.
    QFont captionFont = header->font();
    captionFont.setBold(true);
    const QFontMetrics captions(captionFont);
    const QFontMetrics cells(grid.font());
    const int first = std::max(grid.rowAt(0), 0);
    int last = grid.rowAt(grid.viewport()->height() - 1);
    if (last < 0) last = model->rowCount() - 1;
    for (int c = 0; c < model->columnCount(); ++c) {
        if (grid.isColumnHidden(c) || (onlyColumn >= 0 && c != onlyColumn)) continue;
        const QString caption = model->headerData(c, Qt::Horizontal).toString();
        if (onlyColumn < 0 && captions.horizontalAdvance(caption) + 2 * headerMargin > header->sectionSize(c))
            cut.push_back("caption " + std::to_string(c) + ": " + caption.toStdString());
        for (int r = first; r <= last; ++r) {
            if (grid.isRowHidden(r)) continue;
            const QModelIndex index = model->index(r, c);
            const QString text = model->data(index).toString();
            if (cells.horizontalAdvance(text) + 2 * cellMargin > TextRoom(grid, index))
                cut.push_back(std::to_string(r) + "," + std::to_string(c) + ": " + text.toStdString());
        }
    }
    return cut;
}

// What is cut once the window has sized its columns: a window takes new rows
// into its grid at once and sizes its columns a moment later, so this waits
// up to `ms` for nothing to be cut and returns what still is.
inline std::vector<std::string> CutCellsOnceSized(QTableView& grid, int ms)
{
    std::vector<std::string> cut;
    (void)QTest::qWaitFor(
        [&] {
            cut = CutCells(grid);
            return cut.empty();
        },
        ms);
    return cut;
}

}  // namespace kestra::tablewindows
